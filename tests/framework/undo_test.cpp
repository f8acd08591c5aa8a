// The undo manager (history limit, transactions, undo/redo, depth clamp,
// deferring threads).

#include "framework/BWUndoManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <boost/container/static_vector.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace undo_test
{

namespace
{
using testsupport::onDeferringThread;

struct FlagRecorder : BWListener
{
    std::vector<bool> undoCalls, redoCalls;

    explicit FlagRecorder (BWUndoManager& m)
    {
        bind (m.canUndo, [this] (bool b) { undoCalls.push_back (b); }, TriggerNotification::no);
        bind (m.canRedo, [this] (bool b) { redoCalls.push_back (b); }, TriggerNotification::no);
    }
};

struct IntRecorder : BWListener
{
    std::vector<int> calls;
    explicit IntRecorder (BWValue<int, BWUndoManager>& v)
    {
        bind (v, [this] (int x) { calls.push_back (x); }, TriggerNotification::no);
    }
};

struct Fixture : ::testing::Test
{
    Fixture()
    {
        a.undoManager = &undoManager;
        b.undoManager = &undoManager;
    }

    BWUndoManager undoManager;
    BWValue<int, BWUndoManager> a { 0 };
    BWValue<int, BWUndoManager> b { 100 };
};

using Undo = Fixture;
} // namespace

TEST_F (Undo, ElevenSeparateCapturesKeepTen)
{
    for (int i = 1; i <= 11; ++i)
        a.set (i, 3);

    EXPECT_EQ (undoManager.getNumHistoryEntries(), 10u);

    for (int i = 0; i < 10; ++i)
        undoManager.undo();

    // The first capture's entry (restoring 0) is gone: the oldest left restores 1.
    EXPECT_EQ (a.get(), 1);
    EXPECT_FALSE (undoManager.canUndo.get());
    undoManager.undo();
    EXPECT_EQ (a.get(), 1);
}

TEST_F (Undo, EmptyTransactionKeepsHistoryButEmptiesRedo)
{
    a.set (1, 3);
    a.set (2, 3);
    undoManager.undo();
    ASSERT_TRUE (undoManager.canRedo.get());
    ASSERT_EQ (undoManager.getNumHistoryEntries(), 1u);

    FlagRecorder flags { undoManager };
    {
        BWUndoManager::ScopedTransaction t { undoManager };
    }

    EXPECT_EQ (undoManager.getNumHistoryEntries(), 1u);
    EXPECT_EQ (undoManager.getNumRedoEntries(), 0u);
    EXPECT_FALSE (undoManager.canRedo.get());
    EXPECT_EQ (flags.redoCalls, std::vector<bool> { false });
    EXPECT_TRUE (flags.undoCalls.empty());
}

TEST_F (Undo, NestedScopedTransactionsCommitOnce)
{
    FlagRecorder flags { undoManager };
    {
        BWUndoManager::ScopedTransaction outer { undoManager };
        a.set (1, 3);
        {
            BWUndoManager::ScopedTransaction inner { undoManager };
            b.set (101, 3);
            EXPECT_EQ (undoManager.getDepth(), 2);
        }
        EXPECT_EQ (undoManager.getNumHistoryEntries(), 0u);
        a.set (2, 3);
    }

    EXPECT_EQ (undoManager.getNumHistoryEntries(), 1u);
    EXPECT_EQ (undoManager.getHistoryActionCounts(), std::vector<std::size_t> { 3 });
    EXPECT_EQ (flags.undoCalls, std::vector<bool> { true });

    undoManager.undo();
    EXPECT_EQ (a.get(), 0);
    EXPECT_EQ (b.get(), 100);
}

// One transaction captured A (old a0) then B (old b0). Undo restores B then A; redo
// re-applies A then B. A value captured twice: undo leaves the oldest, redo the newest.
TEST_F (Undo, ABExample)
{
    std::vector<std::pair<char, int>> order;
    struct Both : BWListener
    {
    } listener;
    listener.bind (a, [&] (int v) { order.emplace_back ('A', v); }, TriggerNotification::no);
    listener.bind (b, [&] (int v) { order.emplace_back ('B', v); }, TriggerNotification::no);

    {
        BWUndoManager::ScopedTransaction t { undoManager };
        a.set (1, 3);
        b.set (101, 3);
        a.set (2, 3); // A captured twice (old 0, then old 1)
    }
    order.clear();

    undoManager.undo();
    EXPECT_EQ (order, (std::vector<std::pair<char, int>> { { 'A', 1 }, { 'B', 100 }, { 'A', 0 } }));
    EXPECT_EQ (a.get(), 0);
    EXPECT_EQ (b.get(), 100);

    order.clear();
    undoManager.redo();
    EXPECT_EQ (order, (std::vector<std::pair<char, int>> { { 'A', 1 }, { 'B', 101 }, { 'A', 2 } }));
    EXPECT_EQ (a.get(), 2);
    EXPECT_EQ (b.get(), 101);
}

TEST_F (Undo, UndoWithAnOpenTransactionCommitsItThenUndoesExactlyIt)
{
    a.set (1, 3); // an earlier entry

    BWUndoManager::ScopedTransaction t { undoManager };
    a.set (2, 3);
    b.set (102, 3);
    undoManager.undo();

    EXPECT_EQ (undoManager.getDepth(), 0);
    EXPECT_EQ (a.get(), 1);
    EXPECT_EQ (b.get(), 100);
    EXPECT_EQ (undoManager.getNumHistoryEntries(), 1u);
    EXPECT_EQ (undoManager.getNumRedoEntries(), 1u);
}

TEST_F (Undo, UndoRedoUndoAgain)
{
    a.set (5, 3);
    undoManager.undo();
    EXPECT_EQ (a.get(), 0);
    EXPECT_FALSE (undoManager.canUndo.get());
    EXPECT_TRUE (undoManager.canRedo.get());

    undoManager.redo();
    EXPECT_EQ (a.get(), 5);
    EXPECT_TRUE (undoManager.canUndo.get());
    EXPECT_FALSE (undoManager.canRedo.get());
    EXPECT_EQ (undoManager.getHistoryActionCounts(), std::vector<std::size_t> { 1 });

    undoManager.undo();
    EXPECT_EQ (a.get(), 0);
    undoManager.redo();
    EXPECT_EQ (a.get(), 5);
}

TEST_F (Undo, CaptureAfterUndoEmptiesRedo)
{
    a.set (1, 3);
    a.set (2, 3);
    undoManager.undo();
    ASSERT_EQ (undoManager.getNumRedoEntries(), 1u);

    FlagRecorder flags { undoManager };
    b.set (200, 3);
    EXPECT_EQ (undoManager.getNumRedoEntries(), 0u);
    EXPECT_FALSE (undoManager.canRedo.get());
    EXPECT_EQ (flags.redoCalls, std::vector<bool> { false });

    undoManager.redo(); // nothing to redo
    EXPECT_EQ (a.get(), 1);
}

TEST_F (Undo, RestoringEqualContentsNotifiesNobody)
{
    a.set (0, 3); // unchanged write still records
    EXPECT_EQ (undoManager.getNumHistoryEntries(), 1u);

    IntRecorder recorder { a };
    undoManager.undo();
    EXPECT_TRUE (recorder.calls.empty());
    undoManager.redo();
    EXPECT_TRUE (recorder.calls.empty());
}

TEST_F (Undo, EmptyHistoryAndEmptyRedoChangeNothing)
{
    FlagRecorder flags { undoManager };
    undoManager.undo();
    undoManager.redo();
    undoManager.endTransaction(); // without beginTransaction

    EXPECT_TRUE (flags.undoCalls.empty());
    EXPECT_TRUE (flags.redoCalls.empty());
    EXPECT_EQ (undoManager.getDepth(), 0);
    EXPECT_EQ (undoManager.getNumHistoryEntries(), 0u);
    EXPECT_TRUE (undoManager.canUndo.notified.load());
    EXPECT_TRUE (undoManager.canRedo.notified.load());

    // Transactions still group afterwards.
    {
        BWUndoManager::ScopedTransaction t { undoManager };
        a.set (1, 3);
        b.set (101, 3);
    }
    EXPECT_EQ (undoManager.getHistoryActionCounts(), std::vector<std::size_t> { 2 });
}

TEST_F (Undo, DirectCaptureRecordsWithoutWriting)
{
    undoManager.captureUndoableAction (&a, a.get());
    a.set (7, 1);
    undoManager.undo();
    EXPECT_EQ (a.get(), 0);
}

TEST_F (Undo, LockedChordListValuesRestoreWhole)
{
    struct Record
    {
        std::array<unsigned char, 55> bytes {};
        bool operator== (const Record&) const { return false; }
    };
    using List = boost::container::static_vector<Record, 64>;

    BWValue<List, BWUndoManager> list;
    list.undoManager = &undoManager;
    list.set (List (64), 3);
    list.set (List (2), 3);
    undoManager.undo();
    EXPECT_EQ (list.get().size(), 64u);
    undoManager.undo();
    EXPECT_EQ (list.get().size(), 0u);
    undoManager.redo();
    undoManager.redo();
    EXPECT_EQ (list.get().size(), 2u);
}

//==============================================================================
// On a deferring thread a ScopedTransaction does nothing: its captures are separate entries,
// and canUndo reaches the listeners at the next tick.
TEST_F (Undo, ScopedTransactionOnADeferringThreadDoesNothing)
{
    FlagRecorder flags { undoManager };

    onDeferringThread ([&] {
        BWUndoManager::ScopedTransaction t { undoManager };
        EXPECT_EQ (undoManager.getDepth(), 0);
        a.set (1, 3);
        b.set (101, 3);
    });

    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 1, 1 }));
    EXPECT_TRUE (flags.undoCalls.empty());
    EXPECT_TRUE (undoManager.canUndo.get());

    undoManager.canUndo.timerCallback();
    EXPECT_EQ (flags.undoCalls, std::vector<bool> { true });
}

