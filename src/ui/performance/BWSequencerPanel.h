#pragma once

#include "framework/BWListener.h"
#include "model/BWChord.h"
#include "ui/kit/BWComboBoxLAF.h"
#include "ui/kit/BWDiceButtonLAF.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/kit/BWMultiButton.h"
#include "ui/kit/BWRangeSlider.h"
#include "ui/kit/BWRoundedDrawableButton.h"
#include "ui/performance/BWChordNoteSelector.h"
#include "ui/performance/BWSequencerLooks.h"
#include "ui/performance/BWSliderBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

class BWManager;
class BWSequencerSteps;
class BWSequencerMask;

// Where every child of the sequencer panel goes for a panel of W x H, in proportions of its
// size, each edge rounded to the nearest pixel.
struct BWSequencerPanelLayout
{
    juce::Rectangle<int> title, dice, enabledSwitch, stepsBox, noteLengthBox, chordsCountBox, infinityBox;
    juce::Rectangle<int> rhythmicPresetsButton, noteSelector, notePresetsButton, chordLockButton, lockResetButton;
    juce::Rectangle<int> robot, human, dragRobot, dragHuman, deleteRobot, deleteHuman, rangeSlider, stepGrid;
    juce::Rectangle<int> left, right, progressionSwitch, chordNameMask, chordsCountMask;
    int chordLockIndent = 0;
    float titleFontHeight = 0.0f;
    juce::Rectangle<float> lockBackdrop; // behind the lock and its reset
};
BWSequencerPanelLayout computeSequencerPanelLayout (int width, int height);

// The shapes the panel paints behind its children: the dice's round backdrop and the
// rectangles whose shadows lie under the title, the dice and the selected half of each switch.
struct BWSequencerPanelShadows
{
    juce::Rectangle<float> diceBackdrop, title, dice, progressionHalf, enabledHalf;
};
BWSequencerPanelShadows computeSequencerPanelShadows (int height, juce::Rectangle<int> title, juce::Rectangle<int> dice,
                                                      juce::Rectangle<int> progressionSwitch, int progressionIndex,
                                                      juce::Rectangle<int> enabledSwitch, int enabledIndex);

// The pitch class a chord of the human list gives the derived progression: relative to its
// root while chord roots are absolute, else its note's; always 0..11.
int pitchClassForProgression (const BWChord& chord, bool absoluteChordRoot) noexcept;

// The degree of the sounding chord above the dice root, 0..11; -1 for no chord.
int degreeOfChord (const std::pair<bool, BWChord>& triggered, const std::pair<bool, BWChord>& playing,
                   int diceRoot) noexcept;

// The sequencer section of the editor: on/off, step count, step length and active range,
// chords count and infinity cycles, the rhythmic preset, the note set with its PROG/RAND
// switch, the two chord rows with their enable, copy and clear buttons, chord lock with its
// reset, the dice that rebuild the robot list, and two arrows that shift both lists. Every
// edit is one undo step, and an action that changes nothing records none. While the sequencer
// is off a mask over the panel shows the chord being played. Message thread only.
class BWSequencerPanel : public juce::Component,
                         public BWListener,
                         public BWMultiButtonListener,
                         public BWSliderBox::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Button::Listener,
                         public BWRangeSlider::RangeSliderListener,
                         public BWChordNoteSelector::Listener,
                         public juce::Timer
{
public:
    explicit BWSequencerPanel (BWManager& manager);
    ~BWSequencerPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    void multiButtonChanged (juce::Component* sender, int index) override;
    void valueChanging (BWSliderBox* box) override;
    void valueCommitted (BWSliderBox* box) override;
    void toggleChanged (BWSliderBox* box) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void rangeDragStarted (BWRangeSlider* slider) override;
    void rangeChanged (BWRangeSlider* slider) override;
    void rangeReset (BWRangeSlider* slider) override;
    void noteSelectionChanged (BWChordNoteSelector* selector) override;
    void timerCallback() override;

    // Brings every child in step with the model; run once by the constructor.
    void bind();
    void applyEnabled (bool on);
    void stepsChanged();
    void updateCurrentNote();

    static constexpr int arrowRepeatMs = 250;

    // The title's glow: white at alpha 0x33 while the sequencer is on, transparent while off.
    juce::Colour getTitleGlowColour() const noexcept { return titleGlowColour; }

    BWManager& manager;
    std::unique_ptr<BWComboBoxLAF> comboLook;
    std::unique_ptr<ChordLockResetButtonLAF> lockResetLook;
    std::unique_ptr<BWDiceButtonLAF> diceLook;
    std::unique_ptr<BWLinearSwitchLAF> linearLook;
    std::unique_ptr<juce::TextButton> diceButton;
    std::unique_ptr<BWMultiButton<2>> enabledSwitch;
    std::unique_ptr<BWSliderBox> stepsBox;
    std::unique_ptr<juce::ComboBox> noteLengthBox;
    std::unique_ptr<BWMultiButton<2>> progressionSwitch;
    std::unique_ptr<BWChordNoteSelector> noteSelector;
    std::unique_ptr<BWRoundedDrawableButton> notePresetsButton;
    std::unique_ptr<juce::DrawableButton> chordLockButton;
    std::unique_ptr<juce::TextButton> lockResetButton;
    std::unique_ptr<BWRhythmicPresetButton> rhythmicPresetsButton;
    std::unique_ptr<BWSliderBox> chordsCountBox;
    std::unique_ptr<BWSliderBox> infinityBox;
    std::unique_ptr<juce::DrawableButton> leftButton, rightButton, robotButton, humanButton;
    std::unique_ptr<juce::DrawableButton> dragRobotButton, dragHumanButton, deleteRobotButton, deleteHumanButton;
    std::unique_ptr<BWRangeSlider> rangeSlider;
    std::unique_ptr<BWSequencerSteps> stepGrid;
    std::unique_ptr<BWSequencerMask> chordNameMask;
    std::unique_ptr<BWMaskComponent> chordsCountMask;
    // Kept equal to the linear value; it has no place on the panel and never writes.
    std::unique_ptr<juce::ToggleButton> linearToggle;
    int arrowDirection = 0;
    juce::GlowEffect titleGlow;
    std::unique_ptr<juce::Label> titleLabel;

private:
    void dragHumanToRobot();
    void shift (int direction);
    void stopArrowRepeat();

    // A range drag records its one entry at the first step that changes the range.
    juce::Colour titleGlowColour;
    bool rangeGesture = false;
    bool rangeGestureRecorded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSequencerPanel)
};
