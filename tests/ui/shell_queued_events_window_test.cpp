// The X headers come in through the framework's own switch, before anything else includes it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
// Xlib defines None and Bool as macros; the test framework has names of its own for both.
#undef None
#undef Bool

#include "UiHarness.h"

#include "ui/shell/BWQueuedEventPump.h"

#include <gtest/gtest.h>

namespace shell_queued_events_window_test
{

// Events the framework's own round trips have already read off the connection wait in Xlib's
// queue, where the framework, which only looks when the socket turns readable, never sees
// them unless more bytes arrive. The pump hands them to the framework's handler by itself.

namespace
{
struct Plain : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

int eventsAlreadyRead (::Display* display)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return XEventsQueued (display, QueuedAlready);
}
} // namespace

TEST (QueuedEventsWindow, AResizeAlreadyReadIsHandledWithoutFurtherTraffic)
{
    UITEST_REQUIRE_DISPLAY();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);

    Plain window;
    window.setBounds (40, 40, 300, 200);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);
    ASSERT_TRUE (uitest::flushMessages());

    // Showing the window leaves events in the queue already (the framework's own round trips
    // read them); one pump hands them all on, and then there is nothing left to hand on.
    BWQueuedEventPump pump;
    pump.pump();
    EXPECT_EQ (eventsAlreadyRead (display), 0);
    EXPECT_FALSE (pump.pump());

    // A resize by someone else (a host resizing its window), and a round trip like the ones the
    // framework makes after painting: the sync reads the ConfigureNotify into Xlib's queue.
    const auto handle = (::Window) window.getPeer()->getNativeHandle();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XResizeWindow (display, handle, 420, 280);
        XSync (display, False);
    }
    ASSERT_GT (eventsAlreadyRead (display), 0);
    EXPECT_EQ (window.getWidth(), 300) << "the resize is only in Xlib's queue so far";

    EXPECT_TRUE (pump.pump());
    EXPECT_EQ (eventsAlreadyRead (display), 0);
    EXPECT_EQ (window.getWidth(), 420);
    EXPECT_EQ (window.getHeight(), 280);

    window.removeFromDesktop();
}
} // namespace shell_queued_events_window_test
