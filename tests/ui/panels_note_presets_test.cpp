/*
 * Exercises the note presets panel and its layout helpers without a window. It covers the static
 * preset tables and what applying a preset writes to the sequencer and the undo history. It also
 * checks how the preset buttons follow the stored index, how entries relabel when the key changes,
 * the randomised state, the entry grid chooser and the painted result. Fixture tests share the
 * model from notepresetstest::Fixture and set it with setProgression and setRobotNotes. The plain
 * TEST cases call the free functions and BWNotePresetsLayout directly.
 */
#include "NotePresetsTestSupport.h"

#include <gtest/gtest.h>

namespace panels_note_presets_test
{

// The note presets panel on a real model, offscreen: the factory presets, what a click on one
// does to the progression, the robot chords and the undo history, the entries' labels and
// layout, and what the panel paints.

namespace
{
// Empty subclass, so the fixture tests carry this suite's name.
struct NotePresetsPanel : notepresetstest::Fixture
{
};
using notepresetstest::listOf;

//==============================================================================
TEST (NotePresetsTable, EveryPresetsCaptionAndNotesComeFromItsDegrees)
{
    struct Row
    {
        const char* caption;
        std::vector<int> pitchClasses;
    };
    // Each caption names scale degrees, and its notes are their major-scale pitch classes: I 0, II
    // 2, III 4, IV 5, V 7, VI 9, VII 11.
    const Row table[18] = {
        { "I  VI  VII", { 0, 9, 11 } },          { "I  IV  VII", { 0, 5, 11 } },      { "I  III  VI  VII", { 0, 4, 9, 11 } },
        { "I  IV  V", { 0, 5, 7 } },             { "I  IV  V  VI", { 0, 5, 7, 9 } },  { "I  II  V", { 0, 2, 7 } },
        { "I  II  V  VI", { 0, 2, 7, 9 } },      { "I  III  IV  V", { 0, 4, 5, 7 } }, { "I  II  IV  V", { 0, 2, 5, 7 } },
        { "II  III  V  VI", { 2, 4, 7, 9 } },    { "I  III  V  VI", { 0, 4, 7, 9 } }, { "I  IV  VI", { 0, 5, 9 } },
        { "I  II  IV  VI", { 0, 2, 5, 9 } },     { "I  III  IV  VI", { 0, 4, 5, 9 } }, { "I  III  V  VII", { 0, 4, 7, 11 } },
        { "I  III  IV", { 0, 4, 5 } },           { "III  IV  V", { 4, 5, 7 } },       { "III  IV  V  VI", { 4, 5, 7, 9 } },
    };

    for (int i = 0; i < 18; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (notePresetCaption (i), juce::String (table[i].caption));
        std::vector<int> notes;
        // Reading the 12-entry note set from low to high gives the pitch classes in ascending
        // order, the form the table lists.
        for (int pc = 0; pc < 12; ++pc)
            if (notePresetNotes (i).test ((size_t) pc))
                notes.push_back (pc);
        EXPECT_EQ (notes, table[i].pitchClasses);
    }

    // Indices outside 0–17 give an empty caption and an empty note set.
    EXPECT_TRUE (notePresetCaption (18).isEmpty());
    EXPECT_TRUE (notePresetNotes (-1).none());
}

TEST_F (NotePresetsPanel, AClickOnAPresetReplacesTheProgressionAndRevoicesTheUnlockedRobotChords)
{
    for (int i = 0; i < 18; ++i)
    {
        SCOPED_TRACE (i);
        // The list starts as 7, 0, 7, 5 over the notes 0, 5, 7. Undo later has to bring back this
        // list and the stored preset 3.
        setProgression ({ 0, 5, 7 }, { 7, 0, 7, 5 });
        setRobotNotes ({ 61, 62, 63, 64, 65 }, 2); // chord 2 is locked
        const auto history = manager.undoManager.getNumHistoryEntries();

        clickPreset (i);

        std::vector<int> expected;
        for (int pc = 0; pc < 12; ++pc)
            if (notePresetNotes (i).test ((size_t) pc))
                expected.push_back (pc);
        EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), expected);
        EXPECT_EQ (manager.sequencer.noteProgression.get().notes, notePresetNotes (i));
        EXPECT_EQ (manager.sequencer.notePreset.get(), i);

