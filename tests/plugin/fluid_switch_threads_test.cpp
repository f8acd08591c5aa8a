// Hosts load a state (project load, preset or program switch, undo) on a thread of their own
// while the audio thread plays. A state that switches fluid transitions changes how notes are
// struck and ended; a block must never strike a note under one mode and end it under the
// other, or its note-off goes to a note and channel that do not sound. Run under
// ThreadSanitizer this must also report no race.

#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include "NoteReceiver.h"
#include "PadTestHelpers.h"
#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace fluid_switch_threads_test
{

namespace
{
struct StoppedHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (false);
        info.setBpm (140.0);
        return info;
    }
};

constexpr int padNote = 36;

struct SwitchingListener : BWListener
{
};

// A plug-in prepared for blocks of the given size, the host's transport stopped.
struct SwitchRig
{
    explicit SwitchRig (int blockSize)
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, blockSize);
    }

    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;
    BWRenderer& r = processor.manager.renderer;
    StoppedHead head;
};

// Two states of the plug-in that differ only in the switch, off and on; the switch is left off.
std::array<juce::MemoryBlock, 2> statesDifferingOnlyInTheSwitch (BWProcessor& processor)
{
    auto& fluid = processor.manager.renderer.fluidTransitions;
    std::array<juce::MemoryBlock, 2> states;
    for (size_t i = 0; i < states.size(); ++i)
    {
        fluid.set (i == 1, BWWriteFlags::notify);
        processor.getStateInformation (states[i]);
    }
    fluid.set (false, BWWriteFlags::notify);
    return states;
}

BWChord arpeggioPad()
{
    auto pad = plugintest::soundingChord (55, BWChordMode::arpeggiator);
    pad.arpeggiatorNoteLength = BWNoteLength (11);
    return pad;
}
} // namespace

// The same switch made at chosen moments inside blocks, on one thread: the blocks run
// without deferring notifications, so a listener of the keys shown flips the switch while
// the block that changed them goes on, as a loading thread can.
TEST (FluidSwitchThreads, SwitchesInsideAndBetweenBlocksLoseNoNoteOff)
{
    constexpr int blockSize = 128;

    SwitchRig rig (blockSize);
    auto& m = rig.m;
    auto& r = rig.r;
    m.dice.arpeggiatorNoteLength.set (BWNoteLength (11), BWWriteFlags::notify);
    r.fluidTransitionDuration.set (0.002f, BWWriteFlags::notify);
    plugintest::learnFirstPad (m, arpeggioPad(), padNote);

    testsupport::NoteReceiver receiver;
    receiver.honoursAllNotesOff = false;

    std::thread audio ([&] {
        juce::MidiBuffer midi;
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        auto block = [&] {
            r.process (midi, blockSize, {});
            receiver.receive (midi);
            midi.clear();
        };
        // The renderer's own blocks, on a thread that does not defer notifications: the
        // listener runs inside them.
        block();

        std::mt19937 rng (54);
        {
        SwitchingListener switcher;
        switcher.bind (r.activeKeys, [&] {
            if (rng() % 3 == 0)
                r.fluidTransitions.set (! r.fluidTransitions.get(), BWWriteFlags::notify);
        }, TriggerNotification::no);

        for (int i = 0; i < 400; ++i)
        {
            if (i % 20 == 0)
                m.dice.chordMode.set (static_cast<BWChordMode> ((i / 20) % 3), BWWriteFlags::notify);

            const int key = 48 + (int) (rng() % 24);
            const int at = (int) (rng() % blockSize);
            if (i % 3 != 2)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), at);
            else
                midi.addEvent (juce::MidiMessage::noteOff (1, r.playedGroup.note), at);
            if (i % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, padNote, (juce::uint8) 90), (int) (rng() % blockSize));
            else if (i % 4 == 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, padNote), (int) (rng() % blockSize));
            block();

            // A loading thread stores the value first and asks for the all-notes-off only
            // after it: a block can begin between the two.
            if (rng() % 4 == 0)
            {
                r.fluidTransitions.set (! r.fluidTransitions.get(), BWWriteFlags::silent);
                block();
                r.requestAllNotesOff();
            }
        }

        }
        for (int key = 0; key < 128; ++key)
            midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        for (int i = 0; i < 4; ++i)
            block();
    });
    audio.join();

    EXPECT_GT (receiver.noteOns, 0) << "the blocks played something";
    EXPECT_TRUE (receiver.silent()) << "notes whose note-off was lost: " << receiver.describe();
}

