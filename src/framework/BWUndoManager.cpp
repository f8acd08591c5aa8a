#include "BWUndoManager.h"

namespace
{
using Lock = juce::SpinLock::ScopedLockType;

// The group of captures the current thread has open. Trivially destructible, so a thread's
// first use registers nothing (and allocates nothing); the captures themselves wait in the
// manager, in the slot the group holds.
struct DeferredGroup
{
    const BWUndoManager* owner = nullptr;
    int depth = 0;
};

DeferredGroup& deferredGroupOfThisThread() noexcept
{
    static thread_local DeferredGroup group;
    return group;
}
} // namespace

//==============================================================================
BWUndoManager::ScopedTransaction::ScopedTransaction (BWUndoManager& manager)
    : undoManager (manager), active (! notificationsDeferred)
{
    if (active)
        openedIn = undoManager.beginGuardedTransaction();
}

BWUndoManager::ScopedTransaction::~ScopedTransaction()
{
    if (! active)
        return;

    try
    {
        undoManager.endGuardedTransaction (openedIn);
    }
    catch (...)
    {
        // Only an allocation failure of the history can get here; never let it leave a
        // destructor.
        jassertfalse;
    }
}

//==============================================================================
BWUndoManager::ScopedDeferredGroup::ScopedDeferredGroup (BWUndoManager& manager) noexcept
    : undoManager (manager), active (manager.beginDeferredGroup())
{
}

BWUndoManager::ScopedDeferredGroup::~ScopedDeferredGroup()
{
    if (! active)
        return;

    try
    {
        undoManager.endDeferredGroup();
    }
    catch (...)
    {
        // The history could not grow: the group's captures are lost, the edit stays.
        jassertfalse;
    }
}

//==============================================================================
BWUndoManager::BWUndoManager() = default;

BWUndoManager::~BWUndoManager()
{
    // A group left open on this thread must not outlive its manager.
    auto& group = deferredGroupOfThisThread();

    if (group.owner == this)
        group = DeferredGroup {};
}

void BWUndoManager::addUndoAction (std::function<void (Transaction&)> action)
{
    // A capture on a deferring thread never joins the message thread's open gesture; inside a
    // group it joins the group, without any lock.
    const bool separateEntry = notificationsDeferred;

    if (separateEntry)
    {
        auto& group = deferredGroupOfThisThread();

        if (group.owner == this && group.depth > 0)
        {
            // The slot belongs to this thread until its group ends.
            groupPending.undoActions.push_back (std::move (action)); // unchanged if it throws
            return;
        }
    }

    // Built before any bookkeeping: if this throws, nothing is recorded.
    Transaction single;
    single.undoActions.push_back (std::move (action));

    Discarded discarded; // destroyed after the lock is left
    bool flagsChanged = false;

    {
        const Lock sl (lock);

        if (separateEntry || depth == 0)
        {
            commitCaptureLocked (std::move (single), discarded);
            flagsChanged = true;
        }
        else
        {
            openTransaction.undoActions.push_back (std::move (single.undoActions.front()));
            ++captureCount;
            flagsChanged = ! redoStack.empty();
            discarded.redo = std::move (redoStack);
            redoStack.clear();
            ++version;
        }
    }

    if (flagsChanged)
        publishFlags();
}

void BWUndoManager::commitCaptureLocked (Transaction&& entry, Discarded& discarded)
{
    history.push_back (std::move (entry)); // strong guarantee: unchanged if it throws
    trimLocked (discarded);
    ++captureCount;
    discarded.redo = std::move (redoStack);
    redoStack.clear();
    ++version;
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
    ++version;
}

void BWUndoManager::closeAllLocked (Discarded& discarded, bool& committed)
{
    if (depth == 0)
        return;

    depth = 0;
    ++closeCount;

    if (! openTransaction.undoActions.empty())
    {
        commitLocked (discarded);
        committed = true;
    }
}

void BWUndoManager::publishFlags()
{
    for (;;)
    {
        std::uint64_t seen = 0;
        bool undoFlag = false;
        bool redoFlag = false;

        {
            const Lock sl (lock);
            seen = version;
            undoFlag = ! history.empty();
            redoFlag = ! redoStack.empty();
        }

        canUndo.set (undoFlag, BWWriteFlags::notify);
        canRedo.set (redoFlag, BWWriteFlags::notify);

        // Another thread may have changed the stacks and written its flags before ours:
        // whoever sees a newer version writes again, so the last writes are the newest.
        const Lock sl (lock);

        if (version == seen)
            return;
    }
}

