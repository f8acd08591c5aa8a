#pragma once

#include "plugin/BWPresetManager.h"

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
    };

    std::array<juce::String, BWPresetManager::numFastSlots> fastSlots;
    BWPresetIdSet favourites, smart;
    std::vector<PackEntry> packs;
};

Snapshot takeSnapshot (const BWPresetManager& library);

std::unique_ptr<juce::XmlElement> createDocument (const Snapshot& snapshot);

// Writes the document atomically; false when the file could not be replaced.
bool write (const juce::File& target, const Snapshot& snapshot);

// Test probe: how many library writes run at this moment and the most that ever ran at
// once; the hook, when set, runs in the middle of every write.
std::atomic<int>& writesInFlight();
std::atomic<int>& peakWritesInFlight();
void setWriteHookForTests (std::function<void()> hook);
} // namespace BWPresetLibraryFile

// One writer for the library file. A snapshot handed in waits in one slot (a newer one
// replaces it) until the single pool job takes it, so two writes never overlap and the
// last snapshot always lands.
class BWLibraryWriter
{
public:
    BWLibraryWriter (juce::ThreadPool& pool, juce::File target);

    void submit (BWPresetLibraryFile::Snapshot snapshot);

    // True from a submit until the job finds nothing more to write: the file on disk may
    // then be older than the data the snapshot came from.
    bool isBusy() const;

    // Writes a snapshot still waiting, on the calling thread; used once the pool is stopped.
    void flush();

    // The file at the target could not be read: before the next write replaces it, it is
    // moved aside (BWSafeFiles::moveAside), and while that fails nothing is written.
    void keepTargetAside();

    // Message thread: true once after keepTargetAside found the file newly unreadable, so
    // the user is told once, at the edit that moves it.
    bool takeNewsOfKeepingAside();

private:
    void runQueued();
    void writeOne (const BWPresetLibraryFile::Snapshot& snapshot);

    juce::ThreadPool& pool;
    const juce::File target;
    mutable std::mutex lock;
    std::optional<BWPresetLibraryFile::Snapshot> waiting;
    bool jobQueued = false;
    std::mutex writeLock;
    std::atomic<bool> targetUnreadable { false };
    bool untold = false;
};
