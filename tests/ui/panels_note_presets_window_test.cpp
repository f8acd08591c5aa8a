/*
 * Drives the note presets panel with real mouse input in a harness window. It covers dragging,
 * clicking, duplicating and double-click removal of entries, double clicks on preset buttons, and
 * hover feedback. Each gesture goes through PeerInput, and flushMessages runs pending messages
 * before the model and the undo history are checked. An edit must commit as a single undo step
 * that also restores the robot notes and the stored preset. Disabled, randomised or undersized
 * containers and refused edits must leave both model and history unchanged.
 */
#include "NotePresetsTestSupport.h"

#include <gtest/gtest.h>

namespace panels_note_presets_window_test
{

// The note presets panel in a real window. The container takes its entries' mouse events and
// the panel its buttons' double clicks as mouse listeners, which only real input reaches.

namespace
{
using notepresetstest::listOf;

// The entries' container at 500 × 200 holds up to five entries 90 px wide.
struct NotePresetsWindow : notepresetstest::Fixture
{
    // Needs a display. The panel gets the 1013 × 287 size used in the layout test and is shown in
    // a window that must become ready; only then is input attached.
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        panel->setSize (1013, 287);
        window = std::make_unique<uitest::HarnessWindow> ("Note presets", *panel);
        ASSERT_TRUE (window->waitUntilReady());
        input = std::make_unique<uitest::PeerInput> (*panel);
    }

    // Gives the container 90 px entries (500 × 200) and the progression `list`.
    void useList (std::initializer_list<int> notes, const std::vector<int>& list)
    {
        setProgression (notes, list);
        auto& c = panel->getContainer();
        c.setBounds (c.getX(), c.getY(), 500, 200);
        // The drag distances below are counted in whole 90 px entry widths, so the width is
        // asserted first.
        ASSERT_EQ (c.getEntry (0)->getWidth(), 90);
    }

    BWNotePresetsPanel::DraggableComponent& entry (int i) { return *panel->getContainer().getEntry (i); }

    // Presses 20 px into entry i, drags dx horizontally and releases, then runs pending messages
    // so any commit has already happened.
    void dragEntry (int i, float dx)
    {
        input->advanceClock (1000);
        input->press (entry (i), { 20.0f, 20.0f });
        input->dragBy (dx, 0.0f, 6);
        input->release();
        uitest::flushMessages();
    }

    std::unique_ptr<uitest::HarnessWindow> window;
    std::unique_ptr<uitest::PeerInput> input;
};

TEST_F (NotePresetsWindow, DraggingAnEntryMovesItOnePlacePerEntryWidthAndCommitsOnRelease)
{
    struct Case
    {
        const char* what;
        int entry;
        float dx;
        std::vector<int> after;
    };
    // With 90 px entries, 89 px leaves entry 0 in place while 90 px moves it past one neighbour.
    // Drags past either end stop at the first or last place, so -1000 takes the 5 to the front.
    const Case cases[] = {
        { "one pixel short of a place", 0, 89.0f, { 7, 0, 5 } },
        { "one place right", 0, 90.0f, { 0, 7, 5 } },
        { "far left", 2, -1000.0f, { 5, 7, 0 } },
        { "far right", 0, 1000.0f, { 0, 5, 7 } },
        { "one place left", 1, -90.0f, { 0, 7, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        useList ({ 0, 5, 7 }, { 7, 0, 5 });
        setRobotNotes ({ 61, 62, 63 });
        const auto history = manager.undoManager.getNumHistoryEntries();

        input->advanceClock (1000);
        input->press (entry (c.entry), { 20.0f, 20.0f });
        input->dragBy (c.dx, 0.0f, 6);
        // Nothing is written while the drag lasts.
        EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 7, 0, 5 }));
        input->release();
        uitest::flushMessages();

        // An unchanged list adds no undo step; a reorder adds exactly one.
        EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), c.after);
        const bool changed = c.after != std::vector<int> { 7, 0, 5 };
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history + (changed ? 1 : 0));
        if (! changed)
            continue;

        // Robot notes follow the new order as 60 plus each pitch. One undo restores both the list
        // and the robot notes.
        EXPECT_EQ (robotNotes(), (std::vector<int> { 60 + c.after[0], 60 + c.after[1], 60 + c.after[2] }));
        EXPECT_EQ (manager.sequencer.notePreset.get(), 3); // a reorder keeps the lit preset
        manager.undoManager.undo();
        EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 7, 0, 5 }));
        EXPECT_EQ (robotNotes(), (std::vector<int> { 61, 62, 63 }));
    }
}