TEST (FluidSwitchThreads, StatesSwitchingFluidTransitionsLoadedWhileBlocksPlayLoseNoNoteOff)
{
    constexpr int blockSize = 64;
    constexpr int loads = 400;

    SwitchRig rig (blockSize);
    auto& processor = rig.processor;
    auto& m = rig.m;

    plugintest::learnFirstPad (m, arpeggioPad(), padNote);
    m.dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::notify);
    m.dice.arpeggiatorNoteLength.set (BWNoteLength (11), BWWriteFlags::notify);
    m.renderer.fluidTransitionDuration.set (0.01f, BWWriteFlags::notify);

    const auto states = statesDifferingOnlyInTheSwitch (processor);

    testsupport::NoteReceiver receiver;
    receiver.honoursAllNotesOff = false;
    std::atomic<bool> loading { true };
    int blocks = 0;

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        threadRandom().setSeed (54);

        auto block = [&] {
            processor.processBlock (buffer, midi);
            receiver.receive (midi);
            midi.clear();
            ++blocks;
        };

        // Keys pressed and released legato and the pad held and let go, at shifting samples.
        for (int i = 0; loading.load() || i % 8 != 0; ++i)
        {
            const int key = 60 + (i / 2) % 12;
            const int at = (i * 7) % blockSize;

            if (i % 2 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), at);
            else
                midi.addEvent (juce::MidiMessage::noteOff (1, key - 1 + (i / 2) % 2), at);

            if (i % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, padNote, (juce::uint8) 90), (at + 13) % blockSize);
            else if (i % 5 == 3)
                midi.addEvent (juce::MidiMessage::noteOff (1, padNote), (at + 13) % blockSize);

            block();
        }

        // Every key and the pad let go.
        for (int key = 0; key < 128; ++key)
            midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        for (int i = 0; i < 4; ++i)
            block();
    });

    for (int i = 0; i < loads; ++i)
    {
        processor.setStateInformation (states[(size_t) (i % 2)].getData(), (int) states[(size_t) (i % 2)].getSize());
        std::this_thread::yield();
    }
    loading.store (false);
    audio.join();

    EXPECT_GT (receiver.noteOns, 0) << "the blocks played something";
    EXPECT_GT (blocks, 8);
    EXPECT_TRUE (receiver.silent()) << "notes whose note-off was lost: " << receiver.describe();
}

// A switch made while a block runs changes nothing in that block: its later chords are still
// struck on their voice channels without bends; the next block works under the new mode.
TEST (FluidSwitchThreads, ASwitchInsideABlockWaitsForTheNextBlock)
{
    constexpr int blockSize = 256;

    SwitchRig rig (blockSize);
    auto& m = rig.m;
    auto& r = rig.r;
    m.dice.chordMode.set (BWChordMode::timing, BWWriteFlags::notify);

    std::vector<juce::MidiMessage> firstBlock, secondBlock;

    std::thread audio ([&] {
        juce::MidiBuffer midi;
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        r.process (midi, blockSize, {});
        midi.clear();
        // The renderer's own blocks, on a thread that does not defer notifications: the
        // listener runs inside them.

        SwitchingListener switcher;
        switcher.bind (r.activeKeys, [&] {
            if (! r.fluidTransitions.get())
                r.fluidTransitions.set (true, BWWriteFlags::silent);
        }, TriggerNotification::no);

        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 100);
        r.process (midi, blockSize, {});
        for (const auto meta : midi)
            firstBlock.push_back (meta.getMessage());
        midi.clear();

        midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 0);
        r.process (midi, blockSize, {});
        for (const auto meta : midi)
            secondBlock.push_back (meta.getMessage());
        midi.clear();
    });
    audio.join();

    ASSERT_TRUE (r.fluidTransitions.get()) << "the switch was made during the first block";
    int noteOns = 0;
    for (const auto& message : firstBlock)
    {
        noteOns += message.isNoteOn() ? 1 : 0;
        EXPECT_FALSE (message.isPitchWheel()) << "no glide in the block the switch was made in";
        if (message.isNoteOnOrOff())
        {
            EXPECT_EQ (message.getChannel(), 1) << "struck and ended on the voice channel";
        }
    }
    EXPECT_GT (noteOns, 1) << "both keys struck a chord";

    bool bent = false;
    for (const auto& message : secondBlock)
        bent = bent || message.isPitchWheel();
    std::string text;
    for (const auto& message : secondBlock)
        text += message.getDescription().toStdString() + "; ";
    EXPECT_TRUE (bent) << "the next block glides: " << text;
}

namespace
{
// A host whose transport plays at 140 BPM, where a 1/16 step is a fractional number of
// samples; the audio thread moves it on after every block.
struct PlayingHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing.load());
        info.setBpm (140.0);
        info.setTimeInSamples (samples.load());
        info.setPpqPosition ((double) samples.load() / (60.0 / 140.0 * 48000.0));
        return info;
    }

    std::atomic<juce::int64> samples { 0 };
    std::atomic<bool> playing { true };
};

BWChord sequenceChord (int firstStep, int steps, int note, BWChordMode mode)
{
    auto c = plugintest::soundingChord (note, mode);
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = (std::uint8_t) steps;
    c.arpeggiatorNoteLength = BWNoteLength::thirtySecond;
    return c;
}
} // namespace

