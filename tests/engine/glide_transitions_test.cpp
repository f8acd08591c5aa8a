/*
 * Tests how the renderer glides voices with pitch bend under fluid transitions. The cases cover a
 * one-voice line re-targeted by bend, chords that glide into the next chord without new note-ons,
 * glide lengths for unusable durations, a fluid arpeggio as one voice, member-channel sharing
 * between voice groups, and ending glides when prepareToPlay is called again. A last case checks
 * BWChannelAssigner against juce::MPEChannelAssigner. The fixture works on a BWProcessor's
 * renderer prepared at 44100 Hz with fluid transitions on. writeChord fills a voice group and
 * calls prepareGlides, and render then drives renderVoiceGroup one sample at a time; the tests
 * read the results back through eventsOf.
 */
#include "MidiEvents.h"
#include "engine/BWChannelAssigner.h"
#include "engine/BWRenderer.h"
#include "plugin/BWProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace glide_transitions_test
{

namespace
{
using VoiceGroup = BWRenderer::VoiceGroup;

using enginetest::Event;
using enginetest::eventsOf;

// Joins the 7-bit LSB in data1 and the 7-bit MSB in data2 into a 14-bit bend from 0 to 16383, so
// data1 0 and data2 64 give 8192, the centre.
int bendValue (const Event& e) { return e.data1 | (e.data2 << 7); }

class GlideTest : public ::testing::Test
{
protected:
    BWProcessor processor;
    // Members are built in declaration order, so processor exists before this reference into its
    // manager's renderer is bound.
    BWRenderer& r = processor.manager.renderer;

    GlideTest()
    {
        r.prepareToPlay (44100.0, 512);
        // Every test in the fixture runs with fluid transitions already switched on.
        r.fluidTransitions.set (true, BWWriteFlags::notify);
    }

    void clearBuffers()
    {
        // Empties all five output buffers so that the next eventsOf call sees only what the
        // following step writes.
        for (auto* b : { &r.hostMidi, &r.robotMidi, &r.humanMidi, &r.padMidi, &r.playedMidi })
            b->clear();
    }

    // Writes a chord into the group as the driver does under fluid transitions: the old
    // voices keep sounding, the glides are prepared for the new ones.
    void writeChord (VoiceGroup& g, std::vector<int> pitches, int mode, int velocity = 100)
    {
        // reset clears the whole group, so startedPitches is saved and put back around it; the
        // record of pitches already struck survives while the old voices keep sounding.
        const auto started = g.startedPitches;
        g.reset();
        g.startedPitches = started;
        g.note = 48;
        g.mode = (std::uint8_t) mode;
        g.voiceCount = (int) pitches.size();
        for (size_t i = 0; i < pitches.size(); ++i)
        {
            g.pitches[i] = (std::int16_t) pitches[i];
            g.velocities[i] = (std::uint8_t) velocity;
            // Every voice is written on channel 1, yet the first glide test finds its glide on
            // channel 2, so a glide's channel is chosen apart from these values.
            g.channels[i] = 1;
        }
        // The glide length comes from the duration setting times the sample rate: at 0.1 and 44100
        // Hz that is 4410 samples, the length the tests below expect.
        g.prepareGlides (r.fluidTransitionDuration.get(), r.sampleRate);
    }

    // Renders the half-open range [from, to) one sample per renderVoiceGroup call, so every
    // 33-sample update inside it is reached.
    void render (VoiceGroup& g, juce::MidiBuffer& out, int from, int to)
    {
        for (int t = from; t < to; ++t)
            r.renderVoiceGroup (t, g, out);
    }
};

// Starts a one-voice line on note 60 and re-targets it: returns the target bend.
int bendTo (VoiceGroup& g, int target, int range)
{
    // Clearing the glide state first lets each case start a new line on note 60, not on the
    // previous case's target.
    g.glideState.clear();
    g.mode = 0;
    g.arpeggiatorMode = 1;
    BWRenderer::NoteMessages list { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) };
    // The first call starts the voice on 60. The second, with the target, re-targets that voice,
    // which is why the list comes back empty.
    g.assignGlides (list, range);
    list = { juce::MidiMessage::noteOn (1, target, (juce::uint8) 100) };
    g.assignGlides (list, range);
    EXPECT_TRUE (list.empty()); // glides instead of striking
    return g.glideState.glides[0].targetBend;
}
} // namespace

