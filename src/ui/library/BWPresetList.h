#pragma once

#include "framework/BWListener.h"
#include "plugin/BWPresetManager.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWPlainButtonLAF.h"
#include "ui/library/BWPresetListLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BWManager;

// The library's scrolling list of presets: one row per preset of the library's shown
// category (all, factory, user, favourites, smart list or one pack), narrowed by a search
// text and a genre that the library panel sets. A row opens like an accordion (one at a
// time, its height animated) and publishes the opened preset's genre tags. The list also
// steps to the previous or next preset for the header's preset bar.
//
// Message thread only. The list keeps only row objects; every preset's data stays in the
// library.
// The looks the list lends its rows. A base of the list rather than a member: the tree keeps
// a row component that is being dragged alive until the tree itself goes, so the looks must
// outlive the TreeView base, whose destructor deletes that component.
struct BWPresetRowLooks
{
    BWPlainButtonLAF buttonLook;
    BWFastPresetComboLAF fastSlotLook;
    BWPresetTagComboLAF tagLook;
};

class BWPresetList : public BWPresetRowLooks, public juce::TreeView, public BWListener
{
public:
    class RootItem;
    class PresetItem;

    explicit BWPresetList (BWManager& manager);
    ~BWPresetList() override;

    // Rebuilds every row from the library. With keepOpenRow the selected row stays selected
    // and, when it was open, open (at full height at once).
    void refresh (bool keepOpenRow);
    // Posts refresh to the message loop: for rebuilds asked from inside a row's own
    // callback, which the rebuild destroys.
    void refreshLater (bool keepOpenRow);

    // Selects the first row of `id` alone and scrolls it into view; else nothing.
    void selectPresetItem (const juce::String& id);

    // Loads (whole) the preset `delta` rows from the loaded one, wrapping around; the first
    // row when the loaded preset is not listed. Neither selects nor scrolls.
    void selectRelative (std::int8_t delta);

    // Makes the tree re-read row heights without changing openness or selection.
    void relayoutRows();

    // The rows in list order.
    std::vector<PresetItem*> getRows() const;
    PresetItem* findRow (const juce::String& id) const;

    // "FINIT" before everything, then natural order ignoring case: the library's own order.
    static bool rowLess (const PresetItem& a, const PresetItem& b);

    int getScrollBarThickness() const noexcept { return scrollBarThickness; }

    void resized() override;
    // Plain Delete asks to delete the row the list shows selected (the one the arrow keys
    // moved to, whichever row took the focus on a click); a factory row, or none selected,
    // leaves the key to the tree. Every other key is the tree's.
    bool keyPressed (const juce::KeyPress&) override;
    // Asks whether to delete the row's preset (from a pack view: to take it out of the pack)
    // and does it on Yes.
    void confirmDelete (const PresetItem& row);
    // Nothing in the list lights up while files or presets are dragged over it.
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void itemDragMove (const juce::DragAndDropTarget::SourceDetails&) override {}

    // Called after a double click loaded a row; set by the library panel.
    std::function<void()> onPresetLoaded;
    // Base height in pixels of every row; the owner sets it on each layout.
    int rowUnit = 0;

    BWManager& manager;
    BWPresetManager& presets;

    juce::String searchText;
    std::uint8_t genreFilter = 0;

    std::unique_ptr<BWViewportDragScroller> dragScroller;

private:
    void addPresetItem (RootItem& newRoot, const juce::String& id, bool markFavourite, const juce::String& keptId,
                        bool keptOpen);
    bool matchesGenre (const juce::String& id) const;
    static bool isAnyMouseButtonDown();

    std::unique_ptr<RootItem> root;
    // Roots replaced while a mouse button was down. The tree keeps the pressed row's
    // component until the release, and that component still names its old row: the old rows
    // live until a rebuild with no button down (or the list) drops them.
    std::vector<std::unique_ptr<RootItem>> replacedRoots;
    const juce::XmlElement emptyOpennessState { "X" };
    int scrollBarThickness = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPresetList)
};

class BWPresetList::RootItem : public juce::TreeViewItem
{
public:
    bool mightContainSubItems() override { return true; }
};

