#pragma once

#include "framework/BWListener.h"
#include "ui/chord_editor/BWArpTimeEditor.h"
#include "ui/chord_editor/BWCheckableComboBoxWithArrows.h"
#include "ui/chord_editor/BWInversionsEditor.h"
#include "ui/chord_editor/BWVoiceValueTabs.h"
#include "ui/kit/BWCheckableComboBox.h"
#include "ui/kit/BWDiceButtonLAF.h"
#include "ui/kit/BWRoundedDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class BWManager;

// Where the chord editor's children and its painted parts go in a panel W x H.
struct BWChordEditorLayout
{
    juce::Rectangle<int> rootTrigger, recognizer, scaleDice, chordDice, chordTrigger, scaleTrigger;
    juce::Rectangle<int> rootBox, scaleBox, chordBox, octaveBox;
    juce::Rectangle<int> inversions, velocity, arpTime;
    juce::Rectangle<int> dice;
    // The four pills behind the boxes (root, scale, octave, chord) and their labels
    // ("SCALE", "SCALE TYPE", "OCTAVE", "CHORD TYPE").
    std::array<juce::Rectangle<float>, 4> pills;
    float pillCorner = 0.0f;
    std::array<juce::Rectangle<int>, 4> labels;
    float labelFontHeight = 0.0f;
};
BWChordEditorLayout computeChordEditorLayout (int width, int height);

// The ring painted round a dice button of the given bounds: grown by 4 % of its height.
juce::Rectangle<float> chordEditorDiceRing (juce::Rectangle<int> dice);

// The chord editor: root, scale, chord type and octave with their Triggers and allowed sets,
// the small dice, the big dice, the recogniser button and the three tabs. Root, scale and
// chord type go through the configuration adapter's mirrors, so they edit the dice or the
// chord selected in a row or pad; Triggers, allowed sets and the octave are always global.
// Each edit that changes the model is one undo step; one that changes nothing records none.
class BWChordEditorPanel : public juce::Component,
                           public BWListener,
                           public BWCheckableComboBox::Listener,
                           public juce::Button::Listener
{
public:
    explicit BWChordEditorPanel (BWManager& manager);
    ~BWChordEditorPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void checkableItemChanged (BWCheckableComboBox* box, int index) override;
    void checkableSelectionChanged (BWCheckableComboBox* box) override;
    void checkableItemDoubleClicked (BWCheckableComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    // The inversions, velocity and arpeggiator/time tabs' bounds in the panel (transformed
    // when a tab has a transform).
    std::array<juce::Rectangle<float>, 3> getTabAreas() const;

    BWManager& manager;

    BWDiceButtonLAF diceButtonLAF { false };
    BWCheckableComboBox octaveComboBox { false };
    BWCheckableComboBox rootComboBox { true };
    BWRoundedDrawableButton rootTriggerButton;
    BWRoundedDrawableButton recognizerButton;
    BWCheckableComboBoxWithArrows scaleComboBox;
    BWRoundedDrawableButton scaleDiceButton;
    BWRoundedDrawableButton scaleTriggerButton;
    juce::TextButton diceButton;
    BWCheckableComboBoxWithArrows chordComboBox;
    BWRoundedDrawableButton chordDiceButton;
    BWRoundedDrawableButton chordTriggerButton;
    BWInversionsEditor inversionsEditor;
    BWVelocityEditor velocityEditor;
    BWArpTimeEditor arpTimeEditor;

private:
    int selectionKind() const;
    void bind();

    enum class Aspect
    {
        root,
        scale,
        chord
    };
    // Root, scale or chord type picked (allRobotBytes: every robot chord takes the dice's
    // root, scale and chord type) or rolled by a small dice (only its own byte).
    void applyAspect (Aspect aspect, int value, bool allRobotBytes);
    void pickOctave (int index);
    void rollAspect (Aspect aspect);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWChordEditorPanel)
};
