#pragma once

// BWValue<T, U> holds one piece of shared model state, its listeners and a 25 ms timer.
// A notifying write delivers at once on the writing thread, unless that thread defers
// notifications (notificationsDeferred); then the value's timer delivers on the message
// thread. U is the undo policy: BWUndoManager for undoable values, DummyUndoManager for
// all others.

#include "BWListener.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <type_traits>
#include <utility>

// Per-thread flag: true makes this thread's notifying writes and emits wait for the timers
// (message thread). False on every thread until it sets it; the audio thread, the
// recogniser's analysis thread and the preset library's pool jobs set it at the start of
// their work and never clear it.
inline thread_local bool notificationsDeferred = false;

// Sets notificationsDeferred for the current thread for the lifetime of the guard and
// restores the previous state when the scope ends (e.g. around a host's state restore, so
// no listener runs off the message thread). Must be destroyed on the thread that made it.
class ScopedNotificationsDeferred
{
public:
    ScopedNotificationsDeferred() noexcept : previous (notificationsDeferred)
    {
        notificationsDeferred = true;
    }

    ~ScopedNotificationsDeferred() noexcept { notificationsDeferred = previous; }

    ScopedNotificationsDeferred (const ScopedNotificationsDeferred&) = delete;
    ScopedNotificationsDeferred& operator= (const ScopedNotificationsDeferred&) = delete;

private:
    bool previous;
};

// Undo policy of values whose writes are never recorded. Has no state; recording through it
// does nothing.
struct DummyUndoManager
{
    template <typename Value, typename Old>
    void captureUndoableAction (Value*, const Old&) noexcept
    {
    }
};

// Write flags of BWValue::set (other bits are ignored).
namespace BWWriteFlags
{
constexpr int silent = 0;
constexpr int notify = 1;
constexpr int record = 2;
constexpr int recordAndNotify = 3;
} // namespace BWWriteFlags

namespace bwdetail
{
// Storage rule, decided at compile time: a lock-free std::atomic<T> only where it is always
// lock-free for T on this compiler (which needs T trivially copyable); everything else is a
// plain T behind a juce::SpinLock. On g++/x86-64 16-byte and odd-sized types take the lock.
template <typename T, typename = void>
struct IsAtomicStorage : std::false_type
{
};

template <typename T>
struct IsAtomicStorage<T,
                       std::enable_if_t<std::is_trivially_copyable_v<T> && std::is_copy_constructible_v<T>
                                        && std::is_move_constructible_v<T> && std::is_copy_assignable_v<T>
                                        && std::is_move_assignable_v<T>>>
    : std::bool_constant<std::atomic<T>::is_always_lock_free>
{
};

// Stand-in for the lock of atomic values: takes no room and is never locked.
struct NoLock
{
};

// The unsigned integer of a size, for PackedAtomic.
template <std::size_t Size>
struct BitsOfSize;
template <>
struct BitsOfSize<2>
{
    using type = std::uint16_t;
};
template <>
struct BitsOfSize<4>
{
    using type = std::uint32_t;
};
template <>
struct BitsOfSize<8>
{
    using type = std::uint64_t;
};

// A T whose alignment is less than its size (juce::Range<int>: 8 bytes aligned to 4) kept as
// the bits of one unsigned integer of its size. std::atomic<T> aligns its member to the size,
// yet clang with Debian's standard library judges the operations by T's own alignment and
// calls libatomic for each one, on the audio thread too; on an integer every operation is
// the processor's own instruction, as the compilers emit for a plain integer. The loads,
// stores and exchanges compare and carry the same bytes as std::atomic<T> would.
template <typename T>
class PackedAtomic
{
public:
    using Bits = typename BitsOfSize<sizeof (T)>::type;

    explicit PackedAtomic (const T& initial) noexcept : bits (toBits (initial)) {}

    T load (std::memory_order order) const noexcept { return fromBits (bits.load (order)); }

    bool compare_exchange_weak (T& expected, const T& desired, std::memory_order success,
                                std::memory_order failure) noexcept
    {
        Bits seen = toBits (expected);
        if (bits.compare_exchange_weak (seen, toBits (desired), success, failure))
            return true;
        expected = fromBits (seen);
        return false;
    }

private:
    static Bits toBits (const T& value) noexcept
    {
        Bits b;
        std::memcpy (&b, &value, sizeof (T));
        return b;
    }

    static T fromBits (Bits b) noexcept
    {
        // T is trivially copyable (below), so its bytes are its value; the cast says so to
        // GCC, which warns of a copy into any class with a constructor of its own.
        T value;
        std::memcpy (static_cast<void*> (&value), &b, sizeof (T));
        return value;
    }

    static_assert (std::is_trivially_copyable_v<T>);
    static_assert (std::atomic<Bits>::is_always_lock_free);
    std::atomic<Bits> bits;
};

// The lock-free storage of an atomic value: PackedAtomic where T's alignment is below its
// size, std::atomic<T> otherwise.
template <typename T>
using AtomicStorage = std::conditional_t<(alignof (T) < sizeof (T)) && (sizeof (T) == 2 || sizeof (T) == 4 || sizeof (T) == 8)
                                             && std::is_default_constructible_v<T>,
                                         PackedAtomic<T>, std::atomic<T>>;
} // namespace bwdetail