// A capture on a deferring thread never joins the gesture the message thread has open.
TEST_F (Undo, DeferredCaptureDuringAnOpenTransactionIsItsOwnEntry)
{
    {
        BWUndoManager::ScopedTransaction t { undoManager };
        a.set (1, 3);
        onDeferringThread ([&] { b.set (101, 3); });
        a.set (2, 3);
    }

    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 1, 2 }));
}

// An entry built from contents recorded earlier stands alone even inside an open gesture,
// empties the redo stack, and its undo puts the recorded contents back.
TEST_F (Undo, CommittedEntryIsItsOwnStepWithTheRecordedContents)
{
    a.set (5, 3);
    undoManager.undo();
    ASSERT_EQ (undoManager.getNumRedoEntries(), 1u);

    {
        BWUndoManager::ScopedTransaction t { undoManager };
        a.set (1, 3);

        BWUndoManager::Entry entry;
        entry.add (&b, 42);
        entry.add (&a, 7);
        undoManager.commitEntry (std::move (entry));
        undoManager.commitEntry (BWUndoManager::Entry {}); // nothing
        a.set (2, 3);
    }

    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 2, 2 }));
    EXPECT_FALSE (undoManager.canRedo.get());

    undoManager.undo(); // the gesture: a back to 0
    undoManager.undo(); // the entry
    EXPECT_EQ (a.get(), 7);
    EXPECT_EQ (b.get(), 42);

    undoManager.redo();
    EXPECT_EQ (a.get(), 0);
    EXPECT_EQ (b.get(), 100);
}

