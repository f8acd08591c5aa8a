/*
 * Opens the real editor window on a model fixture and clicks the chord editor's combo-box menus
 * and its arp/time switches with simulated input. Each test checks which model values the clicks
 * change and how many undo entries they add. The fixture needs a display, opens the window in
 * SetUp and closes it in TearDown. Every click is preceded by advancing the input clock by 1000,
 * which spaces it from the input before it.
 */
#include "EditorWindow.h"
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>

namespace chord_editor_window_test
{

// The chord editor in the real editor window: its menus open inside the main view and take
// real clicks.

namespace
{
struct ChordEditorWindow : ::testing::Test, uitest::EditorWindow
{
    uitest::ModelFixture model;
    BWManager& manager = model.manager();

    // The chord editor panel as the editor's main view holds it.
    BWChordEditorPanel& panel() { return *editor->mainView->chordEditorPanel; }

    void SetUp() override
    {
        // Requires a display before the window is opened.
        UITEST_REQUIRE_DISPLAY();
        ASSERT_TRUE (uitest::EditorWindow::open (model, "Chord editor"));
    }

    void TearDown() override { close(); }

    // Opens a box's menu by a click on its middle and lets the quarter second in which the
    // menu ignores releases pass.
    void open (BWCheckableComboBox& box) { open (box, box.getLocalBounds().getCentre().toFloat()); }
    // Opens the menu by a click at a chosen point, for boxes whose middle is covered by another
    // control.
    void open (BWCheckableComboBox& box, juce::Point<float> at)
    {
        // Spaces this click a second from any earlier input.
        input->advanceClock (1000);
        input->click (box, at);
        // Waits until the menu is showing and its first row has been built and is on screen.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return box.isMenuShowing() && box.getRow (0) != nullptr && box.getRow (0)->isShowing(); }));
        ASSERT_TRUE (uitest::waitPastMenuOpening());
    }
};
} // namespace

TEST_F (ChordEditorWindow, TheScaleMenuOpensInsideTheViewTicksRowsAndPicksAScale)
{
    // Rows 1, 4, 13, 22 and 30 start unticked, so ticking row 4 is a visible change.
    auto scales = manager.dice.scalesTriggered.get();
    for (int i : { 1, 4, 13, 22, 30 })
        scales.reset ((std::size_t) i);
    manager.dice.scalesTriggered.set (scales, BWWriteFlags::notify);

    auto& box = panel().scaleComboBox;
    open (box);

    // 42 rows in two columns, inside the main view.
    auto* row0 = box.getRow (0);
    // Row 41 is the 42nd row; lying to the right of row 0 shows it is in the second column.
    auto* row41 = box.getRow (41);
    ASSERT_NE (row41, nullptr);
    EXPECT_TRUE (editor->mainView->isParentOf (row0));
    EXPECT_GT (row41->getScreenX(), row0->getScreenX());

    uitest::writeScreenshot (uitest::snapshot (*window), "chord_editor_scale_menu.png");

    // A row's toggle ticks without closing the menu: one undo step.
    const auto before = manager.undoManager.getNumHistoryEntries();
    input->advanceClock (1000);
    // The tick button inside row 4, clicked at its centre.
    auto& toggle = box.getRow (4)->getTriggerButton();
    input->click (toggle, toggle.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (manager.dice.scalesTriggered.get()[4]);
    EXPECT_TRUE (box.isMenuShowing());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before + 1);

    // A click on a row's name picks it.
    input->advanceClock (1000);
    // A click near the top left of the row, on its name rather than its tick button.
    input->click (*box.getRow (7), { 10.0f, 8.0f });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! box.isMenuShowing(); }));
    // The pick must reach both the dice and the adapter.
    EXPECT_EQ (manager.dice.scale.get(), 7);
    EXPECT_EQ (manager.dice.adapter.scale.get(), 7);
}

