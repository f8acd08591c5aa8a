#pragma once

// What the tool's own X clients share (the drag source, the drop target, the view tests'
// input): a connection of their own to $DISPLAY, pumped without touching anyone else's, and
// the 32-bit client messages drag and drop is made of.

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
} // namespace xclient
