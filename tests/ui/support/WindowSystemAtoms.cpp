// Kept apart from the JUCE sources: Xlib's headers define macros (KeyPress, None, Bool) that
// clash with JUCE's names.
#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
// A bare Xvfb runs no window manager, so the atoms a window manager would have interned do
// not exist yet. JUCE looks some of them up "only if they exist" and then sets the window's
// WM_PROTOCOLS property with a null atom, which Xlib answers with a fatal BadAtom. Interning
// them before JUCE connects, on a connection kept open for the life of the process (the
// server forgets atoms when its last client leaves), lets windows open as under a desktop.
struct WindowSystemAtoms
{
    WindowSystemAtoms()
    {
        const char* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0)
            return;

        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        const char* atoms[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                "WM_CHANGE_STATE", "WM_STATE" };
        for (const char* atom : atoms)
            XInternAtom (display, atom, False);
        XSync (display, False);
    }

    ~WindowSystemAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = nullptr;
};

const WindowSystemAtoms windowSystemAtoms;
} // namespace
