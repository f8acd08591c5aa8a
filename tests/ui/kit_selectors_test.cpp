/*
 * Tests three widgets from the kit: the segmented selector's choice of segment and its listener
 * calls, the header button look's glow and text size, and the voice slider look's fill. Each test
 * builds the widget off screen and sizes it itself. Clicks are checked straight after the call.
 * Pictures are checked with colour probes at fixed pixels, so the probe coordinates depend on the
 * bounds set in each test. The look tests put the widget on an opaque backdrop, so any pixel the
 * look leaves alone keeps one known colour.
 */
#include "UiHarness.h"

#include "ui/kit/BWHeaderButtonLAF.h"
#include "ui/kit/BWMultiButton.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWVolumeSliderLAF.h"

#include <gtest/gtest.h>

namespace kit_selectors_test
{

// The segmented selector, the header-button look and the voice-slider look: clicks driven
// with the harness's direct mouse calls, pictures checked by colour probes.

namespace
{
// Every pixel the looks leave untouched keeps this colour, so a probe can tell drawn pixels from
// background ones.
const auto backdropColour = juce::Colour (0xffd0e0d0);

// Opaque, so a snapshot of the panel starts from a full fill of backdropColour rather than from
// transparency.
struct Backdrop : juce::Component
{
    Backdrop() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (backdropColour); }
};

// Several recorders can share one log, so the order of calls across listeners shows in a single
// vector. The log is held by reference and must outlive the recorder.
struct Recorder : BWMultiButtonListener
{
    Recorder (std::vector<std::pair<juce::String, int>>& log, juce::String n) : calls (log), name (std::move (n)) {}
    void multiButtonChanged (juce::Component* sender, int index) override
    {
        // Kept so a test can check that the selector passes itself as the sender, not the clicked
        // segment.
        lastSender = sender;
        calls.emplace_back (name, index);
    }
    std::vector<std::pair<juce::String, int>>& calls;
    juce::String name;
    juce::Component* lastSender = nullptr;
};

// Counts the toggled segments. After any selection or click the tests expect exactly one; after an
// out-of-range index they expect none.
template <int N>
int litSegments (BWMultiButton<N>& selector)
{
    int lit = 0;
    for (int i = 0; i < N; ++i)
        lit += selector.getSegment (i).getToggleState() ? 1 : 0;
    return lit;
}

// Sends a press and release at the segment's centre straight to the segment component. The click
// is handled before the call returns, so the test can check the result at once, unlike
// triggerClick.
template <int N>
void clickSegment (BWMultiButton<N>& selector, int index)
{
    auto& segment = selector.getSegment (index);
    uitest::DirectMouse (segment).click (segment.getLocalBounds().getCentre().toFloat());
}

//==============================================================================
TEST (KitMultiButtonClicks, AdvancingSelectorMovesOnWhicheverSegmentIsClicked)
{
    // The third argument is false here; the gradient test shows that true adds the violet-to-blue
    // outline.
    BWMultiButton<2> arpTime ("ARP", "TIME", false);
    arpTime.setAdvancesOnClick (true);
    arpTime.setBounds (0, 0, 200, 40);
    arpTime.setVisible (true);
    std::vector<std::pair<juce::String, int>> calls;
    Recorder owner (calls, "owner");
    arpTime.addListener (&owner);

    ASSERT_EQ (arpTime.getSelectedIndex(), 0);
    ASSERT_TRUE (arpTime.getSegment (0).getToggleState());

    // Each click advances by one from the current selection, whichever segment is hit. Starting at
    // 0: clicking 0 gives 1, clicking 0 again wraps to 0, clicking 1 gives 1, and so on.
    const struct
    {
        int clicked, expected;
    } steps[] = { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 1, 0 }, { 1, 1 }, { 0, 0 } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String ("click ") + juce::String (step.clicked));
        // Cleared per step, so each step sees only the notifications of its own click.
        calls.clear();
        clickSegment (arpTime, step.clicked);
        EXPECT_EQ (arpTime.getSelectedIndex(), step.expected);
        EXPECT_TRUE (arpTime.getSegment (step.expected).getToggleState());
        EXPECT_EQ (litSegments (arpTime), 1);
        // Exactly one notification per click, carrying the new index rather than the clicked one.
        EXPECT_EQ (calls, (std::vector<std::pair<juce::String, int>> { { "owner", step.expected } }));
    }
    EXPECT_EQ (owner.lastSender, &arpTime);

    // Three segments advance one to the right and wrap.
    BWMultiButton<3> octave ("-12", "0", "+12", false);
    octave.setAdvancesOnClick (true);
    octave.setBounds (0, 0, 200, 40);
    octave.setVisible (true);
    // Always clicking segment 2 of three: 0 becomes 1, then 2, wraps to 0, then 1.
    for (const int expected : { 1, 2, 0, 1 })
    {
        clickSegment (octave, 2);
        EXPECT_EQ (octave.getSelectedIndex(), expected);
        EXPECT_EQ (litSegments (octave), 1);
    }
}

