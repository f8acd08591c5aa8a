#include "BlockHarness.h"

// The engine's block scenarios, each run straight into the renderer and through the
// processor's processBlock as the host runs it.
namespace
{
using bench::BlockHarness;
using bench::Path;

void idle (benchmark::State& state, Path path)
{
    BlockHarness h (path);
    h.manager().sequencer.enabled.set (false, BWWriteFlags::notify);
    h.run (state, 0, false, 0);
}

// Both lists hold a 5-voice chord on every step, played by the sequencer clock at 1/32
// (3000 samples at 120 BPM and 48 kHz).
void fillBothLists (BlockHarness& h)
{
    auto& sequencer = h.manager().sequencer;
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

void bothListsSequencing (benchmark::State& state, Path path)
{
    BlockHarness h (path);
    fillBothLists (h);
    h.run (state, 0, false, 0);
}

// The same with an Infinity cycle at every pass over a four-step range: the dice re-roll,
// the robot list is regenerated from its rhythmic preset, and robot chords re-roll as they
// start.
void bothListsInfinityEveryPass (benchmark::State& state, Path path)
{
    BlockHarness h (path);
    fillBothLists (h);
    auto& m = h.manager();
    m.sequencer.activeRange.set (juce::Range<int> (0, 3), BWWriteFlags::notify);
    m.sequencer.infinityEnabled.set (true, BWWriteFlags::notify);
    m.sequencer.infinityCycles.set (1, BWWriteFlags::notify);
    m.dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    m.dice.inversionsInfinity.set (true, BWWriteFlags::notify);
    m.dice.chord.set (3, BWWriteFlags::notify);
    h.run (state, 0, false, 0);
}

void arpeggiatorAll (benchmark::State& state, Path path)
{
    BlockHarness h (path);
    auto& r = h.renderer();
    auto& g = r.playedGroup;
    h.startChord (g, r.playedMidi, 60, 0, true);
    g.arpeggiatorMode = 5;
    g.arpeggiatorNoteLength = 11;
    g.arpeggiatorSwing = 64;
    h.run (state, 0, false, 0);
}

void fluidTransitions (benchmark::State& state, Path path)
{
    BlockHarness h (path);
    h.renderer().fluidTransitions.set (true, BWWriteFlags::notify);
    h.run (state, 6, true, 0);
}

// 250 keys pressed and released per block, through the event step: each note-on plays a
// chord rolled from the dice in the played group and its note-off ends it.
void incomingNotes (benchmark::State& state, Path path)
{
    BlockHarness h (path);
    h.run (state, 0, false, 500);
}
} // namespace

BENCHMARK_CAPTURE (idle, renderer, Path::renderer);
BENCHMARK_CAPTURE (idle, processor, Path::processor);
BENCHMARK_CAPTURE (bothListsSequencing, renderer, Path::renderer);
BENCHMARK_CAPTURE (bothListsSequencing, processor, Path::processor);
BENCHMARK_CAPTURE (bothListsInfinityEveryPass, renderer, Path::renderer);
BENCHMARK_CAPTURE (arpeggiatorAll, renderer, Path::renderer);
BENCHMARK_CAPTURE (arpeggiatorAll, processor, Path::processor);
BENCHMARK_CAPTURE (fluidTransitions, renderer, Path::renderer);
BENCHMARK_CAPTURE (fluidTransitions, processor, Path::processor);
BENCHMARK_CAPTURE (incomingNotes, renderer, Path::renderer);
BENCHMARK_CAPTURE (incomingNotes, processor, Path::processor);
