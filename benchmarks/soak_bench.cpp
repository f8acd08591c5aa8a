// processBlock per 512-sample block at 48 kHz for the soak's scenario families, with the model
// set up the way a host restores it (a state chunk) and the blocks run through the processor.
// Reported as microseconds per block and as a percentage of the block period (10.67 ms).

#include "BenchSupport.h"
#include "SoakFamilies.h"
#include "plugin/BWProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
using bench::soakBlockPeriodUs;
using bench::soakBlockSize;
using bench::soakSampleRate;

struct Family
{
    bench::SoakFamily scenario;
    bool referenceWalk;
};

class SoakBench
{
public:
    explicit SoakBench (const Family& f) : sequencing (f.scenario.sequencing)
    {
        processor = std::make_unique<BWProcessor>();
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (soakSampleRate, soakBlockSize);
        processor->manager.renderer.referenceWalk = f.referenceWalk;
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (soakBlockSize));

        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        const auto restored = bench::soakFamilyChunk (chunk.getData(), chunk.getSize(), f.scenario);
        processor->setStateInformation (restored.data(), (int) restored.size());

        playHead.info.setBpm (120.0);
        playHead.info.setIsPlaying (sequencing);
        playHead.info.setTimeInSamples (0);
        playHead.info.setPpqPosition (0.0);

        for (const auto& e : bench::soakFamilyInput (f.scenario))
            input.addEvent (juce::MidiMessage (e.bytes[0], e.bytes[1], e.bytes[2]), e.offset);
    }

    ~SoakBench()
    {
        processor.reset();
    }

    void run (benchmark::State& state)
    {
        // The benchmark's thread stands in for the host's audio thread.
        ScopedNotificationsDeferred audioThread;
        bench::SoakBlockFigures figures;

        for (auto _ : state)
        {
            midi.data.clearQuick();
            midi.data.addArray (input.data);

            const auto start = std::chrono::steady_clock::now();
            processor->processBlock (audio, midi);
            const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();

            benchmark::DoNotOptimize (midi.data.begin());
            figures.add (us, midi.getNumEvents());
            advance();
        }

        // Both walks send the same events per block.
        figures.report (state);

        if (auto fault = endAndCheck(); ! fault.empty())
            bench::failSoakCheck (state, fault);
    }

private:
    // Reads the block's output into the ledger; the first fault found is kept.
    void record()
    {
        for (const auto m : midi)
            if (auto fault = ledger.add (m.data, (size_t) m.numBytes); ! fault.empty() && firstFault.empty())
                firstFault = fault;
    }

    void advance()
    {
        record();
        samples += soakBlockSize;
        playHead.info.setTimeInSamples (samples);
        playHead.info.setPpqPosition ((double) samples / soakSampleRate * 2.0); // 120 BPM
    }

    void emptyBlock()
    {
        midi.clear();
        processor->processBlock (audio, midi);
        advance();
    }

    // The host stops its transport, which by itself must end every note the processor struck (a
    // lost note-off must not hide behind what follows); then it suspends and resumes, whose
    // all-notes-off must leave nothing sounding either.
    std::string endAndCheck()
    {
        ScopedNotificationsDeferred audioThread;
        playHead.info.setIsPlaying (false);
        emptyBlock();
        emptyBlock();
        if (! firstFault.empty())
            return firstFault;
        if (auto left = ledger.sounding(); ! left.empty())
            return "notes still sounding after the stop: " + left;

        processor->releaseResources();
        processor->prepareToPlay (soakSampleRate, soakBlockSize);
        emptyBlock();
        if (! firstFault.empty())
            return firstFault;
        if (auto left = ledger.sounding(); ! left.empty())
            return "notes still sounding after the stop and the all-notes-off: " + left;
        return {};
    }

    bench::ScopedDataHome dataHome;
    std::unique_ptr<BWProcessor> processor;
    bench::HostPlayHead playHead;
    const bool sequencing;

    juce::AudioBuffer<float> audio { 2, soakBlockSize };
    juce::MidiBuffer midi, input;
    juce::int64 samples = 0;
    bench::NoteLedger ledger;
    std::string firstFault;
};

void soakFamily (benchmark::State& state, Family f)
{
    SoakBench bench (f);
    bench.run (state);
}
} // namespace

// Each family with the sample-by-sample walk and with the walk that jumps to the next due
// sample, side by side.
BENCHMARK_CAPTURE (soakFamily, idle/reference, Family { bench::idleFamily, true });
BENCHMARK_CAPTURE (soakFamily, idle/jumping, Family { bench::idleFamily, false });
BENCHMARK_CAPTURE (soakFamily, bothListsSequencing/reference, Family { bench::bothListsSequencingFamily, true });
BENCHMARK_CAPTURE (soakFamily, bothListsSequencing/jumping, Family { bench::bothListsSequencingFamily, false });
BENCHMARK_CAPTURE (soakFamily, fluidBothLists/reference, Family { bench::fluidBothListsFamily, true });
BENCHMARK_CAPTURE (soakFamily, fluidBothLists/jumping, Family { bench::fluidBothListsFamily, false });
BENCHMARK_CAPTURE (soakFamily, keys250PerBlock/reference, Family { bench::keys250PerBlockFamily, true });
BENCHMARK_CAPTURE (soakFamily, keys250PerBlock/jumping, Family { bench::keys250PerBlockFamily, false });
