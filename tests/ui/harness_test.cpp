/*
 * Tests the UI test harness, all without a display. It covers offscreen snapshots with pixel and
 * region checks, PNG screenshots whose folder an environment variable redirects, contact sheets,
 * message pumps, finishing animations and direct mouse calls. It also checks that JUCE assertion
 * log lines fail the running test, and that the model fixture sets up and removes its own folders.
 * Two small components give the tests something to check: Halves paints a known pattern, and
 * MouseRecorder logs what reaches it. Each test builds its own objects on the stack, and the
 * scoped helpers put the environment and assertion handling back when they end.
 */
#include "UiHarness.h"

#include "TestSupport.h"
#include "framework/BWListener.h"
#include "framework/BWValue.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace harness_test
{

// The harness's own checks: everything here runs without a display.

namespace
{
// Paints its left half red and its right half blue.
struct Halves : juce::Component
{
    // Blue fills everything, then red covers the left half. At width 40 red takes columns 0–19, so
    // x 5 reads red and x 35 reads blue. With an odd width the integer division gives blue the
    // extra column.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::blue);
        g.setColour (juce::Colours::red);
        g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 2));
    }
};

// Records what reaches it.
struct MouseRecorder : juce::Component
{
    // Each entry copies what one callback saw, including which buttons the modifiers held at that
    // moment.
    struct Event
    {
        juce::String kind;
        juce::Point<float> position;
        int clicks;
        bool left, right;
    };
    std::vector<Event> events;
    // Wheel moves are summed here and never added to events, so kinds() shows only button and drag
    // callbacks.
    float wheelY = 0.0f;

