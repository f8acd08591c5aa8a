// Faults the host soak found, each pinned by the smallest case that shows it.

#include "MidiInputRig.h"
#include "NoteReceiver.h"
#include "SequencerRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace soak_findings_test
{

using namespace midiinput;

namespace
{
// The switch as a host's state restore on its own thread makes it: the listeners wait for
// the message thread, which may run many blocks later (never, in these tests). The next
// block sees the switch itself.
void switchFluidTransitionsFromTheHostsThread (BWRenderer& r, bool on)
{
    std::thread host ([&r, on]
                      {
                          const ScopedNotificationsDeferred deferred;
                          r.fluidTransitions.set (on, BWWriteFlags::notify);
                      });
    host.join();
}

int soundingNotes (const testsupport::NoteReceiver& receiver)
{
    int n = 0;
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            n += receiver.sounds (channel, note) ? 1 : 0;
    return n;
}

void playArpeggios (BWDice& dice, BWArpeggiatorMode mode)
{
    dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::notify);
    dice.arpeggiatorMode.set (mode, BWWriteFlags::notify);
    dice.arpeggiatorNoteLength.set (BWNoteLength::thirtySecond, BWWriteFlags::notify);
}

BWChord timingChord (int firstStep, int steps, int note)
{
    auto c = sequencertest::makeChord (firstStep, steps, note);
    c.chord = 0;
    return c;
}
} // namespace

// A soft key scaled by the dice's velocities used to strike voices at velocity 0: every
// receiver reads that as a note-off, so the voice never sounded and its own note-off later
// ended nothing. The softest note-on stands in.
TEST (SoakFindings, ASoftKeyInRelativeVelocityModeStillStrikesItsVoices)
{
    for (int keyVelocity : { 1, 2, 3 })
    {
        SCOPED_TRACE (keyVelocity);
        MidiInputRig rig;
        rig.m.dice.absoluteVelocity.set (false, BWWriteFlags::notify);
        rig.noteOn (60, keyVelocity);
        rig.block();

        testsupport::NoteReceiver receiver;
        receiver.receive (rig.output);
        const auto struck = eventsOf (rig.output, 0x90);
        ASSERT_FALSE (struck.empty());
        for (const auto& e : struck)
            EXPECT_GE (e.data2, 1) << "note " << e.data1 << " struck at velocity 0";
        EXPECT_FALSE (receiver.silent()) << "the chord sounds";

        rig.noteOff (60);
        rig.block();
        receiver.receive (rig.output);
        EXPECT_TRUE (receiver.silent()) << receiver.describe();
    }
}

// Notes struck before fluid transitions were switched on have no glide to carry them. A new
// chord or arpeggio step under fluid transitions used to replace them without a note-off, and
// nothing ended them afterwards: the released key, the released pad and the stopped
// transport all left them sounding until the switch's all-notes-off came through.
TEST (SoakFindings, NotesStruckBeforeFluidTransitionsEndWhenTheirKeyPadOrTransportStops)
{
    enum class Source { key, keyArpeggio, pad };
    const char* const names[] = { "another key", "an arpeggio's next step", "another pad" };

    for (const auto source : { Source::key, Source::keyArpeggio, Source::pad })
    {
        SCOPED_TRACE (names[(int) source]);
        MidiInputRig rig;
        testsupport::NoteReceiver receiver;
        auto block = [&] { rig.block(); receiver.receive (rig.output); };

        if (source == Source::keyArpeggio)
            playArpeggios (rig.m.dice, BWArpeggiatorMode::up);

        if (source == Source::pad)
        {
            rig.m.sequencer.padsState.set (BWPadList { timingChord (0, 1, 60), timingChord (1, 1, 67) }, BWWriteFlags::notify);
            rig.cc (ccTriggerPad1, 127);
        }
        else
        {
            rig.noteOn (60, 100);
        }

        block();
        ASSERT_FALSE (receiver.silent()) << "the first chord sounds";

        switchFluidTransitionsFromTheHostsThread (rig.r, true);

        if (source == Source::key)
            rig.noteOn (67, 100, 10);
        else if (source == Source::pad)
            rig.cc (ccTriggerPad1 + 1, 127, 10);

        // The arpeggio steps on under fluid transitions.
        for (int i = 0; i < 8; ++i)
            block();

        rig.noteOff (60);
        rig.noteOff (67);
        rig.cc (ccTriggerPad1, 0);
        rig.cc (ccTriggerPad1 + 1, 0);
        block();
        block();
        EXPECT_TRUE (receiver.silent()) << receiver.describe();
    }
}