        const auto robot = robotNotes();
        // Unlocked robot chord k takes 60 plus the k-th pitch of the new list, wrapping. For
        // preset 0 (0, 9, 11), chords 0, 1, 3 and 4 become 60, 69, 60 and 69, while locked chord 2
        // keeps 63.
        for (size_t k = 0; k < robot.size(); ++k)
            EXPECT_EQ (robot[k], k == 2 ? 63 : 60 + expected[k % expected.size()]) << k;

        // One step, restoring all three, and redone again.
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), juce::jmin<size_t> (history + 1, 10));
        // The history count is capped at 10, so once ten steps are stored, the click leaves the
        // count at 10 instead of adding one.
        manager.undoManager.undo();
        EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 7, 0, 7, 5 }));
        EXPECT_EQ (manager.sequencer.notePreset.get(), 3);
        EXPECT_EQ (robotNotes(), (std::vector<int> { 61, 62, 63, 64, 65 }));
        manager.undoManager.redo();
        EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), expected);
        EXPECT_EQ (manager.sequencer.notePreset.get(), i);
        // A final undo returns the model to the state setProgression made before the next
        // iteration.
        manager.undoManager.undo();
    }
}

TEST_F (NotePresetsPanel, ShowSelectedPresetLightsOneButtonOrNone)
{
    struct Case
    {
        int index, lit;
    };
    // Only indices 0–17 light a button, and exactly that one; -1, 18 and 200 light none.
    for (const auto c : { Case { 3, 3 }, Case { 0, 0 }, Case { 17, 17 }, Case { -1, -1 }, Case { 18, -1 }, Case { 200, -1 } })
    {
        panel->showSelectedPreset (c.index);
        for (int k = 0; k < 18; ++k)
            EXPECT_EQ (panel->presetButtons[(size_t) k].getToggleState(), k == c.lit) << c.index << " " << k;
    }

    // The stored index lights through the bind, out-of-range values included, and nothing is
    // written back.
    manager.sequencer.notePreset.set (250, BWWriteFlags::notify);
    for (auto& b : panel->presetButtons)
        EXPECT_FALSE (b.getToggleState());
    EXPECT_EQ (manager.sequencer.notePreset.get(), 250);
    // Setting an in-range value lights button 5 through the same bind.
    manager.sequencer.notePreset.set (5, BWWriteFlags::notify);
    EXPECT_TRUE (panel->presetButtons[5].getToggleState());
}

TEST_F (NotePresetsPanel, EntriesShowTheirNoteAndTheKeyItSoundsIn)
{
    setProgression ({ 0, 5, 7 }, { 0, 5, 7 });
    auto& container = panel->getContainer();
    ASSERT_EQ (container.getNumEntries(), 3);
    EXPECT_EQ (container.getEntry (0)->noteName, "C");
    EXPECT_EQ (container.getEntry (0)->keyName, "C");

    // noteName is the entry's own pitch; keyName shifts it by the dice root. With root 2, entry 0
    // (pitch 0) reads D and entry 2 (pitch 7) reads A.
    manager.dice.root.set (2, BWWriteFlags::notify);
    EXPECT_EQ (container.getEntry (0)->noteName, "C");
    EXPECT_EQ (container.getEntry (0)->keyName, "D");
    EXPECT_EQ (container.getEntry (2)->keyName, "A");

    // The other root value relabels too: set the root silently, then toggle it.
    manager.dice.root.set (11, BWWriteFlags::silent);
    manager.dice.absoluteChordRoot.set (true, BWWriteFlags::notify);
    // Root 11 only shows at the toggle: entry 1 is pitch 5, and 5 + 11 wraps to 4, which is E.
    EXPECT_EQ (container.getEntry (1)->keyName, "E");
    // With three entries only indices 0 to 2 exist; others give nullptr.
    EXPECT_EQ (container.getEntry (5), nullptr);
    EXPECT_EQ (container.getEntry (-1), nullptr);
}

