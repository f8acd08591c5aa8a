/*
 * Draws the sync button as a pill whose fill follows its toggle state. The label uses a bold font
 * scaled to the button's height. The highlight and down flags are ignored, so hover and press look
 * the same as rest.
 */
#include "ui/shell/BWSyncButtonLAF.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"

BWSyncButtonLAF::~BWSyncButtonLAF() = default;

void BWSyncButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (button.getToggleState() ? palette[45] : palette[66]);
    // A corner radius of half the height makes both ends full semicircles.
    g.fillRoundedRectangle (bounds, bounds.getHeight() * 0.5f);
}

void BWSyncButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (BWAssets::getBoldFont ((float) button.getHeight() * 0.35f));
    g.setColour (palette[32]);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 0.8f);
}
