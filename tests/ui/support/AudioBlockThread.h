#pragma once

// Blocks of the real processor on an audio thread of their own while the test drives the
// views on the message thread: what the blocks send is collected, and the allocations they
// make after the first block are counted.

#include "UiHarness.h"

#include "AllocationCounter.h"
#include "NoteReceiver.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace uitest
{
class AudioBlockThread
{
public:
    // input (midi, n) may add incoming events to block n; it is called with n = -1 once before
    // the closing blocks, to end what it started.
    using Input = std::function<void (juce::MidiBuffer&, int)>;

    AudioBlockThread (BWProcessor& p, int blockSize, Input in = {})
        : processor (p), audio (2, blockSize), input (std::move (in))
    {
        processor.prepareToPlay (48000.0, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        worker = std::thread ([this] { run(); });
    }

    ~AudioBlockThread() { stop(); }

    // Runs the message loop until n more blocks have run; false when the thread stalled.
    bool afterBlocks (int n)
    {
        const int target = blocks.load() + n;
        return pumpUntil ([&] { return blocks.load() >= target; });
    }

    // Ends the input, runs a few closing blocks and joins the thread. Read the results after.
    void stop()
    {
        if (! worker.joinable())
            return;
        stopping.store (true);
        worker.join();
        processor.releaseResources();
    }

    testsupport::NoteReceiver receiver;
    std::size_t allocations = 99;

private:
    void block()
    {
        processor.processBlock (audio, midi);
        receiver.receive (midi);
        midi.clear();
        blocks.fetch_add (1);
    }

    void run()
    {
        block(); // the thread's first use of everything
        threadRandom().nextInt (5);
        testsupport::ScopedAllocationCounter counter;
        for (int n = 0; ! stopping.load(); ++n)
        {
            if (input)
                input (midi, n);
            block();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        if (input)
            input (midi, -1);
        for (int i = 0; i < 16; ++i)
            block();
        allocations = counter.count();
    }

    BWProcessor& processor;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    Input input;
    std::atomic<bool> stopping { false };
    std::atomic<int> blocks { 0 };
    std::thread worker;
};
} // namespace uitest