TEST (KitMultiButtonClicks, SelectingClickKeepsTheSelectedSegmentLitAndNotifiesAgain)
{
    // Not set to advance, so a click selects the segment that was hit.
    BWMultiButton<3> octave ("-12", "0", "+12", false);
    octave.setBounds (0, 0, 200, 40);
    octave.setVisible (true);
    std::vector<std::pair<juce::String, int>> calls;
    Recorder owner (calls, "owner");
    octave.addListener (&owner);

    clickSegment (octave, 2);
    EXPECT_EQ (octave.getSelectedIndex(), 2);
    // Clicking the segment that is already selected keeps it lit, and it still notifies, as the
    // three entries in the log show.
    clickSegment (octave, 2);
    EXPECT_EQ (octave.getSelectedIndex(), 2);
    EXPECT_TRUE (octave.getSegment (2).getToggleState());
    EXPECT_EQ (litSegments (octave), 1);
    clickSegment (octave, 0);
    EXPECT_EQ (calls, (std::vector<std::pair<juce::String, int>> { { "owner", 2 }, { "owner", 2 }, { "owner", 0 } }));

    // A click posted by triggerClick lands once the message loop runs.
    calls.clear();
    // triggerClick only posts the click. pumpUntil runs the message loop until the listener has
    // been called, and the assertion fails if that never happens.
    octave.getSegment (1).triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! calls.empty(); }));
    EXPECT_EQ (octave.getSelectedIndex(), 1);
    EXPECT_EQ (litSegments (octave), 1);
}

TEST (KitMultiButtonClicks, ListenersAreKeptOnceAndCalledLastToFirst)
{
    // Registration is checked: a duplicate and a null listener are both ignored, and listeners are
    // called from the most recently added back to the first.
    BWMultiButton<2> selector ("OFF", "ON", true);
    selector.setBounds (0, 0, 200, 40);
    selector.setVisible (true);
    std::vector<std::pair<juce::String, int>> calls;
    Recorder first (calls, "first"), second (calls, "second"), third (calls, "third");
    selector.addListener (&first);
    selector.addListener (&second);
    selector.addListener (&first); // already there: ignored
    selector.addListener (&third);
    selector.addListener (nullptr);

    clickSegment (selector, 1);
    // Three calls, not four: the second add of first did not register it twice.
    EXPECT_EQ (calls, (std::vector<std::pair<juce::String, int>> { { "third", 1 }, { "second", 1 }, { "first", 1 } }));
}

