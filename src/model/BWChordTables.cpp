/*
 * Fixed tables of chord types, scales and note names, plus a builder that indexes every chord type
 * at every root by its set of pitch classes. buildChordNameMap reads ChordTypeTable and is the
 * only code here that combines the tables.
 */
#include "model/BWChordTables.h"

// Each entry gives a long name, a short name, five interval offsets from the root and the count of
// offsets in use. Unused slots are padded with 0, and only the first noteCount offsets are read
// when masks are built. Offsets above 11, such as 14 or 17, fold into a pitch class in
// buildChordNameMap, so 14 lands on class 2 for root 0.
const std::array<BWChordType, numChordTypes> ChordTypeTable { {
    { "Major Scale", "maj", { 0, 4, 7, 0, 0 }, 3 },
    { "Major6", "maj6", { 0, 4, 7, 9, 0 }, 4 },
    { "Major7", "maj7", { 0, 4, 7, 11, 0 }, 4 },
    { "Major9", "maj9", { 0, 4, 7, 11, 14 }, 5 },
    { "Minor Scale", "min", { 0, 3, 7, 0, 0 }, 3 },
    { "Minor/Major7", "M7", { 0, 3, 7, 11, 0 }, 4 },
    { "Minor6", "m6", { 0, 3, 7, 9, 0 }, 4 },
    { "Minor7", "m7", { 0, 3, 7, 10, 0 }, 4 },
    { "Minor9", "m9", { 0, 3, 7, 10, 14 }, 5 },
    { "Minor7#5", "m7#5", { 0, 3, 8, 10, 0 }, 4 },
    { "Minor7b9", "m7b9", { 0, 3, 7, 10, 13 }, 5 },
    { "Minor/Major9", "mM9", { 0, 3, 7, 11, 14 }, 5 },
    { "Augmented", "aug", { 0, 4, 8, 0, 0 }, 3 },
    { "Augmented9", "aug9", { 0, 4, 8, 10, 14 }, 5 },
    { "AugmentedMajor7", "augM7", { 0, 4, 8, 11, 0 }, 4 },
    { "Augmented7(7#5)", "aug7", { 0, 4, 8, 10, 0 }, 4 },
    { "AugmentedMajor9", "augM9", { 0, 4, 8, 11, 14 }, 5 },
    { "Diminished", "dim", { 0, 3, 6, 0, 0 }, 3 },
    { "Diminished7", "dim7", { 0, 3, 6, 9, 0 }, 4 },
    { "Diminished9", "dim9", { 0, 3, 6, 9, 14 }, 5 },
    { "DiminishedMinor9", "dim7b9", { 0, 3, 6, 9, 13 }, 5 },
    { "HalfDiminished7(m7b5)", "m7b5", { 0, 3, 6, 10, 0 }, 4 },
    { "HalfDiminished9", "m9b5", { 0, 3, 6, 10, 14 }, 5 },
    { "HalfDimMinor9", "m7b5b9", { 0, 3, 6, 10, 13 }, 5 },
    { "Dominant", "7b5", { 0, 4, 6, 10, 0 }, 4 },
    { "Dominant7", "7", { 0, 4, 7, 10, 0 }, 4 },
    { "Dominant9", "9", { 0, 4, 7, 10, 14 }, 5 },
    { "Dominant7b9", "7b9", { 0, 4, 7, 10, 13 }, 5 },
    { "Dominant7#9", "7#9", { 0, 4, 7, 10, 15 }, 5 },
    { "Dominant7#5b9", "7#5b9", { 0, 4, 8, 10, 13 }, 5 },
    { "add9", "add9", { 0, 4, 7, 14, 0 }, 4 },
    { "add11", "add11", { 0, 4, 7, 17, 0 }, 4 },
    { "6add9", "6/9", { 0, 4, 7, 9, 14 }, 5 },
    { "7add11", "11", { 0, 4, 7, 10, 17 }, 5 },
    { "7add13", "13", { 0, 4, 7, 9, 10 }, 5 },
    { "madd9", "madd9", { 0, 3, 7, 14, 0 }, 4 },
    { "madd11", "madd11", { 0, 3, 7, 17, 0 }, 4 },
    { "m6add9", "m6/9", { 0, 3, 7, 9, 14 }, 5 },
    { "m7add11", "m11", { 0, 3, 7, 10, 17 }, 5 },
    { "m7add13", "m13", { 0, 3, 7, 9, 10 }, 5 },
    { "maj7add11", "M11", { 0, 4, 7, 11, 17 }, 5 },
    { "mMaj7add11", "mM11", { 0, 3, 7, 11, 17 }, 5 },
    { "Maj7add13", "M13", { 0, 4, 7, 9, 11 }, 5 },
    { "Maj7Sus4", "sus4M7", { 0, 5, 7, 11, 0 }, 4 },
    { "mMaj7add13#Suspended", "mM13", { 0, 3, 7, 9, 11 }, 4 }, // fifth interval kept but never read
    { "Sus2", "sus2", { 0, 2, 7, 0, 0 }, 3 },
    { "Sus4", "sus4", { 0, 5, 7, 0, 0 }, 3 },
    { "6Sus4", "6sus4", { 0, 5, 7, 9, 0 }, 4 },
    { "7Sus4", "7sus4", { 0, 5, 7, 10, 0 }, 4 },
    { "7Sus4b9", "7sus4b9", { 0, 5, 7, 10, 13 }, 5 },
    { "9Sus4", "9sus4", { 0, 5, 7, 10, 14 }, 5 },
    { "Maj9Sus4", "M9sus4", { 0, 5, 7, 11, 14 }, 5 },
} };

