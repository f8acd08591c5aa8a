/*
 * Exercises BWChord::computeVoicing, getName and getPitchClasses on single chord records. Helpers
 * build a C major triad with three voices enabled and a voicing context with a fixed note-length
 * table and fixed voice channels. voice() builds a fresh context on every call, so no two cases
 * share state. The tests pin where pitches land (inversions, key snapping, octave offsets,
 * folding, MIDI range), how velocities scale, the timing each chord mode gives, how disabled
 * voices are packed, the fallbacks for out-of-range bytes, and that voicing and pitch-class
 * lookups allocate nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "AllocationCounter.h"
#include "model/BWChord.h"

namespace chord_voicing_test
{

namespace
{
// Root 0, scale 1 and chord type 0 give C E G from note 60. Only voices 0 to 2 are enabled, which
// matches the triad's three notes, so voiceCount is 3 unless a test changes the flags.
BWChord cMajorTriad()
{
    BWChord chord;
    chord.root = 0;
    chord.scale = 1; // Major
    chord.chord = 0; // major triad
    chord.note = 60;
    for (int v = 0; v < 3; ++v)
        chord.inversions[(std::size_t) v].enabled = 1;
    return chord;
}

// Each note length is 88200 samples times its fraction of a whole note, plus 0.75, so the 1/16
// entry is 5512.5 + 0.75 = 5513.25, which the timing test reads back as 5513. Channels are 0x102
// to 0x106; the voicing keeps the low byte, so voices 0 to 4 get 2 to 6.
BWVoicingContext makeContext()
{
    BWVoicingContext context;
    for (int i = 0; i < numNoteLengths; ++i)
        context.noteLengths[(std::size_t) i] = 88200.0 * noteLengthDurations[(std::size_t) i] + 0.75;
    for (int v = 0; v < 5; ++v)
        context.voiceChannels[(std::size_t) v] = 0x100 + v + 2; // only the low byte counts
    return context;
}

// Copies only the first voiceCount slots, so leftover values in unused slots never reach a
// comparison.
std::vector<int> pitchesOf (const BWChordVoicing& voicing)
{
    return { voicing.pitches.begin(), voicing.pitches.begin() + voicing.voiceCount };
}

// The defaults mean no octave shift, a velocity reference of 127 (velocities pass through
// unchanged) and a time unit of 44100, under which a free timing of 127 comes out as 22050.
BWChordVoicing voice (const BWChord& chord, int octaveOffset = 0, int velocityReference = 127, int timeUnit = 44100)
{
    return BWChord::computeVoicing (chord, timeUnit, octaveOffset, velocityReference, makeContext());
}
} // namespace

// A default-constructed record must match this exact byte image, padding included. It voices
// nothing because no voice's enabled byte is set, and its name is empty.
TEST (ChordVoicing, DefaultChordVoicesNothing)
{
    const BWChord chord;
    EXPECT_EQ (chord.chordInversion, 4);
    EXPECT_EQ (chord.arpeggiatorNoteLength, BWNoteLength::eighth);
    EXPECT_EQ (chord.absolute, 1);
    for (auto v : chord.velocities)
        EXPECT_EQ (v, 100);

    // Every other byte is zero; the offsets follow the record's field order.
    std::array<std::uint8_t, sizeof (BWChord)> expected {};
    expected[2] = 4; // chordInversion
    for (std::size_t i = 21; i <= 25; ++i)
        expected[i] = 100; // velocities
    // The eighth-note length is stored as 5.
    expected[38] = 5; // arpeggiatorNoteLength
    expected[54] = 1; // absolute
    std::array<std::uint8_t, sizeof (BWChord)> bytes {};
    // Copies the raw object bytes, so nonzero padding or a reordered field fails the comparison.
    std::memcpy (bytes.data(), &chord, sizeof (BWChord));
    EXPECT_EQ (bytes, expected);

    EXPECT_FALSE (chord == chord); // never equal, not even to itself
    EXPECT_TRUE (chord != chord);
    // Every enabled byte is zero in the image above, so no voice is produced.
    EXPECT_EQ (voice (chord).voiceCount, 0);
    EXPECT_EQ (BWChord::getName (chord), "");
}

// Each case changes only the note, the inversion and the octave offset of the triad. It checks the
// pitches and that exactly the first voiceCount voices sound.
TEST (ChordVoicing, Pitches)
{
    struct Case
    {
        const char* what;
        int note;
        int inversion; // -1: inversion off
        int octaveOffset;
        std::vector<int> expected;
    };
    // Inversion 4 is neutral. Each step above it raises the next voice an octave, starting from
    // voice 0, and each step below lowers the next voice, starting from the top; both cycle
    // through the three voices. So 8 is four steps up (voices 0, 1, 2, 0), giving 60+24, 64+12,
    // 67+12 = 84 76 79. Inversion 0 is four steps down (voices 2, 1, 0, 2), giving 48 52 43. Note
    // 62 on the major scale gives D F A, with F# snapped to F.
    const Case cases[] = {
        { "root position", 60, -1, 0, { 60, 64, 67 } },
        { "inversion 4 is none", 60, 4, 0, { 60, 64, 67 } },
        { "inversion 5 raises voice 0", 60, 5, 0, { 72, 64, 67 } },
        { "inversion 3 lowers the top voice", 60, 3, 0, { 60, 64, 55 } },
        { "inversion 8 wraps: voice 0 twice", 60, 8, 0, { 84, 76, 79 } },
        { "inversion 0 wraps: voice 2 twice", 60, 0, 0, { 48, 52, 43 } },
        { "third snapped into the scale", 62, -1, 0, { 62, 65, 69 } },
        { "octave offset", 60, -1, -2, { 36, 40, 43 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto chord = cMajorTriad();
        chord.note = (std::uint8_t) c.note;
        // The inversion applies only when invertChord is set; otherwise chordInversion is ignored,
        // as InversionIgnoredWhenNotEnabled checks.
        if (c.inversion >= 0)
        {
            chord.invertChord = 1;
            chord.chordInversion = (std::uint8_t) c.inversion;
        }
        const auto voicing = voice (chord, c.octaveOffset);
        EXPECT_EQ (pitchesOf (voicing), c.expected);
        for (int j = 0; j < voicing.voiceCount; ++j)
            EXPECT_TRUE (voicing.sounds (j));
        // Index voiceCount is one past the last voice, so it must report silence.
        EXPECT_FALSE (voicing.sounds (voicing.voiceCount));
    }
}

// Keys other than C, where the root matters twice: an absolute chord already holds its root
// in its note, a relative one gets the root added; either way the chord is snapped to the
// scale of its own key, not of C.
TEST (ChordVoicing, ChordsInOtherKeys)
{
    // Each case sets the whole key (root and scale), the note, the chord type and whether the note
    // is absolute, and expects both the pitches and the name.
    struct Case
    {
        const char* what;
        int root, scale, note, type;
        bool absolute;
        std::vector<int> pitches;
        const char* name;
    };

    // These are the record's index values: scale 1 is major and 2 is minor, chord type 0 is a
    // major triad and 25 a seventh chord.
    constexpr int major = 1, minor = 2, majorTriad = 0, seventh = 25;
    // A relative note has the root added: D major V7 from note 67 starts on 67 + 2 = 69 (A) and
    // stacks C# E G as 73 76 79. Names spell black keys as sharps, so A flat shows as G#.
    const Case cases[] = {
        { "D major, I, absolute", 2, major, 62, majorTriad, true, { 62, 66, 69 }, "Dmaj" },
        { "D major, I, relative", 2, major, 60, majorTriad, false, { 62, 66, 69 }, "Dmaj" },
        { "D major, ii, absolute", 2, major, 64, majorTriad, true, { 64, 67, 71 }, "Emin" },
        { "D major, V7, relative", 2, major, 67, seventh, false, { 69, 73, 76, 79 }, "A7" },
        { "D minor, i, absolute", 2, minor, 62, majorTriad, true, { 62, 65, 69 }, "Dmin" },
        { "A flat major, I, absolute", 8, major, 68, majorTriad, true, { 68, 72, 75 }, "G#maj" },
        { "A flat major, I, relative", 8, major, 60, majorTriad, false, { 68, 72, 75 }, "G#maj" },
        { "A flat major, ii, absolute", 8, major, 70, majorTriad, true, { 70, 73, 77 }, "A#min" },
        { "A flat major, IV, relative", 8, major, 65, majorTriad, false, { 73, 77, 80 }, "C#maj" },
        { "A flat minor, i, absolute", 8, minor, 68, majorTriad, true, { 68, 71, 75 }, "G#min" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWChord chord;
        chord.root = (std::uint8_t) c.root;
        chord.scale = (std::uint8_t) c.scale;
        chord.note = (std::uint8_t) c.note;
        chord.chord = (std::uint8_t) c.type;
        chord.absolute = c.absolute ? 1 : 0;
        // Enables as many voices as the chord has notes, which is four for the seventh chord.
        for (std::size_t v = 0; v < c.pitches.size(); ++v)
            chord.inversions[v].enabled = 1;

        EXPECT_EQ (pitchesOf (voice (chord)), c.pitches);
        EXPECT_EQ (BWChord::getName (chord), juce::String (c.name));
    }
}

// chordInversion 8 would move every voice, but invertChord stays 0 from cMajorTriad.
TEST (ChordVoicing, InversionIgnoredWhenNotEnabled)
{
    auto chord = cMajorTriad();
    chord.chordInversion = 8;
    EXPECT_EQ (pitchesOf (voice (chord)), (std::vector<int> { 60, 64, 67 }));
}

TEST (ChordVoicing, PitchesOutsideMidiRangeKeepTheirSlotButAreSilent)
{
    // The top voice reaches 130 and folds to 118; an offset of one octave lifts it out of
    // range again while the other voices still sound.
    auto high = cMajorTriad();
    // Scale 0 is the chromatic scale, so no tone is moved to fit a key.
    high.scale = 0;
    high.note = 111;
    high.inversions[2].octave = 1;
    EXPECT_EQ (pitchesOf (voice (high)), (std::vector<int> { 111, 115, 118 }));

    // The octave offset is added after folding: 111+12, 115+12 and 118+12 give 123 127 130, and
    // only 130 lies above MIDI's 127.
    const auto lifted = voice (high, 1);
    EXPECT_EQ (lifted.voiceCount, 3);
    EXPECT_EQ (pitchesOf (lifted), (std::vector<int> { 123, 127, 130 }));
    EXPECT_TRUE (lifted.sounds (0));
    EXPECT_TRUE (lifted.sounds (1));
    EXPECT_FALSE (lifted.sounds (2));

    // A low note pushed below 0 stays negative: never wrapped to a high note.
    const auto low = voice (cMajorTriad(), -6);
    // Six octaves down takes 60 to 60 - 72 = -12; the third and fifth land at -8 and -5, all below
    // 0.
    EXPECT_EQ (low.voiceCount, 3);
    EXPECT_EQ (low.pitches[0], -12);
    EXPECT_FALSE (low.sounds (0));
    EXPECT_FALSE (low.sounds (1));
    EXPECT_FALSE (low.sounds (2));

    // Absurd offsets are clamped before use; nothing overflows.
    const auto extreme = voice (cMajorTriad(), std::numeric_limits<int>::max());
    // All three slots still count as voices even though none of them can sound.
    EXPECT_EQ (extreme.voiceCount, 3);
    for (int j = 0; j < 3; ++j)
        EXPECT_FALSE (extreme.sounds (j));
}

// Voice 0's own octave of -1 takes note 0 to -12. That tone is folded up by whole octaves to 0,
// whereas the octave offset in the previous test leaves pitches negative.
TEST (ChordVoicing, FoldsNegativeTonesIntoTheLowestOctave)
{
    auto chord = cMajorTriad();
    chord.scale = 0;
    chord.note = 0;
    chord.inversions[0].octave = -1;
    const auto voicing = voice (chord);
    EXPECT_EQ (pitchesOf (voicing), (std::vector<int> { 0, 4, 7 }));
}

// Velocities scale by reference/127 and truncate: 100 × 64 / 127 = 50.4 gives 50, and 1 × 64 / 127
// = 0.5 gives 0. A reference of 127 leaves 100 and 127 unchanged.
TEST (ChordVoicing, Velocities)
{
    auto chord = cMajorTriad();
    chord.velocities = { 100, 127, 1, 0, 0 };
    EXPECT_EQ (voice (chord, 0, 64).velocities[0], 50);
    EXPECT_EQ (voice (chord, 0, 127).velocities[0], 100);
    EXPECT_EQ (voice (chord, 0, 127).velocities[1], 127);
    EXPECT_EQ (voice (chord, 0, 64).velocities[2], 0);
}

// Voice 0's free and synchronised timings get the same byte, so one table serves both modes and
// the mode alone decides which byte counts.
TEST (ChordVoicing, Timings)
{
    const auto context = makeContext();
    struct Case
    {
        const char* what;
        BWChordMode mode;
        int timing; // free or synchronised timing of voice 0
        std::int32_t expected;
    };
    // Free timing scales 22050 (half the 44100 time unit) by timing/127 and truncates, so 22050 ×
    // 64 / 127 = 11111.8 gives 11111. A synchronised byte indexes the context's note-length table:
    // 12 means no delay, and any larger byte gives 0. The arpeggiator and unknown modes give no
    // delay, but the mode byte is still copied into the voicing.
    const Case cases[] = {
        { "free, full", BWChordMode::timing, 127, 22050 },
        { "free, half", BWChordMode::timing, 64, 11111 },
        { "free, none", BWChordMode::timing, 0, 0 },
        { "synchronised, no delay", BWChordMode::syncTiming, 12, 0 },
        { "synchronised, 1/16", BWChordMode::syncTiming, 7, (std::int32_t) context.noteLengths[7] },
        { "synchronised, whole", BWChordMode::syncTiming, 0, (std::int32_t) context.noteLengths[0] },
        { "synchronised, past the table", BWChordMode::syncTiming, 13, 0 },
        { "synchronised, 255", BWChordMode::syncTiming, 255, 0 },
        { "arpeggiator", BWChordMode::arpeggiator, 127, 0 },
        { "unknown mode", static_cast<BWChordMode> (7), 127, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto chord = cMajorTriad();
        chord.mode = c.mode;
        chord.timings[0] = (std::uint8_t) c.timing;
        chord.syncTimings[0] = (std::uint8_t) c.timing;
        const auto voicing = voice (chord);
        EXPECT_EQ (voicing.timings[0], c.expected);
        EXPECT_EQ (voicing.mode, static_cast<std::uint8_t> (c.mode));
    }
    EXPECT_EQ ((std::int32_t) context.noteLengths[7], 5513); // truncated, not rounded
}

// Voice 1 is disabled, so voices 0 and 2 are packed into slots 0 and 1 and each per-voice value
// moves with its voice. Slot 1 carries voice 2's velocity 70, the low byte 4 of channel 0x104, and
// timing 127, which scales to 22050.
TEST (ChordVoicing, DisabledVoicesLeaveNoGap)
{
    auto chord = cMajorTriad();
    chord.inversions[1].enabled = 0;
    chord.velocities = { 90, 80, 70, 100, 100 };
    chord.mode = BWChordMode::timing;
    chord.timings = { 0, 50, 127, 0, 0 };
    chord.arpeggiatorMode = BWArpeggiatorMode::downUp;
    chord.arpeggiatorNoteLength = BWNoteLength::quarterTriplet;
    chord.arpeggiatorSwing = 33;

    const auto voicing = voice (chord);
    ASSERT_EQ (voicing.voiceCount, 2);
    EXPECT_EQ (voicing.note, 60);
    EXPECT_EQ (pitchesOf (voicing), (std::vector<int> { 60, 67 }));
    EXPECT_EQ (voicing.velocities[1], 70);
    EXPECT_EQ (voicing.channels[0], 2);
    EXPECT_EQ (voicing.channels[1], 4); // voice 2's channel
    EXPECT_EQ (voicing.timings[1], 22050);
    // The arpeggiator fields are copied as plain numbers; downUp and quarterTriplet both equal 4.
    EXPECT_EQ (voicing.arpeggiatorMode, 4);
    EXPECT_EQ (voicing.arpeggiatorNoteLength, 4);
    EXPECT_EQ (voicing.arpeggiatorSwing, 33);
    // A fresh voicing starts every playback counter at zero.
    EXPECT_EQ (voicing.startedCount, 0);
    EXPECT_EQ (voicing.elapsed, 0);
    EXPECT_EQ (voicing.stepLength, 0.0);
    EXPECT_EQ (voicing.step, 0);
}

// Enable flags beyond the chord's note count are ignored. The triad has three notes, so voices 3
// and 4 add nothing, and a chord with only voice 4 enabled has no voices at all.
TEST (ChordVoicing, VoicesBeyondTheNoteCountNeverSound)
{
    auto chord = cMajorTriad();
    chord.inversions[3].enabled = 1;
    chord.inversions[4].enabled = 1;
    EXPECT_EQ (voice (chord).voiceCount, 3);

    BWChord onlyHigh = cMajorTriad();
    for (auto& inversion : onlyHigh.inversions)
        inversion.enabled = 0;
    onlyHigh.inversions[4].enabled = 1;
    EXPECT_EQ (voice (onlyHigh).voiceCount, 0);
}

// Every case starts from the triad on the chromatic scale and corrupts one or more bytes; each
// must still voice and name a valid chord, with every timing 0. Note 255 folds each tone down by
// whole octaves until it fits (255 → 123, 259 → 127, 262 → 118), and its pitch class 3 names it
// D#.
TEST (ChordVoicing, HostileBytesGiveTheSafeResults)
{
    struct Case
    {
        const char* what;
        void (*apply) (BWChord&);
        std::vector<int> expected;
        const char* name;
    };
    // Reference: C major triad on the chromatic scale is 60 64 67, "Cmaj".
    const Case cases[] = {
        { "scale 200 reads as chromatic", [] (BWChord& c) { c.scale = 200; }, { 60, 64, 67 }, "Cmaj" },
        { "chord type 60 reads as row 0", [] (BWChord& c) { c.chord = 60; }, { 60, 64, 67 }, "Cmaj" },
        { "root 13 counts as C", [] (BWChord& c) { c.root = 13; c.absolute = 0; }, { 60, 64, 67 }, "Cmaj" },
        { "inversion 200 is no inversion", [] (BWChord& c) { c.invertChord = 1; c.chordInversion = 200; }, { 60, 64, 67 }, "Cmaj" },
        { "mode 7", [] (BWChord& c) { c.mode = static_cast<BWChordMode> (7); }, { 60, 64, 67 }, "Cmaj" },
        { "synchronised timing 200", [] (BWChord& c) { c.mode = BWChordMode::syncTiming; c.syncTimings = { 200, 200, 200, 200, 200 }; }, { 60, 64, 67 }, "Cmaj" },
        { "note 0, voice octave -1", [] (BWChord& c) { c.note = 0; c.inversions[0].octave = -1; }, { 0, 4, 7 }, "Cmaj" },
        { "note 255", [] (BWChord& c) { c.note = 255; }, { 123, 127, 118 }, "D#maj" },
        { "everything at once", [] (BWChord& c) {
              // An octave of -128 on voice 0 at note 0 lies far below any MIDI pitch, yet folding
              // by whole octaves still lands on 0.
              c.scale = 255; c.chord = 255; c.root = 255; c.absolute = 0; c.invertChord = 1; c.chordInversion = 255;
              c.mode = static_cast<BWChordMode> (255); c.syncTimings = { 255, 255, 255, 255, 255 };
              c.note = 0; c.inversions[0].octave = -128; }, { 0, 4, 7 }, "Cmaj" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto chord = cMajorTriad();
        // Scale 0 is set before apply runs, so a case that changes the scale overrides it.
        chord.scale = 0;
        c.apply (chord);
        const auto voicing = voice (chord);
        EXPECT_EQ (pitchesOf (voicing), c.expected);
        for (int j = 0; j < voicing.voiceCount; ++j)
            EXPECT_EQ (voicing.timings[(std::size_t) j], 0);
        EXPECT_EQ (BWChord::getName (chord), juce::String (c.name));
    }
}

// Chord type 3 with all five voices enabled, inversion 6 and synchronised timing exercises
// inversion and timing lookup together. The context is built before the counter starts, so only
// the voicing and pitch-class calls are counted.
TEST (ChordVoicing, AudioThreadPathsDoNotAllocate)
{
    auto chord = cMajorTriad();
    chord.chord = 3;
    for (auto& inversion : chord.inversions)
        inversion.enabled = 1;
    chord.invertChord = 1;
    chord.chordInversion = 6;
    chord.mode = BWChordMode::syncTiming;
    const auto context = makeContext();

    testsupport::ScopedAllocationCounter counter;
    const auto voicing = BWChord::computeVoicing (chord, 44100, 1, 100, context);
    const auto pcs = BWChord::getPitchClasses (chord);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_EQ (voicing.voiceCount, 5);
    EXPECT_EQ (pcs.count, 5);
}
} // namespace chord_voicing_test
