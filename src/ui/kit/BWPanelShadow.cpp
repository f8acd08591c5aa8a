#include "ui/kit/BWPanelShadow.h"

#include <algorithm>
#include <cmath>

namespace
{
std::uint8_t shadowAlphaByte (float alpha)
{
    // NaN compares false everywhere; treat it as no shadow rather than converting it.
    if (! (alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    // nearbyint under the default rounding mode rounds halves to even.
    return (std::uint8_t) std::nearbyint (alpha * 255.0f);
}
} // namespace

BWPanelShadowShape computePanelShadow (juce::Rectangle<float> area, juce::Rectangle<float> reference,
                                       bool shorterSide, float alpha, float cornerPercent)
{
    const float width = std::max (0.0f, area.getWidth());
    const float height = std::max (0.0f, area.getHeight());
    const float side = shorterSide ? std::min (width, height) : std::max (width, height);

    BWPanelShadowShape result;
    result.shape = { area.getX() + (width - side) / 2.0f, area.getY(), side, height };
    result.cornerSize = cornerPercent * reference.getHeight() / 100.0f;
    result.alphaByte = shadowAlphaByte (alpha);

    // Truncated toward zero: references under 67 pixels high cast the shadow straight down
    // onto the shape itself.
    const float drop = reference.getHeight() * 1.5f / 100.0f;
    result.offset = { 0, std::isfinite (drop) ? (int) drop : 0 };

    result.visible = result.shape.getWidth() > 0.0f && result.shape.getHeight() > 0.0f
                  && result.alphaByte > 0 && reference.getHeight() > 0.0f;
    return result;
}

void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<float> reference,
                      bool shorterSide, float alpha, float cornerPercent)
{
    const auto shadow = computePanelShadow (area, reference, shorterSide, alpha, cornerPercent);
    if (! shadow.visible)
        return;

    juce::Path path;
    path.addRoundedRectangle (shadow.shape, std::max (0.0f, shadow.cornerSize));

    juce::DropShadow (juce::Colours::black.withAlpha (shadow.alphaByte), shadow.radius, shadow.offset)
        .drawForPath (g, path);
}
