/*
 * Implements the view-test harness on the message thread: pumps that run the message loop in 5 ms
 * slices until a condition holds or a cap runs out, two depths of synthetic input (DirectMouse
 * calls one component's handlers; PeerInput feeds a window's peer with times from its own clock),
 * pixel probes over snapshots, and a window that is pumped until it holds the keyboard focus.
 * ModelFixture and ScopedEnvironmentVariable change the process environment and restore it when
 * they go. One static logger shares its expecting and caught counters with ExpectJuceAssertion and
 * AllowJuceAssertions, which read them against a snapshot taken when each is built.
 */
#include "UiHarness.h"

#include "TestSupport.h"

#include "plugin/BWProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>

namespace uitest
{
//==============================================================================
bool pumpUntil (const std::function<bool()>& condition, int capMs)
{
    auto* messageManager = juce::MessageManager::getInstance();
    // A negative cap is clamped to 0, so with cap -5 the deadline is now and the condition is
    // checked exactly once.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, capMs);

    // The condition is tested before the deadline, so a condition that already holds returns true
    // even with a cap of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        // Short slices keep the condition checked often; the deadline can be overshot by one slice
        // plus the time the dispatched messages take.
        messageManager->runDispatchLoopUntil (5);
    }
    return true;
}

bool flushMessages (int capMs)
{
    // Shared, so a marker that arrives after a failed flush writes into live memory.
    auto reached = std::make_shared<std::atomic<bool>> (false);
    // The marker is queued behind everything posted before it, so its flag is set only once those
    // have been dispatched.
    juce::MessageManager::callAsync ([reached] { reached->store (true); });
    return pumpUntil ([&reached] { return reached->load(); }, capMs);
}

bool waitPastMenuOpening()
{
    const auto seenAt = juce::Time::getMillisecondCounter();
    // Counts 300 ms from this call rather than from the click, which leaves margin over the menu's
    // quarter second; it uses the default cap.
    return pumpUntil ([seenAt] { return juce::Time::getMillisecondCounter() > seenAt + 300; });
}

void finishAnimations()
{
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);
}

//==============================================================================
DirectMouse::DirectMouse (juce::Component& targetComponent) : target (targetComponent) {}

// Both event component and originator are the target, so positions are in its local coordinates;
// downPosition and downTime come from the last press().
juce::MouseEvent DirectMouse::makeEvent (juce::Point<float> position, juce::ModifierKeys mods, int clicks,
                                         bool wasDragged) const
{
    using Source = juce::MouseInputSource;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             Source::defaultPressure, Source::defaultOrientation, Source::defaultRotation,
                             Source::defaultTiltX, Source::defaultTiltY, &target, &target,
                             juce::Time::getCurrentTime(), downPosition, downTime, clicks, wasDragged);
}

void DirectMouse::press (juce::Point<float> position, juce::ModifierKeys buttons)
{
    buttonsDown = buttons;
    // Kept for the drags and the release that follow, which report where and when the gesture
    // began.
    downPosition = lastPosition = position;
    downTime = juce::Time::getCurrentTime();
    dragged = false;
    target.mouseDown (makeEvent (position, buttonsDown, 1, false));
}

void DirectMouse::dragTo (juce::Point<float> position)
{
    lastPosition = position;
    dragged = true;
    // Carries the buttons of the last press; without a press first the drag reports no button.
    target.mouseDrag (makeEvent (position, buttonsDown, 1, true));
}

void DirectMouse::release()
{
    // Like the window system, a mouse-up still names the button that was let go.
    target.mouseUp (makeEvent (lastPosition, buttonsDown, 1, dragged));
    // Cleared only after the mouse-up, so a later wheel or press starts with no button held.
    buttonsDown = {};
}

void DirectMouse::click (juce::Point<float> position, juce::ModifierKeys buttons)
{
    press (position, buttons);
    release();
}

void DirectMouse::doubleClick (juce::Point<float> position)
{
    // The second down/up below does not go through press(), so its events keep the first click's
    // down position and time, and mouseDoubleClick comes after the mouse-up with a count of 2.
    click (position);

    buttonsDown = juce::ModifierKeys::leftButtonModifier;
    lastPosition = position;
    target.mouseDown (makeEvent (position, buttonsDown, 2, false));
    target.mouseUp (makeEvent (position, buttonsDown, 2, false));
    target.mouseDoubleClick (makeEvent (position, buttonsDown, 2, false));
    buttonsDown = {};
}

