#include "plugin/BWPresetManager.h"

#include "model/BWConstants.h"
#include "plugin/BWDataFolder.h"
#include "plugin/BWFileLock.h"
#include "plugin/BWManager.h"
#include "plugin/BWPackJobs.h"
#include "plugin/BWPresetLibraryFile.h"
#include "plugin/BWPresetNames.h"
#include "plugin/BWSafeFiles.h"

#include <FactoryPresets.h>

#include <algorithm>

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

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

// The preset files directly inside folder, in byte order of their names: of two names that
// differ only in letter case, the same one comes first on every run.
juce::Array<juce::File> presetFilesInByteOrder (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()) < 0; });
    return files;
}

// The identifier's name: everything after its kind letter.
juce::String nameOf (const juce::String& id)
{
    return id.substring (1);
}
} // namespace

juce::String BWPresetManager::Pack::digestOfLongName (const juce::String& fullName)
{
    if (fullName.length() <= maxNameLength)
        return {};

    // Over the UTF-8 bytes, with a digest of our own: it is stored in the library file, so it
    // must not change with the framework's own string hash.
    BWSafeFiles::Digest digest;
    digest.add (fullName.toRawUTF8(), fullName.getNumBytesAsUTF8());
    return juce::String::toHexString ((juce::int64) digest.value).paddedLeft ('0', 16);
}

juce::String BWPresetManager::Pack::firstFreeName (const juce::String& name, const std::function<bool (const juce::String&)>& isTaken)
{
    const auto whole = name.substring (0, maxNameLength);

    if (! isTaken (whole))
        return whole;

    for (int n = 2;; ++n)
    {
        const auto suffix = " " + juce::String (n);
        const auto numbered = name.substring (0, maxNameLength - suffix.length()) + suffix;

        if (! isTaken (numbered))
            return numbered;
    }
}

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
      results (std::make_shared<ResultQueue>()),
      pool (poolSize())
{
    results->owner = this;
    libraryWriter = std::make_unique<BWLibraryWriter> (pool, libraryFile);
    libraryWriter->onSettled = [queue = std::weak_ptr<ResultQueue> (results)]
    {
        if (auto q = queue.lock())
            q->post ([] (BWPresetManager& library) { library.followLibraryFile(); });
    };

    userFolderWasMissing = ! userFolder.isDirectory();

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

    // Saves a crash cut short leave their temporary files behind.
    for (const auto& folder : { userFolder, imageCacheFolder, libraryFile.getParentDirectory(), getApplicationDataFolder() })
        BWSafeFiles::removeLeftoverTemporaryFiles (folder);

    migrateLegacyPresets();
    loadLibrary();
}

BWPresetManager::~BWPresetManager()
{
    // Results still on their way find no library; jobs go before the data they use (a
    // running import stops at its next preset; its thread is waited for, never cancelled);
    // a library snapshot still waiting is written here, so an edit made just before closing
    // is not lost. An import's result that never arrives takes the files that import wrote
    // with it; they are removed outside the queue's lock.
    std::vector<std::function<void (BWPresetManager&)>> undelivered;
    {
        const std::lock_guard<std::mutex> lock (results->lock);
        results->owner = nullptr;
        std::swap (undelivered, results->items);
    }

    undelivered.clear();
    pool.stop();

    // Saves still waiting for the user folder's lock get one more try, as briefly as any
    // wait on the message thread.
    writePendingSaves (BWFileLock::messageThreadWaitMilliseconds);
    libraryWriter->flush();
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
    const auto files = presetFilesInByteOrder (userFolder);

    for (const auto& file : files)
        if (file.getFileNameWithoutExtension().compareNatural (name, false) == 0
            && BWPresetNames::childFile (userFolder, file.getFileNameWithoutExtension(), presetExtension) == file)
            return file;

    return exact;
}

std::map<juce::String, juce::File, PresetIdLess> BWPresetManager::listUserPresetFiles() const
{
    const auto files = presetFilesInByteOrder (userFolder);

    std::map<juce::String, juce::File, PresetIdLess> stored;

    for (const auto& file : files)
        stored.emplace (file.getFileNameWithoutExtension(), file);

    return stored;
}

