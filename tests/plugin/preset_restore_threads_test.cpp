// Hosts save and restore the state on threads of their own while the preset library belongs
// to the message thread. A restore on such a thread names the current preset at once for
// the state written right after it, but makes it current only on the message thread.

#include "engine/BWMidiLearnEdits.h"
#include "plugin/BWProcessor.h"

#include "PadTestHelpers.h"
#include "PluginTestHelpers.h"
#include "PresetTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace preset_restore_threads_test
{

namespace
{
class PresetRestoreThreads : public ::testing::Test
{
public:
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;
    BWPresetManager& library = m.presetManager;

    PresetRestoreThreads()
    {
        library.fastSlots[3] = "UBeta";
        library.savePreset ("UAlpha", { 1, 2, 3 });
        library.savePreset ("UBeta", { 4, 5, 6 });
    }

    // The state with `id` as the current preset.
    juce::MemoryBlock stateNaming (const juce::String& id)
    {
        library.loadPreset (id, 0);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    static juce::String loadedPresetOf (const juce::MemoryBlock& state)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml == nullptr ? juce::String ("<unreadable>") : xml->getStringAttribute ("loaded-preset");
    }

    // What a host does on its own thread: restore, then save at once.
    juce::String restoreThenSaveOnHostThread (const juce::MemoryBlock& state)
    {
        juce::MemoryBlock saved;
        plugintest::onAudioThread ([&] {
            processor.setStateInformation (state.getData(), (int) state.getSize());
            processor.getStateInformation (saved);
        });
        return loadedPresetOf (saved);
    }
};
} // namespace

TEST_F (PresetRestoreThreads, ARestoreOnTheHostThreadTakesEffectOnTheMessageThread)
{
    const auto alpha = stateNaming ("UAlpha");
    const auto beta = stateNaming ("UBeta");
    ASSERT_EQ (loadedPresetOf (beta), "UBeta") << "the state carries the current preset";

    library.loadPreset ("UAlpha", 0);
    presettest::LibraryRecorder recorder (library);

    // The state written right after the restore already names the restored preset, while the
    // library itself is left alone until the message thread runs.
    EXPECT_EQ (restoreThenSaveOnHostThread (beta), "UBeta");
    EXPECT_EQ (library.currentPresetId, "UAlpha");
    EXPECT_TRUE (recorder.events.empty());

    library.deliverJobResults();
    EXPECT_EQ (library.currentPresetId, "UBeta");
    EXPECT_EQ (library.currentFastSlot, 3);
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags { 4, 5, 6 }));
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "preset UBeta", "slot 3" }));

    // Of two restores before the message thread runs, the later one stays.
    recorder.events.clear();
    restoreThenSaveOnHostThread (beta);
    EXPECT_EQ (restoreThenSaveOnHostThread (alpha), "UAlpha");
    library.deliverJobResults();
    EXPECT_EQ (library.currentPresetId, "UAlpha");
    EXPECT_EQ (library.currentFastSlot, -1);
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "preset UAlpha", "slot -1" }));

    // A preset loaded on the message thread after the restore wins over it.
    restoreThenSaveOnHostThread (beta);
    library.loadPreset ("UAlpha", 0);
    library.deliverJobResults();
    EXPECT_EQ (library.currentPresetId, "UAlpha");
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_EQ (loadedPresetOf (saved), "UAlpha");

    // The message loop delivers a restore by itself.
    restoreThenSaveOnHostThread (beta);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (library.currentPresetId, "UBeta");
}