TEST_F (NotePresetsWindow, APlainClickCommitsNothingAndADisabledContainerMovesNothing)
{
    useList ({ 0, 5, 7 }, { 7, 0, 5 });
    const auto history = manager.undoManager.getNumHistoryEntries();
    input->advanceClock (1000);
    // A press and release without movement records no step.
    input->click (entry (1), { 20.0f, 20.0f });
    uitest::flushMessages();
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history);

    // The container is disabled, so the drag leaves entry 0 on note 7 and records nothing.
    panel->getContainer().setEnabled (false);
    dragEntry (0, 200.0f);
    EXPECT_EQ (entry (0).noteIndex, 7);
    EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 7, 0, 5 }));
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history);
}

TEST_F (NotePresetsWindow, AContainerTooSmallForItsEntriesMovesNothing)
{
    setProgression ({ 0, 5, 7 }, { 7, 0, 5 });
    auto& c = panel->getContainer();
    // At width 0 the entries are 0 wide, and at width 4 each of the three is under a pixel. Even a
    // 399 px drag must then move nothing.
    c.setBounds (c.getX(), c.getY(), 0, 200);
    EXPECT_EQ (entry (0).getWidth(), 0);
    c.setBounds (c.getX(), c.getY(), 4, 200); // entries under a pixel wide: still nothing to grab

    // Drive the container directly with an event from the entry, as its listener would be.
    const auto history = manager.undoManager.getNumHistoryEntries();
    uitest::DirectMouse mouse (c);
    mouse.press ({ 1.0f, 1.0f });
    mouse.dragTo ({ 400.0f, 1.0f });
    mouse.release();
    EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 7, 0, 5 }));
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history);
}

TEST_F (NotePresetsWindow, DuplicateInsertsACopyAfterTheEntryUnlessThirtyTwoAreShown)
{
    useList ({ 0, 5, 7 }, { 7, 0, 5 });
    const auto history = manager.undoManager.getNumHistoryEntries();
    input->advanceClock (1000);
    // Duplicating entry 1 (note 0) inserts a second 0 right after it. The stored preset stays 3,
    // and one step is added.
    input->click (entry (1).duplicateButton, { 5.0f, 5.0f });
    uitest::flushMessages();
    EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 7, 0, 0, 5 }));
    EXPECT_EQ (manager.sequencer.notePreset.get(), 3);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history + 1);
    manager.undoManager.undo();
    EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 7, 0, 5 }));

    // With 32 entries shown, a click on the last duplicate button must keep 32 entries and add no
    // step.
    std::vector<int> full (32, 0);
    setProgression ({ 0 }, full);
    const auto before = manager.undoManager.getNumHistoryEntries();
    auto* last = panel->getContainer().getEntry (31);
    ASSERT_NE (last, nullptr);
    last->duplicateButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (manager.sequencer.noteProgression.get().progression.size(), 32u);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before);
}

TEST_F (NotePresetsWindow, ADoubleClickRemovesTheEntryAndTheNoteWhenItWasItsLast)
{
    struct Case
    {
        const char* what;
        std::initializer_list<int> notes;
        std::vector<int> before;
        int entry;
        std::vector<int> after;
        std::vector<int> notesAfter;
        int presetAfter;
    };
    // Removing the only 5 also drops 5 from the note set and sets the stored preset to -1.
    // Removing one of two 5s keeps the note and preset 3.
    const Case cases[] = {
        { "the only 5", { 0, 5, 7 }, { 0, 5, 7 }, 1, { 0, 7 }, { 0, 7 }, -1 },
        { "one of two 5s", { 0, 5, 7 }, { 0, 5, 5, 7 }, 2, { 0, 5, 7 }, { 0, 5, 7 }, 3 },
        { "the last entry of the row", { 0, 5, 7 }, { 0, 5, 7 }, 2, { 0, 5 }, { 0, 5 }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        manager.sequencer.notePreset.set (3, BWWriteFlags::notify);
        useList (c.notes, c.before);
        setRobotNotes ({ 61, 62 });
        const auto history = manager.undoManager.getNumHistoryEntries();

        input->advanceClock (1000);
        input->doubleClick (entry (c.entry), { 30.0f, 30.0f });
        uitest::flushMessages();

        const auto p = manager.sequencer.noteProgression.get();
        EXPECT_EQ (listOf (p), c.after);
        std::vector<int> notes;
        for (int pc = 0; pc < 12; ++pc)
            if (p.notes.test ((size_t) pc))
                notes.push_back (pc);
        EXPECT_EQ (notes, c.notesAfter);
        EXPECT_EQ (manager.sequencer.notePreset.get(), c.presetAfter);
        // Robot notes become 60 plus the first two pitches of the new list, wrapping if it had
        // one. Undo restores them together with the list and preset 3.
        EXPECT_EQ (robotNotes(), (std::vector<int> { 60 + c.after[0], 60 + c.after[1 % c.after.size()] }));
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history + 1);

        manager.undoManager.undo();
        EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), c.before);
        EXPECT_EQ (manager.sequencer.notePreset.get(), 3);
        EXPECT_EQ (robotNotes(), (std::vector<int> { 61, 62 }));
    }
}