// States that differ only in the switch, loaded every 30 blocks with no pause while the
// sequence, the keys and a pad play: between blocks on the audio thread itself (an offline
// bounce, a host rendering ahead), and from a second thread while blocks run. Either way the
// loads notify on the message thread, tens of blocks later at this speed: the blocks
// themselves must end every note under the mode it was struck in, each with its own note-off.
// A receiver that ignores controller 123 hears what a lost note-off would leave.
TEST (FluidSwitchThreads, FluidSwitchingStateLoadsAtAnySpeedEndEveryNoteWithItsOwnNoteOff)
{
    constexpr int blockSize = 256;
    constexpr int loadsToMake = 400;

    for (const bool fromSecondThread : { false, true })
    {
        SCOPED_TRACE (fromSecondThread ? "loaded from a second thread" : "loaded between blocks on the audio thread");
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        BWManager& m = processor.manager;
        PlayingHead head;
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, blockSize);

        auto& sequencer = m.sequencer;
        sequencer.enabled.set (true, BWWriteFlags::notify);
        sequencer.activeRange.set (juce::Range<int> (0, 15), BWWriteFlags::notify);
        sequencer.humanChordsState.set ({ sequenceChord (0, 4, 48, BWChordMode::timing),
                                          sequenceChord (4, 3, 53, BWChordMode::arpeggiator),
                                          sequenceChord (7, 9, 55, BWChordMode::syncTiming) },
                                        BWWriteFlags::notify);
        sequencer.robotChordsState.set ({ sequenceChord (0, 6, 60, BWChordMode::arpeggiator),
                                          sequenceChord (6, 10, 62, BWChordMode::timing) },
                                        BWWriteFlags::notify);
        plugintest::learnFirstPad (m, arpeggioPad(), padNote);
        m.dice.arpeggiatorNoteLength.set (BWNoteLength (11), BWWriteFlags::notify);
        m.renderer.fluidTransitionDuration.set (0.01f, BWWriteFlags::notify);

        const auto states = statesDifferingOnlyInTheSwitch (processor);
        auto load = [&] (int i)
        { processor.setStateInformation (states[(size_t) (i % 2)].getData(), (int) states[(size_t) (i % 2)].getSize()); };

        testsupport::NoteReceiver receiver;
        receiver.honoursAllNotesOff = false;
        std::atomic<bool> playing { true };
        std::atomic<int> loads { 0 };

        std::thread loader ([&]
                            {
                                if (fromSecondThread)
                                    for (int i = 0; playing.load(); ++i)
                                    {
                                        load (i);
                                        ++loads;
                                        std::this_thread::yield();
                                    }
                            });

        std::thread audio ([&]
                           {
                               juce::AudioBuffer<float> buffer (2, blockSize);
                               juce::MidiBuffer midi;
                               midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
                               threadRandom().setSeed (59);

                               auto block = [&]
                               {
                                   processor.processBlock (buffer, midi);
                                   receiver.receive (midi);
                                   midi.clear();
                                   head.samples += blockSize;
                               };

                               for (int i = 0; fromSecondThread ? loads.load() < loadsToMake : i < 30 * loadsToMake; ++i)
                               {
                                   if (! fromSecondThread && i % 30 == 29)
                                       load (loads++);

                                   // A load takes longer than a block: the blocks run at most
                                   // 30 ahead of the second thread's loads, which land among them.
                                   while (fromSecondThread && i >= 30 * (loads.load() + 1))
                                       std::this_thread::yield();

                                   // Keys legato and the pad, at shifting samples.
                                   const int key = 60 + (i / 2) % 12;
                                   const int at = (i * 37) % blockSize;
                                   if (i % 6 == 0)
                                       midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), at);
                                   else if (i % 6 == 3)
                                       midi.addEvent (juce::MidiMessage::noteOff (1, 60 + ((i - 3) / 2) % 12), at);
                                   if (i % 10 == 0)
                                       midi.addEvent (juce::MidiMessage::noteOn (1, padNote, (juce::uint8) 90), (at + 13) % blockSize);
                                   else if (i % 10 == 5)
                                       midi.addEvent (juce::MidiMessage::noteOff (1, padNote), (at + 13) % blockSize);
                                   block();
                               }

                               playing.store (false);
                           });
        // The message thread delivers what the loads deferred to it while the blocks run.
        while (playing.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        audio.join();
        loader.join();

        // Every key and the pad let go, the transport stopped.
        plugintest::onAudioThread ([&]
                                   {
                                       juce::AudioBuffer<float> buffer (2, blockSize);
                                       juce::MidiBuffer midi;
                                       for (int key = 0; key < 128; ++key)
                                           midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
                                       head.playing.store (false);
                                       for (int i = 0; i < 4; ++i)
                                       {
                                           processor.processBlock (buffer, midi);
                                           receiver.receive (midi);
                                           midi.clear();
                                       }
                                   });

        EXPECT_GT (receiver.noteOns, 500) << "the blocks played something";
        EXPECT_EQ (receiver.struckWhileSounding, 0) << "notes struck again before their own note-off";
        EXPECT_TRUE (receiver.silent()) << "notes whose note-off was lost: " << receiver.describe();
    }
}
} // namespace fluid_switch_threads_test
