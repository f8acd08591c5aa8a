#pragma once

// The soak's scenarios played against the processor in this process, where the allocation
// counter can watch the blocks and the voice groups can be looked into.

#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include "AllocationCounter.h"
#include "Soak.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace soaktest
{
struct SoakPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    juce::Optional<PositionInfo> info;
};

// Runs the scenario on a thread of its own, as a host's audio thread, while this (the message)
// thread delivers, between blocks and on request, what the values deferred to it: the
// listeners that hand replaced lists, released pads and the fluid switch's all-notes-off to
// the renderer. Without them those paths would never be played in process.
class MessageThreadServer
{
public:
    void run (const std::function<void()>& scenario, const std::function<void()>& deliver)
    {
        std::thread audio ([&] {
            scenario();
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
            changed.notify_all();
        });

        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            changed.wait (lock, [this] { return requested || finished; });
            if (requested)
            {
                deliver();
                ++deliveries;
                requested = false;
                changed.notify_all();
            }
            else
                break;
        }
        lock.unlock();
        audio.join();
    }

    // From the scenario's thread: returns once the message thread has delivered.
    void serve()
    {
        std::unique_lock<std::mutex> lock (mutex);
        requested = true;
        changed.notify_all();
        changed.wait (lock, [this] { return ! requested; });
    }

    // How often the message thread delivered.
    int deliveries = 0;

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false, finished = false;
};

// The processor as the soak's host sees it, with the allocation counter alive around every
// block. A block longer than the host announced is let off the count: the host broke its
// promise, and the plug-in may grow a buffer to keep every event.
class ProcessorTarget final : public soak::Target
{
public:
    ProcessorTarget()
    {
        processor.setPlayHead (&playHead);
    }

    void prepare (double sampleRate, int maxBlockSize) override
    {
        processor.releaseResources();
        processor.prepareToPlay (sampleRate, maxBlockSize);
        announced = maxBlockSize;
        audio.setSize (2, maxBlockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (maxBlockSize));
    }

