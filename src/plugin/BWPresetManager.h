#pragma once

#include "framework/BWSignal.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class BWManager;

// The preset library: its folders below the application data folder, the current preset and
// its genre tags, the sixteen fast slots (preset identifiers, empty text = empty slot) and
// the thread pool for the library's slow work. No preset file is stored or read yet:
// openPreset finds nothing and a load changes nothing.
//
// Threads: message thread only. The audio thread never reads the slots; learned "Load
// Preset" controls reach loadPreset through the renderer's fast-slot queue.
class BWPresetManager
{
public:
    static constexpr int numFastSlots = 16;

    // Builds the members, starts the pool and creates the preset folders; a folder that
    // cannot be created raises the preset-system popup and the library runs without it.
    explicit BWPresetManager (BWManager& owner);

    // The preset's bytes, or null when there is no such preset.
    std::unique_ptr<juce::InputStream> openPreset (const juce::String& id) const;

    // Applies the preset `id` in `mode` (0 the whole state, 1 the sequencer, 2 the pads).
    void loadPreset (const juce::String& id, int mode);

    // The first fast slot holding `id` (empty text: the first empty slot), or -1.
    std::int8_t getFastSlotIndex (const juce::String& id) const;

    // Threads of the pool for a machine reporting this many processors: 1 to 4.
    static int poolThreadsFor (int processors) noexcept;

    // Where the pool's size comes from; null asks the system. Tests replace it.
    static std::function<int()> processorCountProvider;

    BWGenericSignal<juce::String> currentPresetChanged;
    BWGenericSignal<std::int8_t> currentFastSlotChanged;

    std::array<juce::String, numFastSlots> fastSlots;
    BWManager& manager;

    juce::File userFolder, imageCacheFolder, libraryFile;

    juce::String currentPresetId { "FINIT" };
    std::int8_t currentFastSlot = -1;
    std::array<std::uint8_t, 3> currentTags {};

    // The INIT preset: the model's state document as built, in preset form. "FINIT" opens it.
    juce::MemoryBlock initPresetText;

    // Last: destroyed first, so no job outlives the data it works on.
    juce::ThreadPool pool;

private:
    JUCE_DECLARE_NON_COPYABLE (BWPresetManager)
};
