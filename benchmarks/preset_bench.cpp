/*
 * Times whole-preset loading and saving through the processor's preset manager, each on a
 * BenchPlugin whose processor lives under a scratch data home. Labels record the preset id left
 * current after loading, and the saved file's size or a failure.
 */
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "FullModel.h"
#include "plugin/BWProcessor.h"

#include <cstdlib>

namespace
{
// The plug-in under a throw-away data folder, so runs never touch the user's presets.
struct BenchPlugin
{
    BenchPlugin() { processor = std::make_unique<BWProcessor>(); }
    ~BenchPlugin() { processor.reset(); }

    // Declared before processor so the scratch home exists before BWProcessor is constructed.
    bench::ScopedDataHome home;
    std::unique_ptr<BWProcessor> processor;
};

void BM_LoadFactoryPresetWhole (benchmark::State& state)
{
    BenchPlugin plugin;
    auto& library = plugin.processor->manager.presetManager;

    for (auto _ : state)
        library.loadPreset ("FHIP HOP Songstarter 01 - C", 0);

    state.SetLabel (library.currentPresetId.toStdString());
}
BENCHMARK (BM_LoadFactoryPresetWhole)->Unit (benchmark::kMillisecond);

void BM_SavePresetFullModel (benchmark::State& state)
{
    BenchPlugin plugin;
    auto& m = plugin.processor->manager;
    benchfixture::fillModel (m);
    bool saved = true;

    for (auto _ : state)
        saved = m.presetManager.savePreset ("UBench", { 1, 2, 3 }) && saved;

    state.SetLabel (saved ? juce::String (m.presetManager.getUserPresetFile ("UBench").getSize()).toStdString() + " bytes"
                          : "save failed");
}
BENCHMARK (BM_SavePresetFullModel)->Unit (benchmark::kMillisecond);
} // namespace
