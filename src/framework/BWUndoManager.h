#pragma once

// Keeps the undo history (at most 10 transactions) and the redo stack. A write of an
// undoable BWValue with flag value 2, or a direct call of captureUndoableAction, hands it the
// value and its old contents; it stores a restore action. A ScopedTransaction groups the
// captures of one gesture.
//
// Threads: undo, redo, beginTransaction and endTransaction run on the message thread;
// captureUndoableAction runs on the writing thread (the audio thread included). A short spin
// lock guards history, redoStack, openTransaction and depth; it is held only for the
// bookkeeping, never while an action is built, run or destroyed. A capture made on a
// deferring thread (notificationsDeferred) never joins the transaction the message thread has
// open: it becomes a history entry of its own, or, inside a ScopedDeferredGroup on that
// thread, part of the group's one entry.
//
// canUndo and canRedo are published after the lock is left. Every change of the stacks bumps
// a version under the lock; a publisher writes the flags, then re-reads the version and
// publishes again when another thread changed the stacks meanwhile, so once the operations
// settle the flags always match the stacks.

#include "BWValue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class BWUndoManager
{
public:
    // One undo step.
    struct Transaction
    {
        // Restore actions, in capture order.
        std::vector<std::function<void (Transaction&)>> undoActions;
        // Re-apply actions; filled only while the transaction is being undone.
        std::vector<std::function<void()>> redoActions;
    };

    // Calls beginTransaction in its constructor and endTransaction in its destructor, both
    // only when the current thread does not defer notifications; on a deferring thread it
    // does nothing at all.
    class ScopedTransaction
    {
    public:
        explicit ScopedTransaction (BWUndoManager& manager);
        ~ScopedTransaction();

        ScopedTransaction (const ScopedTransaction&) = delete;
        ScopedTransaction& operator= (const ScopedTransaction&) = delete;

    private:
        BWUndoManager& undoManager;
        bool active;
        // The manager's close count when this guard opened its level: undo and redo close
        // every open level, and a guard must not then end a level someone else opened.
        std::uint64_t openedIn = 0;
    };

    // Groups the captures made on the current deferring thread (one learned action handled on
    // the audio thread) into one history entry, committed when the outermost group on that
    // thread ends. Until then the captures wait in a slot that one thread at a time holds
    // (taken with an atomic flag), so grouping takes no lock; the commit takes the
    // bookkeeping lock once. While another thread holds the slot, captures stay separate
    // entries. On a thread that does not defer
    // notifications it does nothing (a ScopedTransaction groups gestures there).
    class ScopedDeferredGroup
    {
    public:
        explicit ScopedDeferredGroup (BWUndoManager& manager) noexcept;
        ~ScopedDeferredGroup();

        ScopedDeferredGroup (const ScopedDeferredGroup&) = delete;
        ScopedDeferredGroup& operator= (const ScopedDeferredGroup&) = delete;

    private:
        BWUndoManager& undoManager;
        bool active;
    };

    static constexpr std::size_t maxHistory = 10;

    BWUndoManager();
    ~BWUndoManager();

    BWUndoManager (const BWUndoManager&) = delete;
    BWUndoManager& operator= (const BWUndoManager&) = delete;

    // Records a restore action for `value`, holding a copy of `old`. Builds the action first
    // (it allocates; if that throws nothing is recorded), then does the bookkeeping.
    template <typename T>
    void captureUndoableAction (BWValue<T, BWUndoManager>* value,
                                const typename BWValue<T, BWUndoManager>::ValueType& old)
    {
        addUndoAction (makeRestoreAction (value, old));
    }

    // One history entry put together away from the manager, from contents recorded earlier
    // (a thread that must not allocate hands its old contents over, and the message thread
    // builds the entry from them). Committed whole by commitEntry.
    class Entry
    {
    public:
        template <typename T>
        void add (BWValue<T, BWUndoManager>* value, const typename BWValue<T, BWUndoManager>::ValueType& old)
        {
            transaction.undoActions.push_back (makeRestoreAction (value, old));
        }

        bool isEmpty() const noexcept { return transaction.undoActions.empty(); }

    private:
        friend class BWUndoManager;
        Transaction transaction;
    };

    // Puts the entry on the history as one undo step of its own, whatever transaction is
    // open, as a capture made on a deferring thread does: the redo stack is emptied. An empty
    // entry changes nothing.
    void commitEntry (Entry&& entry);

    // Open and close one nesting level. endTransaction at depth 0 does nothing.
    void beginTransaction();
    void endTransaction();

    // Open and close a group of captures on the current deferring thread (see
    // ScopedDeferredGroup). beginDeferredGroup returns false, and opens nothing, on a thread
    // that does not defer notifications or that has a group of another manager open; only a
    // true return is to be matched by endDeferredGroup.
    bool beginDeferredGroup() noexcept;
    void endDeferredGroup();

    // Message thread only. Nothing happens (nothing is notified) on an empty history / redo stack.
    void undo();
    void redo();

    // Inspection (thread-safe snapshots).
    int getDepth() const;
    std::size_t getNumHistoryEntries() const;
    std::size_t getNumRedoEntries() const;
    // Number of restore actions of each history entry, oldest first.
    std::vector<std::size_t> getHistoryActionCounts() const;

    //==============================================================================
    // Members, in this order: construction and destruction order are observable.

    // True while history is not empty.
    BWValue<bool, DummyUndoManager> canUndo { false };
    // True while redoStack is not empty.
    BWValue<bool, DummyUndoManager> canRedo { false };

private:
    template <typename T>
    static std::function<void (Transaction&)> makeRestoreAction (BWValue<T, BWUndoManager>* value,
                                                                 const typename BWValue<T, BWUndoManager>::ValueType& old)
    {
        return [value, held = old] (Transaction& t)
        {
            // Remember the contents being undone, then put the old ones back (notify, no capture).
            t.redoActions.push_back ([value, current = value->get()] { value->set (current, BWWriteFlags::notify); });
            value->set (held, BWWriteFlags::notify);
        };
    }

    // Transactions taken out under the lock and destroyed after it is left.
    struct Discarded
    {
        std::vector<Transaction> redo;
        std::optional<Transaction> trimmed;
        std::optional<Transaction> dropped;
    };

    void addUndoAction (std::function<void (Transaction&)> action);

    // Under `lock`: moves the open transaction to history and trims to maxHistory, moving
    // the trimmed entries into `discarded`.
    void commitLocked (Discarded& discarded);
    void trimLocked (Discarded& discarded);
    // Under `lock`: depth forced to 0, committing a non-empty open transaction.
    void closeAllLocked (Discarded& discarded, bool& committed);

    // Writes canUndo / canRedo from the stacks with flags 1 (deferred on a deferring
    // thread), again as long as the stacks changed while it wrote.
    void publishFlags();

    // Under `lock`: puts a finished transaction on history as one entry, as a capture does.
    void commitCaptureLocked (Transaction&& entry, Discarded& discarded);

    std::uint64_t beginGuardedTransaction();
    void endGuardedTransaction (std::uint64_t openedIn);
    void endTransactionLocked (Discarded& discarded);

    std::deque<Transaction> history;
    std::vector<Transaction> redoStack;
    Transaction openTransaction;
    int depth = 0;

    // Guards history, redoStack, openTransaction, depth, captureCount, closeCount and
    // version.
    mutable juce::SpinLock lock;
    // Counts captures; lets undo drop its transaction if a capture landed while it ran.
    std::uint64_t captureCount = 0;
    // Counts the times undo or redo closed open levels.
    std::uint64_t closeCount = 0;
    // Bumped by every change of history or redoStack.
    std::uint64_t version = 0;

    // The captures of the open deferred group; only the thread holding groupSlotTaken
    // touches groupPending.
    Transaction groupPending;
    std::atomic<bool> groupSlotTaken { false };
};
