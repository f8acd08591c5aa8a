// The X headers come in through the framework's own switch, before anything else includes it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// Xlib defines None and Bool as macros; the test framework has names of its own for both.
#undef None
#undef Bool

#include "UiHarness.h"
#include "XClient.h"
#include "XTestInput.h"

#include "ui/kit/BWHostKeyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace foreign_windows_window_test
{

// The toolkit's own X requests that name a window of another client (the walk up from the X
// input focus, a drop target under the pointer, a drop's source, a clipboard request's window)
// while that window is destroyed in between: the error must never reach the process's X error
// handler, which in a host is the host's, and in GTK hosts ends the program. This test run's
// handler fails the test on any error, as such a host would end.

namespace
{
constexpr ::Window noWindow = 0;

using QueryTree = decltype (juce::X11Symbols::xQueryTree);
using QueryPointer = decltype (juce::X11Symbols::xQueryPointer);
using ListProperties = decltype (juce::X11Symbols::xListProperties);
using GetWindowProperty = decltype (juce::X11Symbols::xGetWindowProperty);
using SendEvent = decltype (juce::X11Symbols::xSendEvent);
using ChangeProperty = decltype (juce::X11Symbols::xChangeProperty);
using GetInputFocus = decltype (juce::X11Symbols::xGetInputFocus);

// Another client's window destroyed at a chosen point of the toolkit's own requests: entries of
// the test's own in the toolkit's table, around the ones there. At that point the other client
// destroys `victim` and waits until the server has done it; every request of the toolkit that
// names the victim from then on is counted.
struct WindowGoesMidway
{
    enum class At
    {
        focusFound, // the toolkit asked where the input focus is, and it is on one of `triggers`: that one goes
        stepUp,     // then asked for the window that one sits in: the window it sits in goes
        stepDown,   // the toolkit asked which window under the pointer is in the one it asked of, and it is the first
                    // of `triggers`: that one goes
        testSays    // the test calls goNow itself, for `victim`
    };

    static inline ::Display* client = nullptr;
    static inline At at = At::testSays;
    static inline std::vector<::Window> triggers;
    static inline ::Window focusSeen = noWindow, victim = noWindow;
    static inline bool gone = false;
    static inline int requestsOnIt = 0;

    static inline GetInputFocus getInputFocus = nullptr;
    static inline QueryTree queryTree = nullptr;
    static inline QueryPointer queryPointer = nullptr;
    static inline ListProperties listProperties = nullptr;
    static inline GetWindowProperty getWindowProperty = nullptr;
    static inline SendEvent sendEvent = nullptr;
    static inline ChangeProperty changeProperty = nullptr;

    WindowGoesMidway (::Display* otherClient, At point, std::vector<::Window> triggerWindows, ::Window victimWindow = noWindow)
    {
        client = otherClient;
        at = point;
        triggers = std::move (triggerWindows);
        focusSeen = noWindow;
        victim = victimWindow;
        gone = false;
        requestsOnIt = 0;

        auto& s = *juce::X11Symbols::getInstance();
        getInputFocus = std::exchange (s.xGetInputFocus, onGetInputFocus);
        queryTree = std::exchange (s.xQueryTree, onQueryTree);
        queryPointer = std::exchange (s.xQueryPointer, onQueryPointer);
        listProperties = std::exchange (s.xListProperties, onListProperties);
        getWindowProperty = std::exchange (s.xGetWindowProperty, onGetWindowProperty);
        sendEvent = std::exchange (s.xSendEvent, onSendEvent);
        changeProperty = std::exchange (s.xChangeProperty, onChangeProperty);
    }

    ~WindowGoesMidway()
    {
        auto& s = *juce::X11Symbols::getInstance();
        s.xGetInputFocus = getInputFocus;
        s.xQueryTree = queryTree;
        s.xQueryPointer = queryPointer;
        s.xListProperties = listProperties;
        s.xGetWindowProperty = getWindowProperty;
        s.xSendEvent = sendEvent;
        s.xChangeProperty = changeProperty;
    }

    // A window destroyed right now, as a window manager or a host destroys one: nothing of the
    // plug-in's process knows of it until it asks.
    static void destroyNow (::Window w)
    {
        XDestroyWindow (client, w);
        XSync (client, False);
    }

    static void goNow()
    {
        if (! gone && victim != noWindow)
        {
            gone = true;
            destroyNow (victim);
        }
    }

    static bool isTrigger (::Window w) { return w != noWindow && std::find (triggers.begin(), triggers.end(), w) != triggers.end(); }

    static void count (::Window w) { requestsOnIt += gone && w == victim ? 1 : 0; }

    static void onGetInputFocus (::Display* d, ::Window* focus, int* revert)
    {
        getInputFocus (d, focus, revert);
        if (gone || ! isTrigger (*focus))
            return;
        focusSeen = *focus;
        if (at == At::focusFound)
        {
            victim = *focus;
            goNow();
        }
    }

    static Status onQueryTree (::Display* d, ::Window w, ::Window* root, ::Window* parent, ::Window** children, unsigned int* n)
    {
        count (w);
        const auto result = queryTree (d, w, root, parent, children, n);
        if (at == At::stepUp && result != 0 && w == focusSeen && ! gone)
        {
            victim = *parent;
            goNow();
        }
        return result;
    }

    static int onQueryPointer (::Display* d, ::Window w, ::Window* root, ::Window* child, int* rx, int* ry, int* x, int* y,
                               unsigned int* mask)
    {
        count (w);
        const auto result = queryPointer (d, w, root, child, rx, ry, x, y, mask);
        if (at == At::stepDown && result && ! triggers.empty() && *child == triggers.front())
        {
            victim = *child;
            goNow();
        }
        return result;
    }

    static Atom* onListProperties (::Display* d, ::Window w, int* n)
    {
        count (w);
        return listProperties (d, w, n);
    }

    static int onGetWindowProperty (::Display* d, ::Window w, Atom p, long o, long l, int del, Atom t, Atom* typeOut,
                                    int* af, unsigned long* n, unsigned long* left, unsigned char** data)
    {
        count (w);
        return getWindowProperty (d, w, p, o, l, del, t, typeOut, af, n, left, data);
    }

    static Status onSendEvent (::Display* d, ::Window w, int propagate, long mask, XEvent* e)
    {
        count (w);
        return sendEvent (d, w, propagate, mask, e);
    }

    static void onChangeProperty (::Display* d, ::Window w, Atom p, Atom t, int f, int mode, const unsigned char* data, int n)
    {
        count (w);
        changeProperty (d, w, p, t, f, mode, data, n);
    }
};

class ForeignWindowsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        other = xclient::openOwnDisplay();
        ASSERT_NE (other, nullptr);
        // Run again under a window manager (tests/ui/support/under_openbox.sh), which puts frames
        // of its own between the other client's windows and the root.
        windowManager = std::getenv ("TUNEHIVE_TEST_WINDOW_MANAGER") != nullptr;
        if (windowManager)
        {
            // Its windows are shown only once the manager handles requests, not merely holds
            // the screen (see awaitWindowManager).
            const auto failure = xclient::awaitWindowManager (other);
            ASSERT_TRUE (failure.empty()) << failure;
        }
        content.setSize (300, 200);
        window = std::make_unique<uitest::HarnessWindow> ("Guarded", content);
        ASSERT_TRUE (window->waitUntilReady());
        guard = std::make_unique<BWHostKeyboard> (content);
        display = juce::XWindowSystem::getInstance()->getDisplay();
        errorsBefore = uitest::xErrorCount();
    }

    void TearDown() override
    {
        if (other != nullptr)
            XCloseDisplay (other);
        guard.reset();
        window.reset();
        uitest::flushMessages();
    }

    // The window that holds the X input focus, as a client sees it.
    static ::Window focusOf (::Display* client)
    {
        ::Window focus = noWindow;
        int revert = 0;
        XGetInputFocus (client, &focus, &revert);
        return focus;
    }

    // A window of the other client, shown unless said otherwise.
    ::Window makeWindow (::Window parent = noWindow, int x = 700, int y = 500, bool shown = true)
    {
        const auto w = XCreateSimpleWindow (other, parent != noWindow ? parent : DefaultRootWindow (other), x, y, 160, 120, 0, 0, 0);
        if (shown)
            show (w);
        XSync (other, False);
        return w;
    }

    void show (::Window w)
    {
        XMapWindow (other, w);
        EXPECT_TRUE (uitest::pumpUntil ([&]
        {
            XWindowAttributes attributes {};
            return XGetWindowAttributes (other, w, &attributes) != 0 && attributes.map_state == IsViewable;
        })) << "the other client's window never showed";
    }

    // The real pointer on a point of one of the other client's windows.
    void pointAt (uitest::XTestInput& x, ::Window w, int dx, int dy) const
    {
        ::Window unused = 0;
        int left = 0, top = 0;
        XTranslateCoordinates (other, w, DefaultRootWindow (other), 0, 0, &left, &top, &unused);
        x.moveTo (left + dx, top + dy);
        x.sync();
    }

    ::Window guardedWindow() const { return (::Window) window->getPeer()->getNativeHandle(); }

    Atom atom (const char* name) const { return XInternAtom (other, name, False); }

    juce::Component content;
    std::unique_ptr<uitest::HarnessWindow> window;
    std::unique_ptr<BWHostKeyboard> guard;
    ::Display* display = nullptr; // the toolkit's
    ::Display* other = nullptr;   // another client: a host's dialog, a window manager, a drag's other end
    bool windowManager = false;
    int errorsBefore = 0;
};

