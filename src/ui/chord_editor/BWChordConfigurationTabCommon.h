#pragma once

#include "ui/kit/BWDiceButtonLAF.h"
#include "ui/kit/BWRoundedDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BWChordConfigurationAdapter;
class BWDice;

// An edit of a shown value while the sequence plays goes to the robot chord under the play
// position: selects it when the adapter shows the playing chord.
void followPlayingChord (BWChordConfigurationAdapter& adapter);

// Undo for a slider that edits the adapter's mirrors: a gesture (a drag, a wheel turn) is one
// step, taken at its first change, so a press that moves nothing records nothing; a change
// outside a gesture is a step of its own. In a gap of the playing sequence only the mirrors
// move, and nothing is recorded.
class BWSliderEditUndo
{
public:
    void gestureStarted() noexcept
    {
        inGesture = true;
        recorded = false;
    }
    void gestureEnded() noexcept { inGesture = false; }

    // Runs `write`, which changes the mirrors, after the adapter's snapshot when the change
    // is to be recorded.
    void change (BWDice& dice, const std::function<void()>& write);

private:
    bool inGesture = false, recorded = false;
};

// Where the frame's controls go in an area (x, y, w, h), in the area's parent coordinates.
struct BWTabFrameLayout
{
    juce::Rectangle<int> infinity, lock, reset, dice, title;
    float titleFontHeight = 0.0f;
};
BWTabFrameLayout computeTabFrameLayout (juce::Rectangle<float> area, const juce::String& title);

// The frame every per-aspect tab of the chord editor shares: a round dice button with the
// infinity, lock and reset buttons stacked under it, and the tab's title. The frame only
// shows them; each tab listens to the buttons and decides what a click does.
class BWChordConfigurationTabCommon : public juce::Component
{
public:
    explicit BWChordConfigurationTabCommon (const juce::String& title);
    ~BWChordConfigurationTabCommon() override;

    // Places the six controls in `area`; tabs call it first in their resized with their local
    // bounds.
    void layoutCommonControls (juce::Rectangle<float> area);

    // The ring round the dice and the buttons' shadows. A tab that paints more calls it after
    // its own drawing.
    void paint (juce::Graphics& g) override;

    std::unique_ptr<juce::TextButton> diceButton;
    std::unique_ptr<BWRoundedDrawableButton> infinityButton;
    std::unique_ptr<BWRoundedDrawableButton> lockButton;
    std::unique_ptr<BWRoundedDrawableButton> resetButton;
    const juce::String title;
    std::unique_ptr<juce::Label> titleLabel;
    juce::GlowEffect titleGlow;
    BWDiceButtonLAF diceButtonLAF { true };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWChordConfigurationTabCommon)
};
