/*
 * Tests the chord configuration adapter, a set of mirror values that shows and edits one target
 * chosen by its Selector: kind 0 the dice, 1 the playing chord, 2 a selected chord in a sequencer
 * list, 3 the triggered chord. Each test builds a whole BWProcessor and reaches the adapter
 * through its manager's dice, so edits travel through the real sequencer lists, renderer values
 * and undo manager. The tests check which kind the active sources produce, where a mirror edit is
 * written and how many records an undo snapshot holds. They also check that requests from a thread
 * with deferred notifications wait until the message thread delivers them through tick and
 * handlePendingRequests.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "engine/BWThreadRandom.h"
#include "model/BWChordConfigurationAdapter.h"
#include "model/BWDice.h"
#include "plugin/BWProcessor.h"

namespace adapter_test
{

namespace
{
using Selector = BWChordConfigurationAdapter::Selector;

// Listener that only counts its callbacks; tests zero calls before each step they measure.
struct Counter : BWListener
{
    int calls = 0;
};

// Fixture over a real processor; the reference members are initialised in declaration order, so
// they must stay below processor, each one reading the member above it.
class AdapterTest : public ::testing::Test
{
protected:
    // What the central model's source handlers do once they are bound: show the dice.
    void showDice() { adapter.clearSources(); }

    // Writes the renderer's {held, chord} pair silently, so no listener runs; the adapter sees the
    // chord only when a later source change or refresh reads it.
    void holdTriggeredChord (const BWChord& c) { manager.renderer.triggeredChord.set ({ true, c }, BWWriteFlags::silent); }
    void holdPlayingChord (const BWChord& c) { manager.renderer.playingChord.set ({ true, c }, BWWriteFlags::silent); }

    template <typename T, typename U>
    void countNotifications (Counter& counter, BWValue<T, U>& value)
    {
        // TriggerNotification::no keeps the binding itself from counting a call, so calls holds
        // only notifications after this point.
        counter.bind (value, [&counter] { ++counter.calls; }, TriggerNotification::no);
    }

    BWProcessor processor;
    BWManager& manager = processor.manager;
    BWDice& dice = manager.dice;
    BWChordConfigurationAdapter& adapter = dice.adapter;
};

// A chord with the given settings and every inversion enabled; its placement fields keep their
// defaults.
BWChord chordWith (int root, int scale, std::array<std::uint8_t, 5> velocities)
{
    BWChord c;
    c.root = (std::uint8_t) root;
    c.scale = (std::uint8_t) scale;
    c.velocities = velocities;
    for (auto& inversion : c.inversions)
        inversion.enabled = 1;
    return c;
}

// A chord that differs from the default only in where it sits: first step, length in steps and
// note.
BWChord placedChord (int firstStep, int steps, int note)
{
    BWChord c;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = (std::uint8_t) steps;
    c.note = (std::uint8_t) note;
    return c;
}

// Every settings field of two chords, without their placement.
bool sameSettings (BWChord a, const BWChord& b)
{
    // Copies b's placement into the copy a, so the byte compare below sees only settings fields.
    a.firstStep = b.firstStep;
    a.steps = b.steps;
    a.note = b.note;
    a.absolute = b.absolute;
    return std::memcmp (&a, &b, sizeof (BWChord)) == 0;
}
} // namespace

//==============================================================================
TEST_F (AdapterTest, NewAdapterShowsZeroUntilItsFirstRefresh)
{
    // Set before the new adapter exists: it must not read the dice when constructed, only on its
    // first refresh.
    dice.velocities.set (BWVoiceInts { 1, 2, 3, 4, 5 }, BWWriteFlags::silent);
    BWChordConfigurationAdapter fresh (manager);

    // Kind 0, list 1, index -1: no chord is selected.
    EXPECT_EQ (fresh.selector.get(), (Selector { 0, 1, -1 }));
    EXPECT_TRUE (fresh.activeSources.empty());
    EXPECT_EQ (fresh.root.get(), 0);
    EXPECT_EQ (fresh.scale.get(), 0);
    EXPECT_EQ (fresh.chord.get(), 0);
    EXPECT_EQ (fresh.chordInversion.get(), 0);
    EXPECT_EQ (fresh.inversions.get(), BWVoiceInversions {});
    EXPECT_EQ (fresh.velocities.get(), BWVoiceInts {});
    EXPECT_EQ (fresh.syncTimings.get(), BWVoiceInts {});
    EXPECT_EQ (fresh.chordMode.get(), BWChordMode::arpeggiator);
    EXPECT_EQ (fresh.arpeggiatorNoteLength.get(), BWNoteLength::whole);
    EXPECT_EQ (fresh.arpeggiatorSwing.get(), 0);
    // makeChord from the zeroed mirrors gives zero velocities but absolute 1.
    EXPECT_EQ (fresh.makeChord().velocities, (std::array<std::uint8_t, 5> {}));
    EXPECT_EQ (fresh.makeChord().absolute, 1);
}

TEST_F (AdapterTest, DiceEditIsOneUndoStep)
{
    showDice();
    const auto old = dice.velocities.get();

    // The snapshot is taken before the edit; the following notifying set writes straight into the
    // dice.
    adapter.captureUndoState();
    adapter.velocities.set (BWVoiceInts { 30, 40, 50, 60, 70 }, BWWriteFlags::notify);

    EXPECT_EQ (dice.velocities.get(), (BWVoiceInts { 30, 40, 50, 60, 70 }));
    adapter.refreshFromDice();
    EXPECT_EQ (adapter.velocities.get(), (BWVoiceInts { 30, 40, 50, 60, 70 }));
    EXPECT_EQ (dice.velocities.get(), (BWVoiceInts { 30, 40, 50, 60, 70 }));

    // The snapshot: 25 dice values and the two sequence lists, nothing from the mirror itself.
    EXPECT_EQ (manager.undoManager.getHistoryActionCounts(), std::vector<std::size_t> { 27 });
    // One undo restores the dice, and the mirror follows them.
    manager.undoManager.undo();
    EXPECT_EQ (dice.velocities.get(), old);
    EXPECT_EQ (adapter.velocities.get(), old);
}

TEST_F (AdapterTest, SelectedChordEditRewritesTheWholeChordOnce)
{
    BWChordList human;
    human.push_back (placedChord (0, 4, 60));
    auto selected = chordWith (5, 3, { 10, 20, 30, 40, 50 });
    selected.firstStep = 4;
    selected.steps = 8;
    selected.note = 67;
    selected.absolute = 0;
    selected.locks[2] = 1;
    selected.timingsInfinity = 1;
    human.push_back (selected);
    human.push_back (placedChord (12, 4, 64));
    auto& list = manager.sequencer.humanChordsState;
    list.set (human, BWWriteFlags::silent);

    // Kind 2 with list 1 and index 1; these tests use list 0 for robot chords and list 1 for human
    // ones.
    adapter.selectHumanChord (1);
    EXPECT_EQ (adapter.selector.get(), (Selector { 2, 1, 1 }));
    EXPECT_TRUE (sameSettings (list.get()[1], selected)) << "selecting leaves the chord as it was";
    EXPECT_TRUE (adapter.timingsInfinity.get()) << "kind 2 shows the chord's own flags";

    Counter counter;
    // Bound after the selection, so only the edit's notifications count.
    countNotifications (counter, list);
    const auto before = list.get();

    adapter.captureUndoState();
    auto velocities = adapter.velocities.get();
    velocities[3] = 99;
    // One velocity edit replaces list entry 1 in a single notification: the mirror's full settings
    // from makeChord, with the entry's placement and absolute flag kept.
    adapter.velocities.set (velocities, BWWriteFlags::notify);

    const auto after = list.get();
    EXPECT_EQ (counter.calls, 1);
    EXPECT_TRUE (sameSettings (after[1], adapter.makeChord()));
    EXPECT_EQ (after[1].velocities[3], 99);
    EXPECT_EQ (after[1].firstStep, 4);
    EXPECT_EQ (after[1].steps, 8);
    EXPECT_EQ (after[1].note, 67);
    EXPECT_EQ (after[1].absolute, 0);
    EXPECT_EQ (after[1].locks[2], 1);
    EXPECT_EQ (after[0].note, 60);
    // The dice keep the 100s they hold in this new processor, as the test expects.
    EXPECT_EQ (dice.velocities.get(), (BWVoiceInts { 100, 100, 100, 100, 100 })) << "the dice are not the target";

    manager.undoManager.undo();
    EXPECT_EQ (list.get()[1].velocities, before[1].velocities);
    // 40 is the selected chord's own fourth velocity, brought back by undo.
    EXPECT_EQ (adapter.velocities.get()[3], 40) << "the list's notification refreshes the mirrors";
}

TEST_F (AdapterTest, PlayingChordIsShownButOnlyItsFlagsAreEdited)
{
    // Kind 1 follows from the playing source alone; the shown root 5 is the held chord's.
    holdPlayingChord (chordWith (5, 1, { 1, 2, 3, 4, 5 }));
    adapter.setSourceActive (BWChordConfigurationAdapter::playingSource, true);
    EXPECT_EQ (adapter.selector.get().kind, 1);
    EXPECT_EQ (adapter.root.get(), 5);

    // A value edit under kind 1 changes the mirror only: neither the dice nor the playing chord
    // take it, and the next refresh restores 5.
    adapter.root.set (9, BWWriteFlags::notify);
    EXPECT_EQ (adapter.root.get(), 9);
    EXPECT_EQ (dice.root.get(), 0);
    adapter.refresh();
    EXPECT_EQ (adapter.root.get(), 5);

    // Lock flags differ: under kind 1 they reach the dice.
    adapter.velocitiesLock.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (dice.velocitiesLock.get());
}

//==============================================================================
TEST_F (AdapterTest, SourcesDecideTheKindAndTheSelectionOutlivesIt)
{
    // Roots 0..5 make the shown root name the shown robot chord: index 5 shows root 5.
    BWChordList robot;
    for (int i = 0; i < 6; ++i)
        robot.push_back (chordWith (i, 0, { 100, 100, 100, 100, 100 }));
    manager.sequencer.robotChordsState.set (robot, BWWriteFlags::silent);
    // Root 9 marks the triggered chord.
    holdTriggeredChord (chordWith (9, 2, { 100, 100, 100, 100, 100 }));

    Counter selectorCalls;
    countNotifications (selectorCalls, adapter.selector);

    struct Step
    {
        const char* name;
        std::function<void()> action;
        Selector expected;
        int shownRoot;
        int selectorNotifications; // since the previous step
    };
    // Traced: source 3 outranks a later selection (kind 3, still root 9); dropping it falls back
    // to the selection (kind 2, root 5); adding source 1 below leaves kind 2; clearing the
    // selection shows the playing chord (root 3) but keeps list 0 index 5; repeated no-op actions
    // send no notification.
    const Step steps[] = {
        { "triggered chord", [&] { adapter.setSourceActive (3, true); }, { 3, 1, -1 }, 9, 1 },
        { "select robot chord 5 under source 3", [&] { adapter.selectRobotChord (5); }, { 3, 0, 5 }, 9, 1 },
        { "drop source 3", [&] { adapter.setSourceActive (3, false); }, { 2, 0, 5 }, 5, 1 },
        { "select the selected chord again", [&] { adapter.selectRobotChord (5); }, { 2, 0, 5 }, 5, 0 },
        { "playing chord under the selection", [&] { adapter.setSourceActive (1, true); }, { 2, 0, 5 }, 5, 0 },
        { "clear selection shows the playing chord", [&] { adapter.clearChordSelection(); }, { 1, 0, 5 }, 3, 1 },
        { "clear again: unchanged", [&] { adapter.clearChordSelection(); }, { 1, 0, 5 }, 3, 0 },
        // Kind 3 had copied the triggered chord's root into the dice.
        { "clear sources shows the dice", [&] { adapter.clearSources(); }, { 0, 0, 5 }, 9, 1 },
    };

    // Held before the loop; the step lambdas capture by reference and run only there.
    holdPlayingChord (chordWith (3, 0, { 100, 100, 100, 100, 100 }));

    for (const auto& s : steps)
    {
        // Counts are per step.
        selectorCalls.calls = 0;
        s.action();
        EXPECT_EQ (adapter.selector.get(), s.expected) << s.name;
        EXPECT_EQ (adapter.root.get(), s.shownRoot) << s.name;
        EXPECT_EQ (selectorCalls.calls, s.selectorNotifications) << s.name;
    }
}

TEST_F (AdapterTest, ClearingTheSelectionStillRefreshes)
{
    holdPlayingChord (chordWith (7, 0, { 100, 100, 100, 100, 100 }));
    adapter.setSourceActive (1, true);
    adapter.root.set (2, BWWriteFlags::notify); // a stray edit the playing chord does not take

    Counter selectorCalls;
    countNotifications (selectorCalls, adapter.selector);
    const auto before = adapter.selector.get();
    // No selection is active, so the selector stays as it was without notifying, yet the mirrors
    // are still refreshed: the stray root 2 gives way to the playing chord's 7.
    adapter.clearChordSelection();

    EXPECT_EQ (adapter.selector.get(), before);
    EXPECT_EQ (selectorCalls.calls, 0);
    EXPECT_EQ (adapter.root.get(), 7);
}

TEST_F (AdapterTest, SelectPlayingChordFindsTheRobotChordUnderTheStep)
{
    // selectPlayingChord picks the first robot chord whose steps firstStep..firstStep+steps-1 hold
    // currentStep, only while the sequencer runs and a chord is held; step 10 lies in entries 1
    // and 2 and entry 1 wins, while step 5 falls between 0..3 and 8..15.
    BWChordList robot;
    robot.push_back (placedChord (0, 4, 60));
    robot.push_back (placedChord (8, 8, 62)); // spans 8..15
    robot.push_back (placedChord (10, 2, 64)); // also spans 10..11, later in the list
    manager.sequencer.robotChordsState.set (robot, BWWriteFlags::silent);

    struct Case
    {
        const char* name;
        bool running;
        bool chordHeld;
        int step;
        int expectedIndex; // -1: nothing selected
    };
    const Case cases[] = {
        { "sequence stopped", false, true, 1, -1 },
        { "no chord playing", true, false, 1, -1 },
        { "step in a gap", true, true, 5, -1 },
        { "first chord", true, true, 3, 0 },
        { "first of two spanning the step", true, true, 10, 1 },
        { "step past every chord", true, true, 40, -1 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from no sources, so a selection from the previous case cannot carry
        // over.
        adapter.clearSources();
        manager.renderer.sequencerRunning.set (c.running, BWWriteFlags::silent);
        // A default chord: only the held flag matters here.
        manager.renderer.playingChord.set ({ c.chordHeld, BWChord() }, BWWriteFlags::silent);
        manager.renderer.currentStep.set (c.step, BWWriteFlags::silent);

        adapter.selectPlayingChord();

        const auto s = adapter.selector.get();
        if (c.expectedIndex < 0)
        {
            EXPECT_EQ (s.kind, 0) << c.name;
            // Finding nothing adds no selection source.
            EXPECT_EQ (adapter.activeSources.count (2), 0u) << c.name;
        }
        else
        {
            EXPECT_EQ (s, (Selector { 2, 0, c.expectedIndex })) << c.name;
        }
    }
}

TEST_F (AdapterTest, SnapshotPathFollowsTheKind)
{
    // Two default robot chords give index 0 something to select.
    BWChordList robot (2);
    manager.sequencer.robotChordsState.set (robot, BWWriteFlags::silent);
    // Held, but source 3 stays off until the second capture.
    holdTriggeredChord (BWChord());
    auto& undo = manager.undoManager;

    adapter.selectRobotChord (0);
    adapter.captureUndoState();
    EXPECT_EQ (undo.getHistoryActionCounts().back(), 3u) << "kind 2: the three lists";

    adapter.setSourceActive (3, true); // sources {2, 3}
    adapter.captureUndoState();
    EXPECT_EQ (undo.getHistoryActionCounts().back(), 27u) << "kind 3: the dice path";
}

//==============================================================================
TEST_F (AdapterTest, ChordBytesConvertBothWays)
{
    BWChord c;
    // 255 stored in a signed byte reads back as -1.
    c.inversions[1].octave = static_cast<std::int8_t> (255);
    c.velocities[0] = 200;
    c.arpeggiatorSwing = 250;
    BWChordList human { c };
    auto& list = manager.sequencer.humanChordsState;
    list.set (human, BWWriteFlags::silent);

    adapter.selectHumanChord (0);
    // Octaves are read signed, while velocities and swing come back unsigned: 200 and 250, not
    // negative.
    EXPECT_EQ (adapter.inversions.get()[1].octave, -1);
    EXPECT_EQ (adapter.velocities.get()[0], 200);
    EXPECT_EQ (adapter.arpeggiatorSwing.get(), 250);

    auto velocities = adapter.velocities.get();
    // 300 does not fit a byte: written into the chord it wraps to 300 - 256 = 44, and the refresh
    // then shows the stored 44.
    velocities[2] = 300;
    adapter.velocities.set (velocities, BWWriteFlags::notify);
    EXPECT_EQ (list.get()[0].velocities[2], 44);
    adapter.refresh();
    EXPECT_EQ (adapter.velocities.get()[2], 44);
    // Rewriting the entry keeps the negative octave.
    EXPECT_EQ (list.get()[0].inversions[1].octave, -1);
}

TEST_F (AdapterTest, TriggeredChordCarriesItsValuesIntoTheDice)
{
    showDice();
    auto triggered = chordWith (7, 5, { 90, 80, 70, 60, 50 });
    triggered.note = 61;
    triggered.firstStep = 3;
    holdTriggeredChord (triggered);

    // Activating source 3 copies the triggered chord's root, scale and velocities into the dice.
    adapter.setSourceActive (3, true);
    EXPECT_EQ (dice.root.get(), 7);
    EXPECT_EQ (dice.scale.get(), 5);
    EXPECT_EQ (dice.velocities.get(), (BWVoiceInts { 90, 80, 70, 60, 50 }));

    Counter triggeredCalls;
    // Bound after the copy, so only the two edits below count.
    countNotifications (triggeredCalls, manager.renderer.triggeredChord);

    // Value and flag edits both write the dice and the held chord, and always notify it.
    adapter.chord.set (11, BWWriteFlags::notify);
    EXPECT_EQ (triggeredCalls.calls, 1);
    adapter.timingsLock.set (true, BWWriteFlags::notify);
    EXPECT_EQ (triggeredCalls.calls, 2);

    const auto held = manager.renderer.triggeredChord.get();
    EXPECT_TRUE (held.first);
    EXPECT_EQ (held.second.chord, 11);
    EXPECT_EQ (held.second.timingsLock, 1);
    // The held chord keeps its own placement: note 61, first step 3.
    EXPECT_EQ (held.second.note, 61);
    EXPECT_EQ (held.second.firstStep, 3);
    EXPECT_EQ (dice.chord.get(), 11);
    EXPECT_TRUE (dice.timingsLock.get());
}

TEST_F (AdapterTest, SelectionNamingNoChordChangesNothing)
{
    BWChordList human (3);
    auto& list = manager.sequencer.humanChordsState;
    list.set (human, BWWriteFlags::silent);
    // Selects index 2 of three default human chords.
    adapter.selectHumanChord (2);

    struct Case
    {
        const char* name;
        std::function<void()> breakSelection;
    };
    // The cases run in turn without a reset, so each breaks a selection the previous case already
    // left broken.
    const Case cases[] = {
        { "list shortened under the selection", [&] { list.set (BWChordList (1), BWWriteFlags::notify); } },
        { "list number outside 0..2", [&] { adapter.selector.set ({ 2, 7, 0 }, BWWriteFlags::notify); } },
        { "negative index", [&] { adapter.selector.set ({ 2, 1, -1 }, BWWriteFlags::notify); } },
    };

    for (const auto& c : cases)
    {
        c.breakSelection();
        // Puts a known value in the mirror before the list is watched.
        adapter.velocities.set (BWVoiceInts { 1, 2, 3, 4, 5 }, BWWriteFlags::notify);
        const auto before = list.get();

        Counter listCalls;
        countNotifications (listCalls, list);
        // Neither the refresh nor the edit may touch the list: the mirror keeps the 9s while the
        // list sees no notification and keeps its length.
        adapter.refresh();
        adapter.velocities.set (BWVoiceInts { 9, 9, 9, 9, 9 }, BWWriteFlags::notify);

        EXPECT_EQ (adapter.velocities.get(), (BWVoiceInts { 9, 9, 9, 9, 9 })) << c.name;
        EXPECT_EQ (listCalls.calls, 0) << c.name;
        EXPECT_EQ (list.get().size(), before.size()) << c.name;
    }
}

//==============================================================================
namespace
{
// One message-thread tick of everything the adapter and the dice deliver through.
void tick (BWManager& m)
{
    auto& a = m.dice.adapter;
    auto& d = m.dice;
    // The comma fold calls each value's timerCallback left to right, delivering whatever it holds
    // pending.
    const auto deliver = [] (auto&... values) { (values.timerCallback(), ...); };
    deliver (a.root, a.scale, a.chord, a.lock, a.invertChord, a.chordInversion, a.chordInversionTrigger, a.inversions,
             a.locks, a.inversionsInfinity, a.inversionsLock, a.velocities, a.velocitiesInfinity, a.velocitiesLock,
             a.chordMode, a.timings, a.timingsInfinity, a.timingsLock, a.arpeggiatorMode, a.arpeggiatorModeTrigger,
             a.arpeggiatorNoteLength, a.arpeggiatorNoteLengthTrigger, a.arpeggiatorSwing, a.syncTimings,
             a.syncTimingsInfinity, a.syncTimingsLock, a.selector);
    deliver (d.invertChord, d.chordInversion, d.velocities, d.timings, d.arpeggiatorMode);
    deliver (m.sequencer.robotChordsState, m.sequencer.humanChordsState, m.undoManager.canUndo, m.undoManager.canRedo);
    // Requests queued by a deferring thread run last, after every pending value is delivered.
    a.handlePendingRequests();
}
} // namespace

TEST_F (AdapterTest, ClearSelectionFromADeferringThreadWaitsForTheTick)
{
    BWChordList human (2);
    manager.sequencer.humanChordsState.set (human, BWWriteFlags::silent);
    adapter.selectHumanChord (1);

    std::thread audio ([&]
    {
        // Set before the call, so the clear below is queued rather than applied.
        notificationsDeferred = true;
        adapter.clearChordSelection();
    });
    audio.join();

    // Nothing changes until this thread runs the queued request.
    EXPECT_EQ (adapter.activeSources, std::set<int> { 2 });
    EXPECT_EQ (adapter.selector.get().kind, 2);

    adapter.handlePendingRequests();
    EXPECT_TRUE (adapter.activeSources.empty());
    // Kind drops to 0, but list 1 and index 1 survive the cleared selection.
    EXPECT_EQ (adapter.selector.get(), (Selector { 0, 1, 1 }));
}

TEST_F (AdapterTest, DeferredRollIsOneEntryThatUndoRestores)
{
    showDice();
    dice.root.set (3, BWWriteFlags::recordAndNotify); // earlier history, which must survive
    const auto before = dice.velocities.get();

    // As a learned control does it on the audio thread.
    std::thread audio ([&]
    {
        notificationsDeferred = true;
        dice.rollVelocities();
    });
    audio.join();

    // The audio thread recorded nothing: its snapshot waits for the message thread.
    EXPECT_EQ (manager.undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 1 }));

    // The mirror changed at once; the dice follow, and the 27 records of the snapshot make
    // one entry, when the message thread delivers.
    const auto rolled = adapter.velocities.get();
    // The roll must change the values; otherwise the later undo check would prove nothing.
    ASSERT_NE (rolled, before);
    tick (manager);
    EXPECT_EQ (dice.velocities.get(), rolled);
    // The first entry is the root edit above; the roll's snapshot adds the second.
    EXPECT_EQ (manager.undoManager.getHistoryActionCounts(), (std::vector<std::size_t> { 1, 27 }));

    manager.undoManager.undo();
    EXPECT_EQ (dice.velocities.get(), before);
    EXPECT_EQ (adapter.velocities.get(), before);
    // Only the roll's entry was undone, so the earlier root 3 stays.
    EXPECT_EQ (dice.root.get(), 3);
}

TEST_F (AdapterTest, DeferringRollerAgainstMessageThreadEdits)
{
    BWChordList robot (8), human (8);
    manager.sequencer.robotChordsState.set (robot, BWWriteFlags::silent);
    manager.sequencer.humanChordsState.set (human, BWWriteFlags::silent);
    dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::silent);
    showDice();

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        notificationsDeferred = true;
        // A fixed seed makes the rolls repeat from run to run.
        threadRandom().setSeed (42);
        for (int i = 0; i < 300; ++i)
        {
            dice.rollAll();
            dice.rollVelocities();
            adapter.clearChordSelection();
        }
        done = true;
    });

    std::size_t maxHistory = 0;
    int round = 0;
    auto sources = adapter.activeSources;

    // Runs until the audio thread finishes and at least 50 rounds have passed, so every case below
    // runs even if the roller ends early.
    while (! done.load() || round < 50)
    {
        // Nothing but this thread changes the source set, and only inside its own calls.
        EXPECT_EQ (adapter.activeSources, sources);

        // Six actions in turn: select a robot chord, edit timings, undo, select a human chord,
        // redo, edit velocities; round % 8 stays inside the eight-chord lists.
        switch (round % 6)
        {
            case 0: adapter.selectRobotChord (round % 8); break;
            case 1:
                adapter.captureUndoState();
                adapter.timings.set (BWVoiceInts { round % 100, 1, 2, 3, 4 }, BWWriteFlags::notify);
                break;
            case 2: manager.undoManager.undo(); break;
            case 3: adapter.selectHumanChord (round % 8); break;
            case 4: manager.undoManager.redo(); break;
            default:
                adapter.captureUndoState();
                adapter.velocities.set (BWVoiceInts { 1, round % 128, 3, 4, 5 }, BWWriteFlags::notify);
                break;
        }

        // Delivers the roller's deferred writes and queued clears on this thread.
        tick (manager);
        maxHistory = std::max (maxHistory, manager.undoManager.getNumHistoryEntries());
        // Read after tick, because its handlePendingRequests may have applied a clear from the
        // roller.
        sources = adapter.activeSources;
        ++round;
    }

    audio.join();
    // Delivers whatever the roller queued after the last round.
    tick (manager);

    EXPECT_LE (maxHistory, BWUndoManager::maxHistory);
    // Selections add source 2 and the roller's clears remove it, so only these two sets can
    // remain, and the kind must match the set.
    EXPECT_TRUE (adapter.activeSources.empty() || adapter.activeSources == std::set<int> { 2 });
    EXPECT_EQ (adapter.selector.get().kind, adapter.activeSources.empty() ? 0 : 2);
}
} // namespace adapter_test