TEST (KitMultiButtonClicks, SetSelectedIndexIsSilentAndOutOfRangeLightsNone)
{
    BWMultiButton<3> selector ("A", "B", "C", false);
    selector.setBounds (0, 0, 200, 40);
    selector.setVisible (true);
    std::vector<std::pair<juce::String, int>> calls;
    Recorder owner (calls, "owner");
    selector.addListener (&owner);

    // setSelectedIndex lights exactly the given segment; the final check of the test shows it
    // never notifies.
    for (const int index : { 2, 0, 1 })
    {
        selector.setSelectedIndex (index);
        EXPECT_EQ (selector.getSelectedIndex(), index);
        EXPECT_TRUE (selector.getSegment (index).getToggleState());
        EXPECT_EQ (litSegments (selector), 1);
    }

    // An out-of-range index selects nothing. The next click then picks by mode: advancing moves
    // from "none" to 0, whatever segment is hit, while selecting takes the clicked segment. For
    // example, { -1, true, 2, 0 } clicks segment 2 and ends on 0.
    const struct
    {
        int index;
        bool advances;
        int clicked, afterClick;
    } cases[] = {
        { -1, true, 2, 0 }, { 3, true, 0, 0 }, { 99, true, 1, 0 }, { -7, true, 0, 0 },
        { -1, false, 2, 2 }, { 3, false, 1, 1 }, { std::numeric_limits<int>::min(), false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + (c.advances ? " advancing" : " selecting"));
        selector.setAdvancesOnClick (c.advances);
        selector.setSelectedIndex (c.index);
        EXPECT_EQ (selector.getSelectedIndex(), -1);
        EXPECT_EQ (litSegments (selector), 0);
        // With nothing selected, no pixel anywhere carries the pill colour.
        EXPECT_FALSE (uitest::regionContains (uitest::snapshot (selector), selector.getLocalBounds(), palette[25], 4));

        clickSegment (selector, c.clicked);
        EXPECT_EQ (selector.getSelectedIndex(), c.afterClick);
        EXPECT_EQ (litSegments (selector), 1);
    }
    // Seven cases and seven clicks, so seven calls; any call from setSelectedIndex would raise the
    // count.
    EXPECT_EQ (calls.size(), std::size (cases)); // one per click, none from setSelectedIndex
}

//==============================================================================
TEST (KitMultiButtonLook, LitPillSitsBehindTheSelectedSegmentOnly)
{
    BWMultiButton<3> octave ("-12", "0", "+12", false);
    octave.setBounds (0, 0, 200, 40);
    // Defaults: background palette[8], text at 42 percent of the component height (0.42 × 40 =
    // 16.8), segments 25 percent wide.
    EXPECT_EQ (octave.getBackgroundColour(), palette[8]);
    EXPECT_FLOAT_EQ (octave.getTextHeightPercent(), 42.0f);
    EXPECT_EQ (octave.getSegmentWidthPercent(), 25);
    EXPECT_FLOAT_EQ (octave.getTextButtonFont (octave.getSegment (0), 0).getHeight(), 16.8f); // of the selector's 40

    // Segments at x 4, 75 and 146, 50 wide: the pill's left end is violet, the other
    // segments' left ends show the background; the text is light on the lit segment only.
    const int segmentLeft[] = { 4, 75, 146 };
    // With width 200 the segments start at x 4, 75 and 146. Each segment is probed three pixels in
    // from its left end at mid-height, and in a text box from x+8 to x+42 and y 8 to 34.
    for (int selected = 0; selected < 3; ++selected)
    {
        SCOPED_TRACE (selected);
        octave.setSelectedIndex (selected);
        const auto picture = uitest::snapshot (octave);
        for (int i = 0; i < 3; ++i)
        {
            const auto expected = i == selected ? palette[25] : palette[8];
            EXPECT_TRUE (uitest::pixelIs (picture, segmentLeft[i] + 3, 20, expected, 10)) << "segment " << i;
            const auto textArea = juce::Rectangle<int> (segmentLeft[i] + 8, 8, 34, 26);
            EXPECT_EQ (uitest::regionContains (picture, textArea, palette[32], 10), i == selected) << "segment " << i;
            EXPECT_EQ (uitest::regionContains (picture, textArea, palette[33], 10), i != selected) << "segment " << i;
        }
        // Whichever segment is lit, the pixel at (100, 1) must show the background colour.
        EXPECT_TRUE (uitest::pixelIs (picture, 100, 1, palette[8], 4)); // the pill reaches the top edge
    }

    // A new background colour and text size repaint with the next paint.
    octave.setBackgroundColour (palette[11]);
    octave.setTextHeightPercent (30.0f);
    // The text height follows the new percentage at once: 0.30 × 40 = 12.
    EXPECT_FLOAT_EQ (octave.getTextButtonFont (octave.getSegment (0), 0).getHeight(), 12.0f);
    // The same top pixel now shows the new background colour, so the fill is drawn from the
    // current setting on each paint.
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (octave), 100, 1, palette[11], 4));
}

