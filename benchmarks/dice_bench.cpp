#include <benchmark/benchmark.h>

#include "model/BWDice.h"
#include "plugin/BWProcessor.h"

namespace
{
// The renderer's per-step roll of a robot chord with every aspect asked for. Goal: under 1 µs.
void BM_RollChordAllSevenAspects (benchmark::State& state)
{
    BWProcessor processor;
    auto& dice = processor.manager.dice;
    for (auto* flag : { &dice.chordInversionTrigger, &dice.inversionsInfinity, &dice.velocitiesInfinity,
                        &dice.timingsInfinity, &dice.syncTimingsInfinity, &dice.arpeggiatorModeTrigger,
                        &dice.arpeggiatorNoteLengthTrigger })
        flag->set (true, BWWriteFlags::silent);

    BWChord chord;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (dice.rollChord (chord));
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_RollChordAllSevenAspects);

// One velocity edit of a selected robot chord with full lists, on the message thread:
// snapshot of the three lists, write-back of the whole chord, nested refresh. Goal: under 1 ms.
void BM_SelectedChordVelocityEditFullLists (benchmark::State& state)
{
    BWProcessor processor;
    auto& manager = processor.manager;
    auto& adapter = manager.dice.adapter;

    BWChordList full (static_cast<std::size_t> (maxSequenceChords));
    for (std::size_t i = 0; i < full.size(); ++i)
    {
        full[i].firstStep = static_cast<std::uint8_t> (i);
        full[i].steps = 1;
    }
    manager.sequencer.robotChordsState.set (full, BWWriteFlags::silent);
    manager.sequencer.humanChordsState.set (full, BWWriteFlags::silent);
    manager.sequencer.padsState.set (BWPadList (static_cast<std::size_t> (maxPadChords)), BWWriteFlags::silent);
    adapter.selectRobotChord (10);

    int velocity = 0;
    for (auto _ : state)
    {
        adapter.captureUndoState();
        auto velocities = adapter.velocities.get();
        velocities[2] = 20 + (velocity++ % 100);
        adapter.velocities.set (velocities, BWWriteFlags::notify);
    }
}
BENCHMARK (BM_SelectedChordVelocityEditFullLists);

// The chord editor's dice with the dice shown, on the message thread: the snapshots of every
// dice value, the rolls through the mirrors and one history entry.
void BM_RollAllDiceShown (benchmark::State& state)
{
    BWProcessor processor;
    auto& dice = processor.manager.dice;
    dice.chordMode.set (BWChordMode::timing, BWWriteFlags::silent);
    dice.adapter.clearSources();

    for (auto _ : state)
        dice.rollAll();

    benchmark::DoNotOptimize (processor.manager.undoManager.getNumHistoryEntries());
}
BENCHMARK (BM_RollAllDiceShown);
} // namespace