    void record (const juce::String& kind, const juce::MouseEvent& e)
    {
        events.push_back ({ kind, e.position, e.getNumberOfClicks(), e.mods.isLeftButtonDown(), e.mods.isRightButtonDown() });
    }
    void mouseDown (const juce::MouseEvent& e) override { record ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { record ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { record ("up", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { record ("double", e); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override { wheelY += wheel.deltaY; }

    // Lists the kinds in arrival order, so a test can compare the whole sequence in one check.
    juce::StringArray kinds() const
    {
        juce::StringArray result;
        for (const auto& e : events)
            result.add (e.kind);
        return result;
    }
};

//==============================================================================
TEST (UiHarness, OffscreenSnapshotNeedsNoDisplayAndRoundTripsThroughPng)
{
    Halves halves;
    halves.setSize (40, 20);
    const auto image = uitest::snapshot (halves);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 40, 20));
    EXPECT_TRUE (uitest::pixelIs (image, 5, 10, juce::Colours::red, 0));
    EXPECT_TRUE (uitest::pixelIs (image, 35, 10, juce::Colours::blue, 0));
    // Even a tolerance of 8 cannot turn blue into red, so this proves the tolerance is a small
    // margin and not a wildcard.
    EXPECT_FALSE (uitest::pixelIs (image, 35, 10, juce::Colours::red, 8));
    EXPECT_FALSE (uitest::pixelIs (image, 40, 10, juce::Colours::blue, 8)); // outside the image
    // Red covers 20 of the 40 columns, so its share is 0.5.
    EXPECT_FLOAT_EQ (uitest::regionShare (image, image.getBounds(), juce::Colours::red, 0), 0.5f);
    // The region 30..129 is clipped to columns 30–39, which are all blue, so the share is 1.0.
    EXPECT_FLOAT_EQ (uitest::regionShare (image, { 30, 0, 100, 100 }, juce::Colours::blue, 0), 1.0f); // clipped to the image
    EXPECT_FLOAT_EQ (uitest::regionShare (image, { 50, 50, 10, 10 }, juce::Colours::blue, 0), 0.0f);

    // Written where TUNEHIVE_SCREENSHOT_DIR says (the build tree's screenshots/ otherwise).
    const auto folder = testsupport::makeUniqueTempFolder ("tunehive-shots");
    // Read before the variable is set, so the check after the block shows that ending the scope
    // restores the run's folder.
    const auto runsFolder = uitest::screenshotFolder();
    juce::File written;
    {
        uitest::ScopedEnvironmentVariable variable ("TUNEHIVE_SCREENSHOT_DIR", folder.getFullPathName());
        written = uitest::writeScreenshot (image, "halves.png");
        uitest::writeScreenshot (image, "halves.png"); // rewriting replaces, never appends
    }
    EXPECT_EQ (uitest::screenshotFolder(), runsFolder) << "the later tests' pictures go where the run said";

    EXPECT_EQ (written.getParentDirectory(), folder);
    // Loaded before the folder is deleted on the next line.
    const auto reloaded = juce::ImageFileFormat::loadFrom (written);
    folder.deleteRecursively();
    ASSERT_TRUE (reloaded.isValid());
    EXPECT_TRUE (uitest::pixelIs (reloaded, 5, 10, juce::Colours::red, 0));
    EXPECT_TRUE (uitest::pixelIs (reloaded, 35, 10, juce::Colours::blue, 0));
}

TEST (UiHarness, ContactSheetLaysOutLabelledPicturesOnItsBackground)
{
    // The last argument clears both images to transparent before they are filled.
    juce::Image redPicture (juce::Image::ARGB, 30, 30, true), greenPicture (juce::Image::ARGB, 50, 20, true);
    redPicture.clear (redPicture.getBounds(), juce::Colours::red);
    greenPicture.clear (greenPicture.getBounds(), juce::Colours::lime);

    uitest::ContactSheet sheet (juce::Colours::darkgrey, 2);
    sheet.add ("red", redPicture);
    sheet.add ("green", greenPicture);
    sheet.add ("red again", redPicture);
    const auto image = sheet.render();

    // Three pictures are expected to take two rows, so the sheet is taller than two 30-pixel
    // pictures.
    EXPECT_GT (image.getHeight(), 2 * 30); // two rows
    EXPECT_TRUE (uitest::pixelIs (image, 1, 1, juce::Colours::darkgrey, 0));
    const auto all = image.getBounds();
    // Share times pixel count gives the red pixel count: two 30×30 copies make 1800. The margin of
    // 1 absorbs float rounding.
    EXPECT_NEAR (uitest::regionShare (image, all, juce::Colours::red, 0) * (float) (all.getWidth() * all.getHeight()), 2 * 30 * 30, 1);
    EXPECT_NEAR (uitest::regionShare (image, all, juce::Colours::lime, 0) * (float) (all.getWidth() * all.getHeight()), 50 * 20, 1);
    // Labels are drawn in the background's contrasting colour. The tolerance of 40 lets
    // antialiased text edges count.
    EXPECT_TRUE (uitest::regionContains (image, all, juce::Colours::darkgrey.contrasting (1.0f), 40)); // the labels
}

//==============================================================================
TEST (UiHarness, PumpsDeliverAsyncCallsDelayedCallsTimersAndDeferredValues)
{
    bool async = false;
    // callAsync only posts the call, so nothing runs until the queue is pumped.
    juce::MessageManager::callAsync ([&async] { async = true; });
    EXPECT_FALSE (async);
    EXPECT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (async);

    bool delayed = false;
    // pumpUntil keeps delivering messages until the 30 ms callback has set the flag.
    juce::Timer::callAfterDelay (30, [&delayed] { delayed = true; });
    EXPECT_TRUE (uitest::pumpUntil ([&] { return delayed; }));

    struct Ticker : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } ticker;
    // fireTimer runs the callback once without starting the timer, so ticks becomes exactly 1.
    uitest::fireTimer (ticker);
    EXPECT_EQ (ticker.ticks, 1);
    // Two more real ticks at 25 ms are needed to reach 3.
    ticker.startTimer (25);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return ticker.ticks >= 3; }));
    // Stopped so that no tick can land after ticker leaves scope.
    ticker.stopTimer();

    // A value set on a deferring thread reaches its listener through its own timer.
    BWValue<int, DummyUndoManager> value { 1 };
    struct Listener : BWListener
    {
    } listener;
    int seen = 0;
    // With TriggerNotification::no, binding does not call back at once, so seen stays 0 until a
    // set arrives.
    listener.bind (value, [&seen] (const int& v) { seen = v; }, TriggerNotification::no);
    testsupport::onDeferringThread ([&] { value.set (7, 1); });
    // The deferred set has not been delivered yet, because only pumping runs the value's timer.
    EXPECT_EQ (seen, 0);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return seen == 7; }));

    // The cap ends a wait for something that never happens, and says so.
    EXPECT_FALSE (uitest::pumpUntil ([] { return false; }, 30));
}