TEST (KitMultiButtonLook, GradientOutlineRunsFromVioletToBlue)
{
    // true turns on the gradient outline; the width of 50 percent is set before the bounds.
    BWMultiButton<2> onOff ("OFF", "ON", true);
    onOff.setBackgroundColour (palette[11]);
    onOff.setSegmentWidthPercent (50);
    onOff.setBounds (0, 0, 200, 40);
    const auto picture = uitest::snapshot (onOff);

    // The outline is 1.2 wide, 2 in from the edge: violet at the left, blue at the right.
    EXPECT_TRUE (uitest::regionContains (picture, { 1, 17, 3, 6 }, juce::Colour (0xff936deb), 40));
    // Three-by-six probe boxes at the left edge (x 1 to 4) and the right edge (x 196 to 199). The
    // tolerance of 40 absorbs the gradient's blend and the anti-aliasing of the thin stroke.
    EXPECT_TRUE (uitest::regionContains (picture, { 196, 17, 3, 6 }, juce::Colour (0xff4f46a3), 40));
    EXPECT_FALSE (uitest::regionContains (picture, { 196, 17, 3, 6 }, juce::Colour (0xff936deb), 40));

    BWMultiButton<2> plain ("OFF", "ON", false);
    plain.setBackgroundColour (palette[11]);
    plain.setBounds (0, 0, 200, 40);
    // The same left-edge probe finds no violet when the outline flag is false.
    EXPECT_FALSE (uitest::regionContains (uitest::snapshot (plain), { 1, 17, 3, 6 }, juce::Colour (0xff936deb), 40));
}

//==============================================================================
struct KitHeaderLookButton : ::testing::Test
{
    // look is declared first, so it is destroyed after the button that uses it.
    BWHeaderButtonLAF look;
    Backdrop panel;
    juce::TextButton button { "SAVE" };

    // The button fills the whole panel, so every panel pixel is either drawn by the look or left
    // as backdrop.
    void SetUp() override
    {
        panel.setSize (120, 40);
        button.setBounds (0, 0, 120, 40);
        button.setLookAndFeel (&look);
        panel.addAndMakeVisible (button);
    }
    // Detaches the look before the fixture's members are destroyed.
    void TearDown() override { button.setLookAndFeel (nullptr); }

    // The glow is installed by the first paint and used from the next one on.
    juce::Image picture()
    {
        // The first snapshot installs the glow during painting and is thrown away; only the second
        // shows the glow.
        uitest::snapshot (panel);
        return uitest::snapshot (panel);
    }

    // Counts the pixels that differ from the backdrop: the unmatched share times the pixel count,
    // rounded. For example, a share of 0.05 over 120 × 40 = 4800 pixels gives 240.
    static int touchedPixels (const juce::Image& image)
    {
        return (int) std::lround ((1.0f - uitest::regionShare (image, image.getBounds(), backdropColour, 2))
                                  * (float) (image.getWidth() * image.getHeight()));
    }
};