std::unique_ptr<juce::InputStream> BWPresetManager::openPreset (const juce::String& id) const
{
    if (id.startsWith ("U"))
    {
        const auto file = getUserPresetFile (id);

        // Only a regular file: a FIFO would block whoever opens it.
        return BWSafeFiles::openRegularFile (file);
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

bool BWPresetManager::scanUserPresets()
{
    assertMessageThread();
    userIds.clear();

    // findChildFiles cannot tell an unreadable folder from an empty one.
    if (auto* folder = ::opendir (userFolder.getFullPathName().toRawUTF8()))
        ::closedir (folder);
    else
        return false;

    const auto files = presetFilesInByteOrder (userFolder);

    // The first spelling in byte order wins; names that could not be opened are left out.
    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();

        if (BWPresetNames::isSafeFileName (name, presetExtension))
            userIds.insert ("U" + name);
    }

    return true;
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

    cancelPendingRestore();
    setCurrentPresetId (id);
    currentTags = { genreTag (*root, "t0"), genreTag (*root, "t1"), genreTag (*root, "t2") };
    currentFastSlot = getFastSlotIndex (id);

    currentPresetChanged.emit (currentPresetId);
    currentFastSlotChanged.emit (currentFastSlot);
}

void BWPresetManager::setCurrentPresetId (const juce::String& id)
{
    const juce::SpinLock::ScopedLockType l (currentPresetLock);
    currentPresetId = id;
}

void BWPresetManager::cancelPendingRestore()
{
    juce::String dropped; // released outside the lock
    const juce::SpinLock::ScopedLockType l (currentPresetLock);
    restorePending = false;
    std::swap (dropped, pendingRestoreId);
}

juce::String BWPresetManager::getCurrentPresetIdForState() const
{
    const juce::SpinLock::ScopedLockType l (currentPresetLock);
    return restorePending ? pendingRestoreId : currentPresetId;
}

void BWPresetManager::restoreCurrentPreset (const juce::String& id, Tags tags)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        cancelPendingRestore();
        applyRestoredPreset (id, tags);
        return;
    }

    bool post = false;
    {
        const juce::SpinLock::ScopedLockType l (currentPresetLock);
        post = ! restorePending;
        restorePending = true;
        pendingRestoreId = id;
        pendingRestoreTags = tags;
    }

    // One delivery serves every restore made before it runs; it applies the latest. The
    // queue does nothing once the library is gone.
    if (post)
        results->post ([] (BWPresetManager& p) { p.applyPendingRestore(); });
}

void BWPresetManager::applyPendingRestore()
{
    assertMessageThread();

    juce::String id;
    Tags tags {};
    {
        const juce::SpinLock::ScopedLockType l (currentPresetLock);

        if (! restorePending)
            return;

        restorePending = false;
        std::swap (id, pendingRestoreId);
        tags = pendingRestoreTags;
    }

    applyRestoredPreset (id, tags);
}

