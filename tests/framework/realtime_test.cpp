// Real time: zero allocations on a deferring thread (the audio thread's paths).

#include "framework/BWSignal.h"
#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <boost/container/static_vector.hpp>

#include <array>
#include <thread>

namespace realtime_test
{

namespace
{
struct Record
{
    // Exactly 55 bytes, pinned by the static_assert below. A static_vector keeps its up to 64
    // elements inline rather than on the heap, so copying or replacing the list needs no
    // allocation.
    std::array<unsigned char, 55> bytes {};
    bool operator== (const Record&) const { return false; }
};
static_assert (sizeof (Record) == 55);
using RecordList = boost::container::static_vector<Record, 64>;

struct Sink : BWListener
{
    int calls = 0;
};
} // namespace

TEST (BWRealtime, DeferringThreadPathsDoNotAllocate)
{
    // Built on the "message thread", with listeners, an undo manager and a pending state.
    BWUndoManager undoManager;
    BWValue<int, BWUndoManager> number { 0 };
    BWValue<bool, DummyUndoManager> flag { false };
    BWValue<double, DummyUndoManager> tempo { 120.0 };
    BWValue<RecordList, BWUndoManager> list { RecordList (64) };
    BWGenericSignal<> signal;
    number.undoManager = &undoManager;
    list.undoManager = &undoManager;

    Sink sink;
    sink.bind (number, [&] (int) { ++sink.calls; }, TriggerNotification::no);
    sink.bind (list, [&] (const RecordList&) { ++sink.calls; }, TriggerNotification::no);
    sink.bind (signal, [&] { ++sink.calls; });

    // Starts nonzero, so if the thread never stored its count the zero check below fails.
    std::size_t allocations = 999;
    std::size_t listSize = 0;

    std::thread audio ([&] {
        // Makes this thread a deferring one, so every delivery below is held back: sink.calls
        // stays 0 until the ticks after the join.
        notificationsDeferred = true;
        // Built before the counter starts, so creating it is outside the measured span.
        RecordList replacement (64);

        testsupport::ScopedAllocationCounter counter;

        for (int i = 1; i <= 100; ++i)
        {
            // The second argument 1 leaves the history empty (checked after the join).
            // CaptureIsCounted passes 3, which adds an entry and does allocate.
            number.set (i, 1);
            flag.set ((i & 1) != 0, 1);
            tempo.set (100.0 + i, 1);
            (void) number.get();
            (void) flag.get();
            (void) tempo.get();

            replacement[0].bytes[0] = (unsigned char) i;
            list.set (replacement, 1);
            // Each set restores 64 elements before the read, so 100 rounds sum to 6400, even
            // though the ScopedChange below drops one each round.
            listSize += list.get().size();

            {
                // Edits a copy that is written back when the scope ends. The last round sets 100
                // and adds 1, giving the 101 checked after the ticks.
                BWValue<int, BWUndoManager>::ScopedChange change (number, 1);
                change.copy += 1;
            }
            {
                BWValue<RecordList, BWUndoManager>::ScopedChange change (list, 1);
                change.copy.pop_back();
            }

            signal.emit();
        }

        allocations = counter.count();
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (listSize, 6400u);
    EXPECT_EQ (sink.calls, 0); // all deferred
    EXPECT_EQ (undoManager.getNumHistoryEntries(), 0u);

    // One tick each. sink.calls reaches exactly 3, so each source's hundred deferred notifications
    // arrived as a single delivery.
    number.timerCallback();
    list.timerCallback();
    signal.timerCallback();
    EXPECT_EQ (sink.calls, 3);
    EXPECT_EQ (number.get(), 101);
    EXPECT_EQ (list.get().size(), 63u);
}

// The allocation counter does see a capture (sanity check of the test above).
TEST (BWRealtime, CaptureIsCounted)
{
    BWUndoManager undoManager;
    BWValue<int, BWUndoManager> number { 0 };
    number.undoManager = &undoManager;

    std::size_t allocations = 0;
    std::thread audio ([&] {
        notificationsDeferred = true;
        testsupport::ScopedAllocationCounter counter;
        // The 3 records an undo entry; the count above 0 shows the counter catches that capture's
        // allocations, so the first test's zero is not a blind counter.
        number.set (1, 3);
        allocations = counter.count();
    });
    audio.join();

    EXPECT_GT (allocations, 0u);
    EXPECT_EQ (undoManager.getNumHistoryEntries(), 1u);
}
} // namespace realtime_test
