// The incoming-MIDI paths on the audio thread: no heap, and learned dice that record one undo
// step each while the message thread edits, undoes and redoes.

#include "MidiInputRig.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace midi_input_realtime_test
{

using namespace midiinput;

namespace
{
// Builds a stopped transport at 120 BPM placed at the given sample. The tests advance that sample
// by blockSize after every block, so the renderer sees time move forward while nothing plays.
juce::AudioPlayHead::PositionInfo stoppedAt (juce::int64 samples)
{
    juce::AudioPlayHead::PositionInfo p;
    p.setBpm (120.0);
    p.setIsPlaying (false);
    p.setTimeInSamples (samples);
    return p;
}
} // namespace

TEST (MidiInputRealtime, IncomingMidiPathsDoNotAllocate)
{
    MidiInputRig rig;
    auto& m = rig.m;
    auto& r = rig.r;
    auto& d = m.dice;

    // Every Trigger and every Infinity on.
    d.rootTrigger.set (true, 1);
    d.scaleTrigger.set (true, 1);
    d.chordTrigger.set (true, 1);
    d.chordInversionTrigger.set (true, 1);
    d.arpeggiatorModeTrigger.set (true, 1);
    d.arpeggiatorNoteLengthTrigger.set (true, 1);
    d.inversionsInfinity.set (true, 1);
    d.velocitiesInfinity.set (true, 1);
    d.timingsInfinity.set (true, 1);
    d.syncTimingsInfinity.set (true, 1);
    d.absoluteVelocity.set (false, 1);
    m.sequencer.enabled.set (true, 1);
    m.sequencer.rhythmicPreset.set (0, 1);

    // Sixteen pads, each starting on its own step p with note 48 + p. For example, pad 3 starts on
    // step 3 with note 51. They are stored before the counter exists, so building the list is not
    // counted.
    BWPadList pads;
    for (int p = 0; p < 16; ++p)
    {
        BWChord c;
        c.firstStep = (std::uint8_t) p;
        c.note = (std::uint8_t) (48 + p);
        pads.push_back (c);
    }
    m.sequencer.padsState.set (pads, BWWriteFlags::notify);
    // Notes 30 and 31 are sent in the last counted blocks, so the learned trigger-pad note and the
    // learned fast-slot note are both taken inside the count.
    rig.learnNote (rowTriggerPad1 + 2, 30);
    rig.learnNote (rowLoadPreset1 + 1, 31);

    auto& midi = rig.midi;
    // Starts at 99 so that a thread which never writes the result fails the expectation of zero.
    std::size_t allocations = 99;
    std::thread audio ([&]
                       {
                           // Set on the audio thread itself and before counting begins, so the
                           // notifications of the writes below are deferred in the blocks that are
                           // counted.
                           notificationsDeferred = true;
                           threadRandom().nextInt (5); // the generator is made on first use
                           // Counts the heap allocations made from here until count() is read at
                           // the end of the lambda, while the counter is still alive.
                           testsupport::ScopedAllocationCounter counter;
                           juce::int64 position = 0;

                           // Each block processes whatever was added since the previous block,
                           // moves the playhead on and empties the shared buffer for the next
                           // batch.
                           auto block = [&]
                           {
                               r.process (midi, MidiInputRig::blockSize, stoppedAt (position));
                               position += MidiInputRig::blockSize;
                               midi.clear();
                           };

                           // The whole set runs twice, with fluid transitions off and then on. The
                           // all-notes-off request and an empty block start each pass from
                           // silence.
                           for (bool fluid : { false, true })
                           {
                               r.fluidTransitions.set (fluid, BWWriteFlags::notify);
                               r.requestAllNotesOff();
                               block();

                               for (int mode = 0; mode < 3; ++mode)
                               {
                                   d.chordMode.set ((BWChordMode) mode, BWWriteFlags::notify);

                                   // Played notes with legato, a velocity-0 release and stray note-offs.
                                   for (int i = 0; i < 40; ++i)
                                   {
                                       midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 40 + i, (juce::uint8) (20 + i)), 4 * i);
                                       if (i % 3 == 0)
                                           midi.addEvent (juce::MidiMessage::noteOff (1, 40 + i - 1), 4 * i + 1);
                                   }
                                   block();
                                   // Note 79 was the last note started (i = 39), so this
                                   // velocity-0 note-on is its release.
                                   midi.addEvent (juce::MidiMessage::noteOn (1, 79, (juce::uint8) 0), 3);
                                   block();
                               }

                               // Pads over MIDI, by note and by controller.
                               midi.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100), 1);
                               midi.addEvent (juce::MidiMessage::noteOff (1, 30), 100);
                               midi.addEvent (juce::MidiMessage::controllerEvent (1, ccTriggerPad1 + 7, 127), 200);
                               midi.addEvent (juce::MidiMessage::controllerEvent (1, ccTriggerPad1 + 7, 0), 300);
                               block();
                           }

                           // Learned settings, the Sequencer Dice, pass-through, system exclusive
                           // and fast-slot requests.
                           for (int i = 0; i < 5; ++i)
                               for (int v : { 0, 37, 64, 127 })
                                   midi.addEvent (juce::MidiMessage::controllerEvent (1, ccInfinityOnOff + i, v), 10 * i + v / 16);
                           midi.addEvent (juce::MidiMessage::controllerEvent (1, ccSequencerDice, 127), 60);
                           midi.addEvent (juce::MidiMessage::pitchWheel (1, 100), 70);
                           midi.addEvent (juce::MidiMessage::programChange (1, 3), 71);
                           midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 72);
                           const std::uint8_t sysex[] { 0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xF7 };
                           midi.addEvent (sysex, (int) sizeof (sysex), 73);
                           // Two fast-slot requests, one by controller with value 9 and one by the
                           // learned note 31. The queue count of 2 checked after the thread rests
                           // on these two.
                           midi.addEvent (juce::MidiMessage::controllerEvent (1, ccLoadPreset1 + 5, 9), 80);
                           midi.addEvent (juce::MidiMessage::noteOn (1, 31, (juce::uint8) 100), 81);
                           block();

                           // Read inside the lambda, before the counter goes out of scope.
                           allocations = counter.count();
                       });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (r.fastSlotQueue.getNumQueued(), 2);
    // The Sequencer Dice at 127 in the last block has filled the robot chord list.
    EXPECT_FALSE (m.sequencer.robotChordsState.get().empty());
}

