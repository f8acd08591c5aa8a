#pragma once

#include "framework/BWListener.h"
#include "model/BWNoteProgression.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/panels/BWGridSelectorButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <vector>

class BWManager;

// The eighteen factory note presets: lists of scale degrees (0 = I … 6 = VII).
extern const std::array<std::vector<int>, 18> factoryNotePresets;
// "  I" … "  VII": each degree's name after two blanks.
extern const std::array<const char*, 7> degreeNames;
// The pitch class of each degree of the major scale.
extern const std::array<int, 7> majorScaleSemitones;

// Preset i's caption ("I  IV  V") and the pitch classes its degrees stand for; an index
// outside 0..17 gives an empty caption and an empty set.
juce::String notePresetCaption (int index);
std::bitset<12> notePresetNotes (int index);

// The overlay in which the user picks the notes the generated chords take: eighteen factory
// presets of scale degrees on the right, and on the left the current progression as a row of
// entries that can be re-ordered by dragging, duplicated with a small button and removed by a
// double click. Every edit is one undo step and re-voices the unlocked robot chords; the
// progression changes only when a gesture ends.
class BWNotePresetsPanel : public juce::Component,
                           public BWListener,
                           public juce::Button::Listener
{
public:
    class DraggableComponent;
    class ReorderableContainer;

    explicit BWNotePresetsPanel (BWManager& manager);
    ~BWNotePresetsPanel() override;

    // Lights preset button `index` only; any other index lights none. Tells nobody.
    void showSelectedPreset (int index);

    ReorderableContainer& getContainer() noexcept { return *container; }
    BWMaskComponent& getMask() noexcept { return *mask; }

    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    BWManager& manager;

private:
    void bind();
    void showProgression();

    // The edits, each one undo step that ends by re-voicing the robot chords.
    void applyPreset (int index);
    void commitOrder();
    void duplicateEntry (int position);
    void removeEntry (int position);

    BWGridSelectorButtonLAF look { 40, false };
    std::unique_ptr<ReorderableContainer> container;
    std::unique_ptr<BWMaskComponent> mask;

public:
    std::array<juce::TextButton, 18> presetButtons;

private:
    bool randomised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWNotePresetsPanel)
};

// One entry of the progression: its note name, the key it sounds as (small, top left) and a
// duplicate button at the bottom right. The entry is the look of its button.
class BWNotePresetsPanel::DraggableComponent : public juce::Component,
                                               public juce::LookAndFeel_V4
{
public:
    DraggableComponent();
    ~DraggableComponent() override;

    // Labels the entry with pitch class `pitchClass` in a key `root` semitones up.
    void setNote (int pitchClass, int root);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    juce::TextButton duplicateButton;
    juce::String noteName;
    int noteIndex = 0;
    juce::String keyName;
    int keyIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableComponent)
};

// The entries, laid out in rows. The container takes its entries' mouse events: a drag moves
// the dragged entry one place per entry width the pointer travelled, a release (a plain
// click too) asks the owner to commit the order, a double click asks it to remove the entry.
// While it or a parent is disabled it ignores the mouse.
class BWNotePresetsPanel::ReorderableContainer : public juce::Component,
                                                 public juce::Button::Listener
{
public:
    ReorderableContainer();
    ~ReorderableContainer() override;

    // One entry per element of the progression, labelled in the key of `root`.
    void refresh (const BWNoteProgression& progression, int root);

    int getNumEntries() const noexcept { return (int) entries.size(); }
    DraggableComponent* getEntry (int position) const;
    // The pitch classes of the entries as shown.
    std::vector<int> getOrder() const;

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    std::vector<std::unique_ptr<DraggableComponent>> entries;
    int dragIndex = -1;
    int dragStartIndex = 0;
    std::function<void()> onOrderCommitted;
    std::function<void (int position)> onDuplicate;
    std::function<void (int position)> onRemove;

private:
    int positionOf (const juce::Component* component) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReorderableContainer)
};

// Where things go, as pure functions.
namespace BWNotePresetsLayout
{
// How `count` entries fill a container W × H: the first row of the table whose rows fit the
// height. perRow is 0 when none fits; then the entries take the smallest size and the margin
// is a whole gap (otherwise 0.99 gap, so rounding never pushes the last entry of a row down).
struct EntryGrid
{
    int perRow = 0;
    float side = 0.0f, gap = 0.0f, margin = 0.0f;
};
EntryGrid chooseEntryGrid (float width, float height, int count);

// Preset button i's cell in the 6 × 3 grid, 1-based: down the first column first.
juce::Point<int> presetCell (int index);

struct PanelLayout
{
    juce::Rectangle<int> container;   // the entries, and the mask over them
    juce::Rectangle<float> gridArea;  // the 18 preset buttons
    float gridGap = 0.0f;
};
PanelLayout computePanelLayout (int width, int height);
} // namespace BWNotePresetsLayout
