#pragma once

#include <juce_graphics/juce_graphics.h>

// The lit violet disc of the icon and dice buttons, painted inside `area`: a radial gradient
// from a light violet centre to a darker, translucent edge, brighter in the middle while `on`,
// with a faint light rim along its top half. With `solidWhenOff` an off disc is a plain fill in
// `baseColour` instead (toggling buttons show they are off that way). An empty or non-finite
// area draws nothing.
void drawGradientDisc (juce::Graphics& g, bool on, juce::Colour baseColour, bool solidWhenOff,
                       juce::Rectangle<float> area);
