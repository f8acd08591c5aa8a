#pragma once

#include <juce_graphics/juce_graphics.h>

// Layouts are worked out in fractions of a view's size; this turns such a box into whole
// pixels, rounding each edge value to the nearest pixel and never giving a negative size.
inline juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::jmax (0, juce::roundToInt (w)),
             juce::jmax (0, juce::roundToInt (h)) };
}
