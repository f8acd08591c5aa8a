// Learned controllers and notes: scaled settings, dice thresholds, the input channel, the
// Sequencer Dice and the fast-slot loads.

#include "MidiInputRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace midi_input_test
{

using namespace midiinput;

// Each case sends one controller value at sample 10, runs a block and reads the target. The table
// runs Steps 0→1, 64→32, 127→64; Infinity 0→1, 9→2, 64→8, 127→16; Octave 0→-2, 1 to 31→-1, 32 to
// 95→0, 96 to 126→1, 127→2.
TEST (MidiInputTargets, ScaledControllersFollowTheirTable)
{
    MidiInputRig rig;
    auto& s = rig.m.sequencer;

    struct Case
    {
        const char* target;
        int controller;
        int value;
        int expected;
        std::function<int()> read;
    };

    // The readers capture the sequencer by reference, so each one returns the value as it stands
    // after its block.
    const std::function<int()> infinityCycles = [&] { return s.infinityCycles.get(); };
    const std::function<int()> steps = [&] { return s.steps.get(); };
    const std::function<int()> noteLength = [&] { return (int) s.noteLength.get(); };
    const std::function<int()> octave = [&] { return s.globalOctave.get(); };

    const Case cases[] {
        { "Infinity Steps", ccInfinitySteps, 0, 1, infinityCycles },
        { "Infinity Steps", ccInfinitySteps, 9, 2, infinityCycles },
        { "Infinity Steps", ccInfinitySteps, 64, 8, infinityCycles },
        { "Infinity Steps", ccInfinitySteps, 127, 16, infinityCycles },
        { "Sequencer Steps", ccSequencerSteps, 0, 1, steps },
        { "Sequencer Steps", ccSequencerSteps, 8, 4, steps },
        { "Sequencer Steps", ccSequencerSteps, 64, 32, steps },
        { "Sequencer Steps", ccSequencerSteps, 117, 59, steps },
        { "Sequencer Steps", ccSequencerSteps, 127, 64, steps },
        { "Quantization", ccQuantization, 64, 5, noteLength },
        { "Quantization", ccQuantization, 127, 11, noteLength },
        { "Octave Transpose", ccOctaveTranspose, 0, -2, octave },
        { "Octave Transpose", ccOctaveTranspose, 1, -1, octave },
        { "Octave Transpose", ccOctaveTranspose, 31, -1, octave },
        { "Octave Transpose", ccOctaveTranspose, 32, 0, octave },
        { "Octave Transpose", ccOctaveTranspose, 95, 0, octave },
        { "Octave Transpose", ccOctaveTranspose, 96, 1, octave },
        { "Octave Transpose", ccOctaveTranspose, 126, 1, octave },
        { "Octave Transpose", ccOctaveTranspose, 127, 2, octave },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.target) + " " + std::to_string (c.value));
        rig.cc (c.controller, c.value, 10);
        rig.block();
        EXPECT_EQ (c.read(), c.expected);
        // The controller is consumed.
        EXPECT_TRUE (eventsOf (rig.output).empty());
    }

    // None of the scaled settings written from MIDI leaves an undo entry.
    EXPECT_EQ (rig.m.undoManager.getNumHistoryEntries(), 0u);
}

TEST (MidiInputTargets, AnUnchangedSettingIsNeitherWrittenNorNotified)
{
    MidiInputRig rig;
    auto& steps = rig.m.sequencer.steps;
    // Steps starts at 32. The timer call leaves notified reading true before the test begins.
    ASSERT_EQ (steps.get(), 32);
    steps.timerCallback(); // nothing pending

    // Value 64 scales to 32, the value already held, so notified stays true: nothing is pending.
    rig.cc (ccSequencerSteps, 64); // gives 32, the current value
    rig.block();
    EXPECT_TRUE (steps.notified.load());

    rig.cc (ccSequencerSteps, 65);
    rig.block();
    // Value 65 scales to 33, a real change. notified then reads false until the value's timer
    // runs.
    EXPECT_EQ (steps.get(), 33);
    EXPECT_FALSE (steps.notified.load()); // delivered by the value's timer
}

