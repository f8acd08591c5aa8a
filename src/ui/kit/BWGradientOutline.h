#pragma once

#include <juce_graphics/juce_graphics.h>

// The violet pill of the sequencer's boxes and buttons: the whole W × H area filled as a
// rounded rectangle with a corner of half the height, and a thin outline inset by 5 % of the
// height whose colour runs from light violet at the left edge to deep violet at the right.
void drawGradientOutlinedPill (juce::Graphics& g, float width, float height, juce::Colour fill);

// The outline alone.
void drawGradientOutline (juce::Graphics& g, float width, float height);
