#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

// Music theory tables: chord types, scales with their snapping rows, note names, and the
// map from pitch-class sets to chord names. All tables are constants.

struct BWChordType
{
    const char* name;
    const char* symbol; // appended to the root's note name in chord names
    std::array<std::uint8_t, 5> intervals; // semitones above the chord's note, ascending
    std::uint8_t noteCount; // how many intervals (and voices) take part, 3..5
};

struct BWScale
{
    const char* name;
    // Entry d: the semitone above the tonic that chromatic degree d is moved to.
    std::array<std::uint8_t, 12> snap;
};

constexpr int numChordTypes = 52;
constexpr int numScales = 42;

extern const std::array<BWChordType, numChordTypes> ChordTypeTable;
extern const std::array<BWScale, numScales> ScaleTable;
extern const std::array<const char*, 12> NoteNames;

// Chord records arrive from presets, packs and host chunks as raw bytes, so every table
// lookup made on their behalf goes through these: an index outside a table reads row 0.
inline const BWChordType& chordTypeAt (int index) noexcept
{
    return ChordTypeTable[index >= 0 && index < numChordTypes ? static_cast<std::size_t> (index) : 0u];
}

inline const BWScale& scaleAt (int index) noexcept
{
    return ScaleTable[index >= 0 && index < numScales ? static_cast<std::size_t> (index) : 0u];
}

// A key root outside 0..11 counts as C.
inline int validRoot (int root) noexcept
{
    return root >= 0 && root < 12 ? root : 0;
}

// Modulo 12 that never goes negative.
inline int pitchClassOf (int tone) noexcept
{
    const int m = tone % 12;
    return m < 0 ? m + 12 : m;
}

// Moves tone x to the scale with the given tonic (0..11). x may be negative (a low note
// with a negative voice octave), so the base is found by floor division: the base is the
// highest tone at or below x that has the tonic's pitch class.
inline int snapTone (int x, int tonic, const BWScale& scale) noexcept
{
    const int m = pitchClassOf (x);
    int base = x - m + tonic;
    if (m < tonic)
        base -= 12;
    return base + scale.snap[static_cast<std::size_t> (x - base)];
}

// Pitch-class mask (bit p = pitch class p) -> {root, chord type}. Entries with equal masks
// keep insertion order (root by root, then type by type), so the lowest type index wins
// when several types spell the same set on the same root.
using ChordNameMap = std::multimap<std::uint64_t, std::pair<int, int>>;

ChordNameMap buildChordNameMap();
