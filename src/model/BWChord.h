#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include <juce_core/juce_core.h>

#include "model/BWConstants.h"

// Pitch classes a chord sounds, as used to name it.
struct PitchClasses
{
    int bass = 0; // pitch class 0..11 of the first sounding voice
    std::array<std::uint8_t, 5> relative {}; // distinct pitch classes, semitones above the bass pitch; the first is 0
    int count = 0;
};

// What the caller's clock and MIDI routing look like.
struct BWVoicingContext
{
    std::array<double, numNoteLengths> noteLengths {}; // duration of each BWNoteLength in the caller's time unit
    std::array<std::int32_t, 5> voiceChannels {}; // MIDI channel of chord voices 0..4 (low byte used)
};

// The notes of one voiced chord. Produced voices are packed from slot 0 in voice order.
// The fields the voicing leaves to the player's scheduling are zeroed here.
struct BWChordVoicing
{
    std::int32_t note = 0;
    std::int32_t voiceCount = 0;
    std::int32_t startedCount = 0;
    // Held wide and signed: the octave offset is applied after the range fold, so a pitch
    // may leave 0..127. Such a slot keeps its place but must not be played (see sounds()).
    std::array<std::int16_t, 5> pitches {};
    std::array<std::uint8_t, 5> startedPitches {};
    std::array<std::uint8_t, 5> velocities {};
    std::array<std::uint8_t, 5> channels {};
    std::uint8_t mode = 0;
    std::array<std::int32_t, 5> timings {};
    std::int32_t elapsed = 0;
    std::uint8_t arpeggiatorMode = 0;
    std::uint8_t arpeggiatorNoteLength = 0;
    std::uint8_t arpeggiatorSwing = 0;
    double stepLength = 0.0;
    std::int32_t step = 0;

    // True when slot j holds a produced voice whose pitch is a valid MIDI note. Players send
    // neither a note-on nor a note-off for a slot that does not sound.
    bool sounds (int slot) const noexcept
    {
        if (slot < 0 || slot >= voiceCount || slot >= 5)
            return false;
        const int pitch = pitches[static_cast<std::size_t> (slot)];
        return pitch >= 0 && pitch <= 127;
    }
};

// One chord of a chord list: a packed record of 55 one-byte fields, copied by value. The
// field order is part of the model's contract (other code and stored state follow it).
struct BWChord
{
    struct Inversion
    {
        std::uint8_t enabled = 0; // 0/1
        std::int8_t octave = 0; // -1, 0 or +1
    };

    std::uint8_t lock = 0;
    std::uint8_t invertChord = 0;
    std::uint8_t chordInversion = 4; // 4 = none; 5..8 raise the lowest voices, 0..3 lower the highest
    std::uint8_t chordInversionTrigger = 0;
    std::array<Inversion, 5> inversions {};
    std::array<std::uint8_t, 5> locks {};
    std::uint8_t inversionsInfinity = 0;
    std::uint8_t inversionsLock = 0;
    std::array<std::uint8_t, 5> velocities { 100, 100, 100, 100, 100 };
    std::uint8_t velocitiesInfinity = 0;
    std::uint8_t velocitiesLock = 0;
    BWChordMode mode = BWChordMode::arpeggiator;
    std::array<std::uint8_t, 5> timings {};
    std::uint8_t timingsInfinity = 0;
    std::uint8_t timingsLock = 0;
    BWArpeggiatorMode arpeggiatorMode = BWArpeggiatorMode::random;
    std::uint8_t arpeggiatorModeTrigger = 0;
    BWNoteLength arpeggiatorNoteLength = BWNoteLength::eighth;
    std::uint8_t arpeggiatorNoteLengthTrigger = 0;
    std::uint8_t arpeggiatorSwing = 0;
    std::array<std::uint8_t, 5> syncTimings {}; // BWNoteLength index, or 12 = no delay
    std::uint8_t syncTimingsInfinity = 0;
    std::uint8_t syncTimingsLock = 0;
    std::uint8_t firstStep = 0; // in the pads list: the pad index
    std::uint8_t steps = 0;
    std::uint8_t note = 0;
    std::uint8_t root = 0;
    std::uint8_t scale = 0;
    std::uint8_t chord = 0;
    std::uint8_t absolute = 1; // note already contains the root

    // Two chord records never compare equal, not even a record with itself: a write of a
    // chord list or of a held chord must always store and notify.
    bool operator== (const BWChord&) const noexcept { return false; }
    bool operator!= (const BWChord&) const noexcept { return true; }

    static PitchClasses getPitchClasses (const BWChord& chord) noexcept;

    // Display name such as "Cmaj7", or the empty string when the chord sounds nothing.
    // Message thread; safe to call from several threads.
    static juce::String getName (const BWChord& chord);

    // Pure and allocation-free: safe on the audio thread.
    static BWChordVoicing computeVoicing (const BWChord& chord, int timeUnit, int octaveOffset,
                                          int velocityReference, BWVoicingContext context) noexcept;
};

static_assert (sizeof (BWChord) == 55, "BWChord must stay a packed 55-byte record");
static_assert (alignof (BWChord) == 1, "BWChord must stay byte-aligned");
static_assert (std::is_trivially_copyable_v<BWChord>, "BWChord is copied by value into fixed-size lists");
