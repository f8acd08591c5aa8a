#pragma once

#include "framework/BWListener.h"
#include "plugin/BWPresetManager.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWFilePicker.h"
#include "ui/library/BWPresetList.h"
#include "ui/library/BWPresetListLooks.h"
#include "ui/library/BWSavePresetPanel.h"
#include "ui/library/BWSearchBox.h"
#include "ui/shell/BWUrlOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class BWManager;
class BWPresetManager;

// The library overlay: a tree of categories and packs on the left under a "Presets & Packs"
// header, the presets of the shown category on the right (below the save form and the pack
// header when they show), a search field, a genre filter, a thin progress bar for pack
// imports and a close button along the top. Selecting a tree row writes the library's
// category and pack and tells everyone through selectionChanged; the list, the pack header and
// the panel follow that signal.
//
// Message thread only. The library's import job reaches the panel through two guarded
// callbacks that only post to the message thread and are cleared before the panel goes.
class BWLibraryPanel : public juce::Component,
                       public BWListener,
                       public juce::DragAndDropContainer,
                       private juce::Timer
{
public:
    // The header of the tree's concertina: a flat band with its title, the same in every state.
    class BrowserHeader : public juce::Button
    {
    public:
        BrowserHeader();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // One row of the category tree.
    class BrowserPresetItem : public juce::TreeViewItem
    {
    public:
        class PackComponent;
        class ImportButton;
        class BrowsePacks;

        // Rows 0 to 3 and 5 carry the library category they show.
        enum Kind : std::uint16_t
        {
            all = 0,
            factory = 1,
            user = 2,
            favourites = 3,
            pack = 5,
            root = 16,
            packs = 17,
            newPack = 18,
            importItem = 19,
            browseItem = 20
        };

        BrowserPresetItem (BWLibraryPanel* panel, std::uint16_t kind, const juce::String& name,
                           const juce::Drawable* icon, bool hasSubItems);
        ~BrowserPresetItem() override;

        bool mightContainSubItems() override { return hasSubItems; }
        int getItemHeight() const override;
        bool canBeSelected() const override;
        std::unique_ptr<juce::Component> createItemComponent() override;
        void paintItem (juce::Graphics&, int width, int height) override;
        void itemDoubleClicked (const juce::MouseEvent&) override {}
        void itemSelectionChanged (bool isNowSelected) override;
        juce::String getUniqueName() const override { return juce::String (kind) + ":" + name; }

        // A category or pack name as the row draws it: 27 characters whole, a longer one cut
        // to 26 and "..".
        static juce::String displayName (const juce::String& name);

        BWLibraryPanel* panel;
        std::uint16_t kind;
        juce::String name;
        bool selectable = true;
        const juce::Drawable* icon;
        bool hasSubItems;
        bool dragOver = false;
        // False once the item is gone: the tree may keep a row's component a little longer.
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    private:
        JUCE_DECLARE_NON_COPYABLE (BrowserPresetItem)
    };

    // The band above the list while a pack shows: the pack's cover, sharp on the left and
    // blurred behind, and its name, author and description, each edited in place. Without a
    // pack it is the form that creates one.
    class PackHeader : public juce::Component, public BWListener
    {
    public:
        // The cover blurred across the whole band under a darkening gradient.
        class BackgroundImage : public juce::ImageComponent
        {
        public:
            explicit BackgroundImage (PackHeader& header);
            void paint (juce::Graphics&) override;

            PackHeader& header;
            juce::Image blurred;
        };

        explicit PackHeader (BWLibraryPanel& panel);
        ~PackHeader() override;

        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;

        // Fills the header from the shown pack, or as the new-pack form (nothing unless a pack
        // view shows).
        void refresh();
        // A pack's cover changed (a negative index: the pack being created).
        void onPackImageChanged (std::int16_t index);
        // The plus button shows while there is no cover, the remove button otherwise.
        void updateImageButtons();

        void chooseImage();
        void removeImage();
        void beginEdit (juce::TextEditor& editor);
        void commitName();
        void commitAuthor();
        void commitDescription();
        void cancelEdit (juce::TextEditor& editor);

        // The shown pack, or null in the new-pack form.
        BWPresetManager::Pack* shownPack() const;
        // The pack the open field edit began on, found again by its unique name; null when the
        // edit began in the new-pack form or that pack is gone.
        BWPresetManager::Pack* editedPack() const;
        bool showsNewPackForm() const;
        // Commits every field still open to the pack it was opened on.
        void commitOpenEdits();

        BWLibraryPanel& panel;
        BWPresetManager& presets;
        BackgroundImage background { *this };
        juce::ImageComponent imageView;
        BWDrawableButton addImageButton { {}, juce::DrawableButton::ImageFitted };
        BWDrawableButton removeImageButton { {}, juce::DrawableButton::ImageFitted };
        BWDrawableButton editNameButton { {}, juce::DrawableButton::ImageFitted };
        BWDrawableButton editAuthorButton { {}, juce::DrawableButton::ImageFitted };
        BWDrawableButton editDescriptionButton { {}, juce::DrawableButton::ImageFitted };
        std::unique_ptr<juce::LookAndFeel_V4> editorLook;
        juce::TextEditor nameEditor;
        juce::TextEditor authorEditor;
        juce::TextEditor descriptionEditor;
        int labelHeight = 0;
        // The cover chosen in the new-pack form (only its image name and image are used); the
        // library's image job may write it while it is registered.
        BWPresetManager::Pack newPackImage;
        // Where the open field edit began: the pack's name, or the new-pack form. A field's own
        // commit on focus loss comes after the click that took the focus, when the view may show
        // another pack or category already.
        juce::String editedPackName;
        bool editBeganInNewPackForm = false;
        // The pack the new-pack form created last while its cover was still being made: the
        // cover's job ends into the form's record, and the cover goes on to that pack.
        juce::String packAwaitingCover;

    private:
        BWPresetManager::Pack* imageTarget();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackHeader)
    };

    explicit BWLibraryPanel (BWManager& manager);
    ~BWLibraryPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Rescans the library and rebuilds the pack rows; without keepView the browser starts
    // afresh (the list rebuilt on the shown category, the loaded preset selected).
    void refresh (bool keepView);
    // Shows the save form prefilled from the loaded preset (on the user presets), or hides it.
    void showSavePresetPanel (bool show);
    // The tree, the list and the band follow the library's shown category.
    void onViewChanged();
    // The header's click: the tree opened whole, the list rebuilt and the filters shown.
    void showBrowser();
    // The import row's click: a chosen local archive goes to the library's import job.
    void importPack();
    void setUrlOpener (BWUrlOpener& opener) noexcept { urlOpener = &opener; }

    // The filters: a search text typed, or a genre chosen in the genre box.
    void applyFilter (const juce::String& searchText);
    void applyFilter();
    // The pack rows under "Packs", the shown one selected.
    void rebuildPackItems();

    BWPresetList* getPresetList() noexcept { return &presetList; }

    BWManager& manager;
    BWPresetManager& presets;
    BrowserHeader browserHeader;
    BrowserPresetItem rootItem;
    BWPresetTagComboLAF genreLook;
    BWDrawableButton closeButton { {}, juce::DrawableButton::ImageFitted };
    juce::TreeView categoryTree;
    juce::ConcertinaPanel concertina;
    BWPresetList presetList;
    PackHeader packHeader { *this };
    BWSavePresetPanel savePresetPanel { manager, &presetList };
    // The bar reads this copy of the library's progress, which a timer refreshes while the
    // bar shows: the bar itself needs a plain double.
    double shownImportProgress = 0.0;
    juce::ProgressBar progressBar { shownImportProgress };
    BWSearchBox searchBox;
    juce::ComboBox genreBox;
    // The one file dialog open at a time; a new one replaces it, and it goes with the panel.
    std::unique_ptr<BWFilePicker> fileChooser;
    std::function<std::unique_ptr<BWFilePicker>()> makeFilePicker = &BWFilePicker::makeSystemPicker;
    juce::File imageFolder = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
    juce::File packFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    BrowserPresetItem* packsItem = nullptr;
    BWUrlOpener* urlOpener = &BWSystemUrlOpener::instance();

    // Where "Browse More Packs" leads.
    static constexpr const char* storePage = "https://brindlewick.example/tunehive/packs";

    // How often the bar copies the import's progress while it shows.
    static constexpr int progressIntervalMs = 30;

private:
    void timerCallback() override;
    void showProgress (bool show);
    // Selects the tree row of the library's category and pack, without notification: when
    // following a view change alone ("All" for a view without a row), else beside the others.
    void selectViewItem (bool followingView);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWLibraryPanel)
};

