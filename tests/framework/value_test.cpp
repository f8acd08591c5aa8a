// Observable values (write flags, coalescing, equality, nested delivery, storage,
// ScopedChange failure handling).

#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <boost/container/static_vector.hpp>

#include <array>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace value_test
{

namespace
{
using testsupport::onDeferringThread;

// A record that never compares equal, not even to itself (as chords will).
struct NeverEqual
{
    // Fifty-five bytes and nothing else, which is why the static_assert below holds with no
    // padding.
    std::array<unsigned char, 55> bytes {};

    // Returning false even when an object is compared with itself means no write can be skipped as
    // unchanged. An empty list still compares equal, because it has no records to compare.
    friend bool operator== (const NeverEqual&, const NeverEqual&) { return false; }
    friend bool operator!= (const NeverEqual&, const NeverEqual&) { return true; }
};
static_assert (sizeof (NeverEqual) == 55);

using NeverEqualList = boost::container::static_vector<NeverEqual, 64>;

// Collects every delivered value in delivery order, so tests can check both how many deliveries
// were made and which contents each one carried.
template <typename T>
struct Recorder : BWListener
{
    std::vector<T> calls;

    // Templated on the value type, so one Recorder<T> can bind a BWValue of either undo policy.
    // Because the trigger defaults to no, binding delivers nothing, and calls holds only writes
    // made after the bind.
    template <typename V>
    void listenTo (V& value, TriggerNotification trigger = TriggerNotification::no)
    {
        bind (value, [this] (T v) { calls.push_back (v); }, trigger);
    }
};

// Ten ints compared element by element, so unlike NeverEqual an unchanged write can be detected.
// Its storage is checked as non-atomic below, so it covers the locked path.
struct FortyBytes
{
    std::array<int, 10> values {};
    bool operator== (const FortyBytes& o) const { return values == o.values; }
};
static_assert (sizeof (FortyBytes) == 40);

// Storage rule: decided at compile time.
static_assert (BWValue<bool, DummyUndoManager>::isAtomic);
// The undo policy varies across these rows: int is atomic with BWUndoManager just as bool is with
// DummyUndoManager.
static_assert (BWValue<int, BWUndoManager>::isAtomic);
static_assert (BWValue<float, DummyUndoManager>::isAtomic);
static_assert (BWValue<double, DummyUndoManager>::isAtomic);
static_assert (BWValue<long long, DummyUndoManager>::isAtomic);
// juce::Range<int> holds two ints and is still stored atomically.
static_assert (BWValue<juce::Range<int>, BWUndoManager>::isAtomic);
// The cases checked as non-atomic are a 40-byte struct, a static_vector of records, a pair holding
// a NeverEqual, and a heap-backed std::vector.
static_assert (! BWValue<FortyBytes, DummyUndoManager>::isAtomic);
static_assert (! BWValue<NeverEqualList, BWUndoManager>::isAtomic);
static_assert (! BWValue<std::pair<bool, NeverEqual>, DummyUndoManager>::isAtomic);
static_assert (! BWValue<std::vector<int>, DummyUndoManager>::isAtomic);
} // namespace

//==============================================================================
// Write flags, as one table. Start state of every row: value 5, listener bound, one entry on
// the redo stack (a write of 6 with flags 3, then undo).
TEST (BWValueWriteFlags, Table)
{
    // Each row is one write applied to the same start state, together with everything expected to
    // follow from it.
    struct Row
    {
        const char* what;
        bool pendingBefore; // a flags-1 write of 6 from a deferring thread precedes the write
        int write;
        // Bit 1 delivers and bit 2 records; 4 is ignored and 8 acts like 0. So 3 = 1|2 both
        // delivers and records, and 6 = 4|2 only records.
        int flags;
        // Deliveries made synchronously inside set, before any tick.
        std::vector<int> callsAtWrite;
        // Deliveries made by the timerCallback that follows, which is non-empty only when a
        // deferred write is still pending.
        std::vector<int> callsAtTick;
        int contents;
        std::size_t history;
        // Recording empties the redo stack, so every row that records expects history 1 and redo
        // 0.
        std::size_t redo;
    };

    // Worked case: in the unchanged flags-3 row, 5 is written over 5, so nothing is delivered. An
    // entry is still recorded and redo is emptied, because recording does not depend on a change.
    const Row rows[] = {
        { "flags 1, current contents: nothing", false, 5, 1, {}, {}, 5, 0, 1 },
        { "flags 1, new contents: delivered at once", false, 7, 1, { 7 }, {}, 7, 0, 1 },
        { "flags 0: stored silently", false, 7, 0, {}, {}, 7, 0, 1 },
        { "flags 0 while pending: next delivery carries it", true, 7, 0, {}, { 7 }, 7, 0, 1 },
        { "flags 2: stored silently and recorded", false, 7, 2, {}, {}, 7, 1, 0 },
        { "flags 3, unchanged: nothing delivered, one entry, redo emptied", false, 5, 3, {}, {}, 5, 1, 0 },
        { "flags 3, new contents: delivered and recorded", false, 7, 3, { 7 }, {}, 7, 1, 0 },
        { "flags 5: bit 4 ignored, same as 1", false, 7, 5, { 7 }, {}, 7, 0, 1 },
        { "flags 6: bit 4 ignored, same as 2", false, 7, 6, {}, {}, 7, 1, 0 },
        { "flags 8: same as 0", false, 7, 8, {}, {}, 7, 0, 1 },
    };

    // A fresh manager and value for each row keep rows from seeing each other's history or pending
    // deliveries.
    for (const auto& row : rows)
    {
        // Labels any failure with the row's description.
        SCOPED_TRACE (row.what);

        BWUndoManager undoManager;
        BWValue<int, BWUndoManager> value { 5 };
        value.undoManager = &undoManager;

        // Recording 6 and then undoing it restores 5 and leaves one redo entry, which is the start
        // state every row assumes.
        value.set (6, 3);
        undoManager.undo();
        ASSERT_EQ (value.get(), 5);
        ASSERT_EQ (undoManager.getNumHistoryEntries(), 0u);
        ASSERT_EQ (undoManager.getNumRedoEntries(), 1u);

        // Bound after the setup, so the undo's delivery of 5 is not counted in callsAtWrite.
        Recorder<int> listener;
        listener.listenTo (value);

        // The deferred flags-1 write of 6 is left pending and clears notified. The row's flags-0
        // write of 7 then replaces the stored contents, so the tick delivers 7, not 6.
        if (row.pendingBefore)
            onDeferringThread ([&] { value.set (6, 1); });

        value.set (row.write, row.flags);
        EXPECT_EQ (listener.calls, row.callsAtWrite);

        listener.calls.clear();
        // Run for every row, so rows with nothing pending prove that the tick adds no delivery.
        value.timerCallback();
        EXPECT_EQ (listener.calls, row.callsAtTick);

        EXPECT_EQ (value.get(), row.contents);
        EXPECT_EQ (undoManager.getNumHistoryEntries(), row.history);
        EXPECT_EQ (undoManager.getNumRedoEntries(), row.redo);
        EXPECT_EQ (undoManager.canRedo.get(), row.redo != 0);
        // After the tick, every row ends with nothing pending.
        EXPECT_TRUE (value.notified.load());
    }
}

// With no undo manager set, flags with bit 2 still store the contents, for both atomic and locked
// storage; they just have nowhere to record.
TEST (BWValueWriteFlags, NullUndoManagerRecordsNothing)
{
    BWValue<int, BWUndoManager> value { 1 };
    BWValue<FortyBytes, BWUndoManager> locked;

    value.set (2, 3);
    value.set (2, 2);
    locked.set (FortyBytes { { 1 } }, 3);

    EXPECT_EQ (value.get(), 2);
    EXPECT_EQ (locked.get().values[0], 1);
}

//==============================================================================
TEST (BWValueCoalescing, TwoDeferredWritesDeliverTheSecondOnce)
{
    BWValue<int, DummyUndoManager> value { 0 };
    Recorder<int> first, second;
    first.listenTo (value);
    second.listenTo (value);

    // Two writes before any tick: the first clears notified, and the second only replaces the
    // pending contents.
    onDeferringThread ([&] {
        value.set (1, 1);
        value.set (2, 1);
    });

    EXPECT_TRUE (first.calls.empty());
    EXPECT_FALSE (value.notified.load());

    // One tick delivers the latest contents, 2, once to each listener.
    value.timerCallback();
    EXPECT_EQ (first.calls, std::vector<int> { 2 });
    EXPECT_EQ (second.calls, std::vector<int> { 2 });

    // The value is already notified, so a second tick repeats nothing.
    value.timerCallback();
    EXPECT_EQ (first.calls.size(), 1u);
    EXPECT_EQ (second.calls.size(), 1u);
}

TEST (BWValueCoalescing, LockedTypeCoalescesToo)
{
    BWValue<FortyBytes, DummyUndoManager> value;
    Recorder<FortyBytes> listener;
    listener.listenTo (value);

    onDeferringThread ([&] {
        value.set (FortyBytes { { 1 } }, 1);
        value.set (FortyBytes { { 2 } }, 1);
    });

    value.timerCallback();
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].values[0], 2);
}

