#include "MidiEvents.h"
#include "engine/BWRenderer.h"
#include "plugin/BWProcessor.h"

#include "SequencerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace renderer_process_test
{

namespace
{
using Position = juce::AudioPlayHead::PositionInfo;
using OptionalPosition = juce::Optional<Position>;

using enginetest::Event;
using enginetest::eventsOf;

std::vector<Event> allNotesOffAt (int t)
{
    std::vector<Event> result;
    for (int ch = 0; ch < 16; ++ch)
        result.push_back ({ t, 0xB0 | ch, 123, 0 });
    return result;
}

Position hostPosition (std::optional<double> bpm, bool isPlaying, std::optional<juce::int64> samples,
                       std::optional<double> ppq = std::nullopt)
{
    Position p;
    if (bpm)
        p.setBpm (*bpm);
    p.setIsPlaying (isPlaying);
    if (samples)
        p.setTimeInSamples (*samples);
    if (ppq)
        p.setPpqPosition (*ppq);
    return p;
}

class RendererTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    BWProcessor processor;
    BWManager& m = processor.manager;
    BWRenderer& r = processor.manager.renderer;
    juce::MidiBuffer midi;
    bool inputGiven = false;

    RendererTest()
    {
        r.prepareToPlay (48000.0, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        // The first block serves the all-notes-off that construction and preparation ask for.
        block (OptionalPosition (hostPosition (120.0, false, 0)));
    }

    // One block on a thread that defers notifications, as the host's audio thread does. Like
    // a host, the buffer holds only this block's input (given through input()).
    void block (const OptionalPosition& position, int numSamples = blockSize)
    {
        if (! inputGiven)
            midi.clear();
        inputGiven = false;

        std::thread audio ([&]
                           {
                               notificationsDeferred = true;
                               r.process (midi, numSamples, position);
                           });
        audio.join();
    }

    void blockAt (juce::int64 start, int numSamples = blockSize)
    {
        block (OptionalPosition (hostPosition (120.0, true, start)), numSamples);
    }

    // A chord sounding in a group, as the driver leaves it after its first strike.
    void startChord (BWRenderer::VoiceGroup& g, juce::MidiBuffer& out, std::initializer_list<int> pitches, int note)
    {
        g.reset();
        g.note = note;
        g.mode = 1;
        g.voiceCount = (int) pitches.size();
        size_t i = 0;
        for (int p : pitches)
        {
            g.pitches[i] = (std::int16_t) p;
            g.velocities[i] = 100;
            g.channels[i] = 1;
            ++i;
        }
        r.renderVoiceGroup (0, g, out);
    }

    void input (const juce::MidiMessage& message, int position)
    {
        if (! inputGiven)
            midi.clear();
        inputGiven = true;
        midi.addEvent (message, position);
    }

    void addRaw (std::initializer_list<int> bytes, int position)
    {
        if (! inputGiven)
            midi.clear();
        inputGiven = true;
        std::vector<std::uint8_t> data;
        for (int b : bytes)
            data.push_back ((std::uint8_t) b);
        midi.addEvent (data.data(), (int) data.size(), position);
    }
};
} // namespace

TEST_F (RendererTest, BeforePositionZeroEventsAreHandledWhereTheyLie)
{
    // A pass-through event in the pre-roll keeps its own sample: keys and controllers work
    // during a count-in, only the clock waits for position 0.
    input (juce::MidiMessage::controllerEvent (1, 7, 1), 0);
    input (juce::MidiMessage::controllerEvent (1, 7, 3), 150);
    blockAt (-100);

    EXPECT_EQ (r.preRoll, 100);
    EXPECT_EQ (r.walkLength, 412);
    const std::vector<Event> passed { { 0, 0xB0, 7, 1 }, { 150, 0xB0, 7, 3 } };
    EXPECT_EQ (eventsOf (midi), passed);
    EXPECT_EQ (eventsOf (r.playedMidi), passed);

    // A block wholly before position 0 places no step; a pending all-notes-off is served at
    // its first sample and its events where they lie.
    input (juce::MidiMessage::controllerEvent (1, 7, 2), 3);
    r.requestAllNotesOff();
    blockAt (-5000);

    EXPECT_EQ (r.preRoll, blockSize);
    EXPECT_EQ (r.walkLength, 0);
    EXPECT_FALSE (r.sequencerStarted);
    auto expected = allNotesOffAt (0);
    expected.push_back ({ 3, 0xB0, 7, 2 });
    EXPECT_EQ (eventsOf (midi), expected);
}

TEST_F (RendererTest, AnEmptyBlockKeepsTheAllNotesOffForTheNextBlock)
{
    startChord (r.robotGroup, r.robotMidi, { 64 }, 64);
    r.requestAllNotesOff();
    blockAt (0, 0);
    EXPECT_TRUE (eventsOf (midi).empty());
    EXPECT_TRUE (r.allNotesOffRequested.load());

    blockAt (0, 8);
    auto expected = std::vector<Event> { { 0, 0x80, 64, 0 } };
    for (auto e : allNotesOffAt (0))
        expected.push_back (e);
    EXPECT_EQ (eventsOf (midi), expected);
    EXPECT_FALSE (r.allNotesOffRequested.load());
}

TEST_F (RendererTest, NoteLengthsFollowTheTempo)
{
    EXPECT_DOUBLE_EQ (r.wholeNoteSamples, 96000.0);
    EXPECT_DOUBLE_EQ (r.noteLengthSamples[3], 24000.0);
    EXPECT_DOUBLE_EQ (r.noteLengthSamples[7], 6000.0);
    EXPECT_DOUBLE_EQ (r.noteLengthSamples[2], 32000.0);

    // A running arpeggio takes the new length at the next block.
    r.robotGroup.reset();
    r.robotGroup.arpeggiatorNoteLength = 7;
    block (OptionalPosition (hostPosition (60.0, false, 0)));
    EXPECT_DOUBLE_EQ (r.noteLengthSamples[7], 12000.0);
    EXPECT_DOUBLE_EQ (r.robotGroup.stepLength, 12000.0);

    // Indices outside the table read its nearest entry.
    for (int index : { 12, 200, 255 })
    {
        r.robotGroup.arpeggiatorNoteLength = (std::uint8_t) index;
        block (OptionalPosition (hostPosition (60.0, false, 0)));
        EXPECT_DOUBLE_EQ (r.robotGroup.stepLength, r.noteLengthSamples[11]) << index;
    }
}

TEST_F (RendererTest, UnusableHostTempoKeepsTheTempo)
{
    r.bpm.set (90.0, BWWriteFlags::notify);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    for (auto tempo : { std::optional<double>(), std::optional<double> (0.0), std::optional<double> (-1.0),
                        std::optional<double> (nan), std::optional<double> (inf) })
    {
        SCOPED_TRACE (tempo ? *tempo : -999.0);
        block (OptionalPosition (hostPosition (tempo, false, 0)));
        EXPECT_EQ (r.bpm.get(), 90.0);
        EXPECT_EQ (r.transportBpm, 90.0);
        EXPECT_DOUBLE_EQ (r.wholeNoteSamples, 128000.0);
        EXPECT_TRUE (std::isfinite (r.noteLengthSamples[11]));
    }

    // An empty position: no tempo, not playing, position 0.
    r.playing.set (true, BWWriteFlags::silent);
    block (OptionalPosition());
    EXPECT_EQ (r.bpm.get(), 90.0);
    EXPECT_FALSE (r.transportPlaying);
    EXPECT_FALSE (r.playing.get());
    EXPECT_EQ (r.blockStartPosition, 0);

    // The own tempo may be unusable too (a stored state): the table keeps its last contents.
    r.syncToHost.set (false, BWWriteFlags::notify);
    for (double stored : { 0.0, -5.0, nan, inf })
    {
        r.bpm.set (stored, BWWriteFlags::silent);
        block (OptionalPosition());
        EXPECT_DOUBLE_EQ (r.wholeNoteSamples, 128000.0) << stored;
    }
}

TEST_F (RendererTest, BlockPositionSources)
{
    struct Case
    {
        const char* what;
        Position position;
        juce::int64 expected;
    };
    const Case cases[] = {
        // The quarter notes win: they stay on the host's grid across tempo changes.
        { "host samples and quarter notes", hostPosition (120.0, true, 12345, 2.5), 60000 },
        { "host samples", hostPosition (120.0, true, 12345), 12345 },
        { "quarter notes", hostPosition (120.0, true, std::nullopt, 2.5), 60000 },
        { "quarter notes a hair below a sample", hostPosition (120.0, true, std::nullopt, 12345.0 / 24000.0 - 1e-12), 12345 },
        { "quarter notes before 0", hostPosition (120.0, true, std::nullopt, -0.001), -24 },
        { "nothing", hostPosition (120.0, true, std::nullopt), 0 },
        { "unusable quarter notes", hostPosition (120.0, true, std::nullopt, std::numeric_limits<double>::infinity()), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        block (OptionalPosition (c.position));
        EXPECT_EQ (r.blockStartPosition, c.expected);
        EXPECT_EQ (r.playPosition.get(), 0); // the own position stays while following the host
    }

    // The own transport: the position grows by a block while playing.
    r.syncToHost.set (false, BWWriteFlags::notify);
    r.playing.set (true, BWWriteFlags::notify);
    for (int i = 0; i < 3; ++i)
    {
        block (OptionalPosition (hostPosition (120.0, false, 99999)));
        EXPECT_EQ (r.blockStartPosition, (juce::int64) i * blockSize);
        EXPECT_EQ (r.playPosition.get(), (juce::int64) (i + 1) * blockSize);
    }

    // Pressing play again, or switching the source, restarts from 0.
    r.playing.set (false, BWWriteFlags::notify);
    EXPECT_EQ (r.playPosition.get(), 0);
    r.playing.set (true, BWWriteFlags::notify);
    block (OptionalPosition());
    EXPECT_EQ (r.playPosition.get(), blockSize);
    r.syncToHost.set (true, BWWriteFlags::notify);
    EXPECT_FALSE (r.playing.get());
    EXPECT_EQ (r.playPosition.get(), 0);
}

TEST_F (RendererTest, AllNotesOffStopsEveryGroupAndSilencesEveryBuffer)
{
    startChord (r.playedGroup, r.playedMidi, { 60 }, 60);
    startChord (r.padGroup, r.padMidi, { 62 }, 62);
    startChord (r.robotGroup, r.robotMidi, { 64 }, 64);
    startChord (r.humanGroup, r.humanMidi, { 65 }, 65);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);
    r.activeKeys.notified = true;

    r.fluidTransitions.set (true, BWWriteFlags::notify);
    blockAt (-10);

    // Served at the block's first sample, before anything of the block (the pre-roll too)
    // can sound.
    auto expectedHost = std::vector<Event> { { 0, 0x80, 60, 0 }, { 0, 0x80, 62, 0 }, { 0, 0x80, 64, 0 }, { 0, 0x80, 65, 0 } };
    for (auto e : allNotesOffAt (0))
        expectedHost.push_back (e);
    EXPECT_EQ (eventsOf (midi), expectedHost);

    const std::pair<juce::MidiBuffer*, int> own[] = { { &r.robotMidi, 64 }, { &r.humanMidi, 65 }, { &r.padMidi, 62 }, { &r.playedMidi, 60 } };
    for (auto [buffer, note] : own)
    {
        auto expected = std::vector<Event> { { 0, 0x80, note, 0 } };
        for (auto e : allNotesOffAt (0))
            expected.push_back (e);
        EXPECT_EQ (eventsOf (*buffer), expected) << note;
    }

    EXPECT_EQ (r.activeKeys.get(), BWKeyBitset());
    EXPECT_FALSE (r.activeKeys.notified.load()); // it held keys and notes
    for (auto* g : { &r.robotGroup, &r.humanGroup, &r.playedGroup, &r.padGroup })
        EXPECT_EQ (g->voiceCount, 0);

    // With nothing held, the next all-notes-off leaves activeKeys unnotified.
    r.activeKeys.notified = true;
    r.requestAllNotesOff();
    blockAt (0);
    EXPECT_EQ (eventsOf (midi), allNotesOffAt (0));
    EXPECT_TRUE (r.activeKeys.notified.load());
}

TEST_F (RendererTest, DisabledListsStopTheirChordAtTheFirstSample)
{
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    struct Case
    {
        const char* what;
        BWValue<bool, BWUndoManager>* sw;
        BWValue<BWChordList, BWUndoManager>* list;
        BWRenderer::VoiceGroup* group;
        juce::MidiBuffer* out;
    };
    const Case cases[] = {
        { "sequencer off, robot", &m.sequencer.enabled, &m.sequencer.robotChordsState, &r.robotGroup, &r.robotMidi },
        { "robot list off", &m.sequencer.robotEnabled, &m.sequencer.robotChordsState, &r.robotGroup, &r.robotMidi },
        { "human list off", &m.sequencer.humanEnabled, &m.sequencer.humanChordsState, &r.humanGroup, &r.humanMidi },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Only this group's list holds a chord, over every step: the clock starts it at the
        // first sample and never ends it, so only the switch can stop it.
        m.sequencer.robotChordsState.set ({}, BWWriteFlags::notify);
        m.sequencer.humanChordsState.set ({}, BWWriteFlags::notify);
        c.list->set ({ sequencertest::makeChord (0, BWRenderer::numSteps, 55) }, BWWriteFlags::notify);
        block (OptionalPosition (hostPosition (120.0, false, 0))); // the clock starts afresh

        blockAt (0);
        std::vector<Event> stop;
        for (const auto& on : eventsOf (*c.out, 0x90))
            stop.push_back ({ 0, 0x80 | (on.status & 0x0F), on.data1, 0 });
        ASSERT_FALSE (stop.empty());
        EXPECT_EQ (eventsOf (midi, 0x90).size(), stop.size()) << "only this group plays";

        blockAt (blockSize);
        EXPECT_TRUE (eventsOf (midi).empty()); // still enabled: keeps sounding
        EXPECT_GT (c.group->voiceCount, 0);

        // Back before the start of the same step: the clock has no boundary to act on, and
        // the stop comes at the block's first sample, inside the pre-roll.
        c.sw->set (false, BWWriteFlags::notify);
        blockAt (-20);
        EXPECT_EQ (eventsOf (midi), stop);
        EXPECT_EQ (eventsOf (*c.out), stop);

        // Stopped on every sample from then on, but a silent group sends nothing.
        blockAt (0);
        EXPECT_TRUE (eventsOf (midi).empty());
        c.sw->set (true, BWWriteFlags::notify);
    }
}

TEST_F (RendererTest, LateAndMalformedEvents)
{
    addRaw ({ 0xE0, 0x00, 0x50 }, 450); // after a pre-roll of 100: still handled where it lies
    addRaw ({ 0xE0, 0x01, 0x50 }, 600); // past the block's end: handled at its last sample
    addRaw ({ 0xB0, 0x80, 0x01 }, 5);   // controller number 0x80
    addRaw ({ 0xB0, 0x07, 0x90 }, 5);   // controller value 0x90
    addRaw ({ 0x90, 0x80, 0x40 }, 6);   // note 0x80
    addRaw ({ 0x80, 0xFF, 0x00 }, 6);   // note 0xFF
    addRaw ({ 0xB0, 0x07 }, 7);         // one data byte short
    addRaw ({ 0x90 }, 7);               // no data at all
    addRaw ({ 0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xF7 }, 8);
    addRaw ({ 0xC0, 0x05 }, 9);         // a complete program change passes
    addRaw ({ 0xFF }, 10);              // System Reset passes
    addRaw ({ 0xFF, 0x2F, 0x00 }, 11);  // a file's meta event does not
    addRaw ({ 0xF8 }, 12);              // nor is a timing clock dropped

    blockAt (-100);

    const std::vector<Event> expected { { 9, 0xC0, 5, 0 }, { 10, 0xFF, 0, 0 }, { 12, 0xF8, 0, 0 }, { 450, 0xE0, 0x00, 0x50 },
                                        { 511, 0xE0, 0x01, 0x50 } };
    EXPECT_EQ (eventsOf (midi), expected);
    EXPECT_EQ (eventsOf (r.playedMidi), expected);
    EXPECT_EQ (r.activeKeys.get(), BWKeyBitset());

    // The incoming events (malformed ones already dropped) lie in hostMidi until the next
    // block clears it.
    EXPECT_EQ (eventsOf (r.hostMidi), (std::vector<Event> { { 9, 0xC0, 5, 0 }, { 10, 0xFF, 0, 0 }, { 12, 0xF8, 0, 0 },
                                                            { 450, 0xE0, 0x00, 0x50 }, { 600, 0xE0, 0x01, 0x50 } }));
}

TEST_F (RendererTest, KeyboardNotesReachTheEventStep)
{
    // The on-screen keyboard's queued keys are merged into the block's input, and host
    // notes update the keyboard's state.
    r.keyboardState.noteOn (1, 61, 0.5f);
    input (juce::MidiMessage::noteOn (2, 70, (juce::uint8) 100), 4);
    input (juce::MidiMessage::noteOn (2, 0x7F, (juce::uint8) 100), 5);
    blockAt (0);

    EXPECT_TRUE (r.keyboardState.isNoteOn (2, 70));
    EXPECT_TRUE (r.keyboardState.isNoteOn (1, 61));
    int keyboardNotes = 0;
    for (const auto& e : eventsOf (r.hostMidi, 0x90))
        keyboardNotes += e.data1 == 61 ? 1 : 0;
    EXPECT_EQ (keyboardNotes, 1);
}

TEST_F (RendererTest, TriggeredChordRevoicesARunningArpeggio)
{
    BWChord first;
    first.mode = BWChordMode::arpeggiator;
    first.arpeggiatorMode = BWArpeggiatorMode::up;
    first.arpeggiatorNoteLength = BWNoteLength::whole;
    first.note = 48;
    for (int v = 0; v < 3; ++v)
        first.inversions[(size_t) v].enabled = 1;

    auto& g = r.playedGroup;
    BWVoicingContext context;
    context.noteLengths = r.noteLengthSamples;
    context.voiceChannels = { 3, 4, 5, 6, 7 };
    static_cast<BWChordVoicing&> (g) = BWChord::computeVoicing (first, 48000, 0, 127, context);
    g.stepLength = r.noteLengthSamples[0];
    ASSERT_GT (g.voiceCount, 0);
    r.renderVoiceGroup (0, g, r.playedMidi);
    ASSERT_EQ (g.startedCount, 1);

    const auto before = static_cast<BWChordVoicing> (g);

    BWChord second = first;
    second.note = 55;
    second.arpeggiatorMode = BWArpeggiatorMode::down;
    second.arpeggiatorNoteLength = BWNoteLength::half;
    second.arpeggiatorSwing = 40;
    second.velocities = { 70, 71, 72, 73, 74 };
    r.triggeredChord.set ({ true, second }, BWWriteFlags::notify);
    ASSERT_TRUE (r.triggeredChordChanged.load());

    block (OptionalPosition (hostPosition (120.0, false, 0)), 16);

    const auto expected = BWChord::computeVoicing (second, 48000, 0, 127, context);
    EXPECT_FALSE (r.triggeredChordChanged.load());
    EXPECT_EQ (g.voiceCount, expected.voiceCount);
    EXPECT_EQ (g.pitches, expected.pitches);
    EXPECT_EQ (g.velocities, expected.velocities);
    EXPECT_EQ (g.arpeggiatorMode, 2);
    EXPECT_EQ (g.arpeggiatorNoteLength, 1);
    EXPECT_EQ (g.arpeggiatorSwing, 40);
    EXPECT_DOUBLE_EQ (g.stepLength, 48000.0);

    EXPECT_EQ (g.note, before.note);
    EXPECT_EQ (g.channels, before.channels);
    EXPECT_EQ (g.startedCount, before.startedCount);
    EXPECT_EQ (g.startedPitches, before.startedPitches);
    EXPECT_EQ (g.step, before.step);
    EXPECT_EQ (g.elapsed, before.elapsed + 16); // ran on, not restarted
    EXPECT_TRUE (eventsOf (midi, 0x90).empty());

    // A triggered chord in a timing mode, or none held, leaves the arpeggio alone.
    for (auto held : { std::pair<bool, BWChord> { true, BWChord() }, std::pair<bool, BWChord> { false, second } })
    {
        held.second.mode = held.first ? BWChordMode::timing : BWChordMode::arpeggiator;
        held.second.note = 70;
        r.triggeredChord.set (held, BWWriteFlags::notify);
        block (OptionalPosition (hostPosition (120.0, false, 0)), 16);
        EXPECT_EQ (g.pitches, expected.pitches);
    }
}

TEST_F (RendererTest, TransportStopEndsTheSequence)
{
    m.sequencer.enabled.set (true, BWWriteFlags::notify);
    startChord (r.robotGroup, r.robotMidi, { 60 }, 48);
    startChord (r.humanGroup, r.humanMidi, { 72 }, 48);
    r.sequencerStarted = true;
    r.infinityCycleCount = 3;
    r.sequencerRunning.set (true, BWWriteFlags::notify);

    block (OptionalPosition (hostPosition (120.0, false, 1000)));

    EXPECT_FALSE (r.sequencerStarted);
    EXPECT_EQ (r.infinityCycleCount, 0);
    EXPECT_FALSE (r.sequencerRunning.get());
    EXPECT_EQ (eventsOf (midi), (std::vector<Event> { { 0, 0x80, 60, 0 }, { 0, 0x80, 72, 0 } }));
}

TEST_F (RendererTest, PreparationTakesTheRateAndRefusesABadOne)
{
    EXPECT_EQ (r.sampleRate, 48000.0);
    EXPECT_EQ (m.midiManager.sampleRate, 48000.0);
    EXPECT_EQ (r.synth.getSampleRate(), 48000.0);

    // 2^31 and more would overflow the whole samples the voicings count in.
    for (double bad : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        2147483648.0, 1.0e12 })
    {
        r.prepareToPlay (bad, blockSize);
        EXPECT_EQ (r.sampleRate, 48000.0) << bad;
        EXPECT_EQ (m.midiManager.sampleRate, 48000.0) << bad;
        EXPECT_EQ (r.synth.getSampleRate(), 48000.0) << bad;
    }

    // Preparation forgets nothing that sounds: the next block ends the chord with its own
    // note-off, then silences the receivers and clears the counts and keys.
    startChord (r.robotGroup, r.robotMidi, { 60 }, 48);
    r.padGate = true;
    r.transportPlaying = true;
    r.prepareToPlay (44100.0, blockSize);
    EXPECT_EQ (r.robotGroup.voiceCount, 1);
    EXPECT_EQ (r.soundingNotes[60][1], 1);
    EXPECT_FALSE (r.padGate);
    EXPECT_FALSE (r.transportPlaying);
    EXPECT_DOUBLE_EQ (r.wholeNoteSamples, 88200.0);

    block (OptionalPosition (hostPosition (120.0, false, 0)));
    auto expected = allNotesOffAt (0);
    expected.insert (expected.begin(), { 0, 0x80, 60, 0 });
    EXPECT_EQ (eventsOf (r.robotMidi), expected);
    EXPECT_EQ (r.robotGroup.voiceCount, 0);
    EXPECT_EQ (r.soundingNotes[60][1], 0);
    EXPECT_EQ (r.activeKeys.get(), BWKeyBitset());
}

TEST (RendererBufferBound, CoversTheWorstBlockAndNeverLessThanSixteenBytesPerSample)
{
    for (int n : { 1, 32, 33, 512, 4096 })
    {
        const auto bound = (std::int64_t) BWRenderer::midiBufferBytesFor (n);
        EXPECT_GE (bound, 16 * (std::int64_t) n) << n;
        // All four groups striking five voices with their re-strikes and bends on every
        // sample, and gliding, fit (9 bytes per stored three-byte event).
        EXPECT_GE (bound, 9 * (4 * 20 * (std::int64_t) n + 40 * ((n + 32) / 33))) << n;
    }

    EXPECT_EQ (BWRenderer::midiBufferBytesFor (0), BWRenderer::midiBufferBytesFor (1));
    EXPECT_EQ (BWRenderer::midiBufferBytesFor (std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
}
} // namespace renderer_process_test