class BWPresetList::PresetItem : public juce::TreeViewItem, public juce::Timer
{
public:
    class PresetComponent;

    PresetItem (BWPresetList& list, const juce::String& id, bool markFavourite);
    ~PresetItem() override;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return id; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemWidth() const override;
    int getItemHeight() const override;
    bool canBeSelected() const override { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemDoubleClicked (const juce::MouseEvent&) override {}
    void timerCallback() override;

    // Its own openness, else the tree's default.
    bool isRowOpen() const;

    BWPresetList& list;
    BWPresetManager& presets;
    juce::String id;
    bool isFactory = false;
    bool isLoaded = false;
    bool isFavourite = false;
    std::function<void (bool)> onOpennessChanged;
    // False once the item is gone: the tree can delete an item while its row component still
    // lives (a list rebuilt in the middle of a drag), and the component must not touch it then.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    int closedPercent = 7;
    int openPercent = 22;
    int percentStep = 5;
    int currentPercent = 7;
    int targetPercent = 7;

    static constexpr int animationIntervalMs = 20;

private:
    JUCE_DECLARE_NON_COPYABLE (PresetItem)
};

// Where a row's children go (W and H the row's size), as a pure function of the list's row
// unit, its scroll-bar thickness and the row's kind.
struct BWPresetRowLayout
{
    juce::Rectangle<float> expand, favourite, rename, fastSlot, nameEditor;
    std::array<juce::Rectangle<float>, 3> tags;
    juce::Rectangle<float> loadSequencer, loadPads, erase;
    float nameEditorFontHeight = 0.0f;

    static BWPresetRowLayout compute (int rowUnit, int width, int height, int scrollBarThickness, bool isFactory);

    // A closed row's height in single precision, and the name's text rectangle in a list of
    // that width.
    static float rowHeight (int rowUnit);
    static juce::Rectangle<float> nameArea (int rowUnit, int listWidth);
    // Width of the drag image of one row.
    static float dragImageWidth (int rowUnit, int listWidth);
};

// The visible part of a row: name, fast-slot box, rename, favourite and expand buttons;
// opened, also three genre tag boxes and the load and delete buttons.
class BWPresetList::PresetItem::PresetComponent : public juce::Component, public BWListener
{
public:
    explicit PresetComponent (PresetItem* item);
    ~PresetComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    virtual void startDrag();

    void onOpenedPresetChanged (juce::String id);
    void onFastSlotChanged (juce::String id, int slot);
    // The boxes show these tags; none selected without tags.
    void showTags (const std::optional<BWPresetManager::Tags>& tags);

    void beginRename();
    void commitRename();
    void cancelRename();
    void assignFastSlot();
    void toggleFavourite();
    void toggleOpen();
    void writeTags();
    void confirmDelete();

    // The drag description and image text of the list's selected rows, in list order.
    static juce::var dragDescription (const std::vector<PresetItem*>& rows);
    static juce::String dragImageText (const juce::String& id);
    juce::Image makeDragImage (const std::vector<PresetItem*>& rows) const;

    PresetItem& item;
    std::shared_ptr<bool> itemAlive;
    BWPresetManager& presets;

    juce::TextEditor nameEditor;
    juce::ComboBox fastSlotBox;
    BWDrawableButton renameButton { {}, juce::DrawableButton::ImageFitted };
    BWDrawableButton favouriteButton { {}, juce::DrawableButton::ImageFitted };
    BWDrawableButton expandButton { {}, juce::DrawableButton::ImageFitted };
    std::array<juce::ComboBox, 3> tagBoxes;
    juce::TextButton loadSequencerButton { "LOAD SEQUENCER" };
    juce::TextButton loadPadsButton { "LOAD PADS" };
    BWDrawableButton deleteButton { {}, juce::DrawableButton::ImageFitted };

    // Pointer travel, rounded to whole pixels, from which a press becomes a preset drag.
    static constexpr int dragThreshold = 3;

private:
    juce::String name() const { return item.id.substring (1); }
    // The row this component shows is gone (the list let it go while the tree still held
    // this component): nothing may touch it.
    bool itemGone() const noexcept { return ! *itemAlive; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
