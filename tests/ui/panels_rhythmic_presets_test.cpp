/*
 * Each test drives the panel through the shared fixture's helpers and checks three results. It
 * looks at the preset store, the sequencer's `rhythmicPreset` index and the undo history count.
 * Indices 0 to 17 are the factory presets shown as buttons, and user presets follow from 18, so
 * user row r is index 18 + r. A change counts as persisted only when a freshly built
 * `BWPresetsManager`, reading presets.xml again, holds the same user presets as the live store.
 */
#include "RhythmicPresetsTestSupport.h"

#include <gtest/gtest.h>

namespace panels_rhythmic_presets_test
{

// The rhythmic presets panel over a real model and store, offscreen: the onsets a save
// collects, saving, picking and deleting presets, what is undone and what is not, the layout
// and the paint.

namespace
{
// Empty subclass that only gives the panel tests their suite name; all state and helpers come from
// the shared fixture.
struct RhythmicPresetsPanel : rhythmicpresetstest::Fixture
{
};
using rhythmicpresetstest::Onsets;
using rhythmicpresetstest::chordsAt;
using rhythmicpresetstest::onsetsOf;

// Reading each pair as start and length, every start and end in either list becomes a boundary.
// Each covered span between two boundaries becomes one onset, and uncovered gaps become none.
TEST (RhythmicOnsets, BothListsTogetherGiveTheOnsetsUpToTheNextBoundary)
{
    struct Case
    {
        const char* what;
        // `robot` and `human` are the two input lists; `onsets` is the merged result expected.
        Onsets robot, human, onsets;
    };
    // First case traced: starts 0, 4 and 2 with ends 4, 8 and 6 give boundaries 0, 2, 4, 6 and 8,
    // hence four onsets of length 2.
    const Case cases[] = {
        { "overlapping lists", { { 0, 4 }, { 4, 4 } }, { { 2, 4 } }, { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 2 } } },
        { "a single chord", { { 30, 4 } }, {}, { { 30, 4 } } },
        { "a chord of no length", { { 12, 0 } }, {}, {} },
        { "no chords", {}, {}, {} },
        { "a rest between the lists", { { 0, 4 } }, { { 8, 4 } }, { { 0, 4 }, { 8, 4 } } },
        { "an empty chord inside another", { { 0, 8 } }, { { 4, 0 } }, { { 0, 4 }, { 4, 4 } } },
        { "the human list alone", {}, { { 16, 16 }, { 32, 8 } }, { { 16, 16 }, { 32, 8 } } },
        { "equal chords in both lists", { { 0, 16 } }, { { 0, 16 } }, { { 0, 16 } } },
        // A damaged state: 8-bit sums wrap, and what a preset file could not hold is left out.
        { "past the list's end", { { 60, 10 }, { 70, 4 } }, {}, { { 60, 10 } } },
        { "a wrapping end", { { 250, 10 } }, {}, {} },
    };
    // The result is compared as plain pairs, and the case label is streamed so a failing row names
    // itself.
    for (const auto& c : cases)
        EXPECT_EQ (onsetsOf (collectRhythmicOnsets (chordsAt (c.robot), chordsAt (c.human))), c.onsets) << c.what;
}

//==============================================================================
TEST_F (RhythmicPresetsPanel, SaveAppendsThePlayedRhythmSelectsItAndRecordsNothing)
{
    // The step count set here is what the saved preset records as `stepsCount`.
    manager.sequencer.steps.set (16, BWWriteFlags::notify);
    // These are the overlapping lists of the first onsets case, so the saved steps must be the
    // same four onsets.
    setLists ({ { 0, 4 }, { 4, 4 } }, { { 2, 4 } });
    // Two presets come first, so the new one lands at user row 2, which is index 20.
    addUserPresets ({ "A", "B" });
    // Snapshots taken before saving, to prove that saving changes neither the robot list nor the
    // undo history.
    const auto robotBefore = onsetsOf (manager.sequencer.robotChordsState.get());
    const auto history = manager.undoManager.getNumHistoryEntries();

    save ("Groove");

    const auto presets = store().copyUserPresets();
    ASSERT_EQ (presets.size(), 3u);
    EXPECT_EQ (presets[2].name, "Groove");
    EXPECT_EQ (presets[2].stepsCount, 16);
    EXPECT_EQ (onsetsOf (presets[2].steps), (Onsets { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 2 } }));
    // 18 factory presets plus row 2 gives 20.
    EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), 20);
    // With a user preset selected, no factory button stays lit.
    EXPECT_EQ (litButton(), -1);
    EXPECT_TRUE (panel->presetList->isRowSelected (2));
    EXPECT_EQ (panel->presetList->getNumSelectedRows(), 1);
    EXPECT_EQ (onsetsOf (manager.sequencer.robotChordsState.get()), robotBefore);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history);
    // A successful save clears the typed name; the failed save below keeps it.
    EXPECT_TRUE (panel->nameEditor->getText().isEmpty());

    // presets.xml holds what memory holds.
    BWPresetsManager reread (manager);
    // A second manager reads the file again, so equality means the save reached disk.
    EXPECT_EQ (reread.copyUserPresets(), store().copyUserPresets());
}

