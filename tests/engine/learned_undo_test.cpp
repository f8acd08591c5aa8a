// Learned dice on the audio thread: each learned action is one undo step that restores the
// whole roll, and the history before it survives.

#include "MidiInputRig.h"

#include <gtest/gtest.h>

namespace learned_undo_test
{

using namespace midiinput;

namespace
{
// Delivers what the audio thread's rolls left for the message thread: the undo snapshots and
// the mirrors' write-back into the dice.
void deliverMirrors (BWManager& m)
{
    auto& a = m.dice.adapter;
    a.handlePendingRequests();
    a.velocities.timerCallback();
    a.inversions.timerCallback();
    a.timings.timerCallback();
    a.syncTimings.timerCallback();
    a.arpeggiatorMode.timerCallback();
}
} // namespace

TEST (LearnedUndo, EachLearnedRollIsOneStepAndEarlierHistorySurvives)
{
    MidiInputRig rig;
    auto& m = rig.m;
    auto& d = m.dice;
    auto& undo = m.undoManager;

    BWVoiceInts loud;
    loud.fill (100);
    d.velocities.set (loud, BWWriteFlags::notify);
    d.velocityRange.set ({ 0, 60 }, BWWriteFlags::notify);
    d.adapter.refresh();

    // Two edits of the user's before the learned rolls.
    const int rootBefore = d.root.get();
    const int chordBefore = d.chord.get();
    d.root.set (rootBefore == 5 ? 6 : 5, BWWriteFlags::recordAndNotify);
    d.chord.set (chordBefore == 7 ? 8 : 7, BWWriteFlags::recordAndNotify);
    ASSERT_EQ (undo.getNumHistoryEntries(), 2u);

    struct Case
    {
        const char* name;
        int controller;
    };

    for (const Case& c : { Case { "velocity dice", ccVelocityDice }, Case { "global dice", ccGlobalDice } })
    {
        const auto before = d.velocities.get();
        const auto entries = undo.getNumHistoryEntries();

        rig.cc (c.controller, 127);
        rig.block();
        deliverMirrors (m);
        ASSERT_NE (d.velocities.get(), before) << c.name;
        EXPECT_EQ (undo.getNumHistoryEntries(), entries + 1) << c.name;

        undo.undo();
        EXPECT_EQ (d.velocities.get(), before) << c.name << ": one undo restores the whole roll";
        EXPECT_EQ (undo.getNumHistoryEntries(), entries) << c.name;
        EXPECT_TRUE (undo.canUndo.get());
        EXPECT_TRUE (undo.canRedo.get());
    }

    undo.undo();
    undo.undo();
    EXPECT_EQ (d.chord.get(), chordBefore);
    EXPECT_EQ (d.root.get(), rootBefore);
    EXPECT_FALSE (undo.canUndo.get());
}

// A learned setting that changes no undoable value records nothing.
TEST (LearnedUndo, LearnedSettingsAndPadsRecordNothing)
{
    MidiInputRig rig;
    auto& undo = rig.m.undoManager;

    rig.cc (ccInfinityOnOff, 127);
    rig.cc (ccSequencerSteps, 40, 1);
    rig.cc (ccOctaveTranspose, 100, 2);
    rig.block();

    EXPECT_EQ (undo.getNumHistoryEntries(), 0u);
}
} // namespace learned_undo_test
