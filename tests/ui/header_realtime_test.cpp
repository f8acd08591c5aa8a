/*
 * Runs the header's RESET, Undo and Redo handlers on the message thread while a realtime player
 * drives the processor, then checks that the audio side allocated nothing and that every note it
 * started was stopped. Both chord lists hold eight four-step chords that alternate arpeggiator and
 * timing modes, with every inversion enabled, so the sequencer has notes to play throughout.
 */
#include "UiHarness.h"

#include "RealtimePlayer.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/shell/BWHeaderPanel.h"

#include <gtest/gtest.h>

namespace header_realtime_test
{

// RESET, Undo and Redo rewrite the sequences on the message thread while the audio thread
// plays them: the blocks never allocate and no note is left sounding.

TEST (HeaderRealtime, ResetUndoAndRedoWhilePlayingDoNotAllocateOrHangNotes)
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
        chord.mode = i % 2 == 0 ? BWChordMode::arpeggiator : BWChordMode::timing;
        for (auto& voice : chord.inversions)
            voice.enabled = 1;
        list.push_back (chord);
    }
    m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    m.sequencer.humanChordsState.set (list, BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    BWHeaderPanel header (m, nullptr);

    // The count that playWhile returns is compared with zero below. Flushing messages between
    // clicks lets each handler's notifications land before the next one writes.
    const auto allocations = player.playWhile ([&]
    {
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
    });
    EXPECT_EQ (allocations, 0u);

    // Stopping and draining comes before the receiver checks so no later block can change the
    // tally.
    player.stopAndDrain();

    EXPECT_GT (player.receiver.noteOns, 0) << "the sequences played";
    EXPECT_TRUE (player.receiver.silent()) << player.receiver.describe() << " still sounds";
}
} // namespace header_realtime_test
