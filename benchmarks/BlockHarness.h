#pragma once

#include "BenchSupport.h"
#include "engine/BWRenderer.h"
#include "plugin/BWProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace bench
{
// Where a block goes in: straight into the renderer, or the way the host runs it, through
// BWProcessor::processBlock with a play head, the audio cleared and the four sends to
// (closed) external outputs.
enum class Path
{
    renderer,
    processor
};

// Drives 512-sample blocks at 48 kHz while the host plays at 120 BPM. Goals per block: the
// worst scenario below 107 us (1% of the block period), typical ones below 10.7 us.
class BlockHarness
{
public:
    static constexpr int blockSize = 512;

    explicit BlockHarness (Path p) : path (p)
    {
        processor = std::make_unique<BWProcessor>();
        processor->setPlayHead (&playHead);
        if (path == Path::processor)
            processor->prepareToPlay (48000.0, blockSize);
        else
            renderer().prepareToPlay (48000.0, blockSize);

        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        playHead.info.setBpm (120.0);
        playHead.info.setIsPlaying (true);
        manager().sequencer.enabled.set (true, BWWriteFlags::notify);
    }

    ~BlockHarness()
    {
        processor.reset();
    }

    BWManager& manager() { return processor->manager; }
    BWRenderer& renderer() { return processor->manager.renderer; }

    void block()
    {
        playHead.info.setTimeInSamples (samples);
        if (path == Path::processor)
            processor->processBlock (audio, midi);
        else
            renderer().process (midi, blockSize, playHead.info);
        samples += blockSize;
        midi.clear();
    }

    // A chord started the way the driver starts one: key, voicing, glides, step length.
    void startChord (BWRenderer::VoiceGroup& g, juce::MidiBuffer& out, int base, int mode, bool stopFirst)
    {
        auto& r = renderer();
        if (stopFirst)
            r.stopVoiceGroup (g, 0, out, true);
        else
            r.clearActiveKeys (g);

        g.reset();
        g.note = base;
        g.mode = (std::uint8_t) mode;
        g.voiceCount = 5;
        for (size_t i = 0; i < 5; ++i)
        {
            g.pitches[i] = (std::int16_t) (base + 3 * (int) i);
            g.velocities[i] = (std::uint8_t) (70 + 10 * i);
            g.channels[i] = 1;
        }
        if (r.fluidTransitions.get())
            g.prepareGlides (r.fluidTransitionDuration.get(), r.sampleRate);
    }

    // Runs the state's iterations, one block each. Every blocksPerChord blocks (0: never) the
    // robot and human groups get new chords; incomingNotes note events arrive in every block.
    void run (benchmark::State& state, int blocksPerChord, bool fluid, int incomingNotes)
    {
        juce::MidiBuffer input;
        for (int i = 0; i < incomingNotes / 2; ++i)
        {
            const int t = (2 * i) % blockSize;
            input.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 60, (juce::uint8) 100), t);
            input.addEvent (juce::MidiMessage::noteOff (1, 40 + i % 60), t + 1);
        }

        // The benchmark's thread stands in for the host's audio thread.
        ScopedNotificationsDeferred audioThread;
        auto& r = renderer();
        int blocks = 0;
        int chord = 0;

        for (auto _ : state)
        {
            if (blocksPerChord > 0 && blocks++ % blocksPerChord == 0)
            {
                const int base = 48 + (chord++ % 7) * 2;
                startChord (r.robotGroup, r.robotMidi, base, 1, ! fluid);
                startChord (r.humanGroup, r.humanMidi, base + 12, 1, ! fluid);
            }

            // The host's input, copied in without re-sorting it event by event.
            if (incomingNotes > 0)
            {
                midi.data.clearQuick();
                midi.data.addArray (input.data);
            }

            block();
            benchmark::DoNotOptimize (r.hostMidi.data.begin());
        }
    }

    const Path path;
    ScopedDataHome dataHome;
    std::unique_ptr<BWProcessor> processor;
    HostPlayHead playHead;

    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
    juce::int64 samples = 0;
};
} // namespace bench