void BWPresetManager::applyRestoredPreset (const juce::String& id, Tags tags)
{
    setCurrentPresetId (id);
    currentTags = tags;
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

    // A name that cannot be a file touches nothing, not even the lock.
    if (BWPresetNames::childFile (userFolder, nameOf (id), presetExtension) == juce::File())
        return false;

    // A tag outside the genres is stored as none, as it would be read back.
    for (auto& tag : tags)
        if (tag >= numGenres)
            tag = 0;

    juce::XmlElement root (presetTag);
    manager.writeState (root, true);
    root.setAttribute ("t0", (int) tags[0]);
    root.setAttribute ("t1", (int) tags[1]);
    root.setAttribute ("t2", (int) tags[2]);

    juce::MemoryBlock text;
    {
        juce::MemoryOutputStream out (text, false);
        root.writeTo (out);
    }

    juce::File target;
    bool handedOver = false;
    {
        const std::lock_guard<std::mutex> l (pendingSavesLock);

        // A save still waiting on the pool goes first: this one waits behind it.
        if (! pendingSaves.empty())
        {
            pendingSaves.push_back ({ id, text });
            handedOver = true;
        }
    }

    if (! handedOver)
    {
        // The message thread waits for the folder's lock only briefly: held longer (another
        // instance's save or import), the save is finished on the pool once it frees.
        switch (storePresetFile (id, text, BWFileLock::messageThreadWaitMilliseconds, target))
        {
            case SaveOutcome::failed: return false;
            case SaveOutcome::saved: break;
            case SaveOutcome::lockBusy:
            {
                bool startJob = false;
                {
                    const std::lock_guard<std::mutex> l (pendingSavesLock);
                    pendingSaves.push_back ({ id, std::move (text) });
                    startJob = ! savingOnPool;
                    savingOnPool = true;
                }

                if (startJob && ! pool.addJob ([this]
                                               {
                                                   notificationsDeferred = true;
                                                   writePendingSaves (BWFileLock::poolWaitMilliseconds());
                                               }))
                {
                    const std::lock_guard<std::mutex> l (pendingSavesLock);
                    pendingSaves.clear();
                    savingOnPool = false;
                    return false;
                }

                handedOver = true;
                break;
            }
        }
    }

    // Shown as saved at once; a save still on its way may come to keep another spelling
    // already stored, or fail (applySaveResult).
    const auto savedId = handedOver ? id : "U" + target.getFileNameWithoutExtension();

    cancelPendingRestore();
    setCurrentPresetId (savedId);
    currentTags = tags;
    userIds.insert (savedId);
    currentPresetChanged.emit (currentPresetId);
    return true;
}

void BWPresetManager::visitUserPresetNames (const std::function<void (const juce::String&)>& visit) const
{
    auto* folder = ::opendir (userFolder.getFullPathName().toRawUTF8());

    if (folder == nullptr)
        return;

    const auto* extension = presetExtension.toRawUTF8();
    const size_t extensionLength = std::strlen (extension);

    while (const auto* entry = ::readdir (folder))
    {
        const size_t length = std::strlen (entry->d_name);

        if (length <= extensionLength || std::memcmp (entry->d_name + length - extensionLength, extension, extensionLength) != 0
            || entry->d_type == DT_DIR)
            continue;

        // Only a name whose kind the listing does not tell (a link, or a file system that
        // gives no kinds) is looked at: a folder is not a preset.
        struct stat info {};

        if (entry->d_type != DT_REG
            && (::fstatat (::dirfd (folder), entry->d_name, &info, 0) != 0 || S_ISDIR (info.st_mode)))
            continue;

        visit (juce::String::fromUTF8 (entry->d_name, (int) (length - extensionLength)));
    }

    ::closedir (folder);
}

juce::File BWPresetManager::storedSpelling (const juce::String& name) const
{
    const auto exact = BWPresetNames::childFile (userFolder, name, presetExtension);

    if (exact == juce::File() || exact.exists())
        return exact;

    // The first other spelling in byte order, as getUserPresetFile finds it.
    juce::String stored;

    visitUserPresetNames ([&] (const juce::String& candidate)
                          {
                              if (candidate.compareNatural (name, false) == 0 && (stored.isEmpty() || candidate.compare (stored) < 0)
                                  && BWPresetNames::childFile (userFolder, candidate, presetExtension) != juce::File())
                                  stored = candidate;
                          });

    return stored.isEmpty() ? exact : BWPresetNames::childFile (userFolder, stored, presetExtension);
}

