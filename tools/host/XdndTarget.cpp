/*
 * Implements the drop target: the constructor maps a window marked XdndAware at version 5 on a
 * connection of its own, and pump() drains pending events without waiting. XdndEnter records the
 * sender as the source, and XdndPosition from that source is answered with an accepting
 * XdndStatus. XdndDrop adds an empty entry to received and asks for XdndSelection as
 * "text/uri-list". The SelectionNotify that follows fills that entry, sends XdndFinished and
 * forgets the source. requestRoundTrip shares the same queue, and its answer is told apart by its
 * target type.
 */
#include "XdndTarget.h"

#include "XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

Atom atom (Display* d, const char* name) { return XInternAtom (d, name, False); }

// Returns -1 for any character that is not a hex digit, so decodeFileUri keeps a '%' not followed
// by two hex digits as it stands.
int hexValue (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

XdndTarget::XdndTarget (int x, int y, int w, int h)
{
    auto* d = xclient::openOwnDisplay();
    if (d == nullptr)
        return;

    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0x303030;
    attributes.event_mask = PropertyChangeMask;
    // Depth and visual from the parent (CopyFromParent; the visual is a pointer).
    window = XCreateWindow (d, DefaultRootWindow (d), x, y, (unsigned) w, (unsigned) h, 0, CopyFromParent, InputOutput,
                            nullptr, CWBackPixel | CWEventMask, &attributes);

    // A long, because Xlib reads format-32 property data as an array of long.
    const long version = 5;
    XChangeProperty (d, window, atom (d, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&version), 1);
    XStoreName (d, window, "drop target");
    XMapRaised (d, window);
    XSync (d, False);
    // Set only once the window is mapped and synced, so ok() stays false and the destructor does
    // nothing when the connection could not be opened.
    display = d;
}

XdndTarget::~XdndTarget()
{
    if (display == nullptr)
        return;
    XDestroyWindow (asDisplay (display), window);
    XCloseDisplay (asDisplay (display));
}

std::string XdndTarget::decodeFileUri (const std::string& uri)
{
    const std::string prefix = "file://";
    if (uri.compare (0, prefix.size(), prefix) != 0)
        return {};

    std::string path;
    for (size_t i = prefix.size(); i < uri.size(); ++i)
    {
        if (uri[i] == '%' && i + 2 < uri.size() && hexValue (uri[i + 1]) >= 0 && hexValue (uri[i + 2]) >= 0)
        {
            path += static_cast<char> (hexValue (uri[i + 1]) * 16 + hexValue (uri[i + 2]));
            i += 2;
        }
        else
            path += uri[i];
    }
    // A host part ("file://host/path") is not a local file.
    return ! path.empty() && path[0] == '/' ? path : std::string();
}

bool XdndTarget::viewable() const
{
    if (display == nullptr)
        return false;
    XWindowAttributes state {};
    return XGetWindowAttributes (asDisplay (display), window, &state) != 0 && state.map_state == IsViewable;
}

void XdndTarget::sync()
{
    if (display != nullptr)
        XSync (asDisplay (display), False);
}

bool XdndTarget::requestRoundTrip()
{
    if (display == nullptr)
        return false;
    auto* d = asDisplay (display);
    const Atom selection = atom (d, "XdndSelection");
    if (XGetSelectionOwner (d, selection) == None)
        return false;
    roundTripPending = true;
    XConvertSelection (d, selection, atom (d, "TUNEHIVE_ROUND_TRIP"), atom (d, "TUNEHIVE_ROUND_TRIP"), window, CurrentTime);
    XFlush (d);
    return true;
}

void XdndTarget::pump()
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    const Atom enter = atom (d, "XdndEnter"), position = atom (d, "XdndPosition"), status = atom (d, "XdndStatus"),
               leave = atom (d, "XdndLeave"), drop = atom (d, "XdndDrop"), finishedAtom = atom (d, "XdndFinished"),
               copy = atom (d, "XdndActionCopy"), selection = atom (d, "XdndSelection"),
               uriList = atom (d, "text/uri-list"), property = atom (d, "TUNEHIVE_DROP"),
               roundTrip = atom (d, "TUNEHIVE_ROUND_TRIP");

    const auto send = [&] (Atom type, long l1, long l2, long l3, long l4)
    {
        xclient::sendMessage (d, source, window, type, l1, l2, l3, l4);
    };

    // XPending returns 0 once the queue is empty, which ends the loop, so pump never waits for an
    // event.
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        if (event.type == ClientMessage && event.xclient.window == window)
        {
            const auto type = event.xclient.message_type;
            const auto from = (unsigned long) event.xclient.data.l[0];

            // Any sender of XdndEnter becomes the source. The other messages are acted on only
            // when their data.l[0] names that window.
            if (type == enter)
                source = from;
            else if (type == position && from == source && source != 0)
            {
                // A status of 1 marks the drop as accepted, and a zero rectangle asks for a
                // message on each position.
                send (status, 1, 0, 0, (long) copy); // accept, no rectangle, copy
                ++positionsAnswered;
            }
            else if (type == leave && from == source)
                source = 0;
            else if (type == drop && from == source && source != 0)
            {
                dropPending = true;
                received.emplace_back();
                // Passes the drop's timestamp from data.l[2] as the time of the conversion.
                XConvertSelection (d, selection, uriList, property, window, (Time) event.xclient.data.l[2]);
                XFlush (d);
            }
        }
        else if (event.type == SelectionNotify && event.xselection.requestor == window && event.xselection.target == roundTrip)
        {
            if (event.xselection.property != None)
                XDeleteProperty (d, window, event.xselection.property);
            roundTripPending = false;
        }
        else if (event.type == SelectionNotify && dropPending && event.xselection.requestor == window)
        {
            // When the property is None, no data arrived: the drop keeps an empty list but still
            // finishes.
            if (event.xselection.property != None)
            {
                Atom actualType = None;
                int actualFormat = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                // Passing True deletes the property after it is read. For format 8, items counts
                // bytes.
                if (XGetWindowProperty (d, window, property, 0, 65536, True, AnyPropertyType, &actualType, &actualFormat,
                                        &items, &after, &data) == Success && data != nullptr)
                {
                    const std::string text (reinterpret_cast<const char*> (data), items);
                    size_t start = 0;
                    while (start < text.size())
                    {
                        // Splits on CR or LF. The empty piece between CR and LF is skipped by end
                        // > start, and lines starting with '#' are skipped as well.
                        auto end = text.find_first_of ("\r\n", start);
                        if (end == std::string::npos)
                            end = text.size();
                        if (end > start && text[start] != '#')
                            received.back().push_back (text.substr (start, end - start));
                        start = end + 1;
                    }
                    XFree (data);
                }
            }
            dropPending = false;
            // Counted whether or not data arrived, so finished() can match the number of drops.
            ++finishedCount;
            send (finishedAtom, 1, (long) copy, 0, 0);
            source = 0;
        }
    }
}
