// Chords played from incoming notes: legato, velocities, the dice's Trigger picks, the chord
// record, fluid transitions, late note-offs and what passes through.

#include "MidiInputRig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace midi_input_played_test
{

using namespace midiinput;

namespace
{
// Replays the buffer's note events onto a starting set. A note-on with velocity above 0 adds its
// note, while a note-off or a velocity-0 note-on removes it. Channels are ignored. Passing an
// earlier result as the start checks that a later buffer ends exactly those notes.
std::set<int> soundingNotes (const juce::MidiBuffer& buffer, std::set<int> notes = {})
{
    for (const auto& e : eventsOf (buffer))
    {
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
            notes.insert (e.data1);
        else if ((e.status & 0xF0) == 0x80 || (e.status & 0xF0) == 0x90)
            notes.erase (e.data1);
    }
    return notes;
}
} // namespace

TEST (MidiInputPlayed, LegatoKeepsTheLatestChordUntilItsOwnKeyIsReleased)
{
    MidiInputRig rig;
    auto& r = rig.r;

    // Two keys in one block: 64, stamped later, becomes the chord that plays.
    rig.noteOn (60, 100, 0);
    rig.noteOn (64, 100, 50);
    rig.block();
    EXPECT_EQ (r.playedGroup.note, 64);
    const auto chord64 = soundingNotes (r.playedMidi);
    ASSERT_FALSE (chord64.empty());
    // Playing a chord from the keys also sets the captured flag.
    EXPECT_TRUE (r.chordCaptured.get());

    // Releasing the first key changes nothing at all.
    rig.noteOff (60, 10);
    rig.block();
    // Neither the played buffer nor the host output gets any event when the older key is let go.
    EXPECT_TRUE (eventsOf (r.playedMidi).empty());
    EXPECT_TRUE (eventsOf (rig.output).empty());
    EXPECT_EQ (r.playedGroup.voiceCount, (int) chord64.size());
    EXPECT_TRUE (r.triggeredChord.get().first);
    EXPECT_TRUE (r.activeKeys.get().keys[64]);

    // Releasing 64 ends its chord; the triggered chord stays, without its flag.
    rig.noteOff (64, 20);
    rig.block();
    // Starting from the notes of 64's chord, this block's events must end every one of them.
    EXPECT_TRUE (soundingNotes (r.playedMidi, chord64).empty());
    for (const auto& e : eventsOf (r.playedMidi))
        EXPECT_EQ (e.t, 20);
    EXPECT_EQ (r.playedGroup.voiceCount, 0);
    EXPECT_FALSE (r.triggeredChord.get().first);
    // The chord stays stored with its note after the release; only the flag in first drops.
    EXPECT_EQ (r.triggeredChord.get().second.note, 64);
    EXPECT_EQ (r.activeKeys.get(), BWKeyBitset());
}

TEST (MidiInputPlayed, AVelocityZeroNoteOnOnTheTriggerKeyEndsTheChord)
{
    MidiInputRig rig;
    rig.noteOn (62, 100);
    rig.block();
    const auto chord = soundingNotes (rig.r.playedMidi);
    ASSERT_FALSE (chord.empty());

    rig.noteOn (61, 0, 5); // not the trigger key: ignored
    // A note-on with velocity 0 on the trigger key acts as its release.
    rig.noteOn (62, 0, 9);
    rig.block();
    EXPECT_TRUE (soundingNotes (rig.r.playedMidi, chord).empty());
    EXPECT_EQ (rig.r.playedGroup.voiceCount, 0);
    EXPECT_FALSE (rig.r.triggeredChord.get().first);
}

TEST (MidiInputPlayed, VelocityReferenceFollowsTheVelocityMode)
{
    struct Case
    {
        bool absoluteVelocity;
        int expected;
    };

    // In absolute mode every note-on takes 100, the dice's velocity. The relative result matches
    // 100 × key / 127 truncated: 100 × 64 / 127 = 50.4, giving 50.
    for (const auto& c : { Case { false, 50 }, Case { true, 100 } })
    {
        SCOPED_TRACE (c.absoluteVelocity);
        MidiInputRig rig;
        rig.m.dice.absoluteVelocity.set (c.absoluteVelocity, BWWriteFlags::notify);
        rig.noteOn (60, 64);
        rig.block();

        const auto ons = noteOnsOf (rig.r.playedMidi);
        ASSERT_FALSE (ons.empty());
        for (const auto& e : ons)
            EXPECT_EQ (e.data2, c.expected);
    }
}

TEST (MidiInputPlayed, ARevoicedArpeggioKeepsTheKeysVelocity)
{
    struct Case
    {
        bool absoluteVelocity;
        int keyVelocity;
        int expected;
    };

    // With key velocity 25 the relative case gives 100 × 25 / 127 = 19.7, truncated to 19. That
    // scaling must survive the arpeggio being re-voiced.
    for (const auto& c : { Case { false, 25, 19 }, Case { true, 25, 100 } })
    {
        SCOPED_TRACE (c.absoluteVelocity);
        MidiInputRig rig;
        rig.m.dice.absoluteVelocity.set (c.absoluteVelocity, BWWriteFlags::notify);
        rig.m.dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::notify);
        // A sixty-fourth note length makes the arpeggio strike notes within the eight blocks after
        // the re-voicing.
        rig.m.dice.arpeggiatorNoteLength.set (BWNoteLength::sixtyFourth, BWWriteFlags::notify);
        rig.noteOn (60, c.keyVelocity);
        rig.block();
        ASSERT_GT (rig.r.playedGroup.startedCount, 0);

        // The triggered chord's notification arrives: the running arpeggio is re-voiced.
        rig.r.triggeredChordChanged.store (true);
        // Several blocks let the re-voiced arpeggio strike new notes, so the check covers notes
        // struck after the change.
        for (int b = 0; b < 8; ++b)
            rig.block();

        const auto ons = noteOnsOf (rig.r.playedMidi);
        ASSERT_FALSE (ons.empty());
        for (const auto& e : ons)
            EXPECT_EQ (e.data2, c.expected);
        // The group's stored velocities, not only the notes already sent, carry the key's scaling.
        for (int v = 0; v < rig.r.playedGroup.voiceCount; ++v)
            EXPECT_EQ (rig.r.playedGroup.velocities[(size_t) v], c.expected) << v;
    }
}