BWPresetManager::SaveOutcome BWPresetManager::storePresetFile (const juce::String& id, const juce::MemoryBlock& text,
                                                               int lockWaitMilliseconds, juce::File& savedAs) const
{
    const auto name = nameOf (id);
    const auto exact = BWPresetNames::childFile (userFolder, name, presetExtension);
    const auto write = [&text] (juce::OutputStream& out) { return out.write (text.getData(), text.getSize()); };

    // Written whole beside its file before the lock is taken. Under the lock only what must be
    // there: imports, here and in other instances, look for presets of their names in other
    // spellings under it, so the spelling is picked, and stands in the folder, before they
    // look again. The old file is replaced in one step.
    BWSafeFiles::PreparedFile prepared (exact, write);

    if (! prepared.isReady())
        return SaveOutcome::failed;

    const BWFileLock folderLock (userFolder, lockWaitMilliseconds, BWJobPool::currentJobShouldExit);

    if (folderLock.busy())
        return SaveOutcome::lockBusy;

    savedAs = storedSpelling (name);

    if (savedAs == juce::File())
        return SaveOutcome::failed;

    const bool written = savedAs == exact ? prepared.commit() : BWSafeFiles::writeFileAtomically (savedAs, write);
    return written ? SaveOutcome::saved : SaveOutcome::failed;
}

void BWPresetManager::writePendingSaves (int lockWaitMilliseconds)
{
    for (;;)
    {
        PendingSave save;
        {
            const std::lock_guard<std::mutex> l (pendingSavesLock);

            // A pool told to stop leaves the rest to the close.
            if (pendingSaves.empty() || BWJobPool::currentJobShouldExit())
            {
                savingOnPool = false;
                return;
            }

            save = pendingSaves.front();
        }

        juce::File savedAs;
        const auto outcome = storePresetFile (save.id, save.text, lockWaitMilliseconds, savedAs);

        if (outcome == SaveOutcome::lockBusy && BWJobPool::currentJobShouldExit())
        {
            const std::lock_guard<std::mutex> l (pendingSavesLock);
            savingOnPool = false;
            return;
        }

        const auto savedId = outcome == SaveOutcome::saved ? "U" + savedAs.getFileNameWithoutExtension() : save.id;
        results->post ([id = save.id, savedId, saved = outcome == SaveOutcome::saved] (BWPresetManager& m)
                       { m.applySaveResult (id, savedId, saved); });

        const std::lock_guard<std::mutex> l (pendingSavesLock);
        pendingSaves.pop_front();
    }
}

void BWPresetManager::applySaveResult (const juce::String& id, const juce::String& savedId, bool saved)
{
    assertMessageThread();

    if (saved)
    {
        // Stored under another spelling of the name, which it keeps.
        if (savedId != id)
            renamePresetIds (id, savedId);

        return;
    }

    // Another holder kept the lock far longer than any write takes, or the disk refused it:
    // told, and a preset that has no file after all is no longer listed.
    if (! getUserPresetFile (id).existsAsFile())
        userIds.erase (id);

    manager.popupSignal.emit (BWPopupType::presetSaveFailed, nameOf (id), {});
}

namespace
{
// The preset's document, or null when it cannot be read or is not a preset. With
// outerOnly, only the root element and its attributes are parsed.
std::unique_ptr<juce::XmlElement> readPresetDocument (const BWPresetManager& library, const juce::String& id, bool outerOnly)
{
    std::unique_ptr<juce::XmlElement> root;

    if (auto in = library.openPreset (id))
    {
        juce::MemoryBlock data;

        if (readCapped (*in, data, BWSafeFiles::maxStateDocumentSize))
            root = outerOnly ? BWSafeFiles::parseOuterElementSafely (data.getData(), data.getSize(),
                                                                         BWSafeFiles::maxStateDocumentSize)
                             : BWSafeFiles::parseXmlSafely (data.getData(), data.getSize(), BWSafeFiles::maxStateDocumentSize);
    }

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (presetTag))
        return nullptr;

    return root;
}

BWPresetManager::Tags tagsOf (const juce::XmlElement& root)
{
    return { genreTag (root, "t0"), genreTag (root, "t1"), genreTag (root, "t2") };
}
} // namespace

std::optional<BWPresetManager::Tags> BWPresetManager::readPresetTags (const juce::String& id) const
{
    if (const auto root = readPresetDocument (*this, id, true))
        return tagsOf (*root);

    return std::nullopt;
}

