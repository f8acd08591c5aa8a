#pragma once

#include "engine/BWMidiManager.h"
#include "framework/BWListener.h"
#include "ui/kit/BWComboBoxLAF.h"
#include "ui/kit/BWHeaderButtonLAF.h"
#include "ui/kit/BWRoundDrawableButton.h"
#include "ui/panels/BWMidiMappingComboLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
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

// The channel a voice selector of height h moves to when dragged by dy pixels (down positive)
// from `channel`: one step per half height, within 1..16. A selector under 1 px high stays.
int voiceChannelForDrag (int channel, int dy, int h);

// The settings overlay: the MIDI-learn mappings and the external outputs, each a list whose
// rows edit the MIDI manager. The panel is the listener of every row control and tells them
// apart by their component IDs ("CC", "KEY" and "SWITCH" rows of the mappings, "OD" rows of
// the outputs). It listens to the manager from the end of its construction to the start of its
// destruction, so the manager never calls a half-built or half-destroyed panel.
class BWSettingsPanel : public juce::Component,
                        public juce::ComboBox::Listener,
                        public juce::Button::Listener,
                        public BWMidiManager::Listener,
                        public BWListener
{
public:
    // A two-way switch with a title: off selects the left text, on the right one. It is its
    // own look; hover and press show nothing.
    class ToggleComponent : public juce::ToggleButton, public juce::LookAndFeel_V4
    {
    public:
        ToggleComponent (const juce::String& title, const juce::String& leftText, const juce::String& rightText);
        ~ToggleComponent() override;

        void paint (juce::Graphics&) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

        juce::String title, leftText, rightText;
    };

    // The MIDI channel of each of the five chord voices: a click above a selector's middle
    // raises its channel and below lowers it; a vertical drag moves it by one per half height.
    class VoicingDistributionComponent : public juce::Component
    {
    public:
        class VoiceChannelSelector : public juce::Component
        {
        public:
            void mouseDown (const juce::MouseEvent&) override;
            void mouseDrag (const juce::MouseEvent&) override;
            void mouseUp (const juce::MouseEvent&) override;
            void paint (juce::Graphics&) override;

            std::function<void (int voice, int channel)> onChange;
            int voice = 0;
            int channel = 16;
            int dragChannel = 16;

        private:
            bool pressed = false; // a mouse button is down on this selector
        };

        VoicingDistributionComponent();
        void paint (juce::Graphics&) override;
        void resized() override;

        std::function<void (int voice, int channel)> onVoiceChannelChange;
        std::array<VoiceChannelSelector, BWMidiManager::numVoices> selectors;
    };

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

    void inputsChanged() override;
    void outputsChanged() override;
    void mappingsChanged() override;
    void voiceChannelsChanged() override;

    // The actions of Reset and Clear.
    void resetMappings();
    void clearMappings();

    std::unique_ptr<MidiOutputsListModel> outputsModel;
    std::unique_ptr<MidiMappingsListModel> mappingsModel;
    BWManager& manager;
    BWMidiManager& midiManager;
    BWComboBoxLAF comboLAF;
    BWMidiMappingComboLAF mappingComboLAF;
    BWHeaderButtonLAF buttonLAF;
    // A value member: the main view listens to it from the panel's construction on.
    BWRoundDrawableButton closeButton;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::Label> channelLabel;
    std::unique_ptr<juce::ComboBox> channelCombo;
    std::unique_ptr<juce::Label> outputsLabel;
    std::unique_ptr<juce::ListBox> outputsList;
    std::unique_ptr<juce::TextButton> clearButton;
    std::unique_ptr<juce::TextButton> resetButton;
    std::unique_ptr<juce::Label> mappingsLabel;
    std::unique_ptr<juce::ListBox> mappingsList;
    std::unique_ptr<VoicingDistributionComponent> voicingDistribution;
    std::unique_ptr<ToggleComponent> keyboardModeToggle;
    std::unique_ptr<ToggleComponent> velocityModeToggle;

private:
    void chooseMappingNumber (int row, std::uint8_t kind, int itemIndex);
    void switchMappingKind (int row, bool toKey);
    void chooseOutput (int slot, int itemIndex);
    void selectInputChannel (juce::NotificationType notification);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSettingsPanel)
};

// The text of note 0..127 in the learn lists: its sharp name and octave, note 60 is "C4".
juce::String learnNoteName (int note);