TEST_F (KitHeaderLookButton, MutedWithoutGlowUnlessDownOrOnAndHoverChangesNothing)
{
    const auto text = juce::Rectangle<int> (20, 8, 80, 24);
    const auto up = picture();
    // The first paint installed the look's own glow object as the button's effect.
    EXPECT_EQ (button.getComponentEffect(), &look.glow);
    EXPECT_TRUE (uitest::regionContains (up, text, palette[33], 10));
    EXPECT_FALSE (uitest::regionContains (up, text, palette[32], 10));
    // Tolerance 0: the corner is exactly the backdrop, so this look paints no button background.
    EXPECT_TRUE (uitest::pixelIs (up, 2, 2, backdropColour, 0)); // no background

    // A hover picture must match the normal one pixel for pixel; the first difference stops the
    // loop.
    button.setState (juce::Button::buttonOver);
    const auto hovered = picture();
    for (int y = 0; y < up.getHeight(); ++y)
        for (int x = 0; x < up.getWidth(); ++x)
            ASSERT_EQ (hovered.getPixelAt (x, y), up.getPixelAt (x, y)) << "hover changed (" << x << ", " << y << ")";

    // Pressed but not toggled, then toggled but not pressed: both states show light text and a
    // glow.
    for (const auto& state : { std::make_pair (juce::Button::buttonDown, false), std::make_pair (juce::Button::buttonNormal, true) })
    {
        button.setState (state.first);
        button.setToggleState (state.second, juce::dontSendNotification);
        const auto lit = picture();
        EXPECT_TRUE (uitest::regionContains (lit, text, palette[32], 10));
        // The glow must touch more than twenty pixels beyond those the unlit text already touches.
        EXPECT_FALSE (uitest::regionContains (lit, text, palette[33], 10));
        // The glow lightens pixels around the letters that the unlit text leaves untouched.
        EXPECT_GT (touchedPixels (lit), touchedPixels (up) + 20);
    }

    // Without the glow no effect is installed.
    juce::TextButton plain ("LOAD");
    // noGlow is declared after plain, so it is destroyed first; plain is detached from it and from
    // the panel before that happens.
    BWHeaderButtonLAF noGlow;
    noGlow.useGlow = false;
    plain.setLookAndFeel (&noGlow);
    plain.setBounds (0, 0, 120, 40);
    panel.addAndMakeVisible (plain);
    uitest::snapshot (panel);
    // Even after a paint, no effect is set when useGlow is false.
    EXPECT_EQ (plain.getComponentEffect(), nullptr);
    panel.removeChildComponent (&plain);
    plain.setLookAndFeel (nullptr);
}

TEST_F (KitHeaderLookButton, TextHeightFollowsTheFlagsAndTheButtonsOwnHeight)
{
    // The second argument does not change the height. With neither flag set the height is 10 for a
    // 40 high button, a quarter. textHeight42 gives 0.42 × 40 = 16.8 and textHeight44 gives 0.44 ×
    // 40 = 17.6.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 7).getHeight(), 10.0f);
    look.textHeight42 = true;
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 7).getHeight(), 16.8f);
    // The 42 flag is cleared first, so each check sees only one flag.
    look.textHeight42 = false;
    look.textHeight44 = true;
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 7).getHeight(), 17.6f);
}

TEST (KitHeaderLook, ALookDestroyedBeforeItsButtonTakesItsGlowBack)
{
    Backdrop panel;
    panel.setSize (120, 40);
    juce::TextButton button ("UNDO");
    button.setBounds (0, 0, 120, 40);
    panel.addAndMakeVisible (button);
    {
        // The look lives only in this block, while the button outlives it.
        BWHeaderButtonLAF look;
        button.setLookAndFeel (&look);
        uitest::snapshot (panel);
        ASSERT_EQ (button.getComponentEffect(), &look.glow);
        button.setLookAndFeel (nullptr);
    }
    // Once the look is gone, the button holds no effect, so the next paint cannot reach the freed
    // glow.
    EXPECT_EQ (button.getComponentEffect(), nullptr);
    uitest::snapshot (panel); // paints without the freed effect
}

//==============================================================================
struct KitVoiceSlider : ::testing::Test
{
    // One look for the fixture's slider and for any extra slider a test adds.
    BWVolumeSliderLAF look;
    Backdrop panel;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    void SetUp() override
    {
        slider.setLookAndFeel (&look);
        slider.setRange (0.0, 1.0);
        // The default size is 100 × 20; the probes in the first test rely on it.
        setSize (100, 20);
        panel.addAndMakeVisible (slider);
    }
    void TearDown() override { slider.setLookAndFeel (nullptr); }

    // Keeps the panel and the slider the same size, so snapshot coordinates are slider
    // coordinates.
    void setSize (int w, int h)
    {
        panel.setSize (w, h);
        slider.setBounds (0, 0, w, h);
    }

    // Sets the value without notification and returns a picture of the panel.
    juce::Image at (double value)
    {
        slider.setValue (value, juce::dontSendNotification);
        return uitest::snapshot (panel);
    }
};

