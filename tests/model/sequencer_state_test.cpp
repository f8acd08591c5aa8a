/*
 * Checks the sequencer state model: the defaults of a fresh state, which members record undo
 * entries, when bound listeners are called, pad edits through setPad, shifting both chord lists,
 * and that copying and storing a full chord list on a deferring thread does no heap allocation.
 * The fixture wires its state to its own undo manager and gives tests a listener to bind callbacks
 * to values. Most tests build lists by writing the values directly, note the undo history length,
 * then act and compare first steps or notes pulled out by the helpers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "AllocationCounter.h"
#include "framework/BWListener.h"
#include "model/BWSequencerState.h"

namespace sequencer_state_test
{

namespace
{
// The casts to uint8_t keep only the low byte, so callers pass steps and notes from 0 to 255; the
// flag becomes a lock of 1 or 0.
BWChord chordAt (int firstStep, int note, bool locked = false)
{
    BWChord chord;
    chord.firstStep = (std::uint8_t) firstStep;
    chord.note = (std::uint8_t) note;
    chord.lock = locked ? 1 : 0;
    return chord;
}

// Only iterates and reads firstStep, so it takes chord lists and pad lists alike.
template <typename List>
std::vector<int> firstStepsOf (const List& list)
{
    std::vector<int> steps;
    for (const auto& chord : list)
        steps.push_back (chord.firstStep);
    return steps;
}

// Same as firstStepsOf but collects notes, for checking which chord sits where after an edit.
template <typename List>
std::vector<int> notesOf (const List& list)
{
    std::vector<int> notes;
    for (const auto& chord : list)
        notes.push_back (chord.note);
    return notes;
}

// The events vector lets a test see the order in which bound callbacks fire.
struct Recorder : BWListener
{
    std::vector<std::string> events;
};

class SequencerStateTest : public ::testing::Test
{
protected:
    // Every fixture test starts with undo wired in; undo is declared before state, so it already
    // exists when its address is handed over here.
    SequencerStateTest() { state.setUndoManager (&undo); }

    BWUndoManager undo;
    BWSequencerState state;
    Recorder recorder; // destroyed before the values it binds to
};
} // namespace

// resetToNotes rebuilds the list as the set's pitch classes in ascending order, so {3, 3, 9} with
// set {7, 0, 5} becomes {0, 5, 7}; randomize is kept, a full set gives 12 entries and an empty set
// an empty list.
TEST (NoteProgression, ResetToNotes)
{
    BWNoteProgression progression;
    progression.randomize = true;
    progression.progression = { 3, 3, 9 };
    progression.notes.set (7);
    progression.notes.set (0);
    progression.notes.set (5);
    progression.resetToNotes();
    EXPECT_EQ (std::vector<int> (progression.progression.begin(), progression.progression.end()), (std::vector<int> { 0, 5, 7 }));
    EXPECT_TRUE (progression.randomize);
    EXPECT_EQ (progression.notes.count(), 3u);

    progression.notes.set();
    progression.resetToNotes();
    EXPECT_EQ (progression.progression.size(), 12u);

    progression.notes.reset();
    progression.resetToNotes();
    EXPECT_TRUE (progression.progression.empty());
    EXPECT_TRUE (progression.randomize);
}

TEST_F (SequencerStateTest, Defaults)
{
    // A separate state, because the fixture's state already has an undo manager and this test
    // checks the unwired default of null.
    BWSequencerState fresh;
    EXPECT_FALSE (fresh.enabled.get());
    EXPECT_EQ (fresh.globalOctave.get(), 0);
    EXPECT_EQ (fresh.steps.get(), 32);
    EXPECT_EQ (fresh.noteLength.get(), BWNoteLength::sixteenth);
    EXPECT_FALSE (fresh.linear.get());
    EXPECT_EQ (fresh.rhythmicPreset.get(), 8);

    const auto progression = fresh.noteProgression.get();
    EXPECT_EQ (progression.notes, std::bitset<12> ((1u << 0) | (1u << 5) | (1u << 7)));
    EXPECT_EQ (std::vector<int> (progression.progression.begin(), progression.progression.end()), (std::vector<int> { 0, 5, 7 }));
    EXPECT_FALSE (progression.randomize);

    EXPECT_EQ (fresh.notePreset.get(), 3);
    EXPECT_EQ (fresh.chordsCount.get(), 4);
    EXPECT_FALSE (fresh.infinityEnabled.get());
    EXPECT_EQ (fresh.infinityCycles.get(), 1);
    // The default range 0..31 covers exactly the default 32 steps.
    EXPECT_EQ (fresh.activeRange.get(), juce::Range<int> (0, 31));
    EXPECT_TRUE (fresh.robotEnabled.get());
    EXPECT_TRUE (fresh.humanEnabled.get());
    EXPECT_TRUE (fresh.robotChordsState.get().empty());
    EXPECT_TRUE (fresh.humanChordsState.get().empty());
    EXPECT_TRUE (fresh.padsState.get().empty());
    EXPECT_TRUE (fresh.lockPadsToTempo.get());
    EXPECT_EQ (fresh.undoManager, nullptr);
}

TEST_F (SequencerStateTest, EveryMemberButTheRhythmicPresetIsUndoable)
{
    EXPECT_EQ (state.undoManager, &undo);
    EXPECT_EQ (state.enabled.undoManager, &undo);
    EXPECT_EQ (state.globalOctave.undoManager, &undo);
    EXPECT_EQ (state.steps.undoManager, &undo);
    EXPECT_EQ (state.noteLength.undoManager, &undo);
    EXPECT_EQ (state.linear.undoManager, &undo);
    EXPECT_EQ (state.noteProgression.undoManager, &undo);
    EXPECT_EQ (state.notePreset.undoManager, &undo);
    EXPECT_EQ (state.chordsCount.undoManager, &undo);
    EXPECT_EQ (state.infinityEnabled.undoManager, &undo);
    EXPECT_EQ (state.infinityCycles.undoManager, &undo);
    EXPECT_EQ (state.activeRange.undoManager, &undo);
    EXPECT_EQ (state.robotEnabled.undoManager, &undo);
    EXPECT_EQ (state.robotChordsState.undoManager, &undo);
    EXPECT_EQ (state.humanEnabled.undoManager, &undo);
    EXPECT_EQ (state.humanChordsState.undoManager, &undo);
    EXPECT_EQ (state.padsState.undoManager, &undo);
    EXPECT_EQ (state.lockPadsToTempo.undoManager, &undo);

    // Even with recordAndNotify, the rhythmic preset adds no history entry, unlike every other
    // member.
    state.rhythmicPreset.set (3, BWWriteFlags::recordAndNotify);
    EXPECT_EQ (state.rhythmicPreset.get(), 3);
    EXPECT_EQ (undo.getNumHistoryEntries(), 0u);

    state.steps.set (16, BWWriteFlags::recordAndNotify);
    EXPECT_EQ (undo.getNumHistoryEntries(), 1u);
    // Undoing the one recorded write restores the default of 32 steps.
    undo.undo();
    EXPECT_EQ (state.steps.get(), 32);
}

TEST_F (SequencerStateTest, EqualNoteProgressionNotifiesNobodyButChordListsAlwaysDo)
{
    int progressionCalls = 0;
    int robotCalls = 0;
    recorder.bind (state.noteProgression, [&] { ++progressionCalls; }, TriggerNotification::no);
    recorder.bind (state.robotChordsState, [&] { ++robotCalls; }, TriggerNotification::no);

    // Writing an equal progression calls no listener; changing only randomize is enough to count
    // as a change.
    state.noteProgression.set (state.noteProgression.get(), BWWriteFlags::notify);
    EXPECT_EQ (progressionCalls, 0);

    auto changed = state.noteProgression.get();
    changed.randomize = true;
    state.noteProgression.set (changed, BWWriteFlags::notify);
    EXPECT_EQ (progressionCalls, 1);

    // Empty onto empty is silent, yet storing the same non-empty list twice calls the listener
    // both times.
    state.robotChordsState.set ({}, BWWriteFlags::notify);
    EXPECT_EQ (robotCalls, 0); // empty onto empty

    BWChordList list { chordAt (0, 60) };
    state.robotChordsState.set (list, BWWriteFlags::notify);
    state.robotChordsState.set (list, BWWriteFlags::notify);
    EXPECT_EQ (robotCalls, 2); // identical contents still notify
}

TEST_F (SequencerStateTest, SetPadReplacesOrAppendsAsOneUndoEntry)
{
    state.setPad (3, chordAt (99, 60)); // the pad index overrides any firstStep
    state.setPad (7, chordAt (0, 62));
    // Each setPad call is exactly one undo entry.
    ASSERT_EQ (undo.getNumHistoryEntries(), 2u);
    EXPECT_EQ (firstStepsOf (state.padsState.get()), (std::vector<int> { 3, 7 }));

    // Replacing pad 3 keeps its place in the list, so its note 64 stays at index 0 ahead of pad 7.
    state.setPad (3, chordAt (0, 64));
    EXPECT_EQ (undo.getNumHistoryEntries(), 3u);
    EXPECT_EQ (firstStepsOf (state.padsState.get()), (std::vector<int> { 3, 7 }));
    EXPECT_EQ (notesOf (state.padsState.get()), (std::vector<int> { 64, 62 }));

    // The first undo reverts the replacement, the second removes the appended pad 7.
    undo.undo();
    EXPECT_EQ (notesOf (state.padsState.get()), (std::vector<int> { 60, 62 }));
    undo.undo();
    EXPECT_EQ (notesOf (state.padsState.get()), (std::vector<int> { 60 }));
}

TEST_F (SequencerStateTest, SetPadRefusesBadPads)
{
    // Fills all sixteen pads with notes 40 to 55 so the list is at its capacity.
    for (int pad = 0; pad < 16; ++pad)
        state.setPad (pad, chordAt (0, 40 + pad));
    ASSERT_EQ (state.padsState.get().size(), 16u);

    int calls = 0;
    recorder.bind (state.padsState, [&] { ++calls; }, TriggerNotification::no);
    const auto entries = undo.getNumHistoryEntries();

    // One past the last pad, negative, byte-sized and the lowest int: none may throw, notify,
    // record undo or touch the list.
    for (int pad : { 16, -1, 255, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (pad);
        EXPECT_NO_THROW (state.setPad (pad, chordAt (0, 1)));
    }
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (undo.getNumHistoryEntries(), entries);
    EXPECT_EQ (notesOf (state.padsState.get())[0], 40);
    EXPECT_EQ (state.padsState.get().size(), 16u);

    // Replacing a pad's chord on a full list still works.
    state.setPad (5, chordAt (0, 100));
    // Replacing an existing pad on a full list notifies once and changes only that pad.
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (notesOf (state.padsState.get())[5], 100);
}

TEST_F (SequencerStateTest, SetPadOnAFullListWithoutThatPadChangesNothing)
{
    // Sixteen chords whose pad indices are not all distinct (as a hostile preset might hold):
    // the list is full although pad 9 has no chord.
    BWPadList full;
    // Pad 9 is given index 0, so index 0 appears twice and 9 not at all.
    for (int i = 0; i < 16; ++i)
        full.push_back (chordAt (i == 9 ? 0 : i, 50));
    state.padsState.set (full, BWWriteFlags::notify);
    const auto entries = undo.getNumHistoryEntries();

    int calls = 0;
    recorder.bind (state.padsState, [&] { ++calls; }, TriggerNotification::no);
    // There is no entry for pad 9 to replace and no room to append, so the call leaves everything
    // as it was.
    EXPECT_NO_THROW (state.setPad (9, chordAt (0, 70)));
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (undo.getNumHistoryEntries(), entries);
    EXPECT_EQ (notesOf (state.padsState.get()), std::vector<int> (16, 50));
}

TEST_F (SequencerStateTest, Shifts)
{
    struct Case
    {
        const char* what;
        int steps;
        bool left;
        std::vector<int> before;
        std::vector<int> after;
    };
    // Shifts wrap modulo steps: left with 32 steps takes 0 to 31 and 40 to 39 mod 32 = 7; right
    // takes 40 to 41 mod 32 = 9; 1000 steps is capped at 64, so 100 goes to 99 mod 64 = 35; with
    // one step every chord lands on 0.
    const Case cases[] = {
        { "left wraps 0 to the end", 32, true, { 0, 5, 40 }, { 31, 4, 7 } },
        { "right wraps the end to 0", 32, false, { 31, 5, 40 }, { 0, 6, 9 } },
        { "zero steps does nothing", 0, true, { 0, 5, 40 }, { 0, 5, 40 } },
        { "negative steps does nothing", -4, false, { 0, 5, 40 }, { 0, 5, 40 } },
        { "more than 64 steps counts as 64", 1000, true, { 0, 63, 100 }, { 63, 62, 35 } },
        { "one step", 1, false, { 0, 3 }, { 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWChordList robot, human;
        for (std::size_t i = 0; i < c.before.size(); ++i)
        {
            // The first robot chord and second human chord are locked, and the expected steps show
            // locked chords move like the rest.
            robot.push_back (chordAt (c.before[i], 60, i == 0));
            human.push_back (chordAt (c.before[i], 70, i == 1));
        }
        state.steps.set (c.steps, BWWriteFlags::notify);
        state.robotChordsState.set (robot, BWWriteFlags::notify);
        state.humanChordsState.set (human, BWWriteFlags::notify);
        // Taken after setup, so the check below sees that the shift itself records no undo entry.
        const auto entries = undo.getNumHistoryEntries();

        if (c.left)
            state.shiftLeft();
        else
            state.shiftRight();

        EXPECT_EQ (firstStepsOf (state.robotChordsState.get()), c.after);
        EXPECT_EQ (firstStepsOf (state.humanChordsState.get()), c.after);
        EXPECT_EQ (undo.getNumHistoryEntries(), entries);
    }
}

TEST_F (SequencerStateTest, ShiftStoresHumanBeforeRobot)
{
    state.robotChordsState.set ({ chordAt (1, 60) }, BWWriteFlags::notify);
    state.humanChordsState.set ({ chordAt (2, 60) }, BWWriteFlags::notify);
    recorder.bind (state.robotChordsState, [this] { recorder.events.push_back ("robot"); }, TriggerNotification::no);
    recorder.bind (state.humanChordsState, [this] { recorder.events.push_back ("human"); }, TriggerNotification::no);

    state.shiftRight();
    // The listener order shows the human list is stored before the robot list.
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "human", "robot" }));
}

TEST_F (SequencerStateTest, ChordListCopyAndStoreDoNotAllocateOnADeferringThread)
{
    BWChordList full;
    for (int i = 0; i < maxSequenceChords; ++i)
        full.push_back (chordAt (i, 60));
    state.robotChordsState.set (full, BWWriteFlags::notify);

    // Starts at 1 so the check fails unless the thread really wrote a count.
    std::size_t allocations = 1;
    std::thread audio ([&]
    {
        // Set before counting so the get and set below run as they would on a deferring audio
        // thread.
        notificationsDeferred = true;
        testsupport::ScopedAllocationCounter counter;
        auto list = state.robotChordsState.get();
        list[10].note = 72;
        state.robotChordsState.set (list, BWWriteFlags::notify);
        allocations = counter.count();
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (state.robotChordsState.get()[10].note, 72);
    // The notify flag without record leaves the undo history empty.
    EXPECT_EQ (undo.getNumHistoryEntries(), 0u);
}
} // namespace sequencer_state_test
