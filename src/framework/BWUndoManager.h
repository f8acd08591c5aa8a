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
// deferring thread (notificationsDeferred) always becomes a history entry of its own, whatever
// transaction the message thread has open.

#include "BWValue.h"

#include <juce_core/juce_core.h>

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
        std::function<void (Transaction&)> action = [value, held = old] (Transaction& t)
        {
            // Remember the contents being undone, then put the old ones back (notify, no capture).
            t.redoActions.push_back ([value, current = value->get()] { value->set (current, BWWriteFlags::notify); });
            value->set (held, BWWriteFlags::notify);
        };

        addUndoAction (std::move (action));
    }

    // Open and close one nesting level. endTransaction at depth 0 does nothing.
    void beginTransaction();
    void endTransaction();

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

    // Writes canUndo / canRedo with flags 1 (deferred on a deferring thread).
    void publishFlags (bool undoFlag, bool redoFlag);

    std::deque<Transaction> history;
    std::vector<Transaction> redoStack;
    Transaction openTransaction;
    int depth = 0;

    // Guards history, redoStack, openTransaction, depth and captureCount.
    mutable juce::SpinLock lock;
    // Counts captures; lets undo drop its transaction if a capture landed while it ran.
    std::uint64_t captureCount = 0;
};
