#pragma once

// The view-test harness: drive real components as a user would, check them by colour probes
// and write pictures of them. How to use it is written down in docs/testing-views.md.

#include "ContactSheet.h"

#include "ui/shell/BWQueuedEventPump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BWProcessor;
class BWManager;

namespace uitest
{
//==============================================================================
// Pumps. A test never sleeps and never asserts on elapsed time: it runs the message loop in
// short slices until what it waits for has happened. The cap only keeps a broken test from
// hanging; reaching it is a failure.

constexpr int defaultPumpCapMs = 10000;

// Runs the message loop in short slices until condition() holds. False when the cap ran out.
bool pumpUntil (const std::function<bool()>& condition, int capMs = defaultPumpCapMs);

// Delivers every message posted so far (callAsync, repaints, async updates): posts a marker
// and pumps until the loop reaches it.
bool flushMessages (int capMs = defaultPumpCapMs);

// JUCE's popup menu ignores a release within a quarter second of its window's creation (it
// takes it for the release of the click that opened the menu). Called once a menu is seen
// showing, this lets that time pass counting from no earlier than the menu's creation, which
// on a loaded machine can come long after the click that asked for the menu.
bool waitPastMenuOpening();

// Moves every running desktop-animator slide to its final bounds and alpha at once.
void finishAnimations();

// Fires a timer's callback now, as its next tick would (value and signal timers, for one).
inline void fireTimer (juce::Timer& timer) { timer.timerCallback(); }

//==============================================================================
// Mouse and keys, first depth: calls straight into one component, with events built on the
// desktop's main mouse source. No hit test, capture or enter/exit; quick and display-free.
class DirectMouse
{
public:
    explicit DirectMouse (juce::Component& target);

    void press (juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<float> position);
    void release();
    void click (juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void doubleClick (juce::Point<float> position);
    void wheel (juce::Point<float> position, float deltaY, float deltaX = 0.0f);

private:
    juce::MouseEvent makeEvent (juce::Point<float> position, juce::ModifierKeys mods, int clicks, bool dragged) const;

    juce::Component& target;
    juce::ModifierKeys buttonsDown;
    juce::Point<float> downPosition, lastPosition;
    juce::Time downTime;
    bool dragged = false;
};

// Second depth: events fed through a window's peer, so hit tests, mouse capture, enter and
// exit, focus on click and double-click detection run as for a user. Positions are in the
// local coordinates of the component given; every event carries an explicit time from the
// harness's own clock, which only moves when the test says so.
class PeerInput
{
public:
    explicit PeerInput (juce::Component& componentOnAWindow);

    // Positions relative to `relativeTo`, which must be shown on the same window.
    void moveTo (juce::Component& relativeTo, juce::Point<float> position);
    void press (juce::Component& relativeTo, juce::Point<float> position,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    // Moves by (dx, dy) from the last position in `steps` equal drag events, 10 ms apart.
    void dragBy (float dx, float dy, int steps = 4);
    void release();
    void click (juce::Component& relativeTo, juce::Point<float> position,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void rightClick (juce::Component& relativeTo, juce::Point<float> position);
    // Two clicks `gapMs` apart on the harness clock (the default is inside JUCE's
    // double-click time, so the second mouse-down counts two clicks).
    void doubleClick (juce::Component& relativeTo, juce::Point<float> position, int gapMs = 120);
    void wheel (juce::Component& relativeTo, juce::Point<float> position, float deltaY);

    // Sent to the focused component through the peer, as the window system would.
    bool keyPress (const juce::KeyPress& key);
    // One key press per character.
    void type (const juce::String& text);

    void advanceClock (int ms) { now += ms; }
    juce::int64 clock() const noexcept { return now; }

private:
    juce::ComponentPeer& peer() const;
    juce::Point<float> toPeer (juce::Component& relativeTo, juce::Point<float> position) const;
    void send (juce::Point<float> peerPosition, juce::ModifierKeys mods);

    juce::Component::SafePointer<juce::Component> topLevel;
    juce::Point<float> last;
    juce::ModifierKeys buttonsDown;
    juce::int64 now;
};

//==============================================================================
// Pictures.

// Paints the component (and its children) into an image at scale 1.
juce::Image snapshot (juce::Component& component);

// Where tests write their PNGs: screenshots/ in the build tree (never committed).
juce::File screenshotFolder();
// Writes the image as screenshots/<name>; returns the file (existing on success).
juce::File writeScreenshot (const juce::Image& image, const juce::String& name);

// True when every channel of `actual` is within `tolerance` of `expected` (alpha included).
bool coloursClose (juce::Colour actual, juce::Colour expected, int tolerance);

// The colour at (x, y) is `expected` within `tolerance`; the message names both colours.
::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 8);

// Share (0 to 1) of the pixels of `region` (clipped to the image) that are `colour` within
// `tolerance`.
float regionShare (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour, int tolerance = 8);

// True when some pixel of `region` is `colour` within `tolerance`.
bool regionContains (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour, int tolerance = 8);

//==============================================================================
// The harness window: a real top-level window (under Xvfb in CI) that shows one component,
// comes to the front with keyboard focus and is pumped until it is on screen. Needed for
// popup menus, focus, real key handling and drag and drop.

// False when there is no display to open windows on; window tests skip then.
bool haveDisplay();

#define UITEST_REQUIRE_DISPLAY()                                                        \
    do                                                                                  \
    {                                                                                   \
        if (! ::uitest::haveDisplay())                                                  \
            GTEST_SKIP() << "no display: run the window tests under xvfb-run";          \
    } while (false)

class HarnessWindow : public juce::DocumentWindow
{
public:
    // Shows `content` (not owned) at its current size below a title bar drawn by the
    // window's look, at the top left of the screen.
    HarnessWindow (const juce::String& title, juce::Component& content, juce::LookAndFeel* look = nullptr);
    ~HarnessWindow() override;

