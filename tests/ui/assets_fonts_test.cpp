/*
 * Checks BWAssets' three font getters. Repeated calls share one typeface per getter, while the
 * height is set per call with an extra kerning of 0.1. Each getter resolves to its own Inter
 * style, and requested heights are clamped to JUCE's limits.
 */
#include <gtest/gtest.h>

#include "ui/kit/BWAssets.h"

namespace assets_fonts_test
{

TEST (AssetsFonts, EachRequestGetsItsOwnHeightAndTheKerning)
{
    const auto large = BWAssets::getBoldFont (20.0f);
    const auto small = BWAssets::getBoldFont (10.0f);

    // Both heights get the same typeface object, so the typeface is shared and only the font's
    // height differs.
    EXPECT_EQ (large.getTypefacePtr(), small.getTypefacePtr());
    EXPECT_FLOAT_EQ (large.getHeight(), 20.0f); // not changed by the second request
    EXPECT_FLOAT_EQ (small.getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (large.getExtraKerningFactor(), 0.1f);
    EXPECT_FLOAT_EQ (small.getExtraKerningFactor(), 0.1f);
    EXPECT_FLOAT_EQ (BWAssets::getBoldFont (20.0f).getHeight(), 20.0f);
}

TEST (AssetsFonts, GettersUseTheirOwnFaces)
{
    struct Case
    {
        const char* getter;
        juce::Font (*get) (float);
        const char* family;
        const char* style;
    };
    const Case cases[] {
        { "bold", BWAssets::getBoldFont, "Inter", "Bold" },
        { "semibold", BWAssets::getSemiBoldFont, "Inter", "Semi Bold" },
        { "extrabold", BWAssets::getExtraBoldFont, "Inter", "Extra Bold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.getter);
        const auto font = c.get (14.0f);
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        EXPECT_EQ (font.getTypefaceName(), c.family);
        EXPECT_EQ (font.getTypefaceStyle(), c.style);
        EXPECT_EQ (font.getTypefacePtr()->getName(), c.family);
        // The typeface does not change with the requested height.
        EXPECT_EQ (font.getTypefacePtr(), c.get (30.0f).getTypefacePtr());
    }

    // The three getters' typefaces are pairwise distinct.
    EXPECT_NE (BWAssets::getBoldFont (12.0f).getTypefacePtr(), BWAssets::getSemiBoldFont (12.0f).getTypefacePtr());
    EXPECT_NE (BWAssets::getBoldFont (12.0f).getTypefacePtr(), BWAssets::getExtraBoldFont (12.0f).getTypefacePtr());
    EXPECT_NE (BWAssets::getSemiBoldFont (12.0f).getTypefacePtr(), BWAssets::getExtraBoldFont (12.0f).getTypefacePtr());
}

TEST (AssetsFonts, HeightIsLimitedToJucesRange)
{
    // Each expected value is its input clamped to 0.1..10000: 0, -5 and 0.05 rise to 0.1, and
    // 20000 falls to 10000.
    const float heights[] { 0.0f, -5.0f, 0.05f, 20000.0f };
    const float expected[] { 0.1f, 0.1f, 0.1f, 10000.0f };
    for (int i = 0; i < 4; ++i)
    {
        // Streaming the input height labels which case failed.
        EXPECT_FLOAT_EQ (BWAssets::getBoldFont (heights[i]).getHeight(), expected[i]) << heights[i];
        EXPECT_FLOAT_EQ (BWAssets::getSemiBoldFont (heights[i]).getHeight(), expected[i]) << heights[i];
        EXPECT_FLOAT_EQ (BWAssets::getExtraBoldFont (heights[i]).getHeight(), expected[i]) << heights[i];
    }
}
} // namespace assets_fonts_test
