#include "plugin/BWProcessor.h"

#include <benchmark/benchmark.h>

static void processorBlock (benchmark::State& state)
{
    BWProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}
BENCHMARK (processorBlock);
