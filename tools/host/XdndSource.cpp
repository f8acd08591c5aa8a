/*
 * Plays the source side of an XDND drag of one file, over an X connection of its own. The
 * constructor makes a hidden window that owns XdndSelection and receives the target's answers.
 * enter picks the drop target under a root point and opens the drag with XdndEnter and
 * XdndPosition, and drop or leave ends it. pump must be called in between to read XdndStatus and
 * XdndFinished and to hand out the file's URI list when asked. enter resets the flags and delivery
 * count that pump sets. Without a display, every call returns at once.
 */
#include "XdndSource.h"

#include "XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>


namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

Atom atom (Display* d, const char* name) { return XInternAtom (d, name, False); }

constexpr long protocolVersion = 5;

// The XDND version a window takes drops with, or 0 when it takes none.
long awareVersion (Display* d, Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty (d, w, atom (d, "XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &items, &after, &data)
            == Success
        && data != nullptr)
    {
        // XdndAware holds one 32-bit atom item whose value is the version. Xlib returns 32-bit
        // data as longs, so the value is read as one.
        if (type == XA_ATOM && format == 32 && items == 1)
            version = *reinterpret_cast<const long*> (data);
        XFree (data);
    }
    return version;
}
} // namespace

XdndSource::XdndSource()
{
    auto* d = xclient::openOwnDisplay();
    // display stays null, and every method checks it.
    if (d == nullptr)
        return;

    // Never mapped: it owns the selection and receives the target's answers, and no search
    // for a window under the pointer can find it.
    window = XCreateWindow (d, DefaultRootWindow (d), -10, -10, 1, 1, 0, 0, InputOnly, nullptr /* the parent's visual */, 0, nullptr);
    // Syncs so the window exists on the server before any other call names it.
    XSync (d, False);
    display = d;
}

XdndSource::~XdndSource()
{
    if (display == nullptr)
        return;
    XDestroyWindow (asDisplay (display), window);
    XCloseDisplay (asDisplay (display));
}

std::string XdndSource::fileUri (const std::string& path)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path)
    {
        const auto byte = static_cast<unsigned char> (c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                           || byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (plain)
            uri += c;
        else
        {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }
    return uri;
}

void XdndSource::send (const char* type, long l1, long l2, long l3, long l4)
{
    auto* d = asDisplay (display);
    // The message goes to the current target and names the hidden window as sender, which is where
    // the target's replies arrive.
    xclient::sendMessage (d, target, window, atom (d, type), l1, l2, l3, l4);
}

bool XdndSource::enter (const std::string& path, int x, int y)
{
    if (display == nullptr)
        return false;

    auto* d = asDisplay (display);
    // Resetting here makes the flags and count describe this drag only.
    statusSeen = acceptedDrop = finishedSeen = false;
    deliveries = 0;
    target = 0;

    // Down the window tree along the point; the outermost window that says it takes drops is
    // the one a desktop's drag would talk to (a plug-in's is a child of its host's window).
    const Window root = DefaultRootWindow (d);
    Window at = root;
    long version = 0;
    for (;;)
    {
        int cx = 0, cy = 0;
        Window child = None;
        // XTranslateCoordinates yields the child of `at` that holds the point. None means no child
        // there, which ends the walk.
        if (! XTranslateCoordinates (d, root, at, x, y, &cx, &cy, &child) || child == None)
            break;
        at = child;
        version = awareVersion (d, at);
        // Stopping at the first aware window picks the outermost one, so a host window that takes
        // drops wins over a plug-in child inside it.
        if (version >= 3)
            break;
    }
    // Below version 3 no drag starts; target stays 0, so drop and leave then do nothing.
    if (version < 3)
        return false;

    target = at;
    uriList = fileUri (path) + "\r\n";
    // The lower of the target's version and ours: a target announcing 4 gets 4, and one announcing
    // 6 gets 5.
    const auto xdndVersion = version < protocolVersion ? version : protocolVersion;

    XSetSelectionOwner (d, atom (d, "XdndSelection"), window, CurrentTime);
    // One type, so the message carries it and no XdndTypeList is needed.
    send ("XdndEnter", xdndVersion << 24, (long) atom (d, "text/uri-list"), None, None);
    // x goes in the high 16 bits and y in the low 16, in root coordinates: (100, 50) becomes
    // 0x00640032.
    send ("XdndPosition", 0, ((long) x << 16) | (y & 0xffff), CurrentTime, (long) atom (d, "XdndActionCopy"));
    return true;
}

void XdndSource::leave()
{
    if (display == nullptr || target == 0)
        return;
    send ("XdndLeave", 0, 0, 0, 0);
    // Clearing target makes pump ignore later messages from the old target and makes drop do
    // nothing.
    target = 0;
}

void XdndSource::drop()
{
    if (display == nullptr || target == 0)
        return;
    // target is kept so that pump can still match the target's XdndFinished.
    send ("XdndDrop", 0, CurrentTime, 0, 0);
}

void XdndSource::pump()
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    const Atom status = atom (d, "XdndStatus"), finished = atom (d, "XdndFinished"),
               selection = atom (d, "XdndSelection"), uriType = atom (d, "text/uri-list"), targets = atom (d, "TARGETS");

    // Handles only events already queued and returns without blocking, so callers have to poll.
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        // A message counts only when it is addressed to the hidden window and comes from the
        // current target, which XDND names in l[0].
        if (event.type == ClientMessage && event.xclient.window == window && target != 0
            && (unsigned long) event.xclient.data.l[0] == target)
        {
            if (event.xclient.message_type == status)
            {
                statusSeen = true;
                // Bit 0 of l[1] is the target's accept flag.
                acceptedDrop = (event.xclient.data.l[1] & 1) != 0;
            }
            else if (event.xclient.message_type == finished)
                finishedSeen = true;
        }
        else if (event.type == SelectionRequest && event.xselectionrequest.owner == window)
        {
            const auto& request = event.xselectionrequest;
            // A requestor that names no property is an old one: the target names it.
            const Atom property = request.property != None ? request.property : request.target;

            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = d;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;

            // The URI list goes as 8-bit text into the chosen property, and each such delivery is
            // counted.
            if (request.selection == selection && request.target == uriType)
            {
                XChangeProperty (d, request.requestor, property, uriType, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (uriList.data()), (int) uriList.size());
                reply.xselection.property = property;
                ++deliveries;
            }
            else if (request.selection == selection && request.target == targets)
            {
                // TARGETS lists the two targets this source answers.
                const long offered[] = { (long) targets, (long) uriType };
                XChangeProperty (d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (offered), 2);
                reply.xselection.property = property;
            }
            // Any other request keeps property None, which is a refusal; every request gets a
            // reply.
            XSendEvent (d, request.requestor, False, NoEventMask, &reply);
            XFlush (d);
        }
    }
}