TEST (MidiInputPlayed, TriggerPicksComeFromTheAllowedSets)
{
    struct Case
    {
        const char* aspect;
        std::function<void (BWDice&)> enable;
        std::set<int> allowed;
        std::function<int (const BWDice&)> diceValue;
        std::function<int (const BWChord&)> chordValue;
    };

    // Each case enables one Trigger aspect with its allowed set, and gives a reader for the dice
    // value and for the triggered chord's copy of it.
    const Case cases[] {
        { "root",
          [] (BWDice& d) { d.rootsTriggered.set (BWRootSet().set (2).set (7), 1); d.rootTrigger.set (true, 1); },
          { 2, 7 }, [] (const BWDice& d) { return d.root.get(); }, [] (const BWChord& c) { return (int) c.root; } },
        { "scale",
          [] (BWDice& d) { d.scalesTriggered.set (BWScaleSet().set (41), 1); d.scaleTrigger.set (true, 1); },
          { 41 }, [] (const BWDice& d) { return d.scale.get(); }, [] (const BWChord& c) { return (int) c.scale; } },
        { "chord type",
          [] (BWDice& d) { d.chordsTriggered.set (BWChordTypeSet().set (51), 1); d.chordTrigger.set (true, 1); },
          { 51 }, [] (const BWDice& d) { return d.chord.get(); }, [] (const BWChord& c) { return (int) c.chord; } },
        { "chord inversion",
          [] (BWDice& d) { d.chordInversionsTriggered.set (BWInversionSet().set (0).set (8), 1); d.chordInversionTrigger.set (true, 1); },
          { 0, 8 }, [] (const BWDice& d) { return d.chordInversion.get(); }, [] (const BWChord& c) { return (int) c.chordInversion; } },
        { "arpeggiator mode",
          [] (BWDice& d) { d.arpeggiatorModeTriggered.set (BWArpeggiatorModeSet().set (3), 1); d.arpeggiatorModeTrigger.set (true, 1); },
          { 3 }, [] (const BWDice& d) { return (int) d.arpeggiatorMode.get(); },
          [] (const BWChord& c) { return (int) c.arpeggiatorMode; } },
        { "arpeggiator note length",
          [] (BWDice& d) { d.arpeggiatorNoteLengthTriggered.set (BWNoteLengthSet().set (1).set (9), 1); d.arpeggiatorNoteLengthTrigger.set (true, 1); },
          { 1, 9 }, [] (const BWDice& d) { return (int) d.arpeggiatorNoteLength.get(); },
          [] (const BWChord& c) { return (int) c.arpeggiatorNoteLength; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.aspect);
        MidiInputRig rig;
        c.enable (rig.m.dice);
        std::set<int> seen;

        for (int i = 0; i < 24; ++i)
        {
            // Each block runs on a thread of its own: seeded, its generator's draws differ.
            rig.beforeBlock = [i] { threadRandom().setSeed ((juce::int64) (i + 1) * 2654435761LL); };
            // Keys cycle through 50 to 61 at rising times, so every block triggers a new chord and
            // a new pick.
            rig.noteOn (50 + i % 12, 100, 2 * i);
            rig.block();
            seen.insert (c.diceValue (rig.m.dice));
            EXPECT_EQ (c.chordValue (rig.r.triggeredChord.get().second), c.diceValue (rig.m.dice));
        }

        // After 24 picks the values seen equal the allowed set: nothing outside it was drawn, and
        // every member came up at least once.
        EXPECT_EQ (seen, c.allowed);
        // Trigger picks change the dice without adding undo steps.
        EXPECT_EQ (rig.m.undoManager.getNumHistoryEntries(), 0u);
    }
}

TEST (MidiInputPlayed, AnEmptyAllowedSetGivesZeroWithoutADraw)
{
    MidiInputRig rig;
    auto& d = rig.m.dice;
    d.root.set (5, BWWriteFlags::notify);
    d.scale.set (9, BWWriteFlags::notify);
    d.rootsTriggered.set (BWRootSet(), BWWriteFlags::notify);
    d.scalesTriggered.set (BWScaleSet(), BWWriteFlags::notify);
    d.rootTrigger.set (true, BWWriteFlags::notify);
    d.scaleTrigger.set (true, BWWriteFlags::notify);

    int nextDraw = -1;
    rig.beforeBlock = [] { threadRandom().setSeed (99); };
    // If the block had drawn from the thread's generator, the first value taken after it would not
    // match the first draw of a fresh generator seeded 99.
    rig.afterBlock = [&] { nextDraw = threadRandom().nextInt (1000000); };
    rig.noteOn (60, 100);
    rig.block();

    // With an empty allowed set, both aspects are set to 0.
    EXPECT_EQ (d.root.get(), 0);
    EXPECT_EQ (d.scale.get(), 0);
    EXPECT_EQ (nextDraw, juce::Random (99).nextInt (1000000));
}

TEST (MidiInputPlayed, ThePlayedChordCopiesTheDiceByteByByte)
{
    MidiInputRig rig;
    auto& d = rig.m.dice;
    d.root.set (5, 1);
    d.scale.set (7, 1);
    d.chord.set (9, 1);
    d.invertChord.set (true, 1);
    d.chordInversion.set (6, 1);
    d.inversions.set (BWVoiceInversions { { { true, -1 }, { false, 0 }, { true, 1 }, { true, 0 }, { false, -1 } } }, 1);
    d.locks.set (BWVoiceFlags { true, false, true, false, false }, 1);
    d.velocities.set (BWVoiceInts { 10, 20, 128, 127, 1 }, 1); // 128 can come from a range roll
    d.timings.set (BWVoiceInts { 0, 5, 50, 100, 127 }, 1);
    d.syncTimings.set (BWVoiceInts { 3, 4, 5, 12, 0 }, 1);
    d.chordMode.set (BWChordMode::syncTiming, 1);
    d.arpeggiatorMode.set (BWArpeggiatorMode::downUp, 1);
    d.arpeggiatorNoteLength.set (BWNoteLength::thirtySecond, 1);
    d.arpeggiatorSwing.set (33, 1);
    // The chord takes absolute from absoluteChordRoot, checked below as 0.
    d.absoluteChordRoot.set (false, 1);
    // Flags of the dice never reach the chord's own flags.
    d.inversionsInfinity.set (true, 1);
    d.inversionsLock.set (true, 1);
    d.velocitiesLock.set (true, 1);

    rig.noteOn (62, 100);
    rig.block();
    const auto held = rig.r.triggeredChord.get();
    ASSERT_TRUE (held.first);
    const auto& c = held.second;

    EXPECT_EQ (c.note, 62);
    EXPECT_EQ (c.root, 5);
    EXPECT_EQ (c.scale, 7);
    EXPECT_EQ (c.chord, 9);
    EXPECT_EQ (c.invertChord, 1);
    EXPECT_EQ (c.chordInversion, 6);
    const int enabled[] { 1, 0, 1, 1, 0 };
    const int octaves[] { -1, 0, 1, 0, -1 };
    const int locks[] { 1, 0, 1, 0, 0 };
    const int velocities[] { 10, 20, 128, 127, 1 };
    const int timings[] { 0, 5, 50, 100, 127 };
    const int syncTimings[] { 3, 4, 5, 12, 0 };
    for (size_t v = 0; v < 5; ++v)
    {
        SCOPED_TRACE (v);
        EXPECT_EQ (c.inversions[v].enabled, enabled[v]);
        EXPECT_EQ (c.inversions[v].octave, octaves[v]);
        EXPECT_EQ (c.locks[v], locks[v]);
        EXPECT_EQ (c.velocities[v], velocities[v]);
        EXPECT_EQ (c.timings[v], timings[v]);
        EXPECT_EQ (c.syncTimings[v], syncTimings[v]);
    }
    EXPECT_EQ (c.mode, BWChordMode::syncTiming);
    EXPECT_EQ (c.arpeggiatorMode, BWArpeggiatorMode::downUp);
    EXPECT_EQ (c.arpeggiatorNoteLength, BWNoteLength::thirtySecond);
    EXPECT_EQ (c.arpeggiatorSwing, 33);
    // absoluteChordRoot false becomes absolute 0.
    EXPECT_EQ (c.absolute, 0);

    // The chord's own locks, step fields, triggers and infinity flags all stay 0, whatever the
    // dice hold.
    const int zeroes[] { c.lock, c.firstStep, c.steps, c.chordInversionTrigger, c.inversionsInfinity, c.inversionsLock,
                         c.velocitiesInfinity, c.velocitiesLock, c.timingsInfinity, c.timingsLock,
                         c.arpeggiatorModeTrigger, c.arpeggiatorNoteLengthTrigger, c.syncTimingsInfinity,
                         c.syncTimingsLock };
    for (int z : zeroes)
        EXPECT_EQ (z, 0);
}

TEST (MidiInputPlayed, InfinityAspectsAreRerolledBeforeEachPlayedChord)
{
    MidiInputRig rig;
    auto& d = rig.m.dice;
    // Ranges of a single value make each roll land on a known number: 61 for velocity, 5 for sync
    // timing and 9 for timing.
    d.velocityRange.set ({ 61, 61 }, 1);
    d.syncTimingRange.set ({ 5, 5 }, 1);
    d.timingRange.set ({ 9, 9 }, 1);
    d.locks.set (BWVoiceFlags { false, true, false, false, false }, 1);
    d.velocitiesInfinity.set (true, 1);
    d.syncTimingsInfinity.set (true, 1);
    d.timingsInfinity.set (true, 1);
    d.timingsLock.set (true, 1); // locked: not rolled

    rig.noteOn (60, 100);
    rig.block();

    // Voice 1 is locked, so it keeps its previous velocity and sync timing while the other four
    // take the rolled 61 and 5.
    EXPECT_EQ (d.velocities.get(), (BWVoiceInts { 61, 100, 61, 61, 61 }));
    EXPECT_EQ (d.syncTimings.get(), (BWVoiceInts { 5, 12, 5, 5, 5 }));
    // timingsLock keeps the timings from being rolled, so the single-value range of 9 never
    // applies.
    EXPECT_EQ (d.timings.get(), (BWVoiceInts { 0, 0, 0, 0, 0 }));
    EXPECT_EQ (rig.r.triggeredChord.get().second.velocities[0], 61);
    // The played chord carries the rerolled values, and the rerolls leave no undo entries.
    EXPECT_EQ (rig.m.undoManager.getNumHistoryEntries(), 0u);
}

TEST (MidiInputPlayed, FluidTransitionsGlideIntoTheNextPlayedChord)
{
    MidiInputRig rig;
    auto& r = rig.r;
    r.fluidTransitions.set (true, BWWriteFlags::notify);
    rig.block(); // the all-notes-off of the switch

    rig.noteOn (60, 100);
    rig.block();
    ASSERT_FALSE (noteOnsOf (r.playedMidi).empty());
    ASSERT_TRUE (r.playedGroup.hasActiveGlides());

    // With a chord sounding, the second key moves it by glide instead of releasing it.
    rig.noteOn (67, 100, 30);
    rig.block();
    EXPECT_TRUE (eventsOf (r.playedMidi, 0x80).empty());
    // No note-offs in this block, and a glide of 4410 samples is prepared toward 67's chord.
    EXPECT_EQ (r.playedGroup.glideState.glideLength, 4410);
    EXPECT_EQ (r.playedGroup.note, 67);

    const auto keys = r.activeKeys.get();
    EXPECT_TRUE (keys.keys[67]);
    EXPECT_FALSE (keys.keys[60]);
    std::bitset<128> expectedNotes;
    for (int i = 0; i < r.playedGroup.voiceCount; ++i)
        expectedNotes.set ((size_t) r.playedGroup.pitches[(size_t) i]);
    // The active-notes bitset tracks the pitches now sounding: those of 67's chord, not 60's.
    EXPECT_EQ (keys.notes, expectedNotes);

    // The release takes the notes out and stops the group.
    rig.noteOff (67, 12);
    rig.block();
    EXPECT_FALSE (eventsOf (r.playedMidi, 0x80).empty());
    EXPECT_EQ (r.playedGroup.voiceCount, 0);
    EXPECT_FALSE (r.playedGroup.hasActiveGlides());
    EXPECT_EQ (r.activeKeys.get(), BWKeyBitset());
}

TEST (MidiInputPlayed, ALateTriggerNoteOffEndsTheChordAtTheLastSample)
{
    MidiInputRig rig;
    rig.noteOn (60, 100);
    rig.block();
    const auto chord = soundingNotes (rig.r.playedMidi);
    ASSERT_FALSE (chord.empty());

    // Stamped past the block's end (a pre-roll changes nothing about it).
    rig.noteOff (60, MidiInputRig::blockSize + 50);
    // The note-off is stamped 50 samples past the block, so the chord must still end inside the
    // block.
    rig.block (-100);
    const auto offs = eventsOf (rig.r.playedMidi, 0x80);
    ASSERT_EQ (offs.size(), chord.size());
    for (const auto& e : offs)
        EXPECT_EQ (e.t, MidiInputRig::blockSize - 1);
    EXPECT_EQ (rig.r.playedGroup.voiceCount, 0);
}

TEST (MidiInputPlayed, OnlyOtherMessagesPassThrough)
{
    MidiInputRig rig;
    // Pitch wheel 9000 on channel 2 goes out as status 0xE1 with LSB 9000 & 0x7F = 40 and MSB 9000
    // >> 7 = 70.
    rig.midi.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 5);
    rig.midi.addEvent (juce::MidiMessage::programChange (3, 17), 7);
    rig.midi.addEvent (juce::MidiMessage::channelPressureChange (1, 40), 8);
    const std::uint8_t sysex[] { 0xF0, 0x7E, 0x01, 0xF7 };
    rig.midi.addEvent (sysex, 4, 9);
    rig.noteOn (60, 100, 11);
    rig.block (-100);

    // Before position 0 too, each where it lies.
    const std::vector<Event> passed { { 5, 0xE1, 9000 & 0x7F, 9000 >> 7 }, { 7, 0xC2, 17, 0 }, { 8, 0xD0, 40, 0 } };
    // Note events are filtered out, leaving the passed-through messages to compare in order and at
    // their own times.
    std::vector<Event> others;
    for (const auto& e : eventsOf (rig.output))
        if ((e.status & 0xF0) != 0x90 && (e.status & 0xF0) != 0x80)
            others.push_back (e);
    EXPECT_EQ (others, passed);

    // The played chord's notes are all that reach the host: the key itself does not.
    const auto ons = noteOnsOf (rig.output);
    // The host gets one note-on per voice of the played chord, the same ones the played buffer
    // holds.
    EXPECT_EQ ((int) ons.size(), rig.r.playedGroup.voiceCount);
    EXPECT_EQ (noteOnsOf (rig.r.playedMidi), ons);
}

