#include <benchmark/benchmark.h>

#include "TestSupport.h"
#include "engine/BWScaleRecognizer.h"
#include "model/BWChordTables.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int seconds = 60;
constexpr double twoPi = 6.283185307179586;

double midiToHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// A tone with two overtones, at the given peak level.
double tone (double hz, double t)
{
    return std::sin (twoPi * hz * t) + 0.5 * std::sin (twoPi * 2.0 * hz * t) + 0.25 * std::sin (twoPi * 3.0 * hz * t);
}

// 60 s of loud 16-bit stereo, written once per process into a folder of its own: benchmark
// runs of other checkouts may run at the same time, and one that rewrote a shared file under
// another's reader would hand it a header of a file still being written.
juce::File writeFixture (const char* name, const std::function<float (int channel, double t)>& sample)
{
    const auto file = testsupport::makeUniqueTempFolder ("tunehive-bench").getChildFile (name);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 16, {}, 0));

    juce::AudioBuffer<float> block (2, 4410);
    for (int start = 0; start < seconds * 44100; start += block.getNumSamples())
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, sample (c, (start + i) / sampleRate));
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    return file;
}

// I-IV-V-vi in C major, two seconds per chord.
juce::File chordsFixture()
{
    return writeFixture ("tunehive-bench-chords.wav", [] (int channel, double t)
    {
        static const int chords[4][3] = { { 60, 64, 67 }, { 65, 69, 72 }, { 67, 71, 74 }, { 69, 72, 76 } };
        const auto& chord = chords[static_cast<int> (t / 2.0) % 4];
        double s = 0.0;
        for (int note : chord)
            s += tone (midiToHz (note + (channel == 1 ? 12 : 0)), t);
        return static_cast<float> (0.3 * s);
    });
}

// An A harmonic-minor line of eighth notes at 120 BPM over a low drone, with a little noise.
juce::File melodyFixture()
{
    juce::Random noise (42);
    return writeFixture ("tunehive-bench-melody.wav", [&noise] (int, double t)
    {
        static const int line[8] = { 69, 71, 72, 74, 76, 77, 80, 81 };
        const int step = static_cast<int> (t * 4.0);
        const double s = 0.5 * tone (midiToHz (line[(step * 3) % 8]), t) + 0.3 * tone (midiToHz (45), t)
                         + 0.05 * (noise.nextDouble() * 2.0 - 1.0);
        return static_cast<float> (0.6 * s);
    });
}

// The whole audio analysis of one fixture (about 20 700 frames, none below the level
// threshold) plus the ranking. Goal: under 2 s on one core. The label names the FFT engine's
// build and the three best candidates, which must not depend on the engine.
void runAnalysis (benchmark::State& state, const juce::File& file)
{
    struct Remover
    {
        const juce::File& f;
        ~Remover() { f.getParentDirectory().deleteRecursively(); }
    } remover { file };

    juce::WavAudioFormat wav;
    BWScaleRecognizer recogniser;
    std::vector<BWScaleRecognizer::DetectedScale> ranked;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
        {
            state.SkipWithError ("the fixture cannot be read");
            break;
        }
        const auto h = recogniser.audioHistogram (*reader);
        ranked = recogniser.rankScales (h);
        benchmark::DoNotOptimize (ranked.data());
    }

    const auto name = [] (const BWScaleRecognizer::DetectedScale& d)
    {
        return std::string (ScaleTable[static_cast<std::size_t> (d.scale)].name) + " "
               + NoteNames[static_cast<std::size_t> (d.root)] + " " + juce::String (d.distance, 6).toStdString();
    };

    // The three best candidates, then the best of the next two distances, so that the
    // label also shows whether the engines order the runners-up alike.
    std::string label = TUNEHIVE_FFT_ENGINE ":";
    for (std::size_t i = 0; i < 3 && i < ranked.size(); ++i)
        label += " " + name (ranked[i]);
    label += " |";
    int distances = 0;
    for (std::size_t i = 1; i < ranked.size() && distances < 2; ++i)
        if (ranked[i].distance != ranked[i - 1].distance)
        {
            label += " " + name (ranked[i]);
            ++distances;
        }
    state.SetLabel (label);
}

void BM_RecogniseChords60s (benchmark::State& state)
{
    runAnalysis (state, chordsFixture());
}
BENCHMARK (BM_RecogniseChords60s)->Unit (benchmark::kMillisecond);

void BM_RecogniseMelody60s (benchmark::State& state)
{
    runAnalysis (state, melodyFixture());
}
BENCHMARK (BM_RecogniseMelody60s)->Unit (benchmark::kMillisecond);
} // namespace