// A preset whose presets.xml write fails would be gone at the next start: the list shows what
// the file holds, the selection stays, the name stays typed, and the save-failed popup names it.
TEST_F (RhythmicPresetsPanel, ASaveThatCouldNotBeWrittenShowsTheStoredListAndSaysSo)
{
    // Records the kind and text of every popup the manager signals; the reply callback is ignored.
    struct Popups : BWListener
    {
        explicit Popups (BWManager& m)
        {
            bind (m.popupSignal, [this] (BWPopupType kind, juce::String text, std::function<void (int)>) {
                shown.emplace_back (kind, text);
            });
        }

        std::vector<std::pair<BWPopupType, juce::String>> shown;
    } popups (manager);

    addUserPresets ({ "A" });
    // The file is written once with "A", so the file has a known content to compare against later.
    ASSERT_TRUE (store().save());
    // A factory selection is set here so the test can check that a failed save leaves it
    // unchanged.
    manager.sequencer.rhythmicPreset.set (3, BWWriteFlags::notify);
    // Raw file contents, compared byte for byte after the failed save.
    const auto fileBefore = store().presetsFile.loadFileAsString();

    // Every later document write reports failure, so the save below cannot reach the file.
    store().writeDocument = [] (const juce::XmlElement&, juce::OutputStream&) { return false; };
    save ("Groove");
    uitest::flushMessages();

    // Exactly one popup is shown, and no duplicate.
    ASSERT_EQ (popups.shown.size(), 1u);
    EXPECT_EQ (popups.shown[0], std::make_pair (BWPopupType::presetSaveFailed, juce::String ("Groove")));
    ASSERT_EQ (store().copyUserPresets().size(), 1u);
    EXPECT_EQ (store().copyUserPresets()[0].name, "A");
    // The list model shows the one stored row, not the preset that failed to write.
    EXPECT_EQ (panel->presetList->getModel()->getNumRows(), 1);
    EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), 3);
    EXPECT_EQ (panel->nameEditor->getText(), "Groove");
    // The failed write leaves the file exactly as it was.
    EXPECT_EQ (store().presetsFile.loadFileAsString(), fileBefore);
}

TEST_F (RhythmicPresetsPanel, NamesAreStoredAsTypedAndOnlyTheSaveButtonSaves)
{
    // An empty name adds no preset.
    save ("");
    EXPECT_TRUE (store().copyUserPresets().empty());

    // Passing false means no text-change message is sent; pressing Return in the editor must not
    // save either.
    panel->nameEditor->setText ("Groove", false);
    panel->nameEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    uitest::flushMessages();
    EXPECT_TRUE (store().copyUserPresets().empty());
    EXPECT_EQ (panel->nameEditor->getText(), "Groove");

    // Blank, duplicate, XML-special and 5000-character names must each be kept verbatim as its own
    // preset, so five presets result.
    const juce::String odd[] = { "  ", "Groove", "Groove", "<&>\"'", juce::String::repeatedString ("x", 5000) };
    for (const auto& name : odd)
        save (name);

    const auto presets = store().copyUserPresets();
    ASSERT_EQ (presets.size(), 5u);
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ (presets[i].name, odd[i]);

    // The file must hold these names unchanged after the round trip.
    BWPresetsManager reread (manager);
    EXPECT_EQ (reread.copyUserPresets(), presets);
}

