#pragma once

#include "framework/BWListener.h"
#include "ui/panels/BWGridSelectorButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class BWManager;

// The overlay in which the user picks the rhythm the robot chords are generated from:
// eighteen built-in rhythms on the left; on the right a name editor with a SAVE button that
// stores the rhythm both chord lists play now as a user preset, and the list of user
// presets, each row with a delete button. Picking a preset rebuilds the robot list in one
// undo step; saving and deleting are not undone.
class BWRhythmicPresetsPanel : public juce::Component,
                               public juce::Button::Listener,
                               public BWListener
{
public:
    // The look of the name editor and the save button.
    class PanelLAF : public juce::LookAndFeel_V4,
                     public juce::TextEditor::Listener
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
        void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

        void textEditorTextChanged (juce::TextEditor&) override {}
        void textEditorReturnKeyPressed (juce::TextEditor&) override {}
        void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
        void textEditorFocusLost (juce::TextEditor&) override {}
    };

    explicit BWRhythmicPresetsPanel (BWManager& manager);
    ~BWRhythmicPresetsPanel() override;

    // Lights factory button `index` (0..17) or selects user row index − 18; an index that
    // names no preset lights and selects nothing. Tells nobody.
    void showSelectedPreset (int index);

    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    BWManager& manager;

private:
    void bind();
    void saveNewPreset();

    PanelLAF panelLook;
    BWGridSelectorButtonLAF gridLook { 27, true };

public:
    std::array<juce::TextButton, 18> presetButtons;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::ListBox> presetList;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWRhythmicPresetsPanel)
};

namespace BWRhythmicPresetsLayout
{
struct PanelLayout
{
    juce::Rectangle<float> gridArea;
    float gridGap = 0.0f;
    juce::Rectangle<int> nameEditor, saveButton, list;
    int rowHeight = 1;
    juce::Rectangle<float> box;          // the darker box behind the save controls and the list
    juce::Rectangle<int> saveTitle;      // "SAVE NEW PRESET.."
};
PanelLayout computePanelLayout (int width, int height);

// Factory button i's cell in the 6 × 3 grid, 1-based: along the first row first.
juce::Point<int> presetCell (int index);
} // namespace BWRhythmicPresetsLayout