// The six calls as Xlib makes them, or as the toolkit's table has them now.
struct Calls
{
    QueryTree queryTree;
    QueryPointer queryPointer;
    ListProperties listProperties;
    GetWindowProperty getWindowProperty;
    SendEvent sendEvent;
    ChangeProperty changeProperty;
};

Calls xlibCalls()
{
    return { XQueryTree, XQueryPointer, XListProperties, XGetWindowProperty, XSendEvent,
             [] (::Display* d, ::Window w, Atom p, Atom t, int f, int mode, const unsigned char* data, int n)
             { XChangeProperty (d, w, p, t, f, mode, data, n); } };
}

Calls toolkitCalls()
{
    const auto& s = *juce::X11Symbols::getInstance();
    return { s.xQueryTree, s.xQueryPointer, s.xListProperties, s.xGetWindowProperty, s.xSendEvent, s.xChangeProperty };
}

std::string bytes (const unsigned char* data, size_t n)
{
    std::ostringstream out;
    for (size_t i = 0; i < n; ++i)
        out << std::hex << (int) data[i] << ' ';
    return out.str();
}

// What a property read answers, data and the zero byte after it included.
std::string readProperty (const Calls& calls, ::Display* d, ::Window w, Atom property, long offset, long length, bool remove,
                          Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    const auto result = calls.getWindowProperty (d, w, property, offset, length, remove ? 1 : 0, type, &actualType, &format,
                                                 &n, &left, &data);
    const size_t width = format == 8 ? 1 : format == 16 ? sizeof (short) : format == 32 ? sizeof (long) : 0;
    std::ostringstream out;
    out << "result " << result << " type " << actualType << " format " << format << " items " << n << " left " << left
        << (data == nullptr ? " no data" : " data " + bytes (data, n * width + 1));
    XFree (data);
    return out.str();
}
} // namespace