TEST (SoakFindings, ASequencedChordStruckBeforeFluidTransitionsEndsWithTheTransport)
{
    sequencertest::SequencerRig rig;
    rig.setRobot ({ timingChord (0, 2, 60), timingChord (2, 2, 67) });

    // A sixteenth is 6000 samples: the first chord sounds, then the switch, then the second.
    auto end = rig.play (0, 6000);
    ASSERT_FALSE (rig.receiver.silent()) << "the first chord sounds";
    switchFluidTransitionsFromTheHostsThread (rig.r, true);
    end = rig.play (end, 12000);

    rig.stopped (end);
    rig.stopped (end + sequencertest::SequencerRig::blockSize);
    EXPECT_TRUE (rig.receiver.silent()) << rig.receiver.describe();
}

// The other way round: a gliding arpeggio's note-off at its next step went to the step's own
// channel and note once fluid transitions were switched off, which never sounded there. The
// glide's note sounded on beside every later step until the key was released.
TEST (SoakFindings, AnArpeggioEndsItsGlidesAtTheNextStepAfterFluidTransitionsAreSwitchedOff)
{
    for (const auto mode : { BWArpeggiatorMode::up, BWArpeggiatorMode::all })
    {
        SCOPED_TRACE (mode == BWArpeggiatorMode::up ? "one note a step" : "all notes a step");
        MidiInputRig rig;
        testsupport::NoteReceiver receiver;
        auto block = [&] { rig.block(); receiver.receive (rig.output); };

        playArpeggios (rig.m.dice, mode);
        rig.r.fluidTransitions.set (true, BWWriteFlags::notify);
        block(); // the all-notes-off of the switch

        rig.noteOn (60, 100);
        for (int i = 0; i < 8; ++i)
            block();

        ASSERT_TRUE (rig.r.playedGroup.hasActiveGlides());
        const int gliding = soundingNotes (receiver);
        ASSERT_GT (gliding, 0);

        switchFluidTransitionsFromTheHostsThread (rig.r, false);

        for (int i = 0; i < 16; ++i)
        {
            block();
            ASSERT_LE (soundingNotes (receiver), gliding) << "block " << i << ": " << receiver.describe();
        }

        rig.noteOff (60);
        block();
        EXPECT_TRUE (receiver.silent()) << receiver.describe();
    }
}

// A strummed chord whose first voice sounded before fluid transitions were switched on and
// whose later voices struck after, as glides. The next key saw the glides and let the chord
// glide on, but nothing carried the first voice: it sounded on after every key was up. Now
// the switch ends the half-struck strum at the next block, its first voice by its own
// note-off, and no voice of it strikes under the new mode.
TEST (SoakFindings, AStrumHalfStruckBeforeFluidTransitionsEndsWhenTheNextKeyComes)
{
    MidiInputRig rig;
    testsupport::NoteReceiver receiver;
    receiver.honoursAllNotesOff = false;
    auto block = [&] { rig.block(); receiver.receive (rig.output); };

    rig.m.dice.chordMode.set (BWChordMode::timing, BWWriteFlags::notify);
    // The first voice at once, the others about a fifth of a second later.
    rig.m.dice.timings.set (BWVoiceInts { 0, 60, 60, 60, 60 }, BWWriteFlags::notify);

    rig.noteOn (60, 100);
    block();
    ASSERT_EQ (soundingNotes (receiver), 1) << "only the first voice is struck: " << receiver.describe();

    switchFluidTransitionsFromTheHostsThread (rig.r, true);

    block();
    EXPECT_TRUE (receiver.silent()) << "the switch ended the first voice: " << receiver.describe();
    for (int i = 0; i < 40; ++i)
        block();
    EXPECT_FALSE (rig.r.playedGroup.hasActiveGlides()) << "no later voice struck after the switch";

    rig.noteOn (67, 100);
    for (int i = 0; i < 40; ++i)
        block();

    rig.noteOff (60);
    rig.noteOff (67);
    block();
    block();
    EXPECT_TRUE (receiver.silent()) << receiver.describe();
}
} // namespace soak_findings_test
