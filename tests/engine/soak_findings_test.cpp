// Faults the host soak found, each pinned by the smallest case that shows it.

#include "MidiInputRig.h"
#include "NoteReceiver.h"
#include "SequencerRig.h"

#include <gtest/gtest.h>

#include <thread>

using namespace midiinput;

namespace
{
// The switch as a host's state restore on its own thread makes it: the listeners, and the
// all-notes-off the switch asks for, wait for the message thread, which may run many
// blocks later (never, in these tests).
void switchFluidTransitionsOnFromTheHostsThread (BWRenderer& r)
{
    std::thread host ([&r]
                      {
                          const ScopedNotificationsDeferred deferred;
                          r.fluidTransitions.set (true, BWWriteFlags::notify);
                      });
    host.join();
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
        {
            rig.m.dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::notify);
            rig.m.dice.arpeggiatorMode.set (BWArpeggiatorMode::up, BWWriteFlags::notify);
            rig.m.dice.arpeggiatorNoteLength.set (BWNoteLength::thirtySecond, BWWriteFlags::notify);
        }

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

        switchFluidTransitionsOnFromTheHostsThread (rig.r);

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
    switchFluidTransitionsOnFromTheHostsThread (rig.r);
    end = rig.play (end, 12000);

    rig.stopped (end);
    rig.stopped (end + sequencertest::SequencerRig::blockSize);
    EXPECT_TRUE (rig.receiver.silent()) << rig.receiver.describe();
}
