/*
 * Checks computePanelShadow's shape, alpha byte, corner and offset against hand-worked tables,
 * then draws with drawPanelShadow on a white image to see where the shadow lands. Each table runs
 * in a loop under SCOPED_TRACE, so a failure names its row. The shape is centred on the area and
 * sized by its shorter or longer side. Corner and vertical offset scale with the reference height.
 * Degenerate input gives a shadow that is not visible and leaves every pixel white.
 */
#include "UiHarness.h"

#include "ui/kit/BWPanelShadow.h"

#include <gtest/gtest.h>

#include <limits>

namespace panel_shadow_test
{

namespace
{
using R = juce::Rectangle<float>;

// One row: the area, whether the shorter side sets the shape's size, and the shape expected.
struct ShapeCase
{
    const char* what;
    R area;
    bool shorterSide;
    R expectedShape;
};

TEST (PanelShadow, ShapeIsCentredAndAsWideAsTheChosenSide)
{
    // In the tall longer-side row the shape is 60 wide, centred on x 10, so it starts at -20. In
    // the negative-size row the width counts as 0, so the longer side is the height 8, centred on
    // x 10 at x 6.
    const ShapeCase cases[] = {
        { "wide area, shorter side: a square in the middle", { 10, 20, 100, 20 }, true, { 50, 20, 20, 20 } },
        { "wide area, longer side: the whole area", { 10, 20, 100, 20 }, false, { 10, 20, 100, 20 } },
        { "tall area, shorter side: the whole area", { 0, 0, 20, 60 }, true, { 0, 0, 20, 60 } },
        { "tall area, longer side: wider than the area, centred", { 0, 0, 20, 60 }, false, { -20, 0, 60, 60 } },
        { "square area keeps its place", { 5, 5, 30, 30 }, true, { 5, 5, 30, 30 } },
        { "empty area stays empty", { 10, 10, 0, 0 }, true, { 10, 10, 0, 0 } },
        { "negative size counts as empty", { 10, 10, -5, 8 }, false, { 6, 10, 8, 8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reference, alpha and corner are fixed, so only the area and the chosen side vary between
        // rows.
        const auto shadow = computePanelShadow (c.area, { 0, 0, 400, 600 }, c.shorterSide, 0.2f, 2.0f);
        EXPECT_EQ (shadow.shape, c.expectedShape);
    }
}

TEST (PanelShadow, AlphaBecomesAByteLimitedToTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Alpha is scaled by 255, rounded and clamped to 0–255: 0.32 gives 81.6, so 82, and 0.1 gives
    // 25.5, so 26. Values below 0 give 0, values above 1 give 255, and NaN gives 0.
    const struct
    {
        float alpha;
        int expected;
    } cases[] = { { 0.2f, 51 }, { 0.32f, 82 }, { 0.1f, 26 }, { 0.0f, 0 }, { -0.5f, 0 }, { 1.0f, 255 }, { 3.0f, 255 }, { nan, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.alpha);
        EXPECT_EQ ((int) computePanelShadow ({ 0, 0, 10, 10 }, { 0, 0, 100, 100 }, true, c.alpha, 0).alphaByte, c.expected);
    }
}

TEST (PanelShadow, CornerAndOffsetFollowTheReferenceHeight)
{
    // Corner size is referenceHeight × cornerPercent / 100, so 66 × 16 / 100 gives 10.56. The
    // downward offset is 1.5 % of the reference height, truncated: 600 gives 9 and 100 gives 1.5,
    // so 1. The radius is 10 in every row.
    const struct
    {
        float referenceHeight, cornerPercent, expectedCorner;
        int expectedOffsetY;
    } cases[] = {
        { 600, 2, 12, 9 },
        { 600, 16, 96, 9 },
        { 100, 25, 25, 1 },
        { 67, 0, 0, 1 },   // 1.005 truncates to 1
        { 66, 16, 10.56f, 0 }, // 0.99 truncates to nothing
        { 0, 16, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.referenceHeight);
        const auto shadow = computePanelShadow ({ 0, 0, 50, 50 }, { 0, 0, 800, c.referenceHeight }, true, 0.2f, c.cornerPercent);
        EXPECT_FLOAT_EQ (shadow.cornerSize, c.expectedCorner);
        EXPECT_EQ (shadow.offset, juce::Point<int> (0, c.expectedOffsetY));
        EXPECT_EQ (shadow.radius, 10);
    }
}

// Drawn for real: a soft dark fringe below the shape, nothing for degenerate input.
TEST (PanelShadow, DrawsBelowTheShapeAndNothingWhenDegenerate)
{
    // Each render is a fresh 200 × 200 white image, drawn with the longer side and a corner
    // percentage of 16.
    const auto background = juce::Colours::white;
    const auto render = [&] (R area, R reference, float alpha) {
        juce::Image image (juce::Image::ARGB, 200, 200, true);
        juce::Graphics g (image);
        g.fillAll (background);
        drawPanelShadow (g, area, reference, false, alpha, 16);
        return image;
    };

    const auto shadowed = render ({ 50, 50, 100, 60 }, { 0, 0, 200, 200 }, 0.5f);
    // Offset 3 down: the fringe below the bottom edge is darker than the one above the top.
    EXPECT_LT (shadowed.getPixelAt (100, 113).getBrightness(), shadowed.getPixelAt (100, 47).getBrightness());
    // The middle of the shape is darkened as well, not only the fringe around it.
    EXPECT_LT (shadowed.getPixelAt (100, 80).getBrightness(), 0.8f);
    EXPECT_TRUE (uitest::pixelIs (shadowed, 2, 2, background, 0)); // far from the shape

    // Each of these inputs must report the shadow as not visible and leave the whole rendered
    // image at the background colour.
    const struct
    {
        const char* what;
        R area, reference;
        float alpha;
    } degenerate[] = {
        { "empty area", { 50, 50, 0, 0 }, { 0, 0, 200, 200 }, 0.5f },
        { "zero-height area", { 50, 50, 40, 0 }, { 0, 0, 200, 200 }, 0.5f },
        { "zero-height reference", { 50, 50, 100, 60 }, { 0, 0, 200, 0 }, 0.5f },
        { "alpha 0", { 50, 50, 100, 60 }, { 0, 0, 200, 200 }, 0.0f },
    };
    for (const auto& c : degenerate)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (computePanelShadow (c.area, c.reference, false, c.alpha, 16).visible);
        const auto image = render (c.area, c.reference, c.alpha);
        EXPECT_FLOAT_EQ (uitest::regionShare (image, image.getBounds(), background, 0), 1.0f);
    }
}
} // namespace
} // namespace panel_shadow_test
