#include "plugin/BWFileLock.h"
#include "plugin/BWSafeFiles.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace special_files_test
{

using namespace packtest;

// FIFOs where the plug-in expects its files. Opening one for reading blocks until something
// writes into it, so each must be skipped without being opened.

namespace
{
void makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0) << file.getFullPathName();
}
} // namespace

TEST (SpecialFiles, FifosInTheDataFolderAreSkipped)
{
    plugintest::ScopedDataHome home;
    juce::File libraryFile, presetsFile, userFolder, cache;
    {
        BWProcessor first;
        auto& library = first.manager.presetManager;
        libraryFile = library.libraryFile;
        presetsFile = first.manager.rhythmicPresetsManager.presetsFile;
        userFolder = library.userFolder;
        cache = library.imageCacheFolder;
    }

    // At construction: the library file and the rhythmic presets.
    makeFifo (libraryFile);
    makeFifo (presetsFile);
    {
        BWProcessor processor;
        EXPECT_TRUE (processor.manager.presetManager.packs.empty());
        EXPECT_TRUE (processor.manager.rhythmicPresetsManager.userPresets.get().empty());
    }
    libraryFile.deleteFile();

    // A cached cover, a preset in a fast slot and an archive to import.
    makeFifo (cache.getChildFile ("cover.png"));
    libraryFile.replaceWithText ("<" + presetLibraryTag + " fp-0=\"UPiped\"><Favorite/><Smart/><Packs><Pack name=\"P\" image=\"cover\"/></Packs></"
                                 + presetLibraryTag + ">");
    makeFifo (userFolder.getChildFile ("Piped.bwp"));
    const auto archive = home.folder.getChildFile ("piped.thpack");
    makeFifo (archive);

    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);
    ASSERT_EQ (library.packs.size(), 1u);
    EXPECT_TRUE (library.packs[0]->imageName.isEmpty());
    EXPECT_EQ (library.fastSlots[0], "UPiped");

    EXPECT_EQ (library.openPreset ("UPiped"), nullptr);
    library.loadPreset ("UPiped", 0);
    EXPECT_NE (library.currentPresetId, "UPiped");

    library.importPack (juce::URL (archive));
    settle (m);
    ASSERT_FALSE (popups.popups.empty());
    EXPECT_EQ (popups.popups.back().first, BWPopupType::packImportFailed);
    EXPECT_EQ (library.packs.size(), 1u);

    EXPECT_FALSE (BWSafeFiles::isRegularFile (archive));
    EXPECT_EQ (BWSafeFiles::openRegularFile (archive), nullptr);
    EXPECT_TRUE (BWSafeFiles::readTextCapped (libraryFile, 1 << 20).isNotEmpty());
}

namespace
{
// The lock file beside a file (or folder) the plug-in rewrites under its lock.
juce::File lockOf (const juce::File& guarded)
{
    return guarded.getSiblingFile (guarded.getFileName() + ".lock");
}

enum class LockedWrite
{
    preset,    // a preset save, under User.lock
    library,   // a library edit, under library.bwx.lock
    rhythmic,  // a rhythmic-preset save, under its file's lock
    importEnd, // an import's last look at the user folder, under User.lock
};

const std::pair<LockedWrite, const char*> lockedWrites[] = { { LockedWrite::preset, "a preset save" },
                                                             { LockedWrite::library, "a library edit" },
                                                             { LockedWrite::rhythmic, "a rhythmic-preset save" },
                                                             { LockedWrite::importEnd, "an import's end" } };

juce::File guardedBy (BWManager& m, LockedWrite write)
{
    switch (write)
    {
        case LockedWrite::preset:
        case LockedWrite::importEnd: return m.presetManager.userFolder;
        case LockedWrite::library: return m.presetManager.libraryFile;
        case LockedWrite::rhythmic: break;
    }
    return m.rhythmicPresetsManager.presetsFile;
}

// Makes an edit of the given kind and stores it: whether it was stored, once the library's
// jobs are done: nothing told otherwise, the edit is still shown and the file holds it.
bool storeAnEdit (BWManager& m, LockedWrite write, const juce::String& name)
{
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);

    switch (write)
    {
        case LockedWrite::preset:
        {
            const bool shown = library.savePreset ("U" + name, { 5, 0, 0 }) && library.currentPresetId == "U" + name;
            settle (m);
            return shown && popups.popups.empty() && library.userIds.count ("U" + name) != 0
                   && library.userFolder.getChildFile (name + ".bwp").existsAsFile();
        }
        case LockedWrite::library:
        {
            library.favouriteIds.insert ("U" + name);
            library.saveContent();
            settle (m);
            return popups.popups.empty() && library.favouriteIds.count ("U" + name) != 0
                   && library.libraryFile.loadFileAsString().contains ("U" + name);
        }
        case LockedWrite::importEnd:
        {
            const auto archive = writeZip (library.libraryFile.getSiblingFile (name + ".thpack"),
                                           { textEntry ("_presets/p0.bwp", presettest::minimalPreset (5)),
                                             textEntry ("pack.bwx", "<" + packTag + " v=\"1\" name=\"" + name
                                                                        + "\"><Presets><P name=\"" + name + "\"/></Presets></"
                                                                        + packTag + ">") });
            library.importPack (juce::URL (archive));
            settle (m);
            return popups.popups.empty() && library.packs.size() > 0 && library.packs.back()->name == name
                   && library.packs.back()->presetIds == BWPresetIdSet { "U" + name }
                   && library.userFolder.getChildFile (name + ".bwp").existsAsFile();
        }
        case LockedWrite::rhythmic:
            break;
    }