    // Pumps until the window is showing, in front and holds the keyboard focus, and the
    // framework has handled the window system's report that it got the focus.
    bool waitUntilReady (int capMs = defaultPumpCapMs);

    void closeButtonPressed() override {}

private:
    // The focus report of the window's own focus request is read off the connection by the
    // round trip that asks whether the window has the focus, and would wait in Xlib's queue
    // for the next bytes from the server. Handled late, in the middle of a test, it would make
    // the framework give the keyboard focus to the window, taking it from a field just opened.
    BWQueuedEventPump queuedEvents;

    JUCE_DECLARE_NON_COPYABLE (HarnessWindow)
};

//==============================================================================
// Hover asks the window system where the pointer is (a menu follows the real pointer on a
// timer of its own): this puts the real pointer on a point of a shown component while it
// lives, and parks it in the screen's bottom-right corner afterwards, however the test ends.
// The pointer reaches the point once the window system has moved it: wait for what the hover
// does before checking it.
class RealPointerOn
{
public:
    RealPointerOn (juce::Component& component, juce::Point<int> position);
    ~RealPointerOn();

    JUCE_DECLARE_NON_COPYABLE (RealPointerOn)
};

//==============================================================================
// Sets an environment variable while it lives and gives it back its earlier value (or unsets
// it) afterwards, so a test that changes one leaves it as the run had it.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* name, const juce::String& value);
    ~ScopedEnvironmentVariable();

private:
    std::string name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

//==============================================================================
// The model fixture: a real processor with its central model, living on fresh temporary
// folders set as XDG_DATA_HOME and TMPDIR while it exists; the folders are removed and the
// environment restored afterwards.
class ModelFixture
{
public:
    ModelFixture();
    ~ModelFixture();

    BWProcessor& processor() { return *owned; }
    BWManager& manager();

    juce::File dataHome() const { return root.getChildFile ("data"); }
    juce::File tempFolder() const { return root.getChildFile ("tmp"); }
    juce::File rootFolder() const { return root; }

private:
    juce::File root;
    std::optional<std::string> previousDataHome, previousTmp;
    std::unique_ptr<BWProcessor> owned;

    JUCE_DECLARE_NON_COPYABLE (ModelFixture)
};

//==============================================================================
// JUCE assertions fail ui tests. Debug builds log every jassert as a "JUCE Assertion failure"
// line through juce::Logger; the harness installs a logger for the whole ui test run that
// turns each such line into a test failure. A test that means to provoke one says so:
//
//     uitest::ExpectJuceAssertion expected;
//     ... code that asserts ...
//     (the scope's end fails the test if no assertion came)
class ExpectJuceAssertion
{
public:
    ExpectJuceAssertion();
    ~ExpectJuceAssertion();

    int caught() const noexcept;

private:
    int before;
    JUCE_DECLARE_NON_COPYABLE (ExpectJuceAssertion)
};

// Lets JUCE assertions pass without failing the test while it lives, from any thread, and
// requires none (release builds compile them out). Only for code that knowingly breaks a
// JUCE rule on purpose, say, building drawables on two threads at once to prove a cache's
// one-time initialisation; say why where it is used.
class AllowJuceAssertions
{
public:
    AllowJuceAssertions();
    ~AllowJuceAssertions();

    int caught() const noexcept;

private:
    int before;
    JUCE_DECLARE_NON_COPYABLE (AllowJuceAssertions)
};

// True in builds that log JUCE assertions (so a jassert can be caught at all).
constexpr bool juceAssertionsLogged =
#if JUCE_DEBUG || JUCE_LOG_ASSERTIONS
    true;
#else
    false;
#endif

} // namespace uitest