void DirectMouse::wheel (juce::Point<float> position, float deltaY, float deltaX)
{
    juce::MouseWheelDetails details {};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    // A wheel event carries no button and a click count of 0.
    target.mouseWheelMove (makeEvent (position, {}, 0, false), details);
}

//==============================================================================
namespace
{
// Time between two events of one gesture on the harness clock.
constexpr int eventStepMs = 10;
} // namespace

// topLevel is a SafePointer, so once the window is deleted peer() throws instead of reaching a
// dead component; the clock starts at the wall-clock time in milliseconds.
PeerInput::PeerInput (juce::Component& componentOnAWindow)
    : topLevel (componentOnAWindow.getTopLevelComponent()),
      now (juce::Time::currentTimeMillis())
{
}

juce::ComponentPeer& PeerInput::peer() const
{
    auto* p = topLevel != nullptr ? topLevel->getPeer() : nullptr;
    if (p == nullptr)
        throw std::logic_error ("PeerInput: the component is not on a window");
    return *p;
}

juce::Point<float> PeerInput::toPeer (juce::Component& relativeTo, juce::Point<float> position) const
{
    // The peer reports positions in its top-level component's coordinates, so local points are
    // mapped there first.
    return peer().getComponent().getLocalPoint (&relativeTo, position);
}

void PeerInput::send (juce::Point<float> peerPosition, juce::ModifierKeys mods)
{
    // Every event moves the clock 10 ms, so no two events of a gesture share a time and
    // double-click detection sees the gaps the test sets.
    now += eventStepMs;
    last = peerPosition;

    // The window system updates the shared modifier state before it reports the event;
    // popup menus and a few widgets read it rather than the event.
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (
            mods.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);

    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPosition, mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, now);
}

void PeerInput::moveTo (juce::Component& relativeTo, juce::Point<float> position)
{
    send (toPeer (relativeTo, position), buttonsDown);
}

void PeerInput::press (juce::Component& relativeTo, juce::Point<float> position, juce::ModifierKeys buttons)
{
    const auto at = toPeer (relativeTo, position);
    // With a button still held, this first event is a drag to the new point with the old buttons
    // before the new press replaces them.
    if (at != last || buttonsDown.isAnyMouseButtonDown())
        send (at, buttonsDown); // arrive first, so enter and hover happen as for a user

    // Keyboard modifiers passed in `buttons` are dropped here, so the press reports mouse buttons
    // only.
    buttonsDown = buttons.withOnlyMouseButtons();
    send (at, buttonsDown);
}

void PeerInput::dragBy (float dx, float dy, int steps)
{
    // The origin is taken once so every step is measured from it: dx 40 over 4 steps sends points
    // 10, 20, 30 and 40 along, 10 ms apart.
    const auto start = last;
    // A step count of 0 or less is treated as 1, a single jump to the end.
    steps = std::max (1, steps);
    for (int i = 1; i <= steps; ++i)
        send (start + juce::Point<float> (dx, dy) * ((float) i / (float) steps), buttonsDown);
}

void PeerInput::release()
{
    buttonsDown = {};
    // An event at the last point with no buttons is what the peer reads as the mouse-up.
    send (last, buttonsDown);
}

void PeerInput::click (juce::Component& relativeTo, juce::Point<float> position, juce::ModifierKeys buttons)
{
    press (relativeTo, position, buttons);
    release();
}

void PeerInput::rightClick (juce::Component& relativeTo, juce::Point<float> position)
{
    click (relativeTo, position, juce::ModifierKeys::rightButtonModifier);
}

void PeerInput::doubleClick (juce::Component& relativeTo, juce::Point<float> position, int gapMs)
{
    click (relativeTo, position);
    // With the default gap the second press lands 130 ms after the first release: 120 here plus
    // the 10 ms of its own event, as no move is sent for the same point.
    advanceClock (gapMs);
    click (relativeTo, position);
}

void PeerInput::wheel (juce::Component& relativeTo, juce::Point<float> position, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    now += eventStepMs;
    // Updating the last position lets a following drag or release start from the wheel's point.
    last = toPeer (relativeTo, position);
    peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, last, now, details);
}

bool PeerInput::keyPress (const juce::KeyPress& key)
{
    now += eventStepMs;
    // Returns whether the peer found a component that handled the key.
    return peer().handleKeyPress (key);
}

void PeerInput::type (const juce::String& text)
{
    // Each character becomes a key code with no modifiers and itself as text; an uppercase letter
    // is sent as that character, not with shift.
    for (auto character : text)
        keyPress (juce::KeyPress ((int) character, {}, character));
}