TEST (MidiInputTargets, DiceAndSwitchesFireOnlyAtTheirThresholds)
{
    struct Case
    {
        const char* target;
        int controller;
        std::function<void (MidiInputRig&)> prepare;
        std::function<bool (MidiInputRig&)> fired;
    };

    // The rolls' undo snapshots are recorded when the message thread serves them.
    const auto historyGrew = [] (MidiInputRig& rig)
    {
        rig.m.dice.adapter.handlePendingRequests();
        return rig.m.undoManager.getNumHistoryEntries() > 0;
    };

    const Case cases[] {
        { "Global Dice", ccGlobalDice, [] (MidiInputRig&) {}, historyGrew },
        { "Inversions Dice", ccInversionsDice, [] (MidiInputRig&) {}, historyGrew },
        { "Velocity Dice", ccVelocityDice,
          [] (MidiInputRig& rig) { rig.m.dice.velocityRange.set ({ 50, 50 }, BWWriteFlags::notify); },
          [] (MidiInputRig& rig) { return rig.m.dice.adapter.velocities.get() == BWVoiceInts { 50, 50, 50, 50, 50 }; } },
        { "Timing Dice", ccTimingDice,
          [] (MidiInputRig& rig) { rig.m.dice.timingRange.set ({ 7, 7 }, BWWriteFlags::notify); },
          [] (MidiInputRig& rig) { return rig.m.dice.adapter.timings.get() == BWVoiceInts { 7, 7, 7, 7, 7 }; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        MidiInputRig rig;
        c.prepare (rig);
        // Before any controller is sent, the check must read false, so that a later true can only
        // come from a firing.
        ASSERT_FALSE (c.fired (rig));

        // Values up to 126 must neither fire nor pass to the output. Only 127 below fires.
        for (int value : { 0, 64, 126 })
        {
            rig.cc (c.controller, value);
            rig.block();
            EXPECT_FALSE (c.fired (rig)) << value;
            EXPECT_TRUE (eventsOf (rig.output).empty()) << value;
        }

        rig.cc (c.controller, 127);
        rig.block();
        EXPECT_TRUE (c.fired (rig));
        EXPECT_TRUE (eventsOf (rig.output).empty());
    }
}

// The switch follows each value rather than toggling: 127 sets it on, 126 sets it off and 127 sets
// it on again.
TEST (MidiInputTargets, InfinitySwitchIsOnOnlyAtTheTop)
{
    MidiInputRig rig;
    auto& infinity = rig.m.sequencer.infinityEnabled;

    rig.cc (ccInfinityOnOff, 127);
    rig.block();
    EXPECT_TRUE (infinity.get());

    rig.cc (ccInfinityOnOff, 126);
    rig.block();
    EXPECT_FALSE (infinity.get());

    rig.cc (ccInfinityOnOff, 127);
    rig.block();
    EXPECT_TRUE (infinity.get());
}

TEST (MidiInputTargets, InputChannelFiltersLearnedControllersOnly)
{
    MidiInputRig rig;
    // Learned controllers are taken only on channel 3 from here on.
    rig.m.midiManager.setInputChannel (3);
    auto& steps = rig.m.sequencer.steps;

    // A mapped controller on another channel passes through to the host and to output 2.
    rig.cc (ccSequencerSteps, 0, 7, 5);
    rig.block();
    EXPECT_EQ (steps.get(), 32);
    const std::vector<Event> passed { { 7, 0xB4, ccSequencerSteps, 0 } };
    EXPECT_EQ (eventsOf (rig.output), passed);
    EXPECT_EQ (eventsOf (rig.r.playedMidi), passed);

    // On the input channel it fires and is consumed.
    rig.cc (ccSequencerSteps, 0, 7, 3);
    rig.block();
    EXPECT_EQ (steps.get(), 1);
    EXPECT_TRUE (eventsOf (rig.output).empty());

    // Unmapped controllers pass on every channel, also one whose table entry names no row.
    rig.m.midiManager.controllerTargets[9].store (77);
    rig.cc (1, 5, 3, 3);
    rig.cc (9, 6, 4, 3);
    rig.block();
    EXPECT_EQ (eventsOf (rig.output), (std::vector<Event> { { 3, 0xB2, 1, 5 }, { 4, 0xB2, 9, 6 } }));

    // Notes play on every channel.
    rig.noteOn (60, 100, 0, 9);
    rig.block();
    EXPECT_TRUE (rig.r.triggeredChord.get().first);
    EXPECT_FALSE (noteOnsOf (rig.r.playedMidi).empty());
}

TEST (MidiInputTargets, ControllerCodesLearnedAsNotesPlayNotes)
{
    MidiInputRig rig;
    // Learning the rows for Global Dice and Sequencer Steps as notes makes those notes play chords
    // instead. Steps stays at 32 and no history is recorded.
    rig.learnNote (0, 40); // "Global Dice"
    rig.learnNote (3, 41); // "Sequencer Steps"

    for (int note : { 40, 41 })
    {
        rig.noteOn (note, 127);
        rig.block();
        EXPECT_EQ (rig.r.triggeredChord.get().second.note, note);
        EXPECT_FALSE (noteOnsOf (rig.r.playedMidi).empty());
    }

    EXPECT_EQ (rig.m.sequencer.steps.get(), 32);
    EXPECT_EQ (rig.m.undoManager.getNumHistoryEntries(), 0u);
}

TEST (MidiInputTargets, SequencerDiceRegeneratesTheRobotListAtOnce)
{
    MidiInputRig rig;
    auto& robot = rig.m.sequencer.robotChordsState;
    // Six chords with preset 0, and the list starts empty, so any filling comes from the dice.
    rig.m.sequencer.chordsCount.set (6, BWWriteFlags::notify);
    rig.m.sequencer.rhythmicPreset.set (0, BWWriteFlags::notify); // random onsets
    ASSERT_TRUE (robot.get().empty());

    // 126 is below the threshold and leaves the list empty.
    rig.cc (ccSequencerDice, 126);
    rig.block();
    EXPECT_TRUE (robot.get().empty());

    rig.cc (ccSequencerDice, 127, 40);
    // The step table is checked right after the event's sample: the walk uses it there.
    std::array<std::uint8_t, BWRenderer::numSteps> tableAfterEvent {};
    // Copies the renderer's step table as soon as the block ends, before anything else can change
    // it.
    rig.afterBlock = [&] { tableAfterEvent = rig.r.robotStepTable; };
    rig.block();

    const auto list = robot.get();
    ASSERT_FALSE (list.empty());
    // The list is regenerated in the same block, with no undo entry, the dirty flag cleared and
    // the renderer's copy matching in size. The first chord's firstStep holds a chord in the
    // table.
    EXPECT_EQ (rig.m.undoManager.getNumHistoryEntries(), 0u);
    EXPECT_FALSE (rig.r.robotListDirty.load());
    ASSERT_EQ (rig.r.robotChords.size(), list.size());
    EXPECT_NE (tableAfterEvent[list[0].firstStep], BWRenderer::noChord);
    EXPECT_TRUE (eventsOf (rig.output).empty());
}

TEST (MidiInputFastSlots, LoadsFireOnEveryValueAndOnNoteOnsOnly)
{
    MidiInputRig rig;
    auto& queue = rig.r.fastSlotQueue;
    // "Load Preset 3" learns note 70 after the controller cases.
    const auto learnedNote = [&] { rig.learnNote (rowLoadPreset1 + 2, 70); };

    struct Case
    {
        const char* what;
        std::function<void()> send;
        int queued;
    };

    // A controller queues a load for any value, 0 included. A note queues one only on a note-on
    // with non-zero velocity.
    const Case cases[] {
        { "controller 0", [&] { rig.cc (ccLoadPreset1 + 2, 0); }, 1 },
        { "controller 127", [&] { rig.cc (ccLoadPreset1 + 2, 127); }, 1 },
        { "note-on", [&] { learnedNote(); rig.noteOn (70, 90); }, 1 },
        { "note-off", [&] { learnedNote(); rig.noteOff (70); }, 0 },
        { "velocity-0 note-on", [&] { learnedNote(); rig.noteOn (70, 0); }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int before = queue.getNumQueued();
        c.send();
        rig.block();
        EXPECT_EQ (queue.getNumQueued() - before, c.queued);
        EXPECT_TRUE (eventsOf (rig.output, 0xB0).empty());
        EXPECT_FALSE (rig.r.triggeredChord.get().first); // a learned key plays nothing
    }
}

TEST (MidiInputFastSlots, SequencesStopAtTheEventAndSlotsReachTheMessageThreadInOrder)
{
    MidiInputRig rig;
    auto& r = rig.r;
    rig.m.sequencer.enabled.set (true, BWWriteFlags::notify);
    // Starts a robot chord on 48 and a human chord on 60. Each produces three notes, for example
    // 48, 52 and 56, which must all be released at sample 100, where the first request falls.
    rig.startChord (r.robotGroup, r.robotMidi, 48);
    rig.startChord (r.humanGroup, r.humanMidi, 60);
    r.playingChord.set ({ true, [] { BWChord c; c.note = 48; return c; }() }, BWWriteFlags::notify);

    std::vector<int> slots;
    std::vector<std::thread::id> threads;
    r.fastSlotQueue.setConsumer ([&] (int slot)
                                 {
                                     slots.push_back (slot);
                                     threads.push_back (std::this_thread::get_id());
                                 });

    // Three requests in order, for slots 2, 0 and 2, at samples 100, 200 and 300. The value does
    // not matter.
    rig.cc (ccLoadPreset1 + 2, 5, 100);
    rig.cc (ccLoadPreset1, 127, 200);
    rig.cc (ccLoadPreset1 + 2, 64, 300);
    rig.block();

    // Both sequences end at the first request's sample.
    EXPECT_EQ (eventsOf (r.robotMidi, 0x80), (std::vector<Event> { { 100, 0x80, 48, 0 }, { 100, 0x80, 52, 0 }, { 100, 0x80, 56, 0 } }));
    EXPECT_EQ (eventsOf (r.humanMidi, 0x80), (std::vector<Event> { { 100, 0x80, 60, 0 }, { 100, 0x80, 64, 0 }, { 100, 0x80, 68, 0 } }));
    EXPECT_EQ (r.robotGroup.voiceCount, 0);
    EXPECT_EQ (r.humanGroup.voiceCount, 0);
    EXPECT_FALSE (r.playingChord.get().first);

    // Nothing is loaded inside the block.
    EXPECT_TRUE (slots.empty());
    EXPECT_EQ (r.fastSlotQueue.getNumQueued(), 3);

    // Draining the queue runs the consumer on the calling thread, in the order the requests were
    // queued.
    r.fastSlotQueue.timerCallback();
    EXPECT_EQ (slots, (std::vector<int> { 2, 0, 2 }));
    for (auto id : threads)
    {
        EXPECT_NE (id, rig.audioThread);
        EXPECT_EQ (id, std::this_thread::get_id());
    }
    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    EXPECT_EQ (r.fastSlotQueue.getNumQueued(), 0);
}

TEST (MidiInputFastSlots, AFullQueueDropsTheRequestButStillStopsTheSequences)
{
    MidiInputRig rig;
    auto& r = rig.r;
    rig.m.sequencer.enabled.set (true, BWWriteFlags::notify);

    // Four more requests than the queue holds. Slot i % 16 is requested at sample i, and the last
    // four are dropped.
    for (int i = 0; i < BWFastSlotQueue::capacity + 4; ++i)
        rig.cc (ccLoadPreset1 + i % 16, 127, i);
    rig.block();

    EXPECT_EQ (r.fastSlotQueue.getNumQueued(), BWFastSlotQueue::capacity);
    EXPECT_EQ (r.fastSlotQueue.getNumDropped(), 4u);

    rig.startChord (r.robotGroup, r.robotMidi, 48);
    // With the queue still full, this request is dropped too, counted as the fifth, yet the robot
    // chord's three notes are still released.
    rig.cc (ccLoadPreset1, 127, 10);
    rig.block();
    EXPECT_EQ (r.fastSlotQueue.getNumDropped(), 5u);
    EXPECT_EQ (eventsOf (r.robotMidi, 0x80).size(), 3u);
    EXPECT_EQ (r.robotGroup.voiceCount, 0);

    // The slots kept are served oldest first, and the queue takes requests again.
    std::vector<int> slots;
    r.fastSlotQueue.setConsumer ([&] (int slot) { slots.push_back (slot); });
    r.fastSlotQueue.timerCallback();
    ASSERT_EQ (slots.size(), (size_t) BWFastSlotQueue::capacity);
    // The kept requests are served oldest first, so position i holds slot i % 16. Once drained,
    // push succeeds again.
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ (slots[i], (int) i % 16);
    EXPECT_TRUE (r.fastSlotQueue.push (3));
}
} // namespace midi_input_test