// On windows that are there, each of the toolkit's routed calls answers as Xlib's own does. What
// the routed XSendEvent delivers is read where it arrives: the clipboard's answer below, and the
// drag messages of the drag and drop window tests.
TEST_F (ForeignWindowsWindow, TheToolkitsCallsAnswerAsXlibsOnWindowsThatAreThere)
{
    const auto parent = makeWindow();
    const auto first = makeWindow (parent, 10, 10);
    const auto second = makeWindow (parent, 40, 30);
    const auto string = atom ("TUNEHIVE_STRING"), shorts = atom ("TUNEHIVE_SHORTS"), longs = atom ("TUNEHIVE_LONGS");
    XChangeProperty (other, first, string, XA_STRING, 8, PropModeReplace, (const unsigned char*) "chord", 5);
    const short shortItems[] = { 7, -2, 300 };
    XChangeProperty (other, first, shorts, XA_INTEGER, 16, PropModeReplace, (const unsigned char*) shortItems, 3);
    // One item with the top bit set: Xlib widens 32-bit items into longs with their sign.
    const long longItems[] = { 5, (long) 0x80000001u, 42 };
    XChangeProperty (other, first, longs, XA_CARDINAL, 32, PropModeReplace, (const unsigned char*) longItems, 3);
    XSync (other, False);
    {
        // The pointer on the parent's second child stays put while both answer.
        uitest::XTestInput x;
        ASSERT_TRUE (x.available());
        pointAt (x, parent, 50, 40);
    }

    // A fresh window of the other client, with one string property, for the calls that change it.
    const auto freshWindow = [this, string]
    {
        const auto w = makeWindow (noWindow, 0, 0, false);
        XChangeProperty (other, w, string, XA_STRING, 8, PropModeReplace, (const unsigned char*) "abc", 3);
        XSync (other, False);
        return w;
    };
    const struct
    {
        const char* what;
        std::function<std::string (const Calls&)> call;
    } cases[] = {
        { "the tree under a window with two children", [&] (const Calls& c)
          {
              ::Window root = 0, up = 0, *children = nullptr;
              unsigned int n = 99;
              const auto result = c.queryTree (display, parent, &root, &up, &children, &n);
              std::ostringstream out;
              out << result << ' ' << root << ' ' << up << ' ' << n;
              for (unsigned int i = 0; i < n; ++i)
                  out << ' ' << children[i];
              XFree (children);
              return out.str();
          } },
        { "the tree under a window with none", [&] (const Calls& c)
          {
              ::Window root = 0, up = 0, *children = nullptr;
              unsigned int n = 99;
              const auto result = c.queryTree (display, first, &root, &up, &children, &n);
              return std::to_string (result) + ' ' + std::to_string (root) + ' ' + std::to_string (up) + ' ' + std::to_string (n)
                   + (children == nullptr ? " no list" : " a list");
          } },
        { "the pointer over a window", [&] (const Calls& c)
          {
              ::Window root = 0, child = 0;
              int rx = 0, ry = 0, x = 0, y = 0;
              unsigned int mask = 0;
              const auto result = c.queryPointer (display, parent, &root, &child, &rx, &ry, &x, &y, &mask);
              std::ostringstream out;
              out << result << ' ' << root << ' ' << child << ' ' << rx << ' ' << ry << ' ' << x << ' ' << y << ' ' << mask;
              return out.str();
          } },
        { "a window's properties", [&] (const Calls& c)
          {
              int n = -1;
              auto* atoms = c.listProperties (display, first, &n);
              std::vector<Atom> list (atoms, atoms + std::max (n, 0));
              XFree (atoms);
              std::sort (list.begin(), list.end());
              std::ostringstream out;
              out << n;
              for (auto a : list)
                  out << ' ' << a;
              return out.str();
          } },
        { "a window without properties", [&] (const Calls& c)
          {
              int n = -1;
              auto* atoms = c.listProperties (display, second, &n);
              const auto answer = std::to_string (n) + (atoms == nullptr ? " no list" : " a list");
              XFree (atoms);
              return answer;
          } },
        { "an 8-bit property", [&] (const Calls& c) { return readProperty (c, display, first, string, 0, 100, false, AnyPropertyType); } },
        { "a 16-bit property", [&] (const Calls& c) { return readProperty (c, display, first, shorts, 0, 100, false, AnyPropertyType); } },
        { "a 32-bit property", [&] (const Calls& c) { return readProperty (c, display, first, longs, 0, 100, false, AnyPropertyType); } },
        { "part of a property", [&] (const Calls& c) { return readProperty (c, display, first, longs, 1, 1, false, XA_CARDINAL); } },
        { "a property of another type than asked", [&] (const Calls& c) { return readProperty (c, display, first, string, 0, 100, false, XA_ATOM); } },
        { "a property the window does not have", [&] (const Calls& c) { return readProperty (c, display, second, string, 0, 100, false, AnyPropertyType); } },
        { "a property read and deleted", [&] (const Calls& c)
          {
              const auto w = freshWindow();
              const auto answer = readProperty (c, display, w, string, 0, 100, true, AnyPropertyType);
              XSync (display, False);
              return answer + " then " + readProperty (xlibCalls(), other, w, string, 0, 100, false, AnyPropertyType);
          } },
        { "8-bit items replaced and appended", [&] (const Calls& c)
          {
              const auto w = freshWindow();
              c.changeProperty (display, w, string, XA_STRING, 8, PropModeReplace, (const unsigned char*) "tune", 4);
              c.changeProperty (display, w, string, XA_STRING, 8, PropModeAppend, (const unsigned char*) "hive", 4);
              XSync (display, False);
              return readProperty (xlibCalls(), other, w, string, 0, 100, false, AnyPropertyType);
          } },
        { "16-bit items", [&] (const Calls& c)
          {
              const auto w = freshWindow();
              c.changeProperty (display, w, shorts, XA_INTEGER, 16, PropModeReplace, (const unsigned char*) shortItems, 3);
              XSync (display, False);
              return readProperty (xlibCalls(), other, w, shorts, 0, 100, false, AnyPropertyType);
          } },
        { "32-bit items, from longs, replaced and prepended", [&] (const Calls& c)
          {
              const auto w = freshWindow();
              const long more[] = { -1 };
              c.changeProperty (display, w, longs, XA_CARDINAL, 32, PropModeReplace, (const unsigned char*) longItems, 3);
              c.changeProperty (display, w, longs, XA_CARDINAL, 32, PropModePrepend, (const unsigned char*) more, 1);
              XSync (display, False);
              return readProperty (xlibCalls(), other, w, longs, 0, 100, false, AnyPropertyType);
          } },
    };

    const auto xlib = xlibCalls();
    const auto toolkit = toolkitCalls();
    ASSERT_NE (toolkit.queryTree, xlib.queryTree) << "the toolkit's calls are Xlib's own";
    for (const auto& c : cases)
    {
        const auto expected = c.call (xlib);
        EXPECT_EQ (c.call (toolkit), expected) << c.what;
    }
    EXPECT_EQ (uitest::xErrorCount(), errorsBefore);
}