TEST (BWValueCoalescing, NeverWrittenValueStaysNotified)
{
    // A value that was never written starts notified, so ticks find nothing to deliver.
    BWValue<int, DummyUndoManager> value { 3 };
    Recorder<int> listener;
    listener.listenTo (value);

    EXPECT_TRUE (value.notified.load());
    value.timerCallback();
    value.timerCallback();
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_TRUE (value.notified.load());
}

TEST (BWValueCoalescing, ValueWithoutListenersAcceptsWritesAndTicks)
{
    // Works with no listeners: the message-thread write leaves nothing pending, the deferred write
    // clears notified, and the tick sets it again.
    BWValue<int, DummyUndoManager> value { 0 };
    value.set (1, 1);
    onDeferringThread ([&] { value.set (2, 1); });
    EXPECT_FALSE (value.notified.load());
    value.timerCallback();
    EXPECT_TRUE (value.notified.load());
    EXPECT_EQ (value.get(), 2);
}

//==============================================================================
TEST (BWValueEquality, NonEmptyNeverEqualListRewrittenWithItsCopyNotifies)
{
    // Three NeverEqual records make the copy compare unequal to the stored list, so a flags-1
    // rewrite with the value's own contents is delivered.
    BWValue<NeverEqualList, BWUndoManager> list { NeverEqualList (3) };
    Recorder<NeverEqualList> listener;
    listener.listenTo (list);

    list.set (list.get(), 1);
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].size(), 3u);
}

