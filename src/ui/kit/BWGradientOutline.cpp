/*
 * Fills a pill, then strokes its gradient outline on top. A zero or negative width or height draws
 * nothing.
 */
#include "ui/kit/BWGradientOutline.h"

void drawGradientOutline (juce::Graphics& g, float width, float height)
{
    if (width <= 0.0f || height <= 0.0f)
        return;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff936debu), 0.0f, 0.0f,
                                             juce::Colour (0xff4f46a3u), width, 0.0f, false));
    // With a height of 40: inset 2, corner 18, stroke 1.2.
    g.drawRoundedRectangle (juce::Rectangle<float> (width, height).reduced (0.05f * height),
                            0.45f * height, 0.03f * height);
}

void drawGradientOutlinedPill (juce::Graphics& g, float width, float height, juce::Colour fill)
{
    if (width <= 0.0f || height <= 0.0f)
        return;

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 0.5f * height);
    drawGradientOutline (g, width, height);
}