//==============================================================================
void BWUndoManager::beginTransaction()
{
    beginGuardedTransaction();
}

std::uint64_t BWUndoManager::beginGuardedTransaction()
{
    Discarded discarded;
    bool first = false;
    std::uint64_t openedIn = 0;

    {
        const Lock sl (lock);
        first = depth++ == 0;
        openedIn = closeCount;

        if (first)
        {
            discarded.redo = std::move (redoStack);
            redoStack.clear();
            ++version;
        }
    }

    if (first)
        publishFlags();

    return openedIn;
}

void BWUndoManager::endTransactionLocked (Discarded& discarded)
{
    if (--depth != 0 || openTransaction.undoActions.empty())
        return;

    commitLocked (discarded);
}

void BWUndoManager::endTransaction()
{
    Discarded discarded;
    std::uint64_t before = 0;

    {
        const Lock sl (lock);

        // Depth never goes below 0: a guard that outlived an undo/redo finds nothing open.
        if (depth == 0)
            return;

        before = version;
        endTransactionLocked (discarded);

        if (version == before)
            return;
    }

    publishFlags();
}

void BWUndoManager::endGuardedTransaction (std::uint64_t openedIn)
{
    Discarded discarded;

    {
        const Lock sl (lock);

        // The level this guard opened was closed by undo or redo; any level open now
        // belongs to a later guard.
        if (depth == 0 || closeCount != openedIn)
            return;

        const auto before = version;
        endTransactionLocked (discarded);

        if (version == before)
            return;
    }

    publishFlags();
}

//==============================================================================
bool BWUndoManager::beginDeferredGroup() noexcept
{
    if (! notificationsDeferred)
        return false;

    auto& group = deferredGroupOfThisThread();

    if (group.depth > 0)
    {
        if (group.owner != this)
            return false;

        ++group.depth;
        return true;
    }

    // One group at a time per manager; a second deferring thread's captures stay separate
    // entries while it is held.
    if (groupSlotTaken.exchange (true, std::memory_order_acquire))
        return false;

    group.owner = this;
    group.depth = 1;
    return true;
}

void BWUndoManager::endDeferredGroup()
{
    auto& group = deferredGroupOfThisThread();

    if (group.owner != this || group.depth == 0 || --group.depth != 0)
        return;

    group.owner = nullptr;

    // Taken out of the slot before it is released, so a failed commit leaves nothing behind.
    Transaction entry = std::move (groupPending);
    groupPending = Transaction {};
    groupSlotTaken.store (false, std::memory_order_release);

    if (entry.undoActions.empty())
        return;

    Discarded discarded;

    {
        const Lock sl (lock);
        commitCaptureLocked (std::move (entry), discarded);
    }

    publishFlags();
}

void BWUndoManager::commitEntry (Entry&& entry)
{
    if (entry.isEmpty())
        return;

    Transaction t = std::move (entry.transaction);
    Discarded discarded;

    {
        const Lock sl (lock);
        commitCaptureLocked (std::move (t), discarded);
    }

    publishFlags();
}

//==============================================================================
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
            ++version;
        }
    }

    if (! found)
    {
        // A commit always leaves an entry, so nothing changed.
        return;
    }

    // Restore last to first; each action appends its redo action to t. No lock held: the
    // values notify their listeners synchronously here.
    for (auto i = t.undoActions.size(); i-- > 0;)
        t.undoActions[i](t);

    {
        const Lock sl (lock);

        // A capture that landed while the restore actions ran empties the redo stack, this
        // transaction included.
        if (captureCount == capturesAtStart)
            redoStack.push_back (std::move (t));
        else
            discarded.dropped = std::move (t);

        ++version;
    }

    publishFlags();
}

void BWUndoManager::redo()
{
    Discarded discarded;
    Transaction t;
    bool found = false;
    bool committed = false;

    {
        const Lock sl (lock);
        closeAllLocked (discarded, committed);

        if (! redoStack.empty())
        {
            t = std::move (redoStack.back());
            redoStack.pop_back();
            found = true;
            ++version;
        }
    }

    if (! found)
    {
        if (committed)
            publishFlags();

        return;
    }

    // Re-apply last to first: the values get their contents in capture order.
    for (auto i = t.redoActions.size(); i-- > 0;)
        t.redoActions[i]();

    Transaction restored;
    restored.undoActions = std::move (t.undoActions);

    {
        const Lock sl (lock);
        history.push_back (std::move (restored));
        // A no-op alone; trims when captures from a deferring thread landed meanwhile.
        trimLocked (discarded);
        ++version;
    }

    publishFlags();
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
