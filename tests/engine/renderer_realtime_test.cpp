/*
 * Drives the renderer through every kind of voice group on a separate thread while an allocation
 * counter is live, and asserts that nothing reaches the heap. The fixture prepares the renderer
 * and sizes the input MIDI buffer before the thread starts. It also fills both sequencer chord
 * lists and enables the sequencer. Its helpers write arpeggio and timed-chord states straight into
 * the renderer's groups, and fill the input with controller events. The test then runs blocks with
 * fluid transitions off and then on, for arpeggiator modes 0 to 5, alternating the tempo and
 * triggering chords. It ends by stopping the transport and preparing the renderer again, which
 * also checks that a stopped transport clears sequencerStarted.
 */
#include "engine/BWRenderer.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace renderer_realtime_test
{

namespace
{
// Every path of a block with prepared buffers, run on a deferring thread with the
// allocation counter alive: nothing may reach the heap.
class RendererRealtimeTest : public ::testing::Test
{
protected:
    // Used for preparation, for the MIDI buffer's reserve, for each block's length and as the wrap
    // for the input events' sample times.
    static constexpr int blockSize = 512;

    BWProcessor processor;
    BWManager& m = processor.manager;
    BWRenderer& r = processor.manager.renderer;
    juce::MidiBuffer midi;

    RendererRealtimeTest()
    {
        // Preparation runs here, on the test's own thread, so the buffers it sizes are allocated
        // before the counter exists.
        r.prepareToPlay (48000.0, blockSize);
        // Reserves room for a full block of events, so the many addEvent calls in fillInput do not
        // grow the buffer while the counter runs.
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));

        BWChordList list;
        // Sixteen chords of four steps each start at steps 0, 4, … 60, so together they cover
        // steps 0 to 63 with no gap.
        for (int i = 0; i < 16; ++i)
        {
            BWChord chord;
            chord.firstStep = (std::uint8_t) (i * 4);
            chord.steps = 4;
            list.push_back (chord);
        }
        m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
        m.sequencer.humanChordsState.set (list, BWWriteFlags::notify);
        m.sequencer.enabled.set (true, BWWriteFlags::notify);
    }

    // Five voices with pitches 60, 63, 66, 69 and 72, velocities 80 to 84 and channels 1 to 5.
    // Glides are prepared only when fluid transitions are on, so the second pass also exercises
    // the glide state.
    void setArpeggio (BWRenderer::VoiceGroup& g, int arpeggiatorMode, int noteLength)
    {
        g.reset();
        g.note = 48;
        g.mode = 0;
        g.voiceCount = 5;
        for (size_t i = 0; i < 5; ++i)
        {
            g.pitches[i] = (std::int16_t) (60 + 3 * (int) i);
            g.velocities[i] = (std::uint8_t) (80 + i);
            g.channels[i] = (std::uint8_t) (1 + i);
        }
        g.arpeggiatorMode = (std::uint8_t) arpeggiatorMode;
        g.arpeggiatorNoteLength = (std::uint8_t) noteLength;
        g.arpeggiatorSwing = 50;
        // The step length is read from the renderer's table at the given note length. It therefore
        // follows whichever tempo the last block used.
        g.stepLength = r.noteLengthSamples[(size_t) noteLength];
        if (r.fluidTransitions.get())
            g.prepareGlides (r.fluidTransitionDuration.get(), r.sampleRate);
    }

    // A timing-mode chord on channel 1 with pitches base, base+4, … base+16 and offsets of 0, 40,
    // 80, 120 and 160 samples. The later voices therefore fall inside the same 512-sample block.
    void setTimedChord (BWRenderer::VoiceGroup& g, int base)
    {
        g.reset();
        g.note = base;
        g.mode = 1;
        g.voiceCount = 5;
        for (size_t i = 0; i < 5; ++i)
        {
            g.pitches[i] = (std::int16_t) (base + 4 * (int) i);
            g.velocities[i] = 90;
            g.channels[i] = 1;
            g.timings[i] = 40 * (int) i;
        }
        if (r.fluidTransitions.get())
            g.prepareGlides (r.fluidTransitionDuration.get(), r.sampleRate);
    }

    // With count 64, the events are on channels 1 to 16 in turn at samples 0 to 63. With count 3,
    // they are on channels 1 to 3 at samples 0 to 2.
    void fillInput (int count)
    {
        midi.clear();
        for (int i = 0; i < count; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, 1, i % 128), i % blockSize);
    }
};

