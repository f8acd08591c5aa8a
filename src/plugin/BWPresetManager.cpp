#include "plugin/BWPresetManager.h"

#include "model/BWConstants.h"
#include "plugin/BWDataFolder.h"
#include "plugin/BWManager.h"
#include "plugin/BWPresetNames.h"
#include "plugin/BWSafeFiles.h"

#include <FactoryPresets.h>

#include <algorithm>

std::function<int()> BWPresetManager::processorCountProvider;

namespace
{
const juce::String initId { "FINIT" };
const juce::String presetExtension { ".bwp" };

int poolSize()
{
    const auto& provider = BWPresetManager::processorCountProvider;
    return BWPresetManager::poolThreadsFor (provider ? provider() : juce::SystemStats::getNumCpus());
}

// Library data belongs to the message thread. Without a message manager (a tool building
// presets) there is only one thread.
void assertMessageThread()
{
    jassert (juce::MessageManager::getInstanceWithoutCreating() == nullptr
             || juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread());
}

// The whole stream, or nothing when it holds more than maxBytes.
bool readCapped (juce::InputStream& in, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    const auto length = in.getTotalLength();

    if (length > maxBytes)
        return false;

    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    return (juce::int64) data.getSize() <= maxBytes;
}

std::uint8_t genreTag (const juce::XmlElement& root, const char* name)
{
    const int tag = root.getIntAttribute (name, 0);
    return (std::uint8_t) (tag >= 0 && tag < BWPresetManager::numGenres ? tag : 0);
}

// The identifier's name: everything after its kind letter.
juce::String nameOf (const juce::String& id)
{
    return id.substring (1);
}
} // namespace

//==============================================================================
bool PresetIdLess::operator() (const juce::String& a, const juce::String& b) const
{
    if (a == initId)
        return b != initId;

    if (b == initId)
        return false;

    return a.compareNatural (b, false) < 0;
}

//==============================================================================
int BWPresetManager::poolThreadsFor (int processors) noexcept
{
    return juce::jmax (1, juce::jmin (4, processors));
}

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

    for (int i = 0; i < FactoryPresets::namedResourceListSize; ++i)
    {
        const auto fileName = juce::String (juce::CharPointer_UTF8 (FactoryPresets::originalFilenames[i]));
        factoryIds.insert ("F" + fileName.upToFirstOccurrenceOf (presetExtension, false, false));
    }

    // INIT: the model's state as constructed, in the form of any other preset file.
    {
        juce::XmlElement root (presetTag);
        manager.writeState (root, true);
        root.setAttribute ("t0", 0);
        root.setAttribute ("t1", 0);
        root.setAttribute ("t2", 0);

        juce::MemoryOutputStream out (initPresetText, false);
        root.writeTo (out);
    }
    factoryIds.insert (initId);

    migrateLegacyPresets();
    loadLibrary();
}

BWPresetManager::~BWPresetManager()
{
    // Jobs go before the data they use.
    pool.removeAllJobs (true, 10000);
}

//==============================================================================
juce::File BWPresetManager::getUserPresetFile (const juce::String& id) const
{
    const auto name = nameOf (id);
    const auto exact = BWPresetNames::childFile (userFolder, name, presetExtension);

    if (exact == juce::File() || exact.exists() || ! userFolder.isDirectory())
        return exact;

    // Linux names are case-sensitive, identifiers are not: reuse a stored spelling that the
    // identifier set would take for the same preset.
    auto files = userFolder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });

    for (const auto& file : files)
        if (file.getFileNameWithoutExtension().compareNatural (name, false) == 0
            && BWPresetNames::childFile (userFolder, file.getFileNameWithoutExtension(), presetExtension) == file)
            return file;

    return exact;
}

std::unique_ptr<juce::InputStream> BWPresetManager::openPreset (const juce::String& id) const
{
    if (id.startsWith ("U"))
    {
        const auto file = getUserPresetFile (id);

        if (file == juce::File() || ! file.existsAsFile())
            return nullptr;

        return std::make_unique<juce::FileInputStream> (file);
    }

    if (id == initId)
        return std::make_unique<juce::MemoryInputStream> (initPresetText, false);

    const auto fileName = nameOf (id) + presetExtension;

    for (int i = 0; i < FactoryPresets::namedResourceListSize; ++i)
    {
        if (fileName != juce::String (juce::CharPointer_UTF8 (FactoryPresets::originalFilenames[i])))
            continue;

        int size = 0;
        const char* data = FactoryPresets::getNamedResource (FactoryPresets::namedResourceList[i], size);

        if (data == nullptr)
            return nullptr;

        return std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false);
    }

    return nullptr;
}

