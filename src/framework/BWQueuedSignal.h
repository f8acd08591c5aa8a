#pragma once

// BWQueuedSignal<Args...>: a signal whose emits are never merged. Each emit is delivered
// once, with its own arguments, in emit order: at once on a thread that does not defer
// notifications, otherwise by the signal's 25 ms timer on the message thread. Used where a
// lost event would be a lost message to the user (popups), so a burst of emits from worker
// threads within one tick all arrive.
//
// Emitters may be any thread except the audio thread: storing an emit allocates and takes a
// mutex.

#include "BWSignal.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

// Queueing delivery: a FIFO of pending emits, bounded so that a runaway emitter cannot grow
// it without limit; emits beyond the bound are dropped (the earliest ones are kept).
struct QueueingSignalPolicy
{
    static constexpr std::size_t maxPending = 64;

    template <typename... Args>
    class State
    {
    public:
        void store (std::tuple<Args...>&& newArguments)
        {
            const std::lock_guard<std::mutex> l (lock);

            if (pending.size() >= maxPending)
            {
                ++dropped;
                return;
            }

            pending.push_back (std::move (newArguments));
        }

        // Delivers every pending emit, oldest first, one at a time and without the lock held,
        // so a listener may emit again (its emit queues behind the ones already pending).
        template <typename Deliver>
        void deliverPending (Deliver&& deliver)
        {
            for (;;)
            {
                std::optional<std::tuple<Args...>> next;
                {
                    const std::lock_guard<std::mutex> l (lock);

                    if (pending.empty())
                        return;

                    next.emplace (std::move (pending.front()));
                    pending.pop_front();
                }

                deliver (static_cast<const std::tuple<Args...>&> (*next));
            }
        }

        std::size_t getNumPending() const
        {
            const std::lock_guard<std::mutex> l (lock);
            return pending.size();
        }

        std::size_t getNumDropped() const
        {
            const std::lock_guard<std::mutex> l (lock);
            return dropped;
        }

    private:
        std::deque<std::tuple<Args...>> pending;
        std::size_t dropped = 0;
        mutable std::mutex lock;
    };
};

template <typename... Args>
class BWQueuedSignal : public BWBasicSignal<QueueingSignalPolicy, Args...>
{
public:
    BWQueuedSignal() = default;

    // True when no emit waits for delivery.
    bool isNotified() const { return this->arguments.getNumPending() == 0; }

    std::size_t getNumPending() const { return this->arguments.getNumPending(); }

    // Emits refused because maxPending were already waiting.
    std::size_t getNumDropped() const { return this->arguments.getNumDropped(); }
};