TEST (BWValueEquality, EmptyOverEmptyDoesNothing)
{
    BWUndoManager undoManager;
    BWValue<NeverEqualList, BWUndoManager> list;
    list.undoManager = &undoManager;
    Recorder<NeverEqualList> listener;
    listener.listenTo (list);

    // Empty over empty compares equal because no records are compared, so nothing is delivered and
    // nothing is left pending.
    list.set (NeverEqualList {}, 1);
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_TRUE (list.notified.load());
}

TEST (BWValueEquality, PairWithNeverEqualRecordNotifiesOnEveryWrite)
{
    BWValue<std::pair<bool, NeverEqual>, DummyUndoManager> chord;
    Recorder<std::pair<bool, NeverEqual>> listener;
    listener.listenTo (chord);

    // The pair's equality also compares the NeverEqual member, so identical writes count as
    // changes: two writes, two deliveries.
    const auto same = chord.get();
    chord.set (same, 1);
    chord.set (same, 1);
    EXPECT_EQ (listener.calls.size(), 2u);
}

TEST (BWValueEquality, FloatsCompareNumerically)
{
    BWValue<float, DummyUndoManager> value { 0.0f };
    Recorder<float> listener;
    listener.listenTo (value);

    // Comparison uses ==, under which -0.0f equals 0.0f even though the bits differ.
    value.set (-0.0f, 1); // numerically equal: nothing
    EXPECT_TRUE (listener.calls.empty());
    value.set (0.5f, 1);
    EXPECT_EQ (listener.calls, std::vector<float> { 0.5f });
}

//==============================================================================
// A callback that rewrites the value on a non-deferring thread: every listener receives the
// newer contents first, then the outer pass continues with its older snapshot.
TEST (BWValueNestedDelivery, NewerContentsFirstThenOuterSnapshot)
{
    BWValue<int, DummyUndoManager> value { 0 };
    std::vector<std::pair<int, int>> sequence; // (listener index, contents)

    struct Indexed : BWListener
    {
    };
    // Three listeners in one array give a known delivery order.
    auto listeners = std::make_unique<Indexed[]> (3); // ascending addresses

    for (int i = 0; i < 3; ++i)
    {
        listeners[(size_t) i].bind (
            value,
            [&, i] (int v)
            {
                sequence.emplace_back (i, v);

                // Checking v == 1 stops the nesting: when listener 0 receives the nested 2, it
                // does not write again.
                if (i == 0 && v == 1)
                    value.set (2, 1);
            },
            TriggerNotification::no);
    }

    // Trace: listener 0 gets 1 and writes 2. The nested pass delivers 2 to listeners 0, 1 and 2,
    // then the outer pass resumes and gives listeners 1 and 2 its snapshot, 1. Stored contents end
    // at 2.
    value.set (1, 1);

    const std::vector<std::pair<int, int>> expected { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 1, 1 }, { 2, 1 } };
    EXPECT_EQ (sequence, expected);
    EXPECT_EQ (value.get(), 2);
}

//==============================================================================
namespace
{
// An undo policy whose capture always fails (allocation failure).
struct ThrowingUndoManager
{
    // Counts capture calls, to show each failing change tried to capture once.
    int attempts = 0;

    // Same call shape as BWUndoManager's captureUndoableAction: the value's address and its old
    // contents.
    template <typename Value, typename Old>
    void captureUndoableAction (Value*, const Old&)
    {
        ++attempts;
        throw std::bad_alloc();
    }
};
} // namespace

