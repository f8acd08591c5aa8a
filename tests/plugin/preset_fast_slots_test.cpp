/*
 * Tests MIDI-learned fast-slot loads and the preset library's import callbacks. Learned notes seen
 * by processBlock are swallowed and turned into slot numbers on renderer.fastSlotQueue without
 * allocating. Draining the queue on the message thread looks up each slot at that moment and loads
 * its preset, announcing the preset and then the slot. StandInPanel follows a panel's pattern: it
 * sets the import callbacks on construction, clears them in its destructor and guards posted work
 * with a SafePointer, so jobs on the library's pool call nothing once it is gone.
 */
#include "AllocationCounter.h"
#include "PluginTestHelpers.h"
#include "PresetTestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>

namespace preset_fast_slots_test
{

using namespace presettest;

namespace
{
// Finds a MIDI target's row by its display name, or returns -1 if no target has that name.
int rowOfTarget (const char* name)
{
    for (int row = 0; row < BWMidiManager::numTargets; ++row)
        if (juce::String (BWMidiManager::targets[(size_t) row].name) == name)
            return row;

    return -1;
}
} // namespace

TEST (PresetFastSlots, LearnedLoadsAreAppliedOnTheMessageThreadInOrder)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    constexpr int blockSize = 256;
    processor.prepareToPlay (48000.0, blockSize);

    // Fast slots hold preset ids with the F or U prefix. Target names count from 1 while slot
    // indices count from 0.
    library.fastSlots[2] = "FBasic Progression 30 - G sharp";
    library.fastSlots[5] = "FPlucked Sequence 05- D";
    // Keys 40 and 41 load slots 2 and 5; key 42 the empty slot 7.
    m.midiManager.setMapping (rowOfTarget ("Load Preset 3"), { 1, BWMidiManager::kindNote, 40 });
    m.midiManager.setMapping (rowOfTarget ("Load Preset 6"), { 1, BWMidiManager::kindNote, 41 });
    m.midiManager.setMapping (rowOfTarget ("Load Preset 8"), { 1, BWMidiManager::kindNote, 42 });

    // What a listener sees when it hears of each new current preset.
    std::vector<std::pair<juce::String, int>> seen;
    struct Listener : BWListener
    {
    } listener;
    // Records the id together with the root value at the moment of the announcement. This shows
    // the preset's state is applied before listeners hear of it.
    listener.bind (library.currentPresetChanged, [&] (const juce::String& id) { seen.emplace_back (id, m.dice.root.get()); });
    LibraryRecorder signals (library);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    // Reserves space in the MIDI buffer before the measured block.
    midi.ensureSize (4096);
    std::size_t allocations = 0;
    int notesOut = 0;

    plugintest::onAudioThread ([&] {
        // The first block may allocate on first use, so it runs outside the counter.
        processor.processBlock (audio, midi); // warm-up
        midi.clear();

        int t = 0;
        // Adds a note on and off per key at sample offsets 0 to 7. Key 40 appears twice to check
        // that repeats are each queued, and key 42 maps to an empty slot.
        for (const int key : { 40, 41, 40, 42 })
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), t++);
            midi.addEvent (juce::MidiMessage::noteOff (1, key), t++);
        }

        {
            // Counts heap allocations only for the block that handles the learned keys.
            testsupport::ScopedAllocationCounter counter;
            processor.processBlock (audio, midi);
            allocations = counter.count();
        }

        // Any note left in the buffer after processing would mean a learned key was passed
        // through.
        for (const auto meta : midi)
            notesOut += meta.getMessage().isNoteOnOrOff() ? 1 : 0;
    });

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (notesOut, 0) << "learned keys are not played";
    EXPECT_EQ (library.currentPresetId, "FINIT") << "nothing is loaded inside the audio callback";

    // Draining on the message thread applies the three loads; the empty slot behind key 42 loads
    // nothing.
    m.renderer.fastSlotQueue.timerCallback();

    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ (seen[0].first, "FBasic Progression 30 - G sharp");
    EXPECT_EQ (seen[1].first, "FPlucked Sequence 05- D");
    EXPECT_EQ (seen[2].first, "FBasic Progression 30 - G sharp");
    EXPECT_EQ (signals.events,
               (std::vector<juce::String> { "preset FBasic Progression 30 - G sharp", "slot 2",
                                            "preset FPlucked Sequence 05- D", "slot 5",
                                            "preset FBasic Progression 30 - G sharp", "slot 2" }));
    EXPECT_EQ (library.currentFastSlot, 2);

    // The state is in place before the preset is announced.
    ASSERT_EQ (seen.size(), 3u);
    // The roots differ between the two presets, so each announcement carried the state of the
    // preset it named.
    EXPECT_EQ (seen[0].second, 8);
    EXPECT_EQ (seen[1].second, 2);
    EXPECT_EQ (seen[2].second, 8);
}

