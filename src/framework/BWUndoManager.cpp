#include "BWUndoManager.h"

namespace
{
using Lock = juce::SpinLock::ScopedLockType;
}

//==============================================================================
BWUndoManager::ScopedTransaction::ScopedTransaction (BWUndoManager& manager)
    : undoManager (manager), active (! notificationsDeferred)
{
    if (active)
        undoManager.beginTransaction();
}

BWUndoManager::ScopedTransaction::~ScopedTransaction()
{
    if (! active)
        return;

    try
    {
        undoManager.endTransaction();
    }
    catch (...)
    {
        // Only an allocation failure of the history can get here; never let it leave a
        // destructor.
        jassertfalse;
    }
}

//==============================================================================
BWUndoManager::BWUndoManager() = default;
BWUndoManager::~BWUndoManager() = default;

void BWUndoManager::addUndoAction (std::function<void (Transaction&)> action)
{
    // Built before any bookkeeping: if this throws, nothing is recorded.
    Transaction single;
    single.undoActions.push_back (std::move (action));

    // A capture on a deferring thread never joins the message thread's open gesture.
    const bool separateEntry = notificationsDeferred;

    Discarded discarded; // destroyed after the lock is left
    bool committed = false;
    bool undoFlag = false;

    {
        const Lock sl (lock);

        if (separateEntry || depth == 0)
        {
            history.push_back (std::move (single)); // strong guarantee: unchanged if it throws
            trimLocked (discarded);
            committed = true;
        }
        else
        {
            openTransaction.undoActions.push_back (std::move (single.undoActions.front()));
        }

        ++captureCount;
        discarded.redo = std::move (redoStack);
        redoStack.clear();
        undoFlag = ! history.empty();
    }

    if (committed)
        publishFlags (undoFlag, false);
}

void BWUndoManager::trimLocked (Discarded& discarded)
{
    while (history.size() > maxHistory)
    {
        // Every append is followed by a trim, so at most one entry goes at a time.
        jassert (! discarded.trimmed.has_value());
        discarded.trimmed = std::move (history.front());
        history.pop_front();
    }
}

void BWUndoManager::commitLocked (Discarded& discarded)
{
    history.push_back (std::move (openTransaction));
    openTransaction = Transaction {};
    trimLocked (discarded);
}

void BWUndoManager::closeAllLocked (Discarded& discarded, bool& committed)
{
    if (depth == 0)
        return;

    depth = 0;

    if (! openTransaction.undoActions.empty())
    {
        commitLocked (discarded);
        committed = true;
    }
}

void BWUndoManager::publishFlags (bool undoFlag, bool redoFlag)
{
    canUndo.set (undoFlag, BWWriteFlags::notify);
    canRedo.set (redoFlag, BWWriteFlags::notify);
}

//==============================================================================
void BWUndoManager::beginTransaction()
{
    Discarded discarded;
    bool first = false;

    {
        const Lock sl (lock);
        first = depth++ == 0;

        if (first)
        {
            discarded.redo = std::move (redoStack);
            redoStack.clear();
        }
    }

    if (first)
        canRedo.set (false, BWWriteFlags::notify);
}

void BWUndoManager::endTransaction()
{
    Discarded discarded;
    bool undoFlag = false;

    {
        const Lock sl (lock);

        // Depth never goes below 0: a guard that outlived an undo/redo finds nothing open.
        if (depth == 0)
            return;

        if (--depth != 0 || openTransaction.undoActions.empty())
            return;

        commitLocked (discarded);
        undoFlag = ! history.empty();
    }

    canUndo.set (undoFlag, BWWriteFlags::notify);
}

void BWUndoManager::undo()
{
    Discarded discarded;
    Transaction t;
    bool found = false;
    bool committed = false;
    std::uint64_t capturesAtStart = 0;

    {
        const Lock sl (lock);
        closeAllLocked (discarded, committed);

        if (! history.empty())
        {
            t = std::move (history.back());
            history.pop_back();
            found = true;
            capturesAtStart = captureCount;
        }
    }

    if (! found)
        return; // a commit always leaves an entry, so nothing changed

    // Restore last to first; each action appends its redo action to t. No lock held: the
    // values notify their listeners synchronously here.
    for (auto i = t.undoActions.size(); i-- > 0;)
        t.undoActions[i](t);

    bool undoFlag = false;
    bool redoFlag = false;

    {
        const Lock sl (lock);

        // A capture that landed while the restore actions ran empties the redo stack, this
        // transaction included.
        if (captureCount == capturesAtStart)
            redoStack.push_back (std::move (t));
        else
            discarded.dropped = std::move (t);

        undoFlag = ! history.empty();
        redoFlag = ! redoStack.empty();
    }

    publishFlags (undoFlag, redoFlag);
}

void BWUndoManager::redo()
{
    Discarded discarded;
    Transaction t;
    bool found = false;
    bool committed = false;
    bool undoFlag = false;

    {
        const Lock sl (lock);
        closeAllLocked (discarded, committed);

        if (! redoStack.empty())
        {
            t = std::move (redoStack.back());
            redoStack.pop_back();
            found = true;
        }

        undoFlag = ! history.empty();
    }

    if (! found)
    {
        if (committed)
            canUndo.set (undoFlag, BWWriteFlags::notify);

        return;
    }

    // Re-apply last to first: the values get their contents in capture order.
    for (auto i = t.redoActions.size(); i-- > 0;)
        t.redoActions[i]();

    Transaction restored;
    restored.undoActions = std::move (t.undoActions);

    bool redoFlag = false;

    {
        const Lock sl (lock);
        history.push_back (std::move (restored));
        // A no-op alone; trims when captures from a deferring thread landed meanwhile.
        trimLocked (discarded);
        undoFlag = ! history.empty();
        redoFlag = ! redoStack.empty();
    }

    publishFlags (undoFlag, redoFlag);
}

//==============================================================================
int BWUndoManager::getDepth() const
{
    const Lock sl (lock);
    return depth;
}

std::size_t BWUndoManager::getNumHistoryEntries() const
{
    const Lock sl (lock);
    return history.size();
}

std::size_t BWUndoManager::getNumRedoEntries() const
{
    const Lock sl (lock);
    return redoStack.size();
}

std::vector<std::size_t> BWUndoManager::getHistoryActionCounts() const
{
    std::vector<std::size_t> counts;
    counts.reserve (maxHistory + 1);

    const Lock sl (lock);

    for (const auto& entry : history)
        counts.push_back (entry.undoActions.size());

    return counts;
}