TEST_F (KitVoiceSlider, FillGrowsFromTheLeftInsideTheTrack)
{
    // At 0.0 a short violet cap already shows at x 7, and the track starts by x 13. At 0.5 the
    // fill ends between x 48 and 52. At 1.0 it reaches x 88 and leaves track at 91 and 95. x 2 and
    // x 97 or 98 lie outside the capsule, on the backdrop.
    const auto violet = palette[25], track = palette[8];
    const struct
    {
        double value;
        std::vector<std::pair<int, juce::Colour>> midLine; // x at mid-height, colour
    } cases[] = {
        { 0.0, { { 2, backdropColour }, { 7, violet }, { 13, track }, { 50, track }, { 95, track }, { 98, backdropColour } } },
        { 0.5, { { 2, backdropColour }, { 7, violet }, { 45, violet }, { 48, violet }, { 52, track }, { 95, track } } },
        { 1.0, { { 7, violet }, { 50, violet }, { 88, violet }, { 91, track }, { 95, track }, { 97, backdropColour } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto picture = at (c.value);
        for (const auto& [x, colour] : c.midLine)
            EXPECT_TRUE (uitest::pixelIs (picture, x, 10, colour, 8)) << "x " << x;
        // The track's capsule leaves the top and bottom rows free.
        EXPECT_TRUE (uitest::pixelIs (picture, 50, 0, backdropColour, 8));
        EXPECT_TRUE (uitest::pixelIs (picture, 50, 19, backdropColour, 8));
    }
}

// A slider that shows its range the other way round, as a custom mapping would.
struct ReversedSlider : juce::Slider
{
    using juce::Slider::Slider;
    // Maps every value to one minus the base proportion, so the look must draw from the proportion
    // and not from the raw value.
    double valueToProportionOfLength (double value) override { return 1.0 - juce::Slider::valueToProportionOfLength (value); }
};

TEST_F (KitVoiceSlider, SkewedOrReversedRangesChangeOnlyTheProportion)
{
    // With 0.25 at the midpoint, value 0.25 draws like 0.5 on a linear range: violet at x 45 and
    // track at x 55.
    slider.setSkewFactorFromMidPoint (0.25); // 0.25 sits in the middle
    auto picture = at (0.25);
    EXPECT_TRUE (uitest::pixelIs (picture, 45, 10, palette[25], 8));
    EXPECT_TRUE (uitest::pixelIs (picture, 55, 10, palette[8], 8));

    ReversedSlider reversed (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    reversed.setLookAndFeel (&look);
    reversed.setRange (0.0, 1.0);
    reversed.setValue (0.25, juce::dontSendNotification); // proportion 0.75: the fill ends at 70
    reversed.setBounds (0, 0, 100, 20);
    panel.addAndMakeVisible (reversed);
    picture = uitest::snapshot (panel);
    // The fill's end lies between x 66 and 74.
    EXPECT_TRUE (uitest::pixelIs (picture, 66, 10, palette[25], 8));
    EXPECT_TRUE (uitest::pixelIs (picture, 74, 10, palette[8], 8));
    // Removed and detached before the local slider goes out of scope.
    panel.removeChildComponent (&reversed);
    reversed.setLookAndFeel (nullptr);
}

TEST_F (KitVoiceSlider, NarrowerThanHighFillsToHalfTheHeightForEveryValue)
{
    setSize (16, 20); // area 0 wide at x 10: the fill ends at 10
    for (const double value : { 0.0, 0.5, 1.0 })
    {
        SCOPED_TRACE (value);
        const auto picture = at (value);
        // The fill's end lies between x 5 and 13 whatever the value, since the area left for the
        // fill is zero wide.
        EXPECT_TRUE (uitest::pixelIs (picture, 5, 10, palette[25], 8));
        EXPECT_TRUE (uitest::pixelIs (picture, 13, 10, palette[8], 8));
    }

    // Zero size, then a direct draw over a zero area: nothing may be drawn, so the pixel stays
    // fully transparent.
    setSize (0, 0);
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    look.drawLinearSlider (g, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}
} // namespace
} // namespace kit_selectors_test