//==============================================================================
juce::Image snapshot (juce::Component& component)
{
    // Clipped to the component's bounds and painted at scale 1, so image pixels match local
    // coordinates.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::File screenshotFolder()
{
    juce::File folder;
    // The environment variable wins over the compile-time folder; an empty value counts as unset.
    if (const char* fromEnvironment = std::getenv ("TUNEHIVE_SCREENSHOT_DIR"); fromEnvironment != nullptr && *fromEnvironment != 0)
        folder = juce::File (fromEnvironment);
    else
#ifdef TUNEHIVE_SCREENSHOT_DIR
        folder = juce::File (TUNEHIVE_SCREENSHOT_DIR);
#else
        folder = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
#endif
    // The result of creating the folder is not checked; a failed write reports it instead.
    folder.createDirectory();
    return folder;
}

juce::File writeScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFolder().getChildFile (name);
    file.deleteFile(); // a file stream appends to what is there

    juce::PNGImageFormat png;
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

bool coloursClose (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Each channel on its own: with tolerance 8, 0xFF102030 against 0xFF182838 matches, one more
    // on any channel does not.
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    return near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue());
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // Checked first so an off-image probe fails with the image size instead of reading outside it.
    if (! image.getBounds().contains (x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the "
                                             << image.getWidth() << " x " << image.getHeight() << " image";

    const auto actual = image.getPixelAt (x, y);
    if (coloursClose (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x"
                                         << actual.toString().toStdString() << ", expected 0x"
                                         << expected.toString().toStdString() << " within " << tolerance;
}

float regionShare (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour, int tolerance)
{
    // An empty clipped region returns 0 rather than dividing by an area of zero.
    region = region.getIntersection (image.getBounds());
    if (region.isEmpty())
        return 0.0f;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int matching = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (coloursClose (pixels.getPixelColour (x, y), colour, tolerance))
                ++matching;

    // Divides by the clipped area: 25 matching pixels of a 10 x 10 region give 0.25.
    return (float) matching / (float) (region.getWidth() * region.getHeight());
}

bool regionContains (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour, int tolerance)
{
    return regionShare (image, region, colour, tolerance) > 0.0f;
}

//==============================================================================
bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    // No X display named means no window can open, so the test is skipped before JUCE is asked.
    if (display == nullptr || *display == 0)
        return false;
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

HarnessWindow::HarnessWindow (const juce::String& title, juce::Component& content, juce::LookAndFeel* look)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton, false)
{
    // Set before the content so the title bar is drawn with it from the start.
    if (look != nullptr)
        setLookAndFeel (look);

    // Keep the real pointer away from the window: JUCE asks the window system where the
    // mouse is for hover checks, and a pointer resting over a child would hover it.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));

    setUsingNativeTitleBar (false);
    setTitleBarHeight (26);
    setResizable (false, false);
    // Resizing to fit makes the window take the content's current size.
    setContentNonOwned (&content, true);
    setTopLeftPosition (16, 16);
    addToDesktop();
    setVisible (true);
    toFront (true);
}

HarnessWindow::~HarnessWindow()
{
    // The content is not owned, so it is detached before the window goes; resetting the look keeps
    // the window from holding the caller's one.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

bool HarnessWindow::waitUntilReady (int capMs)
{
    return pumpUntil ([this] {
        auto* peer = getPeer();
        if (peer == nullptr || ! isShowing())
            return false;
        // Asks for the focus again each slice until the window system reports it.
        if (! peer->isFocused())
        {
            peer->grabFocus();
            return false;
        }
        queuedEvents.pump();
        // The framework gives the window the keyboard focus only while it handles the report
        // that the window got the X focus, and only if the window shows just then. Handled
        // while the window could not take it (a window manager still mapping it, or the focus
        // away for a moment between the framework's two questions), the report leaves the
        // window focused with nothing in it holding the keyboard, never active, and no second
        // report comes while the focus stays. Take it as a click on the window would.
        if (! isActiveWindow() && ! hasKeyboardFocus (true))
            grabKeyboardFocus();
        return isActiveWindow();
    }, capMs);
}

//==============================================================================
namespace
{
std::optional<std::string> readEnvironment (const char* name)
{
    // Returning nullopt for an unset variable lets restoreEnvironment unset it rather than set it
    // empty.
    if (const char* value = std::getenv (name))
        return std::string (value);
    return std::nullopt;
}

void restoreEnvironment (const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv (name, value->c_str(), 1);
    else
        unsetenv (name);
}
} // namespace

RealPointerOn::RealPointerOn (juce::Component& component, juce::Point<int> position)
{
    // The window system takes screen coordinates, so the local point is mapped to global first.
    juce::Desktop::setMousePosition (component.localPointToGlobal (position));
}

RealPointerOn::~RealPointerOn()
{
    // The same parking spot HarnessWindow uses, one pixel inside the screen's bottom-right corner.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variableName, const juce::String& value)
    : name (variableName), previous (readEnvironment (variableName))
{
    setenv (variableName, value.toRawUTF8(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    restoreEnvironment (name.c_str(), previous);
}

ModelFixture::ModelFixture()
    : root (testsupport::makeUniqueTempFolder ("tunehive-ui-model"))
{
    // Both folders exist before the variables point at them.
    dataHome().createDirectory();
    tempFolder().createDirectory();

    previousDataHome = readEnvironment ("XDG_DATA_HOME");
    previousTmp = readEnvironment ("TMPDIR");
    setenv ("XDG_DATA_HOME", dataHome().getFullPathName().toRawUTF8(), 1);
    setenv ("TMPDIR", tempFolder().getFullPathName().toRawUTF8(), 1);

    // The processor is built only after the variables are set, so code it runs on construction
    // sees the temporary folders.
    owned = std::make_unique<BWProcessor>();
}

ModelFixture::~ModelFixture()
{
    // The model may post work back to the message thread while it goes; let it land first.
    owned.reset();
    flushMessages (2000);

    restoreEnvironment ("XDG_DATA_HOME", previousDataHome);
    restoreEnvironment ("TMPDIR", previousTmp);
    // Removed last, after the processor is gone and the environment restored.
    root.deleteRecursively();
}

BWManager& ModelFixture::manager()
{
    return owned->manager;
}

//==============================================================================
namespace
{
// Turns every logged JUCE assertion into a failure of the running test, unless the test
// said it expects one. Installed for the whole ui test run by the environment below.
class AssertionLogger : public juce::Logger
{
public:
    // A depth count, so nested expecting scopes each keep assertions from failing; caught only
    // grows.
    std::atomic<int> expecting { 0 };
    std::atomic<int> caught { 0 };

protected:
    void logMessage (const juce::String& message) override
    {
        {
            // Serialises whole lines on stderr when several threads log at once.
            const std::lock_guard<std::mutex> lock (outputMutex);
            std::cerr << message << std::endl;
        }

        // Only lines naming a JUCE assertion take part; other log lines are just echoed.
        if (! message.contains ("JUCE Assertion failure"))
            return;

        if (expecting.load() > 0)
            caught.fetch_add (1);
        else
            ADD_FAILURE() << message;
    }

private:
    std::mutex outputMutex;
};

AssertionLogger& assertionLogger()
{
    // Built on first use and shared by the environment and both scope classes.
    static AssertionLogger logger;
    return logger;
}

class AssertionLoggerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce::Logger::setCurrentLogger (&assertionLogger()); }
    void TearDown() override { juce::Logger::setCurrentLogger (nullptr); }
};

// Registered during static initialisation; Google Test owns the environment and runs SetUp before
// the first test.
[[maybe_unused]] auto* const assertionEnvironment =
    ::testing::AddGlobalTestEnvironment (new AssertionLoggerEnvironment);
} // namespace

// The snapshot makes caught() count only assertions logged while this scope lives, from any thread
// and under any scope.
ExpectJuceAssertion::ExpectJuceAssertion() : before (assertionLogger().caught.load())
{
    assertionLogger().expecting.fetch_add (1);
}

ExpectJuceAssertion::~ExpectJuceAssertion()
{
    assertionLogger().expecting.fetch_sub (1);
    // Decremented first, so an assertion logged after this point fails the test again.
    EXPECT_GT (caught(), 0) << "the code was expected to raise a JUCE assertion and raised none";
}

int ExpectJuceAssertion::caught() const noexcept
{
    return assertionLogger().caught.load() - before;
}

AllowJuceAssertions::AllowJuceAssertions() : before (assertionLogger().caught.load())
{
    assertionLogger().expecting.fetch_add (1);
}

AllowJuceAssertions::~AllowJuceAssertions()
{
    assertionLogger().expecting.fetch_sub (1);
}

int AllowJuceAssertions::caught() const noexcept
{
    return assertionLogger().caught.load() - before;
}

} // namespace uitest
