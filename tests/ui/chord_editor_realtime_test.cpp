#include "UiHarness.h"

#include "RealtimePlayer.h"
#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"

#include <gtest/gtest.h>

// Scale picks, small dice, undo and redo rewrite the robot list on the message thread while
// the audio thread plays it: the blocks never allocate and no note is left sounding.

TEST (ChordEditorRealtime, PicksDiceUndoAndRedoWhilePlayingDoNotAllocateOrHangNotes)
{
    uitest::ModelFixture model;
    auto& m = model.manager();
    uitest::RealtimePlayer player (model.processor());

    BWChordList list;
    for (int i = 0; i < 8; ++i)
    {
        BWChord chord;
        chord.firstStep = (std::uint8_t) (i * 4);
        chord.steps = 4;
        chord.note = (std::uint8_t) (48 + i);
        chord.mode = BWChordMode::timing;
        for (auto& voice : chord.inversions)
            voice.enabled = 1;
        list.push_back (chord);
    }
    m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    BWChordEditorPanel panel (m);
    panel.setSize (1024, 305);

    const auto allocations = player.playWhile ([&]
    {
        for (int round = 0; round < 30; ++round)
        {
            panel.scaleComboBox.selectedIndex = (round * 7) % numScales;
            panel.checkableSelectionChanged (&panel.scaleComboBox);
            uitest::flushMessages();
            panel.buttonClicked (&panel.chordDiceButton);
            panel.buttonClicked (&panel.scaleDiceButton);
            uitest::flushMessages();
            m.undoManager.undo();
            uitest::flushMessages();
            m.undoManager.redo();
            m.undoManager.undo();
        }
    });
    EXPECT_EQ (allocations, 0u);

    player.stopAndDrain();

    EXPECT_GT (player.receiver.noteOns, 0) << "the robot list played";
    EXPECT_TRUE (player.receiver.silent()) << player.receiver.describe() << " still sounds";
}