TEST_F (ChordEditorWindow, TheInversionMenuListsNineChoicesAndAPickRecordsNothing)
{
    manager.dice.adapter.invertChord.set (true, BWWriteFlags::notify);
    auto allowed = manager.dice.chordInversionsTriggered.get();
    // Every inversion allowed except 0 and 8.
    allowed.set().reset (0).reset (8);
    manager.dice.chordInversionsTriggered.set (allowed, BWWriteFlags::notify);
    uitest::flushMessages();

    // The Trigger lies over the box's left end: the arrow side opens the menu.
    auto& box = panel().inversionsEditor.inversionBox;
    // Clicked 4 px from the right edge, clear of the Trigger.
    open (box, { (float) box.getWidth() - 4.0f, (float) box.getHeight() / 2.0f });
    ASSERT_NE (box.getRow (8), nullptr);
    EXPECT_EQ (box.getNumItems(), 9);
    uitest::writeScreenshot (uitest::snapshot (*window), "tab_voices_inversion_menu.png");

    const auto before = manager.undoManager.getNumHistoryEntries();
    input->advanceClock (1000);
    input->click (*box.getRow (6), { 10.0f, 8.0f });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! box.isMenuShowing(); }));
    // The pick stores inversion 6 without adding an undo entry.
    EXPECT_EQ (manager.dice.chordInversion.get(), 6);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before);
}

TEST_F (ChordEditorWindow, TheRateMenuListsTwelveLengthsItsRowsTickWhateverTheTriggerAndAPickRecordsNothing)
{
    manager.dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::notify);
    manager.dice.arpeggiatorNoteLengthTrigger.set (false, BWWriteFlags::notify);
    // Every note length triggered except 0, 2 and 11, so row 2 starts unticked.
    manager.dice.arpeggiatorNoteLengthTriggered.set (BWNoteLengthSet().set().reset (0).reset (2).reset (11),
                                                     BWWriteFlags::notify);
    uitest::flushMessages();

    // The rate box is reached through the arp editor, which the arpeggiator mode puts on screen.
    auto& box = *panel().arpTimeEditor.arpEditor->rateComboBox;
    ASSERT_TRUE (box.isShowing());
    open (box);
    ASSERT_NE (box.getRow (11), nullptr);
    EXPECT_EQ (box.getNumItems(), 12);
    EXPECT_TRUE (editor->mainView->isParentOf (box.getRow (0)));
    uitest::writeScreenshot (uitest::snapshot (*window), "tab_arp_rate_menu.png");

    const auto before = manager.undoManager.getNumHistoryEntries();
    input->advanceClock (1000);
    auto& toggle = box.getRow (2)->getTriggerButton();
    input->click (toggle, toggle.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (manager.dice.arpeggiatorNoteLengthTriggered.get()[2]) << "the rate Trigger is off";
    EXPECT_TRUE (box.isMenuShowing());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before + 1);

    input->advanceClock (1000);
    input->click (*box.getRow (9), { 10.0f, 8.0f });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! box.isMenuShowing(); }));
    // The pick stores length 9 and adds no entry beyond the one the tick added.
    EXPECT_EQ (manager.dice.arpeggiatorNoteLength.get(), BWNoteLength (9));
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before + 1);
}

TEST_F (ChordEditorWindow, RealClicksOnTheSwitchAndOnSyncChangeTheChordMode)
{
    auto& tab = panel().arpTimeEditor;
    // The fixture starts in timing mode with the synchronisation switch on screen.
    ASSERT_EQ (manager.dice.chordMode.get(), BWChordMode::timing);
    ASSERT_TRUE (tab.syncSwitch->isShowing());

    input->advanceClock (1000);
    input->click (*tab.syncSwitch, tab.syncSwitch->getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (uitest::flushMessages());
    // A click on the switch turns timing into synchronised timing and shows its editor.
    EXPECT_EQ (manager.dice.chordMode.get(), BWChordMode::syncTiming);
    EXPECT_TRUE (tab.syncTimingEditor->isShowing());

    // The lit "TIME" segment clicked: the switch advances to "ARP".
    auto& time = tab.arpTimeSwitch->getSegment (1);
    input->advanceClock (1000);
    input->click (time, time.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (manager.dice.chordMode.get(), BWChordMode::arpeggiator);
    EXPECT_TRUE (tab.arpEditor->isShowing());
    // In arpeggiator mode, the synchronisation switch is hidden.
    EXPECT_FALSE (tab.syncSwitch->isShowing());
}
} // namespace chord_editor_window_test
