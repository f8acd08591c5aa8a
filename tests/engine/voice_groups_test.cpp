/*
 * Tests a BWRenderer's voice groups by driving them one sample at a time through renderVoiceGroup
 * and ending them with stopVoiceGroup, releaseVoiceGroup or clearActiveKeys. Each test then reads
 * back the events in the group's own buffer and in hostMidi, the per-note soundingNotes counts and
 * the activeKeys set. The fixture sets the sample rate directly and reserves room in all five
 * buffers. The helpers write chord and arpeggio state straight into a group, bypassing voicing.
 * Further tests cover the step tables that refreshSequences rebuilds, the absence of heap use in
 * group operations, and the manager's defaults.
 */
#include "MidiEvents.h"
#include "engine/BWRenderer.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace voice_groups_test
{

namespace
{
using VoiceGroup = BWRenderer::VoiceGroup;

using enginetest::Event;
using enginetest::eventsOf;

// Used as filters in eventsOf: a status of 0x92 counts as a note-on here, so the kind is the
// status without its channel bits.
constexpr int noteOnKind = 0x90;
constexpr int noteOffKind = 0x80;

// Puts a chord into a group the way the voicing and the driver leave it. Takes a plain
// range so the allocation test's own set-up does not allocate.
void setChord (VoiceGroup& g, const int* pitches, size_t count, int mode, int note)
{
    // Reset first so that a previous case's step, timings or started voices cannot leak into the
    // new chord.
    g.reset();
    g.note = note;
    g.voiceCount = (int) count;
    g.mode = (std::uint8_t) mode;
    for (size_t i = 0; i < count; ++i)
    {
        g.pitches[i] = (std::int16_t) pitches[i];
        // Slot 0 gets velocity 90, slot 1 gets 91 and slot 2 gets 92. The expected event lists
        // depend on these values.
        g.velocities[i] = (std::uint8_t) (90 + i);
        g.channels[i] = 1;
    }
}

// Defaults to note 48, the same key note setArpeggio uses.
void setChord (VoiceGroup& g, std::initializer_list<int> pitches, int mode, int note = 48)
{
    setChord (g, pitches.begin(), pitches.size(), mode, note);
}

// An arpeggio is a mode-0 chord on note 48 plus an order, a swing and a step length given in
// samples.
void setArpeggio (VoiceGroup& g, const int* pitches, size_t count, int arpeggiatorMode, double stepLength, int swing)
{
    setChord (g, pitches, count, 0, 48);
    g.arpeggiatorMode = (std::uint8_t) arpeggiatorMode;
    g.arpeggiatorSwing = (std::uint8_t) swing;
    g.stepLength = stepLength;
}

void setArpeggio (VoiceGroup& g, std::initializer_list<int> pitches, int arpeggiatorMode, double stepLength, int swing = 0)
{
    setArpeggio (g, pitches.begin(), pitches.size(), arpeggiatorMode, stepLength, swing);
}

void setArpeggio (VoiceGroup& g, const std::vector<int>& pitches, int arpeggiatorMode, double stepLength, int swing = 0)
{
    setArpeggio (g, pitches.data(), pitches.size(), arpeggiatorMode, stepLength, swing);
}

class VoiceGroupTest : public ::testing::Test
{
protected:
    BWProcessor processor;
    BWRenderer& r = processor.manager.renderer;

    // Sets only the sample rate, without preparation, and reserves 1 << 16 = 65536 bytes in each
    // buffer, so events added later do not grow them.
    VoiceGroupTest()
    {
        r.sampleRate = 48000.0;
        for (auto* b : { &r.hostMidi, &r.robotMidi, &r.humanMidi, &r.padMidi, &r.playedMidi })
            b->ensureSize (1 << 16);
    }

    // The buffers collect events across calls, so each case clears them first so that only its own
    // events are compared.
    void clearBuffers()
    {
        for (auto* b : { &r.hostMidi, &r.robotMidi, &r.humanMidi, &r.padMidi, &r.playedMidi })
            b->clear();
    }

    // Renders the group for samples [from, to), stamping each at its own sample.
    void render (VoiceGroup& g, juce::MidiBuffer& out, int from, int to)
    {
        // One call per sample, so each event carries the sample at which the group chose to emit
        // it.
        for (int t = from; t < to; ++t)
            r.renderVoiceGroup (t, g, out);
    }

    std::vector<int> noteOnTimes (const juce::MidiBuffer& b)
    {
        std::vector<int> times;
        for (auto& e : eventsOf (b, noteOnKind))
            times.push_back (e.t);
        return times;
    }

    BWKeyBitset keys() { return r.activeKeys.get(); }
};
} // namespace

TEST_F (VoiceGroupTest, SwingDelaysEverySecondStep)
{
    struct Case
    {
        int swing;
        std::vector<int> starts;
    };
    // Only every second step moves, by up to half a step. With a step of 1000, swing 127 moves
    // step 1 to 1500, swing 64 moves it to 1252, and step 2 stays at 2000.
    const Case cases[] = {
        { 0, { 0, 1000, 2000, 3000 } },
        { 64, { 0, 1252, 2000, 3252 } },
        { 127, { 0, 1500, 2000, 3500 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);
        clearBuffers();
        auto& g = r.robotGroup;
        setArpeggio (g, { 60 }, 1, 1000.0, c.swing);
        render (g, r.robotMidi, 0, 4000);

        EXPECT_EQ (noteOnTimes (r.robotMidi), c.starts);
        // Every note-on that the group writes to its own buffer is also written to hostMidi at the
        // same sample.
        EXPECT_EQ (noteOnTimes (r.hostMidi), c.starts);
        // Each step ends the previous one at the same sample.
        std::vector<int> offs;
        for (auto& e : eventsOf (r.robotMidi, noteOffKind))
            offs.push_back (e.t);
        // There is no note-off for the last start, because that note is still sounding at sample
        // 4000.
        EXPECT_EQ (offs, std::vector<int> (c.starts.begin() + 1, c.starts.end()));
        // Ends the last note, so soundingNotes is back to zero before the next case.
        r.stopVoiceGroup (g, 4000, r.robotMidi, false);
    }
}

TEST_F (VoiceGroupTest, ArpeggioOrders)
{
    struct Case
    {
        const char* name;
        int arpeggiatorMode;
        std::vector<int> pitches;
        std::vector<int> voices;
    };
    // Mode 1 plays the voices upward and wraps, mode 2 plays them downward. Modes 3 and 4 turn at
    // the ends without repeating the end voice. With a single voice, every step plays voice 0.
    const Case cases[] = {
        { "UP", 1, { 60, 64, 67 }, { 0, 1, 2, 0 } },
        { "DOWN", 2, { 60, 64, 67 }, { 2, 1, 0, 2 } },
        { "UP & DOWN", 3, { 60, 64, 67 }, { 0, 1, 2, 1, 0, 1 } },
        { "DOWN & UP", 4, { 60, 64, 67 }, { 2, 1, 0, 1, 2, 1 } },
        { "UP & DOWN, one voice", 3, { 60 }, { 0, 0, 0, 0 } },
        { "DOWN & UP, one voice", 4, { 60 }, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clearBuffers();
        auto& g = r.humanGroup;
        setArpeggio (g, c.pitches, c.arpeggiatorMode, 100.0);
        for (int i = 0; i < 3; ++i)
            g.channels[(size_t) i] = (std::uint8_t) (3 + 2 * i);

        // Renders for exactly as many 100-sample steps as the case expects note-ons.
        render (g, r.humanMidi, 0, 100 * (int) c.voices.size());

        const auto ons = eventsOf (r.humanMidi, noteOnKind);
        ASSERT_EQ (ons.size(), c.voices.size());
        for (size_t i = 0; i < ons.size(); ++i)
        {
            const auto v = (size_t) c.voices[i];
            EXPECT_EQ (ons[i].t, 100 * (int) i);
            EXPECT_EQ (ons[i].data1, c.pitches[v]) << i;
            EXPECT_EQ (ons[i].data2, g.velocities[v]) << i; // the voice's own velocity
            // Channels are stored from 1, and the status carries the channel minus one. Slot 0's
            // channel 3 therefore gives 0x92 for every voice.
            EXPECT_EQ (ons[i].status, 0x90 | 2) << i;       // but always slot 0's channel
        }
        r.stopVoiceGroup (g, 1000, r.humanMidi, false);
        // Each step's note is ended by the next step, and the last one by this stop, so the
        // note-offs match the note-ons one for one.
        EXPECT_EQ (eventsOf (r.humanMidi, noteOffKind).size(), ons.size());
    }
}

TEST_F (VoiceGroupTest, AllModeStrikesEveryVoiceEachStepOnItsOwnChannel)
{
    auto& g = r.playedGroup;
    setArpeggio (g, { 60, 64, 67 }, 5, 100.0);
    for (int i = 0; i < 3; ++i)
        g.channels[(size_t) i] = (std::uint8_t) (3 + 2 * i);

    // Runs to 101 so that the step at sample 100 is included. At that sample all of the old notes
    // end before the new ones start.
    render (g, r.playedMidi, 0, 101);

    const std::vector<Event> expected = {
        { 0, 0x92, 60, 90 },   { 0, 0x94, 64, 91 },   { 0, 0x96, 67, 92 },
        { 100, 0x82, 60, 0 },  { 100, 0x84, 64, 0 },  { 100, 0x86, 67, 0 },
        { 100, 0x92, 60, 90 }, { 100, 0x94, 64, 91 }, { 100, 0x96, 67, 92 },
    };
    EXPECT_EQ (eventsOf (r.playedMidi), expected);
}

TEST_F (VoiceGroupTest, RandomOrderUsesTheThreadGenerator)
{
    auto playSeeded = [this]
    {
        clearBuffers();
        threadRandom().setSeed (4242);
        auto& g = r.padGroup;
        // Order 0 draws its voices at random. A step of 10 over 400 samples gives the 40 note-ons
        // asserted below.
        setArpeggio (g, { 60, 64, 67 }, 0, 10.0);
        render (g, r.padMidi, 0, 400);
        r.stopVoiceGroup (g, 400, r.padMidi, false);
        std::vector<int> pitches;
        for (auto& e : eventsOf (r.padMidi, noteOnKind))
            pitches.push_back (e.data1);
        return pitches;
    };

    const auto first = playSeeded();
    ASSERT_EQ (first.size(), 40u);
    for (int p : first)
        EXPECT_TRUE (p == 60 || p == 64 || p == 67) << p;
    // Reseeding the thread generator gives the same sequence again, which shows the draws come
    // from that generator.
    EXPECT_EQ (playSeeded(), first);
}

TEST_F (VoiceGroupTest, UnknownArpeggioOrderStaysSilent)
{
    auto& g = r.robotGroup;
    // Order 6 lies past the range of 0 to 5 that the other tests use. With it, neither rendering
    // nor the stop writes any event.
    setArpeggio (g, { 60, 64 }, 6, 10.0);
    render (g, r.robotMidi, 0, 100);
    r.stopVoiceGroup (g, 100, r.robotMidi, false);
    EXPECT_TRUE (r.hostMidi.isEmpty());
    EXPECT_TRUE (r.robotMidi.isEmpty());
}

TEST_F (VoiceGroupTest, TimingOffsetsStrikeVoicesTogetherAndThenNothingIsDue)
{
    for (int mode : { 1, 2 })
    {
        SCOPED_TRACE (mode);
        clearBuffers();
        auto& g = r.robotGroup;
        setChord (g, { 60, 64, 67 }, mode);
        // The offsets are in samples from the chord's start: voice 0 at 0, and voices 1 and 2
        // together at 100.
        g.timings = { 0, 100, 100, 0, 0 };

        render (g, r.robotMidi, 0, 150);

        const std::vector<Event> expected = { { 0, 0x90, 60, 90 }, { 100, 0x90, 64, 91 }, { 100, 0x90, 67, 92 } };
        EXPECT_EQ (eventsOf (r.robotMidi), expected);
        // Once every voice has been struck, checkTiming returns the largest int, which means
        // nothing more is due.
        EXPECT_EQ (g.checkTiming(), 2147483647);
        EXPECT_EQ (g.startedCount, 3);

        r.stopVoiceGroup (g, 150, r.robotMidi, false);
        EXPECT_EQ (eventsOf (r.robotMidi, noteOffKind).size(), 3u);
    }

    // A chord stopped before its later voices are due ends only what was struck.
    clearBuffers();
    auto& g = r.robotGroup;
    setChord (g, { 60, 64, 67 }, 1);
    g.timings = { 0, 100, 100, 0, 0 };
    render (g, r.robotMidi, 0, 50);
    r.stopVoiceGroup (g, 50, r.robotMidi, false);
    const std::vector<Event> expected = { { 0, 0x90, 60, 90 }, { 50, 0x80, 60, 0 } };
    EXPECT_EQ (eventsOf (r.robotMidi), expected);
    // The stop also empties the group, so a later render strikes nothing.
    EXPECT_EQ (g.voiceCount, 0);
}

TEST_F (VoiceGroupTest, NotesOfTwoGroupsNest)
{
    auto& a = r.robotGroup;
    auto& b = r.humanGroup;
    setChord (a, { 60 }, 1, 40);
    // Both groups play note 60 on channel 1, but they hold different key notes.
    setChord (b, { 60 }, 1, 41);

    r.renderVoiceGroup (0, a, r.robotMidi);
    r.renderVoiceGroup (1, b, r.humanMidi);

    // The second strike of a sounding note is preceded by a note-off, everywhere it goes.
    const std::vector<Event> restrike = { { 1, 0x80, 60, 0 }, { 1, 0x90, 60, 90 } };
    EXPECT_EQ (eventsOf (r.humanMidi), restrike);
    EXPECT_EQ (eventsOf (r.hostMidi), (std::vector<Event> { { 0, 0x90, 60, 90 }, restrike[0], restrike[1] }));
    // The count for note 60 on channel 1 is 2: one for each group holding it.
    EXPECT_EQ (r.soundingNotes[60][1], 2);

    clearBuffers();
    r.stopVoiceGroup (a, 5, r.robotMidi, false);
    // Stopping the first group only lowers the count from 2 to 1, so no note-off is sent and note
    // 60 stays in the note set.
    EXPECT_TRUE (r.hostMidi.isEmpty());
    EXPECT_TRUE (r.robotMidi.isEmpty());
    EXPECT_TRUE (keys().notes[60]);

    r.stopVoiceGroup (b, 6, r.humanMidi, false);
    EXPECT_EQ (eventsOf (r.hostMidi), (std::vector<Event> { { 6, 0x80, 60, 0 } }));
    EXPECT_EQ (eventsOf (r.humanMidi), (std::vector<Event> { { 6, 0x80, 60, 0 } }));
    EXPECT_EQ (r.soundingNotes[60][1], 0);
    EXPECT_FALSE (keys().notes[60]);
}

TEST_F (VoiceGroupTest, NoteOffWithoutCountIsNotSent)
{
    auto& g = r.robotGroup;
    setChord (g, { 60, 64 }, 1);
    r.renderVoiceGroup (0, g, r.robotMidi);
    clearBuffers();
    // With the count at zero, the stop below skips note 60's note-off and leaves the count at 0
    // rather than taking it below zero.
    r.soundingNotes[60][1] = 0; // the counts were reset under the group

    r.stopVoiceGroup (g, 10, r.robotMidi, false);

    EXPECT_EQ (eventsOf (r.robotMidi), (std::vector<Event> { { 10, 0x80, 64, 0 } }));
    EXPECT_EQ (r.soundingNotes[60][1], 0);
    EXPECT_EQ (r.soundingNotes[64][1], 0);
}

TEST_F (VoiceGroupTest, StopOfSilentGroupOnlyClearsItsKey)
{
    {
        // The scope writes the change back when it ends, so both keys are set before the group is
        // stopped.
        BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange k (r.activeKeys, BWWriteFlags::notify);
        k->keys.set (62);
        k->keys.set (63);
    }
    auto& g = r.padGroup;
    g.reset();
    g.note = 62;

    // The group has no voices, so the stop sends nothing. It still clears key 62, its own note,
    // and leaves key 63 alone.
    r.stopVoiceGroup (g, 0, r.padMidi, true);

    EXPECT_TRUE (r.hostMidi.isEmpty());
    EXPECT_TRUE (r.padMidi.isEmpty());
    EXPECT_FALSE (keys().keys[62]);
    EXPECT_TRUE (keys().keys[63]);
}

TEST_F (VoiceGroupTest, PlayingChordClearedOnlyByForcedStopOfItsNote)
{
    struct Case
    {
        const char* what;
        bool playing;
        int playingNote;
        bool clearPlayingChord;
        bool expectPlaying;
    };
    // The playing chord is cleared only when the stop is forced and the chord's note matches the
    // group's note of 50. Otherwise it is kept.
    const Case cases[] = {
        { "forced stop of the playing note", true, 50, true, false },
        { "ordinary stop", true, 50, false, true },
        { "another note", true, 51, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWChord chord;
        chord.note = (std::uint8_t) c.playingNote;
        r.playingChord.set ({ c.playing, chord }, BWWriteFlags::notify);
        auto& g = r.robotGroup;
        setChord (g, { 60 }, 1, 50);

        r.stopVoiceGroup (g, 0, r.robotMidi, c.clearPlayingChord);

        const auto after = r.playingChord.get();
        EXPECT_EQ (after.first, c.expectPlaying);
        if (! c.expectPlaying)
        {
            // A cleared playing chord holds a default-constructed chord.
            EXPECT_EQ (after.second.note, BWChord().note);
        }
    }
}

TEST_F (VoiceGroupTest, ClearActiveKeysSendsNothingAndKeepsTheGroup)
{
    auto& g = r.playedGroup;
    setChord (g, { 60, 64 }, 1, 45);
    {
        BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange k (r.activeKeys, BWWriteFlags::notify);
        k->keys.set (45);
    }
    r.renderVoiceGroup (0, g, r.playedMidi);
    EXPECT_TRUE (keys().notes[60] && keys().notes[64]);
    clearBuffers();

    // Clears both the key set and the note set without writing any event, and leaves the group's
    // voices and soundingNotes counts unchanged.
    r.clearActiveKeys (g);

    EXPECT_EQ (keys(), BWKeyBitset());
    EXPECT_TRUE (r.hostMidi.isEmpty());
    EXPECT_TRUE (r.playedMidi.isEmpty());
    EXPECT_EQ (g.voiceCount, 2);
    EXPECT_EQ (g.startedCount, 2);
    EXPECT_EQ (r.soundingNotes[60][1], 1);
}

TEST_F (VoiceGroupTest, VoicesOutsideMidiRangeAreNeverStruck)
{
    struct Case
    {
        const char* what;
        int mode;
        int arpeggiatorMode;
    };
    const Case cases[] = { { "timing", 1, 0 }, { "ALL", 0, 5 }, { "UP", 0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearBuffers();
        auto& g = r.robotGroup;
        // Pitches 140 and -3 lie outside MIDI's range of 0 to 127. Only 60 may reach the buffer,
        // whether struck as a chord, all at once or one step at a time.
        setChord (g, { 60, 140, -3 }, c.mode);
        g.arpeggiatorMode = (std::uint8_t) c.arpeggiatorMode;
        g.stepLength = 100.0;

        render (g, r.robotMidi, 0, 300);
        r.stopVoiceGroup (g, 300, r.robotMidi, true);

        for (auto& e : eventsOf (r.robotMidi))
            EXPECT_EQ (e.data1, 60) << e;
        const auto ons = eventsOf (r.robotMidi, noteOnKind).size();
        EXPECT_GE (ons, 1u);
        EXPECT_EQ (eventsOf (r.robotMidi, noteOffKind).size(), ons);
        // After the forced stop, no count for channel 1 remains above zero, including counts for
        // the skipped pitches.
        for (int n = 0; n < 128; ++n)
            EXPECT_EQ (r.soundingNotes[n][1], 0) << n;
    }
}

TEST_F (VoiceGroupTest, UnusableStepLengthHoldsTheFirstNote)
{
    // A step length of zero, a negative length, NaN or either infinity never advances the
    // arpeggio, so it holds the first note and its step stays 0.
    const double lengths[] = { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

    for (double length : lengths)
    {
        SCOPED_TRACE (length);
        clearBuffers();
        auto& g = r.humanGroup;
        setArpeggio (g, { 60, 64 }, 1, length, 64);

        render (g, r.humanMidi, 0, 5000);
        EXPECT_EQ (eventsOf (r.humanMidi), (std::vector<Event> { { 0, 0x90, 60, 90 } }));
        EXPECT_EQ (g.step, 0);

        // A usable length (the tempo came back) moves the arpeggio on.
        g.stepLength = 1000.0;
        // With a usable length the arpeggio resumes from sample 5000, and the extra note-ons
        // arrive within the following 1000 samples.
        render (g, r.humanMidi, 5000, 6000);
        EXPECT_GT (eventsOf (r.humanMidi, noteOnKind).size(), 1u);
        r.stopVoiceGroup (g, 6000, r.humanMidi, false);
    }
}

TEST_F (VoiceGroupTest, FluidTransitionsCentreTheBendBeforeEachNoteOn)
{
    r.fluidTransitions.set (true, BWWriteFlags::notify);

    auto& g = r.robotGroup;
    setChord (g, { 60, 64 }, 1);
    g.channels = { 2, 3, 0, 0, 0 };
    r.renderVoiceGroup (7, g, r.robotMidi);

    // A pitch bend of LSB 0 and MSB 64 is 64 × 128 = 8192, the wheel's centre. It comes right
    // before each voice's note-on on that voice's channel, 0xE1 and 0x91 for channel 2.
    const std::vector<Event> expected = { { 7, 0xE1, 0, 64 }, { 7, 0x91, 60, 90 }, { 7, 0xE2, 0, 64 }, { 7, 0x92, 64, 91 } };
    EXPECT_EQ (eventsOf (r.robotMidi), expected);
    EXPECT_EQ (eventsOf (r.hostMidi), expected);

    // Under fluid transitions a stop also takes the chord's pitches out of the note set.
    r.stopVoiceGroup (g, 8, r.robotMidi, false);
    EXPECT_FALSE (keys().notes[60] || keys().notes[64]);

    // An arpeggio step does not end the previous note: the sounding voice glides to it.
    clearBuffers();
    setArpeggio (g, { 60, 64 }, 1, 100.0);
    // Runs to 101 so that step 1 at sample 100 is rendered. The voice already sounding takes pitch
    // 64 as its glide target, and no new note-on is sent.
    render (g, r.robotMidi, 0, 101);
    EXPECT_TRUE (eventsOf (r.robotMidi, noteOffKind).empty());
    EXPECT_EQ (eventsOf (r.robotMidi, noteOnKind).size(), 1u);
    EXPECT_EQ (g.glideState.glides[0].targetNote, 64);
    EXPECT_EQ (g.step, 1);
}

TEST_F (VoiceGroupTest, RefreshSequencesRebuildsStepTables)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> chords; // firstStep, steps
        std::vector<int> table;                  // the first entries; the rest are 255
    };
    // Each step holds the index of the chord covering it, or 255 where no chord does. A later
    // chord overwrites an earlier one, and a chord that runs past the last step is cut off there.
    const Case cases[] = {
        { "two chords", { { 0, 4 }, { 4, 4 } }, { 0, 0, 0, 0, 1, 1, 1, 1 } },
        { "later chord wins", { { 0, 8 }, { 2, 3 } }, { 0, 0, 1, 1, 1, 0, 0, 0 } },
        { "past the last step", { { 62, 10 } }, {} },
        { "empty list", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWChordList list;
        for (auto [first, steps] : c.chords)
        {
            BWChord chord;
            chord.firstStep = (std::uint8_t) first;
            chord.steps = (std::uint8_t) steps;
            list.push_back (chord);
        }
        processor.manager.sequencer.humanChordsState.set (list, BWWriteFlags::notify);
        r.humanListDirty = true;

        r.refreshSequences();

        EXPECT_FALSE (r.humanListDirty.load());
        EXPECT_EQ (r.humanChords.size(), c.chords.size());
        for (int s = 0; s < BWRenderer::numSteps; ++s)
        {
            int expected = s < (int) c.table.size() ? c.table[(size_t) s] : 255;
            // The chord starting at step 62 fills every step from 62 to the end of the table with
            // index 0.
            if (std::string (c.what) == "past the last step" && s >= 62)
                expected = 0;
            EXPECT_EQ (r.humanStepTable[(size_t) s], expected) << s;
            // Only the human list was marked dirty, so the robot table keeps its initial value of
            // 255 throughout.
            EXPECT_EQ (r.robotStepTable[(size_t) s], 255) << s; // not marked dirty: untouched
        }
    }

    // A list that is not marked dirty is not copied again. (The renderer's binding marks it
    // on every write; the flag is taken back here to stand for a change not yet announced.)
    processor.manager.sequencer.humanChordsState.set (BWChordList (1), BWWriteFlags::notify);
    r.humanListDirty = false;
    r.refreshSequences();
    // The human chords still hold the last case's empty list, because the one-chord list was never
    // copied.
    EXPECT_TRUE (r.humanChords.empty());
}

TEST_F (VoiceGroupTest, GroupOperationsDoNotAllocate)
{
    BWChordList list;
    for (int i = 0; i < 8; ++i)
    {
        BWChord chord;
        chord.firstStep = (std::uint8_t) (i * 4);
        chord.steps = 4;
        list.push_back (chord);
    }
    processor.manager.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    processor.manager.sequencer.humanChordsState.set (list, BWWriteFlags::notify);
    BWChord playing;
    playing.note = 48;
    r.playingChord.set ({ true, playing }, BWWriteFlags::notify);
    // The lists, the playing chord and the first draw from the generator are all set up before the
    // counter starts, so none of their allocations are counted.
    threadRandom().nextInt (3);

    ScopedNotificationsDeferred audioThread;
    testsupport::ScopedAllocationCounter counter;

    auto& g = r.robotGroup;
    for (bool fluid : { false, true })
    {
        r.fluidTransitions.set (fluid, BWWriteFlags::notify);

        for (int arpeggiatorMode = 0; arpeggiatorMode <= 5; ++arpeggiatorMode)
        {
            setArpeggio (g, { 60, 64, 67 }, arpeggiatorMode, 10.0, 40);
            render (g, r.robotMidi, 0, 200);
            // Each order is ended through every path in turn, a release, a key clear and a forced
            // stop, before the buffers are cleared.
            r.releaseVoiceGroup (g, 200, r.robotMidi, true);
            r.clearActiveKeys (g);
            r.stopVoiceGroup (g, 201, r.robotMidi, true);
            clearBuffers();
        }

        for (int mode : { 1, 2 })
        {
            setChord (g, { 60, 64, 67, 72, 76 }, mode);
            // Offsets of up to 40 samples fall within the 100 rendered samples, so every voice is
            // struck before the stop.
            g.timings = { 0, 5, 5, 20, 40 };
            render (g, r.robotMidi, 0, 100);
            r.stopVoiceGroup (g, 100, r.robotMidi, false);
            clearBuffers();
        }
    }

    g.reset();
    // Rendering and stopping an empty group is counted as well.
    render (g, r.robotMidi, 0, 100); // silent
    r.stopVoiceGroup (g, 100, r.robotMidi, true);

    r.robotListDirty = true;
    r.humanListDirty = true;
    r.refreshSequences();

    EXPECT_EQ (counter.count(), 0u);
    // Step 5 lies in the second chord (steps 4 to 7), so index 1 shows the rebuild ran while the
    // counter was live.
    EXPECT_EQ (r.robotStepTable[5], 1);
}

TEST_F (VoiceGroupTest, ManagerHoldsTheEngineDefaults)
{
    auto& m = processor.manager;
    EXPECT_EQ (&m.renderer.manager, &m);
    EXPECT_EQ (&m.processor, &processor);
    EXPECT_FALSE (r.fluidTransitions.get());
    EXPECT_EQ (r.fluidTransitionBendRange.get(), 48);
    EXPECT_FLOAT_EQ (r.fluidTransitionDuration.get(), 0.1f);
    // Writes to the renderer's switch go to the manager's undo manager.
    EXPECT_EQ (r.fluidTransitions.undoManager, &m.undoManager);
    EXPECT_FALSE (r.playingChord.get().first);
    EXPECT_EQ (r.activeKeys.get(), BWKeyBitset());
    for (int s = 0; s < BWRenderer::numSteps; ++s)
        EXPECT_EQ (r.robotStepTable[(size_t) s], 255);
    EXPECT_EQ (m.midiManager.getControllerTarget (14), 0);
    for (auto* g : { &r.robotGroup, &r.humanGroup, &r.playedGroup, &r.padGroup })
    {
        EXPECT_EQ (g->voiceCount, 0);
        // No group starts with a voice or an active glide.
        for (auto& glide : g->glideState.glides)
            EXPECT_FALSE (glide.active);
    }
}
} // namespace voice_groups_test
