#pragma once

// BWGenericSignal<Args...> is the observable event: emit stores the arguments and notifies,
// at once on a non-deferring thread, otherwise through the signal's own 25 ms timer on the
// message thread. Deliveries coalesce: several emits before a tick deliver once, with the
// last arguments.
//
// Structure: BWBasicSignal<Policy, Args...> owns the timer and the listener entries; the
// Policy decides how emitted arguments are stored and which deliveries a tick makes.
// BWGenericSignal uses CoalescingSignalPolicy. A queueing variant (each emit delivered once,
// in emit order, with its own arguments) is a second policy, e.g.
//
//     struct QueueingSignalPolicy { template <typename... Args> class State { ... }; };
//     template <typename... Args>
//     class BWQueuedSignal : public BWBasicSignal<QueueingSignalPolicy, Args...> { ... };
//
// whose State provides the same two operations (`store` and `deliverPending`); the
// coalescing signals are not touched. BWListener::bind accepts any BWBasicSignal.

#include "BWListener.h"
#include "BWValue.h" // notificationsDeferred

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <tuple>
#include <utility>

// Coalescing delivery: one pending delivery, carrying the arguments of the last emit.
//
// Members, in order: `arguments`, `notified`; plus `lock`, a spin lock that
// covers steps 1-2 of emit and the snapshot copy of the delivery (an emit on a worker thread
// may overlap a delivery on the message thread). Replaced arguments are destroyed after the
// lock is left, so a juce::String or std::function is never torn or freed under a reader.
struct CoalescingSignalPolicy
{
    template <typename... Args>
    class State
    {
    public:
        // Steps 1-2 of emit. Returns nothing; the caller decides whether to deliver now.
        void store (std::tuple<Args...>&& newArguments)
        {
            {
                const juce::SpinLock::ScopedLockType sl (lock);
                std::swap (arguments, newArguments);
                notified.exchange (false, std::memory_order_acq_rel);
            }
            // newArguments now holds the previous arguments; released here, unlocked.
        }

        // The delivery: if an emit is pending, copies the arguments under the lock and calls
        // `deliver` with the snapshot (no lock held).
        template <typename Deliver>
        void deliverPending (Deliver&& deliver)
        {
            if (notified.exchange (true, std::memory_order_acq_rel))
                return;

            auto snapshot = [this]
            {
                const juce::SpinLock::ScopedLockType sl (lock);
                return arguments;
            }();

            deliver (static_cast<const std::tuple<Args...>&> (snapshot));
        }

        // Test and inspection helpers.
        bool isNotified() const noexcept { return notified.load (std::memory_order_acquire); }

        std::tuple<Args...> getArguments() const
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            return arguments;
        }

    private:
        std::tuple<Args...> arguments {};
        std::atomic<bool> notified { true };
        mutable juce::SpinLock lock;
    };
};

template <typename Policy, typename... Args>
class BWBasicSignal : public Unbindable, public juce::Timer
{
public:
    using Callback = std::function<void (Args...)>;
    using State = typename Policy::template State<Args...>;

    BWBasicSignal() { startTimer (25); }

    // Stops the timer first, then discards the listener entries without calling them, then
    // releases the stored arguments (member destruction order).
    ~BWBasicSignal() override { stopTimer(); }

    BWBasicSignal (const BWBasicSignal&) = delete;
    BWBasicSignal& operator= (const BWBasicSignal&) = delete;

    // Stores the arguments and notifies (no comparison with the previous ones).
    void emit (Args... args)
    {
        arguments.store (std::tuple<Args...> (std::move (args)...));

        if (! notificationsDeferred)
            timerCallback();
    }

    // The delivery; the timer calls it every 25 ms, emit directly on a non-deferring thread.
    void timerCallback() override
    {
        arguments.deliverPending ([this] (const std::tuple<Args...>& snapshot)
                                  { std::apply ([this] (const Args&... a) { listeners.call (a...); }, snapshot); });
    }

    void unbind (BWListener* listener) override { listeners.remove (listener); }

    // Used by BWListener::bind; message thread only.
    void addListenerEntry (BWListener* listener, Callback callback) { listeners.add (listener, std::move (callback)); }

    std::size_t getNumListenerEntries() const noexcept { return listeners.size(); }

    // The policy's state: for the coalescing policy, `arguments`, `notified` and their lock.
    State arguments;

private:
    bwdetail::ListenerList<Args...> listeners;
};

// The signal: coalescing deliveries.
template <typename... Args>
class BWGenericSignal : public BWBasicSignal<CoalescingSignalPolicy, Args...>
{
public:
    BWGenericSignal() = default;

    // True when no emit waits for delivery.
    bool isNotified() const noexcept { return this->arguments.isNotified(); }

    // A copy of the last emitted arguments (default-constructed before the first emit).
    std::tuple<Args...> getLastArguments() const { return this->arguments.getArguments(); }
};
