#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// Hands fast-slot loads from the audio thread to the message thread. A learned "Load
// Preset" control must not read preset files or parse them inside the audio callback, so
// the renderer only pushes the slot number here; a message-thread timer takes the slots out
// in the order they arrived and gives each to the consumer, which loads the slot's preset.
//
// Threads: push is for one producer (the audio thread) and never allocates, blocks or
// throws; pop, setConsumer and timerCallback belong to the message thread. A push that finds
// the queue full is dropped and counted.
class BWFastSlotQueue : private juce::Timer
{
public:
    static constexpr int capacity = 256;
    static constexpr int drainIntervalMs = 10;

    using Consumer = std::function<void (int slot)>;

    BWFastSlotQueue() = default;
    ~BWFastSlotQueue() override;

    // Producer side. False when the queue was full; the slot is then dropped.
    bool push (int slot) noexcept;

    // Consumer side: the oldest slot, or false when the queue is empty.
    bool pop (int& slot) noexcept;

    // Sets who loads the slots and starts draining; an empty consumer stops the timer, so
    // the owner of the consumer's targets clears it before they go.
    void setConsumer (Consumer newConsumer);

    // Gives every slot queued when the drain starts to the consumer, oldest first. Slots
    // without a consumer are discarded.
    void timerCallback() override;

    int getNumQueued() const noexcept;
    std::uint32_t getNumDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    std::array<std::uint8_t, capacity> slots {};
    // Free-running counters; their difference is the number of queued slots.
    std::atomic<std::uint32_t> head { 0 }; // written by the consumer
    std::atomic<std::uint32_t> tail { 0 }; // written by the producer
    std::atomic<std::uint32_t> dropped { 0 };

    Consumer consumer;

    JUCE_DECLARE_NON_COPYABLE (BWFastSlotQueue)
};
