#pragma once

#include "framework/BWSignal.h"
#include "plugin/BWGuardedCallback.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

class BWManager;

// The order of every set of preset identifiers: "FINIT" first, then natural order without
// regard to case ("Bass 2" before "Bass 10"). Identifiers that differ only in letter case
// are one entry.
struct PresetIdLess
{
    bool operator() (const juce::String& a, const juce::String& b) const;
};

using BWPresetIdSet = std::set<juce::String, PresetIdLess>;

// The preset library: the factory presets embedded in the plug-in, the INIT preset (the
// model's defaults, built in memory), and user presets stored as files in the user folder.
// A preset identifier is "U" + name for a user preset, "FINIT" for INIT and "F" + name for a
// factory preset; any identifier not starting with "U" is looked up as a factory preset.
//
// Threads: the library data (the identifier sets, fast slots, current preset, tags and fast
// slot, category and pack) belongs to the message thread and every operation here asserts
// that. The audio thread never reads it: a learned "Load Preset" control pushes its slot
// number into the renderer's fast-slot queue, whose consumer calls loadPreset (id, 0) on the
// message thread. Pool jobs work on snapshots and hand their results back to the message
// thread. openPreset only reads files and constant data and may run anywhere.
class BWPresetManager
{
public:
    static constexpr int numFastSlots = 16;
    // Genre tags index presetGenres; anything outside it reads as no genre.
    static constexpr int numGenres = 69;

    using Tags = std::array<std::uint8_t, 3>;

    // Builds the members, starts the pool, creates the preset folders (a failure raises the
    // preset-system popup and the library runs without them), lists the factory presets,
    // writes the INIT preset from the model as built so far and reads the library.
    explicit BWPresetManager (BWManager& owner);
    ~BWPresetManager();

    // The preset's bytes, or null when there is no such preset. Factory presets and INIT are
    // read in place from memory.
    std::unique_ptr<juce::InputStream> openPreset (const juce::String& id) const;

    // The file of user preset `id` (its first character is dropped, whatever it is). A file
    // whose name equals the name without regard to case is found too (the exact spelling
    // first, else the first in byte order), so open, save and delete reuse the stored
    // spelling. Empty when the name cannot be a file name inside the user folder.
    juce::File getUserPresetFile (const juce::String& id) const;

    // Rebuilds userIds from the *.bwp files directly inside the user folder, visited in byte
    // order so that of two names differing only in case the same one is kept every run.
    void scanUserPresets();

    // Applies preset `id` in `mode` (0 the whole state, 1 the sequencer, 2 the pads), makes
    // it current with its tags and fast slot, then emits currentPresetChanged and
    // currentFastSlotChanged. A preset that cannot be read raises the preset-load popup and
    // changes nothing.
    void loadPreset (const juce::String& id, int mode);

    // The first fast slot holding `id` (empty text: the first empty slot), or -1.
    std::int8_t getFastSlotIndex (const juce::String& id) const;

    // Stores the current model as user preset `id` with the given genre tags, replacing a
    // preset of that name. False, with nothing changed, for an empty or refused name, a name
    // taken by a factory preset or INIT, or a failed write (the old file then stays as it
    // was).
    bool savePreset (const juce::String& id, Tags tags);

    // Deletes user preset `id` and takes it out of the sets and fast slots; the current
    // preset is left alone. With packsHandledByCaller the caller updates its pack and writes
    // the library file itself.
    void deletePreset (const juce::String& id, bool packsHandledByCaller);

    // The library file and its packs. Until they exist, loading the library only lists the
    // user presets, and there is nothing to migrate or save.
    void loadLibrary();
    void migrateLegacyPresets();
    void saveContent();

    // Threads of the pool for a machine reporting this many processors: 1 to 4.
    static int poolThreadsFor (int processors) noexcept;

    // Where the pool's size comes from; null asks the system. Tests replace it.
    static std::function<int()> processorCountProvider;

    // Set by the library panel, called by the pack import job from a pool thread.
    BWGuardedCallback onImportProgress;
    BWGuardedCallback onImportFinished;

    BWGenericSignal<juce::String> currentPresetChanged;
    BWGenericSignal<juce::String> openedPresetChanged;
    BWGenericSignal<std::int8_t> currentFastSlotChanged;
    BWGenericSignal<> selectionChanged;
    BWGenericSignal<> favouritesChanged;
    BWGenericSignal<juce::String, int> fastSlotsChanged;

    juce::MemoryBlock initPresetText;
    BWPresetIdSet factoryIds;
    BWPresetIdSet userIds;
    BWPresetIdSet favouriteIds;
    BWPresetIdSet smartIds;
    std::array<juce::String, numFastSlots> fastSlots;
    BWManager& manager;

    juce::File userFolder, imageCacheFolder, libraryFile;

    juce::String currentPresetId { "FINIT" };
    std::int8_t currentFastSlot = -1;
    juce::String openedPresetId;
    Tags openedPresetTags {};
    Tags currentTags {};
    std::uint8_t category = 0;
    std::int16_t packIndex = -1;
    double importProgress = 0.0;

    // Last: destroyed first, so no job outlives the data it works on.
    juce::ThreadPool pool;

private:
    // Raises the preset-load popup for `id`'s name.
    void reportLoadFailure (const juce::String& id);

    JUCE_DECLARE_NON_COPYABLE (BWPresetManager)
};
