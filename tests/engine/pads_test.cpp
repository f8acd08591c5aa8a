#include <gtest/gtest.h>

#include <set>

#include "SequencerRig.h"

namespace pads_test
{

using namespace sequencertest;

namespace
{
// A pad press or release as the editor makes it: the gate first, then the event flag.
void press (BWRenderer& r, const BWChord& chord)
{
    r.padChord = chord;
    r.padVelocity = 127;
    r.padGate = true;
    r.padEvent.store (true);
}

void release (BWRenderer& r)
{
    r.padGate = false;
    r.padEvent.store (true);
}

std::set<juce::int64> positionsOf (const std::vector<Event>& events)
{
    std::set<juce::int64> positions;
    for (const auto& e : events)
        positions.insert (e.position);
    return positions;
}

int voicesOf (const BWChord& chord)
{
    return BWChord::computeVoicing (chord, 48000, 0, 127, {}).voiceCount;
}
} // namespace

TEST (Pads, LockedToTempoAPadStartsOnTheNextSixteenthOnce)
{
    SequencerRig rig;
    rig.play (0, 1000, 500);

    // Pressed 1000 samples after the boundary at 0; the next 1/16 is at 6000.
    const auto chord = makeChord (0, 0, 84);
    press (rig.r, chord);
    rig.play (1000, 30000, 500);

    const auto ons = SequencerRig::noteOns (rig.pads);
    EXPECT_EQ (positionsOf (ons), (std::set<juce::int64> { 6000 }));
    EXPECT_EQ ((int) ons.size(), voicesOf (chord)) << "struck once, not again at later boundaries";
    EXPECT_TRUE (rig.r.padPending);

    const auto held = rig.r.triggeredChord.get();
    EXPECT_TRUE (held.first);
    EXPECT_EQ (held.second.note, 84);
}

TEST (Pads, APadSoundsAtOnceWhenNotLockedToTheSequence)
{
    struct Case
    {
        const char* name;
        bool playing, fluid, locked;
    };

    for (const auto& c : { Case { "sequencer stopped", false, false, true }, Case { "fluid transitions", true, true, true },
                           Case { "not locked to tempo", true, false, false } })
    {
        SequencerRig rig;
        rig.r.fluidTransitions.set (c.fluid, BWWriteFlags::notify);
        rig.m.sequencer.lockPadsToTempo.set (c.locked, BWWriteFlags::notify);

        // The fluid switch asks for an all-notes-off; let it be served first.
        if (c.playing)
            rig.play (0, 1000, 500);
        else
            rig.stopped (0, 1000);
        rig.clear();

        press (rig.r, makeChord (0, 0, 84));
        if (c.playing)
            rig.play (1000, 500, 500);
        else
            rig.stopped (1000, 500);

        const auto ons = SequencerRig::noteOns (rig.pads);
        ASSERT_FALSE (ons.empty()) << c.name;
        EXPECT_EQ (ons.front().position, 1000) << c.name;
    }
}

TEST (Pads, AReleaseEndsThePadAndItsHeldFlag)
{
    for (const bool sameNote : { true, false })
    {
        SequencerRig rig;
        const auto chord = makeChord (0, 0, 84);
        press (rig.r, chord);
        rig.stopped (0);

        if (! sameNote)
        {
            // Another chord was triggered since: its flag stays.
            rig.r.triggeredChord.set ({ true, makeChord (0, 0, 50) }, BWWriteFlags::notify);
        }

        rig.clear();
        release (rig.r);
        rig.stopped (512);

        const auto offs = SequencerRig::noteOffs (rig.pads);
        EXPECT_EQ ((int) offs.size(), voicesOf (chord));
        EXPECT_EQ (positionsOf (offs), (std::set<juce::int64> { 512 }));
        EXPECT_EQ (rig.r.triggeredChord.get().first, ! sameNote);
    }
}

TEST (Pads, AChangeOfThePadsListForcesARelease)
{
    SequencerRig rig;
    const auto chord = makeChord (0, 0, 84);
    rig.m.sequencer.setPad (3, chord);
    rig.r.activePad.set (3, BWWriteFlags::notify);
    // Off the audio thread a press is posted; it replaces the release the list change posted.
    rig.r.postPad (chord, 127, true);
    rig.stopped (0);
    ASSERT_FALSE (SequencerRig::noteOns (rig.pads).empty());
    rig.clear();

    rig.m.sequencer.setPad (5, makeChord (0, 0, 60));

    EXPECT_EQ (rig.r.activePad.get(), -1);

    rig.stopped (512);
    EXPECT_FALSE (rig.r.padGate) << "the posted release is taken at the block";
    EXPECT_EQ ((int) SequencerRig::noteOffs (rig.pads).size(), voicesOf (chord));
    EXPECT_TRUE (SequencerRig::noteOns (rig.pads).empty());
}

// A pad held against the tempo starts on the sequence's own 1/16 grid after the tempo changed
// while playing, whatever the transport: the host's position in quarter notes, a host that
// tells its samples only (the sequence then keeps its beat across the change, off the new
// tempo's sample grid), and the plug-in's own transport.
TEST (Pads, LockedToTempoAPadStartsOnTheSequencesGridAfterATempoChange)
{
    struct Case
    {
        const char* what;
        bool ownTransport;
        bool quarterNotes;
    };
    const Case cases[] = { { "a host without quarter notes", false, false },
                           { "the own transport", true, false },
                           { "a host with quarter notes", false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerRig rig;
        rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
        rig.m.sequencer.activeRange.set (juce::Range<int> (0, 15), BWWriteFlags::notify);
        rig.m.sequencer.lockPadsToTempo.set (true, BWWriteFlags::notify);
        // A chord on every step: the sequence strikes on each line of its 1/16 grid.
        rig.setHuman (oneChordPerStep (16));
        rig.receiver.honoursAllNotesOff = false;

        if (c.ownTransport)
        {
            rig.r.syncToHost.set (false, BWWriteFlags::notify);
            rig.r.bpm.set (120.0, BWWriteFlags::notify);
            rig.r.playing.set (true, BWWriteFlags::notify);
        }
        if (c.quarterNotes)
            rig.ppq = 0.0;

        constexpr int block = 512;
        rig.onAudioThread ([&]
                           {
                               double bpm = 120.0;
                               juce::int64 sample = 0;
                               for (int b = 0; b < 2000; ++b, sample += block)
                               {
                                   // 120 -> 100 BPM in the middle of a step, while a pad waits.
                                   if (b == 50)
                                   {
                                       bpm = 100.0;
                                       if (c.ownTransport)
                                           rig.r.bpm.set (bpm, BWWriteFlags::notify);
                                   }
                                   if (b % 40 == 7)
                                       press (rig.r, makeChord (0, 0, 84));
                                   if (b % 40 == 27)
                                       release (rig.r);
                                   if (c.ownTransport)
                                       rig.runBlock (sample, block, SequencerRig::position (bpm, false, sample));
                                   else
                                       rig.runBlock (sample, block, true, bpm);
                               }
                               release (rig.r);
                               if (c.ownTransport)
                                   rig.r.playing.set (false, BWWriteFlags::notify);
                               rig.runBlock (sample, block, false, bpm);
                           });

        std::set<juce::int64> grid;
        for (const auto& e : SequencerRig::noteOns (rig.host))
            if (e.data1 < 80)
                grid.insert (e.position);

        const auto padStrikes = positionsOf (SequencerRig::noteOns (rig.pads));
        EXPECT_GE (padStrikes.size(), 40u);
        int offGrid = 0;
        for (const auto at : padStrikes)
        {
            if (grid.count (at) != 0)
                continue;
            const auto after = grid.lower_bound (at);
            if (offGrid++ < 3)
                ADD_FAILURE() << "pad struck at " << at << ", the sequence's next 1/16 line at "
                              << (after == grid.end() ? -1 : *after);
        }
        EXPECT_EQ (offGrid, 0) << "of " << padStrikes.size() << " pad strikes";
        EXPECT_EQ (rig.receiver.struckWhileSounding, 0);
        EXPECT_TRUE (rig.receiver.silent()) << "notes without their own note-off: " << rig.receiver.describe();
    }
}
} // namespace pads_test