TEST (MidiInputRealtime, LearnedDiceRecordOneStepEachWhileTheMessageThreadEdits)
{
    MidiInputRig rig;
    auto& m = rig.m;
    auto& r = rig.r;
    auto& undo = m.undoManager;

    // Set by the audio thread after its 150 blocks. The message-thread loop below runs until then,
    // so the two threads overlap for the whole run.
    std::atomic<bool> stop { false };
    // Starts at 0 and keeps the smallest getDepth seen. It can only end at 0 if the depth never
    // reads below zero while the rolls and undo or redo interleave.
    std::atomic<int> lowestDepth { 0 };

    std::thread audio ([&]
                       {
                           notificationsDeferred = true;
                           juce::MidiBuffer midi;
                           // Reserved up front, so adding three events to each block fits into
                           // space that is already there.
                           midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (MidiInputRig::blockSize));
                           juce::int64 position = 0;

                           for (int b = 0; b < 150; ++b)
                           {
                               midi.clear();
                               // Every block fires both learned dice at their top value 127 and
                               // plays note 60, giving the message thread a steady stream of rolls
                               // to record.
                               midi.addEvent (juce::MidiMessage::controllerEvent (1, ccGlobalDice, 127), 10);
                               midi.addEvent (juce::MidiMessage::controllerEvent (1, ccVelocityDice, 127), 20);
                               midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 30);
                               r.process (midi, MidiInputRig::blockSize, stoppedAt (position));
                               position += MidiInputRig::blockSize;
                           }

                           stop = true;
                       });

    // The message thread: single edits, two-value gestures, undo and redo, and the value
    // timers' deliveries.
    int round = 0;
    while (! stop)
    {
        // Cycles through five message-thread actions, one per iteration, for as long as the audio
        // thread runs.
        switch (round++ % 5)
        {
            case 0:
                // A single recorded edit, whose lower bound 10 + round % 50 keeps changing, so
                // each write differs from the last.
                m.dice.velocityRange.set ({ 10 + round % 50, 100 }, BWWriteFlags::recordAndNotify);
                break;
            case 1:
            {
                // Both writes fall inside one transaction, which makes a two-value history entry.
                BWUndoManager::ScopedTransaction gesture (undo);
                m.dice.root.set (round % 12, BWWriteFlags::recordAndNotify);
                m.dice.chord.set (round % 52, BWWriteFlags::recordAndNotify);
                break;
            }
            case 2: undo.undo(); break;
            case 3: undo.redo(); break;
            default:
                // The same deliveries the timers make: recording the pending roll snapshots and
                // passing on the values that changed.
                m.dice.adapter.handlePendingRequests();
                m.dice.adapter.velocities.timerCallback();
                m.dice.adapter.inversions.timerCallback();
                m.dice.invertChord.timerCallback();
                undo.canUndo.timerCallback();
                break;
        }

        lowestDepth = std::min (lowestDepth.load(), undo.getDepth());
    }

    audio.join();

    EXPECT_EQ (lowestDepth.load(), 0);
    EXPECT_EQ (undo.getDepth(), 0);
    EXPECT_LE (undo.getNumHistoryEntries(), BWUndoManager::maxHistory);
    // A learned roll is one entry holding one whole snapshot (27 values), and never joins the
    // message thread's one- and two-value edits, nor they it.
    for (auto count : undo.getHistoryActionCounts())
        EXPECT_TRUE (count == 1 || count == 2 || count == 27) << count;
}

