#include "plugin/BWSafeFiles.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    preset,   // a preset save, under User.lock
    library,  // a library edit, under library.bwx.lock
    rhythmic, // a rhythmic-preset save, under its file's lock
};

const std::pair<LockedWrite, const char*> lockedWrites[] = { { LockedWrite::preset, "a preset save" },
                                                             { LockedWrite::library, "a library edit" },
                                                             { LockedWrite::rhythmic, "a rhythmic-preset save" } };

juce::File guardedBy (BWManager& m, LockedWrite write)
{
    switch (write)
    {
        case LockedWrite::preset: return m.presetManager.userFolder;
        case LockedWrite::library: return m.presetManager.libraryFile;
        case LockedWrite::rhythmic: break;
    }
    return m.rhythmicPresetsManager.presetsFile;
}

// Makes an edit of the given kind and stores it: whether it was stored (a library edit is
// stored when no popup tells otherwise and the file holds it).
bool storeAnEdit (BWManager& m, LockedWrite write, const juce::String& name)
{
    auto& library = m.presetManager;

    switch (write)
    {
        case LockedWrite::preset:
            return library.savePreset ("U" + name, { 5, 0, 0 });
        case LockedWrite::library:
        {
            presettest::PopupRecorder popups (m);
            library.favouriteIds.insert ("U" + name);
            library.saveContent();
            settle (m);
            return popups.popups.empty() && library.libraryFile.loadFileAsString().contains ("U" + name);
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

// Another process that keeps a lock (stopped in a debugger, on a stalled network folder) holds
// a save on the message thread up only briefly: the save then fails as any failed write does,
// said so, with the stored file as it was, and the next save after the lock is free succeeds.
TEST (SpecialFiles, ALockKeptByAnotherProcessFailsTheWriteInsteadOfWaitingForIt)
{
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

        // Held as another process holds it: through a descriptor of its own.
        const int fd = ::open (lockOf (guarded).getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::flock (fd, LOCK_EX), 0);
        // Only so that a build waiting for the lock without end fails here instead of hanging.
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        std::thread safetyNet ([&]
                               {
                                   std::unique_lock<std::mutex> l (lock);
                                   changed.wait_for (l, std::chrono::seconds (20), [&] { return done; });
                                   ::flock (fd, LOCK_UN);
                               });

        const bool storedWhileHeld = storeAnEdit (m, write, write == LockedWrite::preset ? "Before" : "While");
        {
            const std::lock_guard<std::mutex> l (lock);
            done = true;
        }
        changed.notify_all();
        safetyNet.join();
        ::close (fd);

        EXPECT_FALSE (storedWhileHeld) << "told, not lost silently";
        EXPECT_EQ (stored.loadFileAsString(), before);
        EXPECT_TRUE (storeAnEdit (m, write, "After"));
    }
}
