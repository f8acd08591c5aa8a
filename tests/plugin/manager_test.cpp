/*
 * Exercises BWManager inside a real BWProcessor: the defaults a fresh model holds, how chords
 * written from the audio thread reach the chord adapter's selector and the human chord list, and
 * teardown while notifications are still pending. Audio-thread writes are imitated by
 * setFromAudioThread, which writes from a separate std::thread and then runs the value's timer
 * callback on the test thread, so delivery needs no message loop. Note edits go through the undo
 * manager, so tests compare history counts before and after.
 */
#include "plugin/BWProcessor.h"

#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace manager_test
{

namespace
{
class Manager : public ::testing::Test
{
protected:
    // Members initialise in declaration order, so the scoped data home exists before the processor
    // is built and outlives it; m and adapter are references into that processor and stay valid
    // only until it is reset.
    plugintest::ScopedDataHome home;
    std::unique_ptr<BWProcessor> processor = std::make_unique<BWProcessor>();
    BWManager& m = processor->manager;
    BWChordConfigurationAdapter& adapter = m.dice.adapter;

    // Writes the renderer's chord value the way the audio thread does, then lets the value's
    // timer deliver on this (message) thread.
    void setFromAudioThread (BWValue<std::pair<bool, BWChord>, DummyUndoManager>& value, bool held, int note)
    {
        BWChord chord;
        chord.note = (std::uint8_t) note;
        // The write runs on its own thread with notificationsDeferred set there, so set() takes
        // the path the audio thread takes and leaves the notification pending.
        std::thread audio ([&] {
            notificationsDeferred = true;
            value.set ({ held, chord }, BWWriteFlags::notify);
        });
        // Joining first guarantees the write is complete; calling timerCallback directly then
        // delivers it on this thread instead of waiting for the timer to fire.
        audio.join();
        value.timerCallback();
    }

    static BWChordList twoChords()
    {
        // Two four-step chords at steps 0 and 4 with notes 48 and 49, so a test can tell which one
        // a triggered note changed.
        BWChordList list;
        for (int i = 0; i < 2; ++i)
        {
            BWChord c;
            c.firstStep = (std::uint8_t) (i * 4);
            c.steps = 4;
            c.note = (std::uint8_t) (48 + i);
            list.push_back (c);
        }
        return list;
    }
};
} // namespace

TEST_F (Manager, FreshModelHoldsTheDefaults)
{
    EXPECT_EQ (m.editorBounds.get(), juce::Rectangle<int> (0, 0, 1024, 768));
    EXPECT_EQ (m.keyboardRangeStart.get(), 60);
    EXPECT_EQ (m.renderer.bpm.get(), 90.0);
    EXPECT_TRUE (m.renderer.syncToHost.get());
    EXPECT_EQ (m.renderer.fluidTransitionBendRange.get(), 48);
    EXPECT_FLOAT_EQ (m.renderer.fluidTransitionDuration.get(), 0.1f);
    EXPECT_TRUE (m.renderer.synthIsEnabled.get());
    EXPECT_EQ (m.renderer.activePad.get(), -1);

    for (auto* flag : { &m.collapsed, &m.notePresetsVisible, &m.padsVisible, &m.libraryRequest, &m.infoVisible,
                        &m.recognizerVisible, &m.settingsVisible, &m.rhythmicPresetsVisible, &m.bendSettingsVisible,
                        &m.midiDragActive, &m.padDeleteMode, &m.padEditMode, &m.chordLockMode })
        EXPECT_FALSE (flag->get());

    // Construction binds the two handlers with no chord held: nothing is selected.
    EXPECT_EQ (adapter.selector.get().kind, 0);
    EXPECT_TRUE (adapter.activeSources.empty());
    EXPECT_EQ (m.undoManager.getNumHistoryEntries(), 0u);
}

TEST_F (Manager, TriggeredNoteBecomesTheSelectedChordsNoteInOneUndoStep)
{
    m.sequencer.humanChordsState.set (twoChords(), BWWriteFlags::notify);
    adapter.selectHumanChord (1);
    const auto selection = adapter.selector.get();
    // Exactly one new undo entry is expected for the note change; undoing it brings chord 1 back
    // to 49, while chord 0 keeps 48 throughout.
    const auto historyBefore = m.undoManager.getNumHistoryEntries();

    setFromAudioThread (m.renderer.triggeredChord, true, 64);

    EXPECT_EQ (m.sequencer.humanChordsState.get()[1].note, 64);
    EXPECT_EQ (m.sequencer.humanChordsState.get()[0].note, 48);
    EXPECT_EQ (adapter.selector.get(), selection);
    EXPECT_EQ (m.undoManager.getNumHistoryEntries(), historyBefore + 1);

    m.undoManager.undo();
    EXPECT_EQ (m.sequencer.humanChordsState.get()[1].note, 49);
}

TEST_F (Manager, SelectorNamingNoChordEndsTheHandlerWithoutChange)
{
    struct Case
    {
        int list, index;
    };
    // Each pair points the selector at a place that holds no chord: an index past or before the
    // two human chords, or a list with nothing at index 0.
    const Case cases[] = { { 1, 2 }, { 1, -1 }, { 3, 0 }, { 2, 0 } }; // the pads list is empty

    m.sequencer.humanChordsState.set (twoChords(), BWWriteFlags::notify);

    for (const auto& c : cases)
    {
        adapter.selectHumanChord (0);
        // Written silently so that only the triggered chord below reaches the handler; kind 2 with
        // this list and index is the selection under test.
        adapter.selector.set ({ 2, c.list, c.index }, BWWriteFlags::silent);
        const auto history = m.undoManager.getNumHistoryEntries();

        setFromAudioThread (m.renderer.triggeredChord, true, 64);

        EXPECT_EQ (m.sequencer.humanChordsState.get()[0].note, 48) << c.list << "/" << c.index;
        EXPECT_EQ (m.undoManager.getNumHistoryEntries(), history) << c.list << "/" << c.index;
        EXPECT_EQ (adapter.selector.get().kind, 2);

        setFromAudioThread (m.renderer.triggeredChord, false, 64);
    }
}

TEST_F (Manager, TriggeredAndPlayingChordsDriveTheSelectorKind)
{
    // A held triggered chord gives kind 3 and outranks a playing chord, which gives kind 1; on
    // release the kind falls back to 1 or 0, depending on whether the sequence is playing a chord.
    setFromAudioThread (m.renderer.triggeredChord, true, 60);
    EXPECT_EQ (adapter.selector.get().kind, 3);

    setFromAudioThread (m.renderer.triggeredChord, false, 60);
    EXPECT_EQ (adapter.selector.get().kind, 0) << "released while the sequence plays nothing";

    setFromAudioThread (m.renderer.playingChord, true, 50);
    EXPECT_EQ (adapter.selector.get().kind, 1);
    setFromAudioThread (m.renderer.triggeredChord, true, 60);
    EXPECT_EQ (adapter.selector.get().kind, 3);
    setFromAudioThread (m.renderer.triggeredChord, false, 60);
    EXPECT_EQ (adapter.selector.get().kind, 1) << "released while the sequence plays a chord";
}

TEST_F (Manager, DestroyedAfterPlaybackWithNotificationsPendingCallsNothingGone)
{
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);

    // Eight blocks, with one note-on in the first, run the renderer off the test thread; then the
    // values are written and the popup signal is emitted, all with their notifications left
    // undelivered.
    plugintest::onAudioThread ([&] {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        for (int block = 0; block < 8; ++block)
        {
            processor->processBlock (audio, midi);
            midi.clear();
        }

        // Left for the timers, which never run again.
        BWChord chord;
        m.renderer.triggeredChord.set ({ true, chord }, BWWriteFlags::notify);
        m.renderer.playingChord.set ({ true, chord }, BWWriteFlags::notify);
        m.popupSignal.emit (BWPopupType::imageLoadFailed, {}, {});
    });

    // The triggered chord's notified flag is checked while still clear; resetting the processor
    // then destroys the manager with all three notifications outstanding.
    EXPECT_FALSE (m.renderer.triggeredChord.notified.load());
    processor.reset();
}
} // namespace manager_test
