// Signals (coalescing, binding, stored popup callbacks).

#include "framework/BWListener.h"
#include "framework/BWSignal.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <tuple>
#include <vector>

namespace signal_test
{

namespace
{
using testsupport::onDeferringThread;

struct Receiver : BWListener
{
    std::vector<std::pair<juce::String, int>> calls;
    int bareCalls = 0;

    void onNamed (juce::String s, int i) { calls.emplace_back (s, i); }
    void onAnything() { ++bareCalls; }
};
} // namespace

TEST (BWSignal, TwoIdenticalEmitsOnTheMessageThreadDeliverTwice)
{
    BWGenericSignal<juce::String, int> signal;
    Receiver receiver;
    // Two bindings on one signal: a member function taking the arguments and one taking none. Both
    // forms are accepted.
    receiver.bind (signal, &Receiver::onNamed);
    receiver.bind (signal, &Receiver::onAnything);

    // On a thread that does not defer, each emit delivers at once, so two identical emits are not
    // merged: two calls to each binding.
    signal.emit ("a", 1);
    signal.emit ("a", 1);

    EXPECT_EQ (receiver.calls.size(), 2u);
    EXPECT_EQ (receiver.bareCalls, 2);
    EXPECT_TRUE (signal.isNotified());
}

TEST (BWSignal, TwoDeferredEmitsDeliverOnceWithTheSecondArguments)
{
    BWGenericSignal<juce::String, int> signal;
    Receiver receiver;
    receiver.bind (signal, [&] (const juce::String& s, int i) { receiver.calls.emplace_back (s, i); });

    onDeferringThread ([&] {
        // Deferred emits coalesce: only the last arguments are kept, and nothing is delivered
        // until a tick.
        signal.emit ("first", 1);
        signal.emit ("second", 2);
    });

    EXPECT_TRUE (receiver.calls.empty());
    // Still pending, so not yet notified.
    EXPECT_FALSE (signal.isNotified());

    signal.timerCallback();
    ASSERT_EQ (receiver.calls.size(), 1u);
    EXPECT_EQ (receiver.calls[0].first, "second");
    EXPECT_EQ (receiver.calls[0].second, 2);

    // The pending delivery was used up by the first tick; a second tick adds nothing.
    signal.timerCallback();
    EXPECT_EQ (receiver.calls.size(), 1u);
}

TEST (BWSignal, NeverEmittedAndBindingCallNothing)
{
    BWGenericSignal<> signal;
    int calls = 0;
    Receiver receiver;
    // Binding a signal takes no trigger and calls nothing; ticks with nothing emitted call nothing
    // either.
    receiver.bind (signal, [&] { ++calls; });
    receiver.bind (signal, &Receiver::onAnything);

    EXPECT_EQ (calls, 0);
    signal.timerCallback();
    signal.timerCallback();
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (receiver.bareCalls, 0);

    // On this thread the emit reaches both bindings at once, with no tick needed.
    signal.emit();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (receiver.bareCalls, 1);
}

TEST (BWSignal, ArgumentlessDeferredEmitsCoalesce)
{
    BWGenericSignal<> signal;
    int calls = 0;
    Receiver receiver;
    receiver.bind (signal, [&] { ++calls; });

    onDeferringThread ([&] {
        signal.emit();
        signal.emit();
    });

    signal.timerCallback();
    signal.timerCallback();
    EXPECT_EQ (calls, 1);
}

namespace
{
// Lets the typed popup below carry an enum as its first argument instead of an int.
enum class TestPopupType
{
    none,
    warning
};
} // namespace

// Shaped like the popup signal: the answer callback is still held after delivery and can be
// called by the listener later.
TEST (BWSignal, PopupShapedSignalStillHoldsACallableCallbackAfterDelivery)
{
    BWGenericSignal<int, juce::String, std::function<void (int)>> popup;
    BWGenericSignal<TestPopupType, juce::String, std::function<void (int)>> typedPopup;
    int answer = -1;
    std::function<void (int)> heldByListener;
    Receiver receiver;

    receiver.bind (popup,
                   [&] (int kind, juce::String text, std::function<void (int)> reply)
                   {
                       EXPECT_EQ (kind, 3);
                       EXPECT_EQ (text, "Overwrite?");
                       // The listener keeps its own copy of the reply to answer later, after the
                       // delivery has returned.
                       heldByListener = reply;
                   });
    receiver.bind (typedPopup, [&] (TestPopupType, juce::String, std::function<void (int)>) {});

    popup.emit (3, "Overwrite?", [&answer] (int a) { answer = a; });
    // An empty std::function is a valid argument; the bound lambda ignores it.
    typedPopup.emit (TestPopupType::warning, "x", {});

    ASSERT_TRUE (heldByListener);
    heldByListener (1);
    EXPECT_EQ (answer, 1);

    // The signal keeps its last arguments after delivery, callback included, and that stored copy
    // still reaches answer.
    auto stored = std::get<2> (popup.getLastArguments());
    ASSERT_TRUE (stored);
    stored (2);
    EXPECT_EQ (answer, 2);
}

TEST (BWSignal, ArgumentsStayDefaultBeforeTheFirstEmit)
{
    BWGenericSignal<juce::String, int> signal;
    // Before any emit, the stored arguments are a default-built tuple: an empty string and 0.
    EXPECT_EQ (signal.getLastArguments(), std::make_tuple (juce::String(), 0));
}
} // namespace signal_test