void BWPresetManager::scanUserPresets()
{
    assertMessageThread();
    userIds.clear();

    if (! userFolder.isDirectory())
        return;

    auto files = userFolder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });

    // The first spelling in byte order wins; names that could not be opened are left out.
    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();

        if (BWPresetNames::isSafeFileName (name, presetExtension))
            userIds.insert ("U" + name);
    }
}

void BWPresetManager::reportLoadFailure (const juce::String& id)
{
    manager.popupSignal.emit (BWPopupType::presetLoadFailed, nameOf (id), {});
}

void BWPresetManager::loadPreset (const juce::String& id, int mode)
{
    assertMessageThread();

    std::unique_ptr<juce::XmlElement> root;

    if (auto in = openPreset (id))
    {
        juce::MemoryBlock data;

        if (readCapped (*in, data, BWSafeFiles::maxStateDocumentSize))
            root = BWSafeFiles::parseXmlSafely (data.getData(), data.getSize(), BWSafeFiles::maxStateDocumentSize);
    }

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (presetTag))
    {
        reportLoadFailure (id);
        return;
    }

    manager.readState (root.get(), mode, true);

    currentPresetId = id;
    currentTags = { genreTag (*root, "t0"), genreTag (*root, "t1"), genreTag (*root, "t2") };
    currentFastSlot = getFastSlotIndex (id);

    currentPresetChanged.emit (currentPresetId);
    currentFastSlotChanged.emit (currentFastSlot);
}

std::int8_t BWPresetManager::getFastSlotIndex (const juce::String& id) const
{
    for (int i = 0; i < numFastSlots; ++i)
        if (fastSlots[(size_t) i] == id)
            return (std::int8_t) i;

    return -1;
}

bool BWPresetManager::savePreset (const juce::String& id, Tags tags)
{
    assertMessageThread();

    if (id.isEmpty() || factoryIds.count ("F" + nameOf (id)) != 0)
        return false;

    const auto target = getUserPresetFile (id);

    if (target == juce::File())
        return false;

    juce::XmlElement root (presetTag);
    manager.writeState (root, true);
    root.setAttribute ("t0", (int) tags[0]);
    root.setAttribute ("t1", (int) tags[1]);
    root.setAttribute ("t2", (int) tags[2]);

    // The old file is replaced in one step only once the new one is complete.
    if (! BWSafeFiles::writeXmlAtomically (target, root))
        return false;

    // A preset stored under another spelling of the name keeps that spelling.
    const auto savedId = "U" + target.getFileNameWithoutExtension();

    currentPresetId = savedId;
    currentTags = tags;
    userIds.insert (savedId);
    currentPresetChanged.emit (currentPresetId);
    return true;
}

void BWPresetManager::deletePreset (const juce::String& id, bool packsHandledByCaller)
{
    assertMessageThread();

    const auto file = getUserPresetFile (id);

    // A refused name has no file, and a folder is never removed in a preset's place.
    if (file == juce::File() || file.isDirectory() || ! file.deleteFile())
        return;

    // Only what the library file stores counts as a change.
    userIds.erase (id);
    bool changed = favouriteIds.erase (id) != 0;
    changed = smartIds.erase (id) != 0 || changed;

    for (auto& slot : fastSlots)
    {
        if (slot.isNotEmpty() && ! PresetIdLess() (slot, id) && ! PresetIdLess() (id, slot))
        {
            slot.clear();
            changed = true;
        }
    }

    if (! packsHandledByCaller && changed)
        saveContent();

    fastSlotsChanged.emit (juce::String(), 0);
}

//==============================================================================
void BWPresetManager::loadLibrary()
{
    scanUserPresets();
}

void BWPresetManager::migrateLegacyPresets()
{
    // There is no older presets file to convert yet.
}

void BWPresetManager::saveContent()
{
    // There is no library file to write yet.
}
