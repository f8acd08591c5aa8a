#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include "AllocationCounter.h"
#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace processor_realtime_test
{

namespace
{
// The host's transport as the processor reads it each block.
struct TestPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// Every kind of block the host can make the plug-in run, through the processor's own entry,
// with the allocation counter alive on the audio thread. Sends go to closed outputs.
class ProcessorRealtime : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;
    BWRenderer& r = processor.manager.renderer;
    TestPlayHead playHead;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
    int padNote = 36;
    int noteOns = 0;

    ProcessorRealtime()
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));

        playHead.info.setBpm (120.0);
        playHead.info.setIsPlaying (true);
        playHead.info.setTimeInSamples (0);

        BWChordList list;
        for (int i = 0; i < 16; ++i)
        {
            BWChord chord;
            chord.firstStep = (std::uint8_t) (i * 4);
            chord.steps = 4;
            chord.mode = i % 2 == 0 ? BWChordMode::arpeggiator : BWChordMode::timing;
            chord.arpeggiatorMode = (BWArpeggiatorMode) (i % 6);
            for (size_t v = 0; v < 5; ++v)
                chord.timings[v] = (std::uint8_t) (20 * v); // offsets of the voices in time
            list.push_back (chord);
        }
        m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
        m.sequencer.humanChordsState.set (list, BWWriteFlags::notify);
        m.sequencer.enabled.set (true, BWWriteFlags::notify);

        // A pad, played by a learned note.
        BWChord pad;
        pad.firstStep = 0;
        m.sequencer.setPad (0, pad);
        for (int row = 0; row < BWMidiManager::numTargets; ++row)
            if (BWMidiManager::targets[(size_t) row].code == 121) // the first pad's trigger
                m.midiManager.setMapping (row, { 1, BWMidiManager::kindNote, (std::uint8_t) padNote });
    }

    void block()
    {
        processor.processBlock (audio, midi);
        for (const auto meta : midi)
            noteOns += meta.getMessage().isNoteOn() ? 1 : 0;
        midi.clear();
        playHead.info.setTimeInSamples (*playHead.info.getTimeInSamples() + blockSize);
    }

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
        g.stepLength = r.noteLengthSamples[(size_t) noteLength];
        if (r.fluidTransitions.get())
            g.prepareGlides (r.fluidTransitionDuration.get(), r.sampleRate);
    }
};
} // namespace

TEST_F (ProcessorRealtime, BlocksThroughTheProcessorDoNotAllocate)
{
    std::size_t allocations = 99;

    std::thread audioThread ([&] {
        block(); // the all-notes-off of the preparation, and the thread's first use of everything
        threadRandom().nextInt (5);

        testsupport::ScopedAllocationCounter counter;

        for (bool fluid : { false, true })
        {
            r.fluidTransitions.set (fluid, BWWriteFlags::notify);

            for (int mode = 0; mode <= 5; ++mode)
            {
                // A chord triggered by a note, with pass-through controllers and bends around it.
                for (int i = 0; i < 32; ++i)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, 1, i), i * 8);
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + mode), 100);
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + mode, (juce::uint8) 100), 10);
                block();

                setArpeggio (r.playedGroup, mode, 11);
                block();
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + mode), 0);
                block();

                // The pad, pressed and released.
                midi.addEvent (juce::MidiMessage::noteOn (1, padNote, (juce::uint8) 90), 5);
                block();
                midi.addEvent (juce::MidiMessage::noteOff (1, padNote), 5);
                block();

                // Both sequences moving on, with glides between their chords when fluid.
                for (int i = 0; i < 6; ++i)
                    block();
            }

            r.requestAllNotesOff();
            block();
        }

        allocations = counter.count();
    });
    audioThread.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (noteOns, 0) << "the blocks played something";
}
} // namespace processor_realtime_test