TEST (UiHarness, AnimatorSlidesJumpToTheirEnd)
{
    juce::Component parent, child;
    parent.setSize (400, 300);
    parent.addAndMakeVisible (child);
    child.setBounds (0, 0, 50, 50);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Asks for a 150 ms slide to new bounds at full alpha. Without finishAnimations the test would
    // have to wait for it.
    animator.animateComponent (&child, { 300, 200, 80, 60 }, 1.0f, 150, false, 0.0, 0.0);
    ASSERT_TRUE (animator.isAnimating (&child));

    uitest::finishAnimations();
    EXPECT_FALSE (animator.isAnimating (&child));
    // Jumping to the end leaves exactly the target bounds, not an intermediate frame.
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (300, 200, 80, 60));
}

//==============================================================================
TEST (UiHarness, DirectMouseCallsReachTheComponentWithButtonsClicksAndWheel)
{
    MouseRecorder recorder;
    recorder.setSize (100, 100);
    uitest::DirectMouse mouse (recorder);

    // press, dragTo and release share one pointer, so the drag and the up belong to the press.
    mouse.press ({ 10, 10 });
    mouse.dragTo ({ 30, 12 });
    mouse.release();
    EXPECT_EQ (recorder.kinds(), juce::StringArray ({ "down", "drag", "up" }));
    EXPECT_EQ (recorder.events[1].position, juce::Point<float> (30, 12));
    EXPECT_TRUE (recorder.events[2].left); // a mouse-up names the button let go

    recorder.events.clear();
    // A click is one down and one up, hence two events. The right-button modifier shows on the
    // down.
    mouse.click ({ 50, 50 }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (recorder.events.size(), 2u);
    EXPECT_TRUE (recorder.events[0].right);

    recorder.events.clear();
    mouse.doubleClick ({ 20, 20 });
    EXPECT_EQ (recorder.kinds(), juce::StringArray ({ "down", "up", "down", "up", "double" }));
    // The second press of a double click carries a click count of 2.
    EXPECT_EQ (recorder.events[2].clicks, 2);

    mouse.wheel ({ 20, 20 }, 0.25f);
    // The wheel adds 0.25 to wheelY and records no event.
    EXPECT_FLOAT_EQ (recorder.wheelY, 0.25f);
}

//==============================================================================
TEST (UiHarness, AssertionLoggerFailsTheRunningTestOnAJuceAssertion)
{
    // The line JUCE writes for a failed jassert fails the test that was running...
    EXPECT_NONFATAL_FAILURE (juce::Logger::writeToLog ("JUCE Assertion failure in juce_Thing.cpp:12"),
                             "JUCE Assertion failure in juce_Thing.cpp:12");
    // ...other log lines do not.
    juce::Logger::writeToLog ("an ordinary log line");

    // The helper that expects one fails when none comes.
    EXPECT_NONFATAL_FAILURE ({ uitest::ExpectJuceAssertion expected; }, "expected to raise a JUCE assertion");

    {
        // Counts assertion lines until the scope ends. Ending the scope with a count of zero fails
        // the test, as the check above shows.
        uitest::ExpectJuceAssertion expected;
        juce::Logger::writeToLog ("JUCE Assertion failure in juce_Other.cpp:3");
        EXPECT_EQ (expected.caught(), 1);
    }

    // Allowing lets them pass, from any thread, and does not require one.
    {
        uitest::AllowJuceAssertions allowed;
        // Joined before caught() is read, so the other thread's write is counted.
        std::thread other ([] { juce::Logger::writeToLog ("JUCE Assertion failure in juce_Other.cpp:4"); });
        other.join();
        EXPECT_EQ (allowed.caught(), 1);
    }
    {
        // An allowing scope that sees no assertion adds no failure.
        uitest::AllowJuceAssertions allowedButNoneCame;
    }
    // Once the scope has ended, they fail tests again.
    EXPECT_NONFATAL_FAILURE (juce::Logger::writeToLog ("JUCE Assertion failure in juce_Thing.cpp:5"), "juce_Thing.cpp:5");
}

TEST (UiHarness, RealJassertInsideJuceIsCaught)
{
    // Skips when the build leaves JUCE's assertions out, since the next check could never see one.
    if (! uitest::juceAssertionsLogged)
        GTEST_SKIP() << "this build compiles JUCE's assertions out (only Debug builds log them)";

    // Channel 0 is out of range: JUCE asserts, then clamps.
    EXPECT_NONFATAL_FAILURE (juce::MidiMessage::noteOn (0, 60, 1.0f), "JUCE Assertion failure");

    uitest::ExpectJuceAssertion expected;
    const auto message = juce::MidiMessage::noteOn (0, 60, 1.0f);
    EXPECT_GE (expected.caught(), 1);
    // JUCE clamps the channel after asserting, so the message is still a valid note-on.
    EXPECT_TRUE (message.isNoteOn());
}

//==============================================================================
TEST (UiHarness, ModelFixtureLivesOnItsOwnFoldersAndRemovesThem)
{
    // Environment values are captured before the fixture changes them, so the end of the test can
    // compare against them.
    const auto outerDataHome = juce::String (std::getenv ("XDG_DATA_HOME"));
    const char* outerTmpRaw = std::getenv ("TMPDIR");
    // Kept as an optional so that an unset TMPDIR can be told apart from one that is set.
    const auto outerTmp = outerTmpRaw != nullptr ? std::optional<juce::String> (outerTmpRaw) : std::nullopt;

    juce::File root, dataHome;
    {
        uitest::ModelFixture model;
        root = model.rootFolder();
        dataHome = model.dataHome();

        EXPECT_EQ (juce::String (std::getenv ("XDG_DATA_HOME")), dataHome.getFullPathName());
        // Inside the fixture, JUCE's temp directory resolves to the fixture's own folder.
        EXPECT_EQ (juce::File::getSpecialLocation (juce::File::tempDirectory), model.tempFolder());
        EXPECT_TRUE (model.tempFolder().isDirectory());
        EXPECT_NE (dataHome.getFullPathName(), outerDataHome);

        // The real model is there, and it made its data folder in the fixture's home.
        EXPECT_EQ (&model.manager(), &model.processor().manager);
        EXPECT_TRUE (dataHome.getChildFile ("Brindlewick").getChildFile ("Tunehive").isDirectory());
    }

    // The fixture's destructor removed its root folder and restored XDG_DATA_HOME.
    EXPECT_FALSE (root.exists());
    EXPECT_EQ (juce::String (std::getenv ("XDG_DATA_HOME")), outerDataHome);
    const char* tmpAfter = std::getenv ("TMPDIR");
    // Checks first that TMPDIR is set or unset as before, and compares values only when both are
    // set.
    EXPECT_EQ (tmpAfter != nullptr, outerTmp.has_value());
    if (tmpAfter != nullptr && outerTmp)
    {
        EXPECT_EQ (juce::String (tmpAfter), *outerTmp);
    }
}
} // namespace
} // namespace harness_test
