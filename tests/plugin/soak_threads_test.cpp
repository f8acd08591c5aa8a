/*
 * Runs a processor's audio loop on its own thread while the main thread acts as host and user: it
 * saves the state, edits dice, sequencer and renderer values inside undo transactions, undoes,
 * redoes and restores. The two threads share the processor, the play head's atomic position and
 * the done and blocks flags. noteOns is touched only by the audio thread and is read only after
 * join. The audio loop runs at least 200 blocks, and it keeps running for as long as the 300 edit
 * rounds last.
 */
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace soak_threads_test
{

// The audio thread plays blocks while the message thread does what a user and a host do at the
// same time: save and restore the state, edit dice and sequencer values, undo and redo. Run
// under ThreadSanitizer this must report no race; anywhere it must neither crash nor hang.
namespace
{
// Reports playing at 140 BPM; ppq counts sixteenths, so it is divided by 4 to give quarter notes.
struct PlayingHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (140.0);
        info.setPpqPosition (ppq.load() / 4.0);
        return info;
    }

    std::atomic<double> ppq { 0.0 };
};

// Eight chords starting on steps 0, 2 and so on up to 14, varied by seed. With seed 0 and i 0: 2
// steps, note 48, root 0. Notes stay in 48 to 71.
BWChordList someChords (int seed)
{
    BWChordList list;
    for (int i = 0; i < 8; ++i)
    {
        BWChord c;
        c.firstStep = (std::uint8_t) (i * 2);
        c.steps = (std::uint8_t) (2 + (seed + i) % 3);
        c.note = (std::uint8_t) (48 + (seed * 7 + i * 5) % 24);
        c.root = (std::uint8_t) ((seed + i) % 12);
        c.mode = (BWChordMode) ((seed + i) % 3);
        c.arpeggiatorMode = (BWArpeggiatorMode) ((seed + i) % 6);
        list.push_back (c);
    }
    return list;
}
} // namespace

TEST (SoakThreads, BlocksRunWhileTheMessageThreadSavesRestoresEditsUndoesAndRedoes)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    PlayingHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 256);

    m.sequencer.robotChordsState.set (someChords (0), BWWriteFlags::notify);
    m.sequencer.humanChordsState.set (someChords (1), BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    int noteOns = 0;

    std::thread audio ([&] {
        threadRandom().nextInt (5);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Reserved before the loop so that the renderer's output fits without growing the buffer
        // during a block.
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (256));

        // Ends only once the main thread is done and at least 200 blocks have run.
        for (int b = 0; ! done.load() || b < 200; ++b)
        {
            // Note-on every 7th block and its note-off 3 blocks later, at the same pitch: block 7
            // plays 55, and block 10 releases 48 + 7 = 55.
            if (b % 7 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, (juce::uint8) 90), 3);
            if (b % 7 == 3)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (b - 3) % 24), 5);
            // Controllers 40 to 55; the value is 100 for the first 11 blocks of every 22 and 0 for
            // the rest.
            if (b % 11 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 40 + b % 16, b % 22 < 11 ? 100 : 0), 7);

            processor.processBlock (buffer, midi);
            // Counts note-ons in the output the block left in the buffer.
            for (const auto meta : midi)
                noteOns += meta.getMessage().isNoteOn() ? 1 : 0;
            midi.clear();
            // 256 samples at 48 kHz and 140 BPM is about 0.0124 quarter notes, stored as
            // sixteenths (times 4).
            head.ppq.store (head.ppq.load() + 256.0 / 48000.0 * 140.0 / 60.0 * 4.0);
            blocks.store (b + 1);
        }
    });

    int round = 0;
    for (; round < 300; ++round)
    {
        juce::MemoryBlock saved;
        // Saved before this round's edits, so a later restore jumps back across them.
        processor.getStateInformation (saved);

        // The edits form one transaction, so a single undo reverts all of them.
        m.undoManager.beginTransaction();
        m.dice.root.set (round % 12, BWWriteFlags::notify);
        m.dice.scale.set (round % 7, BWWriteFlags::notify);
        m.dice.chordMode.set ((BWChordMode) (round % 3), BWWriteFlags::notify);
        m.sequencer.steps.set (4 + round % 29, BWWriteFlags::notify);
        m.sequencer.noteLength.set ((BWNoteLength) (3 + round % 6), BWWriteFlags::notify);
        m.sequencer.robotChordsState.set (someChords (round), BWWriteFlags::notify);
        m.renderer.fluidTransitions.set (round % 4 == 0, BWWriteFlags::notify);
        m.undoManager.endTransaction();

        // Every sixth round is also a third round, so each redo follows an undo in the same round.
        if (round % 3 == 0)
            m.undoManager.undo();
        if (round % 6 == 0)
            m.undoManager.redo();

        if (round % 5 == 0)
            processor.setStateInformation (saved.getData(), (int) saved.getSize());

        std::this_thread::yield();
    }

    // done is set before join; the loop still runs until it reaches 200 blocks.
    done.store (true);
    audio.join();

    EXPECT_GE (blocks.load(), 200);
    EXPECT_GT (noteOns, 0);
}
} // namespace soak_threads_test