// A playing transport at the given sample and tempo. Every block inside the thread except the stop
// uses this.
juce::AudioPlayHead::PositionInfo playingAt (juce::int64 samples, double bpm)
{
    juce::AudioPlayHead::PositionInfo p;
    p.setBpm (bpm);
    p.setIsPlaying (true);
    p.setTimeInSamples (samples);
    return p;
}
} // namespace

TEST_F (RendererRealtimeTest, BlocksDoNotAllocate)
{
    BWChord triggered;
    triggered.mode = BWChordMode::arpeggiator;
    for (auto& inversion : triggered.inversions)
        inversion.enabled = 1;

    // These start at values that fail every expectation below, so an audio thread that returns
    // early cannot pass.
    std::size_t allocations = 99;
    bool startedBeforeStop = false, startedAfterStop = true;
    std::thread audio ([&]
                       {
                           // Set on the audio thread before the counter starts, so the notifying
                           // writes below run the way they do during a host's block.
                           notificationsDeferred = true;
                           threadRandom().nextInt (5); // the generator is made on first use
                           // Created after the warm-up calls, so it counts only what happens from
                           // here to the count read at the end.
                           testsupport::ScopedAllocationCounter counter;
                           // Starts before zero, so the first blocks cover the times -300, 212,
                           // 724 and onward.
                           juce::int64 position = -300;
                           double bpm = 120.0;

                           // Each call refills the input and then advances the playhead by one
                           // block, as a host would between callbacks.
                           auto block = [&] (int inputEvents)
                           {
                               fillInput (inputEvents);
                               r.process (midi, blockSize, playingAt (position, bpm));
                               position += blockSize;
                           };

                           // The first pass leaves fluid transitions off and the second turns them
                           // on, so both kinds of note hand-over are counted.
                           for (bool fluid : { false, true })
                           {
                               r.fluidTransitions.set (fluid, BWWriteFlags::notify);
                               r.requestAllNotesOff();
                               block (0); // the all-notes-off

                               for (int mode = 0; mode <= 5; ++mode)
                               {
                                   setArpeggio (r.playedGroup, mode, 11);
                                   setArpeggio (r.robotGroup, mode, 9);
                                   setTimedChord (r.humanGroup, 50 + mode);
                                   bpm = bpm == 120.0 ? 133.0 : 120.0; // recomputes the table
                                   // Both lists are marked dirty in every mode, so every mode
                                   // hands the renderer lists to rebuild inside the counted
                                   // blocks.
                                   r.robotListDirty = true;
                                   r.humanListDirty = true;
                                   // A block with 64 input events followed by one with 3, so both
                                   // a crowded input and a sparse input pass through.
                                   block (64);
                                   block (3);

                                   // The triggered chord re-voices the running arpeggio.
                                   triggered.arpeggiatorMode = (BWArpeggiatorMode) mode;
                                   r.triggeredChord.set ({ true, triggered }, BWWriteFlags::notify);
                                   block (0);

                                   // Following chords glide under fluid transitions.
                                   r.clearActiveKeys (r.humanGroup);
                                   setTimedChord (r.humanGroup, 55 + mode);
                                   block (0);
                                   block (0);
                               }

                               // The robot sequence is off for one block and then turned back on
                               // before the next pass.
                               m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
                               block (0);
                               m.sequencer.robotEnabled.set (true, BWWriteFlags::notify);
                           }

                           // A stopping host transport ends the sequence the clock runs.
                           startedBeforeStop = r.sequencerStarted;
                           fillInput (0);
                           // Only the tempo is set, so this position reports a transport that is
                           // not playing.
                           juce::AudioPlayHead::PositionInfo stopped;
                           stopped.setBpm (120.0);
                           r.process (midi, blockSize, stopped);
                           startedAfterStop = r.sequencerStarted;

                           // The preparation's reset, once its buffers have their room.
                           r.prepareToPlay (48000.0, blockSize);
                           block (0);

                           // Read inside the lambda, while the counter is still alive; it stops
                           // counting once the lambda returns.
                           allocations = counter.count();
                       });
    // Joined before the expectations, so the captured results are complete when they are read.
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (startedBeforeStop);
    EXPECT_FALSE (startedAfterStop);
}
} // namespace renderer_realtime_test
