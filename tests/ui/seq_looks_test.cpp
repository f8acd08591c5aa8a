/*
 * Checks how the sequencer's own looks draw a rhythmic preset button, a linear switch and a reset
 * button, by taking offscreen snapshots and probing pixels and regions for palette colours. The
 * Looks fixture builds the three controls at a chosen scale, attaches the switch and reset looks,
 * and detaches them when it goes. The layout test compares BWSequencerLooksLayout areas with fixed
 * numbers at the real sizes. The drawing tests ask the layout for the same areas at the doubled
 * sizes and use them as probe regions. The last test puts real-size snapshots on a contact sheet
 * written as seq_looks.png.
 */
#include "UiHarness.h"

#include "ui/kit/BWPalette.h"
#include "ui/performance/BWSequencerLooks.h"

#include <gtest/gtest.h>

namespace seq_looks_test
{

// The sequencer's own looks, checked by probes on offscreen snapshots. The probes use twice the
// sizes the panel gives them in the 1024 × 768 editor, so that text strokes cover whole
// pixels; the screenshot shows the real sizes.

namespace
{
const auto menuImageColour = juce::Colour (0xff8685beu);  // the menu image's strokes
const auto closeImageColour = juce::Colour (0xffff4576u); // the red close image's strokes

struct Looks
{
    // Every size is multiplied by the scale, so the default 2 turns the preset's 182 x 31 into 364
    // x 62; that is why the tests ask the layout for areas at 364 x 62.
    explicit Looks (int scale = 2)
    {
        preset.setButtonText ("POP #1");
        preset.setClickingTogglesState (true);
        preset.setSize (182 * scale, 31 * scale);
        preset.setVisible (true);

        // Only the switch and the reset button get a look here; the preset button draws with
        // whatever it draws by itself.
        linear.setLookAndFeel (&linearLook);
        linear.setSize (95 * scale, 31 * scale);
        linear.setVisible (true);

        reset.setLookAndFeel (&resetLook);
        reset.setButtonText ("XYZ");
        reset.setSize (40 * scale, 24 * scale);
        reset.setVisible (true);
    }

    ~Looks()
    {
        // Clears the pointers the constructor set, so neither button still names one of the
        // fixture's looks when it is destroyed.
        linear.setLookAndFeel (nullptr);
        reset.setLookAndFeel (nullptr);
    }

