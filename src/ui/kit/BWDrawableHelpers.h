#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws `drawable` fitted into `area` with the given placement and opacity. A null drawable
// (a resource that failed to parse) or an empty area draws nothing, so a view never crashes
// on missing artwork. Views draw every icon through this.
void drawDrawableWithin (juce::Graphics& g,
                         const juce::Drawable* drawable,
                         juce::Rectangle<float> area,
                         juce::RectanglePlacement placement = juce::RectanglePlacement::centred,
                         float opacity = 1.0f);
