#pragma once

#include "UiHarness.h"

// Probes shared by the combo-box tests.
namespace comboprobe
{
// Pixels of `region` that are `colour` within `tolerance`.
inline int count (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour, int tolerance = 40)
{
    int n = 0;
    const auto r = region.getIntersection (image.getBounds());

    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            n += uitest::coloursClose (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return n;
}

// Which way a triangle of `colour` drawn in `region` points: +1 up (more of it in the lower
// half), -1 down, 0 when there is none or no difference.
inline int pointing (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour, int tolerance = 40)
{
    const auto upper = region.withHeight (region.getHeight() / 2);
    const auto lower = region.withTrimmedTop (region.getHeight() - region.getHeight() / 2);
    const auto above = count (image, upper, colour, tolerance);
    const auto below = count (image, lower, colour, tolerance);
    return below > above ? 1 : (above > below ? -1 : 0);
}

// True when the two images differ somewhere in `region`.
inline bool differ (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;

    return false;
}

// A release (clicks 1) or a double click (clicks 2) on `on`, delivered to `to` as a mouse
// listener of `on` receives it (how a menu row hears its trigger).
inline juce::MouseEvent eventOn (juce::Component& on, int clicks)
{
    using Source = juce::MouseInputSource;
    const auto centre = on.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
                             Source::defaultPressure, Source::defaultOrientation, Source::defaultRotation,
                             Source::defaultTiltX, Source::defaultTiltY, &on, &on, now, centre, now, clicks, false);
}

// A parent filled in one colour, so what a widget leaves unpainted shows it.
struct Backdrop : juce::Component
{
    explicit Backdrop (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};
} // namespace comboprobe
