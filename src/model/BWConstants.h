#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

// Immutable constants shared by the whole plug-in. They are built during static
// initialisation and never written afterwards, so any thread may read them.

// Root element tags and the pack archive extension. Stored files rely on these texts
// byte for byte.
extern const juce::String packTag;
extern const juce::String presetTag;
extern const juce::String presetLibraryTag;
extern const juce::String packFileExtension; // without the dot

// How the voices of a chord are spread in time.
enum class BWChordMode : std::uint8_t
{
    arpeggiator = 0,
    timing = 1,
    syncTiming = 2
};

enum class BWArpeggiatorMode : std::uint8_t
{
    random = 0,
    up = 1,
    down = 2,
    upDown = 3,
    downUp = 4,
    all = 5
};

constexpr int numArpeggiatorModes = 6;
extern const std::array<const char*, numArpeggiatorModes> arpeggiatorModeLabels;

// Musical lengths, longest first; "T" marks triplets.
enum class BWNoteLength : std::uint8_t
{
    whole = 0,
    half = 1,
    halfTriplet = 2,
    quarter = 3,
    quarterTriplet = 4,
    eighth = 5,
    eighthTriplet = 6,
    sixteenth = 7,
    sixteenthTriplet = 8,
    thirtySecond = 9,
    thirtySecondTriplet = 10,
    sixtyFourth = 11
};

constexpr int numNoteLengths = 12;
// A synchronised timing uses the note-length indices plus this value for "no delay".
constexpr std::uint8_t syncTimingNoDelay = 12;

extern const std::array<const char*, numNoteLengths> noteLengthLabels;
// Duration of each length as a fraction of a whole note (four beats).
extern const std::array<double, numNoteLengths> noteLengthDurations;

// Degrees of the major scale (0 = first .. 6 = seventh) and their semitone offsets.
extern const std::array<std::uint8_t, 7> majorScaleDegreeSemitones;
extern const std::array<std::vector<std::uint8_t>, 18> notePresets;

// Where chords start in a sequence of steps.
struct BWRhythmicPreset
{
    struct Step
    {
        std::uint8_t first = 0;  // step where a chord starts
        std::uint8_t length = 0; // 0 = until the next onset (or the end, for the last one)

        bool operator== (const Step& other) const noexcept { return first == other.first && length == other.length; }
        bool operator!= (const Step& other) const noexcept { return ! (*this == other); }
        bool operator< (const Step& other) const noexcept
        {
            return first != other.first ? first < other.first : length < other.length;
        }
    };

    juce::String name;
    std::uint8_t stepsCount = 0; // 0 for the random preset
    std::set<Step> steps;

    bool operator== (const BWRhythmicPreset& other) const
    {
        return name == other.name && stepsCount == other.stepsCount && steps == other.steps;
    }
    bool operator!= (const BWRhythmicPreset& other) const { return ! (*this == other); }
};

constexpr int numBuiltInRhythmicPresets = 18;
extern const std::array<BWRhythmicPreset, numBuiltInRhythmicPresets> builtInRhythmicPresets;

extern const juce::StringArray presetGenres; // 69 names, "-" (no genre) at 0

constexpr int paletteSize = 67;
extern const std::array<juce::Colour, paletteSize> palette;
