#pragma once

#include "framework/BWSignal.h"
#include "plugin/BWGuardedCallback.h"
#include "plugin/BWJobPool.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class BWManager;
class BWLibraryWriter;

namespace BWPresetLibraryFile
{
struct Snapshot;
}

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
// that, except the two that serve a host saving or restoring the state on its own thread
// (restoreCurrentPreset, getCurrentPresetIdForState). The audio thread never reads it: a learned "Load Preset" control pushes its slot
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

    // Every *.bwp file directly inside the user folder by name; of names that differ only in
    // letter case the first in byte order stands for the name, as the library finds it. For
    // work that asks about many names: one listing serves them all. Any thread.
    std::map<juce::String, juce::File, PresetIdLess> listUserPresetFiles() const;

    // Rebuilds userIds from the *.bwp files directly inside the user folder, visited in byte
    // order so that of two names differing only in case the same one is kept every run.
    // False when the folder could not be listed (missing, not a folder, unreadable): the set
    // is then empty without saying that no user preset exists.
    bool scanUserPresets();

    // Applies preset `id` in `mode` (0 the whole state, 1 the sequencer, 2 the pads), makes
    // it current with its tags and fast slot, then emits currentPresetChanged and
    // currentFastSlotChanged. A preset that cannot be read raises the preset-load popup and
    // changes nothing.
    void loadPreset (const juce::String& id, int mode);

    // Makes `id` the current preset again with `tags`, without loading it, for a state the
    // host restores. On the message thread (or with no message manager) this happens at once
    // and emits currentPresetChanged and currentFastSlotChanged. Hosts also restore on their
    // own threads, where the library must not be touched: there `id` waits as the pending
    // restore (a later one replaces it) and is applied on the message thread. A load or save
    // made on the message thread in the meantime wins over it.
    void restoreCurrentPreset (const juce::String& id, Tags tags);

    // The identifier a saved state names as the current preset: a restore still waiting for
    // the message thread, else currentPresetId. Safe on any thread.
    juce::String getCurrentPresetIdForState() const;

    // The first fast slot holding `id` (empty text: the first empty slot), or -1.
    std::int8_t getFastSlotIndex (const juce::String& id) const;

    // Stores the current model as user preset `id` with the given genre tags, replacing a
    // preset of that name. False, with nothing changed, for an empty or refused name, a name
    // taken by a factory preset or INIT, or a failed write (the old file then stays as it
    // was). A tag outside the genres is written (and kept as current) as none.
    // While another instance holds the user folder's lock past the message thread's wait, the
    // save is shown as made and its file is written on the pool once the lock frees; only
    // a holder that keeps it past the pool's wait fails it, told by the save-failed popup.
    bool savePreset (const juce::String& id, Tags tags);

    // Calls visit with the name of every *.bwp file directly inside the user folder, in the
    // folder's own order, from the names alone (no file is opened or sorted): quick enough
    // for a look made under the folder's lock. Any thread.
    void visitUserPresetNames (const std::function<void (const juce::String& name)>& visit) const;

    // The genre tags of preset `id` (the root element's "t0".."t2"; a tag outside the genres
    // reads as none), or nothing when it is missing, too large, unsafe or not a preset.
    std::optional<Tags> readPresetTags (const juce::String& id) const;

    // Rewrites the tags of user preset `id` in its file, the rest of the document as it was.
    // A tag outside the genres is written as none. False, with the file untouched, when the
    // preset cannot be read as a preset or the file cannot be replaced.
    bool writePresetTags (const juce::String& id, Tags tags);

    // After user preset `oldId`'s file became `newId`'s: moves the identifier in the user set,
    // the current and opened preset, favourites, smart list, first fast slot and first pack.
    // Saves the library file when a slot, list or pack changed, and emits currentPresetChanged
    // when the renamed preset is the current one.
    void renamePresetIds (const juce::String& oldId, const juce::String& newId);

    // Deletes user preset `id` (any other identifier changes nothing) and takes it out of the
    // sets and fast slots; the current preset is left alone. With packsHandledByCaller the
    // caller updates its pack and writes the library file itself.
    // False when the preset's file is still there (nothing else changed then).
    bool deletePreset (const juce::String& id, bool packsHandledByCaller);

    // One pack. A preset belongs to at most one pack; names are unique (exact comparison).
    struct Pack
    {
        // Longest name, author and description in characters, as the pack header takes them;
        // an import keeps what a stranger's archive holds within the same limits. A name of 60
        // characters, four UTF-8 bytes at most each, still makes a file name (an export's).
        static constexpr int maxNameLength = 60;
        static constexpr int maxAuthorLength = 30;
        static constexpr int maxDescriptionLength = 120;

        juce::String name;
        juce::String author;
        juce::String description;
        juce::String imageName; // file name without ".png" in the image cache; empty: none
        juce::Image image;
        BWPresetIdSet presetIds;
        // A name an archive (or an older library) carries past maxNameLength is cut; two such
        // names may share their beginning. This digest of the whole name tells them apart, so
        // that each archive is known as imported when it comes again. Empty for a name that
        // was never cut.
        juce::String longNameDigest;

        // The digest of a pack name as it came, or empty when the name fits.
        static juce::String digestOfLongName (const juce::String& fullName);

        // name cut to maxNameLength, or when that is taken, the first free " 2", " 3"... with
        // the name cut so that the number fits too.
        static juce::String firstFreeName (const juce::String& name, const std::function<bool (const juce::String&)>& isTaken);
    };

    using PackList = std::vector<std::unique_ptr<Pack>>;

    // Rescans the user folder, then reads the fast slots, favourites, smart list and packs
    // from the library file. A missing, unreadable or foreign file leaves them as they are.
    // Pack members whose files are gone drop out, but only when the user folder could be
    // listed: an unmounted or briefly missing folder must not empty every pack.
    void loadLibrary();

    // Test seam: runs inside loadLibrary once the user folder is listed, before the library
    // file is read (another instance may write both meanwhile).
    std::function<void()> afterListingForTests;

    // Converts the presets of the old single presets file into user preset files and moves
    // the old file aside; never overwrites an existing preset.
    void migrateLegacyPresets();

    // Hands a snapshot of the library data to the library writer and returns at once. One
    // write runs at a time, a newer snapshot replaces one still waiting, and the file is
    // replaced in one step.
    void saveContent();

    // Appends the pack, shows it (packIndex) and saves. A taken name: false, and the
    // caller keeps the record.
    bool addPack (std::unique_ptr<Pack>&& pack);

    // Takes `id` out of packs[packIndex]; neither saves nor emits.
    static void removePresetFromPack (PackList& packs, const juce::String& id, int packIndex);

    // Gives a pack a new image scaled to fit 200 x 200, or clears it when there is neither
    // a file nor an image. The target is packs[packIndex] (for packIndex >= 0), or a pack
    // record the browser prepares (packIndex -1), which it must have registered; null only
    // puts the image into the cache. Results arrive on the message thread.
    void setPackImage (std::int16_t packIndex, const juce::File& file, const juce::Image& image, Pack* target);
    void registerPendingPack (Pack* pack);
    void unregisterPendingPack (Pack* pack);

    // Imports a local ".thpack" archive on the pool.
    void importPack (const juce::URL& url);

    // Writes packs[packIndex] as an archive on the pool; onFinished is called on the pool
    // thread once the archive is closed, whether or not it was written.
    void exportPack (std::int16_t packIndex, const juce::File& destination, std::function<void()> onFinished);

    // Applies the results the pool jobs have posted (posted to the message thread as well;
    // tests, which never run the message loop, call it themselves).
    void deliverJobResults();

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
    // For views of the smart list; nothing in the library emits it.
    BWGenericSignal<> smartListChanged;
    BWGenericSignal<juce::String, int> fastSlotsChanged;
    BWGenericSignal<std::int16_t> packImageChanged;
    BWGenericSignal<> packAdded;

    juce::MemoryBlock initPresetText;
    BWPresetIdSet factoryIds;
    BWPresetIdSet userIds;
    BWPresetIdSet favouriteIds;
    BWPresetIdSet smartIds;
    std::array<juce::String, numFastSlots> fastSlots;
    PackList packs;
    BWManager& manager;

    juce::File userFolder, imageCacheFolder, libraryFile;

    // Written on the message thread only, always under currentPresetLock, so that a state
    // written on the host's thread can read it (getCurrentPresetIdForState).
    juce::String currentPresetId { "FINIT" };
    std::int8_t currentFastSlot = -1;
    juce::String openedPresetId;
    Tags openedPresetTags {};
    Tags currentTags {};
    std::uint8_t category = 0;
    std::int16_t packIndex = -1;
    // Written by the import job, read by the library panel's progress bar.
    std::atomic<double> importProgress { 0.0 };

    // Results of pool jobs, applied on the message thread in the order they were posted.
    // Shared with the messages that deliver them, which do nothing once the library is gone.
    struct ResultQueue : std::enable_shared_from_this<ResultQueue>
    {
        std::mutex lock;
        BWPresetManager* owner = nullptr;
        std::vector<std::function<void (BWPresetManager&)>> items;

        void post (std::function<void (BWPresetManager&)> item);
        void deliver();
    };

    std::shared_ptr<ResultQueue> results;

    // Results of the jobs, message thread only. An image lands on packs[packIndex] only while
    // that pack still has the name it had when the job was queued, and on a pending record
    // only while it is registered. An import first takes the presets it replaced out of the
    // library data, then adds its pack.
    void applyPackImage (std::int16_t packIndex, const juce::String& packName, Pack* target,
                         const juce::String& imageName, const juce::Image& image);
    void finishImport (Pack pack);

    std::unique_ptr<BWLibraryWriter> libraryWriter;

    // Last: destroyed first, so no job outlives the data it works on.
    BWJobPool pool;