TEST_F (PresetRestoreThreads, AProcessorGoneBeforeTheMessageThreadRunsIgnoresItsRestore)
{
    const auto beta = stateNaming ("UBeta");
    library.loadPreset ("UAlpha", 0);
    {
        BWProcessor other;
        plugintest::onAudioThread ([&] { other.setStateInformation (beta.getData(), (int) beta.getSize()); });
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // must not touch the gone library
    EXPECT_EQ (library.currentPresetId, "UAlpha");
}

// The host restores and saves states naming presets on its thread while the message thread
// loads and saves presets, edits the fast slots and reads the current preset. Run under the
// thread sanitiser this shows any access to the library data that the threads share.
TEST_F (PresetRestoreThreads, HostRestoresRaceNothingOnTheMessageThread)
{
    const juce::MemoryBlock states[] { stateNaming ("UAlpha"), stateNaming ("UBeta") };
    const juce::String ids[] { "UAlpha", "UBeta" };
    ASSERT_EQ (loadedPresetOf (states[1]), "UBeta") << "the state carries the current preset";

    constexpr int rounds = 60;
    std::atomic<bool> started { false }, done { false };
    std::atomic<int> unreadable { 0 };

    // The host thread starts once the message thread is in its loop, and the loop runs each of
    // its actions at least once: on a loaded machine either thread may otherwise finish its
    // whole share before the other is scheduled.
    std::thread host ([&] {
        while (! started.load())
            std::this_thread::yield();
        for (int i = 0; i < rounds; ++i)
        {
            const auto& state = states[i % 2];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto named = loadedPresetOf (saved);
            if (named != ids[0] && named != ids[1])
                ++unreadable;
        }
        done.store (true);
    });

    int seen = 0;
    for (int i = 0; ! done.load() || i < 4; ++i)
    {
        started.store (true);
        switch (i % 4)
        {
            case 0: library.loadPreset (ids[i % 2], 0); break;
            case 1: library.savePreset ("UAlpha", { 1, 2, 3 }); break;
            case 2: library.fastSlots[5] = (i % 8 == 2 ? "UAlpha" : ""); break;
            default: seen += library.currentPresetId.isNotEmpty() && library.currentFastSlot >= -1 ? 1 : 0; break;
        }
        library.deliverJobResults();
    }
    host.join();
    library.deliverJobResults();

    EXPECT_EQ (unreadable.load(), 0);
    EXPECT_GT (seen, 0);
    EXPECT_TRUE (library.currentPresetId == ids[0] || library.currentPresetId == ids[1]) << library.currentPresetId;

    // With both threads quiet, the last restore is what stays.
    library.fastSlots[5] = "UAlpha";
    EXPECT_EQ (restoreThenSaveOnHostThread (states[0]), "UAlpha");
    library.deliverJobResults();
    EXPECT_EQ (library.currentPresetId, "UAlpha");
    EXPECT_EQ (library.currentFastSlot, 5);
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags { 1, 2, 3 }));
}

// A restore on the host's thread while blocks run: a block in the middle of the read routes
// every learned key and controller by the table before or the one after, both the same here.
// A pad's key found unlearned there would play as a note, and its note-off, once the key is
// learned again, would go to the pad and leave that note's chord sounding.
TEST (HostThreadRestore, LearnedKeysAndControllersStayRoutedWhileAStateIsRead)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& midi = processor.manager.midiManager;
    plugintest::learnFirstPad (processor.manager, plugintest::soundingChord (55, BWChordMode::arpeggiator), 36);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto learned = BWMidiLearnTable::readFrom (midi);
    ASSERT_NE (learned.noteTargets[36], BWMidiManager::noTarget);

    std::atomic<bool> reading { true };
    std::thread host ([&] {
        for (int i = 0; i < 100; ++i)
            processor.setStateInformation (state.getData(), (int) state.getSize());
        reading.store (false);
    });

    // What the audio thread looks up for each key and controller, as often as it can.
    int misrouted = 0;
    do
    {
        for (int n = 0; n < 128; ++n)
        {
            misrouted += midi.getNoteTarget (n) != learned.noteTargets[(size_t) n] ? 1 : 0;
            misrouted += midi.getControllerTarget (n) != learned.controllerTargets[(size_t) n] ? 1 : 0;
        }
    } while (reading.load());
    host.join();

    EXPECT_EQ (misrouted, 0) << "look-ups that found a key or controller routed elsewhere during a read";
    EXPECT_EQ (BWMidiLearnTable::readFrom (midi), learned);
}

} // namespace preset_restore_threads_test
