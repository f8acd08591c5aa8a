#pragma once

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Panels that are not built yet show themselves as a flat area with their class name, so the
// main view's layout can be seen and checked before their contents exist.
inline void paintPlaceholder (juce::Graphics& g, const juce::Component& component, const char* className,
                              juce::Colour fill)
{
    g.fillAll (fill);

    const auto area = component.getLocalBounds().reduced (4);
    if (area.isEmpty())
        return;

    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (juce::jlimit (8.0f, 22.0f, (float) component.getHeight() * 0.25f)));
    g.drawFittedText (className, area, juce::Justification::centred, 2);
}
