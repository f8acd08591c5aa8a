/*
 * Checks that pad presses posted from one thread reach the audio thread's blocks as whole chords.
 * An audio thread runs blocks in a loop, sends a mapped trigger note now and then, copies the
 * renderer's pad chord after each block and counts every change against the known chords by raw
 * bytes. Meanwhile the test thread posts presses and releases and waits for a block between them.
 * Both sides share only atomics: the stop flag, the counters and the block count, read after the
 * join.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "SequencerRig.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace pad_post_threads_test
{

using namespace sequencertest;

// Pad presses posted from the message thread while the audio thread runs blocks that also
// press a pad from a learned note: every chord the pads group takes is one of the chords
// handed over, whole, and the audio side never allocates.

namespace
{
// Compares the whole object byte for byte, padding included, so only a chord copied whole matches.
bool sameBytes (const BWChord& a, const BWChord& b)
{
    return std::memcmp (&a, &b, sizeof (BWChord)) == 0;
}

// Every voice field comes from `base`, so two chords with different bases differ in velocities,
// timings, swing and root; e.g. base 100 gives velocities 100..104 and base 7 gives 7..11, so a
// mix of the two matches neither.
BWChord chordWith (std::uint8_t base, int note)
{
    auto c = makeChord (0, 1, note);
    for (size_t v = 0; v < 5; ++v)
    {
        c.velocities[v] = (std::uint8_t) (base + v);
        c.timings[v] = (std::uint8_t) (base / 2 + v);
        c.syncTimings[v] = (std::uint8_t) (v % 12);
    }
    c.arpeggiatorSwing = base;
    c.root = (std::uint8_t) (base % 12);
    return c;
}
} // namespace

TEST (PadPostThreads, EveryStartedPadChordIsOneHandedOverWhole)
{
    SequencerRig rig;
    // Unlocked, a press starts in the block that takes it instead of waiting for the next
    // sixteenth.
    rig.m.sequencer.lockPadsToTempo.set (false, BWWriteFlags::notify);

    const auto learned = chordWith (40, 48);
    auto onPad = learned;
    onPad.firstStep = 1;
    BWPadList pads;
    pads.push_back (onPad);
    rig.m.sequencer.padsState.set (pads, BWWriteFlags::notify);
    const int trigger = 30;
    // Finds the mapping row by its target name and maps it to a note-on of note 30 on channel 1.
    for (int row = 0; row < BWMidiManager::numTargets; ++row)
        if (juce::String (BWMidiManager::targets[(size_t) row].name) == "Trigger Pad #2")
            rig.m.midiManager.setMapping (row, { 1, BWMidiManager::kindNote, (std::uint8_t) trigger });

    const BWChord posted[] = { chordWith (100, 60), chordWith (7, 72) };
    auto learnedAsStored = onPad;

    std::atomic<bool> stop { false };
    std::atomic<int> foreign { 0 }, started { 0 }, blocks { 0 };
    // Starts non-zero so the check fails if the audio thread never writes the count.
    std::size_t allocations = 99;

    std::thread audio ([&]
    {
        notificationsDeferred = true;
        juce::MidiBuffer midi;
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (SequencerRig::blockSize));
        const auto p = juce::Optional<juce::AudioPlayHead::PositionInfo> (SequencerRig::position (120.0, false, 0));
        // One block runs before the counter starts, so first-block work is not counted.
        rig.r.process (midi, SequencerRig::blockSize, p);
        testsupport::ScopedAllocationCounter counter;
        BWChord last = rig.r.padChord;
        // Goes on until the stop is asked for and at least 64 blocks have run.
        for (int n = 0; ! stop.load() || n < 64; ++n)
        {
            midi.clear();
            // Within every 12 blocks the trigger key goes down at block 5 and up at block 9.
            if (n % 12 == 5)
                midi.addEvent (juce::MidiMessage::noteOn (1, trigger, (juce::uint8) 100), 0);
            if (n % 12 == 9)
                midi.addEvent (juce::MidiMessage::noteOff (1, trigger), 0);
            rig.r.process (midi, SequencerRig::blockSize, p);
            blocks.fetch_add (1);
            const auto now = rig.r.padChord;
            if (! sameBytes (now, last))
            {
                started.fetch_add (1);
                // A change that matches neither posted chord nor the stored pad entry counts as
                // foreign.
                if (! sameBytes (now, posted[0]) && ! sameBytes (now, posted[1]) && ! sameBytes (now, learnedAsStored))
                    foreign.fetch_add (1);
                last = now;
            }
        }
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, trigger), 0);
        rig.r.process (midi, SequencerRig::blockSize, p);
        // Written before the thread ends; read only after the join.
        allocations = counter.count();
    });

    // Spins until the block count moves, so at least one block runs between two posts.
    const auto waitForBlock = [&]
    {
        const int seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    };
    // Presses and releases between blocks, and now and then a press replaced by another before
    // the audio thread took it.
    for (int k = 0; k < 200; ++k)
    {
        // Every fifth round posts the other chord first and replaces it at once, before a block
        // can take it.
        if (k % 5 == 0)
            rig.r.postPad (posted[(k + 1) % 2], 127, true);
        rig.r.postPad (posted[k % 2], 127, true);
        waitForBlock();
        rig.r.postPad (posted[k % 2], 127, false);
        waitForBlock();
    }
    stop.store (true);
    audio.join();

    EXPECT_EQ (foreign.load(), 0) << "a torn or unknown chord was started";
    // More than one start shows that the posts actually reached the blocks.
    EXPECT_GT (started.load(), 1);
    EXPECT_EQ (allocations, 0u);
}
} // namespace pad_post_threads_test
