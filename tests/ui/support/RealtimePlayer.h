#pragma once

// Plays a processor on an audio thread of its own, with the host's transport running, while a
// view test changes the model on the message thread: it counts what the audio thread
// allocates and receives every note the plug-in sends, so the test can check that nothing
// allocated and that every note struck has ended.

#include "AllocationCounter.h"
#include "NoteReceiver.h"
#include "UiHarness.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include <atomic>
#include <functional>
#include <thread>

namespace uitest
{
class RealtimePlayer
{
public:
    explicit RealtimePlayer (BWProcessor& p, int blockSizeToUse = 256, double bpm = 240.0)
        : processor (p), blockSize (blockSizeToUse), audio (2, blockSizeToUse)
    {
        playHead.info.setBpm (bpm);
        playHead.info.setIsPlaying (true);
        playHead.info.setTimeInSamples (0);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
    }

    ~RealtimePlayer()
    {
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    // Runs `work` here while the audio thread plays; returns what the audio thread allocated
    // after its first block.
    std::size_t playWhile (const std::function<void()>& work)
    {
        std::atomic<bool> started { false }, stop { false };
        std::size_t allocations = 99;
        std::thread audioThread ([&]
        {
            block(); // the thread's first use of everything
            threadRandom().nextInt (5);
            testsupport::ScopedAllocationCounter counter;
            started = true;
            while (! stop.load())
                block();
            allocations = counter.count();
        });

        while (! started.load())
            std::this_thread::yield();

        work();
        stop = true;
        audioThread.join();
        return allocations;
    }

    // Stops the transport and lets a few blocks end what is still sounding.
    void stopAndDrain()
    {
        playHead.info.setIsPlaying (false);
        std::thread ending ([&] { for (int i = 0; i < 8; ++i) block(); });
        ending.join();
        flushMessages();
    }

    // Received on the audio thread: the receiver allocates nothing.
    testsupport::NoteReceiver receiver;

private:
    struct HostPlayHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };

    void block()
    {
        processor.processBlock (audio, midi);
        receiver.receive (midi);
        midi.clear();
        playHead.info.setTimeInSamples (*playHead.info.getTimeInSamples() + blockSize);
    }

    BWProcessor& processor;
    const int blockSize;
    HostPlayHead playHead;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};
} // namespace uitest
