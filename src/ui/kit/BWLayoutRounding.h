#pragma once

#include <juce_graphics/juce_graphics.h>

// Layouts are worked out in fractions of a view's size; this turns such a box into whole
// pixels, rounding each edge value to the nearest pixel and never giving a negative size.
inline juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::jmax (0, juce::roundToInt (w)),
             juce::jmax (0, juce::roundToInt (h)) };
}

// A box given in fractions of a W x H view, in whole pixels: each value rounded as
// Component::setBoundsRelative rounds it.
inline juce::Rectangle<int> relativeRect (float x, float y, float w, float h, int W, int H)
{
    return roundedRect (x * (float) W, y * (float) H, w * (float) W, h * (float) H);
}
