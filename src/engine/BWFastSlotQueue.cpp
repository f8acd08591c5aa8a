/*
 * A single-producer ring of slot bytes between two free-running counters. push writes at tail and
 * publishes it with a release store, and pop reads at head after acquiring tail. The timer drains
 * a snapshot of the count into the consumer.
 */
#include "engine/BWFastSlotQueue.h"

BWFastSlotQueue::~BWFastSlotQueue()
{
    stopTimer();
}

bool BWFastSlotQueue::push (int slot) noexcept
{
    const auto t = tail.load (std::memory_order_relaxed);
    const auto h = head.load (std::memory_order_acquire);

    // Unsigned subtraction stays right across the counters' wrap at 2^32, and since 256 divides
    // 2^32 the index t % 256 keeps its place.
    if (t - h >= (std::uint32_t) capacity)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    // The slot is stored as one byte, so only values 0..255 come out unchanged.
    slots[t % (std::uint32_t) capacity] = (std::uint8_t) slot;
    tail.store (t + 1, std::memory_order_release);
    return true;
}

bool BWFastSlotQueue::pop (int& slot) noexcept
{
    const auto h = head.load (std::memory_order_relaxed);
    const auto t = tail.load (std::memory_order_acquire);

    if (h == t)
        return false;

    slot = slots[h % (std::uint32_t) capacity];
    head.store (h + 1, std::memory_order_release);
    return true;
}

int BWFastSlotQueue::getNumQueued() const noexcept
{
    return (int) (tail.load (std::memory_order_acquire) - head.load (std::memory_order_acquire));
}

void BWFastSlotQueue::setConsumer (Consumer newConsumer)
{
    consumer = std::move (newConsumer);

    if (consumer)
        startTimer (drainIntervalMs);
    else
        stopTimer();
}

void BWFastSlotQueue::timerCallback()
{
    // Only what is queued now: an audio thread that keeps pushing cannot hold the message
    // thread here.
    for (int n = getNumQueued(); n > 0; --n)
    {
        int slot = 0;

        if (! pop (slot))
            break;

        if (consumer)
            consumer (slot);
    }
}
