#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The sequencer panel's own looks: the rhythmic-preset button, the ON/OFF look of its linear
// switch and the look of its chord-lock reset button. Every other look-and-feel operation is
// LookAndFeel_V4's.

// The button that opens the rhythmic presets panel and shows the selected preset's name: a
// dark pill with the violet gradient outline, a hi-hat on the left, the name in the middle
// (squeezed to 75 % of its width at most, then cut) and, on the right, a menu image while
// closed or a red close image while open (the toggle state). It is its own look.
class BWRhythmicPresetButton : public juce::TextButton,
                               public juce::LookAndFeel_V4
{
public:
    BWRhythmicPresetButton();
    ~BWRhythmicPresetButton() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWRhythmicPresetButton)
};

// The linear switch: a pill track with "OFF" on its left half while off and "ON" on its right
// half while on.
class BWLinearSwitchLAF : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The chord-lock reset button: no background, the fixed caption "RST." (whatever the button's
// own text), amber only while it is held down.
class ChordLockResetButtonLAF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// Where the looks put things, for a component W × H.
namespace BWSequencerLooksLayout
{
juce::Rectangle<float> presetNameArea (int width, int height);
juce::Rectangle<float> presetHihatArea (int width, int height);
juce::Rectangle<float> presetMenuIconArea (int width, int height);
// The linear switch's label: the left half while off, the right half while on, inset by 10 %
// of the height.
juce::Rectangle<float> linearSwitchLabelArea (int width, int height, bool on);
juce::Rectangle<float> resetCaptionArea (int width, int height);
} // namespace BWSequencerLooksLayout
