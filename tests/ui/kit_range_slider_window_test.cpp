#include "UiHarness.h"

#include "ui/kit/BWRangeSlider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kit_range_slider_window_test
{

// The range slider in a real window: hover and double clicks come through JUCE's own mouse
// handling, as a user's do.

namespace
{
struct Recorder : BWRangeSlider::RangeSliderListener
{
    void rangeDragStarted (BWRangeSlider*) override { events.push_back ("started"); }
    void rangeChanged (BWRangeSlider*) override { events.push_back ("changed"); }
    void rangeReset (BWRangeSlider*) override { events.push_back ("reset"); }
    std::vector<std::string> events;
};

// The slider at 320 × 20 with room around it to move the pointer out to.
struct Content : juce::Component
{
    Content()
    {
        slider.setRange (0.0, 15.0, 1.0);
        slider.setMinAndMaxValues (4, 9, juce::dontSendNotification);
        slider.addListener (&recorder);
        addAndMakeVisible (slider);
        setSize (360, 60);
    }

    void resized() override { slider.setBounds (20, 20, 320, 20); }

    BWRangeSlider slider;
    Recorder recorder;
};

bool showsResizeCursor (juce::Component& c)
{
    return c.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

struct KitRangeSliderWindow : ::testing::Test
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        window = std::make_unique<uitest::HarnessWindow> ("Range slider", content);
        ASSERT_TRUE (window->waitUntilReady());
        peer = std::make_unique<uitest::PeerInput> (content);
    }

    Content content;
    std::unique_ptr<uitest::HarnessWindow> window;
    std::unique_ptr<uitest::PeerInput> peer;
};

TEST_F (KitRangeSliderWindow, HoverNearAnEndShowsTheResizeCursorAndLeavingRestoresIt)
{
    auto& input = *peer;
    // Within 20 px of p(4) × W = 85.3 or p(9) × W = 192, and not beyond.
    const std::pair<float, bool> hovers[] = { { 90.0f, true },  { 66.0f, true },  { 106.0f, false },
                                              { 150.0f, false }, { 211.0f, true }, { 213.0f, false },
                                              { 190.0f, true } };
    for (const auto& [x, resize] : hovers)
    {
        input.moveTo (content.slider, { x, 10.0f });
        EXPECT_EQ (showsResizeCursor (content.slider), resize) << x;
    }

    input.moveTo (content, { 5.0f, 5.0f });
    EXPECT_FALSE (showsResizeCursor (content.slider));

    // Disabled through its parent: hovering changes nothing, leaving still restores the cursor.
    input.moveTo (content.slider, { 90.0f, 10.0f });
    ASSERT_TRUE (showsResizeCursor (content.slider));
    content.setEnabled (false);
    input.moveTo (content.slider, { 150.0f, 10.0f });
    EXPECT_TRUE (showsResizeCursor (content.slider));
    input.moveTo (content, { 5.0f, 5.0f });
    EXPECT_FALSE (showsResizeCursor (content.slider));
    input.moveTo (content.slider, { 90.0f, 10.0f });
    EXPECT_FALSE (showsResizeCursor (content.slider));
    EXPECT_TRUE (content.recorder.events.empty());
}

TEST_F (KitRangeSliderWindow, ADoubleClickAsksForAResetOnceAndMovesNothing)
{
    auto& input = *peer;
    // Inside the range, on an end (where a press alone would have moved it) and outside.
    for (const float x : { 150.0f, 88.0f, 300.0f })
    {
        SCOPED_TRACE (x);
        content.recorder.events.clear();
        input.advanceClock (1000);
        input.doubleClick (content.slider, { x, 10.0f });
        uitest::flushMessages();
        EXPECT_EQ (content.recorder.events, std::vector<std::string> { "reset" });
        EXPECT_EQ (content.slider.getMinValue(), 4.0);
        EXPECT_EQ (content.slider.getMaxValue(), 9.0);
    }

    // Disabled: nothing at all.
    content.recorder.events.clear();
    content.setEnabled (false);
    input.advanceClock (1000);
    input.doubleClick (content.slider, { 150.0f, 10.0f });
    uitest::flushMessages();
    EXPECT_TRUE (content.recorder.events.empty());
}
} // namespace
} // namespace kit_range_slider_window_test
