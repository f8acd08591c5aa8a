#include "UiHarness.h"

#include "ui/kit/BWDiceButtonLAF.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWHeaderButtonLAF.h"
#include "ui/kit/BWMultiButton.h"
#include "ui/kit/BWPlainButtonLAF.h"
#include "ui/kit/BWRoundDrawableButton.h"
#include "ui/kit/BWRoundedDrawableButton.h"
#include "ui/kit/BWVolumeSliderLAF.h"

#include <gtest/gtest.h>

#include <limits>

namespace kit_geometry_test
{

// Where the kit's buttons, sliders and selectors draw, as tables of sizes and the rectangles
// they give. The drawing itself is probed in the other kit tests.

namespace
{
using RF = juce::Rectangle<float>;
using RI = juce::Rectangle<int>;

::testing::AssertionResult rectNear (RF actual, RF expected, float tolerance = 1.0e-4f)
{
    if (std::abs (actual.getX() - expected.getX()) <= tolerance && std::abs (actual.getY() - expected.getY()) <= tolerance
        && std::abs (actual.getWidth() - expected.getWidth()) <= tolerance
        && std::abs (actual.getHeight() - expected.getHeight()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.toString() << "), expected (" << expected.toString() << ")";
}

TEST (KitGeometry, DrawableButtonImageSquareIsInsetByAPercentOfTheHeight)
{
    const struct
    {
        int w, h, inset;
        RF expected;
    } cases[] = {
        { 100, 40, 38, { 45.2f, 15.2f, 9.6f, 9.6f } },  // the default: the icon is 24 % of the height
        { 100, 40, 0, { 30.0f, 0.0f, 40.0f, 40.0f } },  // no inset: the whole centred square
        { 101, 40, 0, { 30.0f, 0.0f, 40.0f, 40.0f } },  // (w − h) / 2 truncates
        { 100, 40, 42, { 46.8f, 16.8f, 6.4f, 6.4f } },  // the largest inset the views use
        { 100, 40, 50, { 50.0f, 20.0f, 0.0f, 0.0f } },  // half the height in on both sides: nothing left
        { 100, 40, 70, { 58.0f, 28.0f, 0.0f, 0.0f } },  // more than half: still nothing, never negative
        { 30, 40, 0, { -5.0f, 0.0f, 40.0f, 40.0f } },   // narrower than high: the square overhangs evenly
        { 29, 40, 0, { -5.0f, 0.0f, 40.0f, 40.0f } },   // (−11) / 2 truncates toward zero
        { 0, 0, 38, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " inset " + juce::String (c.inset));
        EXPECT_TRUE (rectNear (drawableButtonImageBounds (c.w, c.h, c.inset), c.expected));
    }

    // The button reports the same square to the framework.
    BWDrawableButton button ({}, juce::DrawableButton::ImageFitted);
    button.setSize (100, 40);
    EXPECT_TRUE (rectNear (button.getImageBounds(), { 45.2f, 15.2f, 9.6f, 9.6f }));
    button.imageInsetPercent = 55;
    EXPECT_FLOAT_EQ (button.getImageBounds().getWidth(), 0.0f);
}

TEST (KitGeometry, RoundButtonIconBoxIsAPercentOfEachSideCentred)
{
    const struct
    {
        int w, h, percent;
        RF expected;
    } cases[] = {
        { 40, 40, 45, { 11.0f, 11.0f, 18.0f, 18.0f } },
        { 41, 30, 45, { 11.275f, 8.25f, 18.45f, 13.5f } }, // 1845 / 100 and 1350 / 100
        { 40, 40, 100, { 0.0f, 0.0f, 40.0f, 40.0f } },
        { 40, 40, 0, { 20.0f, 20.0f, 0.0f, 0.0f } },
        { 0, 0, 45, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " at " + juce::String (c.percent));
        EXPECT_TRUE (rectNear (roundButtonIconBox (c.w, c.h, c.percent), c.expected));
    }
}

TEST (KitGeometry, RoundedButtonDiscsAndIconSquare)
{
    const struct
    {
        int w, h, percent;
        RF disc, gradientDisc, icon;
    } cases[] = {
        { 60, 40, 37, { 10, 0, 40, 40 }, { 12, 2, 36, 36 }, { 22.6f, 12.6f, 14.8f, 14.8f } },
        { 40, 40, 37, { 0, 0, 40, 40 }, { 2, 2, 36, 36 }, { 12.6f, 12.6f, 14.8f, 14.8f } },
        { 61, 40, 50, { 10.5f, 0, 40, 40 }, { 12.5f, 2, 36, 36 }, { 20.5f, 10, 20, 20 } },
        { 60, 40, 22, { 10, 0, 40, 40 }, { 12, 2, 36, 36 }, { 25.6f, 15.6f, 8.8f, 8.8f } },
        // Narrower than high (the tab frame's buttons): the disc is as wide as the button and
        // centred vertically, so it stays round rather than clipped into an oval.
        { 20, 40, 37, { 0, 10, 20, 20 }, { 1, 11, 18, 18 }, { 2.6f, 12.6f, 14.8f, 14.8f } },
        { 28, 38, 50, { 0, 5, 28, 28 }, { 1.4f, 6.4f, 25.2f, 25.2f }, { 4.5f, 9.5f, 19, 19 } },
        { 0, 0, 37, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " at " + juce::String (c.percent));
        const auto g = roundedButtonGeometry (c.w, c.h, c.percent);
        EXPECT_TRUE (rectNear (g.disc, c.disc));
        EXPECT_TRUE (rectNear (g.gradientDisc, c.gradientDisc));
        EXPECT_TRUE (rectNear (g.icon, c.icon));
    }
}

TEST (KitGeometry, DiceSquaresSitInTheLargestCentredSquare)
{
    const struct
    {
        int w, h;
        RF square, disc, icon;
    } cases[] = {
        { 30, 20, { 5, 0, 20, 20 }, { 5.4f, 0.4f, 19.2f, 19.2f }, { 12.4f, 7.4f, 5.2f, 5.2f } },
        { 31, 20, { 5, 0, 20, 20 }, { 5.4f, 0.4f, 19.2f, 19.2f }, { 12.4f, 7.4f, 5.2f, 5.2f } }, // 11 / 2 truncates
        { 20, 31, { 0, 5, 20, 20 }, { 0.4f, 5.4f, 19.2f, 19.2f }, { 7.4f, 12.4f, 5.2f, 5.2f } },
        { 100, 100, { 0, 0, 100, 100 }, { 2, 2, 96, 96 }, { 37, 37, 26, 26 } },
        { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
        { 40, 0, { 20, 0, 0, 0 }, { 20, 0, 0, 0 }, { 20, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto g = diceButtonGeometry (c.w, c.h);
        EXPECT_TRUE (rectNear (g.square, c.square));
        EXPECT_TRUE (rectNear (g.disc, c.disc));
        EXPECT_TRUE (rectNear (g.icon, c.icon));
    }

    // The disabled rim: 2.83 % of the side in, edges on whole pixels (100: 2.83 → 3, 97.17 → 97).
    EXPECT_EQ (diceButtonGeometry (100, 100).disabledRim, RF (3, 3, 94, 94));
    EXPECT_EQ (diceButtonGeometry (30, 20).disabledRim, RF (6, 1, 18, 18)); // 5.566 → 6, 24.434 → 24
}

TEST (KitGeometry, VoiceSliderAreaAndFillEnd)
{
    const struct
    {
        int w, h;
        RI area;
    } areas[] = {
        { 100, 20, { 10, 0, 80, 20 } },
        { 100, 21, { 10, 0, 80, 21 } }, // 21 / 2 truncates: W − 20 wide
        { 60, 21, { 10, 0, 40, 21 } },
        { 10, 20, { 10, 0, 0, 20 } },   // narrower than high: no width at all
        { 0, 0, { 0, 0, 0, 0 } },
    };
    for (const auto& c : areas)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (voiceSliderArea (c.w, c.h), c.area);
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        int x, width;
        double p;
        float end;
    } ends[] = {
        { 10, 80, 0.0, 10.0f }, { 10, 80, 0.5, 50.0f }, { 10, 80, 1.0, 90.0f },
        { 10, 0, 0.7, 10.0f },  // an area 0 wide ends at H / 2 for every value
        { 10, 80, -0.3, 10.0f }, // never left of the area's start
        { 10, 80, nan, 10.0f },
    };
    for (const auto& c : ends)
    {
        SCOPED_TRACE (c.p);
        EXPECT_FLOAT_EQ (voiceSliderFillEnd (c.x, c.width, c.p), c.end);
    }

    // The look reports the same area to the slider and no text box.
    BWVolumeSliderLAF look;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (100, 20);
    const auto layout = look.getSliderLayout (slider);
    EXPECT_EQ (layout.sliderBounds, RI (10, 0, 80, 20));
    EXPECT_TRUE (layout.textBoxBounds.isEmpty());
}

TEST (KitGeometry, SelectorSegmentsSpreadFromEdgeToEdgeOrShrinkToFit)
{
    const struct
    {
        const char* what;
        int segments, w, h, percent;
        std::vector<RI> expected;
    } cases[] = {
        { "three at 25 %", 3, 200, 40, 25, { { 4, 4, 50, 32 }, { 75, 4, 50, 32 }, { 146, 4, 50, 32 } } },
        { "two at 50 % shrink evenly", 2, 200, 40, 50, { { 4, 4, 96, 32 }, { 100, 4, 96, 32 } } },
        { "two at 25 % at the area's edges", 2, 200, 40, 25, { { 4, 4, 50, 32 }, { 146, 4, 50, 32 } } },
        { "margin truncates (10 % of 25 is 2)", 2, 100, 25, 50, { { 2, 2, 48, 21 }, { 50, 2, 48, 21 } } },
        { "no size", 2, 0, 0, 50, { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (multiButtonSegmentBounds (c.segments, c.w, c.h, c.percent), c.expected);
    }

    // The selector lays its segments out the same way.
    BWMultiButton<3> octave ("-12", "0", "+12", false);
    octave.setBounds (0, 0, 200, 40);
    EXPECT_EQ (octave.getSegment (0).getBounds(), RI (4, 4, 50, 32));
    EXPECT_EQ (octave.getSegment (1).getBounds(), RI (75, 4, 50, 32));
    EXPECT_EQ (octave.getSegment (2).getBounds(), RI (146, 4, 50, 32));
    octave.setSegmentWidthPercent (33);
    octave.resized();
    EXPECT_EQ (octave.getSegment (2).getRight(), 196);

    EXPECT_TRUE (rectNear (multiButtonPillBounds ({ 4, 4, 50, 32 }), { 4.32f, 4.32f, 49.36f, 31.36f }));
}

TEST (KitGeometry, TextHeightsAndCorners)
{
    // Plain look: integer product, divided in floating point.
    const struct
    {
        int h, percent;
        float value;
    } plain[] = { { 40, 36, 14.4f }, { 41, 42, 17.22f }, { 25, 8, 2.0f }, { 30, 15, 4.5f }, { 0, 50, 0.0f } };
    for (const auto& c : plain)
    {
        EXPECT_FLOAT_EQ (plainButtonCornerSize (c.h, c.percent), c.value);
        EXPECT_FLOAT_EQ (plainButtonFontHeight (c.h, c.percent), c.value);
    }

    // Header look: 25 % by default, 42 % or 44 % by its flags (42 wins when both are set).
    const struct
    {
        bool h42, h44;
        float at40;
    } header[] = { { false, false, 10.0f }, { true, false, 16.8f }, { false, true, 17.6f }, { true, true, 16.8f } };
    for (const auto& c : header)
        EXPECT_FLOAT_EQ (headerButtonTextHeight (40, c.h42, c.h44), c.at40);

    EXPECT_FLOAT_EQ (headerButtonGlow (true).radius, 3.0f);
    EXPECT_EQ (headerButtonGlow (true).colour, juce::Colour (0x33ffffffu));
    EXPECT_EQ (headerButtonGlow (false).colour.getAlpha(), 0);
}
} // namespace
} // namespace kit_geometry_test
