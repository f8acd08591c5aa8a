#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "plugin/BWDataFolder.h"
#include "plugin/BWProcessor.h"

namespace
{
// An old single presets file of `count` whole-state presets; with `sameName` they are all
// named "A", so every one after the first needs a numbered name of its own.
void writeOldFile (int count, bool sameName)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OldPresets><SessionPresets>";

    for (int i = 0; i < count; ++i)
        text << "<Preset name=\"" << (sameName ? juce::String ("A") : "Preset " + juce::String (i))
             << "\"><SessionPreset bpm=\"" << (60 + i % 100) << "\"><Renderer/></SessionPreset></Preset>";

    const auto file = getApplicationDataFolder().getChildFile ("presets.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text + "</SessionPresets></OldPresets>\n");
}
} // namespace

// The host's instantiation of a plug-in that converts an old presets file on its first start.
static void BM_InstantiateConvertingOldPresets (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const bool sameName = state.range (1) != 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto home = std::make_unique<bench::ScopedDataHome>();
        writeOldFile (count, sameName);
        state.ResumeTiming();

        auto processor = std::make_unique<BWProcessor>();

        state.PauseTiming();
        processor.reset();
        home.reset();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * count);
}
BENCHMARK (BM_InstantiateConvertingOldPresets)
    ->Args ({ 1000, 0 })
    ->Args ({ 3000, 0 })
    ->Args ({ 2000, 1 })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
