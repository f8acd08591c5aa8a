/*
 * Tests the frame shared by the chord editor's tabs and the two-thumb range slider.
 * computeTabFrameLayout is checked as a pure function against a table of areas and titles. The
 * built BWChordConfigurationTabCommon is then checked for the same bounds, its button setup and a
 * painted ring. The slider tests first check BWRangeSliderGeometry's thumbX and valueAt, then
 * drive a real slider with uitest::DirectMouse and count the events a Recorder logs. Each test
 * makes its own slider and listener, so no state carries between tests.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/chord_editor/BWChordConfigurationTabCommon.h"
#include "ui/chord_editor/BWChordEditorRangeSlider.h"
#include "ui/kit/BWPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace chord_editor_frame_test
{

// The frame the chord editor's tabs share, and the two-thumb range slider.

namespace
{
using R = juce::Rectangle<int>;

// Logs each listener callback into a vector the test owns, as its name prefix followed by the
// event, in call order. onCall, when set, runs after the entry is pushed, so a test can act from
// inside a callback.
struct Recorder : BWChordEditorRangeSlider::Listener
{
    explicit Recorder (std::vector<std::string>& l, std::string n = {}) : log (l), name (std::move (n)) {}
    void rangeDragStarted (BWChordEditorRangeSlider*) override { record ("started"); }
    void rangeChanged (BWChordEditorRangeSlider*) override { record ("changed"); }
    void rangeReset (BWChordEditorRangeSlider*) override { record ("reset"); }
    void record (const std::string& what)
    {
        log.push_back (name + what);
        if (onCall)
            onCall();
    }

    // Held by reference, so the vector must outlive the recorder; each test here declares the
    // vector first in the same scope.
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> onCall;
};

// Counts exact matches only, so it suits an unnamed Recorder; a prefixed entry such as "a.reset"
// would not match "reset".
int count (const std::vector<std::string>& log, const std::string& what)
{
    return (int) std::count (log.begin(), log.end(), what);
}
} // namespace

//==============================================================================
TEST (TabFrameLayout, ControlsAndTitleInTheArea)
{
    // One layout per row: area and title in; the expected rectangles of the four controls and the
    // title label, plus the title font height, out.
    struct Case
    {
        juce::Rectangle<float> area;
        const char* title;
        R infinity, lock, reset, dice, label;
        float font;
    };
    // An empty title and the mixed-case "Voices" expect an empty title rectangle and font height
    // 0, with the same controls as "VOICES". The 100 by 100 area at x 200 shrinks every control
    // and drops the font to 6.2. The all-zero area gives empty rectangles throughout.
    const Case cases[] = {
        { { 0, 0, 322, 252 }, "VOICES", R (13, 96, 28, 38), R (13, 145, 28, 38), R (13, 194, 28, 38), R (5, 30, 43, 43),
          R (0, 10, 113, 16), 15.624f },
        { { 0, 0, 322, 252 }, "VELOCITY", R (13, 96, 28, 38), R (13, 145, 28, 38), R (13, 194, 28, 38), R (5, 30, 43, 43),
          R (0, 10, 308, 16), 15.624f },
        { { 0, 0, 322, 252 }, "", R (13, 96, 28, 38), R (13, 145, 28, 38), R (13, 194, 28, 38), R (5, 30, 43, 43), R(), 0.0f },
        { { 0, 0, 322, 252 }, "Voices", R (13, 96, 28, 38), R (13, 145, 28, 38), R (13, 194, 28, 38), R (5, 30, 43, 43), R(), 0.0f },
        { { 200, 0, 100, 100 }, "VOICES", R (204, 38, 9, 15), R (204, 57, 9, 15), R (204, 77, 9, 15), R (202, 13, 14, 14),
          R (35, 4, 0, 6), 6.2f },
        { { 0, 0, 0, 0 }, "VOICES", R(), R(), R(), R(), R(), 0.0f },
    };

    for (const auto& c : cases)
    {
        // Names the failing row by area and title, since several rows share expected values.
        SCOPED_TRACE (c.area.toString() + " " + c.title);
        const auto l = computeTabFrameLayout (c.area, c.title);
        EXPECT_EQ (l.infinity, c.infinity);
        EXPECT_EQ (l.lock, c.lock);
        EXPECT_EQ (l.reset, c.reset);
        EXPECT_EQ (l.dice, c.dice);
        EXPECT_EQ (l.title, c.label);
        EXPECT_NEAR (l.titleFontHeight, c.font, 1.0e-3f);
    }
}

TEST (TabFrame, ButtonsIconsAndTitleAsBuilt)
{
    BWChordConfigurationTabCommon frame ("VOICES");
    frame.setSize (322, 252);
    // layoutCommonControls takes the area as an argument, so the size is set first; getLocalBounds
    // then gives the 322 by 252 used in the layout table.
    frame.layoutCommonControls (frame.getLocalBounds().toFloat());

    EXPECT_EQ (frame.infinityButton->getIconSizePercent(), 22);
    EXPECT_EQ (frame.lockButton->getIconSizePercent(), 19);
    EXPECT_EQ (frame.resetButton->getIconSizePercent(), 50);
    EXPECT_TRUE (frame.infinityButton->getClickingTogglesState());
    EXPECT_TRUE (frame.lockButton->getClickingTogglesState());
    EXPECT_FALSE (frame.resetButton->getClickingTogglesState());
    EXPECT_TRUE (frame.resetButton->useToggleStyle);
    // Same label bounds and font height as the "VOICES" row of the layout table.
    EXPECT_EQ (frame.titleLabel->getBounds(), R (0, 10, 113, 16));
    EXPECT_NEAR (frame.titleLabel->getFont().getHeight(), 15.624f, 1.0e-3f);
    EXPECT_EQ (frame.titleLabel->getText(), "VOICES");
    EXPECT_EQ (frame.titleLabel->getComponentEffect(), &frame.titleGlow);

    // The ring round the dice.
    const auto image = uitest::snapshot (frame);
    const auto dice = frame.diceButton->getBounds();
    // Samples one pixel just above the dice button's top edge at its horizontal centre, with a
    // tolerance of 4.
    EXPECT_TRUE (uitest::pixelIs (image, dice.getCentreX(), dice.getY() - 1, palette[34], 4));
}

TEST (TabFrame, ZeroSizeLaysOutAndPaints)
{
    BWChordConfigurationTabCommon frame ("VELOCITY");
    // An empty area is laid out before any size is set. The test passes if that, and painting a 1
    // by 1 frame, run through.
    frame.layoutCommonControls ({});
    EXPECT_TRUE (frame.diceButton->getBounds().isEmpty());
    frame.setSize (1, 1);
    uitest::snapshot (frame);
}

TEST (TabFrame, Screenshot)
{
    uitest::ContactSheet sheet (palette[1], 3);
    // Six snapshots go onto one sheet written as tab_frame.png: each title with both toggles off
    // and then on.
    for (const char* title : { "VOICES", "VELOCITY", "" })
        for (const bool on : { false, true })
        {
            BWChordConfigurationTabCommon frame (title);
            frame.setSize (322, 252);
            frame.layoutCommonControls (frame.getLocalBounds().toFloat());
            // dontSendNotification keeps the toggles from reaching any listener, so only their
            // look changes.
            frame.infinityButton->setToggleState (on, juce::dontSendNotification);
            frame.lockButton->setToggleState (on, juce::dontSendNotification);
            sheet.add (juce::String ("\"") + title + "\" " + (on ? "on" : "off"), uitest::snapshot (frame));
        }
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "tab_frame.png").existsAsFile());
}

//==============================================================================
TEST (RangeSliderGeometry, ThumbPositionsAndValues)
{
    using namespace BWRangeSliderGeometry;
    // The expected numbers fit a track that runs from half the thumb width (10) to the width less
    // that (190) over the scale 0 to 128. For example, value 64 lands at 10 + 64 × 180 / 128 =
    // 100.
    EXPECT_FLOAT_EQ (thumbX (0, 200, 20), 10.0f);
    EXPECT_FLOAT_EQ (thumbX (128, 200, 20), 190.0f);
    EXPECT_FLOAT_EQ (thumbX (64, 200, 20), 100.0f);
    // Values are read through the drawn track, the inverse of thumbX, and clamped to the scale.
    EXPECT_EQ (valueAt (10, 200, 20), 0);
    EXPECT_EQ (valueAt (100, 200, 20), 64);
    EXPECT_EQ (valueAt (190, 200, 20), 128);
    EXPECT_EQ (valueAt (200, 200, 20), 128);
    EXPECT_EQ (valueAt (-50, 200, 20), 0);
    // Trace: (24 − 10) × 128 / 180 = 9.96, read as 10.
    EXPECT_EQ (valueAt (24, 200, 20), 10); // 9.96
    // Round trip on another width and thumb size: each value's drawn x, rounded to a pixel, must
    // read back as the same value.
    for (int v : { 0, 7, 20, 64, 99, 100, 128 })
        EXPECT_EQ (valueAt ((int) std::lround (thumbX (v, 238, 15)), 238, 15), v) << v;
    // A width no larger than the thumb leaves a track of zero or negative length, and the expected
    // value there is 0.
    EXPECT_EQ (valueAt (30, 0, 20), 0) << "no width divides nothing";
    EXPECT_EQ (valueAt (30, 20, 20), 0) << "no track divides nothing";
    // At width 0 a press grabs neither a thumb nor the band.
    EXPECT_EQ (classify (10, 0, 20, 10, 110), Grab::none);
}

TEST (RangeSlider, GesturesTable)
{
    // One press at an x, then drags to the listed x values at y 10, then a release. The expected
    // fields are the final range and the counts of started and changed events.
    struct Case
    {
        const char* name;
        int width, min, max;
        int press;
        std::vector<int> drags;
        int expectedMin, expectedMax;
        int started, changed;
    };
    // Traced at width 200: the lower thumb dragged to 60 reads (60 − 10) × 128 / 180 = 35.6, so
    // 36. Moving the band by 10 px shifts both ends by 7. The press at 190 lies past the upper
    // thumb (110 is drawn near 165), so nothing moves, yet a start is still logged. A thumb
    // dragged past the other leaves the two ends 6 apart.
    const Case cases[] = {
        { "lower thumb", 200, 10, 110, 30, { 60 }, 36, 110, 1, 1 },
        { "upper thumb", 200, 10, 110, 150, { 120 }, 10, 78, 1, 1 },
        { "band", 200, 10, 110, 100, { 110 }, 17, 117, 1, 1 },
        { "nothing", 200, 10, 110, 190, { 100, 20 }, 10, 110, 1, 0 },
        { "lower far right", 200, 10, 110, 30, { 400 }, 122, 128, 1, 1 },
        { "upper far left", 200, 10, 110, 150, { -300 }, 0, 6, 1, 1 },
        // A band of 20 is only out of both thumbs' reach on a longer slider.
        { "band past the right", 400, 50, 70, 188, { 1000 }, 108, 128, 1, 1 },
        { "band past the left", 400, 50, 70, 188, { -1000 }, 0, 20, 1, 1 },
        // Pressed and dragged on the lower thumb's centre: the thumb stays where it is drawn.
        { "first drag where pressed", 200, 10, 110, 24, { 24 }, 10, 110, 1, 0 },
        { "equal values", 200, 64, 64, 100, { 150 }, 64, 64, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BWChordEditorRangeSlider slider;
        slider.setSize (c.width, 20);
        // The values are written before any listener is added, so the setup itself logs nothing.
        slider.minValue = c.min;
        slider.maxValue = c.max;
        std::vector<std::string> log;
        Recorder recorder (log);
        slider.addListener (&recorder);

        uitest::DirectMouse mouse (slider);
        mouse.press ({ (float) c.press, 10.0f });
        for (const int x : c.drags)
            mouse.dragTo ({ (float) x, 10.0f });
        mouse.release();

        EXPECT_EQ (slider.minValue, c.expectedMin);
        EXPECT_EQ (slider.maxValue, c.expectedMax);
        EXPECT_EQ (count (log, "started"), c.started);
        EXPECT_EQ (count (log, "changed"), c.changed);
        // Whatever else was logged, the drag-start event comes first.
        if (! log.empty())
        {
            EXPECT_EQ (log.front(), "started");
        }
    }
}

TEST (RangeSlider, DoubleClickResetsOnlyBetweenTheThumbs)
{
    BWChordEditorRangeSlider slider;
    slider.setSize (200, 20);
    std::vector<std::string> log;
    Recorder recorder (log);
    slider.addListener (&recorder);
    uitest::DirectMouse mouse (slider);

    // With the default range 10..110 at width 200, the thumbs are drawn near x 24 and 165; x 5 and
    // 195 lie outside both.
    for (const int x : { 24, 5, 195, 165 }) // on the lower thumb's centre, outside, on the upper
        mouse.doubleClick ({ (float) x, 10.0f });
    EXPECT_EQ (count (log, "reset"), 0);
    // x 100 lies in the band between the thumbs.
    mouse.doubleClick ({ 100.0f, 10.0f });
    EXPECT_EQ (count (log, "reset"), 1);
}

TEST (RangeSlider, CursorShowsTheNearerThumbWithinReach)
{
    BWChordEditorRangeSlider slider;
    slider.setSize (200, 20);
    // Builds a mouse event by hand and calls mouseMove directly, so the cursor is updated without
    // a real mouse.
    const auto cursorAt = [&slider] (int x)
    {
        slider.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 10.0f }, {},
                                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, juce::Time::getCurrentTime(),
                                            { (float) x, 10.0f }, juce::Time::getCurrentTime(), 0, false));
        return slider.getMouseCursor();
    };
    // x 30 lies near the lower thumb (about 24), 150 near the upper thumb (about 165), and 100 in
    // the band, out of reach of both.
    EXPECT_EQ (cursorAt (30), juce::MouseCursor (juce::MouseCursor::LeftEdgeResizeCursor));
    EXPECT_EQ (cursorAt (150), juce::MouseCursor (juce::MouseCursor::RightEdgeResizeCursor));
    EXPECT_EQ (cursorAt (100), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    cursorAt (30);
    // Leaving the slider must drop the resize cursor set by the move just before.
    slider.mouseExit ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider,
                        &slider, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false });
    EXPECT_EQ (slider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (RangeSlider, ListenersLastToFirstAndOneRemovedMidCallIsSkipped)
{
    BWChordEditorRangeSlider slider;
    slider.setSize (200, 20);
    std::vector<std::string> log;
    Recorder a (log, "a."), b (log, "b."), c (log, "c.");
    slider.addListener (&a);
    slider.addListener (&b);
    slider.addListener (&c);
    slider.addListener (&b); // once only
    // Listeners are called from the last added to the first, so c runs before b. Removing b inside
    // c's callback must skip b in that same round, which leaves c then a.
    c.onCall = [&] { slider.removeListener (&b); };

    uitest::DirectMouse mouse (slider);
    mouse.doubleClick ({ 100.0f, 10.0f });
    EXPECT_EQ (log, (std::vector<std::string> { "c.reset", "a.reset" }));
}

TEST (RangeSlider, ZeroWidthGrabsAndChangesNothing)
{
    BWChordEditorRangeSlider slider;
    slider.setSize (0, 20);
    std::vector<std::string> log;
    Recorder recorder (log);
    slider.addListener (&recorder);
    uitest::DirectMouse mouse (slider);
    mouse.press ({ 0.0f, 10.0f });
    mouse.dragTo ({ 50.0f, 10.0f });
    mouse.release();
    // 10 and 110 are the values the slider starts with; they stay because a zero-width slider
    // grabs nothing.
    EXPECT_EQ (slider.minValue, 10);
    EXPECT_EQ (slider.maxValue, 110);
    EXPECT_EQ (count (log, "changed"), 0);
    // The snapshot checks that painting at zero width runs through.
    uitest::snapshot (slider);
}

TEST (RangeSlider, TrackAndThumbsInTheirColours)
{
    BWChordEditorRangeSlider slider;
    slider.setSize (233, 20);
    slider.minValue = 10;
    slider.maxValue = 110;
    const auto image = uitest::snapshot (slider);
    // Pixel x of a value's thumb centre at this width, truncated to an int.
    const auto at = [&] (int v) { return (int) BWRangeSliderGeometry::thumbX (v, 233, 20); };
    EXPECT_TRUE (uitest::pixelIs (image, at (10), 10, palette[25], 4));
    EXPECT_TRUE (uitest::pixelIs (image, at (110), 10, palette[25], 4));
    EXPECT_TRUE (uitest::pixelIs (image, at (60), 10, palette[8], 4)) << "the band looks like the track";
    // The top row, above the track, is left transparent; this is checked with zero tolerance.
    EXPECT_TRUE (uitest::pixelIs (image, at (60), 0, juce::Colours::transparentBlack, 0));

    uitest::ContactSheet sheet (palette[1], 1);
    // The three ranges are a wide band, a band pinned to the top of the scale, and both thumbs on
    // one value.
    for (const auto range : { juce::Point<int> (10, 110), juce::Point<int> (108, 128), juce::Point<int> (64, 64) })
    {
        slider.minValue = range.x;
        slider.maxValue = range.y;
        sheet.add (juce::String (range.x) + ".." + juce::String (range.y), uitest::snapshot (slider));
    }
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "chord_editor_range_slider.png").existsAsFile());
}
} // namespace chord_editor_frame_test
