#pragma once

// What the tool's own X clients share (the drag source, the drop target, the view tests'
// input): a connection of their own to $DISPLAY, pumped without touching anyone else's, and
// the 32-bit client messages drag and drop is made of.

#include <string>

typedef struct _XDisplay Display;

namespace xclient
{
// A new connection to $DISPLAY; null when there is no display.
Display* openOwnDisplay();

// A client message of the given type to window `to`: data.l[0] names the sender `from`, as
// every XDND message does, and l1 to l4 follow. Flushed at once.
void sendMessage (Display* display, unsigned long to, unsigned long from, unsigned long type, long l1, long l2,
                  long l3, long l4);

// The window's parent, with the root of its screen in `root`; 0 (None) when X cannot tell (the
// window has gone).
unsigned long parentWindow (Display* display, unsigned long window, unsigned long& root);

// Whether a window manager holds the display's screen: owns its WM_Sn selection.
bool windowManagerHoldsScreen (Display* display);

// A window manager owns the WM_Sn selection of its screen from early in its start, before it
// handles any request: openbox takes it, then reads its configuration and theme and adopts the
// windows already there. A window mapped meanwhile is only a request queued for it, and openbox
// can take that request off the connection during its start and then wait for the next event
// before handling it: the window is never shown. So windows are opened only once the manager
// answers a request from its event loop: the frame extents of a window of ours that is never
// shown (_NET_REQUEST_FRAME_EXTENTS, answered with _NET_FRAME_EXTENTS on that window). The
// question is asked again every 50 ms until answered: each asking is an event that wakes a
// manager holding an earlier one.
// Empty once it answers; what did not happen when the tool's wait bound (WaitBound.h) is reached.
std::string awaitWindowManager (Display* display);
} // namespace xclient
