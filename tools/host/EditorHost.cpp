#include "EditorHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>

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

EditorHost::EditorHost (Display* d, VstHost& h, int x, int y) : display (d), host (h), left (x), top (y)
{
    host.window = this;
}

EditorHost::~EditorHost()
{
    if (isOpen())
        close();
    host.window = nullptr;
}

void EditorHost::createWindow (int w, int h)
{
    width = w;
    height = h;
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True; // borderless, placed where asked
    attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
    window = XCreateWindow (display, DefaultRootWindow (display), left, top, static_cast<unsigned> (w),
                            static_cast<unsigned> (h), 0, CopyFromParent, InputOutput, nullptr /* the parent's visual */,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    XStoreName (display, window, "tunehive-host editor");
    XMapWindow (display, window);
    XSync (display, False);
}

void EditorHost::destroyWindow()
{
    if (window != 0)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }
    window = 0;
}

bool EditorHost::open()
{
    ERect* r = nullptr;
    host.dispatch (effEditGetRect, 0, 0, &r);
    if (r == nullptr || r->right - r->left <= 0 || r->bottom - r->top <= 0)
    {
        std::printf ("editor rect       none\n");
        return false;
    }
    rect = { r->right - r->left, r->bottom - r->top };
    std::printf ("editor rect       %d x %d\n", rect.first, rect.second);
    requests.clear();
    createWindow (rect.first, rect.second);
    host.dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (window));
    XSync (display, False);
    return true;
}

void EditorHost::openWithoutRect()
{
    requests.clear();
    createWindow (1024, 768);
    host.dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (window));
    XSync (display, False);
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
    while (XPending (display) > 0)
    {
        XEvent e;
        XNextEvent (display, &e);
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