TEST (MidiInputPlayed, AllNotesOffOrAllSoundOffOnTheInputChannelEndsThePlayedChordWithNoteOffs)
{
    struct Case
    {
        int controller;
        int inputChannel; // 0: omni
        int keyChannel;
        int controllerChannel;
        bool releases;
    };
    // With input channel 6, only a controller on channel 6 ends the chord; 9 and 1 are ignored.
    // With omni (0), a controller on any channel, even one apart from the key's, ends it.
    const Case cases[] {
        { 123, 6, 6, 6, true },  { 120, 6, 6, 6, true },   { 123, 0, 6, 6, true },
        { 120, 0, 6, 9, true },  { 123, 0, 1, 16, true },  { 123, 6, 6, 9, false },
        { 120, 6, 6, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "controller " << c.controller << ", input channel " << c.inputChannel
                                           << ", on channel " << c.controllerChannel);
        MidiInputRig rig;
        auto& r = rig.r;
        rig.m.midiManager.setInputChannel (c.inputChannel);
        // The sequencer and a pad learned on key 36 put voices in the pad group too, so the test
        // can check that they are left alone.
        rig.m.sequencer.enabled.set (true, BWWriteFlags::notify);
        BWChord pad;
        pad.note = 50;
        pad.mode = BWChordMode::timing;
        for (auto& inversion : pad.inversions)
            inversion.enabled = 1;
        rig.m.sequencer.setPad (0, pad);
        rig.learnNote (rowTriggerPad1, 36);

        rig.noteOn (60, 100, 0, c.keyChannel);
        rig.noteOn (36, 100, 1, c.keyChannel);
        rig.block();
        // A robot chord on note 48 is started as well; it is expected to keep its 3 voices.
        rig.startChord (r.robotGroup, r.robotMidi, 48);
        const auto chord = soundingNotes (r.playedMidi);
        ASSERT_FALSE (chord.empty());
        ASSERT_GT (r.padGroup.voiceCount, 0);
        const int padVoices = r.padGroup.voiceCount;

        rig.cc (c.controller, 0, 30, c.controllerChannel);
        rig.block();

        // The controller reaches the receivers on its own channel either way.
        const Event passed { 30, 0xB0 | (c.controllerChannel - 1), c.controller, 0 };
        const auto controllers = eventsOf (rig.output, 0xB0);
        // The controller reaches the output exactly once, on its own channel and at its own time.
        EXPECT_EQ (controllers, std::vector<Event> { passed });

        if (c.releases)
        {
            EXPECT_TRUE (soundingNotes (r.playedMidi, chord).empty()) << "ended by its own note-offs";
            for (const auto& e : eventsOf (r.playedMidi, 0x80))
                EXPECT_EQ (e.t, 30);
            EXPECT_EQ (r.playedGroup.voiceCount, 0);
            // Either no chord is flagged as held, or the held one is not the played chord on 60.
            EXPECT_FALSE (r.triggeredChord.get().first && r.triggeredChord.get().second.note == 60);
            EXPECT_FALSE (r.activeKeys.get().keys[60]);
        }
        else
        {
            EXPECT_TRUE (eventsOf (r.playedMidi, 0x80).empty());
            EXPECT_EQ (r.playedGroup.voiceCount, (int) chord.size());
        }

        // Pads and the sequence play on.
        EXPECT_TRUE (eventsOf (r.padMidi, 0x80).empty());
        // The pad group keeps every voice it had before the controller.
        EXPECT_EQ (r.padGroup.voiceCount, padVoices);
        EXPECT_TRUE (eventsOf (r.robotMidi, 0x80).empty());
        EXPECT_EQ (r.robotGroup.voiceCount, 3);

        // The key's own note-off afterwards finds nothing left to end.
        rig.noteOff (60, 0, c.keyChannel);
        rig.noteOff (36, 0, c.keyChannel);
        rig.block();
        // The played group stays empty once the late releases arrive.
        EXPECT_EQ (r.playedGroup.voiceCount, 0);
    }
}
} // namespace midi_input_played_test
