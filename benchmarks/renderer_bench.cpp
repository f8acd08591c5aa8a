#include "engine/BWRenderer.h"
#include "plugin/BWProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Drives the renderer with 512-sample blocks at 48 kHz while the host plays at 120 BPM.
class RendererHarness
{
public:
    static constexpr int blockSize = 512;

    RendererHarness()
        : processor (std::make_unique<BWProcessor>()),
          r (processor->manager.renderer)
    {
        r.prepareToPlay (48000.0, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        position.setBpm (120.0);
        position.setIsPlaying (true);
        processor->manager.sequencer.enabled.set (true, BWWriteFlags::notify);
    }

    void block()
    {
        position.setTimeInSamples (samples);
        r.process (midi, blockSize, position);
        samples += blockSize;
        midi.clear();
    }

    // A chord started the way the driver starts one: key, voicing, glides, step length.
    void startChord (BWRenderer::VoiceGroup& g, juce::MidiBuffer& out, int base, int mode, bool stopFirst)
    {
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

    std::unique_ptr<BWProcessor> processor;
    BWRenderer& r;
    juce::MidiBuffer midi;
    juce::AudioPlayHead::PositionInfo position;
    juce::int64 samples = 0;
};

void run (benchmark::State& state, RendererHarness& h, int blocksPerChord, bool fluid, int incomingNotes)
{
    juce::MidiBuffer input;
    for (int i = 0; i < incomingNotes / 2; ++i)
    {
        const int t = (2 * i) % RendererHarness::blockSize;
        input.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 60, (juce::uint8) 100), t);
        input.addEvent (juce::MidiMessage::noteOff (1, 40 + i % 60), t + 1);
    }

    ScopedNotificationsDeferred audioThread;
    int blocks = 0;
    int chord = 0;

    for (auto _ : state)
    {
        if (blocksPerChord > 0 && blocks++ % blocksPerChord == 0)
        {
            const int base = 48 + (chord++ % 7) * 2;
            h.startChord (h.r.robotGroup, h.r.robotMidi, base, 1, ! fluid);
            h.startChord (h.r.humanGroup, h.r.humanMidi, base + 12, 1, ! fluid);
        }

        // The host's input, copied in without re-sorting it event by event.
        if (incomingNotes > 0)
        {
            h.midi.data.clearQuick();
            h.midi.data.addArray (input.data);
        }

        h.block();
        benchmark::DoNotOptimize (h.r.hostMidi.data.begin());
    }
}
} // namespace

static void rendererIdle (benchmark::State& state)
{
    RendererHarness h;
    h.processor->manager.sequencer.enabled.set (false, BWWriteFlags::notify);
    run (state, h, 0, false, 0);
}
BENCHMARK (rendererIdle);

namespace
{
// Both lists hold a 5-voice chord on every step, played by the sequencer clock at 1/32
// (3000 samples at 120 BPM and 48 kHz).
void fillBothLists (RendererHarness& h)
{
    auto& sequencer = h.processor->manager.sequencer;
    sequencer.noteLength.set (BWNoteLength::thirtySecond, BWWriteFlags::notify);
    sequencer.activeRange.set (juce::Range<int> (0, 31), BWWriteFlags::notify);

    BWChordList robot, human;
    for (int s = 0; s < 32; ++s)
    {
        BWChord c;
        c.firstStep = (std::uint8_t) s;
        c.steps = 1;
        c.note = (std::uint8_t) (48 + (s % 7) * 2);
        c.chord = 3; // five voices
        c.mode = BWChordMode::timing;
        for (auto& inversion : c.inversions)
            inversion.enabled = 1;
        robot.push_back (c);
        c.note = (std::uint8_t) (c.note + 12);
        human.push_back (c);
    }

    sequencer.robotChordsState.set (robot, BWWriteFlags::notify);
    sequencer.humanChordsState.set (human, BWWriteFlags::notify);
}
} // namespace

static void rendererBothListsSequencing (benchmark::State& state)
{
    RendererHarness h;
    fillBothLists (h);
    run (state, h, 0, false, 0);
}
BENCHMARK (rendererBothListsSequencing);

// The same with an Infinity cycle at every pass over a four-step range: the dice re-roll,
// the robot list is regenerated from its rhythmic preset, and robot chords re-roll as they
// start.
static void rendererBothListsInfinityEveryPass (benchmark::State& state)
{
    RendererHarness h;
    fillBothLists (h);
    auto& m = h.processor->manager;
    m.sequencer.activeRange.set (juce::Range<int> (0, 3), BWWriteFlags::notify);
    m.sequencer.infinityEnabled.set (true, BWWriteFlags::notify);
    m.sequencer.infinityCycles.set (1, BWWriteFlags::notify);
    m.dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    m.dice.inversionsInfinity.set (true, BWWriteFlags::notify);
    m.dice.chord.set (3, BWWriteFlags::notify);
    run (state, h, 0, false, 0);
}
BENCHMARK (rendererBothListsInfinityEveryPass);

static void rendererArpeggiatorAll (benchmark::State& state)
{
    RendererHarness h;
    auto& g = h.r.playedGroup;
    h.startChord (g, h.r.playedMidi, 60, 0, true);
    g.arpeggiatorMode = 5;
    g.arpeggiatorNoteLength = 11;
    g.arpeggiatorSwing = 64;
    run (state, h, 0, false, 0);
}
BENCHMARK (rendererArpeggiatorAll);

static void rendererFluidTransitions (benchmark::State& state)
{
    RendererHarness h;
    h.r.fluidTransitions.set (true, BWWriteFlags::notify);
    run (state, h, 6, true, 0);
}
BENCHMARK (rendererFluidTransitions);

// 250 keys pressed and released per block, through the event step: each note-on plays a
// chord rolled from the dice in the played group and its note-off ends it.
static void rendererIncomingNotes (benchmark::State& state)
{
    RendererHarness h;
    run (state, h, 0, false, 500);
}
BENCHMARK (rendererIncomingNotes);
