#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "model/BWConstants.h"
#include "plugin/BWProcessor.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWPresetList.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
// The plug-in under a throw-away data folder, so runs never touch the user's presets.
struct LibraryBench
{
    LibraryBench() { processor = std::make_unique<BWProcessor>(); }
    ~LibraryBench() { processor.reset(); }

    BWPresetManager& library() { return processor->manager.presetManager; }

    void settle()
    {
        while (library().pool.getNumJobs() > 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        library().deliverJobResults();
    }

    bench::ScopedDataHome home;
    std::unique_ptr<BWProcessor> processor;
};

// A preset of the size of a full model: both sequences of 64 chords and 16 pads.
juce::String presetText()
{
    juce::XmlElement root (presetTag);
    root.setAttribute ("t0", 1);
    auto* sequencer = root.createNewChildElement ("Sequencer");
    for (auto list : { "RobotChordsState", "HumanChordsState", "PadsState" })
    {
        auto* e = sequencer->createNewChildElement (list);
        for (int i = 0; i < 64; ++i)
        {
            auto* chord = e->createNewChildElement ("Chord");
            for (int a = 0; a < 20; ++a)
                chord->setAttribute ("a" + juce::String (a), i * 31 + a);
        }
    }
    return root.toString();
}

void writeUserPresets (BWPresetManager& library, int count, const juce::String& text)
{
    for (int i = 0; i < count; ++i)
        library.userFolder.getChildFile ("Preset " + juce::String (i) + ".bwp").replaceWithText (text);
    library.scanUserPresets();
}

std::unique_ptr<BWPresetManager::Pack> packOf (const juce::String& name, BWPresetIdSet ids)
{
    auto pack = std::make_unique<BWPresetManager::Pack>();
    pack->name = name;
    pack->presetIds = std::move (ids);
    return pack;
}
} // namespace

static void BM_ExportPackOf500Presets (benchmark::State& state)
{
    LibraryBench bench;
    auto& library = bench.library();
    writeUserPresets (library, 500, presetText());
    library.packs.push_back (packOf ("Big", library.userIds));
    const auto destination = bench.home.folder.getChildFile ("Big.thpack");

    for (auto _ : state)
    {
        library.exportPack (0, destination, {});
        bench.settle();
    }

    state.counters["archive_MB"] = (double) destination.getSize() / 1.0e6;
}
BENCHMARK (BM_ExportPackOf500Presets)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

namespace
{
// Exports 500 full-size user presets as the pack "Big"; the presets and the pack stay.
juce::File exportPackOf500Presets (LibraryBench& bench)
{
    auto& library = bench.library();
    writeUserPresets (library, 500, presetText());
    library.packs.push_back (packOf ("Big", library.userIds));
    const auto archive = bench.home.folder.getChildFile ("Big.thpack");
    library.exportPack (0, archive, {});
    bench.settle();
    return archive;
}
} // namespace

static void BM_ImportPackOf500Presets (benchmark::State& state)
{
    LibraryBench bench;
    auto& library = bench.library();
    const auto archive = exportPackOf500Presets (bench);

    for (auto _ : state)
    {
        // The same presets again: each one replaces its file, as a re-import does.
        library.packs.clear();
        library.importPack (juce::URL (archive));
        bench.settle();

        if (library.packs.size() != 1 || library.packs[0]->presetIds.size() != 500)
            state.SkipWithError ("import incomplete");
    }
}
BENCHMARK (BM_ImportPackOf500Presets)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// A 500-preset pack into a user folder that already holds range(0) presets of other names:
// the import should cost about the same beside 10,000 presets as into an empty folder. Each
// round starts from the same folder (the imported presets go while the clock is stopped).
static void BM_ImportPackOf500PresetsBesideUserPresets (benchmark::State& state)
{
    LibraryBench bench;
    auto& library = bench.library();
    const auto archive = exportPackOf500Presets (bench);

    library.packs.clear();
    library.userFolder.deleteRecursively();
    library.userFolder.createDirectory();
    const auto others = (int) state.range (0);
    for (int i = 0; i < others; ++i)
        library.userFolder.getChildFile ("Other " + juce::String (i) + ".bwp").replaceWithText ("<" + presetTag + "/>");

    for (auto _ : state)
    {
        library.importPack (juce::URL (archive));
        bench.settle();

        state.PauseTiming();
        if (library.packs.size() != 1 || library.packs[0]->presetIds.size() != 500)
            state.SkipWithError ("import incomplete");
        for (const auto& id : library.packs[0]->presetIds)
            library.userFolder.getChildFile (id.substring (1) + ".bwp").deleteFile();
        library.packs.clear();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ImportPackOf500PresetsBesideUserPresets)->Arg (0)->Arg (10000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// 2000 small user presets in 50 packs of 40, all favourites, written to the library file.
void fillLibraryWith2000PresetsIn50Packs (LibraryBench& bench)
{
    auto& library = bench.library();
    writeUserPresets (library, 2000, "<?xml version=\"1.0\"?>\n<" + presetTag + "/>");

    int i = 0;
    for (int p = 0; p < 50; ++p)
    {
        BWPresetIdSet ids;
        for (int k = 0; k < 40; ++k)
            ids.insert ("UPreset " + juce::String (i++));
        library.packs.push_back (packOf ("Pack " + juce::String (p), ids));
    }
    library.favouriteIds = library.userIds;
    library.saveContent();
    bench.settle();
}

static void BM_LoadLibraryWith2000PresetsIn50Packs (benchmark::State& state)
{
    LibraryBench bench;
    auto& library = bench.library();
    fillLibraryWith2000PresetsIn50Packs (bench);

    for (auto _ : state)
        library.loadLibrary();

    if (library.packs.size() != 50)
        state.SkipWithError ("library not read back");
}
BENCHMARK (BM_LoadLibraryWith2000PresetsIn50Packs)->Unit (benchmark::kMillisecond)->UseRealTime();

// The preset list filtered by a genre opens and parses every candidate on the message thread
// at each refresh: the 151 factory presets from memory and 500 user presets from disk.
static void BM_PresetListGenreRefreshOver651Presets (benchmark::State& state)
{
    LibraryBench bench;
    auto& library = bench.library();
    writeUserPresets (library, 500, presetText());
    library.category = 0;

    BWPresetList list (bench.processor->manager);
    list.rowUnit = 628;
    list.setSize (636, 628);
    list.genreFilter = 1;

    for (auto _ : state)
    {
        list.refresh (false);
        benchmark::DoNotOptimize (list.getRows().size());
    }

    state.counters["rows"] = (double) list.getRows().size();
}
BENCHMARK (BM_PresetListGenreRefreshOver651Presets)->Unit (benchmark::kMillisecond)->UseRealTime();

// Opening the library overlay refreshes its panel on the message thread: a rescan and reload
// of the library, the pack rows and the list of every preset, offscreen.
static void BM_LibraryPanelRefreshOver2000PresetsIn50Packs (benchmark::State& state)
{
    LibraryBench bench;
    auto& library = bench.library();
    fillLibraryWith2000PresetsIn50Packs (bench);
    library.category = 0;

    BWLibraryPanel panel (bench.processor->manager);
    panel.setSize (1014, 698);

    for (auto _ : state)
    {
        panel.refresh (false);
        benchmark::DoNotOptimize (panel.presetList.getRows().size());
    }

    state.counters["rows"] = (double) panel.presetList.getRows().size();
    state.counters["pack_rows"] = (double) panel.packsItem->getNumSubItems();
}
BENCHMARK (BM_LibraryPanelRefreshOver2000PresetsIn50Packs)->Unit (benchmark::kMillisecond)->UseRealTime();
