// Listeners and binding (binding table, callback forms, removal, stable delivery).

#include "framework/BWListener.h"
#include "framework/BWSignal.h"
#include "framework/BWValue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace listener_test
{

namespace
{
using testsupport::onDeferringThread;

using Log = std::vector<std::string>;

// A listener that appends "<name>:<contents>" to a shared log.
struct Named : BWListener
{
    // Holds the log by reference, so the log must outlive the listener; every row and test below
    // declares the log before its listeners.
    Named (Log& l, std::string n) : log (l), name (std::move (n)) {}

    void bindTo (BWValue<int, DummyUndoManager>& value, TriggerNotification trigger = TriggerNotification::no,
                 std::string tag = {})
    {
        // The lambda captures this rather than name. It reads name when it is called, not when it
        // is bound, so renaming after the bind (as OrderedPair does) changes what is logged. The
        // tag is captured by value; it tells apart two callbacks of one listener, as in
        // "high#1:9".
        bind (value, [this, tag] (int v) { log.push_back (name + tag + ":" + std::to_string (v)); }, trigger);
    }

    Log& log;
    std::string name;
};

// Two listeners with known address order: first has the lower address.
struct OrderedPair
{
    OrderedPair (Log& log)
    {
        // Both are made with a placeholder name, because which one gets the lower heap address is
        // only known once both exist.
        auto a = std::make_unique<Named> (log, "?");
        auto b = std::make_unique<Named> (log, "?");

        // Heap addresses come in no fixed order, so the pair is swapped until low really holds the
        // lower address; the rows' expected logs depend on it.
        if (b.get() < a.get())
            std::swap (a, b);

        low = std::move (a);
        high = std::move (b);
        // Naming after the swap is enough: Named's callbacks look up name at call time.
        low->name = "low";
        high->name = "high";
    }

    std::unique_ptr<Named> low, high;
};

// The three callback forms.
struct Forms : BWListener
{
    int noArgumentCalls = 0;
    std::vector<int> withValue;
    std::vector<int> viaCallable;

    void onChange() { ++noArgumentCalls; }
    void onValue (int v) { withValue.push_back (v); }
    // Pushes ten times the value into the same vector as onValue, so its entries stand out: a
    // delivery of 2 leaves 20.
    void onConstRef (const int& v) { withValue.push_back (v * 10); }
};
} // namespace

//==============================================================================
// Binding, as one table.
TEST (BWListenerBinding, Table)
{
    struct Row
    {
        const char* what;
        std::function<void (BWValue<int, DummyUndoManager>&, OrderedPair&)> act;
        Log expected;
    };

    // Each row acts on a fresh value holding 7 and a fresh pair, and lists the exact log it
    // expects from the act alone.
    const Row rows[] = {
        { "trigger yes calls once, at once, with the current contents (never written)",
          [] (auto& value, auto& p) { p.low->bindTo (value, TriggerNotification::yes); },
          { "low:7" } },
        { "trigger no calls nothing",
          [] (auto& value, auto& p) { p.low->bindTo (value, TriggerNotification::no); },
          {} },
        { "two listeners run in address order, not bind order",
          [] (auto& value, auto& p)
          {
              // High is bound first, yet the expected log starts with low: delivery follows
              // listener address, not bind order.
              p.high->bindTo (value);
              p.low->bindTo (value);
              value.set (8, 1);
          },
          { "low:8", "high:8" } },
        { "two callbacks of one listener run in bind order",
          [] (auto& value, auto& p)
          {
              // Binds alternate between the two listeners. The expected log groups by listener
              // (low before high) and keeps bind order within each, e.g. low#1 before low#2.
              p.high->bindTo (value, TriggerNotification::no, "#1");
              p.low->bindTo (value, TriggerNotification::no, "#1");
              p.high->bindTo (value, TriggerNotification::no, "#2");
              p.low->bindTo (value, TriggerNotification::no, "#2");
              value.set (9, 1);
          },
          { "low#1:9", "low#2:9", "high#1:9", "high#2:9" } },
        { "destroying a listener removes all its entries; the others keep their order",
          [] (auto& value, auto& p)
          {
              p.low->bindTo (value, TriggerNotification::no, "#1");
              p.high->bindTo (value, TriggerNotification::no, "#1");
              p.low->bindTo (value, TriggerNotification::no, "#2");
              p.high->bindTo (value, TriggerNotification::no, "#2");
              // Destroying low mid-row must drop both of its entries; high's two keep their
              // relative order.
              p.low.reset();
              value.set (10, 1);
          },
          { "high#1:10", "high#2:10" } },
        { "a listener bound twice is gone after the first unbind",
          [] (auto& value, auto& p)
          {
              p.low->bindTo (value);
              p.low->bindTo (value);
              p.high->bindTo (value);
              // Low holds two entries here, and one unbind by pointer is expected to remove both.
              value.unbind (p.low.get());
              value.set (11, 1);
          },
          { "high:11" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Log log;
        // The initial 7 is what the trigger-yes row expects to see, since that row never calls
        // set.
        BWValue<int, DummyUndoManager> value { 7 };
        {
            OrderedPair pair { log };
            row.act (value, pair);
            EXPECT_EQ (log, row.expected);
            // Expected true in every row, even the two that only bind, so on this thread a value
            // is expected to end up notified whether or not it was written.
            EXPECT_TRUE (value.notified.load());

            log.clear();
            // Each row delivers at once on this thread, so a tick afterwards must find nothing
            // pending and log nothing.
            value.timerCallback(); // nothing pending in any row
            EXPECT_TRUE (log.empty());
        } // listeners destroyed before the value; a second unbind finds nothing
        // The pair's scope has closed, so every listener is gone and each must have removed its
        // own entries.
        EXPECT_EQ (value.getNumListenerEntries(), 0u);
    }
}

TEST (BWListenerBinding, TriggerLeavesNotifiedAloneAndAPendingDeliveryFollows)
{
    Log log;
    BWValue<int, DummyUndoManager> value { 1 };
    Named listener { log, "l" };

    // A set on a deferring thread leaves the delivery pending, so notified stays false.
    onDeferringThread ([&] { value.set (2, 1); });
    ASSERT_FALSE (value.notified.load());

    // Trigger yes calls at once with the current 2 but does not count as the pending delivery:
    // notified stays false and the next tick delivers 2 a second time.
    listener.bindTo (value, TriggerNotification::yes);
    EXPECT_EQ (log, Log { "l:2" });
    EXPECT_FALSE (value.notified.load());

    value.timerCallback();
    EXPECT_EQ (log, (Log { "l:2", "l:2" }));
    EXPECT_TRUE (value.notified.load());
}

TEST (BWListenerBinding, ThreeCallbackFormsOnValues)
{
    BWValue<int, DummyUndoManager> value { 1 };
    Forms forms;

    // The first three binds use trigger yes, so each fires once with 1. The set of 2 then runs all
    // five in bind order: onValue gives 2, onConstRef gives 20 and the bound-this onValue gives 2,
    // hence withValue {1, 2, 20, 2}.
    forms.bind (value, [&] (const int& v) { forms.viaCallable.push_back (v); }, TriggerNotification::yes);
    forms.bind (value, &Forms::onChange, TriggerNotification::yes);
    forms.bind (value, &Forms::onValue, TriggerNotification::yes);
    forms.bind (value, &Forms::onConstRef, TriggerNotification::no);
    // bind_this turns the member function and object into a plain callable, which bind accepts
    // like any lambda.
    forms.bind (value, BWListener::MemberFunctionTrait<void (Forms::*) (int)>::bind_this (&Forms::onValue, &forms),
                TriggerNotification::no);

    value.set (2, 1);

    EXPECT_EQ (forms.viaCallable, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (forms.noArgumentCalls, 2);
    EXPECT_EQ (forms.withValue, (std::vector<int> { 1, 2, 20, 2 }));
}

TEST (BWListenerBinding, MemberFunctionTraitBindThis)
{
    Forms forms;
    auto call = BWListener::MemberFunctionTrait<void (Forms::*) (int)>::bind_this (&Forms::onValue, &forms);
    call (5);
    EXPECT_EQ (forms.withValue, std::vector<int> { 5 });
}

TEST (BWListenerBinding, DestroyingAListenerUnbindsItFromValuesAndSignals)
{
    BWValue<int, DummyUndoManager> value { 0 };
    BWGenericSignal<int> signal;
    int calls = 0;

    {
        Forms forms;
        forms.bind (value, [&] (int) { ++calls; }, TriggerNotification::no);
        forms.bind (signal, [&] (int) { ++calls; });
        forms.bind (value, &Forms::onChange, TriggerNotification::no);
        // One bound object per bind (three), while each source counts only its own entries: two on
        // the value, one on the signal.
        EXPECT_EQ (forms.boundObjects.size(), 3u);
        EXPECT_EQ (value.getNumListenerEntries(), 2u);
        EXPECT_EQ (signal.getNumListenerEntries(), 1u);
    }

    EXPECT_EQ (value.getNumListenerEntries(), 0u);
    EXPECT_EQ (signal.getNumListenerEntries(), 0u);
    // The listener is gone, so neither the set nor the emit may reach the lambdas that captured
    // calls.
    value.set (1, 1);
    signal.emit (1);
    EXPECT_EQ (calls, 0);
}

//==============================================================================
// A delivery survives callbacks that bind a new listener, destroy another listener of the
// same value and unbind themselves (run under ASan in CI). Removed entries are not called
// afterwards; new ones are not called in that pass.
TEST (BWListenerDelivery, SurvivesBindDestroyAndSelfUnbindInsideCallbacks)
{
    BWValue<int, DummyUndoManager> value { 0 };
    Log log;

    std::vector<std::unique_ptr<Named>> listeners;
    for (int i = 0; i < 5; ++i)
        listeners.push_back (std::make_unique<Named> (log, "?"));

    // Sorting by address and naming in that order makes L0..L4 also the delivery order, so the
    // first pass's log can be written exactly.
    std::sort (listeners.begin(), listeners.end(), [] (const auto& a, const auto& b) { return a.get() < b.get(); });

    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->name = "L" + std::to_string (i);

    std::vector<std::unique_ptr<Named>> added;
    Named* l0 = listeners[0].get();
    Named* l1 = listeners[1].get();

    // L0: binds a new listener (lower or higher address, unknown), destroys L3, then
    // unbinds itself.
    l0->bind (
        value,
        [&, l0] (int v)
        {
            log.push_back ("L0:" + std::to_string (v));

            // Only the first value changes the structure; the second pass just shows what is left.
            if (v == 1)
            {
                // N's address may fall before or after any Li. The first pass must not call it
                // wherever it lands, which is why the second log is sorted before comparing.
                auto fresh = std::make_unique<Named> (log, "N");
                fresh->bindTo (value);
                added.push_back (std::move (fresh));
                // L3 is destroyed while L0's callback runs, before its own turn, so the first
                // pass's expected log has no L3:1.
                listeners[3].reset();
                value.unbind (l0);
            }
        },
        TriggerNotification::no);

    // L1: destroys its own listener while its callback runs.
    l1->bind (
        value,
        [&] (int v)
        {
            log.push_back ("L1:" + std::to_string (v));

            if (v == 1)
                listeners[1].reset();
        },
        TriggerNotification::no);

    listeners[2]->bindTo (value);
    listeners[3]->bindTo (value);
    listeners[4]->bindTo (value);

    value.set (1, 1);
    EXPECT_EQ (log, (Log { "L0:1", "L1:1", "L2:1", "L4:1" }));

    log.clear();
    value.set (2, 1);
    Log second = log;
    std::sort (second.begin(), second.end());
    EXPECT_EQ (second, (Log { "L2:2", "L4:2", "N:2" }));
    // L2, L4 and N remain: L0 unbound itself and L1 and L3 were destroyed.
    EXPECT_EQ (value.getNumListenerEntries(), 3u);

    // Destroying the rest, N included, must leave the value with no entries.
    added.clear();
    listeners.clear();
    EXPECT_EQ (value.getNumListenerEntries(), 0u);
}

// The same rules hold in a nested pass: an entry removed by the inner pass is not called
// when the outer pass continues, and the outer pass does not call entries bound inside.
TEST (BWListenerDelivery, NestedPassesKeepTheRules)
{
    BWValue<int, DummyUndoManager> value { 0 };
    Log log;

    std::vector<std::unique_ptr<Named>> listeners;
    for (int i = 0; i < 3; ++i)
        listeners.push_back (std::make_unique<Named> (log, "?"));

    std::sort (listeners.begin(), listeners.end(), [] (const auto& a, const auto& b) { return a.get() < b.get(); });

    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->name = "L" + std::to_string (i);

    std::unique_ptr<Named> fresh;

    listeners[0]->bind (
        value,
        [&] (int v)
        {
            log.push_back ("L0:" + std::to_string (v));
            if (v == 1)
                value.set (2, 1); // nested pass
        },
        TriggerNotification::no);

    listeners[1]->bind (
        value,
        [&] (int v)
        {
            log.push_back ("L1:" + std::to_string (v));
            if (v == 2)
            {
                listeners[2].reset();
                fresh = std::make_unique<Named> (log, "N");
                fresh->bindTo (value);
            }
        },
        TriggerNotification::no);

    listeners[2]->bindTo (value);

    value.set (1, 1);
    EXPECT_EQ (log, (Log { "L0:1", "L0:2", "L1:2", "L1:1" }));
    // L0, L1 and N: L2's entry went with its listener.
    EXPECT_EQ (value.getNumListenerEntries(), 3u);

    // N goes first; clearing the vector then destroys L0 and L1, whose entries the value still
    // holds.
    fresh.reset();
    listeners.clear();
}
} // namespace listener_test
