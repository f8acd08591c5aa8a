/*
 * Draws a drawable only when there is something to draw. A non-positive or NaN opacity draws
 * nothing, and an opacity above 1 is capped at 1.
 */
#include "ui/kit/BWDrawableHelpers.h"

void drawDrawableWithin (juce::Graphics& g,
                         const juce::Drawable* drawable,
                         juce::Rectangle<float> area,
                         juce::RectanglePlacement placement,
                         float opacity)
{
    if (drawable == nullptr || area.isEmpty() || ! (opacity > 0.0f))
        return;

    drawable->drawWithin (g, area, placement, juce::jmin (opacity, 1.0f));
}
