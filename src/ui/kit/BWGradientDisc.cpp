/*
 * Paints the disc's fill first, then strokes its rim over the fill.
 */
#include "ui/kit/BWGradientDisc.h"

#include "ui/kit/BWPalette.h"

#include <cmath>

void drawGradientDisc (juce::Graphics& g, bool on, juce::Colour baseColour, bool solidWhenOff,
                       juce::Rectangle<float> area)
{
    if (area.isEmpty() || ! area.isFinite())
        return;

    const auto x = area.getX(), y = area.getY(), rw = area.getWidth(), rh = area.getHeight();
    // Half the width, so a square area gives a circle.
    const auto corner = 0.5f * rw;

    if (solidWhenOff && ! on)
    {
        g.setColour (baseColour);
    }
    else
    {
        const auto centre = on ? palette[35].brighter (0.1f) : palette[35];
        // A radial gradient whose radius runs from the centre to a point 1 % of the height in from
        // the top-left corner.
        g.setGradientFill (juce::ColourGradient (centre, x + rw / 2.0f, y + rh / 2.0f,
                                                 palette[36].withAlpha ((juce::uint8) 0x99),
                                                 x + rh / 100.0f, y + rh / 100.0f, true));
    }
    g.fillRoundedRectangle (area, corner);

    // The rim: light at the top, fading out by the middle.
    g.setGradientFill (juce::ColourGradient (palette[32].withAlpha ((juce::uint8) 0x0f), 0.0f, y,
                                             juce::Colours::transparentBlack, 0.0f, y + rh / 2.0f, false));
    // The stroke is 5 % of the width.
    g.drawRoundedRectangle (area, corner, 0.05f * rw);
}