TEST_F (GlideTest, TargetBendsFollowTheRange)
{
    struct Case
    {
        int range;
        int target;
        int bend;
    };
    // The expected values match 8191/48 per semitone upward and 8192/48 downward, truncated, with
    // anything out of range clamped. For example, +4 gives 8192 + 32764/48 = 8874, +12 gives
    // 10239, −12 gives 8192 − 2048 = 6144, and +60 clamps to 16383.
    const Case cases[] = {
        { 48, 64, 8874 }, { 48, 60, 8192 }, { 48, 72, 10239 }, { 48, 48, 6144 }, { 48, 120, 16383 }, { 48, 0, 0 },
        // A range below 1 (only a stored state can hold one) bends as a range of 1.
        { 0, 61, 16383 }, { 0, 59, 0 }, { 0, 60, 8192 }, { -12, 72, 16383 }, { 1, 61, 16383 },
    };

    // bendTo clears the robot group's glide state itself, so one group serves every case.
    for (const auto& c : cases)
        EXPECT_EQ (bendTo (r.robotGroup, c.target, c.range), c.bend) << "range " << c.range << " target " << c.target;
}

TEST_F (GlideTest, GlideSendsInterpolatedBendsEvery33Samples)
{
    auto& g = r.robotGroup;
    // The first chord has nothing to glide from, so it is struck: a centred bend (0, 64 = 8192) on
    // channel 2 comes before the note-on.
    writeChord (g, { 60 }, 1, 100);
    render (g, r.robotMidi, 0, 330);
    EXPECT_EQ (eventsOf (r.robotMidi), (std::vector<Event> { { 0, 0xE1, 0, 64 }, { 0, 0x91, 60, 100 } }));
    EXPECT_EQ (g.glideState.glides[0].channel, 2);

    // The next chord lands on an update (330 = 10 x 33): its glide starts with that update.
    clearBuffers();
    // Same voice count, new pitch and a lower velocity: the voice should bend and take the new
    // pressure instead of striking again.
    writeChord (g, { 72 }, 1, 40);
    EXPECT_EQ (g.glideState.glideLength, 4410);
    render (g, r.robotMidi, 330, 330 + 5000);

    const auto bends = eventsOf (r.robotMidi, 0xE0);
    // All 135 bends fall on the 33-sample grid starting at 330, updates 0 to 134. 4410 / 33 ≈
    // 133.6, so the glide only completes at update 134, which is 4422 samples in.
    ASSERT_EQ (bends.size(), 135u);
    for (size_t i = 0; i < 134; ++i)
        EXPECT_EQ (bends[i].t, 330 + 33 * (int) i);
    // The glide starts from the centre, where the first note was struck.
    EXPECT_EQ (bendValue (bends[0]), 8192);
    // The last update lands past glideLength (4422 ≥ 4410) and sends the exact target, 12
    // semitones up at range 48: 8192 + 12 × 8191 / 48 = 10239.
    EXPECT_EQ (bends[134].t, 330 + 4422);
    EXPECT_EQ (bendValue (bends[134]), 10239);
    for (size_t i = 1; i < bends.size(); ++i)
        EXPECT_GE (bendValue (bends[i]), bendValue (bends[i - 1]));

    // Channel pressure moves alongside, at the same updates, to the new velocity.
    const auto pressures = eventsOf (r.robotMidi, 0xD0);
    ASSERT_FALSE (pressures.empty());
    for (const auto& p : pressures)
        EXPECT_EQ ((p.t - 330) % 33, 0);
    EXPECT_EQ (pressures.back().data1, 40);
    EXPECT_TRUE (eventsOf (r.robotMidi, 0x90).empty());
    // The host buffer holds exactly the events the robot buffer got, in the same order.
    EXPECT_EQ (eventsOf (r.hostMidi), eventsOf (r.robotMidi));
}

