/*
 * Drives real keyboard and pointer input through the X server's XTEST extension, and turns Xlib
 * errors into test failures. A global gtest environment installs recordXError before the first
 * test, so each error is counted and reported against the test running at the time, and
 * xErrorCount gives the total for the run. Each XTestInput request is followed by sync(), so the
 * server has handled it before the caller checks any result. keysDown and buttonsDown track what
 * is held so the destructor can release it, and every method does nothing when the constructor
 * kept no display.
 */
#include "XTestInput.h"

#include "XClient.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>

namespace uitest
{
namespace
{
// The header keeps the connection as void* so Xlib's macros stay out of it; this casts it back.
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

std::atomic<int> errors { 0 };

int recordXError (Display* display, XErrorEvent* event)
{
    errors.fetch_add (1);

    char text[128] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text));

    // current_test_info() is null outside a test, for example during environment set-up or
    // teardown, hence the fallback text.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ADD_FAILURE() << "X error in " << (test != nullptr ? std::string (test->test_suite_name()) + "." + test->name()
                                                        : std::string ("no running test"))
                  << ": " << text << " (request " << int (event->request_code) << "." << int (event->minor_code)
                  << ", resource 0x" << std::hex << event->resourceid << ")";
    // Returning instead of exiting lets the run continue past the error.
    return 0;
}

class XErrorEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { XSetErrorHandler (recordXError); }
};

// Registered during static initialisation, so the handler is in place before any test's SetUp
// runs; gtest owns the environment object.
[[maybe_unused]] auto* const xErrorEnvironment = ::testing::AddGlobalTestEnvironment (new XErrorEnvironment);
} // namespace

int xErrorCount() noexcept
{
    return errors.load();
}

XTestInput::XTestInput()
{
    auto* d = xclient::openOwnDisplay();
    if (d == nullptr)
        return;

    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTEST the connection is closed again and display stays null, so available() reports
    // false.
    if (! XTestQueryExtension (d, &event, &error, &major, &minor))
    {
        XCloseDisplay (d);
        return;
    }
    display = d;
}

XTestInput::~XTestInput()
{
    if (display == nullptr)
        return;

    // Iterates over copies because keyUp and buttonUp erase from the very sets being walked.
    for (const auto& keySymbol : std::set<std::string> (keysDown))
        keyUp (keySymbol);
    for (const int button : std::set<int> (buttonsDown))
        buttonUp (button);
    XCloseDisplay (asDisplay (display));
}

bool XTestInput::key (const std::string& keySymbol, bool down)
{
    if (display == nullptr)
        return false;

    const KeySym symbol = XStringToKeysym (keySymbol.c_str());
    // An unknown name gives NoSymbol, and a symbol with no key on this keyboard gives keycode 0;
    // either way nothing is sent or recorded.
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode (asDisplay (display), symbol) : 0;
    if (code == 0)
        return false;

    XTestFakeKeyEvent (asDisplay (display), code, down ? True : False, CurrentTime);
    sync();
    // Held keys are stored by symbol name, so two keyDown("a") calls are recorded once and a
    // single keyUp clears them.
    if (down)
        keysDown.insert (keySymbol);
    else
        keysDown.erase (keySymbol);
    return true;
}

bool XTestInput::keyDown (const std::string& keySymbol) { return key (keySymbol, true); }
bool XTestInput::keyUp (const std::string& keySymbol) { return key (keySymbol, false); }

void XTestInput::moveTo (int x, int y)
{
    if (display == nullptr)
        return;
    XTestFakeMotionEvent (asDisplay (display), DefaultScreen (asDisplay (display)), x, y, CurrentTime);
    sync();
}

void XTestInput::buttonDown (int button)
{
    if (display == nullptr)
        return;
    XTestFakeButtonEvent (asDisplay (display), (unsigned) button, True, CurrentTime);
    sync();
    buttonsDown.insert (button);
}

void XTestInput::buttonUp (int button)
{
    if (display == nullptr)
        return;
    XTestFakeButtonEvent (asDisplay (display), (unsigned) button, False, CurrentTime);
    sync();
    buttonsDown.erase (button);
}

void XTestInput::grabPointer()
{
    if (display == nullptr)
        return;
    // With owner_events False, every press and release is reported to this connection and reaches
    // no other client's window until ungrabPointer or the connection closes.
    XGrabPointer (asDisplay (display), DefaultRootWindow (asDisplay (display)), False, ButtonPressMask | ButtonReleaseMask,
                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    sync();
}

void XTestInput::ungrabPointer()
{
    if (display == nullptr)
        return;
    XUngrabPointer (asDisplay (display), CurrentTime);
    sync();
}

void XTestInput::focusRootWindow()
{
    if (display == nullptr)
        return;
    focusWindow (DefaultRootWindow (asDisplay (display)));
}

void XTestInput::focusWindow (unsigned long window)
{
    if (display == nullptr)
        return;
    // RevertToParent: if the focused window becomes unviewable, the focus passes to its parent.
    XSetInputFocus (asDisplay (display), (Window) window, RevertToParent, CurrentTime);
    sync();
}

void XTestInput::sync()
{
    // False keeps events already queued on this connection rather than discarding them.
    if (display != nullptr)
        XSync (asDisplay (display), False);
}
} // namespace uitest
