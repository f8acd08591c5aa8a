/*
 * Times the processor's host-state round trip on a filled model. Each benchmark writes the chunk,
 * reads that same chunk back into a second processor, or reads a chunk whose dice velocity list
 * was stretched to n entries, so the fitted complexity shows how reading cost grows with the text.
 */
#include <benchmark/benchmark.h>

#include "FullModel.h"
#include "plugin/BWProcessor.h"

#include <string>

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

    // Reports the size of the chunk written by the last pass next to the timing.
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

namespace
{
// A host chunk whose dice velocities hold n items: reading it must cost time in proportion
// to the text, however long the list (it is refused either way).
void BM_SetStateInformationLongList (benchmark::State& state)
{
    BWProcessor source;
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    // The slice assumes the layout copyXmlToBinary writes: an 8-byte header before the XML text
    // and a terminating zero after it.
    auto root = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9));

    std::string list = "100";
    // For n = 1024 this gives "100" followed by 1023 copies of ";100", 4095 characters in all.
    for (int i = 1; i < (int) state.range (0); ++i)
        list += ";100";
    root->getChildByName ("Dice")->setAttribute ("velocities", juce::String (list));

    juce::MemoryBlock longChunk;
    BWProcessor::copyXmlToBinary (*root, longChunk);
    BWProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (longChunk.getData(), (int) longChunk.getSize());

    state.SetComplexityN (state.range (0));
}
// With multiplier 4 the sizes run 1024, 4096, 16384, 65536 and 131072.
BENCHMARK (BM_SetStateInformationLongList)->RangeMultiplier (4)->Range (1 << 10, 1 << 17)->Complexity()->Unit (benchmark::kMillisecond);
} // namespace