TEST_F (NotePresetsPanel, RandomisedProgressionsDisableTheEntriesButNotThePresets)
{
    auto progression = manager.sequencer.noteProgression.get();
    progression.randomize = true;
    manager.sequencer.noteProgression.set (progression, BWWriteFlags::notify);

    // Setting randomize disables the container and shows a mask over exactly its bounds. The hint
    // area then no longer shows palette colour 49.
    EXPECT_FALSE (panel->getContainer().isEnabled());
    EXPECT_TRUE (panel->getMask().isVisible());
    EXPECT_EQ (panel->getMask().getBounds(), panel->getContainer().getBounds());
    EXPECT_FALSE (uitest::regionContains (uitest::snapshot (*panel), hintArea(), palette[49], 12));

    // Presets stay usable: preset 9 replaces the list with 2, 4, 7, 9 and leaves randomize set.
    clickPreset (9);
    EXPECT_EQ (listOf (manager.sequencer.noteProgression.get()), (std::vector<int> { 2, 4, 7, 9 }));
    EXPECT_TRUE (manager.sequencer.noteProgression.get().randomize);

    progression = manager.sequencer.noteProgression.get();
    progression.randomize = false;
    manager.sequencer.noteProgression.set (progression, BWWriteFlags::notify);
    // Clearing randomize reverses the container state, the mask and the hint.
    EXPECT_TRUE (panel->getContainer().isEnabled());
    EXPECT_FALSE (panel->getMask().isVisible());
    EXPECT_TRUE (uitest::regionContains (uitest::snapshot (*panel), hintArea(), palette[49], 12));
}

//==============================================================================
TEST (NotePresetsLayout, TheEntryGridIsTheFirstRowOfTheTableThatFits)
{
    // Area w × h, entry count, and the expected entries per row, entry side, gap and margin, each
    // compared within 0.01.
    struct Case
    {
        float w, h;
        int count, perRow;
        float side, gap, margin;
    };
    // At 500 × 200, counts 0 and 3 give the same five-per-row grid, while 32 entries need ten per
    // row at side 45. At 500 × 150 no row fits 32 entries, so perRow is 0. A 0 × 0 area gives all
    // zeros.
    const Case cases[] = {
        { 500, 200, 3, 5, 90.0f, 5.0f, 4.95f },
        { 500, 200, 12, 6, 73.3335f, 5.0f, 4.95f },
        { 500, 200, 32, 10, 45.0f, 2.5f, 2.475f },
        { 500, 150, 32, 0, 40.0f, 5.0f, 5.0f }, // none fits: margins of one whole gap
        { 479, 204, 32, 10, 43.11f, 2.395f, 2.371f },
        { 500, 200, 0, 5, 90.0f, 5.0f, 4.95f },
        { 0, 0, 3, 0, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + ", " + juce::String (c.count));
        const auto g = BWNotePresetsLayout::chooseEntryGrid (c.w, c.h, c.count);
        EXPECT_EQ (g.perRow, c.perRow);
        EXPECT_NEAR (g.side, c.side, 0.01f);
        EXPECT_NEAR (g.gap, c.gap, 0.01f);
        EXPECT_NEAR (g.margin, c.margin, 0.01f);
    }
}

TEST (NotePresetsLayout, PresetButtonsFillTheGridColumnByColumn)
{
    // Cells are 1-based (column, row) with six rows per column. Index i lands in column i / 6 + 1
    // and row i % 6 + 1, so 17 lands at (3, 6).
    EXPECT_EQ (BWNotePresetsLayout::presetCell (0), juce::Point<int> (1, 1));
    EXPECT_EQ (BWNotePresetsLayout::presetCell (5), juce::Point<int> (1, 6));
    EXPECT_EQ (BWNotePresetsLayout::presetCell (6), juce::Point<int> (2, 1));
    EXPECT_EQ (BWNotePresetsLayout::presetCell (17), juce::Point<int> (3, 6));

    // At its size in the 1024 × 768 editor the entries' container is 479 × 204.
    const auto l = BWNotePresetsLayout::computePanelLayout (1013, 287);
    EXPECT_EQ (l.container.getWidth(), 479);
    EXPECT_EQ (l.container.getHeight(), 204);
}

TEST_F (NotePresetsPanel, TheLiveContainerLaysThirtyTwoEntriesTenToARow)
{
    // Thirty-two entries at the 479 px width, the same size as the 479 × 204 row of the grid
    // table, which expects ten per row.
    setProgression ({ 0 }, std::vector<int> (32, 0));
    auto& container = panel->getContainer();
    ASSERT_EQ (container.getBounds().getWidth(), 479);
    ASSERT_EQ (container.getNumEntries(), 32);
    const int firstRowY = container.getEntry (0)->getY();
    int inFirstRow = 0;
    for (int i = 0; i < 32; ++i)
        inFirstRow += container.getEntry (i)->getY() == firstRowY ? 1 : 0;
    EXPECT_EQ (inFirstRow, 10);
    EXPECT_GT (container.getEntry (10)->getY(), firstRowY);
}