TEST_F (GlideTest, UnusableDurationsGiveBoundedGlides)
{
    struct Case
    {
        float duration;
        std::int32_t length;
    };
    // A sane duration scales to samples. Negative, NaN and infinite durations give 0, and a huge
    // finite one saturates at the int32 maximum instead of overflowing.
    const Case cases[] = {
        { 0.1f, 4410 },
        { -1.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 0 },
        { 1.0e30f, std::numeric_limits<std::int32_t>::max() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.duration);
        auto& g = r.humanGroup;
        // Stopping the group and clearing the buffers keeps each case from inheriting the previous
        // case's voices or events.
        r.stopVoiceGroup (g, 0, r.humanMidi, false);
        clearBuffers();
        r.fluidTransitionDuration.set (c.duration, BWWriteFlags::notify);
        writeChord (g, { 60 }, 1);
        // Rendering through sample 33 strikes the first note, so the second chord has a voice to
        // glide from.
        render (g, r.humanMidi, 0, 33);
        writeChord (g, { 67 }, 1);
        EXPECT_EQ (g.glideState.glideLength, c.length);

        // A glide of length 0 ends at its first update, with the target and nothing else.
        render (g, r.humanMidi, 33, 70);
        if (c.length == 0)
        {
            const auto bends = eventsOf (r.humanMidi, 0xE0);
            ASSERT_EQ (bends.size(), 2u); // the centring bend at the strike, then the target
            // 67 − 60 = 7 semitones at range 48: 8192 + 57337 / 48 = 8192 + 1194 = 9386.
            EXPECT_EQ (bendValue (bends[1]), 8192 + 7 * 8191 / 48);
        }
    }
}

TEST_F (GlideTest, FollowingChordGlidesAndEndsOnTheFirstNotes)
{
    auto& g = r.robotGroup;
    writeChord (g, { 60, 64, 67 }, 1);
    render (g, r.robotMidi, 0, 100);
    const auto struck = eventsOf (r.robotMidi, 0x90);
    ASSERT_EQ (struck.size(), 3u);

    // Two more chords of the same size, one higher and one lower: each must only bend the three
    // voices struck at the start.
    for (const std::vector<int>& next : { std::vector<int> { 62, 65, 69 }, std::vector<int> { 59, 62, 67 } })
    {
        r.clearActiveKeys (g);
        clearBuffers();
        writeChord (g, next, 1);
        render (g, r.robotMidi, 100, 6000);
        EXPECT_TRUE (eventsOf (r.robotMidi, 0x90).empty());
        EXPECT_FALSE (eventsOf (r.robotMidi, 0xE0).empty());
    }

    clearBuffers();
    r.stopVoiceGroup (g, 6000, r.robotMidi, true);
    const auto offs = eventsOf (r.robotMidi, 0x80);
    ASSERT_EQ (offs.size(), 3u);
    // The note-offs name the channels and notes of the original strikes, not the later targets,
    // because a glide only bends a struck note.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (offs[i].status & 0x0F, struck[i].status & 0x0F);
        EXPECT_EQ (offs[i].data1, struck[i].data1);
    }
    for (auto& glide : g.glideState.glides)
        EXPECT_FALSE (glide.active);
    // Channels 0 to 16 are checked, so every note the assigner counted has been released once the
    // group stops.
    for (int ch = 0; ch <= 16; ++ch)
        EXPECT_EQ (g.glideState.channelAssigner->getNumNotes (ch), 0);
}

TEST_F (GlideTest, FluidArpeggioIsOneGlidingVoice)
{
    auto& g = r.padGroup;
    writeChord (g, { 60, 64, 67, 72 }, 0);
    // Mode 0 with arpeggiator mode 3 and 500-sample steps makes the four pitches one voice that
    // bends from step to step instead of striking each.
    g.arpeggiatorMode = 3;
    g.stepLength = 500.0;
    render (g, r.padMidi, 0, 5000);

    const auto ons = eventsOf (r.padMidi, 0x90);
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_GT (eventsOf (r.padMidi, 0xE0).size(), 10u);
    for (const auto& e : eventsOf (r.padMidi))
        EXPECT_EQ (e.status & 0x0F, ons[0].status & 0x0F);

    clearBuffers();
    r.stopVoiceGroup (g, 5000, r.padMidi, true);
    // The single note-off is for 60, the pitch first struck, even after many bends.
    EXPECT_EQ (eventsOf (r.padMidi), (std::vector<Event> { { 5000, 0x80 | (ons[0].status & 0x0F), 60, 0 } }));
}

