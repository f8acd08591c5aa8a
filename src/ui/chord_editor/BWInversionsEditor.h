#pragma once

#include "framework/BWListener.h"
#include "framework/BWUndoManager.h"
#include "ui/chord_editor/BWChordConfigurationTabCommon.h"
#include "ui/kit/BWCheckableComboBox.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/kit/BWMultiButton.h"

#include <array>
#include <memory>
#include <optional>

class BWDice;

// A text button without a background whose text is bright and glows while on.
class BWChordEditorHeaderButton : public juce::TextButton, public juce::LookAndFeel_V4
{
public:
    BWChordEditorHeaderButton();
    ~BWChordEditorHeaderButton() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    float fontHeightPercent = 100.0f;
    juce::GlowEffect glow;
};

// The voice switches: a track with a knob, the voice number on the side away from the knob.
class BWInversionToggleLAF : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    // The owner gives each toggle its width.
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override {}
};

// The inversion box: the chosen inversion right-aligned beside a small arrow.
class BWCheckableComboBoxInversionsLook : public BWCheckableComboBox
{
public:
    using BWCheckableComboBox::BWCheckableComboBox;
    void paint (juce::Graphics& g) override;
};

// The voices tab, "VOICES": the inversion switch, choice, allowed choices and its Trigger, and
// per voice (voice 5 at the top) whether it sounds, its lock and its octave shift. Everything
// but the allowed set goes through the configuration adapter's mirrors, so it edits the dice
// or the selected chord; a row is masked when the chord type has no note for its voice, and a
// voice's lock and octave when the voice is off.
class BWInversionsEditor : public BWChordConfigurationTabCommon,
                           public BWMultiButtonListener,
                           public juce::Button::Listener,
                           public BWCheckableComboBox::Listener,
                           public BWListener
{
public:
    explicit BWInversionsEditor (BWDice& dice);
    ~BWInversionsEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void multiButtonChanged (juce::Component* sender, int selectedIndex) override;
    void checkableItemChanged (BWCheckableComboBox* box, int index) override;
    void checkableSelectionChanged (BWCheckableComboBox* box) override;
    void checkableItemDoubleClicked (BWCheckableComboBox* box) override;

private:
    // A lock drawn from the tab's own artwork, glowing while on.
    class BWLockButton : public juce::ToggleButton, public juce::LookAndFeel_V4
    {
    public:
        BWLockButton();
        ~BWLockButton() override;
        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
        juce::GlowEffect glow;
    };

public:
    BWDice& dice;
    BWInversionToggleLAF toggleLAF;
    BWChordEditorHeaderButton invertButton;
    BWCheckableComboBoxInversionsLook inversionBox { true };
    juce::DrawableButton inversionTriggerButton { {}, juce::DrawableButton::ImageFitted };
    std::unique_ptr<BWMaskComponent> invertMask;
    // Element k belongs to voice 5 - k, model index 4 - k.
    std::array<std::unique_ptr<juce::ToggleButton>, 5> voiceToggles;
    std::array<std::unique_ptr<juce::ToggleButton>, 5> voiceLockButtons;
    std::array<std::unique_ptr<BWMultiButton<3>>, 5> octaveButtons;
    std::array<std::unique_ptr<BWMaskComponent>, 5> rowMasks;
    std::array<std::unique_ptr<BWMaskComponent>, 5> voiceMasks;
    juce::Rectangle<float> headerArea;

private:
    void bind();
    void applyInversions();
    void showTrigger();
    // Stores what a voice toggle, voice lock or octave button now shows for its voice.
    void storeVoices (const juce::Component* sender);
    // Opens the step of a value edit and snapshots the target, unless the edit cannot reach
    // the model (a gap of the playing sequence).
    void recordValueEdit (std::optional<BWUndoManager::ScopedTransaction>& step);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWInversionsEditor)
};
