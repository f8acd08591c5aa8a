#include "XClient.h"

#include <X11/Xlib.h>

#include <cstdlib>

Display* xclient::openOwnDisplay()
{
    // Xlib would fall back on a default display; with none named there is none to use.
    const char* name = std::getenv ("DISPLAY");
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
    XSendEvent (display, to, False, NoEventMask, &message);
    XFlush (display);
}

unsigned long xclient::parentWindow (Display* display, unsigned long window, unsigned long& root)
{
    Window rootWindow = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &rootWindow, &parent, &children, &count) == 0)
        return None;
    if (children != nullptr)
        XFree (children);
    root = rootWindow;
    return parent;
}