namespace
{
// The whole saved state, to compare before the rolls and after their undo.
juce::String savedState (BWManager& m)
{
    // Serialises the whole state into one XML string, so any change anywhere shows up as a string
    // difference.
    juce::XmlElement root ("Tunehive");
    m.writeState (root, false);
    return root.toString();
}

// What the message thread's timers do after a block: record the rolls' undo snapshots and
// carry the rolled mirrors into their targets.
void serveMessageThread (BWManager& m)
{
    auto& a = m.dice.adapter;
    auto& d = m.dice;
    // Pending roll requests are handled first, so their undo snapshots are recorded. The fold
    // expression then runs each value's timerCallback in argument order.
    a.handlePendingRequests();
    const auto deliver = [] (auto&... values) { (values.timerCallback(), ...); };
    deliver (a.inversions, a.velocities, a.timings, a.syncTimings, a.arpeggiatorMode, d.invertChord, d.chordInversion,
             m.sequencer.robotChordsState, m.undoManager.canUndo, m.undoManager.canRedo);
}
} // namespace

// Every learned dice control, whatever the chord editor shows: the rolls allocate nothing on
// the audio thread, each is one undo step once the message thread has served it, and undoing
// them gives back exactly the state saved before.
TEST (MidiInputRealtime, LearnedDiceRollWithoutAllocatingAndUndoAsOneStepEach)
{
    // Each case gives a label for the trace, the selector kind it expects, and a setup that puts
    // that source into the chord editor.
    struct Case
    {
        const char* shown;
        int kind;
        std::function<void (BWManager&)> show;
    };

    // The first case does no setup and expects kind 0. The ASSERT on the selector confirms that
    // this is the kind right after construction.
    const Case cases[] {
        { "the dice", 0, [] (BWManager&) {} },
        { "a robot chord", BWChordConfigurationAdapter::selectedSource,
          [] (BWManager& m)
          {
              // Four robot chords, with the one at index 1 selected as the source.
              m.sequencer.robotChordsState.set (BWChordList (4), BWWriteFlags::notify);
              m.dice.adapter.selectRobotChord (1);
          } },
        { "a triggered chord", BWChordConfigurationAdapter::triggeredSource,
          [] (BWManager& m)
          {
              // A triggered chord on note 60 with five velocities of 100 and its first two
              // inversions enabled.
              BWChord c;
              c.note = 60;
              c.velocities = { 100, 100, 100, 100, 100 };
              c.inversions[0].enabled = c.inversions[1].enabled = 1;
              m.renderer.triggeredChord.set ({ true, c }, BWWriteFlags::notify);
          } },
    };

    // The four learned dice controllers, all sent at 127, at samples 3, 53, 103 and 153.
    const int controllers[] { ccGlobalDice, ccInversionsDice, ccVelocityDice, ccTimingDice };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        MidiInputRig rig;
        auto& m = rig.m;
        // Set before the baseline is saved, so these values are part of what the undos must
        // restore.
        m.dice.velocityRange.set ({ 0, 60 }, BWWriteFlags::notify);
        m.dice.timingRange.set ({ 10, 90 }, BWWriteFlags::notify);
        c.show (m);
        ASSERT_EQ (m.dice.adapter.selector.get().kind, c.kind);

        const auto before = savedState (m);
        const auto entries = m.undoManager.getNumHistoryEntries();

        std::size_t allocations = 99;
        std::thread audio ([&]
                           {
                               notificationsDeferred = true;
                               // A fixed seed makes the rolls the same on every run. Seeding here
                               // also creates the generator before counting starts.
                               threadRandom().setSeed (7); // made on first use, before the count
                               juce::MidiBuffer& midi = rig.midi;

                               for (int i = 0; i < 4; ++i)
                                   midi.addEvent (juce::MidiMessage::controllerEvent (1, controllers[i], 127), 50 * i + 3);

                               // Started after the events are added, so only process() itself is
                               // counted.
                               testsupport::ScopedAllocationCounter counter;
                               rig.r.process (midi, MidiInputRig::blockSize, stoppedAt (0));
                               allocations = counter.count();
                           });
        audio.join();
        rig.midi.clear();

        EXPECT_EQ (allocations, 0u);
        // Right after the block the history still has its earlier size, because recording happens
        // only when the message thread serves the rolls.
        EXPECT_EQ (m.undoManager.getNumHistoryEntries(), entries) << "nothing is recorded on the audio thread";

        serveMessageThread (m);
        EXPECT_NE (savedState (m), before) << "the dice rolled";
        ASSERT_EQ (m.undoManager.getNumHistoryEntries(), entries + 4) << "one undo step per learned roll";

        // One undo per roll, four in all. Together they must bring the serialised state back to
        // exactly the string saved before.
        for (int i = 0; i < 4; ++i)
            m.undoManager.undo();

        EXPECT_EQ (savedState (m), before);
    }
}
} // namespace midi_input_realtime_test
