/*
 * Plays three scripted sessions twice, in fresh rigs: once with the renderer's sample-by-sample
 * reference walk and once with the jumping walk. It then requires both runs to send the host the
 * same events at the same positions. Each WalkCase pairs a script that drives a SequencerRig with
 * a check that is run on the jumping rig's output. playWith sets the walk flag before the script
 * runs, stops the transport afterwards and returns the host's event list.
 */
#include <gtest/gtest.h>

#include "SequencerRig.h"

#include <functional>

namespace block_walk_test
{

using namespace sequencertest;

// The walk that jumps from one due sample to the next must send what the sample-by-sample
// walk sends, to the sample. The soak compares them over random sessions; these are the
// corners it seldom reaches, each played with both walks.
namespace
{
struct WalkCase
{
    const char* name;
    std::function<void (SequencerRig&)> play;
    // A fact about the output that shows the case did what it is named for.
    std::function<void (const SequencerRig&)> check;
};

// Builds on makeChord and switches the chord to arpeggiator mode. The swing is narrowed to one
// byte, which is why the cases keep it within 0..127.
BWChord arpeggio (int firstStep, int steps, int note, BWArpeggiatorMode order, BWNoteLength length, int swing)
{
    auto c = makeChord (firstStep, steps, note);
    c.mode = BWChordMode::arpeggiator;
    c.arpeggiatorMode = order;
    c.arpeggiatorNoteLength = length;
    c.arpeggiatorSwing = (std::uint8_t) swing;
    return c;
}

BWChord delayed (int firstStep, int steps, int note)
{
    auto c = makeChord (firstStep, steps, note);
    // Each voice gets its own timing value, so the chord's voices are due at different samples
    // rather than all at once.
    c.timings = { 0, 7, 19, 40, 90 };
    return c;
}

void pressPad (BWRenderer& r, const BWChord& chord)
{
    // The flag is stored last, after the chord, velocity and gate it announces have been written.
    r.padChord = chord;
    r.padVelocity = 127;
    r.padGate = true;
    r.padEvent.store (true);
}

std::vector<Event> playWith (bool referenceWalk, const WalkCase& c, SequencerRig& rig)
{
    // The flag is set before the script so that every block of the session uses the same walk.
    rig.r.referenceWalk = referenceWalk;
    c.play (rig);
    // Stopping ends whatever still sounds, so every note struck is also seen to end.
    rig.stopped (1 << 22);
    return rig.host;
}
} // namespace

TEST (BlockWalk, TheJumpingWalkSendsWhatTheReferenceWalkSends)
{
    const WalkCase cases[] = {
        { "a pad locked to the tempo waits for the next 1/16 under quarter-note steps",
          [] (SequencerRig& rig)
          {
              // A quarter-note step length differs from the 1/16 grid the pad waits for. This
              // shows the pad follows its own grid.
              rig.m.sequencer.noteLength.set (BWNoteLength::quarter, BWWriteFlags::notify);
              // 6000, the 1/16 after the press, lies inside a block.
              rig.play (0, 1024, 512);
              // The press comes at 1024, inside the first 1/16 (0..5999), so the strike is due at
              // 6000. The blocks from 1024 on start at 1024 + 512k, and 6000 falls inside the
              // block 5632..6143.
              pressPad (rig.r, makeChord (0, 0, 84));
              // play returns where its last block ended, so the release lands right after this
              // stretch.
              const auto at = rig.play (1024, 30000, 512);
              rig.r.padGate = false;
              rig.r.padEvent.store (true);
              rig.play (at, 512, 512);
          },
          [] (const SequencerRig& rig)
          {
              const auto ons = SequencerRig::noteOns (rig.pads);
              ASSERT_FALSE (ons.empty());
              EXPECT_EQ (ons.front().position, 6000);
          } },
        { "arpeggios with swing in both lists, in blocks of 7 samples",
          [] (SequencerRig& rig)
          {
              rig.setRobot ({ arpeggio (0, 3, 60, BWArpeggiatorMode::upDown, BWNoteLength::thirtySecondTriplet, 90),
                              arpeggio (5, 4, 67, BWArpeggiatorMode::all, BWNoteLength::sixteenth, 127) });
              rig.setHuman ({ arpeggio (2, 6, 48, BWArpeggiatorMode::down, BWNoteLength::sixtyFourth, 40) });
              // At 133 BPM a 1/16 is about 5413.5 samples, so due samples keep shifting against
              // the 7-sample blocks.
              rig.play (0, 60000, 7, 133.0);
          },
          [] (const SequencerRig& rig) { EXPECT_GT (SequencerRig::noteOns (rig.host).size(), 30u); } },
        { "delayed voices and fluid transitions across a tempo change, in blocks of 1000",
          [] (SequencerRig& rig)
          {
              rig.r.fluidTransitions.set (true, BWWriteFlags::notify);
              rig.r.fluidTransitionDuration.set (0.05f, BWWriteFlags::notify);
              rig.setRobot ({ delayed (0, 2, 60), delayed (2, 3, 65),
                              arpeggio (6, 4, 70, BWArpeggiatorMode::up, BWNoteLength::thirtySecond, 0) });
              rig.setHuman ({ delayed (1, 4, 55), delayed (8, 2, 62) });
              const auto at = rig.play (0, 50000, 1000, 120.0);
              // This picks up where the first stretch ended, so the tempo change falls in the
              // middle of the session.
              rig.play (at, 50000, 1000, 97.5);
          },
          [] (const SequencerRig& rig)
          {
              int bends = 0;
              for (const auto& e : rig.host)
                  bends += (e.status & 0xF0) == 0xE0 ? 1 : 0;
              EXPECT_GT (bends, 20);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Separate rigs keep the state of one walk from carrying into the other.
        SequencerRig reference, jumping;
        const auto expected = playWith (true, c, reference);
        const auto actual = playWith (false, c, jumping);

        // Only the jumping rig is checked here, since the reference output is matched against it
        // event by event below.
        c.check (jumping);
        EXPECT_TRUE (jumping.receiver.silent());
        // This is an ASSERT so the loop below never reads past the shorter list.
        ASSERT_EQ (expected.size(), actual.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (expected[i].position, actual[i].position) << "event " << i << " " << expected[i] << " / " << actual[i];
            EXPECT_EQ (expected[i].status, actual[i].status) << "event " << i;
            EXPECT_EQ (expected[i].data1, actual[i].data1) << "event " << i;
            EXPECT_EQ (expected[i].data2, actual[i].data2) << "event " << i;

            // Stops at the first mismatch, since a single shifted event would make every later
            // comparison fail too.
            if (HasFailure())
                break;
        }
    }
}
} // namespace block_walk_test