bool BWPresetManager::writePresetTags (const juce::String& id, Tags tags)
{
    assertMessageThread();

    if (! id.startsWith ("U"))
        return false;

    const auto root = readPresetDocument (*this, id, false);
    const auto file = getUserPresetFile (id);

    if (root == nullptr || file == juce::File())
        return false;

    for (int i = 0; i < 3; ++i)
    {
        const int tag = tags[(size_t) i] < numGenres ? tags[(size_t) i] : 0;
        root->setAttribute ("t" + juce::String (i), tag);
    }

    // Replaced in one step: a failed write leaves the old file whole.
    return BWSafeFiles::writeXmlAtomically (file, *root);
}

void BWPresetManager::renamePresetIds (const juce::String& oldId, const juce::String& newId)
{
    assertMessageThread();

    userIds.erase (oldId);
    userIds.insert (newId);

    const bool wasCurrent = currentPresetId == oldId;

    if (wasCurrent)
    {
        cancelPendingRestore();
        setCurrentPresetId (newId);
    }

    if (openedPresetId == oldId)
        openedPresetId = newId;

    bool changed = false;

    for (auto* ids : { &favouriteIds, &smartIds })
    {
        if (ids->erase (oldId) != 0)
        {
            ids->insert (newId);
            changed = true;
        }
    }

    for (auto& slot : fastSlots)
    {
        if (slot == oldId)
        {
            slot = newId;
            changed = true;
            break;
        }
    }

    for (auto& pack : packs)
    {
        if (pack->presetIds.erase (oldId) != 0)
        {
            pack->presetIds.insert (newId);
            changed = true;
            break;
        }
    }

    if (changed)
        saveContent();

    if (wasCurrent)
        currentPresetChanged.emit (currentPresetId);
}

bool BWPresetManager::deletePreset (const juce::String& id, bool packsHandledByCaller)
{
    assertMessageThread();

    // Only user presets have files of their own. Any other identifier would otherwise reach
    // the user file of the same name, and a missing file "deletes" fine, so a factory preset
    // would lose its favourite and its slot.
    if (! id.startsWith ("U"))
        return false;

    const auto file = getUserPresetFile (id);

    // A refused name has no file, and a folder is never removed in a preset's place.
    if (file == juce::File() || file.isDirectory() || ! file.deleteFile())
        return false;

    userIds.erase (id);
    bool changed = false;

    if (! packsHandledByCaller)
        for (auto& pack : packs)
            changed = pack->presetIds.erase (id) != 0 || changed;

    changed = forgetPreset (id) || changed;

    if (! packsHandledByCaller && changed)
        saveContent();

    fastSlotsChanged.emit (juce::String(), 0);
    return true;
}

bool BWPresetManager::forgetPreset (const juce::String& id)
{
    // Only what the library file stores counts as a change.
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

    return changed;
}

//==============================================================================
void BWPresetManager::loadLibrary()
{
    assertMessageThread();
    const bool userFolderListed = listUserFolder();

    if (afterListingForTests)
        afterListingForTests();

    // An edit handed to the writer and not yet on disk (its job may wait behind an import)
    // is newer than the file: reading the file now would undo it in memory, and the next
    // write would make the loss permanent.
    if (libraryWriter != nullptr && libraryWriter->isBusy())
        return;

    BWPresetLibraryFile::Snapshot stored;
    const auto state = BWPresetLibraryFile::read (libraryFile, stored);

    if (state != BWPresetLibraryFile::FileState::read)
    {
        // The user's fast slots, favourites and packs may still be in there: the next write
        // keeps the file aside instead of replacing it. An empty file holds nothing to keep.
        if (state == BWPresetLibraryFile::FileState::unreadable)
            libraryWriter->keepTargetAside();

        return;
    }

    // Members removed by hand and names an older library kept whole leave the file now, not
    // at some later edit: until then, a preset saved under a removed member's name (here, in
    // another instance or at the next start) would join the pack, and a huge name would be
    // read again at every start.
    if (applyLibrary (stored, userFolderListed) || stored.namesCut)
        saveContent();
}

