#pragma once

#include "engine/BWMidiManager.h"
#include "ui/kit/BWHeaderButtonLAF.h"
#include "ui/panels/BWMidiMappingComboLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BWManager;

// Where every child of the settings panel goes in a panel w × h: a column laid out by a flex
// box (each edge truncated to whole pixels), the close button beside the title, Reset and
// Clear at the right end of the "MIDI Mappings" line, and the two lists' row heights.
struct BWSettingsPanelLayout
{
    juce::Rectangle<int> title, channelLabel, channelCombo, outputsLabel, outputsList, mappingsLabel, mappingsList,
        voices, keyboardMode, velocityMode, close, reset, clear;
    int outputsRowHeight = 1;
    int mappingsRowHeight = 1;
};
BWSettingsPanelLayout computeSettingsPanelLayout (int w, int h);

// The trailing decimal number of a row control's component ID ("CC12" gives 12), or -1 when
// the ID has none.
int trailingRowNumber (const juce::String& componentId);

// The settings overlay: the MIDI-learn mappings and the external outputs, each a list whose
// rows edit the MIDI manager. The panel is the listener of every row control and tells them
// apart by their component IDs ("CC", "KEY" and "SWITCH" rows of the mappings, "OD" rows of
// the outputs). It listens to the manager from the end of its construction to the start of its
// destruction, so the manager never calls a half-built or half-destroyed panel.
class BWSettingsPanel : public juce::Component,
                        public juce::ComboBox::Listener,
                        public juce::Button::Listener,
                        public BWMidiManager::Listener
{
public:
    class MidiOutputsListModel;
    class MidiMappingsListModel;

    // One output slot: its combo chooses the device ("-" for none). The icon is the model's.
    class MidiOutputsListItem : public juce::Component
    {
    public:
        MidiOutputsListItem();
        void resized() override;

        juce::ComboBox deviceCombo;
    };

    class MidiOutputsListModel : public juce::ListBoxModel
    {
    public:
        MidiOutputsListModel (BWSettingsPanel& panel, BWMidiManager& midiManager);

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    private:
        BWSettingsPanel& panel;
        BWMidiManager& midiManager;
    };

    // One learn target: its name, the CC/KEY switch of targets that may learn a note (the row is
    // the switch's look) and the combo of its number. Clicks on the name reach nothing.
    class MidiMappingsListItem : public juce::Component, public juce::LookAndFeel_V4
    {
    public:
        MidiMappingsListItem();
        ~MidiMappingsListItem() override;

        void resized() override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

        juce::Label nameLabel;
        juce::ToggleButton kindSwitch; // on: KEY
        juce::ComboBox numberCombo;
        std::uint8_t listKind = BWMidiManager::kindController;
    };

    class MidiMappingsListModel : public juce::ListBoxModel
    {
    public:
        explicit MidiMappingsListModel (BWSettingsPanel& panel);

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

        juce::StringArray ccItems;  // "-", "CC0" … "CC127"
        juce::StringArray keyItems; // "-", "C-1" … "G9"

    private:
        BWSettingsPanel& panel;
    };

    explicit BWSettingsPanel (BWManager& manager);
    ~BWSettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    void outputsChanged() override;
    void mappingsChanged() override;

    // The actions of Reset and Clear.
    void resetMappings();
    void clearMappings();

    std::unique_ptr<MidiOutputsListModel> outputsModel;
    std::unique_ptr<MidiMappingsListModel> mappingsModel;
    BWManager& manager;
    BWMidiManager& midiManager;
    BWMidiMappingComboLAF mappingComboLAF;
    BWHeaderButtonLAF buttonLAF;
    juce::TextButton closeButton { "X" };
    std::unique_ptr<juce::ListBox> outputsList;
    std::unique_ptr<juce::TextButton> clearButton;
    std::unique_ptr<juce::TextButton> resetButton;
    std::unique_ptr<juce::ListBox> mappingsList;

private:
    void chooseMappingNumber (int row, std::uint8_t kind, int itemIndex);
    void switchMappingKind (int row, bool toKey);
    void chooseOutput (int slot, int itemIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSettingsPanel)
};

// The text of note 0..127 in the learn lists: its sharp name and octave, note 60 is "C4".
juce::String learnNoteName (int note);
