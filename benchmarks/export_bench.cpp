#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "plugin/BWMidiExport.h"
#include "plugin/BWProcessor.h"

namespace
{
// Both lists hold a 5-voice chord on every one of the 64 steps, at whole notes: 245760 ticks
// of two voice groups, the robot chords arpeggiating every 1/16 with all voices, the human
// chords striking their voices at staggered offsets. The whole drag-out: rolls, rendering
// and the atomic write of the file. Goal: under 50 ms.
void BM_SequenceExport64WholeStepsBothListsFull (benchmark::State& state)
{
    // Named and created in one step: another checkout's run may be looking for a free name too.
    const auto root = bench::makeUniqueTempFolder ("tunehive-export-bench");
    setMidiExportTemporaryRoot (root);

    {
        BWProcessor processor;
        auto& manager = processor.manager;
        auto& sequencer = manager.sequencer;
        sequencer.noteLength.set (BWNoteLength::whole, BWWriteFlags::silent);
        sequencer.activeRange.set (juce::Range<int> (0, 63), BWWriteFlags::silent);
        sequencer.robotEnabled.set (true, BWWriteFlags::silent);
        sequencer.humanEnabled.set (true, BWWriteFlags::silent);
        manager.renderer.bpm.set (120.0, BWWriteFlags::silent);

        BWChordList robot, human;
        for (int s = 0; s < maxSequenceChords; ++s)
        {
            BWChord c;
            c.firstStep = (std::uint8_t) s;
            c.steps = 1;
            c.scale = 1;
            c.chord = 3; // Major9: five voices
            c.note = (std::uint8_t) (48 + s % 24);
            for (auto& v : c.inversions)
                v.enabled = 1;

            c.mode = BWChordMode::arpeggiator;
            c.arpeggiatorMode = BWArpeggiatorMode::all;
            c.arpeggiatorNoteLength = BWNoteLength::sixteenth;
            robot.push_back (c);

            c.mode = BWChordMode::timing;
            c.timings = { 0, 20, 40, 60, 80 };
            human.push_back (c);
        }
        sequencer.robotChordsState.set (robot, BWWriteFlags::silent);
        sequencer.humanChordsState.set (human, BWWriteFlags::silent);

        std::int64_t bytes = 0;
        for (auto _ : state)
        {
            const auto file = exportSequenceMidiFile (manager);
            if (file == juce::File())
            {
                state.SkipWithError ("export failed");
                break;
            }
            bytes = file.getSize();
        }
        state.counters["fileBytes"] = (double) bytes;
    }

    setMidiExportTemporaryRoot ({});
    root.deleteRecursively();
}
BENCHMARK (BM_SequenceExport64WholeStepsBothListsFull)->Unit (benchmark::kMillisecond);
} // namespace