bool BWPresetManager::listUserFolder()
{
    bool userFolderListed = scanUserPresets();

    // A folder this instance had to create is empty because it was missing, not because the
    // presets went: until it holds a preset again, its listing drops nothing.
    if (userFolderWasMissing)
    {
        userFolderWasMissing = userIds.empty();
        userFolderListed = userFolderListed && ! userFolderWasMissing;
    }

    return userFolderListed;
}

bool BWPresetManager::applyLibrary (const BWPresetLibraryFile::Snapshot& stored, bool userFolderListed)
{
    fastSlots = stored.fastSlots;
    favouriteIds = stored.favourites;
    smartIds = stored.smart;

    // The shown pack stays shown where another instance's edits moved it. One they deleted
    // leaves none shown (the new-pack form), as deleting the last pack here does, rather
    // than whichever pack came to stand at its place.
    const auto shownPack = packIndex >= 0 && packIndex < (int) packs.size() ? packs[(size_t) packIndex]->name : juce::String();
    packs.clear();
    packIndex = -1;
    // User presets the packs list that the user folder's listing did not hold, by pack.
    std::vector<std::pair<size_t, juce::String>> unlisted;

    for (const auto& entry : stored.packs)
    {
        auto pack = std::make_unique<Pack>();
        pack->name = entry.name;
        pack->author = entry.author;
        pack->description = entry.description;
        pack->imageName = entry.imageName;
        pack->longNameDigest = entry.longNameDigest;

        // Only a cached image inside the cache folder, within the size limits, is decoded. One
        // that fails is moved aside, so it is neither decoded again at every start nor lost,
        // and the pack is shown without it.
        const auto imageFile = BWPresetNames::childFile (imageCacheFolder, pack->imageName, ".png");

        if (imageFile != juce::File())
            pack->image = BWPackFiles::loadCachedImage (imageFile);

        if (! pack->image.isValid())
        {
            if (imageFile != juce::File() && imageFile.exists() && ! imageFile.isDirectory())
                BWSafeFiles::moveAside (imageFile);

            pack->imageName.clear();
        }

        // A member that no longer exists drops out of its pack. Existence is looked up in the
        // sets just rescanned instead of opening every file; a user folder that could not be
        // listed tells nothing about user presets, so they all stay.
        for (const auto& id : entry.presetIds)
        {
            const bool exists = id.startsWith ("U") ? (! userFolderListed || userIds.count (id) != 0)
                                                    : factoryIds.count (id) != 0;

            if (exists)
                pack->presetIds.insert (id);
            else if (id.startsWith ("U"))
                unlisted.emplace_back (packs.size(), id);
        }

        if (shownPack.isNotEmpty() && pack->name == shownPack)
            packIndex = (std::int16_t) packs.size();

        packs.push_back (std::move (pack));
    }

    // Edits are written as changes to what the library shows now, on top of whatever the file
    // holds by then (another instance may share it). Not to the file as read: a member left
    // out above may be one another instance saved and filed after the user folder was
    // listed, and an edit of something else would then take it out of the file. But a member
    // whose file is still gone now that the file is read was removed, not filed meanwhile:
    // it counts as shown, so the next write takes it out. Left in the file, it would take a
    // preset saved later under its name into the pack (and out with the pack's presets).
    auto known = BWPresetLibraryFile::takeSnapshot (*this);
    bool removedMembers = false;

    if (! unlisted.empty())
    {
        const auto files = listUserPresetFiles();

        for (const auto& [index, id] : unlisted)
        {
            if (files.count (id.substring (1)) == 0)
            {
                known.packs[index].presetIds.insert (id);
                removedMembers = true;
            }
        }
    }

    libraryWriter->setKnown (std::move (known));
    return removedMembers;
}

