#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the round dice buttons: in the largest square centred in the button, a softly
// lit violet disc with a thin light rim and, with `showDiceIcon`, a small dice in its middle.
// Pressing brightens the disc's centre and dims the dice to 75 %. A disabled button (itself or
// through an ancestor) is a dark disc with a faint rim and no dice. Only the background is
// drawn here; a button of no width or height draws nothing.
class BWDiceButtonLAF : public juce::LookAndFeel_V4
{
public:
    explicit BWDiceButtonLAF (bool showDiceIcon);
    ~BWDiceButtonLAF() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const bool showDiceIcon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWDiceButtonLAF)
};

// Where a dice button w × h draws. `square` is the largest centred square (its corner at the
// halves of the spare width and height, truncated), `disc` the lit disc inside it (2 % of the
// side in), `icon` the dice square (37 % of the side in, 26 % of it wide), `disabledRim` the
// rim of the disabled look (2.83 % of the side in, edges rounded to whole pixels).
struct BWDiceGeometry
{
    juce::Rectangle<float> square;
    juce::Rectangle<float> disc;
    juce::Rectangle<float> icon;
    juce::Rectangle<float> disabledRim;
};
BWDiceGeometry diceButtonGeometry (int w, int h);
