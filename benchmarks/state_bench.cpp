#include <benchmark/benchmark.h>

#include "FullModel.h"
#include "plugin/BWProcessor.h"

namespace
{
void BM_GetStateInformationFullModel (benchmark::State& state)
{
    BWProcessor processor;
    benchfixture::fillModel (processor.manager);
    juce::MemoryBlock chunk;

    for (auto _ : state)
    {
        processor.getStateInformation (chunk);
        benchmark::DoNotOptimize (chunk.getData());
    }

    state.counters["bytes"] = (double) chunk.getSize();
}
BENCHMARK (BM_GetStateInformationFullModel)->Unit (benchmark::kMicrosecond);

void BM_SetStateInformationFullModel (benchmark::State& state)
{
    BWProcessor source;
    benchfixture::fillModel (source.manager);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    BWProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}
BENCHMARK (BM_SetStateInformationFullModel)->Unit (benchmark::kMicrosecond);
} // namespace