TEST (BWValueFailure, SetPropagatesCaptureFailureAndKeepsContents)
{
    ThrowingUndoManager policy;
    BWValue<int, ThrowingUndoManager> atomicValue { 1 };
    BWValue<FortyBytes, ThrowingUndoManager> lockedValue { FortyBytes { { 1 } } };
    atomicValue.undoManager = &policy;
    lockedValue.undoManager = &policy;

    Recorder<int> listener;
    listener.listenTo (atomicValue);

    // Flags 3 captures before storing, so the throw leaves the contents, listeners and notified
    // flag as they were.
    EXPECT_THROW (atomicValue.set (2, 3), std::bad_alloc);
    EXPECT_THROW (lockedValue.set (FortyBytes { { 2 } }, 3), std::bad_alloc);
    EXPECT_EQ (atomicValue.get(), 1);
    EXPECT_EQ (lockedValue.get().values[0], 1);
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_TRUE (atomicValue.notified.load());

    // The lock was released: the value is still usable.
    lockedValue.set (FortyBytes { { 3 } }, 1);
    // Flags 1 skips capture, so this write succeeds where the flags-3 one threw.
    EXPECT_EQ (lockedValue.get().values[0], 3);
}

// The write, and so the throwing capture, happens when the ScopedChange ends. EXPECT_NO_THROW
// shows the failure does not escape that scope.
TEST (BWValueFailure, ScopedChangeWhoseCaptureThrowsKeepsContentsAndProcessAlive)
{
    ThrowingUndoManager policy;
    BWValue<int, ThrowingUndoManager> atomicValue { 1 };
    BWValue<FortyBytes, ThrowingUndoManager> lockedValue { FortyBytes { { 1 } } };
    atomicValue.undoManager = &policy;
    lockedValue.undoManager = &policy;

    auto changeAtomic = [&]
    {
        BWValue<int, ThrowingUndoManager>::ScopedChange change (atomicValue, 3);
        // Only the copy is edited; the value itself is written when the scope ends.
        change.copy = 9;
    };
    auto changeLocked = [&]
    {
        BWValue<FortyBytes, ThrowingUndoManager>::ScopedChange change (lockedValue, 3);
        change.copy.values[0] = 9;
    };
    EXPECT_NO_THROW (changeAtomic());
    EXPECT_NO_THROW (changeLocked());

    EXPECT_EQ (policy.attempts, 2);
    EXPECT_EQ (atomicValue.get(), 1);
    EXPECT_EQ (lockedValue.get().values[0], 1);
}

TEST (BWValueScopedChange, WritesTheEditedCopyWithItsFlags)
{
    BWUndoManager undoManager;
    BWValue<FortyBytes, BWUndoManager> value;
    value.undoManager = &undoManager;
    Recorder<FortyBytes> listener;
    listener.listenTo (value);

    {
        // Copies the current contents; leaving the scope writes the edited copy with flags 3, so
        // it both delivers and records one entry.
        BWValue<FortyBytes, BWUndoManager>::ScopedChange change (value, 3);
        change.copy.values[4] = 4;
        EXPECT_EQ (value.get().values[4], 0); // nothing written before the scope ends
    }

    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].values[4], 4);
    EXPECT_EQ (undoManager.getNumHistoryEntries(), 1u);

    // The recorded entry holds the contents from before the scope, so undo puts values[4] back to
    // 0.
    undoManager.undo();
    EXPECT_EQ (value.get().values[4], 0);
}

TEST (BWNotificationsDeferred, ScopedGuardSetsAndRestores)
{
    // Runs on a new thread so the flag's starting false value and its per-thread scope can both be
    // checked.
    std::thread worker ([] {
        EXPECT_FALSE (notificationsDeferred);
        {
            ScopedNotificationsDeferred outer;
            EXPECT_TRUE (notificationsDeferred);
            {
                ScopedNotificationsDeferred inner;
                EXPECT_TRUE (notificationsDeferred);
            }
            EXPECT_TRUE (notificationsDeferred);
        }
        EXPECT_FALSE (notificationsDeferred);

        // The guard restores what it found, which here is true, so the flag stays set.
        notificationsDeferred = true;
        {
            ScopedNotificationsDeferred guard;
        }
        EXPECT_TRUE (notificationsDeferred); // a thread that set it keeps it
    });
    worker.join();
    // Setting the flag on the worker leaves this thread's flag false.
    EXPECT_FALSE (notificationsDeferred); // other threads are untouched
}

TEST (BWNotificationsDeferred, ScopedGuardDefersWritesOnThisThread)
{
    BWValue<int, DummyUndoManager> value { 0 };
    Recorder<int> listener;
    listener.listenTo (value);

    {
        // Makes this thread's flags-1 writes wait for the tick, as they would on a deferring
        // thread.
        ScopedNotificationsDeferred guard;
        value.set (1, 1);
        EXPECT_TRUE (listener.calls.empty());
    }

    value.timerCallback();
    EXPECT_EQ (listener.calls, std::vector<int> { 1 });
}
} // namespace value_test
