#include "plugin/BWPresetManager.h"

#include "plugin/BWDataFolder.h"
#include "plugin/BWManager.h"

std::function<int()> BWPresetManager::processorCountProvider;

int BWPresetManager::poolThreadsFor (int processors) noexcept
{
    return juce::jmax (1, juce::jmin (4, processors));
}

namespace
{
int poolSize()
{
    const auto& provider = BWPresetManager::processorCountProvider;
    return BWPresetManager::poolThreadsFor (provider ? provider() : juce::SystemStats::getNumCpus());
}
} // namespace

BWPresetManager::BWPresetManager (BWManager& owner)
    : manager (owner),
      userFolder (getApplicationDataFolder().getChildFile ("Presets").getChildFile ("User")),
      imageCacheFolder (getApplicationDataFolder().getChildFile ("Presets").getChildFile ("ImageCache")),
      libraryFile (getApplicationDataFolder().getChildFile ("Presets").getChildFile ("library.bwx")),
      pool (poolSize())
{
    // The image cache is only tried once the user folder exists. Without its folders the
    // library still runs; its file operations then fail one by one.
    if (! userFolder.createDirectory().wasOk() || ! imageCacheFolder.createDirectory().wasOk())
        manager.popupSignal.emit (BWPopupType::presetSystemFailed, {}, {});

    // The model holds its construction defaults at this point and never returns to them.
    juce::XmlElement init (presetTag);
    manager.writeState (init, true);

    for (auto* tag : { "t0", "t1", "t2" })
        init.setAttribute (tag, 0);

    juce::MemoryOutputStream out (initPresetText, false);
    init.writeTo (out);
}

std::unique_ptr<juce::InputStream> BWPresetManager::openPreset (const juce::String& id) const
{
    // Only the INIT preset exists yet; no preset file is stored or embedded.
    if (id == "FINIT")
        return std::make_unique<juce::MemoryInputStream> (initPresetText, false);

    return nullptr;
}

void BWPresetManager::loadPreset (const juce::String&, int)
{
    // There are no preset files to read yet: every load leaves the model as it is.
}

std::int8_t BWPresetManager::getFastSlotIndex (const juce::String& id) const
{
    for (int i = 0; i < numFastSlots; ++i)
        if (fastSlots[(size_t) i] == id)
            return (std::int8_t) i;

    return -1;
}