TEST_F (GlideTest, OnlyMemberChannelsAreUsed)
{
    // Many chords, some larger than the last, with stops between a few of them.
    auto& g = r.humanGroup;
    // A fixed seed keeps the 200 chords and the stops between them the same on every run.
    std::mt19937 rng (7);
    int t = 0;
    for (int chord = 0; chord < 200; ++chord)
    {
        std::vector<int> pitches;
        // Each chord has 1 to 5 voices with pitches from 40 to 87 and mode 1 or 2, so chords grow,
        // shrink and change register.
        const int n = 1 + (int) (rng() % 5);
        for (int i = 0; i < n; ++i)
            pitches.push_back (40 + (int) (rng() % 48));
        writeChord (g, pitches, 1 + (int) (rng() % 2));
        render (g, r.humanMidi, t, t + 50);
        t += 50;
        // About one chord in four is stopped, so glides also begin on groups that have just been
        // emptied.
        if (rng() % 4 == 0)
            r.stopVoiceGroup (g, t, r.humanMidi, true);
    }
    r.stopVoiceGroup (g, t, r.humanMidi, true);

    for (const auto& e : eventsOf (r.humanMidi))
    {
        // The low nibble is the 0-based channel; adding 1 makes the check against member channels
        // 2 to 16.
        const int channel = (e.status & 0x0F) + 1;
        EXPECT_GE (channel, 2) << e;
        EXPECT_LE (channel, 16) << e;
    }
    // Every note struck has ended.
    for (int n = 0; n < 128; ++n)
        for (int ch = 0; ch <= 16; ++ch)
            ASSERT_EQ (r.soundingNotes[n][ch], 0) << n << " " << ch;
}

TEST_F (GlideTest, PreparationEndsGlidesWithTheirNoteOffsAndSilencesTheReceivers)
{
    auto& g = r.playedGroup;
    writeChord (g, { 60, 64 }, 1);
    render (g, r.playedMidi, 0, 10);
    ASSERT_TRUE (g.hasActiveGlides());
    // A note-off is recorded for each active glide on its own channel (channel − 1 in the status
    // nibble), on its sounding note, at sample 0.
    std::vector<Event> glideEnds;
    for (const auto& glide : g.glideState.glides)
        if (glide.active)
            glideEnds.push_back ({ 0, 0x80 | (glide.channel - 1), glide.note, 0 });

    // The glides sound on until the next block ends them.
    r.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (g.hasActiveGlides());

    juce::MidiBuffer midi;
    // The buffer is sized up front for a 512-sample block before process writes into it.
    midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (512));
    std::thread audio ([&]
                       {
                           notificationsDeferred = true;
                           r.process (midi, 512, {});
                       });
    audio.join();

    // One process block ended every glide, and the group's assigner counts no notes on any
    // channel.
    EXPECT_FALSE (g.hasActiveGlides());
    for (int ch = 0; ch <= 16; ++ch)
        EXPECT_EQ (g.glideState.channelAssigner->getNumNotes (ch), 0);

    for (const auto* buffer : { &midi, &r.robotMidi, &r.humanMidi, &r.padMidi, &r.playedMidi })
    {
        std::vector<Event> expected;
        // Only the host output and the played group's buffer carry the glides' note-offs. Every
        // buffer then ends with controller 123 at 0 on all 16 channels.
        if (buffer == &midi || buffer == &r.playedMidi)
            expected = glideEnds;
        for (int ch = 0; ch < 16; ++ch)
            expected.push_back ({ 0, 0xB0 | ch, 123, 0 });
        EXPECT_EQ (eventsOf (*buffer), expected);
    }
}