// On a window that has gone, each answers as Xlib's failed call does, and its error reaches no
// handler. A walk down from a window gone ends there: the toolkit reads the child without
// checking the answer.
TEST_F (ForeignWindowsWindow, OnAWindowGoneTheToolkitsCallsAnswerAsFailedCallsAndNoErrorReachesTheHandler)
{
    const auto gone = makeWindow();
    XDestroyWindow (other, gone);
    XSync (other, False);
    const auto toolkit = toolkitCalls();

    ::Window root = 1, parent = 1, child = 1, *children = nullptr;
    unsigned int n = 0;
    EXPECT_EQ (toolkit.queryTree (display, gone, &root, &parent, &children, &n), 0);
    EXPECT_EQ (children, nullptr);

    int x = 0, y = 0;
    unsigned int mask = 0;
    EXPECT_FALSE (toolkit.queryPointer (display, gone, &root, &child, &x, &y, &x, &y, &mask));
    EXPECT_EQ (child, noWindow);

    int count = -1;
    EXPECT_EQ (toolkit.listProperties (display, gone, &count), nullptr);
    EXPECT_EQ (count, 0);

    Atom type = 1;
    int format = 1;
    unsigned long items = 1, left = 1;
    unsigned char* data = nullptr;
    EXPECT_NE (toolkit.getWindowProperty (display, gone, XA_WM_NAME, 0, 10, 0, AnyPropertyType, &type, &format, &items, &left, &data),
               Success);
    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (items, 0u);

    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = gone;
    message.xclient.format = 32;
    EXPECT_EQ (toolkit.sendEvent (display, gone, 0, NoEventMask, &message), 0);

    toolkit.changeProperty (display, gone, XA_WM_NAME, XA_STRING, 8, PropModeReplace, (const unsigned char*) "x", 1);

    // The toolkit's connection goes on as before.
    XSync (display, False);
    EXPECT_EQ (uitest::xErrorCount(), errorsBefore);
}