// A pack row: its name is drawn by the item; the row adds export and delete buttons and takes
// presets dropped on it.
class BWLibraryPanel::BrowserPresetItem::PackComponent : public juce::Component, public juce::DragAndDropTarget
{
public:
    explicit PackComponent (BrowserPresetItem& item);
    ~PackComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void exportPack();
    void confirmDelete();

    // The delete and export buttons of a row h high in a tree that wide, before rounding.
    static std::pair<juce::Rectangle<float>, juce::Rectangle<float>> buttonAreas (int treeWidth, int h);

    BrowserPresetItem& item;
    std::shared_ptr<bool> itemAlive;
    BWLibraryPanel& panel;
    BWPresetManager& presets;
    BWDrawableButton exportButton { {}, juce::DrawableButton::ImageFitted };
    BWDrawableButton deleteButton { {}, juce::DrawableButton::ImageFitted };

private:
    // The row's place among the packs' rows (0 without a parent); -1 once the item is gone.
    int position() const;
    void setDragOver (bool over);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackComponent)
};

// "Import Pack +": lit while hovered, it opens the import dialog.
class BWLibraryPanel::BrowserPresetItem::ImportButton : public juce::Button
{
public:
    explicit ImportButton (BWLibraryPanel& panel);
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    BWLibraryPanel& panel;
};

// "Browse More Packs": a pill that opens the pack store page in the browser.
class BWLibraryPanel::BrowserPresetItem::BrowsePacks : public juce::Button
{
public:
    explicit BrowsePacks (BWLibraryPanel& panel);
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    BWLibraryPanel& panel;
};

// The pack header's text editors: a rounded fill in the editor's background colour, no outline.
class PackHeaderTextEditorLAF : public juce::LookAndFeel_V4
{
public:
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
};

// Where the pack header's parts go in a header W x H, before rounding. Edit buttons and
// editors in the order name, author, description.
struct BWPackHeaderLayout
{
    juce::Rectangle<float> image, addImage, removeImage;
    std::array<juce::Rectangle<float>, 3> editButtons, editors;
    int labelHeight = 0;
    float fontHeight = 0.0f;

    static BWPackHeaderLayout compute (int width, int height);
};

// Where the panel's parts go in a panel W x H, before rounding; the right column depends on
// whether the save form and the pack header show.
struct BWLibraryPanelLayout
{
    juce::Rectangle<float> search, genre, progress, close, concertina, form, packHeader, list, divider;
    int concertinaHeaderHeight = 0;
    int rowUnit = 0;
    float corner = 0.0f;

    static BWLibraryPanelLayout compute (int width, int height, bool formVisible, bool packHeaderVisible);
};
