// Cross-thread behaviour, run under ThreadSanitizer in CI. A worker std::thread that sets
// notificationsDeferred stands in for the audio thread; the test's main thread is the message
// thread and ticks by calling timerCallback() directly. No sleeps, no message loop.

#include "framework/BWSignal.h"
#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"

#include <gtest/gtest.h>

#include <boost/container/static_vector.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace threading_test
{

namespace
{
constexpr int iterations = 2000;

struct LastSeen : BWListener
{
    std::vector<int> calls;
};

struct Record
{
    std::array<unsigned char, 55> bytes {};
    bool operator== (const Record&) const { return false; }
};
using RecordList = boost::container::static_vector<Record, 64>;
} // namespace

TEST (BWThreading, DeferringWriterAgainstMainThreadTicks)
{
    BWValue<int, DummyUndoManager> value { 0 };
    LastSeen first, second;
    first.bind (value, [&] (int v) { first.calls.push_back (v); }, TriggerNotification::no);
    second.bind (value, [&] (int v) { second.calls.push_back (v); }, TriggerNotification::no);

    std::atomic<bool> done { false };
    std::thread worker ([&] {
        notificationsDeferred = true;
        for (int i = 1; i <= iterations; ++i)
            value.set (i, 1);
        done = true;
    });

    while (! done.load())
        value.timerCallback();

    worker.join();
    value.timerCallback();

    ASSERT_FALSE (first.calls.empty());
    EXPECT_EQ (first.calls.back(), iterations);
    EXPECT_EQ (second.calls.back(), iterations);
    EXPECT_TRUE (std::is_sorted (first.calls.begin(), first.calls.end()));
}

TEST (BWThreading, DeferringListWriterAgainstMainThreadTicks)
{
    BWValue<RecordList, DummyUndoManager> value;
    LastSeen listener;
    std::vector<std::size_t> sizes;
    listener.bind (value, [&] (const RecordList& l) { sizes.push_back (l.size()); }, TriggerNotification::no);

    std::atomic<bool> done { false };
    std::thread worker ([&] {
        notificationsDeferred = true;
        for (int i = 1; i <= 500; ++i)
            value.set (RecordList ((std::size_t) (i % 64) + 1), 1);
        done = true;
    });

    while (! done.load())
        value.timerCallback();

    worker.join();
    value.timerCallback();

    ASSERT_FALSE (sizes.empty());
    EXPECT_EQ (sizes.back(), (std::size_t) (500 % 64) + 1);
}

// Concurrent get/set of a locked type never sees a torn value: all elements equal.
TEST (BWThreading, LockedTypeIsNeverTorn)
{
    using Block = std::array<int, 16>;
    static_assert (! BWValue<Block, DummyUndoManager>::isAtomic);
    BWValue<Block, DummyUndoManager> value { Block {} };

    auto uniform = [] (int v)
    {
        Block b;
        b.fill (v);
        return b;
    };

    auto allEqual = [] (const Block& b) { return std::all_of (b.begin(), b.end(), [&] (int x) { return x == b[0]; }); };

    std::atomic<bool> done { false };
    std::atomic<int> tornOnWorker { 0 };
    std::thread worker ([&] {
        notificationsDeferred = true;
        for (int i = 1; i <= iterations; ++i)
        {
            value.set (uniform (i), 1);
            if (! allEqual (value.get()))
                ++tornOnWorker;
        }
        done = true;
    });

    int torn = 0;
    int j = 0;
    while (! done.load())
    {
        value.set (uniform (-(++j)), 0);
        if (! allEqual (value.get()))
            ++torn;
        value.timerCallback();
    }

    worker.join();
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (tornOnWorker.load(), 0);
}

// Worker emits with juce::String / std::function arguments overlapping deliveries.
TEST (BWThreading, WorkerEmitsOverlappingDeliveries)
{
    BWGenericSignal<int, juce::String, std::function<int()>> signal;
    LastSeen listener;
    int mismatches = 0;
    int last = 0;

    listener.bind (signal,
                   [&] (int i, juce::String text, std::function<int()> fn)
                   {
                       if (text != juce::String (i) || ! fn || fn() != i)
                           ++mismatches;
                       last = i;
                   });

    std::atomic<bool> done { false };
    std::thread worker ([&] {
        notificationsDeferred = true;
        for (int i = 1; i <= iterations; ++i)
            signal.emit (i, juce::String (i), [i, pad = std::array<int, 16> {}] { return i + pad[0]; });
        done = true;
    });

    while (! done.load())
        signal.timerCallback();

    worker.join();
    signal.timerCallback();

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (last, iterations);
}

// A deferring thread captures in a loop while the main thread runs transactions, undo and
// redo: history never above 10, every deferring capture its own entry.
TEST (BWThreading, DeferredCapturesAgainstMainThreadTransactions)
{
    BWUndoManager undoManager;
    BWValue<int, BWUndoManager> a { 0 }, b { 0 }, audio { 0 };
    a.undoManager = &undoManager;
    b.undoManager = &undoManager;
    audio.undoManager = &undoManager;

    LastSeen listener;
    int canUndoCalls = 0;
    listener.bind (undoManager.canUndo, [&] (bool) { ++canUndoCalls; }, TriggerNotification::no);

    std::atomic<bool> done { false };
    std::thread worker ([&] {
        notificationsDeferred = true;
        for (int i = 1; i <= 500; ++i)
        {
            BWUndoManager::ScopedTransaction t { undoManager }; // does nothing here
            audio.set (i, 3);
        }
        done = true;
    });

    bool ok = true;
    int round = 0;
    while (! done.load() || round < 50)
    {
        ++round;
        {
            BWUndoManager::ScopedTransaction t { undoManager };
            a.set (round, 3);
            b.set (round, 3);
        }

        if (round % 3 == 0)
            undoManager.undo();
        if (round % 5 == 0)
            undoManager.redo();
        if (round % 7 == 0)
        {
            undoManager.undo();
            undoManager.undo();
        }

        undoManager.canUndo.timerCallback();
        undoManager.canRedo.timerCallback();

        const auto counts = undoManager.getHistoryActionCounts();
        if (counts.size() > 10)
            ok = false;
        for (auto c : counts)
            if (c != 1 && c != 2) // 1: a deferring capture; 2: a main-thread gesture
                ok = false;
        if (undoManager.getDepth() != 0)
            ok = false;
    }

    worker.join();
    undoManager.canUndo.timerCallback();

    EXPECT_TRUE (ok);
    EXPECT_LE (undoManager.getNumHistoryEntries(), 10u);
    EXPECT_EQ (undoManager.canUndo.get(), undoManager.getNumHistoryEntries() != 0);
    EXPECT_GT (canUndoCalls, 0);
}

// canUndo and canRedo match the stacks whenever the operations have settled, however a
// deferring thread's captures interleave with undo and redo on the main thread.
//
// The two threads hand nothing over per round: a wait per round costs a wake-up whenever the
// other thread has lost its processor, and the test's time then follows the scheduler. The
// deferring thread captures on its own and marks each capture on a sequence counter (odd
// while a capture runs, its flag writes included). After each undo or redo the main thread
// asks for a pause, which the deferring thread takes between two captures, and checks once
// the counter is even before its reads and unchanged after them. A flag written stale by a
// capture that raced the undo or redo is still there then: no write came in between.
TEST (BWThreading, UndoFlagsMatchTheStacksAfterEveryRound)
{
    BWUndoManager undoManager;
    BWValue<int, BWUndoManager> a { 0 }, audio { 0 };
    a.undoManager = &undoManager;
    audio.undoManager = &undoManager;

    constexpr int rounds = 50000;
    std::atomic<std::uint64_t> captureSequence { 0 };
    std::atomic<bool> stop { false }, checking { false };

    std::thread worker ([&] {
        notificationsDeferred = true;
        for (int i = 1; ! stop.load (std::memory_order_acquire); ++i)
        {
            for (int spin = 1; checking.load() && ! stop.load (std::memory_order_relaxed); ++spin)
                if (spin % 64 == 0)
                    std::this_thread::yield();

            captureSequence.fetch_add (1); // odd: a capture runs

            if (i % 4 == 0)
            {
                BWUndoManager::ScopedDeferredGroup group { undoManager };
                audio.set (i, 3);
                audio.set (-i, 3);
            }
            else
            {
                audio.set (i, 3);
            }

            captureSequence.fetch_add (1); // even: settled
        }
    });

    // Rounds start once the deferring thread runs; else they could all pass before it does.
    while (captureSequence.load() == 0)
        std::this_thread::yield();

    int mismatches = 0;

    for (int round = 1; round <= rounds; ++round)
    {
        if (round % 50 == 0)
            a.set (round, 3);

        if (round % 3 == 0)
            undoManager.redo();
        else
            undoManager.undo();

        checking = true;

        for (int attempt = 1;; ++attempt)
        {
            const auto before = captureSequence.load (std::memory_order_acquire);

            if (before % 2 == 0)
            {
                const bool undoMatches = undoManager.canUndo.get() == (undoManager.getNumHistoryEntries() != 0);
                const bool redoMatches = undoManager.canRedo.get() == (undoManager.getNumRedoEntries() != 0);

                // A read-modify-write: the reads above cannot move past it.
                if (captureSequence.fetch_add (0, std::memory_order_acq_rel) == before)
                {
                    if (! undoMatches || ! redoMatches)
                        ++mismatches;

                    break;
                }
            }

            // The capture under way may have lost its processor: let it have one.
            if (attempt % 64 == 0)
                std::this_thread::yield();
        }

        checking = false;
    }

    stop = true;
    worker.join();
    EXPECT_EQ (mismatches, 0);
    EXPECT_LE (undoManager.getNumHistoryEntries(), BWUndoManager::maxHistory);
}
} // namespace threading_test