// The walk up from the X input focus, at the guarded window's FocusOut when another client's
// window takes the focus: that window, or one it sits in, is destroyed between two of the
// toolkit's requests, as a host's dialog or a window manager's frame goes while the musician
// switches windows.
TEST_F (ForeignWindowsWindow, AWindowNearTheFocusGoneInTheMiddleOfTheFocusWalkPutsNoErrorInFrontOfTheHandler)
{
    const struct
    {
        const char* what;
        WindowGoesMidway::At at;
    } cases[] = {
        { "the focus window, between the question where the focus is and the first step up", WindowGoesMidway::At::focusFound },
        // Under a window manager, its frame around the dialog, as frames go when windows close.
        { "the window the focus window sits in, after the first step up", WindowGoesMidway::At::stepUp },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Another client's dialog and a field in it, open, and the guarded window holding the focus
        // again (a window manager focuses a window as it opens).
        const auto dialog = makeWindow (noWindow, 700, 500);
        const auto field = makeWindow (dialog, 20, 20);
        // A window manager focuses the dialog as it opens, which can come a moment after the
        // dialog shows: the guarded window takes the focus back once that has happened, or the
        // window manager's late focus change would take it away before the walk the test watches.
        if (windowManager)
        {
            ASSERT_TRUE (uitest::pumpUntil ([&] { return focusOf (other) == dialog; })) << "the window manager never focused the dialog";
        }
        ASSERT_TRUE (window->waitUntilReady());

        // The other client moves the focus to its own window, as a host does when a dialog of its
        // own takes the keys; under a window manager to the dialog it manages (a window manager
        // takes the focus back from a window inside a client's when that client did not have it).
        WindowGoesMidway midway (other, c.at, { field, dialog });
        XSetInputFocus (other, windowManager ? dialog : field, RevertToParent, CurrentTime);
        XSync (other, False);
        EXPECT_TRUE (uitest::pumpUntil ([] { return WindowGoesMidway::requestsOnIt > 0; }))
            << (WindowGoesMidway::gone ? "the toolkit asked nothing more of the window gone" : "the walk never reached the window");
        EXPECT_TRUE (uitest::flushMessages());

        // What is left of the other client's windows goes with its connection.
        XCloseDisplay (other);
        other = xclient::openOwnDisplay();
        ASSERT_NE (other, nullptr);
    }
    EXPECT_EQ (uitest::xErrorCount(), errorsBefore);
}