TEST (PresetFastSlots, SlotIsReadWhenTheQueueDrains)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& library = processor.manager.presetManager;
    LibraryRecorder signals (library);

    library.fastSlots[0] = "FCinematic 01 - A";
    // The queue holds slot numbers, not ids, so the id is read only when the queue drains.
    ASSERT_TRUE (processor.manager.renderer.fastSlotQueue.push (0));
    ASSERT_TRUE (processor.manager.renderer.fastSlotQueue.push (1)); // empty: loads nothing
    library.fastSlots[0] = "FCinematic 02 - C"; // changed before the drain

    processor.manager.renderer.fastSlotQueue.timerCallback();

    // Only slot 0's newer id loads; the empty slot 1 adds no event.
    EXPECT_EQ (signals.events, (std::vector<juce::String> { "preset FCinematic 02 - C", "slot 0" }));
}

namespace
{
// Stands in for the library panel: installs the import callbacks on construction and clears
// them when it goes. The callbacks count on the panel itself and post to it.
struct StandInPanel : juce::Component
{
    explicit StandInPanel (BWPresetManager& l)
        : library (l)
    {
        // Runs on the job's thread: it counts there and posts to the message thread. The
        // SafePointer turns null once the panel is deleted, so a late posted call does nothing.
        library.onImportProgress = [this]
        {
            ++progressCalls;
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<StandInPanel> (this)]
                                             {
                                                 if (safe != nullptr)
                                                     ++safe->postedRuns;
                                             });
        };
        library.onImportFinished = [this] { ++finishedCalls; };
    }

    // Clearing here is what stops jobs from reaching a deleted panel; once cleared, calling the
    // callbacks returns false.
    ~StandInPanel() override
    {
        library.onImportProgress.clear();
        library.onImportFinished.clear();
    }

    BWPresetManager& library;
    // These are atomic because the pool's thread updates them; postedRuns is touched only on the
    // message thread.
    std::atomic<int> progressCalls { 0 }, finishedCalls { 0 };
    int postedRuns = 0;
};
} // namespace

TEST (PresetLibraryCallbacks, JobsCallNothingOnceThePanelHasGone)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& library = processor.manager.presetManager;

    auto panel = std::make_unique<StandInPanel> (library);
    std::atomic<bool> stop { false };
    std::atomic<int> calledAfterClose { 0 }, calls { 0 };
    std::atomic<bool> panelGone { false };

    // A job that keeps reporting progress while the panel is destroyed under it.
    library.pool.addJob ([&]
                         {
                             while (! stop)
                             {
                                 // Read before the call, so a call counted as after close began
                                 // after panelGone was set, and so after reset had finished.
                                 const bool gone = panelGone;
                                 const bool called = library.onImportProgress();
                                 library.onImportFinished();
                                 calls += called ? 1 : 0;
                                 if (gone && called)
                                     ++calledAfterClose;
                             }
                         });

    // Waits until the job has really been calling the live panel.
    while (calls < 10)
        juce::Thread::sleep (1);

    // Deletes the panel while the job keeps calling. The 5 ms that follow give the job time to hit
    // the cleared callbacks.
    panel.reset();
    panelGone = true;
    juce::Thread::sleep (5);
    stop = true;
    // Waits up to 5 seconds for the job to see stop and return, without interrupting it.
    library.pool.removeAllJobs (false, 5000);

    EXPECT_EQ (calledAfterClose, 0);
    EXPECT_FALSE (library.onImportProgress());
    EXPECT_FALSE (library.onImportFinished());

    // Posted work that arrives after the panel went finds it gone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

TEST (PresetLibraryCallbacks, PostedProgressReachesALivePanel)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& library = processor.manager.presetManager;
    StandInPanel panel (library);

    std::atomic<bool> done { false };
    library.pool.addJob ([&] {
        library.onImportProgress();
        library.onImportFinished();
        done = true;
    });

    while (! done)
        juce::Thread::sleep (1);

    // Runs the message loop so the posted call reaches the still-live panel.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (panel.progressCalls, 1);
    EXPECT_EQ (panel.finishedCalls, 1);
    EXPECT_EQ (panel.postedRuns, 1);
}
} // namespace preset_fast_slots_test