    // Declared before the buttons, so the looks are built earlier and destroyed later than the
    // buttons that use them.
    BWLinearSwitchLAF linearLook;
    ChordLockResetButtonLAF resetLook;
    BWRhythmicPresetButton preset;
    juce::ToggleButton linear;
    juce::TextButton reset;
};

TEST (SeqLooksLayout, PartsSitInSharesOfTheControl)
{
    EXPECT_EQ (BWSequencerLooksLayout::presetNameArea (182, 31), juce::Rectangle<float> (46.5f, 0.93f, 89.0f, 31.0f));
    EXPECT_EQ (BWSequencerLooksLayout::presetHihatArea (182, 31), juce::Rectangle<float> (13.95f, 0.0f, 18.6f, 31.0f));
    const auto menu = BWSequencerLooksLayout::presetMenuIconArea (182, 31);
    // The icon's x mixes a share of the width and a share of the height: 0.812 × 182 + 0.095 × 31
    // = 147.784 + 2.945 ≈ 150.73.
    EXPECT_NEAR (menu.getX(), 0.812f * 182.0f + 0.095f * 31.0f, 0.001f);
    EXPECT_NEAR (menu.getY(), 10.23f, 0.001f);
    EXPECT_NEAR (menu.getWidth(), 10.54f, 0.001f);
    EXPECT_EQ (BWSequencerLooksLayout::linearSwitchLabelArea (100, 30, false), juce::Rectangle<float> (3, 3, 44, 24));
    // When on, the label moves right by half the width: x 3 becomes 53 at width 100, and its size
    // stays 44 x 24.
    EXPECT_EQ (BWSequencerLooksLayout::linearSwitchLabelArea (100, 30, true), juce::Rectangle<float> (53, 3, 44, 24));
    EXPECT_EQ (BWSequencerLooksLayout::resetCaptionArea (40, 50), juce::Rectangle<float> (0, 1, 34, 50));
    EXPECT_TRUE (BWSequencerLooksLayout::presetNameArea (0, 0).isEmpty());
}

TEST (SeqLooks, ThePresetButtonShowsTheMenuWhileClosedAndTheRedCloseWhileOpen)
{
    Looks looks;
    // Widened by one pixel on each side, so antialiased stroke edges lost to rounding still fall
    // inside the region.
    const auto icon = BWSequencerLooksLayout::presetMenuIconArea (364, 62).toNearestInt().expanded (1);
    const auto hihat = BWSequencerLooksLayout::presetHihatArea (364, 62).toNearestInt();

    const auto closed = uitest::snapshot (looks.preset);
    // Column 200 lies over the name, but rows 10 and 52 are above and below its strip (rows 16 to
    // 47), so they show the background.
    EXPECT_TRUE (uitest::pixelIs (closed, 200, 10, palette[11]));
    EXPECT_TRUE (uitest::pixelIs (closed, 200, 52, palette[11]));
    EXPECT_TRUE (uitest::regionContains (closed, icon, menuImageColour, 16));
    // A looser tolerance on an absence check matches more shades, which makes the check stricter.
    EXPECT_FALSE (uitest::regionContains (closed, icon, closeImageColour, 40));
    EXPECT_TRUE (uitest::regionContains (closed, { 93, 16, 178, 32 }, palette[32], 24)); // the name
    EXPECT_TRUE (uitest::regionContains (closed, hihat, menuImageColour, 16));

    // Changes only what is drawn; no listener is told.
    looks.preset.setToggleState (true, juce::dontSendNotification);
    const auto open = uitest::snapshot (looks.preset);
    EXPECT_TRUE (uitest::regionContains (open, icon, closeImageColour, 16));
    EXPECT_FALSE (uitest::regionContains (open, icon, menuImageColour, 16));

    // Hover and press draw nothing else.
    looks.preset.setState (juce::Button::buttonDown);
    // The pressed state must still show the same background at the point probed above.
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (looks.preset), 200, 10, palette[11]));

    // The gradient outline, at 4× the real size so the 3 % line is several pixels thick.
    Looks real (4);
    const auto big = uitest::snapshot (real.preset);
    // Half of 4 × 31 = 124.
    const int y = 62; // half-way down
    // The outline is probed 5 % of the height in from each side: round(4 × 0.05 × 31) = 6, so x 6
    // and 4 × 182 − 1 − 6 = 721.
    const int left = juce::roundToInt (4.0f * 0.05f * 31.0f), right = 4 * 182 - 1 - left;
    EXPECT_TRUE (uitest::pixelIs (big, left, y, juce::Colour (0xff936debu), 12));
    EXPECT_TRUE (uitest::pixelIs (big, right, y, juce::Colour (0xff4f46a3u), 12));
}

TEST (SeqLooks, ALongPresetNameIsSqueezedThenCut)
{
    Looks looks;
    // Far longer than the name area can hold.
    looks.preset.setButtonText ("A VERY LONG RHYTHMIC PRESET NAME THAT NEVER ENDS");
    const auto picture = uitest::snapshot (looks.preset);
    // The name stays inside its area: the icons' strips keep only their own colours.
    const auto nameArea = BWSequencerLooksLayout::presetNameArea (364, 62).toNearestInt();
    EXPECT_TRUE (uitest::regionContains (picture, nameArea, palette[32], 24));
    // The strips stop a few pixels short of the name area, so its antialiased edge does not count
    // as text spilling out.
    EXPECT_FALSE (uitest::regionContains (picture, { 4, 8, nameArea.getX() - 6, 46 }, palette[32], 24));
    EXPECT_FALSE (uitest::regionContains (picture, { nameArea.getRight() + 4, 8, 364 - nameArea.getRight() - 8, 46 },
                                          palette[32], 24));
}

