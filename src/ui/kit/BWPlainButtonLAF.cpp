/*
 * Paints text and drawable buttons with a flat rounded fill, and text buttons also with a centred
 * caption. fillBackground is the one path for the fill. The caption font always comes from
 * getTextButtonFont, so drawing and JUCE's own text measuring use the same face and size.
 */
#include "ui/kit/BWPlainButtonLAF.h"

#include "ui/kit/BWAssets.h"

float plainButtonCornerSize (int height, int cornerPercent)
{
    // Example: a button 33 high with cornerPercent 25 gives 825 / 100 = 8.25.
    return (float) (height * cornerPercent) / 100.0f;
}

float plainButtonFontHeight (int height, int fontHeightPercent)
{
    return (float) (height * fontHeightPercent) / 100.0f;
}

BWPlainButtonLAF::~BWPlainButtonLAF() = default;

void BWPlainButtonLAF::fillBackground (juce::Graphics& g, juce::Button& button, bool down)
{
    const bool lit = down || button.getToggleState();
    g.setColour (lit ? backgroundDownColour : backgroundColour);
    // The corner is limited at 0, so a negative percentage draws square corners.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(),
                            juce::jmax (0.0f, plainButtonCornerSize (button.getHeight(), cornerPercent)));
}

void BWPlainButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool, bool shouldDrawButtonAsDown)
{
    // The colour JUCE passes and the hover flag are ignored; only the fields and the press or
    // toggle state pick the fill.
    fillBackground (g, button, shouldDrawButtonAsDown);
}

juce::Font BWPlainButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    // The button's own height: JUCE passes a layout guess at times.
    return BWAssets::getExtraBoldFont (plainButtonFontHeight (button.getHeight(), fontHeightPercent));
}

void BWPlainButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour ((shouldDrawButtonAsDown || button.getToggleState()) ? textDownColour : textColour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

void BWPlainButtonLAF::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool,
                                           bool shouldDrawButtonAsDown)
{
    // The drawable itself is a child of the button and paints over this fill.
    fillBackground (g, button, shouldDrawButtonAsDown);
}
