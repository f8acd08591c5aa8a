// processBlock per 512-sample block at 48 kHz for the soak's scenario families, with the model
// set up the way a host restores it (a state chunk) and the blocks run through the processor.
// Reported as microseconds per block and as a percentage of the block period (10.67 ms).

#include "BenchSupport.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr double blockPeriodUs = blockSize / sampleRate * 1.0e6;

struct Family
{
    bool sequencing;
    bool fluid;
    int keysPerBlock;
    bool referenceWalk;
};

class SoakBench
{
public:
    explicit SoakBench (const Family& f)
    {
        processor = std::make_unique<BWProcessor>();
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (sampleRate, blockSize);
        processor->manager.renderer.referenceWalk = f.referenceWalk;
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));

        // The document a host would hand back: both lists of sixteen chords over 64 steps.
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        auto doc = BWProcessor::parseChunk (chunk.getData(), (int) chunk.getSize());
        auto* seq = doc->getChildByName ("Sequencer");
        auto* renderer = doc->getChildByName ("Renderer");
        seq->setAttribute ("enabled", f.sequencing ? 1 : 0);
        seq->setAttribute ("steps", 64);
        seq->setAttribute ("noteLength", 7); // 1/16
        seq->setAttribute ("activeRangeMin", 0);
        seq->setAttribute ("activeRangeMax", 63);
        renderer->setAttribute ("syncToHost", 1);
        renderer->setAttribute ("fluidTransitions", f.fluid ? 1 : 0);

        for (const char* name : { "RobotChordsState", "HumanChordsState" })
        {
            auto* list = seq->getChildByName (name);
            list->deleteAllChildElements();
            for (int i = 0; i < 16; ++i)
            {
                BWChord c;
                c.firstStep = (std::uint8_t) (i * 4);
                c.steps = 4;
                c.note = (std::uint8_t) (48 + (i * 5) % 24);
                c.chord = (std::uint8_t) (i % 8);
                c.mode = i % 2 == 0 ? BWChordMode::timing : BWChordMode::arpeggiator;
                c.arpeggiatorMode = (BWArpeggiatorMode) (i % 6);
                c.arpeggiatorNoteLength = BWNoteLength::sixteenth;
                for (size_t v = 0; v < 5; ++v)
                {
                    c.inversions[v].enabled = 1;
                    c.timings[v] = (std::uint8_t) (10 * v);
                }
                BWManager::writeChord (c, *list->createNewChildElement ("chord"));
            }
            list->setAttribute ("chordsCount", 16);
        }

        juce::MemoryBlock restored;
        BWProcessor::copyXmlToBinary (*doc, restored);
        processor->setStateInformation (restored.getData(), (int) restored.getSize());

        playHead.info.setBpm (120.0);
        playHead.info.setIsPlaying (f.sequencing);

        for (int i = 0; i < f.keysPerBlock / 2; ++i)
        {
            const int t = (4 * i) % blockSize;
            input.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 36 + i % 60, (juce::uint8) 100), t);
            input.addEvent (juce::MidiMessage::noteOff (1 + i % 16, 36 + i % 60), std::min (blockSize - 1, t + 2));
        }
    }

    ~SoakBench()
    {
        processor.reset();
    }

    void run (benchmark::State& state)
    {
        // The benchmark's thread stands in for the host's audio thread.
        ScopedNotificationsDeferred audioThread;
        double totalUs = 0.0;
        std::int64_t blocks = 0, outputEvents = 0;

        for (auto _ : state)
        {
            midi.data.clearQuick();
            midi.data.addArray (input.data);
            const double ppq = (double) samples / sampleRate * 2.0; // 120 BPM
            playHead.info.setTimeInSamples (samples);
            playHead.info.setPpqPosition (ppq);

            const auto start = std::chrono::steady_clock::now();
            processor->processBlock (audio, midi);
            totalUs += std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();

            benchmark::DoNotOptimize (midi.data.begin());
            outputEvents += midi.getNumEvents();
            samples += blockSize;
            ++blocks;
        }

        const double perBlock = blocks > 0 ? totalUs / (double) blocks : 0.0;
        state.counters["us_per_block"] = perBlock;
        state.counters["percent_of_period"] = perBlock / blockPeriodUs * 100.0;
        // Shows that a family does the work it is named for: both walks send the same.
        state.counters["events_per_block"] = blocks > 0 ? (double) outputEvents / (double) blocks : 0.0;
    }

private:
    bench::ScopedDataHome dataHome;
    std::unique_ptr<BWProcessor> processor;
    bench::HostPlayHead playHead;

    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi, input;
    juce::int64 samples = 0;
};

void soakFamily (benchmark::State& state, Family f)
{
    SoakBench bench (f);
    bench.run (state);
}
} // namespace

// Each family with the sample-by-sample walk and with the walk that jumps to the next due
// sample, side by side.
BENCHMARK_CAPTURE (soakFamily, idle/reference, Family { false, false, 0, true });
BENCHMARK_CAPTURE (soakFamily, idle/jumping, Family { false, false, 0, false });
BENCHMARK_CAPTURE (soakFamily, bothListsSequencing/reference, Family { true, false, 0, true });
BENCHMARK_CAPTURE (soakFamily, bothListsSequencing/jumping, Family { true, false, 0, false });
BENCHMARK_CAPTURE (soakFamily, fluidBothLists/reference, Family { true, true, 0, true });
BENCHMARK_CAPTURE (soakFamily, fluidBothLists/jumping, Family { true, true, 0, false });
BENCHMARK_CAPTURE (soakFamily, keys250PerBlock/reference, Family { true, false, 250, true });
BENCHMARK_CAPTURE (soakFamily, keys250PerBlock/jumping, Family { true, false, 250, false });