// Typed or pasted, a character the presets file cannot hold never reaches a name: the file
// would be unreadable at the next start, and every user preset gone from the list with it.
TEST_F (RhythmicPresetsPanel, NamesRefuseCharactersThePresetsFileCannotHold)
{
    // U+FFFE and U+FFFF are Unicode noncharacters and U+D800 is a lone surrogate; XML 1.0 allows
    // none of them.
    for (const juce::juce_wchar odd : { 0xfffe, 0xffff, 0xd800 })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) odd));
        panel->nameEditor->setText ({}, false);
        // Inserting at the caret goes through the editor's input filtering, the way typed or
        // pasted text does; the odd character must be dropped.
        panel->nameEditor->insertTextAtCaret ("Gro" + juce::String::charToString (odd) + "ove");
        EXPECT_EQ (panel->nameEditor->getText(), "Groove");
        // Each pass saves one preset, so three presets are expected after the loop.
        panel->saveButton->triggerClick();
        uitest::flushMessages();
    }

    const auto presets = store().copyUserPresets();
    ASSERT_EQ (presets.size(), 3u);
    // The file must still parse and give back all three presets.
    BWPresetsManager reread (manager);
    EXPECT_EQ (reread.copyUserPresets(), presets);
}

TEST_F (RhythmicPresetsPanel, ARestSavedPlaysContiguousWhenApplied)
{
    // Applying a preset regenerates the robot list, which closes the gaps before unlocked
    // chords: the saved rest does not come back. That is how generation treats every rhythm.
    manager.sequencer.steps.set (16, BWWriteFlags::notify);
    manager.sequencer.chordsCount.set (2, BWWriteFlags::notify);
    // The robot chord ends at 4 and the human chord starts at 8, leaving a rest from 4 to 8.
    setLists ({ { 0, 4 } }, { { 8, 4 } });
    save ("Rest");
    ASSERT_EQ (onsetsOf (store().copyUserPresets()[0].steps), (Onsets { { 0, 4 }, { 8, 4 } }));

    // Index 18 is user row 0, the preset just saved.
    model().applyPreset (18); // what a click on its row does
    // The robot list is regenerated without the rest, while the human list below stays where it
    // was.
    EXPECT_EQ (onsetsOf (manager.sequencer.robotChordsState.get()), (Onsets { { 0, 4 }, { 4, 4 } }));
    EXPECT_EQ (onsetsOf (manager.sequencer.humanChordsState.get()), (Onsets { { 8, 4 } }));
}

TEST_F (RhythmicPresetsPanel, PickingAPresetRebuildsTheRobotListInOneUndoStepThatKeepsTheIndex)
{
    addUserPresets ({ "A" });
    manager.sequencer.robotChordsState.set (chordsAt ({ { 0, 32 } }), BWWriteFlags::notify);

    struct Case
    {
        const char* what;
        std::function<void()> pick;
        int index;
    };
    // One case picks a factory preset by its button, the other a user preset through the model;
    // both must behave the same.
    const Case cases[] = {
        { "factory button 3", [this] { panel->presetButtons[3].triggerClick(); uitest::flushMessages(); }, 3 },
        { "user row 0", [this] { model().applyPreset (18); }, 18 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The robot list is reset for each case, so the inequality check below proves this pick
        // changed it.
        manager.sequencer.robotChordsState.set (chordsAt ({ { 0, 32 } }), BWWriteFlags::notify);
        const auto history = manager.undoManager.getNumHistoryEntries();
        c.pick();
        EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), c.index);
        EXPECT_NE (onsetsOf (manager.sequencer.robotChordsState.get()), (Onsets { { 0, 32 } }));
        // A pick adds exactly one undo entry.
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history + 1);

        // Undo restores the robot list but keeps the index, so the picked preset stays selected.
        manager.undoManager.undo();
        EXPECT_EQ (onsetsOf (manager.sequencer.robotChordsState.get()), (Onsets { { 0, 32 } }));
        EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), c.index);
    }
}