void BWPresetManager::followLibraryFile()
{
    assertMessageThread();

    auto outcome = libraryWriter->takeOutcome();

    for (int i = 0; i < outcome.failedWrites; ++i)
        manager.popupSignal.emit (BWPopupType::libraryWriteFailed, {}, {});

    if (! outcome.revertTo && ! outcome.reload)
        return;

    // A write failed, so the edit must not show as stored; or a write took in another
    // instance's edits. Either way the library shows what the file holds.
    const auto before = BWPresetLibraryFile::takeSnapshot (*this);

    if (outcome.revertTo)
    {
        const bool userFolderListed = listUserFolder();
        applyLibrary (*outcome.revertTo, userFolderListed);
    }
    else
    {
        loadLibrary();
    }

    const auto after = BWPresetLibraryFile::takeSnapshot (*this);

    if (before == after)
        return;

    const auto slot = getFastSlotIndex (currentPresetId);

    if (slot != currentFastSlot)
    {
        currentFastSlot = slot;
        currentFastSlotChanged.emit (currentFastSlot);
    }

    fastSlotsChanged.emit (juce::String(), 0);
    favouritesChanged.emit();
    smartListChanged.emit();

    if (! (before.packs == after.packs))
    {
        packAdded.emit();
        selectionChanged.emit();
    }
}

void BWPresetManager::saveContent()
{
    assertMessageThread();

    // An edit is when the user is there to be told that the library file they had could not
    // be read and is kept beside the new one.
    if (libraryWriter->takeNewsOfKeepingAside())
        manager.popupSignal.emit (BWPopupType::libraryUnreadable, {}, {});

    libraryWriter->submit (BWPresetLibraryFile::takeSnapshot (*this));
}

bool BWPresetManager::addPack (std::unique_ptr<Pack>&& pack)
{
    assertMessageThread();

    if (pack == nullptr)
        return false;

    for (const auto& existing : packs)
        if (existing->name == pack->name)
            return false;

    packs.push_back (std::move (pack));
    packIndex = (std::int16_t) (packs.size() - 1);
    saveContent();
    return true;
}

void BWPresetManager::removePresetFromPack (PackList& packList, const juce::String& id, int index)
{
    if (index >= 0 && index < (int) packList.size() && packList[(size_t) index] != nullptr)
        packList[(size_t) index]->presetIds.erase (id);
}

void BWPresetManager::registerPendingPack (Pack* pack)
{
    assertMessageThread();
    pendingPacks.push_back (pack);
}

void BWPresetManager::unregisterPendingPack (Pack* pack)
{
    assertMessageThread();
    pendingPacks.erase (std::remove (pendingPacks.begin(), pendingPacks.end(), pack), pendingPacks.end());
}

void BWPresetManager::setPackImage (std::int16_t index, const juce::File& file, const juce::Image& image, Pack* target)
{
    assertMessageThread();

    if (! file.existsAsFile() && ! image.isValid())
    {
        if (target != nullptr)
        {
            target->imageName.clear();
            target->image = {};
        }

        packImageChanged.emit (index);

        if (index >= 0)
            saveContent();

        return;
    }

    const auto name = index >= 0 && index < (std::int16_t) packs.size() ? packs[(size_t) index]->name : juce::String();

    // The job gets its own pixels: the caller may go on drawing into its image.
    // Without a thread to make it, the image fails as one that cannot be read.
    if (! pool.addJob (new CreatePackImageJob (*this, index, name, file, image.isValid() ? image.createCopy() : juce::Image(), target),
                       true))
        manager.popupSignal.emit (BWPopupType::imageLoadFailed, {}, {});
}

void BWPresetManager::applyPackImage (std::int16_t index, const juce::String& packName, Pack* target,
                                      const juce::String& name, const juce::Image& image)
{
    assertMessageThread();
    juce::ImageCache::addImageToCache (image, name.hashCode64());

    if (target == nullptr)
        return;

    Pack* pack = nullptr;

    if (index >= 0)
    {
        if (index < (std::int16_t) packs.size() && packs[(size_t) index]->name == packName)
            pack = packs[(size_t) index].get();
    }
    else if (std::find (pendingPacks.begin(), pendingPacks.end(), target) != pendingPacks.end())
    {
        pack = target;
    }

    if (pack == nullptr)
        return;

    pack->imageName = name;
    pack->image = image;
    packImageChanged.emit (index);

    if (index >= 0)
        saveContent();
}