TEST_F (GlideTest, GroupsShareTheMemberChannelsAndAGlideFreesItsOwn)
{
    // Returns −1 when no active glide sounds the note.
    auto channelOf = [] (const VoiceGroup& g, int note)
    {
        for (const auto& glide : g.glideState.glides)
            if (glide.active && glide.note == note)
                return (int) glide.channel;
        return -1;
    };
    auto channelsOf = [] (const VoiceGroup& g)
    {
        std::set<int> channels;
        for (const auto& glide : g.glideState.glides)
            if (glide.active)
                channels.insert (glide.channel);
        return channels;
    };

    // Robot and human chords sounding together never bend each other's notes.
    writeChord (r.robotGroup, { 60, 64, 67 }, 1);
    render (r.robotGroup, r.robotMidi, 0, 5);
    writeChord (r.humanGroup, { 60, 65, 69 }, 1);
    render (r.humanGroup, r.humanMidi, 5, 10);

    const auto robot = channelsOf (r.robotGroup);
    ASSERT_EQ (robot.size(), 3u);
    ASSERT_EQ (channelsOf (r.humanGroup).size(), 3u);
    for (int ch : channelsOf (r.humanGroup))
        EXPECT_EQ (robot.count (ch), 0u) << ch;

    // Both hold note 60, each on its own channel: ending the human's frees the human's.
    const int robot60 = channelOf (r.robotGroup, 60);
    const int human60 = channelOf (r.humanGroup, 60);
    ASSERT_NE (robot60, human60);
    r.stopVoiceGroup (r.humanGroup, 10, r.humanMidi, true);
    // Stopping the human group released only its own channel: the robot's 60 still counts one note
    // on the shared assigner.
    EXPECT_EQ (r.channelAssigner.getNumNotes (robot60), 1);
    EXPECT_EQ (r.channelAssigner.getNumNotes (human60), 0);

    // The next voices go to free channels, never onto one the robot still sounds.
    writeChord (r.playedGroup, { 72, 74, 76, 77, 79 }, 1);
    render (r.playedGroup, r.playedMidi, 10, 15);
    ASSERT_EQ (channelsOf (r.playedGroup).size(), 5u);
    for (int ch : channelsOf (r.playedGroup))
        EXPECT_EQ (robot.count (ch), 0u) << ch;

    r.stopVoiceGroup (r.robotGroup, 20, r.robotMidi, true);
    r.stopVoiceGroup (r.playedGroup, 20, r.playedMidi, true);
    for (int ch = 0; ch <= 16; ++ch)
        EXPECT_EQ (r.channelAssigner.getNumNotes (ch), 0) << ch;
    for (int n = 0; n < 128; ++n)
        for (int ch = 0; ch <= 16; ++ch)
            ASSERT_EQ (r.soundingNotes[n][ch], 0) << n << " " << ch;
}

TEST (ChannelAssigner, ChoosesAsJucesAssignerDoes)
{
    BWChannelAssigner own;
    // Reference: a lower MPE zone with 15 member channels, per-note bend range 48 and master range
    // 2. Both assigners must pick the same channel for every note-on.
    juce::MPEChannelAssigner reference (juce::MPEZoneLayout::Zone (juce::MPEZoneLayout::Zone::Type::lower, 15, 48, 2));
    std::mt19937 rng (20240611);
    std::vector<int> held;
    int noteOns = 0;

    for (int op = 0; op < 200000; ++op)
    {
        // About 50% note-ons while fewer than 24 notes are held, 48% note-offs of a random held
        // note, and 2% all-notes-off. With 24 held, a low roll falls through to a note-off.
        const auto roll = rng() % 100;

        if (roll < 50 && held.size() < 24)
        {
            // A small note range makes repeated and nearest-note choices common.
            const int note = 48 + (int) (rng() % 24);
            const int expected = reference.findMidiChannelForNewNote (note);
            ASSERT_EQ (own.findMidiChannelForNewNote (note), expected) << "operation " << op;
            held.push_back (note);
            ++noteOns;
        }
        else if (roll < 98 && ! held.empty())
        {
            const size_t index = rng() % held.size();
            const int note = held[index];
            held.erase (held.begin() + (long) index);
            reference.noteOff (note);
            own.noteOff (note);
        }
        else if (roll >= 98)
        {
            reference.allNotesOff();
            own.allNotesOff();
            held.clear();
        }
    }

    // The run needs enough note-ons to be a meaningful comparison.
    EXPECT_GT (noteOns, 50000);
}
} // namespace glide_transitions_test