TEST_F (RhythmicPresetsPanel, ClickingTheLitRandomPresetAgainRollsAgain)
{
    manager.sequencer.steps.set (64, BWWriteFlags::notify);
    manager.sequencer.chordsCount.set (8, BWWriteFlags::notify);
    // Fixed seed, so the first roll is reproducible.
    threadRandom().setSeed (42);
    panel->presetButtons[0].triggerClick();
    uitest::flushMessages();
    ASSERT_EQ (litButton(), 0);
    const auto first = onsetsOf (manager.sequencer.robotChordsState.get());
    const auto history = manager.undoManager.getNumHistoryEntries();

    // A second click on the button already lit must roll a new rhythm, not be ignored.
    panel->presetButtons[0].triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (litButton(), 0);
    EXPECT_NE (onsetsOf (manager.sequencer.robotChordsState.get()), first);
    // The expected count stops at ten, so the check still holds when the history is already at
    // that size.
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), juce::jmin<size_t> (history + 1, 10));
}

TEST_F (RhythmicPresetsPanel, DeletingKeepsTheSamePresetSelectedAndLeavesTheRobotListAlone)
{
    struct Case
    {
        // `selected` is the index before, `row` the user row deleted, and `after` the index
        // expected.
        int selected, row, after;
    };
    // For example, {20, 0, 19}: deleting row 0 moves the selected preset from row 2 to row 1. {19,
    // 1, 0} deletes the selected preset itself and falls back to index 0. {5, 0, 5} shows that a
    // factory selection is untouched.
    const Case cases[] = { { 19, 1, 0 }, { 20, 0, 19 }, { 19, 2, 19 }, { 5, 0, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selected) + " minus row " + juce::String (c.row));
        // The store is emptied for each case so every case starts from A, B and C.
        store().storeUserPresets ({});
        addUserPresets ({ "A", "B", "C" });
        manager.sequencer.rhythmicPreset.set (c.selected, BWWriteFlags::notify);
        manager.sequencer.robotChordsState.set (chordsAt ({ { 0, 32 } }), BWWriteFlags::notify);
        // The name is kept to prove that the index now points at the same preset after rows shift.
        const auto selectedName = store().getPreset (c.selected).name;
        const auto history = manager.undoManager.getNumHistoryEntries();

        model().deletePreset (c.row);

        EXPECT_EQ (manager.sequencer.rhythmicPreset.get(), c.after);
        // When the index falls back to 0, the selected preset is gone and there is no name to
        // compare.
        if (c.after != 0)
        {
            EXPECT_EQ (store().getPreset (c.after).name, selectedName);
        }
        EXPECT_EQ (litButton(), c.after < 18 ? c.after : -1);
        EXPECT_EQ (panel->presetList->getNumSelectedRows(), c.after >= 18 ? 1 : 0);
        if (c.after >= 18)
        {
            EXPECT_TRUE (panel->presetList->isRowSelected (c.after - 18));
        }
        EXPECT_EQ (onsetsOf (manager.sequencer.robotChordsState.get()), (Onsets { { 0, 32 } }));
        // Deleting adds no undo entry.
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history);
        EXPECT_EQ (store().copyUserPresets().size(), 2u);

        BWPresetsManager reread (manager);
        EXPECT_EQ (reread.copyUserPresets(), store().copyUserPresets());
    }

    // A row that does not exist deletes nothing.
    model().deletePreset (7);
    // A negative row deletes nothing either.
    model().deletePreset (-1);
    EXPECT_EQ (store().copyUserPresets().size(), 2u);
}

