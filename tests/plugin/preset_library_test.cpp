#include "plugin/BWProcessor.h"
#include "ui/shell/BWMainView.h"

#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace preset_library_test
{

namespace
{
// Replaces the processor count the preset library sees while it lives.
struct ScopedProcessorCount
{
    explicit ScopedProcessorCount (int count) { BWPresetManager::processorCountProvider = [count] { return count; }; }
    ~ScopedProcessorCount() { BWPresetManager::processorCountProvider = nullptr; }
};
} // namespace

TEST (PresetLibrary, PoolHasOneThreadPerProcessorUpToFour)
{
    plugintest::ScopedDataHome home;
    const std::pair<int, int> cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 8, 4 } };

    for (const auto& [processors, threads] : cases)
    {
        ScopedProcessorCount count (processors);
        BWProcessor processor;
        EXPECT_EQ (processor.manager.presetManager.pool.getNumThreads(), threads) << processors << " processors";
    }
}

TEST (PresetLibrary, StartsWithTheInitPresetAndItsFoldersCreated)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& library = processor.manager.presetManager;

    EXPECT_EQ (library.currentPresetId, "FINIT");
    EXPECT_EQ (library.currentFastSlot, -1);
    EXPECT_EQ (library.currentTags, (std::array<std::uint8_t, 3> {}));
    EXPECT_EQ (library.userFolder, home.appDataFolder().getChildFile ("Presets/User"));
    EXPECT_TRUE (library.userFolder.isDirectory());
    EXPECT_TRUE (library.imageCacheFolder.isDirectory());
    EXPECT_EQ (library.libraryFile, home.appDataFolder().getChildFile ("Presets/library.bwx"));
    EXPECT_NE (library.openPreset ("FINIT"), nullptr);
    EXPECT_EQ (library.openPreset ("UAnything"), nullptr);
    EXPECT_FALSE (processor.manager.takeLatchedPopup()) << "nothing failed";
}

TEST (PresetLibrary, FastSlotIndexFindsTheFirstMatch)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& library = processor.manager.presetManager;

    EXPECT_EQ (library.getFastSlotIndex ("UBass"), -1);
    EXPECT_EQ (library.getFastSlotIndex (""), 0) << "the first empty slot";

    library.fastSlots[0] = "UKeys";
    library.fastSlots[3] = "UBass";
    EXPECT_EQ (library.getFastSlotIndex ("UBass"), 3);
    EXPECT_EQ (library.getFastSlotIndex (""), 1);

    library.fastSlots.fill ("UKeys");
    EXPECT_EQ (library.getFastSlotIndex (""), -1) << "all sixteen set";
}

TEST (PresetLibrary, UnusableUserFolderIsReportedOnceToTheFirstMainView)
{
    plugintest::ScopedDataHome home;
    auto presets = home.appDataFolder().getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    ASSERT_TRUE (presets.getChildFile ("User").replaceWithText ("a file where the folder belongs"));

    BWProcessor processor;
    auto& m = processor.manager;

    EXPECT_FALSE (presets.getChildFile ("ImageCache").exists()) << "not attempted after the user folder failed";
    // The model is complete: the members after the library are there and work.
    EXPECT_EQ (m.rhythmicPresetsManager.manager, &m);
    EXPECT_FALSE (m.scaleRecognizer.busy.get());

    // A main view takes the report only once it is on screen (the view tests show that);
    // one built and deleted unseen leaves it waiting, and it is handed out once.
    {
        BWMainView unseen (m);
        EXPECT_TRUE (unseen.popupController.getShownPopups().empty());
    }
    EXPECT_TRUE (m.takeLatchedPopup());
    EXPECT_FALSE (m.takeLatchedPopup());
}

TEST (PresetLibrary, DestroyedWithAJobRunningStopsThePoolFirst)
{
    plugintest::ScopedDataHome home;
    auto processor = std::make_unique<BWProcessor>();
    auto& m = processor->manager;
    std::atomic<bool> started { false }, askedToStop { false };

    // A library job: defers its notifications, uses the library's data and writes model state
    // until asked to stop. Destruction must stop it before any of that data goes.
    m.presetManager.pool.addJob ([&m, &started, &askedToStop]
                                 {
                                     notificationsDeferred = true;
                                     auto* job = BWJobPool::getCurrentJob();

                                     while (job != nullptr && ! job->shouldExit())
                                     {
                                         auto& library = m.presetManager;
                                         library.currentPresetChanged.emit (library.currentPresetId + "+");
                                         library.currentFastSlotChanged.emit (library.getFastSlotIndex ("UJob"));
                                         m.popupSignal.emit (BWPopupType::imageLoadFailed, {}, {});
                                         m.keyboardRangeStart.set (48, BWWriteFlags::notify);
                                         started = true;
                                         juce::Thread::sleep (1);
                                     }

                                     askedToStop = job != nullptr && job->shouldExit();
                                 });
    while (! started)
        juce::Thread::sleep (1);

    processor.reset();
    EXPECT_TRUE (askedToStop);
}

TEST (PresetLibrary, DestroyedWhileAPoolThreadIsSlowToEndWaitsForIt)
{
    plugintest::ScopedDataHome home;
    auto processor = std::make_unique<BWProcessor>();
    std::atomic<bool> ran { false }, left { false };

    // The job's last owner takes its time going away, on the pool thread, after the job has
    // finished: as a thread on a loaded machine that is not scheduled for a while. The pool
    // must wait for its threads to end, never cancel one (a cancelled thread aborts the host).
    struct SlowToLeave
    {
        explicit SlowToLeave (std::atomic<bool>& flag) : left (flag) {}
        ~SlowToLeave()
        {
            std::this_thread::sleep_for (std::chrono::seconds (2));
            left = true;
        }
        std::atomic<bool>& left;
    };

    auto slow = std::make_shared<SlowToLeave> (left);
    processor->manager.presetManager.pool.addJob ([&ran, slow = std::move (slow)] { ran = true; });

    while (! ran)
        juce::Thread::sleep (1);

    processor.reset();
    EXPECT_TRUE (left);
}
} // namespace preset_library_test