void BWPresetManager::importPack (const juce::URL& url)
{
    assertMessageThread();
    juce::StringArray taken;

    // What tells an archive already imported: a pack of its name, or for a name that was cut,
    // one of the same whole name.
    for (const auto& pack : packs)
    {
        taken.add (pack->name);

        if (pack->longNameDigest.isNotEmpty())
            taken.add (pack->longNameDigest);
    }

    // Without a thread to run it, the import fails as one that cannot read its archive.
    if (! pool.addJob (new ImportPackJob (*this, url, taken), true))
    {
        onImportFinished();
        manager.popupSignal.emit (BWPopupType::packImportFailed, {}, {});
    }
}

void BWPresetManager::finishImport (Pack pack)
{
    assertMessageThread();

    // The presets are in the user folder whether or not the pack can be added.
    scanUserPresets();
    const auto name = pack.name;
    const bool cut = pack.longNameDigest.isNotEmpty();
    bool imported = false;

    for (const auto& existing : packs)
        imported = imported || (cut ? existing->longNameDigest == pack.longNameDigest : existing->name == pack.name);

    // A name that was cut may meet another cut the same way from another archive (imported
    // before, or at the same time): it takes the next free number, as preset names do. The
    // same archive again is refused; so is any other name taken since the job began.
    if (cut && ! imported)
        pack.name = Pack::firstFreeName (pack.name, [this] (const juce::String& candidate)
                                         {
                                             return std::any_of (packs.begin(), packs.end(),
                                                                 [&candidate] (const auto& p) { return p->name == candidate; });
                                         });

    if (imported || ! addPack (std::make_unique<Pack> (std::move (pack))))
    {
        onImportFinished();
        manager.popupSignal.emit (BWPopupType::packExists, name, {});
        return;
    }

    category = 5;
    packAdded.emit();
    onImportFinished();
}

void BWPresetManager::exportPack (std::int16_t index, const juce::File& destination, std::function<void()> onFinished)
{
    assertMessageThread();

    // Nothing is removed here: the archive replaces the destination only once it is
    // complete. This only checks that it can be written at all.
    const auto canWrite = [&destination]
    {
        if (destination == juce::File() || destination.isDirectory())
            return false;

        juce::TemporaryFile probe (destination);
        return probe.getFile().create().wasOk();
    };

    if (index < 0 || index >= (std::int16_t) packs.size() || ! canWrite())
    {
        manager.popupSignal.emit (BWPopupType::packExportFailed, {}, {});
        return;
    }

    const auto& source = *packs[(size_t) index];
    Pack copy;
    copy.name = source.name;
    copy.author = source.author;
    copy.description = source.description;
    copy.imageName = source.imageName;
    copy.presetIds = source.presetIds;

    // Without a thread to run it, the export fails as one that cannot write its archive.
    if (! pool.addJob (new ExportPackJob (*this, std::move (copy), destination, onFinished), true))
    {
        manager.popupSignal.emit (BWPopupType::packExportFailed, {}, {});

        if (onFinished)
            onFinished();
    }
}

void BWPresetManager::deliverJobResults()
{
    assertMessageThread();
    results->deliver();
}

void BWPresetManager::ResultQueue::post (std::function<void (BWPresetManager&)> item)
{
    bool first = false;
    {
        const std::lock_guard<std::mutex> l (lock);

        if (owner == nullptr)
            return;

        first = items.empty();
        items.push_back (std::move (item));
    }

    if (first)
        juce::MessageManager::callAsync ([weak = std::weak_ptr<ResultQueue> (shared_from_this())] {
            if (auto queue = weak.lock())
                queue->deliver();
        });
}

void BWPresetManager::ResultQueue::deliver()
{
    // Taken one at a time: an item may post further work or destroy nothing, but the owner
    // is looked up again for every item.
    for (;;)
    {
        std::function<void (BWPresetManager&)> item;
        BWPresetManager* target = nullptr;
        {
            const std::lock_guard<std::mutex> l (lock);

            if (owner == nullptr || items.empty())
                return;

            item = std::move (items.front());
            items.erase (items.begin());
            target = owner;
        }

        item (*target);
    }
}
