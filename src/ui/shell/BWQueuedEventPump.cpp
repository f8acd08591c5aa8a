// The X headers come in through the framework's own switch, in this file only: their macros
// (None, Bool, Status, KeyPress...) would clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/shell/BWQueuedEventPump.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

BWQueuedEventPump::BWQueuedEventPump() { startTimer (intervalMilliseconds); }

BWQueuedEventPump::~BWQueuedEventPump() { stopTimer(); }

void BWQueuedEventPump::timerCallback() { pump(); }

bool BWQueuedEventPump::pump()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr)
        return false;
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return false;

    int queued = 0;
    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x = juce::X11Symbols::getInstance();
        // QueuedAlready: only what Xlib holds, no read from the socket and no round trip.
        queued = x->xEventsQueued (display, QueuedAlready);
        connection = x->xConnectionNumber (display);
    }
    if (queued <= 0)
        return false;

    // The handler the framework registered for its connection: it takes events until Xlib's
    // queue is empty, exactly as when the socket turns readable.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
#else
    return false;
#endif
}