    void process (const std::vector<soak::Event>& in, int numSamples, const soak::Transport& t,
                  std::vector<soak::Event>& out) override
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (t.playing);
        info.setTimeInSamples ((juce::int64) t.samplePos);
        if (t.tempoValid)
            info.setBpm (t.tempo);
        if (t.positionValid)
            info.setPpqPosition (t.ppq);
        if (t.looping)
        {
            info.setIsLooping (true);
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { t.loopStart, t.loopEnd });
        }
        playHead.info = info;

        if (numSamples > audio.getNumSamples())
            audio.setSize (2, numSamples);

        midi.clear();
        for (const auto& e : in)
            midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.offset);

        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, numSamples);
        {
            testsupport::ScopedAllocationCounter counter;
            processor.processBlock (block, midi);
            allocations = numSamples <= announced ? counter.count() : 0;
        }

        for (const auto meta : midi)
            out.push_back ({ meta.samplePosition, std::vector<std::uint8_t> (meta.data, meta.data + meta.numBytes) });
    }

    std::vector<std::uint8_t> getChunk() override
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto* bytes = static_cast<const std::uint8_t*> (block.getData());
        return std::vector<std::uint8_t> (bytes, bytes + block.getSize());
    }

    void setChunk (const std::vector<std::uint8_t>& chunk) override
    {
        processor.setStateInformation (chunk.data(), (int) chunk.size());
    }

    bool canPlayOwnTransport() const override { return true; }
    void setOwnTransportPlaying (bool play) override { processor.manager.renderer.playing.set (play, BWWriteFlags::notify); }

    void serveMessageThread() override
    {
        // Most blocks leave nothing to deliver: the message thread is woken only when needed.
        bool pending = false;
        forEachServedValue ([&pending] (auto& value) { pending = pending || ! value.notified.load(); });

        if (pending && server != nullptr)
            server->serve();
    }

    // On the message thread: the deliveries of the values whose listeners steer playback.
    void deliverDeferred()
    {
        forEachServedValue ([] (auto& value) { value.timerCallback(); });
    }

    template <typename F>
    void forEachServedValue (F&& f)
    {
        auto& m = processor.manager;
        f (m.sequencer.robotChordsState);
        f (m.sequencer.humanChordsState);
        f (m.sequencer.padsState);
        f (m.renderer.fluidTransitions);
        f (m.renderer.syncToHost);
        f (m.renderer.playing);
        f (m.renderer.triggeredChord);
        f (m.renderer.playingChord);
    }

    // What each voice group holds: the notes a stop of the group would end. A gliding voice
    // holds the note it first struck, on its own channel, however far it has been bent.
    bool heldNotes (std::vector<std::pair<int, int>>& held) override
    {
        held.clear();
        auto& r = processor.manager.renderer;

        // A pending all-notes-off (a re-prepare, a fluid switch) changes nothing yet: the
        // groups keep what sounds until the next block with a sample ends it by note-offs.
        for (const auto* g : { &r.playedGroup, &r.robotGroup, &r.humanGroup, &r.padGroup })
        {
            const auto& glides = g->glideState.glides;
            for (const auto& glide : glides)
                if (glide.active)
                    held.emplace_back (std::clamp ((int) glide.channel, 1, 16) - 1, std::clamp ((int) glide.note, 0, 127));

            const bool timed = g->mode != 0;
            const int slots = std::clamp ((int) (timed ? g->voiceCount : g->startedCount), 0, 5);

            for (int s = 0; s < slots; ++s)
            {
                const int pitch = g->startedPitches[(size_t) s];
                if ((timed && g->timings[(size_t) s] >= 0) || pitch > 127)
                    continue;

                const bool carried = std::any_of (glides.begin(), glides.end(),
                                                  [pitch] (const auto& glide) { return glide.active && glide.targetNote == pitch; });
                if (! carried)
                    held.emplace_back (std::clamp ((int) g->channels[(size_t) s], 1, 16) - 1, pitch);
            }
        }

        return true;
    }

    BWProcessor processor;
    SoakPlayHead playHead;
    juce::AudioBuffer<float> audio { 2, 512 };
    juce::MidiBuffer midi;
    int announced = 512;
    std::size_t allocations = 0;
    MessageThreadServer* server = nullptr;
};

// The soak's scenarios against the processor in this process: every invariant of the host
// soak, what sounds equal to what the voice groups hold after every block, and not one
// allocation inside a block.
// afterBlock, when given, is called on the audio thread after every block with its index.
inline soak::Result runInProcess (std::uint64_t seed, int blocks, bool referenceWalk = true,
                                  std::vector<soak::Event>* record = nullptr,
                                  const std::function<void (int block)>& afterBlock = {},
                                  int* deliveries = nullptr)
{
    soak::Result result;

    // The plug-in's own dice follow the seed too, so that two runs can be compared.
    threadRandom().setSeed ((juce::int64) seed);
    // Made and destroyed on the message thread, as a host does: the preset library belongs
    // there. The host's own thread plays the blocks and saves and restores the state.
    ProcessorTarget target;
    target.processor.manager.renderer.referenceWalk = referenceWalk;
    MessageThreadServer server;
    target.server = &server;

    server.run ([&] {
        threadRandom().setSeed ((juce::int64) seed);
        soak::Settings settings;
        settings.blocks = blocks;
        settings.record = record;
        // Every block's transport and output, for following one seed.
        settings.trace = std::getenv ("TUNEHIVE_SOAK_TRACE") != nullptr;
        settings.replayCommand = "plugin_tests --gtest_filter='SoakInProcess.*' (seed below)";
        settings.afterBlock = [&target, &afterBlock, block = 0] (const std::vector<soak::Event>&) mutable -> std::string {
            if (afterBlock)
                afterBlock (block);
            ++block;
            if (target.allocations == 0)
                return {};
            return std::to_string (target.allocations) + " allocations inside processBlock";
        };
        result = soak::run (target, seed, settings);
    },
    [&target] { target.deliverDeferred(); });

    if (deliveries != nullptr)
        *deliveries += server.deliveries;

    return result;
}
} // namespace soaktest
