/*
 * Drives a robot-list row and a human-list row, both bound to the shared manager, with direct
 * mouse calls, then checks the stored chord lists, each row's own copy, the undo history, the
 * chord editor's selector, the enabled state, the fades and painted pixels. The fixture starts
 * both lists empty and sizes each row to 900 pixels, which the position helpers assume. Lists are
 * written with plain notify, which adds no undo entry, so entries() counts only what the rows
 * themselves record. Several tests also write the list from another thread to check that a pending
 * gesture yields to it.
 */
#include "UiHarness.h"

#include "TestChords.h"
#include "TestSupport.h"

#include "AllocationCounter.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWPalette.h"
#include "ui/performance/BWSequencerRow.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace sequencer_row_test
{

// A chord row bound to the real model, driven by direct mouse calls: gestures, clicks, the
// faults mended around a list replaced under a gesture, bindings and paint probes.

namespace
{
using Layout = std::vector<std::array<int, 3>>;

using uitest::voicedChord;

// Builds a list from {firstStep, steps, note} triples, keeping their order, since the tests check
// the order as well.
BWChordList listOf (std::initializer_list<std::array<int, 3>> chords)
{
    BWChordList list;
    for (const auto& c : chords)
        list.push_back (voicedChord (c[0], c[1], c[2]));
    return list;
}

// Reduces a list to the same triples so expected layouts compare with EXPECT_EQ; other chord
// fields, such as the lock, are ignored.
Layout layoutOf (const BWChordList& list)
{
    Layout out;
    for (const auto& c : list)
        out.push_back ({ (int) c.firstStep, (int) c.steps, (int) c.note });
    return out;
}

juce::ModifierKeys rightButton() { return juce::ModifierKeys::rightButtonModifier; }

// Fixture shared by every test; each test gets a fresh manager and fresh rows.
class SequencerRow : public ::testing::Test
{
public:
    SequencerRow()
    {
        auto& s = manager.sequencer;
        // Both lists are cleared before the rows are built, so each row starts with an empty list.
        s.robotChordsState.set ({}, BWWriteFlags::notify);
        s.humanChordsState.set ({}, BWWriteFlags::notify);
        // The robot row is drawn with palette entry 17 and the human row with entry 18; the paint
        // probes below rely on these two entries.
        robot = std::make_unique<BWSequencerRow> (manager, palette[17], s.robotChordsState, s.robotEnabled, true);
        human = std::make_unique<BWSequencerRow> (manager, palette[18], s.humanChordsState, s.humanEnabled, false);
        // The 900-pixel width is what boundary() assumes: with 32 steps, boundary (2.0f) = 2 * 900
        // / 32 = 56.25 pixels.
        robot->setSize (900, 28);
        human->setSize (900, 28);
    }

    // The centre of step i's column, and the x of step boundary b as the pointer maps it.
    float column (int i) const { return robot->getCells().cell (i).getCentreX(); }
    static float boundary (float b) { return b * 900.0f / 32.0f; }

    // The chord's area as the hit test widens it: its left and right ends.
    float leftEnd (const BWChord& c) const { return robot->getChordBounds (c.firstStep, c.steps).getX() - 6.3f; }
    // Presses 3 or 5 pixels inside these ends grab the end of the chord rather than its body.
    float rightEnd (const BWChord& c) const { return robot->getChordBounds (c.firstStep, c.steps).getRight() + 6.3f; }

    // History size; each test compares it with a count taken before the gesture, so only what the
    // rows record is counted.
    std::size_t entries() const { return manager.undoManager.getNumHistoryEntries(); }
    BWChordConfigurationAdapter::Selector selector() const { return manager.dice.adapter.selector.get(); }

    // Stores a one-step chord of the given note as the renderer's triggered chord and marks it
    // captured; the human row inserts copies of this chord.
    void captureChord (int note)
    {
        manager.renderer.triggeredChord.set ({ true, voicedChord (0, 1, note) }, BWWriteFlags::notify);
        manager.renderer.chordCaptured.set (true, BWWriteFlags::notify);
    }

    // Declared before manager, which binds to it, and before the rows, so the rows are destroyed
    // before the model.
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    std::unique_ptr<BWSequencerRow> robot, human;
};
} // namespace

//==============================================================================
TEST_F (SequencerRow, GesturesGiveTheListAndOneEntryEach)
{
    // One gesture: the row it runs on, the step count, the list before and after, and how many
    // undo entries it must add.
    struct Case
    {
        const char* what;
        bool humanRow;
        int steps;
        Layout before;
        std::function<void (SequencerRow&, uitest::DirectMouse&)> gesture;
        Layout after;
        std::size_t entries;
    };

    const Case cases[] = {
        { "a length-2 chord moved right two steps over a length-2 neighbour swaps places", false, 32,
          { { 0, 2, 1 }, { 2, 2, 2 } },
          [] (SequencerRow& t, uitest::DirectMouse& m)
          {
              // The middle of the chord's two columns, so the press lands on the chord's body and
              // starts a move.
              const float x = (t.column (0) + t.column (1)) / 2.0f;
              m.press ({ x, 14.0f });
              // The stop at one step shows that intermediate positions add no entry of their own;
              // only the release records one.
              m.dragTo ({ x + boundary (1.0f), 14.0f });
              m.dragTo ({ x + boundary (2.0f), 14.0f });
              m.release();
          },
          { { 0, 2, 2 }, { 2, 2, 1 } }, 1 },
        { "moved by one step it deletes the half-covered neighbour and goes last", false, 32,
          { { 0, 2, 1 }, { 2, 2, 2 }, { 10, 2, 3 } },
          [] (SequencerRow& t, uitest::DirectMouse& m)
          {
              // The chord now covers steps 1 and 2, half of the neighbour at 2..3, so the
              // neighbour is deleted and the moved chord is placed after {10,2,3}.
              const float x = (t.column (0) + t.column (1)) / 2.0f;
              m.press ({ x, 14.0f });
              m.dragTo ({ x + boundary (1.0f), 14.0f });
              m.release();
          },
          { { 10, 2, 3 }, { 1, 2, 1 } }, 1 },
        { "a right end dragged into a neighbour trims its start", true, 32, { { 0, 4, 1 }, { 4, 4, 2 } },
          [] (SequencerRow& t, uitest::DirectMouse& m)
          {
              // Dragging to boundary (5.6f) puts the right end at step 6, so the chord grows to
              // length 6 and the neighbour at 4..7 keeps only 6..7.
              m.press ({ t.rightEnd (voicedChord (0, 4)) - 5.0f, 14.0f });
              m.dragTo ({ boundary (5.6f), 14.0f });
              m.release();
          },
          { { 6, 2, 2 }, { 0, 6, 1 } }, 1 },
        { "covering the neighbour removes it", true, 32, { { 0, 4, 1 }, { 4, 4, 2 } },
          [] (SequencerRow& t, uitest::DirectMouse& m)
          {
              m.press ({ t.rightEnd (voicedChord (0, 4)) - 5.0f, 14.0f });
              // The right end now reaches step 8, which covers the whole neighbour at 4..7, so the
              // neighbour is removed.
              m.dragTo ({ boundary (7.6f), 14.0f });
              m.release();
          },
          { { 0, 8, 1 } }, 1 },
        { "a right end past the last step stops there", false, 32, { { 28, 2, 1 } },
          [] (SequencerRow& t, uitest::DirectMouse& m)
          {
              m.press ({ t.rightEnd (voicedChord (28, 2)) - 3.0f, 14.0f });
              // x = 950 is beyond the 900-pixel row, so the end is clamped to 32 steps: the chord
              // at 28 reaches length 4.
              m.dragTo ({ 950.0f, 14.0f });
              m.release();
          },
          { { 28, 4, 1 } }, 1 },
        { "a left end past its own last step stops at length 1", false, 32, { { 4, 4, 1 } },
          [] (SequencerRow& t, uitest::DirectMouse& m)
          {
              m.press ({ t.leftEnd (voicedChord (4, 4)) + 5.0f, 14.0f });
              // x = 400 lies past the chord's last step (7), so the left end stops there and
              // leaves the chord at step 7 with length 1.
              m.dragTo ({ 400.0f, 14.0f });
              m.release();
          },
          { { 7, 1, 1 } }, 1 },
        { "a chord longer than the step count does not move", false, 8, { { 0, 12, 1 } },
          [] (SequencerRow&, uitest::DirectMouse& m)
          {
              // With 8 steps, a length-12 chord has nowhere to move, so the gesture records no
              // entry.
              m.press ({ 450.0f, 14.0f });
              m.dragTo ({ 700.0f, 14.0f });
              m.release();
          },
          { { 0, 12, 1 } }, 0 },
        { "but its ends drag", false, 8, { { 0, 12, 1 } },
          [] (SequencerRow&, uitest::DirectMouse& m)
          {
              // x = 890 is at the row's right edge, where the clamped end of the long chord lies,
              // so the press grabs the end.
              m.press ({ 890.0f, 14.0f });
              m.dragTo ({ 500.0f, 14.0f });
              m.release();
          },
          { { 0, 5, 1 } }, 1 },
        { "a drag from empty space records nothing", true, 32, { { 0, 2, 1 } },
          [] (SequencerRow& t, uitest::DirectMouse& m)
          {
              // No chord has been captured, so the press on empty human columns inserts nothing
              // and the drag has nothing to change.
              m.press ({ t.column (20), 14.0f });
              m.dragTo ({ t.column (25), 14.0f });
              m.release();
          },
          { { 0, 2, 1 } }, 0 },
        { "a drag that ends where it began stores nothing", false, 32, { { 4, 4, 1 } },
          [] (SequencerRow& t, uitest::DirectMouse& m)
          {
              const float x = t.leftEnd (voicedChord (4, 4)) + 5.0f;
              m.press ({ x, 14.0f });
              m.dragTo ({ x + boundary (2.0f), 14.0f });
              // The chord returns to where it started, so the release finds no change and records
              // nothing.
              m.dragTo ({ x, 14.0f });
              m.release();
          },
          { { 4, 4, 1 } }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& s = manager.sequencer;
        // The cases share one fixture, so the step count and list are reset for each case.
        s.steps.set (c.steps, BWWriteFlags::notify);
        auto& value = c.humanRow ? s.humanChordsState : s.robotChordsState;
        BWChordList before;
        for (const auto& b : c.before)
            before.push_back (voicedChord (b[0], b[1], b[2]));
        value.set (before, BWWriteFlags::notify);
        // Earlier cases may have added entries, so each case counts from its own start.
        const auto history = entries();

        auto& row = c.humanRow ? *human : *robot;
        uitest::DirectMouse mouse (row);
        c.gesture (*this, mouse);

        EXPECT_EQ (layoutOf (value.get()), c.after);
        // The row's copy must agree with the stored value once the gesture ends.
        EXPECT_EQ (layoutOf (row.getChords()), c.after);
        EXPECT_EQ (entries() - history, c.entries);
        EXPECT_EQ (row.getDragMode(), BWSequencerRow::DragMode::none);
    }
}

TEST_F (SequencerRow, CapturedChordIsInsertedByALeftClickOnAnEmptyHumanColumn)
{
    auto& humanChords = manager.sequencer.humanChordsState;
    uitest::DirectMouse mouse (*this->human);

    // Nothing captured yet: nothing inserted.
    mouse.click ({ column (10), 14.0f });
    EXPECT_TRUE (humanChords.get().empty());

    captureChord (64);
    const auto name = BWChord::getName (voicedChord (0, 1, 64));

    // Between two columns, or with the right button: nothing.
    mouse.click ({ column (10) + 14.0f, 14.0f });
    mouse.click ({ column (10), 14.0f }, rightButton());
    EXPECT_TRUE (humanChords.get().empty());
    EXPECT_EQ (entries(), 0u);

    // A click inserts a one-step copy: one entry.
    mouse.click ({ column (10), 14.0f });
    EXPECT_EQ (layoutOf (humanChords.get()), (Layout { { 10, 1, 64 } }));
    EXPECT_EQ (BWChord::getName (humanChords.get()[0]), name);
    EXPECT_EQ (entries(), 1u);

    // A press and a drag right lengthen it: a second entry.
    mouse.press ({ column (12), 14.0f });
    mouse.dragTo ({ boundary (15.6f), 14.0f });
    mouse.release();
    EXPECT_EQ (layoutOf (humanChords.get()), (Layout { { 10, 1, 64 }, { 12, 4, 64 } }));
    EXPECT_EQ (entries(), 3u);

    // The robot row never inserts.
    uitest::DirectMouse (*robot).click ({ column (20), 14.0f });
    EXPECT_TRUE (manager.sequencer.robotChordsState.get().empty());
}

TEST_F (SequencerRow, InsertionIntoAFullHumanListAddsNothing)
{
    BWChordList full;
    // Fills the list to maxSequenceChords; every chord starts at step 40 or later, so columns 3 to
    // 6 are empty.
    for (int i = 0; i < maxSequenceChords; ++i)
        full.push_back (voicedChord (40 + (i % 20), 1, i));
    manager.sequencer.humanChordsState.set (full, BWWriteFlags::notify);
    captureChord (64);

    uitest::DirectMouse mouse (*human);
    // The press on an empty column must refuse the insertion and start no drag, and the drag and
    // release must not throw.
    EXPECT_NO_THROW ({
        mouse.press ({ column (3), 14.0f });
        EXPECT_EQ (human->getDragMode(), BWSequencerRow::DragMode::none);
        mouse.dragTo ({ column (6), 14.0f });
        mouse.release();
    });
    EXPECT_TRUE (sameChords (manager.sequencer.humanChordsState.get(), full));
    EXPECT_EQ (entries(), 0u);
}

//==============================================================================
TEST_F (SequencerRow, ClicksSelectAndClearTheChordEditorsChord)
{
    manager.sequencer.robotChordsState.set (listOf ({ { 0, 4, 1 }, { 8, 4, 2 } }), BWWriteFlags::notify);
    manager.sequencer.humanChordsState.set (listOf ({ { 4, 4, 3 } }), BWWriteFlags::notify);
    uitest::DirectMouse robotMouse (*robot), humanMouse (*human);
    // The middle of columns 8 and 11, inside the second robot chord {8,4}.
    const float secondChord = (column (8) + column (11)) / 2.0f;

    robotMouse.click ({ secondChord, 14.0f });
    // Selector kind 2 is what a chord click sets; list 0 is the robot list and index 1 is the
    // second chord.
    EXPECT_EQ (selector().kind, 2);
    EXPECT_EQ (selector().list, 0);
    EXPECT_EQ (selector().index, 1);
    EXPECT_EQ (robot->getSelectedIndex(), 1);
    EXPECT_EQ (human->getSelectedIndex(), -1) << "only the row's own list is marked";

    robotMouse.click ({ secondChord, 14.0f });
    EXPECT_NE (selector().kind, 2) << "a second click clears";

    humanMouse.click ({ (column (4) + column (7)) / 2.0f, 14.0f });
    EXPECT_EQ (selector().list, 1);
    EXPECT_EQ (selector().index, 0);
    EXPECT_EQ (human->getSelectedIndex(), 0);
    EXPECT_EQ (robot->getSelectedIndex(), -1);

    humanMouse.click ({ column (20), 14.0f });
    EXPECT_NE (selector().kind, 2) << "a click on empty space clears";

    // Lowering the step count below the selected chord's first step clears it.
    robotMouse.click ({ secondChord, 14.0f });
    // With 10 steps the chord still starts inside the range; with 8 steps its first step (8) is
    // outside, so the selection is cleared.
    manager.sequencer.steps.set (10, BWWriteFlags::notify);
    EXPECT_EQ (selector().kind, 2) << "the chord still starts inside";
    manager.sequencer.steps.set (8, BWWriteFlags::notify);
    EXPECT_NE (selector().kind, 2);
    // Selection changes add no undo entries.
    EXPECT_EQ (entries(), 0u);
}

TEST_F (SequencerRow, LockModeRightButtonAndDoubleClick)
{
    auto& robotList = manager.sequencer.robotChordsState;
    auto& humanList = manager.sequencer.humanChordsState;
    robotList.set (listOf ({ { 0, 4, 1 }, { 8, 4, 2 } }), BWWriteFlags::notify);
    humanList.set (listOf ({ { 0, 4, 3 }, { 8, 4, 4 } }), BWWriteFlags::notify);
    uitest::DirectMouse robotMouse (*robot), humanMouse (*human);
    const float first = (column (0) + column (3)) / 2.0f, second = (column (8) + column (11)) / 2.0f;

    manager.chordLockMode.set (true, BWWriteFlags::notify);
    // In lock mode a left click on a robot chord toggles its lock and records one entry.
    robotMouse.click ({ first, 14.0f });
    EXPECT_EQ (robotList.get()[0].lock, 1);
    EXPECT_EQ (entries(), 1u);
    EXPECT_NE (selector().kind, 2) << "in lock mode a click locks, it does not select";

    robotMouse.click ({ column (20), 14.0f });
    EXPECT_EQ (entries(), 1u) << "a click beside the chords does nothing";

    robotMouse.click ({ first, 14.0f }, rightButton());
    EXPECT_EQ (robotList.get()[0].lock, 0) << "the right button toggles the lock in lock mode";
    EXPECT_EQ (robotList.get().size(), 2u);
    EXPECT_EQ (entries(), 2u);

    // The same right click that toggles a robot lock deletes a human chord.
    humanMouse.click ({ first, 14.0f }, rightButton());
    EXPECT_EQ (layoutOf (humanList.get()), (Layout { { 8, 4, 4 } })) << "the human row deletes in lock mode";
    EXPECT_EQ (entries(), 3u);

    // History grows from 3 to 6: each click of the double click toggles the lock, and the double
    // click then deletes the chord.
    robotMouse.doubleClick ({ second, 14.0f });
    EXPECT_EQ (layoutOf (robotList.get()), (Layout { { 0, 4, 1 } })) << "a double click deletes in lock mode";
    EXPECT_EQ (entries(), 6u) << "each of its two clicks toggled the lock before the delete";

    manager.chordLockMode.set (false, BWWriteFlags::notify);
    // Out of lock mode, a right click on the robot chord deletes it, and a double click on the
    // human chord deletes that one.
    robotMouse.click ({ first, 14.0f }, rightButton());
    EXPECT_TRUE (robotList.get().empty());
    humanMouse.doubleClick ({ second, 14.0f });
    EXPECT_TRUE (humanList.get().empty());
}

//==============================================================================
TEST_F (SequencerRow, ARobotListWrittenFromTheAudioThreadCancelsAMove)
{
    auto& list = manager.sequencer.robotChordsState;
    list.set (listOf ({ { 0, 2, 1 }, { 2, 2, 2 } }), BWWriteFlags::notify);
    uitest::DirectMouse mouse (*robot);
    const float x = (column (0) + column (1)) / 2.0f;
    // The press on the first chord's body and a two-step drag put the row in a move before the
    // list is replaced.
    mouse.press ({ x, 14.0f });
    mouse.dragTo ({ x + boundary (2.0f), 14.0f });
    ASSERT_EQ (robot->getDragMode(), BWSequencerRow::DragMode::move);

    const auto regenerated = listOf ({ { 0, 8, 5 }, { 8, 8, 6 } });
    // Writes the list on another thread with notifications deferred, so the row learns of it only
    // through the message loop.
    std::thread ([&]
                 {
                     ScopedNotificationsDeferred deferred;
                     list.set (regenerated, BWWriteFlags::notify);
                 })
        .join();
    // Once the row shows the new list, its move has been dropped.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return layoutOf (robot->getChords()) == layoutOf (regenerated); }));
    EXPECT_EQ (robot->getDragMode(), BWSequencerRow::DragMode::none);

    // Dragging and releasing after the cancel must neither write the old gesture back nor record
    // an entry.
    mouse.dragTo ({ x + boundary (3.0f), 14.0f });
    mouse.release();
    EXPECT_TRUE (sameChords (list.get(), regenerated));
    EXPECT_EQ (entries(), 0u);
}

// The audio thread stores a list whose notification the value's timer has not delivered yet
// when the button comes up: the release must keep it, whatever the gesture was.
TEST_F (SequencerRow, AReleaseRacingAnUndeliveredListChangeKeepsTheStoredList)
{
    // Each case starts a different gesture on a two-chord list; the release then comes before the
    // row has seen the replaced list.
    const struct
    {
        const char* what;
        bool robotRow, lockMode;
        std::function<void (uitest::DirectMouse&)> press;
    } cases[] = {
        { "robot move", true, false, [this] (uitest::DirectMouse& m) {
              const float x = (column (0) + column (1)) / 2.0f;
              m.press ({ x, 14.0f });
              m.dragTo ({ x + boundary (2.0f), 14.0f });
          } },
        { "robot lock toggle", true, true, [this] (uitest::DirectMouse& m) { m.press ({ column (0), 14.0f }); } },
        { "human right end", false, false, [this] (uitest::DirectMouse& m) {
              // Grabs the right end of the human chord at 2..3 and drags it towards step 7.
              m.press ({ rightEnd (voicedChord (2, 2)) - 5.0f, 14.0f });
              m.dragTo ({ boundary (6.6f), 14.0f });
          } },
        { "human right-click delete", false, false,
          [this] (uitest::DirectMouse& m) { m.press ({ column (0), 14.0f }, rightButton()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& list = c.robotRow ? manager.sequencer.robotChordsState : manager.sequencer.humanChordsState;
        // Lock mode is set per case because the cases share one manager.
        manager.chordLockMode.set (c.lockMode, BWWriteFlags::notify);
        list.set (listOf ({ { 0, 2, 1 }, { 2, 2, 2 } }), BWWriteFlags::notify);
        const auto before = entries();
        uitest::DirectMouse mouse (c.robotRow ? *robot : *human);
        c.press (mouse);

        const auto regenerated = listOf ({ { 0, 8, 5 }, { 8, 8, 6 } });
        // The new list is stored with its notification still pending when the button comes up.
        testsupport::onDeferringThread ([&] { list.set (regenerated, BWWriteFlags::notify); });
        mouse.release();
        EXPECT_TRUE (sameChords (list.get(), regenerated));
        EXPECT_EQ (entries(), before);

        // Waits until the row shows the new list, so the next case starts from a row that has
        // caught up.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return layoutOf ((c.robotRow ? robot : human)->getChords()) == layoutOf (regenerated); }));
    }
}

TEST_F (SequencerRow, AnUndoDuringAHumanDragCancelsIt)
{
    auto& list = manager.sequencer.humanChordsState;
    list.set (listOf ({ { 0, 4, 1 } }), BWWriteFlags::notify);
    // Recorded, so the two-chord list is one undo entry that can be undone during the drag.
    list.set (listOf ({ { 0, 4, 1 }, { 8, 4, 2 } }), BWWriteFlags::recordAndNotify);
    ASSERT_EQ (entries(), 1u);

    uitest::DirectMouse mouse (*human);
    mouse.press ({ rightEnd (voicedChord (8, 4)) - 5.0f, 14.0f });
    mouse.dragTo ({ boundary (14.6f), 14.0f });
    // Undo restores the one-chord list during the drag, and the row shows it straight away, with
    // no pumping.
    manager.undoManager.undo();
    EXPECT_EQ (layoutOf (human->getChords()), (Layout { { 0, 4, 1 } }));
    // After the undo, further drags and the release change nothing and record nothing.
    mouse.dragTo ({ boundary (16.6f), 14.0f });
    mouse.release();

    EXPECT_EQ (layoutOf (list.get()), (Layout { { 0, 4, 1 } }));
    EXPECT_EQ (entries(), 0u);
    EXPECT_EQ (manager.undoManager.getNumRedoEntries(), 1u) << "the release did not clear the redo";
}

TEST_F (SequencerRow, ADragStepAllocatesNothing)
{
    manager.sequencer.robotChordsState.set (listOf ({ { 0, 2, 1 }, { 2, 2, 2 }, { 4, 2, 3 }, { 6, 2, 4 } }),
                                            BWWriteFlags::notify);
    uitest::DirectMouse mouse (*robot);
    const float x = (column (0) + column (1)) / 2.0f;
    mouse.press ({ x, 14.0f });
    // The first small drag happens before the counter exists, so what it allocates is not counted.
    mouse.dragTo ({ x + 3.0f, 14.0f });

    testsupport::ScopedAllocationCounter counter;
    // Calls the row's mouseDrag directly for six one-step positions, so only the row's own drag
    // handling is counted.
    for (int step = 1; step <= 6; ++step)
        robot->mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x + boundary ((float) step), 14.0f },
                                            juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, robot.get(),
                                            robot.get(), juce::Time(), { x, 14.0f }, juce::Time(), 1, true));
    EXPECT_EQ (counter.count(), 0u);
    mouse.release();
    // The first chord, moved six steps, now starts at step 6 and is the last chord in the list.
    EXPECT_EQ ((int) manager.sequencer.robotChordsState.get().back().firstStep, 6);
}

//==============================================================================
TEST_F (SequencerRow, DisabledRowIsDarkerAndIgnoresTheMouse)
{
    manager.sequencer.humanChordsState.set (listOf ({ { 5, 1, 1 } }), BWWriteFlags::notify);
    // Disabling the human value disables the row component itself.
    manager.sequencer.humanEnabled.set (false, BWWriteFlags::notify);
    EXPECT_FALSE (human->isEnabled());

    const auto image = uitest::snapshot (*human);
    // A disabled row draws its chord in its palette colour darkened by 0.2.
    EXPECT_TRUE (uitest::pixelIs (image, juce::roundToInt (column (5)), 14, palette[18].darker (0.2f), 2));

    uitest::DirectMouse mouse (*human);
    // Neither the click nor the double click selects or deletes while the row is disabled.
    mouse.click ({ column (5), 14.0f });
    mouse.doubleClick ({ column (5), 14.0f });
    EXPECT_NE (selector().kind, 2);
    EXPECT_EQ (manager.sequencer.humanChordsState.get().size(), 1u);

    manager.sequencer.humanEnabled.set (true, BWWriteFlags::notify);
    // Once the row is enabled again, the same click selects the chord.
    mouse.click ({ column (5), 14.0f });
    EXPECT_EQ (selector().kind, 2);
}

TEST_F (SequencerRow, DiceSignalsFadeTheRobotRowInAndAListChangeFinishesTheFade)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // An onsets signal starts a fade of the robot row from alpha 0; the human row does not react.
    manager.dice.onsetsChanged.emit();
    EXPECT_TRUE (animator.isAnimating (robot.get()));
    EXPECT_EQ (robot->getAlpha(), 0.0f);
    EXPECT_FALSE (animator.isAnimating (human.get())) << "the human row never fades";

    // A new robot list ends the fade at once and leaves the row fully opaque.
    manager.sequencer.robotChordsState.set (listOf ({ { 0, 1, 1 } }), BWWriteFlags::notify);
    EXPECT_FALSE (animator.isAnimating (robot.get()));
    EXPECT_EQ (robot->getAlpha(), 1.0f);

    // A chords signal starts the fade again; finishing it leaves alpha 1.
    manager.dice.chordsChanged.emit();
    EXPECT_TRUE (animator.isAnimating (robot.get()));
    uitest::finishAnimations();
    EXPECT_EQ (robot->getAlpha(), 1.0f);
    EXPECT_FALSE (animator.isAnimating (human.get()));
}

TEST_F (SequencerRow, PaintProbes)
{
    // Active range 4..23; length-1 chords carry no name, so their centres show the fill alone.
    manager.sequencer.activeRange.set ({ 4, 23 }, BWWriteFlags::notify);
    BWChordList robotList;
    robotList.push_back (voicedChord (5, 1, 1));        // inside
    robotList.push_back (voicedChord (1, 1, 2));        // outside
    robotList.push_back (voicedChord (7, 1, 3, true));  // locked
    robotList.push_back (voicedChord (20, 8, 4));       // straddles the range's end
    robotList.push_back (voicedChord (10, 1, 5));       // selected
    manager.sequencer.robotChordsState.set (robotList, BWWriteFlags::notify);
    manager.sequencer.humanChordsState.set (listOf ({ { 6, 1, 6 } }), BWWriteFlags::notify);
    // Index 4 is the fifth robot chord, {10,1,5}, the one marked selected above.
    manager.dice.adapter.selectRobotChord (4);

    const auto image = uitest::snapshot (*robot);
    const auto at = [&] (float x) { return juce::roundToInt (x); };
    EXPECT_TRUE (uitest::pixelIs (image, at (column (5)), 14, palette[17], 2));
    // The chord outside the active range uses this fixed colour, not a palette entry; the locked
    // chord uses palette entry 16.
    EXPECT_TRUE (uitest::pixelIs (image, at (column (1)), 14, juce::Colour (0xffd43962), 2));
    EXPECT_TRUE (uitest::pixelIs (image, at (column (7)), 14, palette[16], 2));
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (*human), at (column (6)), 14, palette[18], 2));

    // Bright up to the range's last step, dark after it (probed below the name's line).
    EXPECT_TRUE (uitest::pixelIs (image, at (column (22)), 19, palette[17], 2));
    EXPECT_TRUE (uitest::pixelIs (image, at (column (25)), 19, palette[17].darker (0.2f), 2));

    // The selected chord: a white ring, its fill from 10 % of the pill's height in.
    const auto pill = computeChordPill (robot->getChordBounds (10, 1));
    // A 3-by-2 region at the top centre of the pill must contain white, within a tolerance of 40.
    EXPECT_TRUE (uitest::regionContains (image, { at (pill.getCentreX()) - 1, (int) pill.getY(), 3, 2 }, juce::Colours::white, 40));
    EXPECT_TRUE (uitest::pixelIs (image, at (pill.getCentreX()), 14, palette[17], 2));

    // A name is drawn only where it fits: in the long chord, not in the short ones.
    const auto longBox = computeChordPill (robot->getChordBounds (20, 8)).reduced (8.4f, 0.0f).toNearestInt();
    EXPECT_TRUE (uitest::regionContains (image, longBox, palette[32], 40));
    const auto shortBox = computeChordPill (robot->getChordBounds (5, 1)).toNearestInt();
    EXPECT_FALSE (uitest::regionContains (image, shortBox, palette[32], 40));
}

TEST_F (SequencerRow, DestroyedDuringAFadeOrAGesture)
{
    manager.sequencer.robotChordsState.set (listOf ({ { 0, 4, 1 } }), BWWriteFlags::notify);
    manager.dice.onsetsChanged.emit();
    const float x = column (1);
    // The robot row is destroyed mid-fade and mid-press, the human row mid-press; flushing
    // messages and finishing animations must then run without touching either row.
    uitest::DirectMouse (*robot).press ({ x, 14.0f });
    robot.reset();
    uitest::DirectMouse (*human).press ({ x, 14.0f });
    human.reset();
    EXPECT_TRUE (uitest::flushMessages());
    uitest::finishAnimations();
}
} // namespace sequencer_row_test