// Depth clamp: a ScopedTransaction alive across undo ends afterwards; depth stays 0 and the
// next transaction with two captures commits as one entry.
TEST_F (Undo, ScopedTransactionAliveAcrossUndoDoesNotDriveDepthNegative)
{
    {
        BWUndoManager::ScopedTransaction t { undoManager };
        a.set (1, 3);
        undoManager.undo();
        EXPECT_EQ (undoManager.getDepth(), 0);
    }
    EXPECT_EQ (undoManager.getDepth(), 0);

    {
        BWUndoManager::ScopedTransaction t { undoManager };
        a.set (2, 3);
        b.set (102, 3);
    }
    EXPECT_EQ (undoManager.getDepth(), 0);
    EXPECT_EQ (undoManager.getHistoryActionCounts(), std::vector<std::size_t> { 2 });

    // The same across redo (the guard's beginTransaction already emptied the redo stack,
    // so redo only closes the open level).
    {
        BWUndoManager::ScopedTransaction t { undoManager };
        a.set (3, 3);
        undoManager.redo();
        EXPECT_EQ (undoManager.getDepth(), 0);
    }
    EXPECT_EQ (undoManager.getDepth(), 0);
    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 2, 1 }));
    {
        BWUndoManager::ScopedTransaction t { undoManager };
        a.set (4, 3);
        b.set (104, 3);
    }
    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 2, 1, 2 }));
}