TEST_F (NotePresetsWindow, TheOnlyEntryCannotBeRemovedAndNothingIsRecorded)
{
    // A single entry cannot be removed, so the double click changes nothing and adds no step.
    useList ({ 5 }, { 5 });
    setRobotNotes ({ 61 });
    const auto history = manager.undoManager.getNumHistoryEntries();
    input->advanceClock (1000);
    input->doubleClick (entry (0), { 30.0f, 30.0f });
    uitest::flushMessages();
    EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), std::vector<int> { 5 });
    EXPECT_EQ (robotNotes(), std::vector<int> { 61 });
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history);
}

TEST_F (NotePresetsWindow, RandomisedEntriesCannotBeDraggedDuplicatedOrRemoved)
{
    useList ({ 0, 5, 7 }, { 7, 0, 5 });
    auto p = manager.sequencer.noteProgression.get();
    p.randomize = true;
    manager.sequencer.noteProgression.set (p, BWWriteFlags::notify);
    const auto history = manager.undoManager.getNumHistoryEntries();

    // With randomize set, a drag, a double click and a duplicate click must each leave the list
    // and the history unchanged.
    dragEntry (0, 200.0f);
    input->advanceClock (1000);
    input->doubleClick (entry (1), { 30.0f, 30.0f });
    entry (1).duplicateButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 7, 0, 5 }));
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history);
}

TEST_F (NotePresetsWindow, ADoubleClickOnAPresetAppliesItAndClosesTheOverlay)
{
    manager.notePresetsVisible.set (true, BWWriteFlags::notify);
    input->advanceClock (1000);
    // A double click on preset button 9 applies it and hides the presets overlay.
    input->doubleClick (panel->presetButtons[9], { 20.0f, 10.0f });
    uitest::flushMessages();
    EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 2, 4, 7, 9 }));
    EXPECT_EQ (manager.sequencer.notePreset.get(), 9);
    EXPECT_FALSE (manager.notePresetsVisible.get());

    // On the panel's background it does nothing.
    manager.notePresetsVisible.set (true, BWWriteFlags::notify);
    input->advanceClock (1000);
    input->doubleClick (*panel, { 5.0f, 5.0f });
    uitest::flushMessages();
    EXPECT_TRUE (manager.notePresetsVisible.get());
}

TEST_F (NotePresetsWindow, AHoveredEntryLightsUp)
{
    std::vector<int> many;
    // Pitches (i × 7) % 12 for 32 entries; since 7 and 12 share no factor, all twelve pitch
    // classes appear.
    for (int i = 0; i < 32; ++i)
        many.push_back ((i * 7) % 12);
    setProgression ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, many);

    // Hovering entry 12 gives it the left-right resize cursor and colour 7 near its bottom-left
    // corner. Unhovered entry 13 stays in colour 4.
    input->moveTo (entry (12), { 5.0f, 30.0f });
    uitest::flushMessages();
    EXPECT_EQ (entry (12).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    // Holding entry 20's duplicate button down puts its pressed look into the screenshot.
    entry (20).duplicateButton.setState (juce::Button::buttonDown);

    const auto picture = uitest::snapshot (*panel);
    const auto at = [&] (int i) { return entry (i).getBounds() + panel->getContainer().getPosition(); };
    EXPECT_TRUE (uitest::pixelIs (picture, at (12).getX() + 3, at (12).getBottom() - 6, palette[7]));
    EXPECT_TRUE (uitest::pixelIs (picture, at (13).getX() + 3, at (13).getBottom() - 6, palette[4]));
    EXPECT_TRUE (uitest::writeScreenshot (picture, "note_presets_32.png").existsAsFile());

    // Moving far right on the panel leaves the entries, and entry 12's cursor returns to normal.
    input->moveTo (*panel, { 900.0f, 5.0f });
    EXPECT_EQ (entry (12).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
} // namespace
} // namespace panels_note_presets_window_test
