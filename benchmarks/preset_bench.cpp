#include <benchmark/benchmark.h>

#include "plugin/BWProcessor.h"

#include <cstdlib>

namespace
{
// The plug-in under a throw-away data folder, so runs never touch the user's presets.
struct BenchPlugin
{
    BenchPlugin()
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tunehive-bench", ""))
    {
        home.createDirectory();
        setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<BWProcessor>();
    }

    ~BenchPlugin()
    {
        processor.reset();
        home.deleteRecursively();
    }

    juce::File home;
    std::unique_ptr<BWProcessor> processor;
};

// Both sequences and all pads full of five-voice chords.
void fillModel (BWManager& m)
{
    BWChordList list;
    for (int i = 0; i < maxSequenceChords; ++i)
    {
        BWChord chord;
        chord.firstStep = (std::uint8_t) i;
        chord.steps = 1;
        chord.note = (std::uint8_t) (60 + i % 12);
        chord.chord = (std::uint8_t) (i % 52);
        chord.scale = (std::uint8_t) (i % 42);
        for (auto& inversion : chord.inversions)
            inversion.enabled = 1;
        list.push_back (chord);
    }
    m.sequencer.robotChordsState.set (list, BWWriteFlags::silent);
    m.sequencer.humanChordsState.set (list, BWWriteFlags::silent);

    BWPadList pads;
    for (int i = 0; i < maxPadChords; ++i)
    {
        auto chord = list[(size_t) i];
        chord.firstStep = (std::uint8_t) i;
        pads.push_back (chord);
    }
    m.sequencer.padsState.set (pads, BWWriteFlags::silent);
}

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
    fillModel (m);
    bool saved = true;

    for (auto _ : state)
        saved = m.presetManager.savePreset ("UBench", { 1, 2, 3 }) && saved;

    state.SetLabel (saved ? juce::String (m.presetManager.getUserPresetFile ("UBench").getSize()).toStdString() + " bytes"
                          : "save failed");
}
BENCHMARK (BM_SavePresetFullModel)->Unit (benchmark::kMillisecond);
} // namespace