// A guard ends only the level it opened: one that outlives an undo, and a later guard opened
// after that undo, must not split the later guard's gesture into two entries.
TEST_F (Undo, GuardOutlivingALaterGuardLeavesItsLevelOpen)
{
    auto first = std::make_unique<BWUndoManager::ScopedTransaction> (undoManager);
    a.set (1, 3);
    undoManager.undo(); // closes the first guard's level and undoes it

    auto second = std::make_unique<BWUndoManager::ScopedTransaction> (undoManager);
    a.set (2, 3);
    first.reset();
    EXPECT_EQ (undoManager.getDepth(), 1);
    b.set (102, 3);
    second.reset();

    EXPECT_EQ (undoManager.getDepth(), 0);
    EXPECT_EQ (undoManager.getHistoryActionCounts(), std::vector<std::size_t> { 2 });

    undoManager.undo();
    EXPECT_EQ (a.get(), 0);
    EXPECT_EQ (b.get(), 100);
}

//==============================================================================
// The captures of one action on a deferring thread form one entry; the history before it
// survives and one undo restores every value of the group.
TEST_F (Undo, DeferredGroupIsOneEntry)
{
    for (int i = 1; i <= 3; ++i)
        a.set (i, 3);

    onDeferringThread ([&] {
        BWUndoManager::ScopedDeferredGroup group { undoManager };
        for (int i = 0; i < 27; ++i)
        {
            BWUndoManager::ScopedDeferredGroup nested { undoManager }; // commits with the outer one
            (i % 2 == 0 ? a : b).set (1000 + i, 3);
        }
        EXPECT_EQ (undoManager.getNumHistoryEntries(), 3u) << "nothing is committed before the group ends";
    });

    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 1, 1, 1, 27 }));
    EXPECT_TRUE (undoManager.canUndo.get());

    undoManager.undo();
    EXPECT_EQ (a.get(), 3);
    EXPECT_EQ (b.get(), 100);
    EXPECT_EQ (undoManager.getNumHistoryEntries(), 3u);

    undoManager.redo();
    EXPECT_EQ (a.get(), 1026);
    EXPECT_EQ (b.get(), 1025);
}

TEST_F (Undo, DeferredGroupEdges)
{
    a.set (1, 3);
    undoManager.undo();
    ASSERT_EQ (undoManager.getNumRedoEntries(), 1u);

    // A group that captures nothing records nothing and keeps the redo stack.
    onDeferringThread ([&] { BWUndoManager::ScopedDeferredGroup group { undoManager }; });
    EXPECT_EQ (undoManager.getNumHistoryEntries(), 0u);
    EXPECT_EQ (undoManager.getNumRedoEntries(), 1u);

    // On the message thread the group does nothing: a ScopedTransaction groups there.
    {
        BWUndoManager::ScopedDeferredGroup group { undoManager };
        a.set (2, 3);
        b.set (102, 3);
    }
    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 1, 1 }));
    EXPECT_EQ (undoManager.getNumRedoEntries(), 0u);

    // A group of the deferring thread never takes captures of the message thread's gesture.
    {
        BWUndoManager::ScopedTransaction gesture { undoManager };
        a.set (3, 3);
        onDeferringThread ([&] {
            BWUndoManager::ScopedDeferredGroup group { undoManager };
            b.set (103, 3);
            b.set (104, 3);
        });
        a.set (4, 3);
    }
    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 1, 1, 2, 2 }));
}

// One group at a time: while one deferring thread has its group open, another deferring
// thread's captures stay entries of their own.
TEST_F (Undo, ASecondDeferringThreadDoesNotJoinAnOpenGroup)
{
    std::atomic<int> stage { 0 };

    std::thread grouping ([&] {
        notificationsDeferred = true;
        BWUndoManager::ScopedDeferredGroup group { undoManager };
        a.set (1, 3);
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        a.set (2, 3);
    });

    while (stage.load() != 1)
        std::this_thread::yield();

    onDeferringThread ([&] {
        BWUndoManager::ScopedDeferredGroup group { undoManager };
        b.set (101, 3);
        b.set (102, 3);
    });
    stage = 2;
    grouping.join();

    EXPECT_EQ (undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 1, 1, 2 }));
}
} // namespace undo_test