// Another program asks for the clipboard the plug-in owns, and its window has gone by the time
// the toolkit answers (a program that asked and quit). The rule holds also once the last editor
// has closed: the toolkit answers the clipboard for as long as the plug-in is loaded.
TEST_F (ForeignWindowsWindow, AClipboardRequestFromAWindowGoneMeanwhilePutsNoErrorInFrontOfTheHandler)
{
    for (const bool editorOpen : { true, false })
    {
        SCOPED_TRACE (editorOpen ? "with an editor open" : "after the last editor closed");
        if (! editorOpen)
        {
            guard.reset();
            window.reset();
            ASSERT_TRUE (uitest::flushMessages());
        }
        juce::SystemClipboard::copyTextToClipboard ("Dm7 G7 Cmaj7");
        // The toolkit's claim on the clipboard reaches the server before anyone asks.
        XSync (display, False);

        const auto clipboard = atom ("CLIPBOARD"), text = atom ("UTF8_STRING"), into = atom ("TUNEHIVE_PASTE");
        const auto gone = makeWindow (noWindow, 0, 0, false);
        WindowGoesMidway midway (other, WindowGoesMidway::At::testSays, {}, gone);
        XConvertSelection (other, clipboard, text, into, gone, CurrentTime);
        WindowGoesMidway::goNow();

        // A second request, from a window still there: the toolkit answers in order, so once this
        // answer is in, the first request has been answered too.
        const auto asker = makeWindow (noWindow, 0, 0, false);
        XConvertSelection (other, clipboard, text, into, asker, CurrentTime);
        XSync (other, False);
        XEvent answer {};
        ASSERT_TRUE (uitest::pumpUntil ([&]
        {
            XSync (other, False);
            return XCheckTypedWindowEvent (other, asker, SelectionNotify, &answer) != 0;
        }));
        EXPECT_EQ (WindowGoesMidway::requestsOnIt, 2) << "the text and the answer, on the window gone";
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, left = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ (XGetWindowProperty (other, asker, into, 0, 100, False, AnyPropertyType, &type, &format, &n, &left, &data), Success);
        EXPECT_EQ (std::string ((const char*) data, n), "Dm7 G7 Cmaj7");
        XFree (data);
    }
    EXPECT_EQ (uitest::xErrorCount(), errorsBefore);
}

// A file dragged over the guarded window from another program that quits before the toolkit
// has read the drag's types and answered: both requests name the source's window, gone.
TEST_F (ForeignWindowsWindow, ADropWhoseSourceWentMeanwhilePutsNoErrorInFrontOfTheHandler)
{
    const auto enter = atom ("XdndEnter"), status = atom ("XdndStatus"), leave = atom ("XdndLeave"), uris = atom ("text/uri-list");
    // The toolkit speaks version 3; bit 0: more types than the message holds, in the source's XdndTypeList.
    const long withTypeList = (3L << 24) | 1;

    const auto gone = makeWindow (noWindow, 0, 0, false);
    WindowGoesMidway midway (other, WindowGoesMidway::At::testSays, {}, gone);
    xclient::sendMessage (other, guardedWindow(), gone, enter, withTypeList, (long) uris, 0, 0);
    WindowGoesMidway::goNow();

    // A drag from a source still there: its status comes back once the first has been handled.
    const auto source = makeWindow (noWindow, 0, 0, false);
    xclient::sendMessage (other, guardedWindow(), source, enter, 3L << 24, (long) uris, 0, 0);
    XEvent answer {};
    ASSERT_TRUE (uitest::pumpUntil ([&]
    {
        XSync (other, False);
        return XCheckTypedWindowEvent (other, source, ClientMessage, &answer) != 0;
    }));
    EXPECT_EQ (answer.xclient.message_type, status);
    xclient::sendMessage (other, guardedWindow(), source, leave, 0, 0, 0, 0);
    EXPECT_TRUE (uitest::flushMessages());

    EXPECT_GE (WindowGoesMidway::requestsOnIt, 2) << "the type list and the status, from and to the window gone";
    EXPECT_EQ (uitest::xErrorCount(), errorsBefore);
}