template <typename T>
inline constexpr bool bwValueIsAtomic = bwdetail::IsAtomicStorage<T>::value;

template <typename T, typename U>
class BWValue : public Unbindable, public juce::Timer
{
public:
    using ValueType = T;
    using UndoPolicy = U;
    using Callback = std::function<void (T)>;

    static constexpr bool isAtomic = bwValueIsAtomic<T>;
    using ContentsType = std::conditional_t<isAtomic, bwdetail::AtomicStorage<T>, T>;
    using LockType = std::conditional_t<isAtomic, bwdetail::NoLock, juce::SpinLock>;

    // Edit a copy of the contents and write it back in one step (the destructor writes).
    class ScopedChange;

    explicit BWValue (const T& initial = T())
        : contents (initial)
    {
        startTimer (25);
    }

    // Stops the timer and discards the listener entries without calling them. Every
    // listener must have been destroyed or unbound before.
    ~BWValue() override { stopTimer(); }

    BWValue (const BWValue&) = delete;
    BWValue& operator= (const BWValue&) = delete;

    // A copy of the contents: an atomic load, or a copy taken under `lock`.
    T get() const
    {
        if constexpr (isAtomic)
        {
            return contents.load (std::memory_order_acquire);
        }
        else
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            return contents;
        }
    }

    // The write. Flags: bit 1 notify, bit 2 record for undo (when undoManager is set);
    // other bits are ignored. If the capture throws, the contents stay unchanged and the
    // exception propagates.
    void set (const T& newContents, int flags)
    {
        const bool record = (flags & BWWriteFlags::record) != 0 && undoManager != nullptr
                            && ! std::is_same_v<U, DummyUndoManager>;

        if constexpr (isAtomic)
        {
            if (record)
            {
                const T old = contents.load (std::memory_order_acquire);
                undoManager->captureUndoableAction (this, old);
            }

            if (! storeIfDifferent (newContents))
                return;
        }
        else
        {
            if (record)
            {
                // Copy the old contents under the lock, build and record the restore action
                // outside it (it allocates), then re-enter to compare and store. The spin lock
                // is never held across an allocation.
                const T old = get();
                undoManager->captureUndoableAction (this, old);
            }

            if (! storeIfDifferent (newContents))
                return;
        }

        if ((flags & BWWriteFlags::notify) == 0)
            return;

        notified.exchange (false, std::memory_order_acq_rel);

        if (! notificationsDeferred)
            timerCallback();
    }

    // The delivery: called by the timer every 25 ms and directly by a notifying write on a
    // non-deferring thread.
    void timerCallback() override
    {
        if (notified.exchange (true, std::memory_order_acq_rel))
            return;

        if (listeners.empty())
            return;

        const T snapshot = get();
        listeners.call (snapshot);
    }

    // Removes every entry of the listener.
    void unbind (BWListener* listener) override { listeners.remove (listener); }

    // Used by BWListener::bind; message thread only.
    void addListenerEntry (BWListener* listener, Callback callback) { listeners.add (listener, std::move (callback)); }

    // Live listener entries (all, or of one listener). Message thread only.
    std::size_t getNumListenerEntries() const noexcept { return listeners.size(); }
    std::size_t getNumListenerEntries (BWListener* listener) const { return listeners.count (listener); }

    //==============================================================================
    // Members, in this order: construction and destruction order are observable.

    // The current value: atomic, or a plain T guarded by `lock`.
    ContentsType contents;

    // Guards every read and write of the contents; takes no room for atomic types.
    [[no_unique_address]] mutable LockType lock;

    // True when every listener has been given the current contents.
    std::atomic<bool> notified { true };

private:
    bwdetail::ListenerList<T> listeners;

public:
    // The undo manager recording this value's changes; null records nothing.
    U* undoManager = nullptr;

private:
    // Step 3-5 of set: compare by T's own equality, store when different.
    bool storeIfDifferent (const T& newContents)
    {
        if constexpr (isAtomic)
        {
            T current = contents.load (std::memory_order_acquire);

            for (;;)
            {
                if (current == newContents)
                    return false;

                if (contents.compare_exchange_weak (current, newContents, std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
                    return true;
            }
        }
        else
        {
            const juce::SpinLock::ScopedLockType sl (lock);

            if (contents == newContents)
                return false;

            contents = newContents;
            return true;
        }
    }
};

template <typename T, typename U>
class BWValue<T, U>::ScopedChange
{
public:
    // Copies the contents (under the lock for locked types) and remembers value and flags.
    ScopedChange (BWValue& value, int writeFlags)
        : copy (value.get()), target (value), flags (writeFlags)
    {
    }

    // Writes the copy back with the remembered flags. Never throws: if the capture fails
    // (allocation), the contents stay unchanged and a debug build asserts.
    ~ScopedChange() noexcept
    {
        try
        {
            target.set (copy, flags);
        }
        catch (...)
        {
            jassertfalse;
        }
    }

    ScopedChange (const ScopedChange&) = delete;
    ScopedChange& operator= (const ScopedChange&) = delete;

    T& operator*() noexcept { return copy; }
    T* operator->() noexcept { return &copy; }

    T copy;
    BWValue& target;
    int flags;
};