private:
    // Takes `id` out of the favourites, smart list, fast slots and packs, as deleting the
    // preset would; true when the library file's contents changed.
    bool forgetPreset (const juce::String& id);

    // scanUserPresets, and whether its listing tells which user presets exist.
    bool listUserFolder();
    // Takes the slots, lists and packs from what the library file holds; the library as it
    // then stands is what the writer applies the next edits against. True when the file lists
    // pack members whose presets are gone: the next write takes them out.
    bool applyLibrary (const BWPresetLibraryFile::Snapshot& stored, bool userFolderListed);
    // After the writer took another instance's edits into the file: reloads it and tells the
    // views.
    void followLibraryFile();

    std::vector<Pack*> pendingPacks;

    // Preset saves the message thread handed to the pool, written there in order (the first
    // is the one being written). A save made while any waits goes behind it.
    struct PendingSave
    {
        juce::String id;
        juce::MemoryBlock text;
    };

    std::mutex pendingSavesLock;
    std::deque<PendingSave> pendingSaves;
    bool savingOnPool = false; // a job is writing pendingSaves

    enum class SaveOutcome
    {
        saved,
        lockBusy,
        failed
    };

    // Writes a preset file under the user folder's lock, waiting for it at most
    // lockWaitMilliseconds. The name keeps a spelling already stored; savedAs: the file written.
    SaveOutcome storePresetFile (const juce::String& id, const juce::MemoryBlock& text, int lockWaitMilliseconds,
                                 juce::File& savedAs) const;
    // The file the name is stored in (the exact spelling, else another the library takes for
    // it), or the exact spelling when none is stored. Made under the folder's lock.
    juce::File storedSpelling (const juce::String& name) const;
    void writePendingSaves (int lockWaitMilliseconds);
    void applySaveResult (const juce::String& id, const juce::String& savedId, bool saved);

    // Set at construction when the user folder was missing and had to be created: its empty
    // listing says nothing about which presets still exist, until it holds one again.
    bool userFolderWasMissing = false;

    // Guards currentPresetId's writes and the pending restore below. Held only for copies.
    mutable juce::SpinLock currentPresetLock;
    bool restorePending = false;
    juce::String pendingRestoreId;
    Tags pendingRestoreTags {};

    void setCurrentPresetId (const juce::String& id);
    // Drops a restore still waiting: a later change of the current preset wins over it.
    void cancelPendingRestore();
    void applyRestoredPreset (const juce::String& id, Tags tags);
    void applyPendingRestore();

    // Raises the preset-load popup for `id`'s name.
    void reportLoadFailure (const juce::String& id);

    JUCE_DECLARE_NON_COPYABLE (BWPresetManager)
};
