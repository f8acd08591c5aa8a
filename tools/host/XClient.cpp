/*
 * Helpers for the tool's own X connections: they open one only when DISPLAY names a display, send
 * 32-bit client messages, ask for a window's parent, and check or wait for a window manager.
 * awaitWindowManager spends one wait bound across both of its phases. First it polls for an owner
 * of WM_Sn, then it waits for the manager's answer to a frame-extents request.
 */
#include "XClient.h"

#include "WaitBound.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

Display* xclient::openOwnDisplay()
{
    // Xlib would fall back on a default display; with none named there is none to use.
    const char* name = std::getenv ("DISPLAY");
    // An empty DISPLAY counts as none too; XOpenDisplay with null then reads the same variable.
    if (name == nullptr || *name == 0)
        return nullptr;
    return XOpenDisplay (nullptr);
}

void xclient::sendMessage (Display* display, unsigned long to, unsigned long from, unsigned long type, long l1, long l2,
                           long l3, long l4)
{
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.display = display;
    message.xclient.window = to;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    message.xclient.data.l[0] = (long) from;
    message.xclient.data.l[1] = l1;
    message.xclient.data.l[2] = l2;
    message.xclient.data.l[3] = l3;
    message.xclient.data.l[4] = l4;
    // With no event mask and no propagation, the X server delivers the message to the client that
    // created `to`.
    XSendEvent (display, to, False, NoEventMask, &message);
    XFlush (display);
}

unsigned long xclient::parentWindow (Display* display, unsigned long window, unsigned long& root)
{
    Window rootWindow = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns zero when it fails, for example for a window already destroyed; root is
    // then left unchanged.
    if (XQueryTree (display, window, &rootWindow, &parent, &children, &count) == 0)
        return None;
    if (children != nullptr)
        XFree (children);
    root = rootWindow;
    return parent;
}

bool xclient::windowManagerHoldsScreen (Display* display)
{
    // On screen 0 the selection is WM_S0; any owner is taken as a running manager.
    const auto selection = XInternAtom (display, ("WM_S" + std::to_string (DefaultScreen (display))).c_str(), False);
    return XGetSelectionOwner (display, selection) != None;
}

std::string xclient::awaitWindowManager (Display* display)
{
    const auto bound = std::chrono::milliseconds (waitbound::ms());
    const auto start = std::chrono::steady_clock::now();
    while (! windowManagerHoldsScreen (display))
    {
        // One start time covers both loops, so the second phase gets only what remains of the
        // bound.
        if (std::chrono::steady_clock::now() - start >= bound)
            return "no window manager came up on the display within " + std::to_string (waitbound::ms()) + " ms";
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    const Window root = DefaultRootWindow (display);
    XSetWindowAttributes attributes {};
    // A 1×1 input-only window that is never mapped; it serves only as the subject of the
    // frame-extents request.
    const Window probe = XCreateWindow (display, root, 0, 0, 1, 1, 0, 0, InputOnly, nullptr, 0, &attributes);
    const Atom request = XInternAtom (display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom (display, "_NET_FRAME_EXTENTS", False);
    const auto answered = [&] {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // A _NET_FRAME_EXTENTS property of any type counts as the answer.
        const bool found = XGetWindowProperty (display, probe, extents, 0, 4, False, AnyPropertyType, &type, &format,
                                               &items, &after, &data) == Success
                           && type != None;
        if (data != nullptr)
            XFree (data);
        return found;
    };
    std::string error;
    while (! answered())
    {
        if (std::chrono::steady_clock::now() - start >= bound)
        {
            error = "the window manager did not answer a request within " + std::to_string (waitbound::ms())
                    + " ms (it holds the screen, but its event loop did not set _NET_FRAME_EXTENTS)";
            break;
        }
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = probe;
        event.xclient.message_type = request;
        event.xclient.format = 32;
        // Sent to the root with the substructure masks so that it reaches the manager. XSync makes
        // sure the request has gone out before the sleep.
        XSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    // The probe is destroyed in both outcomes; an empty error means the manager answered.
    XDestroyWindow (display, probe);
    XSync (display, False);
    return error;
}
