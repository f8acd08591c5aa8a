/*
 * Edits the chord lists from the message thread while a RealtimePlayer runs the processor. Inside
 * playWhile, each test repeats picks, dice, slider drags or mode clicks together with undo and
 * redo. It expects the audio side to allocate nothing, and, after stopAndDrain, expects notes to
 * have been played with none left sounding. playableList supplies the chords those tests load and
 * play.
 */
#include "UiHarness.h"

#include "RealtimePlayer.h"
#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWArpTimeEditor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/chord_editor/BWVoiceValueTabs.h"

#include <gtest/gtest.h>

namespace chord_editor_realtime_test
{

// Edits of the chord editor rewrite the chord lists on the message thread while the audio
// thread plays them: the blocks never allocate and no note is left sounding.

namespace
{
// Eight four-step timing chords at steps 0, 4, …, 28 and notes 48 to 55, with every voice enabled.
BWChordList playableList()
{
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
    return list;
}
} // namespace

TEST (ChordEditorRealtime, PicksDiceUndoAndRedoWhilePlayingDoNotAllocateOrHangNotes)
{
    uitest::ModelFixture model;
    auto& m = model.manager();
    uitest::RealtimePlayer player (model.processor());

    m.sequencer.robotChordsState.set (playableList(), BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    BWChordEditorPanel panel (m);
    panel.setSize (1024, 305);

    // playWhile runs the edits during playback and returns the number of allocations it counted.
    const auto allocations = player.playWhile ([&]
    {
        for (int round = 0; round < 30; ++round)
        {
            // Multiplying by 7 spreads the thirty picks over the scale list.
            panel.scaleComboBox.selectedIndex = (round * 7) % numScales;
            panel.checkableSelectionChanged (&panel.scaleComboBox);
            // Flushes between edits so queued updates are delivered while playback continues.
            uitest::flushMessages();
            panel.buttonClicked (&panel.chordDiceButton);
            panel.buttonClicked (&panel.scaleDiceButton);
            uitest::flushMessages();
            m.undoManager.undo();
            uitest::flushMessages();
            // A redo followed by an undo runs both directions back to back.
            m.undoManager.redo();
            m.undoManager.undo();
        }
    });
    EXPECT_EQ (allocations, 0u);

    // Playback is stopped and drained before checking that every note was released.
    player.stopAndDrain();

    EXPECT_GT (player.receiver.noteOns, 0) << "the robot list played";
    EXPECT_TRUE (player.receiver.silent()) << player.receiver.describe() << " still sounds";
}

TEST (ChordEditorRealtime, VoiceSliderDragsOfASelectedRobotChordAndUndoDoNotAllocateOrHangNotes)
{
    uitest::ModelFixture model;
    auto& m = model.manager();
    uitest::RealtimePlayer player (model.processor());
    m.sequencer.robotChordsState.set (playableList(), BWWriteFlags::notify);
    m.sequencer.humanChordsState.set (playableList(), BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);
    // Robot chord 2 is selected, so the velocity tab's slider edits that chord.
    m.dice.adapter.selectRobotChord (2);

    BWVelocityEditor tab (m.dice);
    tab.setSize (329, 192);
    auto& slider = *tab.voiceSliders[4];

    const auto allocations = player.playWhile ([&]
    {
        for (int round = 0; round < 30; ++round)
        {
            uitest::DirectMouse mouse (slider);
            // Presses near the left of the slider and drags right in 40 px steps before releasing.
            mouse.press ({ 10.0f, 5.0f });
            for (int x = 20; x < slider.getWidth(); x += 40)
                mouse.dragTo ({ (float) x, 5.0f });
            mouse.release();
            uitest::flushMessages();
            m.undoManager.undo();
            uitest::flushMessages();
        }
    });
    EXPECT_EQ (allocations, 0u);

    player.stopAndDrain();

    EXPECT_GT (player.receiver.noteOns, 0) << "the lists played";
    EXPECT_TRUE (player.receiver.silent()) << player.receiver.describe() << " still sounds";
}

TEST (ChordEditorRealtime, ChordModeSwitchesSyncAndUndoWhileArpeggiatedChordsPlayDoNotAllocateOrHangNotes)
{
    uitest::ModelFixture model;
    auto& m = model.manager();
    uitest::RealtimePlayer player (model.processor());

    // Arpeggiated chords between freely timed ones.
    auto list = playableList();
    // Every even chord becomes arpeggiated, cycling through the modes; the odd chords stay in
    // timing mode.
    for (std::size_t i = 0; i < list.size(); i += 2)
    {
        list[i].mode = BWChordMode::arpeggiator;
        list[i].arpeggiatorMode = (BWArpeggiatorMode) (i % numArpeggiatorModes);
        list[i].arpeggiatorNoteLength = BWNoteLength::sixteenth;
        list[i].arpeggiatorSwing = 40;
    }
    // Chord 3 is locked, so the mode switches also meet a locked chord.
    list[3].lock = 1;
    m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    BWArpTimeEditor tab (m.dice);
    tab.setSize (348, 192);
    const auto click = [] (juce::Component& c) { uitest::DirectMouse (c).click (c.getLocalBounds().getCentre().toFloat()); };

    const auto allocations = player.playWhile ([&]
    {
        for (int round = 0; round < 30; ++round)
        {
            click (tab.arpTimeSwitch->getSegment (0));
            uitest::flushMessages();
            // The sync switch is clicked when shown; otherwise a mode button chosen by the round
            // number.
            if (tab.syncSwitch->isVisible())
                click (*tab.syncSwitch);
            else
                click (tab.arpEditor->modeButtons[(std::size_t) (round % numArpeggiatorModes)]->modeButton);
            uitest::flushMessages();
            m.undoManager.undo();
            uitest::flushMessages();
            m.undoManager.redo();
            m.undoManager.undo();
            uitest::flushMessages();
        }
    });
    EXPECT_EQ (allocations, 0u);

    player.stopAndDrain();

    EXPECT_GT (player.receiver.noteOns, 0) << "the robot list played";
    EXPECT_TRUE (player.receiver.silent()) << player.receiver.describe() << " still sounds";
}
} // namespace chord_editor_realtime_test
