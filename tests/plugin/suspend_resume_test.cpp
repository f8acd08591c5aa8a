// A host suspends and resumes the plug-in (effMainsChanged 0 then 1, which reaches the
// processor as prepareToPlay) on device restarts, rate or buffer changes, bypass and freeze,
// often while chords sound. Every note struck before must still end with its own note-off:
// receivers that ignore controller 123, and a recording of the plug-in's output, keep any
// note that was only silenced by it.

#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include "AllocationCounter.h"
#include "NoteReceiver.h"
#include "PadTestHelpers.h"
#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace suspend_resume_test
{

namespace
{
struct TestPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

constexpr int blockSize = 512;
constexpr int padNote = 36;

// One plug-in, driven through its processor as a host drives it, with the output fed to a
// receiver that ignores controller 123.
class SuspendRig
{
public:
    SuspendRig()
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (4 * blockSize));
        receiver.honoursAllNotesOff = false;

        playHead.info.setBpm (120.0);
        playHead.info.setIsPlaying (false);
        playHead.info.setTimeInSamples (0);
        playHead.info.setPpqPosition (0.0);

        m.dice.chordMode.set (BWChordMode::timing, BWWriteFlags::notify);

        BWChordList list;
        for (int i = 0; i < 8; ++i)
        {
            auto chord = plugintest::soundingChord (48 + i, i % 2 == 0 ? BWChordMode::arpeggiator : BWChordMode::timing);
            chord.firstStep = (std::uint8_t) (i * 2);
            chord.steps = 2;
            list.push_back (chord);
        }
        m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
        m.sequencer.enabled.set (true, BWWriteFlags::notify);

        plugintest::learnFirstPad (m, plugintest::soundingChord (55, BWChordMode::timing), padNote);

        blocks (1); // the all-notes-off of the first preparation
    }

    void key (int note, bool on)
    {
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), 7);
    }

    void transport (bool playing)
    {
        playHead.info.setIsPlaying (playing);
    }

    // Blocks on an audio thread of their own, as the host's audio callback runs them.
    void blocks (int count)
    {
        plugintest::onAudioThread ([&] {
            for (int i = 0; i < count; ++i)
                block();
        });
    }

    // The first block after a resume, with the allocation counter alive.
    std::size_t countedBlock()
    {
        std::size_t allocations = 99;
        plugintest::onAudioThread ([&] {
            threadRandom().nextInt (5);
            testsupport::ScopedAllocationCounter counter;
            block();
            allocations = counter.count();
        });
        return allocations;
    }

    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;
    TestPlayHead playHead;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
    testsupport::NoteReceiver receiver;

private:
    void block()
    {
        processor.processBlock (audio, midi);
        receiver.receive (midi);
        midi.clear();

        const auto samples = *playHead.info.getTimeInSamples() + blockSize;
        playHead.info.setTimeInSamples (samples);
        playHead.info.setPpqPosition ((double) samples / 24000.0);
    }
};

struct SuspendCase
{
    std::string name;
    // Strikes notes and leaves them sounding.
    std::function<void (SuspendRig&)> play;
    // The host's suspend and resume: one or more preparations.
    std::vector<std::pair<double, int>> preparations;
    // Releases every key and pad and stops the transport.
    std::function<void (SuspendRig&)> release;
    // Nothing of the blocks after the resume starts a note by itself.
    bool silentAfterResume = true;
};

void playChord (SuspendRig& rig)
{
    rig.key (60, true);
    rig.blocks (2);
}

void releaseChord (SuspendRig& rig)
{
    rig.key (60, false);
    rig.blocks (2);
}

const std::vector<SuspendCase>& suspendCases()
{
    static const std::vector<SuspendCase> cases {
        { "played chord", playChord, { { 48000.0, blockSize } }, releaseChord },
        { "played arpeggio",
          [] (SuspendRig& rig)
          {
              rig.m.dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::notify);
              playChord (rig);
          },
          { { 48000.0, blockSize } }, releaseChord },
        { "pad chord",
          [] (SuspendRig& rig)
          {
              rig.key (padNote, true);
              rig.blocks (2);
          },
          { { 48000.0, blockSize } },
          [] (SuspendRig& rig)
          {
              rig.key (padNote, false);
              rig.blocks (2);
          } },
        { "running sequence",
          [] (SuspendRig& rig)
          {
              rig.transport (true);
              rig.blocks (5);
          },
          { { 48000.0, blockSize } },
          [] (SuspendRig& rig)
          {
              rig.blocks (3);
              rig.transport (false);
              rig.blocks (2);
          },
          false },
        { "fluid glides",
          [] (SuspendRig& rig)
          {
              rig.m.renderer.fluidTransitions.set (true, BWWriteFlags::notify);
              rig.blocks (1);
              rig.key (60, true);
              rig.blocks (1);
              rig.key (64, true); // legato: the chord glides to the new key's
              rig.blocks (2);
          },
          { { 48000.0, blockSize } },
          [] (SuspendRig& rig)
          {
              rig.key (64, false);
              rig.key (60, false);
              rig.blocks (2);
          } },
        { "double resume", playChord, { { 48000.0, blockSize }, { 48000.0, blockSize } }, releaseChord },
        { "rate and block size change", playChord, { { 44100.0, 256 } }, releaseChord },
        { "suspend storm", playChord, std::vector<std::pair<double, int>> (200, { 48000.0, blockSize }), releaseChord },
    };
    return cases;
}
} // namespace

TEST (SuspendResume, EveryNoteStruckEndsWithItsOwnNoteOff)
{
    for (const auto& c : suspendCases())
    {
        SCOPED_TRACE (c.name);
        SuspendRig rig;
        c.play (rig);
        EXPECT_FALSE (rig.receiver.silent()) << "the case plays something";
        if (rig.receiver.silent())
            continue;

        for (const auto& [rate, size] : c.preparations)
            rig.processor.prepareToPlay (rate, size);

        EXPECT_EQ (rig.countedBlock(), 0u) << "the block after the resume allocates nothing";

        if (c.silentAfterResume)
        {
            EXPECT_TRUE (rig.receiver.silent()) << "sounding after the resume: " << rig.receiver.describe();
        }

        c.release (rig);
        EXPECT_TRUE (rig.receiver.silent()) << "left sounding: " << rig.receiver.describe();
    }
}
} // namespace suspend_resume_test