TEST (SeqLooks, TheLinearSwitchShowsItsLabelOnTheLeftWhenOffAndOnTheRightWhenOn)
{
    Looks looks;
    // 190 x 62 is the switch's 95 x 31 at scale 2.
    const auto leftHalf = BWSequencerLooksLayout::linearSwitchLabelArea (190, 62, false).toNearestInt();
    const auto rightHalf = BWSequencerLooksLayout::linearSwitchLabelArea (190, 62, true).toNearestInt();

    const auto off = uitest::snapshot (looks.linear);
    // The middle column near the top and bottom edges keeps the same colour whether the switch is
    // off or on.
    EXPECT_TRUE (uitest::pixelIs (off, 95, 4, palette[1]));
    EXPECT_TRUE (uitest::pixelIs (off, 95, 57, palette[1]));
    EXPECT_TRUE (uitest::regionContains (off, leftHalf, palette[32], 24));
    EXPECT_FALSE (uitest::regionContains (off, rightHalf, palette[32], 40));

    looks.linear.setToggleState (true, juce::dontSendNotification);
    const auto on = uitest::snapshot (looks.linear);
    EXPECT_TRUE (uitest::pixelIs (on, 95, 4, palette[1]));
    EXPECT_FALSE (uitest::regionContains (on, leftHalf, palette[32], 40));
    EXPECT_TRUE (uitest::regionContains (on, rightHalf, palette[32], 24));
}

TEST (SeqLooks, TheResetCaptionIsAmberOnlyWhileHeldDown)
{
    Looks looks;
    // 80 x 48 is the reset button's 40 x 24 at scale 2.
    const auto caption = BWSequencerLooksLayout::resetCaptionArea (80, 48).toNearestInt();

    for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver })
    {
        looks.reset.setState (state);
        const auto up = uitest::snapshot (looks.reset);
        EXPECT_TRUE (uitest::regionContains (up, caption, palette[33], 16));
        EXPECT_FALSE (uitest::regionContains (up, caption, palette[16], 40));
        // A corner pixel left transparent shows that no background is drawn while the button is
        // up.
        EXPECT_TRUE (uitest::pixelIs (up, 76, 3, juce::Colours::transparentBlack)); // no background
    }

    looks.reset.setState (juce::Button::buttonDown);
    const auto down = uitest::snapshot (looks.reset);
    EXPECT_TRUE (uitest::regionContains (down, caption, palette[16], 16));
    EXPECT_FALSE (uitest::regionContains (down, caption, palette[33], 40));

    // The caption is the same whatever the button's own text: compare with an empty text.
    looks.reset.setState (juce::Button::buttonNormal);
    const auto withText = uitest::snapshot (looks.reset);
    // Every pixel is compared below, so the caption must come from the look itself and not from
    // the text "XYZ".
    looks.reset.setButtonText ({});
    const auto withoutText = uitest::snapshot (looks.reset);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (withText.getPixelAt (x, y), withoutText.getPixelAt (x, y)) << x << ", " << y;
}

TEST (SeqLooks, Screenshot)
{
    uitest::ContactSheet sheet (palette[2], 2);
    // Scale 1 gives the sizes the panel really uses.
    Looks looks (1);
    sheet.add ("preset closed", uitest::snapshot (looks.preset));
    looks.preset.setToggleState (true, juce::dontSendNotification);
    sheet.add ("preset open", uitest::snapshot (looks.preset));
    // Switched back, so the long name is shown on the closed button.
    looks.preset.setToggleState (false, juce::dontSendNotification);
    looks.preset.setButtonText ("A VERY LONG RHYTHMIC PRESET NAME THAT NEVER ENDS");
    sheet.add ("long name", uitest::snapshot (looks.preset));
    sheet.add ("linear off", uitest::snapshot (looks.linear));
    looks.linear.setToggleState (true, juce::dontSendNotification);
    sheet.add ("linear on", uitest::snapshot (looks.linear));
    sheet.add ("RST. up", uitest::snapshot (looks.reset));
    looks.reset.setState (juce::Button::buttonDown);
    sheet.add ("RST. down", uitest::snapshot (looks.reset));
    // Checking that the file exists confirms the sheet was written.
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "seq_looks.png").existsAsFile());
}
} // namespace
} // namespace seq_looks_test
