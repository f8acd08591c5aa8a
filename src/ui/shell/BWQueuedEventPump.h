#pragma once

#include <juce_events/juce_events.h>

// Hands the window system's events that are already read but not yet handled to the
// framework's own handler, on the message thread.
//
// On Linux the framework handles its X connection only when the connection's socket turns
// readable. Every call of its own that waits for a reply (a pointer query, a property read,
// the sync after painting) reads whatever events the server has sent meanwhile into Xlib's
// queue, where nothing looks at them until more bytes arrive. A host with a still mouse sends
// none, so a resize, a press or a drop could wait there indefinitely. The editor owns one of
// these so that it never depends on the host's traffic to see its own events.
class BWQueuedEventPump : private juce::Timer
{
public:
    BWQueuedEventPump();
    ~BWQueuedEventPump() override;

    // Handles the events already in the queue, if there are any; false when there were none
    // (or there is no display). Called by the timer; public for the tests.
    bool pump();

    // How often the queue is looked at. The host's idle, which runs the timer, usually comes
    // every 15 to 50 ms; a shorter interval makes the check part of every idle.
    static constexpr int intervalMilliseconds = 10;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (BWQueuedEventPump)
};