    auto& rhythmic = m.rhythmicPresetsManager;
    auto presets = rhythmic.copyUserPresets();
    presets.push_back (rhythmic.getPreset (0));
    rhythmic.storeUserPresets (presets);
    return rhythmic.save();
}
} // namespace

// A link standing where a lock file goes is never followed: nothing is made where it leads,
// however far outside the data folder, and the write goes on unlocked, as in a read-only folder.
TEST (SpecialFiles, LockFilesAreNeverFollowedThroughALink)
{
    for (const auto& [write, what] : lockedWrites)
    {
        SCOPED_TRACE (what);
        plugintest::ScopedDataHome home;
        const auto elsewhere = home.folder.getChildFile ("elsewhere");
        ASSERT_TRUE (elsewhere.createDirectory().wasOk());
        const auto planted = elsewhere.getChildFile ("planted.lock");
        juce::File lock;
        {
            BWProcessor first;
            lock = lockOf (guardedBy (first.manager, write));
        }
        lock.deleteFile();
        ASSERT_EQ (::symlink (planted.getFullPathName().toRawUTF8(), lock.getFullPathName().toRawUTF8()), 0);

        BWProcessor processor;
        EXPECT_TRUE (storeAnEdit (processor.manager, write, "Keys"));
        EXPECT_TRUE (lock.isSymbolicLink()) << "the link stays";
        EXPECT_FALSE (planted.exists()) << "nothing made outside the data folder";
        EXPECT_EQ (elsewhere.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 0);
    }
}

namespace
{
// Holds a lock file as another process does, through a descriptor of its own, from the
// constructor on, until release() or until the end of holdFor (never, when empty).
struct LockHolder
{
    LockHolder (const juce::File& lockFile, std::optional<std::chrono::milliseconds> holdFor)
    {
        fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        locked = fd >= 0 && ::flock (fd, LOCK_EX) == 0;
        // Past 60 s only so that a build waiting for the lock without end fails instead of hanging.
        holder = std::thread ([this, holdFor]
                              {
                                  std::unique_lock<std::mutex> l (lock);
                                  changed.wait_for (l, holdFor.value_or (std::chrono::seconds (60)), [this] { return released; });
                                  ::flock (fd, LOCK_UN);
                              });
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            released = true;
        }
        changed.notify_all();
    }

    ~LockHolder()
    {
        release();
        holder.join();
        if (fd >= 0)
            ::close (fd);
    }

    int fd = -1;
    bool locked = false;
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::thread holder;
};
} // namespace

// Another instance's ordinary write may keep a lock past the message thread's short wait (a
// large library on a loaded machine). A preset save, a library edit or an import's end then
// waits for it on the pool: the edit shows at once, nothing fails, and the file holds it once
// the lock is free.
TEST (SpecialFiles, ALockHeldALittlePastTheMessageThreadsWaitDelaysTheWriteAndLosesNothing)
{
    for (const auto& [write, what] : lockedWrites)
    {
        // The rhythmic presets are saved on the message thread alone, which waits no longer.
        if (write == LockedWrite::rhythmic)
            continue;

        SCOPED_TRACE (what);
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        auto& m = processor.manager;

        const LockHolder holder (lockOf (guardedBy (m, write)),
                                 std::chrono::milliseconds (BWFileLock::messageThreadWaitMilliseconds + 500));
        ASSERT_TRUE (holder.locked);

        EXPECT_TRUE (storeAnEdit (m, write, "While"));
    }
}

// Another process that keeps a lock far longer than any write takes (stopped in a debugger, on
// a stalled network folder) holds a save on the message thread up only briefly, and a write on
// the pool up to the pool's wait: the write then fails and says so, with the stored file as it
// was, and the next one after the lock is free succeeds. A library edit stays on screen and
// goes with that next write.
TEST (SpecialFiles, ALockKeptByAStuckProcessFailsTheWriteAndSaysSo)
{
    const struct PoolWait
    {
        PoolWait() { BWFileLock::setPoolWaitForTests (BWFileLock::messageThreadWaitMilliseconds + 500); }
        ~PoolWait() { BWFileLock::setPoolWaitForTests (0); }
    } shortPoolWait;

    for (const auto& [write, what] : lockedWrites)
    {
        SCOPED_TRACE (what);
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        auto& m = processor.manager;
        const auto guarded = guardedBy (m, write);
        ASSERT_TRUE (storeAnEdit (m, write, "Before"));
        const auto stored = guarded.isDirectory() ? guarded.getChildFile ("Before.bwp") : guarded;
        const auto before = stored.loadFileAsString();
        ASSERT_TRUE (before.isNotEmpty());

        bool storedWhileHeld = false;
        {
            // Held until the write has given up (the helper settles the library's jobs first).
            LockHolder holder (lockOf (guarded), std::nullopt);
            ASSERT_TRUE (holder.locked);
            storedWhileHeld = storeAnEdit (m, write, write == LockedWrite::preset ? "Before" : "While");
        }

        EXPECT_FALSE (storedWhileHeld) << "told, not lost silently";
        EXPECT_EQ (stored.loadFileAsString(), before);

        if (write == LockedWrite::library)
        {
            EXPECT_EQ (m.presetManager.favouriteIds.count ("UWhile"), 1u) << "the edit stays on screen";
        }

        EXPECT_TRUE (storeAnEdit (m, write, "After"));

        if (write == LockedWrite::library)
        {
            EXPECT_TRUE (m.presetManager.libraryFile.loadFileAsString().contains ("UWhile")) << "and goes with the next write";
        }
    }
}
} // namespace special_files_test
