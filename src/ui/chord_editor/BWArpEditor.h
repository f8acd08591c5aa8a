#pragma once

#include "framework/BWListener.h"
#include "framework/BWValue.h"
#include "ui/chord_editor/BWChordConfigurationTabCommon.h"
#include "ui/kit/BWCheckableComboBox.h"
#include "ui/kit/BWRoundedDrawableButton.h"
#include "ui/kit/BWVolumeSliderLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class BWDice;

// Where the arpeggiator tab's children go in a tab W x H. Mode button i is mode i: "RANDOM",
// "UP", "DOWN" on the first row, "UP & DOWN", "DOWN & UP", "ALL" on the second.
struct BWArpEditorLayout
{
    std::array<juce::Rectangle<int>, 6> modeButtons;
    juce::Rectangle<int> modeTrigger, rateBox, rateTrigger, swing;
    juce::Rectangle<int> rateLabel, swingLabel;
    float labelFontHeight = 0.0f;
};
BWArpEditorLayout computeArpEditorLayout (int width, int height);

// The parts of a mode button W x H: the click area that selects the mode (left 70 %), the one
// that allows it for a Trigger (the rest after a 2-pixel separator), the icon square in it and
// the separator. No part is narrower than 0.
struct BWArpModeButtonGeometry
{
    juce::Rectangle<int> modePart, triggeredPart, separator;
    juce::Rectangle<float> icon;
};
BWArpModeButtonGeometry arpModeButtonGeometry (int width, int height);

// The rate box W x H: where its text and its arrow go.
juce::Rectangle<float> arpRateBoxTextArea (int width, int height);
juce::Rectangle<float> arpRateBoxArrowArea (int width, int height);

// The rate box: the chosen note length at the left of a dark rounded box, an arrow at the
// right.
class BWCheckableComboBoxArpLook : public BWCheckableComboBox
{
public:
    using BWCheckableComboBox::BWCheckableComboBox;
    void paint (juce::Graphics& g) override;
};

// The arpeggiator tab: the six arpeggio modes, each with a toggle that allows it for the mode
// Trigger; the rate (note length) with its allowed lengths and Trigger; the swing. Mode, rate,
// swing and the two Trigger flags go through the configuration adapter's mirrors, so they edit
// the dice or the selected chord; the two allowed sets are always the dice's.
class BWArpEditor : public juce::Component,
                    public BWListener,
                    public juce::Button::Listener,
                    public BWCheckableComboBox::Listener,
                    public juce::Slider::Listener
{
public:
    // One mode: a label with a lit fill while it is the chosen mode, and a Trigger icon at its
    // right end that shows whether a Trigger may pick it. Two invisible buttons take the
    // clicks; their toggle states come only from the model.
    class ArpModeButton : public juce::Component, public juce::Button::Listener
    {
    public:
        explicit ArpModeButton (const juce::String& text);

        void paint (juce::Graphics& g) override;
        void resized() override;
        void buttonClicked (juce::Button*) override;

        juce::TextButton modeButton;
        juce::TextButton triggeredButton;
        const juce::String text;
        bool triggerOn = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpModeButton)
    };

    explicit BWArpEditor (BWDice& dice);
    ~BWArpEditor() override;

    // Shows the mode Trigger: its button, and whether the allowed-mode toggles take clicks.
    void updateModeTrigger (bool on);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void checkableItemChanged (BWCheckableComboBox* box, int index) override;
    void checkableSelectionChanged (BWCheckableComboBox* box) override;
    void checkableItemDoubleClicked (BWCheckableComboBox* box) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void sliderValueChanged (juce::Slider* slider) override;

    BWDice& dice;
    std::unique_ptr<BWVolumeSliderLAF> swingSliderLAF;
    std::unique_ptr<BWRoundedDrawableButton> modeTriggerButton;
    std::array<std::unique_ptr<ArpModeButton>, 6> modeButtons;
    std::unique_ptr<BWCheckableComboBoxArpLook> rateComboBox;
    std::unique_ptr<BWRoundedDrawableButton> rateTriggerButton;
    std::unique_ptr<juce::Slider> swingSlider;

private:
    void bind();
    void showMode (int mode);
    void selectMode (int mode);
    void toggleAllowedMode (int mode);
    void storeFlag (BWValue<bool, DummyUndoManager>& mirror, bool on);

    BWSliderEditUndo swingUndo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWArpEditor)
};
