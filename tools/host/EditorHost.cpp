#include "EditorHost.h"

#include "XClient.h"

#include "WaitBound.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
std::atomic<int> xErrors { 0 };

// Xlib's default handlers end the process on the first error, for example a BadWindow while
// windows are torn down; a host prints the error and carries on.
int onXError (Display* display, XErrorEvent* e)
{
    char text[256] = {};
    XGetErrorText (display, e->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error: request %d.%d, code %d (%s), resource 0x%lx\n", e->request_code,
                  e->minor_code, e->error_code, text, e->resourceid);
    ++xErrors;
    return 0;
}

std::atomic<bool> trapsRunning { false };
std::thread trapThread;
std::atomic<long> trapsSet { 0 }, foreignHandlers { 0 };

// GDK's trap handler: an error that arrives while a trap is set is taken for the trap's own.
// The trap thread makes no request that fails, so any error here is another connection's.
int onTrappedXError (Display* display, XErrorEvent* e)
{
    std::fprintf (stderr, "X error inside the host's trap: ");
    return onXError (display, e);
}

int onXIoError (Display*)
{
    std::fprintf (stderr, "X I/O error: the connection to the display is lost\n");
    ++xErrors;
    return 0;
}
} // namespace

Display* xsession::open()
{
    XInitThreads();
    XSetErrorHandler (onXError);
    XSetIOErrorHandler (onXIoError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return nullptr;

    // On a desktop the window manager has made these atoms long before any plug-in runs.
    // Under a bare X server they do not exist, and a toolkit that only looks them up then
    // sends property requests naming atom 0, each a BadAtom error. Making them here gives
    // the plug-in the server it meets in a real session, without running a window manager.
    static const char* const desktopAtoms[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_CLOSE", "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_ICON"
    };
    for (auto* name : desktopAtoms)
        XInternAtom (display, name, False);
    XSync (display, False);
    return display;
}

int xsession::errorCount() { return xErrors.load(); }

void xsession::startErrorTraps()
{
    trapsRunning = true;
    trapThread = std::thread ([]
    {
        while (trapsRunning)
        {
            // Push: the trap's handler in, the one found kept; pop: the one found put back.
            auto found = XSetErrorHandler (onTrappedXError);
            foreignHandlers += found != onXError ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            auto during = XSetErrorHandler (found);
            foreignHandlers += during != onTrappedXError ? 1 : 0;
            ++trapsSet;
            std::this_thread::sleep_for (std::chrono::microseconds (800));
        }
    });
}

bool xsession::errorTrapsStarted() { return trapThread.joinable(); }

bool xsession::stopErrorTraps()
{
    trapsRunning = false;
    if (trapThread.joinable())
        trapThread.join();
    const auto last = XSetErrorHandler (onXError);
    std::printf ("error traps       %ld set, %ld times another handler was found installed%s\n", trapsSet.load(),
                 foreignHandlers.load(), last == onXError ? "" : ", and another one is installed at the end");
    return foreignHandlers == 0 && last == onXError;
}

EditorHost::EditorHost (Display* d, VstHost& h, int x, int y, bool m, bool t)
    : display (d), host (h), left (x), top (y), managed (m), focusOnTopLevel (t)
{
    host.window = this;
}

EditorHost::~EditorHost()
{
    if (isOpen())
        close();
    host.window = nullptr;
}

std::string EditorHost::createWindow (int w, int h)
{
    width = w;
    height = h;
    XSetWindowAttributes attributes {};
    attributes.override_redirect = managed ? False : True; // borderless, placed where asked
    attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
    attributes.event_mask = focusOnTopLevel ? KeyPressMask | KeyReleaseMask | FocusChangeMask : NoEventMask;
    window = XCreateWindow (display, DefaultRootWindow (display), left, top, static_cast<unsigned> (w),
                            static_cast<unsigned> (h), 0, CopyFromParent, InputOutput, nullptr /* the parent's visual */,
                            CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XStoreName (display, window, "tunehive-host editor");

    if (managed)
    {
        XSizeHints position {};
        position.flags = USPosition | PPosition;
        position.x = left;
        position.y = top;
        XSetWMNormalHints (display, window, &position);

        // No title bar or frame, so the window's contents sit where the scenarios expect.
        struct { unsigned long flags, functions, decorations; long inputMode; unsigned long status; } motif { 2, 0, 0, 0, 0 };
        const Atom motifHints = XInternAtom (display, "_MOTIF_WM_HINTS", False);
        XChangeProperty (display, window, motifHints, motifHints, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*> (&motif), 5);
    }

    // The input model GTK windows use: the manager may focus the window and offers the focus
    // with WM_TAKE_FOCUS, and the window passes it on to its focus child.
    XWMHints hints {};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints (display, window, &hints);
    Atom protocols[] = { XInternAtom (display, "WM_TAKE_FOCUS", False), XInternAtom (display, "WM_DELETE_WINDOW", False) };
    XSetWMProtocols (display, window, protocols, 2);

    XSetWindowAttributes childAttributes {};
    childAttributes.event_mask = KeyPressMask | KeyReleaseMask | FocusChangeMask;
    focusChild = XCreateWindow (display, window, -1, -1, 1, 1, 0, 0, InputOnly, nullptr, CWEventMask, &childAttributes);
    XMapWindow (display, focusChild);
    XMapWindow (display, window);
    XSync (display, False);

    // The focus can only go to a viewable window: asked for earlier, X refuses it (BadMatch).
    // A window manager maps the window later, once it has framed and placed it, and a loaded
    // one may take seconds to; until then the window may still move under the pointer.
    const auto bound = waitbound::ms();
    const auto start = std::chrono::steady_clock::now();
    while (! placed())
    {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds (bound))
            return (managed ? "the window manager did not frame and show the host window within "
                            : "the host window did not become viewable within ")
                   + std::to_string (bound) + " ms (" + placement() + ")";
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    hostKeys.clear();
    focusOwnWindow (CurrentTime);
    return {};
}

// Viewable, and under a window manager managed as ICCCM says a manager shows it: reparented
// into the manager's frame and marked WM_STATE NormalState, which the manager sets once it has
// placed the window and mapped it.
bool EditorHost::placed() const
{
    XWindowAttributes state {};
    if (XGetWindowAttributes (display, window, &state) == 0 || state.map_state != IsViewable)
        return false;
    return ! managed || (framed() && wmState() == NormalState);
}

bool EditorHost::framed() const
{
    Window root = 0;
    const Window parent = xclient::parentWindow (display, window, root);
    return parent != None && parent != root;
}

long EditorHost::wmState() const
{
    const Atom wmStateAtom = XInternAtom (display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty (display, window, wmStateAtom, 0, 2, False, wmStateAtom, &type, &format, &items, &after, &data)
            == Success
        && data != nullptr)
    {
        if (type == wmStateAtom && format == 32 && items >= 1)
            value = *reinterpret_cast<const long*> (data);
        XFree (data);
    }
    return value;
}

std::string EditorHost::placement() const
{
    XWindowAttributes state {};
    const bool viewable = XGetWindowAttributes (display, window, &state) != 0 && state.map_state == IsViewable;
    std::string text = viewable ? "viewable" : "not viewable";
    if (managed)
    {
        const long wm = wmState();
        text += framed() ? ", framed" : ", not framed";
        text += wm < 0 ? ", no WM_STATE" : ", WM_STATE " + std::to_string (wm);
        // Whether a manager still holds the screen tells a manager that went away from one that
        // has not got to the window.
        text += xclient::windowManagerHoldsScreen (display) ? ", a window manager holds the screen"
                                                            : ", no window manager holds the screen";
    }
    return text;
}

void EditorHost::focusOwnWindow (unsigned long time)
{
    if (focusWindowId() == 0)
        return;
    XSetInputFocus (display, focusWindowId(), RevertToParent, time);
    XSync (display, False);
}

std::pair<int, int> EditorHost::origin() const
{
    if (window == 0)
        return { left, top };
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return { x, y };
}

std::vector<std::string> EditorHost::takeHostKeys()
{
    auto keys = std::move (hostKeys);
    hostKeys.clear();
    return keys;
}

void EditorHost::destroyWindow()
{
    if (window != 0)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }
    window = 0;
    focusChild = 0;
}

std::string EditorHost::open()
{
    ERect* r = nullptr;
    host.dispatch (effEditGetRect, 0, 0, &r);
    if (r == nullptr || r->right - r->left <= 0 || r->bottom - r->top <= 0)
    {
        std::printf ("editor rect       none\n");
        return "effEditGetRect reported no size";
    }
    rect = { r->right - r->left, r->bottom - r->top };
    std::printf ("editor rect       %d x %d\n", rect.first, rect.second);
    requests.clear();
    if (auto error = createWindow (rect.first, rect.second); ! error.empty())
        return error;
    host.dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (window));
    XSync (display, False);
    return {};
}