// Each scale pairs a name with twelve values, one per chromatic position, each in 0 to 11. The
// Chromatic row is the identity 0 to 11, while other rows repeat values across neighbouring
// positions.
const std::array<BWScale, numScales> ScaleTable { {
    { "Chromatic", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "Major", { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 } },
    { "Minor", { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 } },
    { "Harmonic Minor", { 0, 0, 2, 3, 3, 5, 5, 7, 7, 8, 11, 11 } },
    { "Melodic Minor", { 0, 0, 2, 3, 3, 5, 5, 7, 7, 9, 11, 11 } },
    { "Pentatonic", { 1, 1, 1, 3, 3, 6, 6, 6, 8, 8, 10, 10 } },
    { "Pentatonic Neutral", { 0, 0, 2, 2, 2, 5, 5, 7, 7, 7, 10, 10 } },
    { "Pentatonic Minor", { 0, 0, 0, 3, 3, 5, 5, 7, 7, 7, 10, 10 } },
    { "Pentatonic Major", { 0, 0, 2, 2, 4, 4, 4, 7, 7, 9, 9, 9 } },
    { "Blues", { 0, 0, 0, 3, 3, 5, 6, 7, 7, 7, 10, 10 } },
    { "Dorian", { 0, 0, 2, 3, 3, 5, 5, 7, 7, 9, 10, 10 } },
    { "Mixolydian", { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 10, 10 } },
    { "Phrygian", { 0, 1, 1, 3, 3, 5, 5, 7, 8, 8, 10, 10 } },
    { "Lydian", { 0, 0, 2, 2, 4, 4, 6, 7, 7, 9, 9, 11 } },
    { "Locrian", { 0, 1, 1, 3, 3, 5, 6, 6, 8, 8, 10, 10 } },
    { "Dim Half", { 0, 1, 1, 3, 4, 4, 6, 7, 7, 9, 10, 10 } },
    { "Dim Whole", { 0, 0, 2, 3, 3, 5, 6, 6, 8, 9, 9, 11 } },
    { "Augmented", { 0, 0, 0, 3, 4, 4, 6, 6, 8, 8, 8, 11 } },
    { "Roumanian Minor", { 0, 0, 2, 3, 3, 3, 6, 7, 7, 9, 10, 10 } },
    { "Spanish Gypsy", { 0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 10, 10 } },
    { "Diatonic", { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 9 } },
    { "Double Harmonic", { 0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 8, 10 } },
    { "Eight Tone Spanish", { 0, 1, 1, 3, 4, 5, 6, 6, 8, 8, 10, 10 } },
    { "Enigmatic", { 0, 1, 1, 1, 4, 4, 6, 6, 8, 8, 10, 11 } },
    { "Algerian", { 0, 0, 2, 3, 3, 5, 6, 7, 8, 8, 8, 11 } },
    { "Arabian A", { 0, 0, 2, 3, 3, 5, 6, 6, 8, 9, 9, 11 } },
    { "Arabian B", { 0, 0, 2, 2, 4, 5, 6, 6, 8, 8, 10, 10 } },
    { "Balinese", { 0, 1, 1, 3, 3, 3, 7, 8, 8, 8, 8, 8 } },
    { "Byzantine", { 0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 8, 11 } },
    { "Chinese", { 0, 0, 0, 0, 4, 4, 6, 7, 7, 7, 7, 11 } },
    { "Egyptian", { 0, 0, 2, 2, 2, 5, 5, 7, 7, 7, 10, 10 } },
    { "Hindu", { 0, 0, 2, 2, 4, 5, 5, 7, 8, 8, 10, 10 } },
    { "Hirajoshi", { 0, 0, 2, 3, 3, 3, 3, 7, 8, 8, 8, 8 } },
    { "Hungarian Gypsy", { 0, 0, 2, 3, 3, 3, 6, 7, 8, 8, 8, 11 } },
    { "H Gypsy Persian", { 0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 8, 11 } },
    { "Japanese A", { 0, 1, 1, 1, 1, 5, 5, 7, 8, 8, 8, 8 } },
    { "Japanese B", { 0, 0, 2, 2, 2, 5, 5, 7, 8, 8, 8, 8 } },
    { "Persian", { 0, 1, 1, 1, 4, 5, 6, 6, 8, 8, 8, 11 } },
    { "Prometheus", { 0, 0, 2, 2, 4, 4, 6, 6, 6, 9, 10, 10 } },
    { "Six Tone Symetrical", { 0, 1, 1, 1, 4, 5, 5, 5, 8, 9, 9, 9 } },
    { "Super Locrian", { 0, 1, 1, 3, 4, 4, 6, 6, 8, 8, 10, 10 } },
    { "Wholetone", { 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10 } },
} };

// Indexed by pitch class 0 to 11, the same range as the root loop in buildChordNameMap.
const std::array<const char*, 12> NoteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Builds 12 x numChordTypes entries, keyed by a 12-bit pitch-class mask and holding (root, type).
// Different pairs can share a key: Major6 at root 0 and Minor7 at root 9 both give the classes {0,
// 4, 7, 9}. The multimap keeps every such pair.
ChordNameMap buildChordNameMap()
{
    ChordNameMap map;
    for (int root = 0; root < 12; ++root)
    {
        for (int type = 0; type < numChordTypes; ++type)
        {
            const auto& chordType = ChordTypeTable[static_cast<std::size_t> (type)];
            // Only bits 0 to 11 can be set, since every offset is reduced modulo 12 first.
            std::uint64_t mask = 0;
            for (int i = 0; i < chordType.noteCount; ++i)
                mask |= std::uint64_t { 1 } << ((chordType.intervals[static_cast<std::size_t> (i)] + root) % 12);
            // multimap insertion places equal keys after the existing ones
            map.emplace (mask, std::make_pair (root, type));
        }
    }
    return map;
}
