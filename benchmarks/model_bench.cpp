/*
 * Times two BWChord statics on one chord built by fiveVoiceChord: computeVoicing with a context of
 * scaled note lengths, and getName after one untimed warm-up call. Both benchmarks rebuild the
 * same chord, so their figures describe the same five-voice input.
 */
#include <benchmark/benchmark.h>

#include "model/BWChord.h"

namespace
{
BWChord fiveVoiceChord()
{
    BWChord chord;
    chord.note = 62;
    chord.root = 0;
    chord.scale = 1; // Major
    chord.chord = 3; // Major9
    for (auto& inversion : chord.inversions)
        inversion.enabled = 1;
    chord.inversions[1].octave = -1;
    chord.invertChord = 1;
    chord.chordInversion = 6;
    chord.mode = BWChordMode::syncTiming;
    chord.syncTimings = { 12, 7, 5, 3, 12 };
    return chord;
}

void BM_ComputeVoicingFiveVoicesWithInversion (benchmark::State& state)
{
    const auto chord = fiveVoiceChord();
    BWVoicingContext context;
    for (int i = 0; i < numNoteLengths; ++i)
        context.noteLengths[(std::size_t) i] = 88200.0 * noteLengthDurations[(std::size_t) i];
    // One channel per voice of the five-voice chord, all set to 1.
    context.voiceChannels = { 1, 1, 1, 1, 1 };

    for (auto _ : state)
    {
        auto voicing = BWChord::computeVoicing (chord, 44100, 0, 127, context);
        benchmark::DoNotOptimize (voicing);
    }
}
BENCHMARK (BM_ComputeVoicingFiveVoicesWithInversion);

void BM_GetNameFiveNotes (benchmark::State& state)
{
    const auto chord = fiveVoiceChord();
    benchmark::DoNotOptimize (BWChord::getName (chord)); // builds the name map outside the timing

    for (auto _ : state)
    {
        auto name = BWChord::getName (chord);
        benchmark::DoNotOptimize (name);
    }
}
BENCHMARK (BM_GetNameFiveNotes);
} // namespace
