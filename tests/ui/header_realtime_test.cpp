#include "UiHarness.h"

#include "PlayingBlocks.h"
#include "plugin/BWManager.h"
#include "ui/shell/BWHeaderPanel.h"

#include <gtest/gtest.h>

// RESET, Undo and Redo rewrite the sequences on the message thread while the audio thread
// plays them: the blocks never allocate and no note is left sounding.

TEST (HeaderRealtime, ResetUndoAndRedoWhilePlayingDoNotAllocateOrHangNotes)
{
    uitest::ModelFixture model;
    auto& m = model.manager();
    uitest::PlayingBlocks blocks (model.processor(), 256, 240.0);

    BWChordList list;
    for (int i = 0; i < 8; ++i)
    {
        BWChord chord;
        chord.firstStep = (std::uint8_t) (i * 4);
        chord.steps = 4;
        chord.mode = i % 2 == 0 ? BWChordMode::arpeggiator : BWChordMode::timing;
        for (auto& voice : chord.inversions)
            voice.enabled = 1;
        list.push_back (chord);
    }
    m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    m.sequencer.humanChordsState.set (list, BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    BWHeaderPanel header (m, nullptr);

    blocks.start();

    for (int round = 0; round < 30; ++round)
    {
        header.resetButton.triggerClick();
        uitest::flushMessages();
        header.buttonClicked (&header.undoButton);
        uitest::flushMessages();
        header.buttonClicked (&header.redoButton);
        uitest::flushMessages();
        header.buttonClicked (&header.undoButton);
    }
    EXPECT_EQ (blocks.stopThread(), 0u);

    // Stop, then let the blocks end what is still sounding.
    blocks.stopTransport();
    uitest::flushMessages();

    EXPECT_GT (blocks.receiver.noteOns, 0) << "the sequences played";
    EXPECT_TRUE (blocks.receiver.silent()) << blocks.receiver.describe() << " still sounds";
}