std::string EditorHost::openWithoutRect()
{
    requests.clear();
    if (auto error = createWindow (1024, 768); ! error.empty())
        return error;
    host.dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (window));
    XSync (display, False);
    return {};
}

void EditorHost::close()
{
    host.dispatch (effEditClose);
    destroyWindow();
}

void EditorHost::abandon() { destroyWindow(); }

void EditorHost::idle()
{
    host.dispatch (effEditIdle);
    static const Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    static const Atom takeFocus = XInternAtom (display, "WM_TAKE_FOCUS", False);
    while (XPending (display) > 0)
    {
        XEvent e;
        XNextEvent (display, &e);
        if (e.type == KeyPress && focusWindowId() != 0 && e.xkey.window == focusWindowId())
        {
            const char* name = XKeysymToString (XLookupKeysym (&e.xkey, 0));
            hostKeys.emplace_back (name != nullptr ? name : "?");
        }
        else if (e.type == ClientMessage && e.xclient.window == window && e.xclient.message_type == protocols
                 && static_cast<Atom> (e.xclient.data.l[0]) == takeFocus)
        {
            // As GTK does, with the manager's time stamp: a focus the plug-in took since
            // (by a later request) stays where it is.
            focusOwnWindow (static_cast<unsigned long> (e.xclient.data.l[1]));
        }
    }
}