TEST_F (RhythmicPresetsPanel, ShowSelectedPresetLightsAButtonOrSelectsARow)
{
    addUserPresets ({ "A", "B" });
    struct Case
    {
        int index, lit, row;
    };
    // Indices 0 to 17 light a button; 18 and 19 select rows. Index 20 is past the two user
    // presets, and it selects nothing, as do 500 and -3.
    for (const auto c : { Case { 0, 0, -1 }, Case { 17, 17, -1 }, Case { 18, -1, 0 }, Case { 19, -1, 1 },
                          Case { 20, -1, -1 }, Case { 500, -1, -1 }, Case { -3, -1, -1 } })
    {
        SCOPED_TRACE (c.index);
        panel->showSelectedPreset (c.index);
        EXPECT_EQ (litButton(), c.lit);
        EXPECT_EQ (panel->presetList->getSelectedRow(), c.row);
    }
}

//==============================================================================
TEST (RhythmicPresetsLayout, PartsSitInSharesOfThePanel)
{
    // The expected rectangles and row height for a 1013 by 287 panel.
    const auto l = BWRhythmicPresetsLayout::computePanelLayout (1013, 287);
    EXPECT_EQ (l.nameEditor, juce::Rectangle<int> (551, 118, 161, 30));
    EXPECT_EQ (l.saveButton, juce::Rectangle<int> (551, 160, 161, 30));
    EXPECT_EQ (l.list, juce::Rectangle<int> (754, 7, 252, 273));
    EXPECT_EQ (l.rowHeight, 27);
    EXPECT_NEAR (l.gridArea.getX(), 7.175f, 0.001f);
    EXPECT_NEAR (l.gridArea.getY(), 7.175f, 0.001f);
    EXPECT_NEAR (l.gridArea.getWidth(), 497.33f, 0.01f);
    EXPECT_NEAR (l.gridArea.getHeight(), 272.65f, 0.01f);

    // A zero-size panel gives empty rectangles but a row height of at least 1.
    const auto empty = BWRhythmicPresetsLayout::computePanelLayout (0, 0);
    EXPECT_TRUE (empty.nameEditor.isEmpty());
    EXPECT_EQ (empty.rowHeight, 1);

    // Cells are one-based column and row in a three-column grid: index i sits at column i % 3 + 1
    // and row i / 3 + 1. For example, 17 gives (3, 6).
    EXPECT_EQ (BWRhythmicPresetsLayout::presetCell (0), juce::Point<int> (1, 1));
    EXPECT_EQ (BWRhythmicPresetsLayout::presetCell (2), juce::Point<int> (3, 1));
    EXPECT_EQ (BWRhythmicPresetsLayout::presetCell (8), juce::Point<int> (3, 3));
    EXPECT_EQ (BWRhythmicPresetsLayout::presetCell (17), juce::Point<int> (3, 6));

    // The remove button of a 252 by 27 row item; the name area ends before it.
    EXPECT_EQ (padItemRemoveBounds (252, 27), juce::Rectangle<int> (210, 4, 20, 20));
    const auto name = padItemNameArea (252, 27);
    EXPECT_FLOAT_EQ (name.getX(), 27.0f);
    EXPECT_FLOAT_EQ (name.getRight(), 196.5f);
    // A row too narrow for a name gets an empty name area.
    EXPECT_TRUE (padItemNameArea (10, 27).isEmpty());
}

TEST_F (RhythmicPresetsPanel, TheLivePanelPlacesItsChildren)
{
    // The live bounds equal the `computePanelLayout` results for 1013 by 287 above.
    EXPECT_EQ (panel->nameEditor->getBounds(), juce::Rectangle<int> (551, 118, 161, 30));
    EXPECT_EQ (panel->saveButton->getBounds(), juce::Rectangle<int> (551, 160, 161, 30));
    EXPECT_EQ (panel->presetList->getBounds(), juce::Rectangle<int> (754, 7, 252, 273));
    EXPECT_EQ (panel->presetList->getRowHeight(), 27);
    EXPECT_EQ (panel->saveButton->getButtonText(), "SAVE");
    // Each factory button shows the name of the built-in preset at its index.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (panel->presetButtons[(size_t) i].getButtonText(), builtInRhythmicPresets[(size_t) i].name);

    // Row by row: POP #2 (8) sits right of POP #1 (7) in the third row.
    const auto b7 = panel->presetButtons[7].getBounds(), b8 = panel->presetButtons[8].getBounds();
    EXPECT_EQ (b7.getY(), b8.getY());
    EXPECT_LT (b7.getRight(), b8.getX());
}

