#pragma once

// Real input through the X server's XTEST extension, for what JUCE only learns from the server
// itself: the state of the keyboard's keys (juce::KeyPress::isCurrentlyDown asks the server,
// so keys fed through the peer play no notes) and pointer grabs of drags to other windows.
// Events go to whatever the server routes them to: keys to the window holding the focus,
// pointer events to the window under the pointer. Kept free of JUCE's headers: Xlib's macros
// clash with JUCE's names.

#include <set>
#include <string>

namespace uitest
{
class XTestInput
{
public:
    // Opens a connection of its own to $DISPLAY; available() is false when there is no
    // display or it has no XTEST.
    XTestInput();
    // Lets go of every key and button still held, so a failed test leaves none down for the
    // next one.
    ~XTestInput();

    XTestInput (const XTestInput&) = delete;
    XTestInput& operator= (const XTestInput&) = delete;

    bool available() const noexcept { return display != nullptr; }

    // An X key symbol name ("a", "Return", "Escape"); false when the server has no key for it.
    bool keyDown (const std::string& keySymbol);
    bool keyUp (const std::string& keySymbol);

    // Screen coordinates.
    void moveTo (int x, int y);
    void buttonDown (int button = 1);
    void buttonUp (int button = 1);

    // The pointer grabbed by this connection, as a window manager holds a press until it has
    // moved the focus: presses reach no other client's window meanwhile. Closing lets it go.
    void grabPointer();
    void ungrabPointer();

    // The X input focus on the root window, where X puts it when the focused top-level goes.
    void focusRootWindow();
    // The X input focus on `window`, from this connection: as a host or a window manager sets it.
    void focusWindow (unsigned long window);

    // Waits until the server has processed every request sent so far.
    void sync();

private:
    bool key (const std::string& keySymbol, bool down);

    void* display = nullptr;
    std::set<std::string> keysDown;
    std::set<int> buttonsDown;
};

// X errors fail the running test instead of ending the run through Xlib's default handler:
// the handler, installed once before the first test, counts each error and reports it as a
// failure of the test that was running. The count covers the whole run.
int xErrorCount() noexcept;
} // namespace uitest