TEST_F (NotePresetsPanel, PaintShowsThePanelTheBoxTheEntriesAndTheButtons)
{
    setProgression ({ 0, 5, 7 }, { 0, 5, 7 });
    manager.sequencer.notePreset.set (3, BWWriteFlags::notify);
    const auto picture = uitest::snapshot (*panel);

    EXPECT_TRUE (uitest::pixelIs (picture, 3, 143, palette[11]));  // the frame
    EXPECT_TRUE (uitest::pixelIs (picture, 12, 30, palette[43]));  // the inner box

    // Entry bounds are relative to the container, so the container's position is added to reach
    // panel coordinates.
    const auto entry = panel->getContainer().getEntry (0)->getBounds() + panel->getContainer().getPosition();
    EXPECT_TRUE (uitest::pixelIs (picture, entry.getX() + 4, entry.getBottom() - 10, palette[4]));

    // Lit button 3 and unlit button 4 differ in the fill sampled below their centre and in which
    // palette colour their region holds.
    const auto lit = panel->presetButtons[3].getBounds();
    EXPECT_TRUE (uitest::pixelIs (picture, lit.getX() + 8, lit.getCentreY() + lit.getHeight() / 4, palette[43]));
    EXPECT_TRUE (uitest::regionContains (picture, lit, palette[32], 16));

    const auto unlit = panel->presetButtons[4].getBounds();
    EXPECT_TRUE (uitest::pixelIs (picture, unlit.getX() + 8, unlit.getCentreY() + unlit.getHeight() / 4, palette[4]));
    EXPECT_TRUE (uitest::regionContains (picture, unlit, palette[33], 16));
    EXPECT_FALSE (uitest::regionContains (picture, unlit, palette[32], 16));

    // The lit button's outline runs from light violet at its left to deep violet at its right.
    const auto big = panel->createComponentSnapshot (lit, true, 4.0f);
    // t is the extra band width in snapshot pixels. It grows with the 4× scale and the button's
    // height.
    const int t = juce::roundToInt (4.0f * 0.04f * (float) lit.getHeight() * 0.1f);
    EXPECT_TRUE (uitest::regionContains (big, { 0, big.getHeight() / 2 - 4, 4 + t, 8 }, palette[46], 20));
    EXPECT_TRUE (uitest::regionContains (big, { big.getWidth() - 4 - t, big.getHeight() / 2 - 4, 4 + t, 8 }, palette[45], 20));

    // Disabled: a veil in palette 11 at alpha 0xcc over everything.
    panel->setEnabled (false);
    const auto veiled = uitest::snapshot (*panel);
    // The veiled pixel is compared to the enabled picture's pixel overlaid with the veil colour,
    // within a tolerance of 3.
    const auto under = picture.getPixelAt (12, 30);
    EXPECT_TRUE (uitest::pixelIs (veiled, 12, 30, under.overlaidWith (palette[11].withAlpha ((juce::uint8) 0xcc)), 3));
}

TEST_F (NotePresetsPanel, Screenshots)
{
    // Writes a PNG in key D with preset 3 lit, then a sheet of the randomised and the disabled
    // panel. Each file must exist afterwards.
    manager.dice.root.set (2, BWWriteFlags::notify);
    setProgression ({ 0, 5, 7 }, { 0, 5, 7 });
    manager.sequencer.notePreset.set (3, BWWriteFlags::notify);
    EXPECT_TRUE (uitest::writeScreenshot (uitest::snapshot (*panel), "note_presets_3.png").existsAsFile());

    auto progression = manager.sequencer.noteProgression.get();
    progression.randomize = true;
    manager.sequencer.noteProgression.set (progression, BWWriteFlags::notify);
    uitest::ContactSheet sheet (juce::Colours::black, 2);
    sheet.add ("randomised", uitest::snapshot (*panel));
    panel->setEnabled (false);
    sheet.add ("disabled", uitest::snapshot (*panel));
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "note_presets_randomised.png").existsAsFile());
}
} // namespace
} // namespace panels_note_presets_test