TEST_F (RhythmicPresetsPanel, PaintProbes)
{
    addUserPresets ({ "ONE", "TWO", "THREE" });
    manager.sequencer.rhythmicPreset.set (19, BWWriteFlags::notify);
    auto picture = uitest::snapshot (*panel);

    EXPECT_TRUE (uitest::pixelIs (picture, 3, 143, palette[11]));
    EXPECT_TRUE (uitest::regionContains (picture, { 540, 80, 180, 35 }, palette[33], 12)); // SAVE NEW PRESET..
    EXPECT_TRUE (uitest::pixelIs (picture, 556, 175, palette[43])); // SAVE, up
    // Selected user row 1, index 19, is drawn in one palette colour and never in the unselected
    // row's colour.
    EXPECT_TRUE (uitest::regionContains (picture, { 754, 34, 200, 27 }, palette[25], 16)); // selected row 1
    EXPECT_FALSE (uitest::regionContains (picture, { 754, 34, 200, 27 }, palette[32], 16));
    EXPECT_TRUE (uitest::regionContains (picture, { 754, 7, 200, 27 }, palette[32], 16));  // row 0

    // Selecting factory preset 8 lights its button; button 7 stays unlit.
    manager.sequencer.rhythmicPreset.set (8, BWWriteFlags::notify);
    picture = uitest::snapshot (*panel);
    const auto lit = panel->presetButtons[8].getBounds(), unlit = panel->presetButtons[7].getBounds();
    EXPECT_TRUE (uitest::pixelIs (picture, lit.getX() + 8, lit.getBottom() - 8, palette[11]));
    EXPECT_TRUE (uitest::pixelIs (picture, unlit.getX() + 8, unlit.getBottom() - 8, palette[43]));

    // SAVE lights while pressed; hovering changes nothing.
    panel->saveButton->setState (juce::Button::buttonOver);
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (*panel), 556, 175, palette[43]));
    panel->saveButton->setState (juce::Button::buttonDown);
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (*panel), 556, 175, palette[25]));
    panel->saveButton->setState (juce::Button::buttonNormal);

    // Disabled, the panel draws palette colour 11 at alpha 0xcc over the enabled picture, matched
    // within a tolerance of 3.
    panel->setEnabled (false);
    const auto veiled = uitest::snapshot (*panel);
    const auto under = picture.getPixelAt (556, 175);
    EXPECT_TRUE (uitest::pixelIs (veiled, 556, 175, under.overlaidWith (palette[11].withAlpha ((juce::uint8) 0xcc)), 3));
}

TEST_F (RhythmicPresetsPanel, Screenshot)
{
    // The blank name shows how an empty-looking row is drawn.
    addUserPresets ({ "GROOVE", "HALF TIME", "SYNCOPE", "  ", "BROKEN BEAT" });
    manager.sequencer.rhythmicPreset.set (20, BWWriteFlags::notify);
    panel->nameEditor->setText ("NEW BEAT", false);
    uitest::ContactSheet sheet (juce::Colours::black, 1);
    sheet.add ("user preset 2 selected, a name typed", uitest::snapshot (*panel));
    manager.sequencer.rhythmicPreset.set (8, BWWriteFlags::notify);
    sheet.add ("POP #2 lit", uitest::snapshot (*panel));
    // The sheet holds both states and must be written to a file.
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "rhythmic_presets.png").existsAsFile());
}
} // namespace
} // namespace panels_rhythmic_presets_test
