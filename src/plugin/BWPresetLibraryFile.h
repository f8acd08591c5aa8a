#pragma once

#include "plugin/BWPresetManager.h"
#include "plugin/BWSafeFiles.h"

#include <functional>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

// The library file "library.bwx": fast slots, favourites, smart list and packs (without
// their images), and the single writer that stores it from the pool.
namespace BWPresetLibraryFile
{
// Largest library file read.
constexpr juce::int64 maxFileSize = 16 * 1024 * 1024;

// What the library file holds, copied on the message thread.
struct Snapshot
{
    struct PackEntry
    {
        juce::String name, author, description, imageName;
        BWPresetIdSet presetIds;
        juce::String longNameDigest = {}; // BWPresetManager::Pack::longNameDigest
    };

    std::array<juce::String, BWPresetManager::numFastSlots> fastSlots;
    BWPresetIdSet favourites, smart;
    std::vector<PackEntry> packs;
    // Set by read when the file held pack names longer than a pack takes (an older library):
    // they were cut, and the file is worth writing again. Not compared.
    bool namesCut = false;
};

bool operator== (const Snapshot::PackEntry& a, const Snapshot::PackEntry& b);
bool operator== (const Snapshot& a, const Snapshot& b);

Snapshot takeSnapshot (const BWPresetManager& library);

std::unique_ptr<juce::XmlElement> createDocument (const Snapshot& snapshot);

enum class FileState
{
    missing,    // no file, a folder or an empty file: nothing to keep
    unreadable, // damaged, oversized or foreign: the user's data may still be in there
    read,
};

// Reads the library file as stored, pack members unchecked. Pack names longer than a pack
// takes are cut as an import cuts them, one that meets another pack's name numbered.
FileState read (const juce::File& file, Snapshot& into);

// The file's bytes as stored (no more than one past maxFileSize), empty for a file that is not
// a regular one or cannot be read; nothing when there is no file, a folder or an empty file.
// Two reads that give the same bytes saw the same library.
std::optional<juce::MemoryBlock> readBytes (const juce::File& file);

// read, from what readBytes gave.
FileState parse (const std::optional<juce::MemoryBlock>& bytes, Snapshot& into);

// Another instance sharing the data folder may have written `onDisk` since this one read
// `base`: the result is onDisk with this instance's edits (base to edited) applied on top, so
// neither loses what it changed. Packs are matched by name; a pack whose name changed in
// its place is a rename. Slots and members this edit set leave any other slot or pack.
Snapshot merge (const Snapshot& onDisk, const Snapshot& base, const Snapshot& edited);

// Writes the document beside target, ready to replace it in one step (commit); null when the
// document would be larger than the reader takes (maxFileSize) or could not be written whole.
// Characters the reader refuses are stored as U+FFFD (BWSafeFiles::storableText).
std::unique_ptr<BWSafeFiles::PreparedFile> prepareWrite (const juce::File& target, const Snapshot& snapshot);

// Test probe: how many library writes run at this moment and the most that ever ran at
// once; the hook, when set, runs in the middle of every write.
std::atomic<int>& writesInFlight();
std::atomic<int>& peakWritesInFlight();
void setWriteHookForTests (std::function<void()> hook);
} // namespace BWPresetLibraryFile

// One writer for the library file. An edit handed in (the library as it was before, and as
// it is now) waits in one slot, later edits folding into it, until the single pool job takes
// it; so two writes of this instance never overlap and the last edit always lands. Each
// write reads the file again, applies the edit to what it holds and writes the result beside
// it; then it locks the file against other instances (BWFileLock) and replaces it, once it
// found it still as it read it (else it reads and merges once more, under the lock).
// A write fails when the disk refuses it (the edit is then undone in memory and told) or when
// another holder keeps the lock past the pool's wait (told; the edit stays in memory and goes
// with the next write).
class BWLibraryWriter
{
public:
    BWLibraryWriter (BWJobPool& pool, juce::File target);

    // Message thread: the library in memory as just taken from the file (without what it
    // left out, such as members whose presets it did not find): the next edit is what
    // differs from it, so what it left out stays in the file as another instance put it.
    void setKnown (BWPresetLibraryFile::Snapshot snapshot);

    void submit (BWPresetLibraryFile::Snapshot snapshot);

    // True from a submit until the job finds nothing more to write: the file on disk may
    // then be older than the data the snapshot came from.
    bool isBusy() const;

    // Writes an edit still waiting, on the calling thread; used once the pool is stopped, or
    // by submit when the pool has no thread to run the write.
    void flush();

    // The file at the target could not be read: a write finding it so moves it aside
    // (BWSafeFiles::moveAside) before replacing it, and while that fails nothing is written.
    void keepTargetAside();

    // Message thread: true once after keepTargetAside found the file newly unreadable, so
    // the user is told once, at the edit that moves it.
    bool takeNewsOfKeepingAside();

    // Called on the pool thread once the queued edits are written, when a write failed or
    // took in another instance's edits, so that the library in memory follows the file.
    std::function<void()> onSettled;

    struct Outcome
    {
        int failedWrites = 0;
        // What the library in memory must become after a failed write: what the file holds
        // (or, without a readable file, what the library was before the edit).
        std::optional<BWPresetLibraryFile::Snapshot> revertTo;
        // Whether it must be read again from the file, which took another instance's edits.
        bool reload = false;
    };

    // Message thread: the writes that failed since the last call, and what the library in
    // memory must become. That part only once no write is queued: a queued edit is newer
    // than the file.
    Outcome takeOutcome();

private:
    struct Edit
    {
        BWPresetLibraryFile::Snapshot base, edited;
    };

    void runQueued();
    void writeOne (const Edit& edit, int lockWaitMilliseconds);
    // A write the disk refused: the library in memory becomes onDisk (or, without one, the
    // edit's base).
    void failed (const Edit& edit, const BWPresetLibraryFile::Snapshot* onDisk);
    // A write whose lock another holder kept: told, and the edit goes with the next write.
    void lockStayedBusy (const Edit& edit);

    BWJobPool& pool;
    const juce::File target;
    mutable std::mutex lock;
    BWPresetLibraryFile::Snapshot known;
    std::optional<Edit> waiting;
    bool jobQueued = false;
    bool reloadRequested = false;
    int failedWrites = 0;
    std::optional<BWPresetLibraryFile::Snapshot> revertTo;
    std::mutex writeLock;
    std::atomic<bool> targetUnreadable { false };
    bool untold = false;
};
