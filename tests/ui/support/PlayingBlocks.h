#pragma once

// The plug-in playing on an audio thread of its own under a host's running transport, while a
// view test drives the editor on the message thread: the blocks' allocations are counted
// (after the thread's first block) and the notes they send are tracked, so a test can check
// that edits made meanwhile neither allocate on the audio thread nor leave a note sounding.

#include "AllocationCounter.h"
#include "NoteReceiver.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace uitest
{
struct HostPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

class PlayingBlocks
{
public:
    PlayingBlocks (BWProcessor& p, int blockSize, double bpm)
        : processor (p), size (blockSize), audio (2, blockSize)
    {
        playHead.info.setBpm (bpm);
        playHead.info.setIsPlaying (true);
        playHead.info.setTimeInSamples (0);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
    }

    ~PlayingBlocks()
    {
        stopThread();
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    // Starts the audio thread; returns once its first, uncounted block has run.
    void start()
    {
        thread = std::thread ([this]
        {
            block(); // the thread's first use of everything
            threadRandom().nextInt (5);
            testsupport::ScopedAllocationCounter counter;
            started = true;
            while (! stopping.load())
                block();
            allocations = counter.count();
        });

        while (! started.load())
            std::this_thread::yield();
    }

    // Stops the audio thread; the allocations its counted blocks made.
    std::size_t stopThread()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        return allocations;
    }

    // The host stops; a few more blocks let the plug-in end what still sounds.
    void stopTransport()
    {
        playHead.info.setIsPlaying (false);
        std::thread ending ([this] { for (int i = 0; i < 8; ++i) block(); });
        ending.join();
    }

    testsupport::NoteReceiver receiver; // fed on the audio thread; it allocates nothing

private:
    void block()
    {
        processor.processBlock (audio, midi);
        receiver.receive (midi);
        midi.clear();
        playHead.info.setTimeInSamples (*playHead.info.getTimeInSamples() + size);
    }

    BWProcessor& processor;
    const int size;
    HostPlayHead playHead;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    std::thread thread;
    std::atomic<bool> started { false }, stopping { false };
    std::size_t allocations = 99;
};
} // namespace uitest
