#pragma once

// The plug-in's editor in an X11 window of the tool's own, driven the way Linux hosts drive
// it: a borderless window at the size the editor reports, effEditOpen with the window's id,
// effEditIdle from this thread, resizes only when the plug-in asks. The idle sends nothing to
// the plug-in's X connection: between commands the plug-in sees the traffic of a host whose
// user holds the mouse still, which is none. Input goes through XTest,
// so the plug-in sees real X events from the server; captures read the window back.
//
// Like a GTK host, the window keeps the keyboard on a focus child of its own: an input-only
// window outside the visible area, which the host focuses when the window opens and whenever
// the window manager offers the focus (WM_TAKE_FOCUS). Keys that reach it are the host's: the
// pointer is never over it, so X does not hand them to the plug-in's window below the pointer.
// With focusOnTopLevel the host keeps the focus on its top-level window itself instead, as GTK
// windows are left under some window managers (KDE's at an opening, fluxbox, icewm) or with
// none: the top-level takes key events, and X hands a key to the deepest window under the
// pointer inside it first, the plug-in's window when the pointer is over the editor. A key
// the plug-in's window does not select goes on up to the host's window.
// Under a window manager the window is a managed top-level without decorations, placed where
// asked; the manager may still put it elsewhere, which origin() tells.
//
// Plain Xlib only: the plug-in's JUCE must be the only JUCE GUI in the process.

#include "VstHost.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;

struct RgbImage
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3
};

bool writePng (const std::string& path, const RgbImage& image);

namespace xsession
{
// XInitThreads and the non-fatal error handlers, then the connection. Null when there is no
// display. Must run before the plug-in loads.
Display* open();
int errorCount();

// A second thread that sets an X error handler of its own and puts back the one it found,
// about every millisecond, as GDK 2's error traps do on a GTK host's GUI thread while the
// plug-in's editor runs on another. An error reaching its handler counts as one reaching the
// host. startErrorTraps runs after open().
void startErrorTraps();
bool errorTrapsStarted();
// Stops the thread and reports whether the handler it found installed was ever another than
// the host's own, and whether the host's own is the one installed now.
bool stopErrorTraps();
} // namespace xsession

class EditorHost : public VstHostWindow
{
public:
    EditorHost (Display* display, VstHost& host, int x, int y, bool managed = false, bool focusOnTopLevel = false);
    ~EditorHost() override;

    // effEditGetRect, the window at that size, effEditOpen, XSync. Empty, or what went wrong:
    // the plug-in reported no size, or the window never became viewable (under a window
    // manager: framed and shown) within the tool's wait bound (WaitBound.h).
    std::string open();
    // effEditOpen into a window of the default size without asking for the size first.
    std::string openWithoutRect();
    void close();
    // The window goes without effEditClose: for a host that has already closed the plug-in.
    void abandon();
    void idle();
    bool isOpen() const { return window != 0; }

    bool sizeWindow (int width, int height) override;

    // The host's own window, into which the plug-in puts its window (0 while closed).
    unsigned long windowId() const { return window; }
    int x() const { return left; }
    int y() const { return top; }
    // Where the window's top-left corner is on the screen (under a window manager, where the
    // manager put it).
    std::pair<int, int> origin() const;
    // The host puts the X input focus on its focus window, with no press: as its own key or menu
    // does, or as it answers the window manager's offer at an Alt+Tab to its window.
    void takeFocus() { focusOwnWindow (0 /* CurrentTime */); }
    // The window the host keeps its keys on: the input-only focus child, or with focusOnTopLevel
    // the host's window itself (0 while closed).
    unsigned long focusWindowId() const { return focusOnTopLevel ? window : focusChild; }
    // The names of the keys that reached the host's focus window since the last call.
    std::vector<std::string> takeHostKeys();
    std::pair<int, int> size() const { return { width, height }; }
    std::pair<int, int> lastRect() const { return rect; }
    const std::vector<std::pair<int, int>>& sizeRequests() const { return requests; }
    void clearSizeRequests() { requests.clear(); }

    RgbImage capture() const;

private:
    // Creates and maps the window, waits until it can take the focus and stays where it is,
    // and focuses it. Empty, or what did not happen.
    std::string createWindow (int w, int h);
    bool placed() const;
    bool framed() const;
    long wmState() const; // -1 without a WM_STATE property
    std::string placement() const;
    void destroyWindow();

    void focusOwnWindow (unsigned long time);

    Display* display;
    VstHost& host;
    int left, top;
    bool managed;
    bool focusOnTopLevel;
    unsigned long window = 0, focusChild = 0;
    std::vector<std::string> hostKeys;
    int width = 0, height = 0;
    std::pair<int, int> rect { 0, 0 };
    std::vector<std::pair<int, int>> requests;
};
