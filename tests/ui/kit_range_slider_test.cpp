/*
 * Tests the step-range slider's gestures, layout arithmetic and painting without a window.
 * DirectMouse sends presses, drags, releases and double clicks straight to the slider. A Recorder
 * listener logs each notification along with the min–max the slider held when it was told, so each
 * test compares an event list and a final range. StepRange is the common fixture: range 0 … 15 in
 * whole steps, 320 × 20, default 4–9, with its recorder already attached. Layout tests call
 * rangeSliderArea and rangeSliderPill directly, look tests probe snapshot pixels against palette
 * colours, and the last test writes a contact sheet of states.
 */
#include "UiHarness.h"

#include "ui/kit/BWPalette.h"
#include "ui/kit/BWRangeSlider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit_range_slider_test
{

// The range slider of the sequencer's active steps, driven by direct mouse calls and checked
// by probes on offscreen snapshots. Every gesture records what the listener heard, with the
// range the slider showed at that moment.

namespace
{
struct Recorder : BWRangeSlider::RangeSliderListener
{
    void rangeDragStarted (BWRangeSlider* s) override { add ("started", s); }
    void rangeChanged (BWRangeSlider* s) override { add ("changed", s); }
    void rangeReset (BWRangeSlider* s) override { add ("reset", s); }

    void add (const char* what, BWRangeSlider* s)
    {
        // The range is read at call time, so a "started" entry shows the range before the gesture
        // moved anything and a "changed" entry the range after it.
        events.push_back (std::string (what) + " " + std::to_string ((int) s->getMinValue()) + "-"
                          + std::to_string ((int) s->getMaxValue()));
    }

    std::vector<std::string> events;
};

// The sequencer's slider at its usual proportions: range 0 ... 15, 320 × 20.
struct StepRange
{
    StepRange (int min = 4, int max = 9)
    {
        slider.setRange (0.0, 15.0, 1.0);
        // dontSendNotification, plus adding the listener only afterwards, keeps setup out of the
        // recorder's events.
        slider.setMinAndMaxValues (min, max, juce::dontSendNotification);
        slider.setSize (320, 20);
        slider.setVisible (true);
        slider.addListener (&recorder);
    }

    std::pair<int, int> range() const { return { (int) slider.getMinValue(), (int) slider.getMaxValue() }; }

    BWRangeSlider slider;
    Recorder recorder;
};

using Range = std::pair<int, int>;

// The x at which the slider reads whole value v (the middle of v's share of the width).
float xOfValue (int v)
{
    // For v = 7: 7.5 × 320 / 15 = 160.
    return ((float) v + 0.5f) * 320.0f / 15.0f;
}

//==============================================================================
TEST (KitRangeSlider, APressArmsAnEndDragARangeDragOrNothingAndMovesNothing)
{
    struct Case
    {
        float x;
        bool endDrag, rangeDrag;
    };
    // p(4) × W = 85.3 and p(9) × W = 192: 90 is near the min end, 150 (value 7) inside the
    // range and away from both ends, 300 (value 14) outside the range.
    const Case cases[] = { { 90.0f, true, false }, { 150.0f, false, true }, { 300.0f, false, false },
                           { 180.0f, true, false }, { 40.0f, false, false } };

    // 180 is inside the range but 12 px from the max end at 192, so it arms an end drag. 40 lies
    // 45 px left of the min end and outside the range, so it arms nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        StepRange s;
        uitest::DirectMouse mouse (s.slider);
        mouse.press ({ c.x, 10.0f });
        EXPECT_EQ (s.slider.isThumbDragging(), c.endDrag);
        EXPECT_EQ (s.slider.isRangeDragging(), c.rangeDrag);
        EXPECT_EQ (s.range(), Range (4, 9)); // nothing moves at the press
        mouse.release();
        EXPECT_EQ (s.range(), Range (4, 9));
        // A press and release without movement notifies nobody, whichever drag the press armed.
        EXPECT_TRUE (s.recorder.events.empty());
        EXPECT_FALSE (s.slider.isThumbDragging() || s.slider.isRangeDragging());
    }
}

TEST (KitRangeSlider, ARangeDragKeepsTheWidthAndStopsAtTheBounds)
{
    struct Case
    {
        const char* what;
        Range before;
        int steps;
        Range after;
    };
    // Each case keeps max − min. For example, 4–9 pushed 8 steps would reach 12–17 and stops at
    // 10–15 instead. 6–12 pushed 12 steps left stops at 0–6.
    const Case cases[] = {
        { "+8 steps pins at the top", { 4, 9 }, 8, { 10, 15 } },
        { "-6 steps pins at the bottom", { 4, 9 }, -6, { 0, 5 } },
        { "+2 steps moves freely", { 4, 9 }, 2, { 6, 11 } },
        { "past the left edge", { 6, 12 }, -12, { 0, 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StepRange s (c.before.first, c.before.second);
        // The midpoint, truncated for odd sums (4 + 9 → 6), is a whole value inside the range, so
        // the press arms a range drag rather than an end drag.
        const int grab = (c.before.first + c.before.second) / 2;
        uitest::DirectMouse mouse (s.slider);
        mouse.press ({ xOfValue (grab), 10.0f });
        ASSERT_TRUE (s.slider.isRangeDragging());
        mouse.dragTo ({ xOfValue (grab + c.steps), 10.0f });
        mouse.release();
        EXPECT_EQ (s.range(), c.after);

        // Told once that a drag began, with the range from before it, then of the change.
        const auto before = std::to_string (c.before.first) + "-" + std::to_string (c.before.second);
        const auto after = std::to_string (c.after.first) + "-" + std::to_string (c.after.second);
        EXPECT_EQ (s.recorder.events, (std::vector<std::string> { "started " + before, "changed " + after }));
    }
}

TEST (KitRangeSlider, AFullRangeDoesNotMoveAndTellsNobody)
{
    StepRange s (0, 15);
    uitest::DirectMouse mouse (s.slider);
    // With min 0 and max 15 there is no room to shift either way. Since the values never change,
    // not even "started" is sent.
    mouse.press ({ 160.0f, 10.0f }); // away from both ends
    ASSERT_TRUE (s.slider.isRangeDragging());
    mouse.dragTo ({ 250.0f, 10.0f });
    mouse.dragTo ({ 20.0f, 10.0f });
    mouse.release();
    EXPECT_EQ (s.range(), Range (0, 15));
    EXPECT_TRUE (s.recorder.events.empty());
}

TEST (KitRangeSlider, DragStartComesOncePerGestureAtTheFirstStepBeforeTheValuesChange)
{
    StepRange s;
    uitest::DirectMouse mouse (s.slider);
    mouse.press ({ xOfValue (7), 10.0f });
    mouse.dragTo ({ xOfValue (8), 10.0f });
    mouse.dragTo ({ xOfValue (9), 10.0f });
    mouse.dragTo ({ xOfValue (8), 10.0f });
    mouse.release();
    // Each drag step moves the range as many steps as the pointer moved: 7→8 gives 5–10, 8→9 gives
    // 6–11, 9→8 gives 5–10 again. Only one "started" comes, before the first change.
    EXPECT_EQ (s.recorder.events,
               (std::vector<std::string> { "started 4-9", "changed 5-10", "changed 6-11", "changed 5-10" }));

    // A new gesture announces itself again.
    s.recorder.events.clear();
    mouse.press ({ xOfValue (7), 10.0f });
    mouse.dragTo ({ xOfValue (6), 10.0f });
    mouse.release();
    // The new gesture starts from the range the last one left (5–10), and the drag from 7 to 6
    // shifts it back to 4–9.
    EXPECT_EQ (s.recorder.events, (std::vector<std::string> { "started 5-10", "changed 4-9" }));
}

TEST (KitRangeSlider, AnEndFollowsThePointerOnlyFromTheFirstDragStep)
{
    StepRange s;
    uitest::DirectMouse mouse (s.slider);

    // A press 4.7 px right of the min end: JUCE's slider would snap the end to 4.5 → 5 here.
    mouse.press ({ 90.0f, 10.0f });
    ASSERT_TRUE (s.slider.isThumbDragging());
    EXPECT_EQ (s.range(), Range (4, 9));
    EXPECT_TRUE (s.recorder.events.empty());

    // The first drag step announces the drag with the old range, then the end moves to the
    // pointer: (124 − 3) / 315 × 15 = 5.8, snapped to 6.
    mouse.dragTo ({ 124.0f, 10.0f });
    EXPECT_EQ (s.range(), Range (6, 9));
    // (40 − 3) / 315 × 15 = 1.8, snapped to 2. The max end stays at 9.
    mouse.dragTo ({ 40.0f, 10.0f });
    mouse.release();
    EXPECT_EQ (s.range(), Range (2, 9));
    EXPECT_EQ (s.recorder.events, (std::vector<std::string> { "started 4-9", "changed 6-9", "changed 2-9" }));

    // The max end, and a press and release on an end without movement.
    s.recorder.events.clear();
    // 195 is 3 px right of the max end at 192, so the press arms the max end. Releasing without
    // movement leaves 2–9 and sends nothing.
    mouse.press ({ 195.0f, 10.0f });
    mouse.release();
    EXPECT_EQ (s.range(), Range (2, 9));
    EXPECT_TRUE (s.recorder.events.empty());

    mouse.press ({ 195.0f, 10.0f });
    mouse.dragTo ({ 300.0f, 10.0f });
    mouse.release();
    // (300 − 3) / 315 × 15 = 14.1, snapped to 14.
    EXPECT_EQ (s.range(), Range (2, 14));
    EXPECT_EQ (s.recorder.events, (std::vector<std::string> { "started 2-9", "changed 2-14" }));
}

TEST (KitRangeSlider, ADisabledParentMakesTheMouseDoNothing)
{
    StepRange s;
    juce::Component parent;
    parent.setSize (320, 20);
    parent.addAndMakeVisible (s.slider);
    // The slider's own enabled flag stays on. Disabling an ancestor alone must stop presses, drags
    // and the double-click reset.
    parent.setEnabled (false);

    uitest::DirectMouse mouse (s.slider);
    for (const float x : { 90.0f, 150.0f })
    {
        mouse.press ({ x, 10.0f });
        EXPECT_FALSE (s.slider.isThumbDragging() || s.slider.isRangeDragging());
        mouse.dragTo ({ x + 60.0f, 10.0f });
        mouse.release();
    }
    mouse.doubleClick ({ 150.0f, 10.0f });
    EXPECT_EQ (s.range(), Range (4, 9));
    EXPECT_TRUE (s.recorder.events.empty());
}

TEST (KitRangeSlider, AListenerRemovedDuringAWalkIsSkippedAndOneDeletingTheSliderEndsIt)
{
    // Listeners are told from the last added to the first.
    struct Remover : Recorder
    {
        void rangeDragStarted (BWRangeSlider* s) override
        {
            Recorder::rangeDragStarted (s);
            s->removeListener (victim);
        }
        Recorder* victim = nullptr;
    };

    StepRange s;
    Recorder first;
    Remover remover;
    remover.victim = &first;
    s.slider.addListener (&first);
    s.slider.addListener (&remover);
    // If the duplicate were kept, remover would record "started" twice.
    s.slider.addListener (&remover); // a duplicate is ignored
    s.slider.addListener (nullptr);

    uitest::DirectMouse mouse (s.slider);
    mouse.press ({ xOfValue (7), 10.0f });
    mouse.dragTo ({ xOfValue (8), 10.0f });
    mouse.release();
    // Remover runs before first because it was added later, and it removes first before first's
    // turn comes, so first hears nothing.
    EXPECT_EQ (remover.events, (std::vector<std::string> { "started 4-9", "changed 5-10" }));
    EXPECT_TRUE (first.events.empty());
    // The fixture's recorder was added first of all, so it is told last, and it still hears the
    // same events.
    EXPECT_EQ (s.recorder.events, remover.events);

    // A listener that deletes the slider on reset: the walk ends there, nobody else is called.
    struct Deleter : BWRangeSlider::RangeSliderListener
    {
        void rangeDragStarted (BWRangeSlider*) override {}
        void rangeChanged (BWRangeSlider*) override {}
        void rangeReset (BWRangeSlider*) override { owned.reset(); }
        std::unique_ptr<BWRangeSlider> owned;
    };
    Recorder earlier;
    Deleter deleter;
    deleter.owned = std::make_unique<BWRangeSlider>();
    auto* slider = deleter.owned.get();
    slider->setRange (0.0, 15.0, 1.0);
    slider->setSize (320, 20);
    slider->addListener (&earlier);
    // Deleter is added last, so it is called first on reset. Earlier must then never be reached on
    // the deleted slider.
    slider->addListener (&deleter);
    uitest::DirectMouse onDoomed (*slider);
    onDoomed.doubleClick ({ 150.0f, 10.0f });
    // A null owner proves the double click reached rangeReset.
    EXPECT_EQ (deleter.owned, nullptr);
    EXPECT_TRUE (earlier.events.empty());
}

TEST (KitRangeSlider, DestroyingTheSliderMidDragIsClean)
{
    for (const float x : { 90.0f, 150.0f })
    {
        auto s = std::make_unique<StepRange>();
        uitest::DirectMouse mouse (s->slider);
        // Presses at 90 and 150 arm an end drag and a range drag; each is destroyed mid-gesture,
        // and the flush lets anything still queued run afterwards.
        mouse.press ({ x, 10.0f });
        mouse.dragTo ({ x + 40.0f, 10.0f });
        s.reset();
        uitest::flushMessages();
    }
}

//==============================================================================
TEST (KitRangeSliderLayout, TheSliderAreaLeavesAShareOfTheWidthAtEachSide)
{
    EXPECT_EQ (rangeSliderArea (320, 20), juce::Rectangle<int> (3, 0, 315, 20));
    EXPECT_EQ (rangeSliderArea (120, 10), juce::Rectangle<int> (1, 0, 118, 10));
    EXPECT_EQ (rangeSliderArea (0, 0), juce::Rectangle<int>());

    StepRange s;
    // The track positions follow the area: value 0 sits at x 3, and value 15 at 3 + 315 = 318.
    EXPECT_FLOAT_EQ (s.slider.getPositionOfValue (0.0), 3.0f);
    EXPECT_FLOAT_EQ (s.slider.getPositionOfValue (15.0), 318.0f);
}

TEST (KitRangeSliderLayout, ThePillReachesTheTrackEndsAndIsOnePillWideForASingleStep)
{
    struct Case
    {
        Range range;
        float left, width;
    };
    const auto pos = [] (int v) { return 3.0f + (float) v * 21.0f; }; // 315 / 15 px per step
    const float th = 20.0f / 1.5f;
    // The pill starts W / 120 left of the min position and ends W / 140 right of the max position.
    // For 4–9 that is 87 − 2.67 = 84.33 to 192 + 2.29 = 194.29. A single step is th = 13.33 wide.
    // Ends that would cross the edges clamp to 0 or 320, and 15–15 starts at 320 − 13.33 = 306.67.
    const Case cases[] = {
        { { 4, 9 }, pos (4) - 320.0f / 120.0f, pos (9) + 320.0f / 140.0f - (pos (4) - 320.0f / 120.0f) },
        { { 0, 15 }, 0.0f, 320.0f },
        { { 7, 7 }, pos (7) - 320.0f / 120.0f, th },
        { { 0, 0 }, 0.0f, th },
        { { 15, 15 }, 320.0f - th, th },
        { { 0, 9 }, 0.0f, pos (9) + 320.0f / 140.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.range.first) + "-" + std::to_string (c.range.second));
        const auto pill = rangeSliderPill (320, 20, { 0.0, 15.0 }, c.range.first, c.range.second,
                                           pos (c.range.first), pos (c.range.second));
        EXPECT_NEAR (pill.getX(), c.left, 0.01f);
        EXPECT_NEAR (pill.getWidth(), c.width, 0.01f);
        // The pill is centred vertically: y = (20 − 13.33) / 2 = 3.33.
        EXPECT_NEAR (pill.getY(), (20.0f - th) / 2.0f, 0.01f);
        EXPECT_NEAR (pill.getHeight(), th, 0.01f);
    }

    // A zero width or zero height gives an empty pill.
    EXPECT_TRUE (rangeSliderPill (0, 20, { 0.0, 15.0 }, 4, 9, 0.0f, 0.0f).isEmpty());
    EXPECT_TRUE (rangeSliderPill (320, 0, { 0.0, 15.0 }, 4, 9, 0.0f, 0.0f).isEmpty());
}

TEST (KitRangeSliderLook, TrackAndRangeShowAtMidHeight)
{
    StepRange s;
    const auto picture = uitest::snapshot (s.slider);
    // x 60 and 250 lie outside 4–9 and show the track colour; 140 lies inside and shows the range
    // colour.
    EXPECT_TRUE (uitest::pixelIs (picture, 60, 10, palette[14]));
    EXPECT_TRUE (uitest::pixelIs (picture, 250, 10, palette[14]));
    EXPECT_TRUE (uitest::pixelIs (picture, 140, 10, palette[25]));
    EXPECT_TRUE (uitest::pixelIs (picture, 140, 1, juce::Colours::transparentBlack)); // above the track

    StepRange full (0, 15);
    const auto filled = uitest::snapshot (full.slider);
    for (const int x : { 2, 160, 317 })
        EXPECT_TRUE (uitest::pixelIs (filled, x, 10, palette[25])) << x;

    // One step: a pill 13.3 px wide from the min position (147.3 … 160.7).
    StepRange single (7, 7);
    const auto one = uitest::snapshot (single.slider);
    EXPECT_TRUE (uitest::pixelIs (one, 154, 10, palette[25]));
    EXPECT_TRUE (uitest::pixelIs (one, 144, 10, palette[14]));
    EXPECT_TRUE (uitest::pixelIs (one, 164, 10, palette[14]));

    // A zero-size slider draws nothing and does not fail.
    StepRange empty;
    empty.slider.setSize (0, 0);
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    // The image starts cleared, so a transparent pixel means the zero-size paint drew nothing into
    // it.
    empty.slider.paintEntireComponent (g, false);
    EXPECT_TRUE (uitest::pixelIs (image, 1, 1, juce::Colours::transparentBlack));
}

TEST (KitRangeSliderLook, Screenshot)
{
    uitest::ContactSheet sheet (palette[11], 2);
    const Range states[] = { { 4, 9 }, { 0, 15 }, { 7, 7 }, { 0, 0 }, { 15, 15 } };
    for (const auto& r : states)
    {
        StepRange s (r.first, r.second);
        sheet.add (juce::String (r.first) + " .. " + juce::String (r.second), uitest::snapshot (s.slider));
    }

    StepRange disabled;
    disabled.slider.setEnabled (false);
    // Disabled on the slider itself, so the sheet shows how its own flag changes the look.
    sheet.add ("4 .. 9 disabled", uitest::snapshot (disabled.slider));
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "range_slider_states.png").existsAsFile());
}
} // namespace
} // namespace kit_range_slider_test
