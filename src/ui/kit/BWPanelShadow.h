#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// The soft drop shadow under rounded panels and buttons. Paint routines call drawPanelShadow
// just before they fill their shape, so the shape stands out from the background.

// What drawPanelShadow draws, worked out without a graphics context so it can be checked on
// its own.
struct BWPanelShadowShape
{
    juce::Rectangle<float> shape; // the rounded rectangle whose shadow is cast
    float cornerSize = 0.0f;
    std::uint8_t alphaByte = 0;   // opacity of the black shadow colour
    juce::Point<int> offset;      // how far the shadow falls below the shape
    int radius = 10;              // blur radius

    // False for an empty shape, a fully transparent colour or a reference without height
    // (a component of no height has nothing to cast a shadow on): nothing is drawn then.
    bool visible = false;
};

// area:         the shape's rectangle, in the graphics context's coordinates.
// reference:    the rectangle whose height scales the corner and the offset (callers pass
//               their own local bounds, so the look follows the editor's size).
// shorterSide:  the shape is as wide as the area's shorter side, centred in the area (the
//               square or circle under a button); otherwise as wide as its longer side.
// alpha:        opacity, 0 to 1 (values outside are limited).
// cornerPercent: corner size in percent of the reference's height.
BWPanelShadowShape computePanelShadow (juce::Rectangle<float> area, juce::Rectangle<float> reference,
                                       bool shorterSide, float alpha, float cornerPercent);

void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> reference,
                      bool shorterSide, float alpha, float cornerPercent);