// A MIDI file dragged out of the editor: the toolkit looks for a drop target down the windows
// under the pointer, and the window under it goes between two of those requests (a tooltip of
// another program, say). The search ends there, and the drag ends as usual at the release.
TEST_F (ForeignWindowsWindow, ADragOutWhoseWindowUnderThePointerGoesMidwayPutsNoErrorInFrontOfTheHandler)
{
    const auto underThePointer = makeWindow (noWindow, 700, 500);
    uitest::XTestInput x;
    ASSERT_TRUE (x.available());
    pointAt (x, underThePointer, 80, 60);

    const auto file = juce::File::createTempFile (".mid");
    ASSERT_TRUE (file.replaceWithText ("MThd"));
    bool ended = false;
    {
        WindowGoesMidway midway (other, WindowGoesMidway::At::stepDown, { underThePointer });
        ASSERT_TRUE (juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, &content,
                                                                                  [&ended] { ended = true; }));
        EXPECT_TRUE (WindowGoesMidway::gone) << "the search never reached the window under the pointer";
        EXPECT_GE (WindowGoesMidway::requestsOnIt, 1);
        x.buttonDown();
        x.buttonUp();
        EXPECT_TRUE (uitest::pumpUntil ([&ended] { return ended; }));
    }
    file.deleteFile();
    EXPECT_EQ (uitest::xErrorCount(), errorsBefore);
}

// Not another client's window: the harness's own wait for a window to come up, here because this
// file is the one that speaks X. The framework gives a window the keyboard focus only while it
// handles the report that the window got the X focus, and only if the window shows at that
// moment. A report handled while it could not take the focus (under a window manager that is
// still mapping it, or whose focus moved on and back between the framework's two questions)
// leaves the window with the X focus, no component focused and the window never active; the
// next report to mend it comes only once the focus has left. Here the moment is made by
// marking the window iconic while the report is handled.
TEST (HarnessFocusWindow, AFocusReportHandledWhileTheWindowCouldNotTakeTheFocusStillEndsReady)
{
    UITEST_REQUIRE_DISPLAY();
    juce::Component content;
    content.setSize (200, 120);
    uitest::HarnessWindow window ("Focus", content);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = [&window] { return (::Window) window.getPeer()->getNativeHandle(); };
    ASSERT_TRUE (window.waitUntilReady());

    BWQueuedEventPump queued;
    const auto handleEventsSoFar = [&]
    {
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync (display, False);
        }
        queued.pump();
        uitest::flushMessages();
    };
    // On a display without a window manager the window took the focus as it opened: take it
    // away, from the window system and from the framework, until the window is no longer active.
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSetInputFocus (display, noWindow, RevertToParent, CurrentTime);
    }
    handleEventsSoFar();
    juce::Component::unfocusAllComponents();
    ASSERT_TRUE (uitest::pumpUntil ([&window] { return ! window.isActiveWindow(); }));

    const auto wmState = XInternAtom (display, "WM_STATE", False);
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const long iconic[] = { IconicState, 0 };
        XChangeProperty (display, handle(), wmState, wmState, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (iconic), 2);
        XSetInputFocus (display, handle(), RevertToParent, CurrentTime);
    }
    handleEventsSoFar();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XDeleteProperty (display, handle(), wmState);
    }
    handleEventsSoFar();

    ASSERT_TRUE (window.getPeer()->isFocused());
    ASSERT_TRUE (window.isShowing());
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr) << "the report found the window able to take the focus";
    EXPECT_TRUE (window.waitUntilReady());
    EXPECT_TRUE (window.isActiveWindow());
}
} // namespace foreign_windows_window_test
