#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A flat text button: a rounded fill over the whole button and a centred one-line caption in
// the extra-bold face. The owner sets all six fields after constructing it (until then the
// colours are transparent and the sizes 0, so nothing shows) and attaches it with
// setLookAndFeel. The "down" colours are used while the button is pressed or toggled on;
// hovering changes nothing. Drawable buttons given this look get the same fill.
class BWPlainButtonLAF : public juce::LookAndFeel_V4
{
public:
    BWPlainButtonLAF() = default;
    ~BWPlainButtonLAF() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Colour backgroundDownColour;
    juce::Colour backgroundColour;
    juce::Colour textDownColour;
    juce::Colour textColour;
    int fontHeightPercent = 0;
    int cornerPercent = 0;

private:
    void fillBackground (juce::Graphics& g, juce::Button& button, bool down);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPlainButtonLAF)
};

// Corner size and caption height of a plain button `height` pixels high: the percentage of
// the height, an integer product divided in floating point.
float plainButtonCornerSize (int height, int cornerPercent);
float plainButtonFontHeight (int height, int fontHeightPercent);