bool EditorHost::sizeWindow (int w, int h)
{
    std::printf ("size request      %d x %d\n", w, h);
    requests.emplace_back (w, h);
    if (window == 0 || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    XResizeWindow (display, window, static_cast<unsigned> (w), static_cast<unsigned> (h));
    XSync (display, False);
    return true;
}

RgbImage EditorHost::capture() const
{
    RgbImage out;
    if (window == 0)
        return out;
    XSync (display, False);
    XImage* image = XGetImage (display, window, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height),
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return out;

    auto shiftOf = [] (unsigned long mask) { int s = 0; while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++s; } return s; };
    const int rs = shiftOf (image->red_mask), gs = shiftOf (image->green_mask), bs = shiftOf (image->blue_mask);
    out.width = image->width;
    out.height = image->height;
    out.rgb.resize (static_cast<size_t> (out.width) * static_cast<size_t> (out.height) * 3);
    auto* p = out.rgb.data();
    for (int row = 0; row < out.height; ++row)
        for (int col = 0; col < out.width; ++col)
        {
            const unsigned long pixel = XGetPixel (image, col, row);
            *p++ = static_cast<std::uint8_t> ((pixel & image->red_mask) >> rs);
            *p++ = static_cast<std::uint8_t> ((pixel & image->green_mask) >> gs);
            *p++ = static_cast<std::uint8_t> ((pixel & image->blue_mask) >> bs);
        }
    XDestroyImage (image);
    return out;
}
