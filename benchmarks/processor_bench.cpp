#include "plugin/BWProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// The renderer's scenarios, run the way the host runs them: through BWProcessor::processBlock
// with a play head, the audio buffer cleared and the four sends to (closed) external outputs.
// Goals per 512-sample block at 48 kHz: the worst scenario below 107 us, typical ones below
// 10.7 us.
namespace
{
struct BenchPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

class ProcessorHarness
{
public:
    static constexpr int blockSize = 512;

    ProcessorHarness()
    {
        // The plug-in's files go to a scratch folder, never the real home.
        dataHome = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tunehive-bench", "");
        dataHome.createDirectory();
        setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

        processor = std::make_unique<BWProcessor>();
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (48000.0, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        playHead.info.setBpm (120.0);
        playHead.info.setIsPlaying (true);
        processor->manager.sequencer.enabled.set (true, BWWriteFlags::notify);
    }

    ~ProcessorHarness()
    {
        processor.reset();
        dataHome.deleteRecursively();
    }

    BWRenderer& renderer() { return processor->manager.renderer; }

    void block()
    {
        playHead.info.setTimeInSamples (samples);
        processor->processBlock (audio, midi);
        samples += blockSize;
        midi.clear();
    }

    // A chord started the way the driver starts one.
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

    juce::File dataHome;
    std::unique_ptr<BWProcessor> processor;
    BenchPlayHead playHead;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
    juce::int64 samples = 0;
};

void run (benchmark::State& state, ProcessorHarness& h, int blocksPerChord, bool fluid, int incomingNotes)
{
    juce::MidiBuffer input;
    for (int i = 0; i < incomingNotes / 2; ++i)
    {
        const int t = (2 * i) % ProcessorHarness::blockSize;
        input.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 60, (juce::uint8) 100), t);
        input.addEvent (juce::MidiMessage::noteOff (1, 40 + i % 60), t + 1);
    }

    auto& r = h.renderer();
    int blocks = 0;
    int chord = 0;

    // processBlock marks the benchmark's thread as deferring notifications, as the host's
    // audio thread is; nothing else runs on this thread afterwards.
    for (auto _ : state)
    {
        if (blocksPerChord > 0 && blocks++ % blocksPerChord == 0)
        {
            const int base = 48 + (chord++ % 7) * 2;
            h.startChord (r.robotGroup, r.robotMidi, base, 1, ! fluid);
            h.startChord (r.humanGroup, r.humanMidi, base + 12, 1, ! fluid);
        }

        if (incomingNotes > 0)
        {
            h.midi.data.clearQuick();
            h.midi.data.addArray (input.data);
        }

        h.block();
        benchmark::DoNotOptimize (h.audio.getReadPointer (0));
    }
}
} // namespace

static void processorIdle (benchmark::State& state)
{
    ProcessorHarness h;
    h.processor->manager.sequencer.enabled.set (false, BWWriteFlags::notify);
    run (state, h, 0, false, 0);
}
BENCHMARK (processorIdle);

static void processorBothListsSequencing (benchmark::State& state)
{
    ProcessorHarness h;
    run (state, h, 6, false, 0);
}
BENCHMARK (processorBothListsSequencing);

static void processorArpeggiatorAll (benchmark::State& state)
{
    ProcessorHarness h;
    auto& r = h.renderer();
    auto& g = r.playedGroup;
    h.startChord (g, r.playedMidi, 60, 0, true);
    g.arpeggiatorMode = 5;
    g.arpeggiatorNoteLength = 11;
    g.arpeggiatorSwing = 64;
    run (state, h, 0, false, 0);
}
BENCHMARK (processorArpeggiatorAll);

static void processorFluidTransitions (benchmark::State& state)
{
    ProcessorHarness h;
    h.renderer().fluidTransitions.set (true, BWWriteFlags::notify);
    run (state, h, 6, true, 0);
}
BENCHMARK (processorFluidTransitions);

// The worst case: 500 incoming note events in one block, each answered by a chord.
static void processorIncomingNotes (benchmark::State& state)
{
    ProcessorHarness h;
    run (state, h, 0, false, 500);
}
BENCHMARK (processorIncomingNotes);
