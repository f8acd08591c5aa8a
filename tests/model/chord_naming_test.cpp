#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "model/BWChord.h"
#include "model/BWChordTables.h"

namespace chord_naming_test
{

namespace
{
BWChord makeChord (int root, int scale, int note, int type, std::initializer_list<int> enabledVoices)
{
    BWChord chord;
    chord.root = static_cast<std::uint8_t> (root);
    chord.scale = static_cast<std::uint8_t> (scale);
    chord.note = static_cast<std::uint8_t> (note);
    chord.chord = static_cast<std::uint8_t> (type);
    for (int v : enabledVoices)
        chord.inversions[(std::size_t) v].enabled = 1;
    return chord;
}

std::uint64_t maskOf (const PitchClasses& pcs)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < pcs.count; ++i)
        mask |= std::uint64_t { 1 } << ((pcs.relative[(std::size_t) i] + pcs.bass) % 12);
    return mask;
}

std::uint64_t maskOf (std::initializer_list<int> pitchClasses)
{
    std::uint64_t mask = 0;
    for (int pc : pitchClasses)
        mask |= std::uint64_t { 1 } << pc;
    return mask;
}
} // namespace

TEST (ChordTables, ChordTypesAreWellFormed)
{
    for (const auto& type : ChordTypeTable)
    {
        SCOPED_TRACE (type.name);
        ASSERT_GE (type.noteCount, 3);
        ASSERT_LE (type.noteCount, 5);
        EXPECT_EQ (type.intervals[0], 0);
        for (int i = 1; i < type.noteCount; ++i)
            EXPECT_LT (type.intervals[(std::size_t) i - 1], type.intervals[(std::size_t) i]);
    }
    // The fifth interval of this row is stored but outside its note count.
    EXPECT_EQ (ChordTypeTable[44].noteCount, 4);
    EXPECT_EQ (ChordTypeTable[44].intervals[4], 11);
}

TEST (ChordTables, ScaleRowsStayWithinTheOctaveAndNeverDecrease)
{
    for (const auto& scale : ScaleTable)
    {
        SCOPED_TRACE (scale.name);
        for (std::size_t d = 0; d < 12; ++d)
        {
            EXPECT_LE (scale.snap[d], 11);
            if (d > 0)
            {
                EXPECT_LE (scale.snap[d - 1], scale.snap[d]);
            }
        }
    }
    EXPECT_STREQ (ScaleTable[39].name, "Six Tone Symetrical");
}

TEST (ChordTables, NameMapHoldsEveryRootAndTypeInOrder)
{
    const auto map = buildChordNameMap();
    EXPECT_EQ (map.size(), 12u * 52u);

    // Minor6 and the four-note row 44 spell the same set; on the same root Minor6 comes first.
    const auto range = map.equal_range (maskOf ({ 0, 3, 7, 9 }));
    std::vector<std::pair<int, int>> rootZero;
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.first == 0)
            rootZero.push_back (it->second);
    ASSERT_GE (rootZero.size(), 2u);
    EXPECT_EQ (rootZero[0].second, 6);
    EXPECT_EQ (rootZero[1].second, 44);
}

TEST (ChordTables, Snapping)
{
    struct Case
    {
        int x, tonic, scale, expected;
    };
    const Case cases[] = {
        { 60, 0, 5, 61 }, // the pentatonic row never yields its own tonic
        { 69, 0, 3, 68 }, // moved once, not on to 67 although 68 itself would move
        { 68, 0, 3, 67 },
        { 66, 0, 1, 65 },
        { 62, 2, 2, 62 }, // tonic D
        { 61, 2, 2, 60 }, // below the tonic: base is the D an octave lower
        { -12, 0, 1, -12 },
        { -11, 0, 1, -12 }, // negative tones snap by floor division
        { -1, 5, 1, -2 },
        { 0, 11, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "x " << c.x << " tonic " << c.tonic << " scale " << c.scale);
        EXPECT_EQ (snapTone (c.x, c.tonic, ScaleTable[(std::size_t) c.scale]), c.expected);
    }
}

TEST (ChordNaming, PitchClassesOfAMajorNinth)
{
    const auto pcs = BWChord::getPitchClasses (makeChord (0, 0, 60, 3, { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (pcs.bass, 0);
    EXPECT_EQ (pcs.count, 5);
    EXPECT_EQ (maskOf (pcs), maskOf ({ 0, 2, 4, 7, 11 }));
    EXPECT_EQ (pcs.relative, (std::array<std::uint8_t, 5> { 0, 4, 7, 11, 14 }));
}

TEST (ChordNaming, PitchClassesDropRepeatsAndIgnoreOctaves)
{
    // The Major scale moves the augmented fifth G# down to G; a voice octave changes nothing.
    auto chord = makeChord (0, 1, 60, 12, { 0, 1, 2 });
    chord.inversions[1].octave = 1;
    const auto pcs = BWChord::getPitchClasses (chord);
    EXPECT_EQ (pcs.count, 3);
    EXPECT_EQ (maskOf (pcs), maskOf ({ 0, 4, 7 }));

    // Pentatonic on C moves both C and C# to C#: only two distinct classes remain.
    const auto merged = BWChord::getPitchClasses (makeChord (0, 5, 60, 45, { 0, 1, 2 }));
    EXPECT_EQ (merged.bass, 1);
    EXPECT_EQ (merged.count, 2);
}

TEST (ChordNaming, Names)
{
    struct Case
    {
        const char* what;
        BWChord chord;
        const char* expected;
    };

    BWChord relativeRoot = makeChord (2, 0, 60, 4, { 0, 1, 2 });
    relativeRoot.absolute = 0; // the root D is added to the note

    const Case cases[] = {
        { "C major triad", makeChord (0, 1, 60, 0, { 0, 1, 2 }), "Cmaj" },
        { "without its root", makeChord (0, 1, 60, 0, { 1, 2 }), "E" },
        { "major ninth", makeChord (0, 1, 60, 3, { 0, 1, 2, 3, 4 }), "Cmaj9" },
        { "D snapped to the scale", makeChord (0, 1, 62, 0, { 0, 1, 2 }), "Dmin" },
        { "single pitch class", makeChord (0, 1, 60, 0, { 2 }), "G" },
        { "all voices off", makeChord (0, 1, 60, 0, {}), "" },
        { "only a voice beyond the triad", makeChord (0, 1, 60, 0, { 4 }), "" },
        { "lowest type index wins", makeChord (0, 0, 60, 6, { 0, 1, 2, 3 }), "Cm6" },
        { "sus2 on C", makeChord (0, 0, 60, 45, { 0, 1, 2 }), "Csus2" },
        { "same set from G", makeChord (0, 0, 67, 46, { 0, 1, 2 }), "Gsus4" },
        { "C6 without its fifth is named from A", makeChord (0, 0, 60, 1, { 0, 1, 3 }), "Amin" },
        { "root added when not absolute", relativeRoot, "Dmin" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (BWChord::getName (c.chord), juce::String (c.expected));
    }
}

TEST (ChordNaming, TwoPitchClassesANinthApartAreNamedByTheBass)
{
    // The first and the fifth voice of a major ninth: the note and the ninth above it (C and D
    // an octave and a tone higher, for note 60). The rotation from the upper class gives the
    // relative values {0, 10} (D up to C, taken modulo 12, never negative); no chord type
    // spells two classes, so nothing matches and the bass, the chord's note, names it.
    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE (note);
        const auto chord = makeChord (0, 0, note, 3, { 0, 4 });
        const auto pcs = BWChord::getPitchClasses (chord);
        ASSERT_EQ (pcs.count, 2);
        EXPECT_EQ (pcs.bass, note % 12);
        EXPECT_EQ (maskOf (pcs), maskOf ({ note % 12, (note + 2) % 12 }));
        EXPECT_EQ (BWChord::getName (chord), juce::String (NoteNames[(std::size_t) note % 12]));
    }
}

//==============================================================================
// Table invariants that come from music, not from the tables themselves.
namespace
{
std::uint64_t typeMask (const BWChordType& type, int root = 0)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < type.noteCount; ++i)
        mask |= std::uint64_t { 1 } << ((type.intervals[(std::size_t) i] + root) % 12);
    return mask;
}

bool has (const BWChordType& type, int interval)
{
    for (int i = 0; i < type.noteCount; ++i)
        if (type.intervals[(std::size_t) i] == interval)
            return true;
    return false;
}

std::set<int> scaleTones (std::initializer_list<int> steps)
{
    std::set<int> tones { 0 };
    int t = 0;
    for (int step : steps)
        tones.insert (t += step);
    tones.erase (12);
    return tones;
}
} // namespace

TEST (ChordTables, SymbolsAreUniqueAndSetsAreUniquePerRoot)
{
    std::set<std::string> symbols;
    for (const auto& type : ChordTypeTable)
        EXPECT_TRUE (symbols.insert (type.symbol).second) << type.symbol;

    // Only Minor6 (6) and the four-note row 44 spell the same set on one root.
    for (int a = 0; a < numChordTypes; ++a)
        for (int b = a + 1; b < numChordTypes; ++b)
            if (typeMask (ChordTypeTable[(std::size_t) a]) == typeMask (ChordTypeTable[(std::size_t) b]))
            {
                EXPECT_TRUE (a == 6 && b == 44) << ChordTypeTable[(std::size_t) a].name << " and " << ChordTypeTable[(std::size_t) b].name;
            }
}

TEST (ChordTables, IntervalsMatchTheNamesQuality)
{
    for (const auto& type : ChordTypeTable)
    {
        const juce::String name (type.name);
        SCOPED_TRACE (type.name);

        const bool diminished = name.startsWith ("Diminished") || name.startsWith ("HalfDim");
        const bool minor = name.startsWith ("Minor") || (name.startsWith ("m") && ! name.startsWith ("maj"));
        const bool suspended2 = name.contains ("Sus2");
        const bool suspended4 = name.contains ("Sus4");

        if (diminished)
        {
            EXPECT_TRUE (has (type, 3) && has (type, 6) && ! has (type, 4) && ! has (type, 7));
        }
        else if (minor)
        {
            EXPECT_TRUE (has (type, 3) && ! has (type, 4));
            EXPECT_EQ (has (type, 8), name.contains ("#5"));
        }
        else if (suspended2 || suspended4)
        {
            EXPECT_TRUE (! has (type, 3) && ! has (type, 4) && has (type, suspended2 ? 2 : 5) && has (type, 7));
        }
        else
        {
            EXPECT_TRUE (has (type, 4) && ! has (type, 3));
            EXPECT_EQ (has (type, 8), name.startsWith ("Augmented") || name.contains ("#5"));
            EXPECT_EQ (has (type, 6), name == "Dominant"); // the 7b5
        }

        const bool majorSeventh = name.containsIgnoreCase ("maj7") || name.containsIgnoreCase ("major7")
                                  || name.containsIgnoreCase ("maj9") || name.containsIgnoreCase ("major9")
                                  || name.startsWith ("Minor/Major");
        // Row 44 keeps its major seventh stored beyond its note count (documented).
        if (majorSeventh && name == "mMaj7add13#Suspended")
        {
            EXPECT_FALSE (has (type, 11));
        }
        else if (majorSeventh)
        {
            EXPECT_TRUE (has (type, 11) && ! has (type, 10));
        }
        else if (name.contains ("7") && ! diminished)
        {
            EXPECT_TRUE (has (type, 10) && ! has (type, 11));
        }

        // A flat ninth is written "b9", or "Minor9" after the chord's own quality.
        if (name.contains ("b9") || (diminished && name.contains ("Minor9")))
        {
            EXPECT_TRUE (has (type, 13));
        }
        else if (name.contains ("#9"))
        {
            EXPECT_TRUE (has (type, 15));
        }
        else if (name.contains ("9"))
        {
            EXPECT_TRUE (has (type, 14));
        }

        if (name.contains ("11"))
        {
            EXPECT_TRUE (has (type, 17));
        }
        if (name.contains ("13") || name.contains ("6"))
        {
            EXPECT_TRUE (has (type, 9));
        }
    }
}

TEST (ChordTables, WellKnownScalesSnapToTheirTones)
{
    struct Case
    {
        const char* name;
        std::set<int> tones;
        bool snapsDown; // every tone stays, every other one moves down a semitone (only
                        // where the table does so; some rows move a tone up or elsewhere)
    };

    const Case cases[] = {
        { "Major", scaleTones ({ 2, 2, 1, 2, 2, 2, 1 }), true },
        { "Minor", scaleTones ({ 2, 1, 2, 2, 1, 2, 2 }), true },
        { "Harmonic Minor", scaleTones ({ 2, 1, 2, 2, 1, 3, 1 }), false },
        { "Melodic Minor", scaleTones ({ 2, 1, 2, 2, 2, 2, 1 }), false },
        { "Dorian", scaleTones ({ 2, 1, 2, 2, 2, 1, 2 }), true },
        { "Mixolydian", scaleTones ({ 2, 2, 1, 2, 2, 1, 2 }), true },
        { "Phrygian", scaleTones ({ 1, 2, 2, 2, 1, 2, 2 }), false },
        { "Lydian", scaleTones ({ 2, 2, 2, 1, 2, 2, 1 }), false },
        { "Locrian", scaleTones ({ 1, 2, 2, 1, 2, 2, 2 }), false },
        { "Pentatonic Major", scaleTones ({ 2, 2, 3, 2, 3 }), false },
        { "Pentatonic Minor", scaleTones ({ 3, 2, 2, 3, 2 }), false },
        { "Wholetone", scaleTones ({ 2, 2, 2, 2, 2, 2 }), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const BWScale* scale = nullptr;
        for (const auto& s : ScaleTable)
            if (juce::String (s.name) == c.name)
                scale = &s;
        ASSERT_NE (scale, nullptr);

        std::set<int> targets;
        for (int d = 0; d < 12; ++d)
        {
            const int target = scale->snap[(std::size_t) d];
            targets.insert (target);
            if (c.snapsDown)
            {
                EXPECT_EQ (target, c.tones.count (d) != 0 ? d : d - 1) << "degree " << d;
            }
        }
        EXPECT_EQ (targets, c.tones);
    }
}

TEST (ChordTables, NoteNamesSpellTheirPitchClass)
{
    // The natural notes' pitch classes, and a sharp one semitone above.
    const std::map<char, int> naturals { { 'C', 0 }, { 'D', 2 }, { 'E', 4 }, { 'F', 5 }, { 'G', 7 }, { 'A', 9 }, { 'B', 11 } };

    for (int pc = 0; pc < 12; ++pc)
    {
        const std::string name = NoteNames[(std::size_t) pc];
        SCOPED_TRACE (name);
        ASSERT_TRUE (name.size() == 1 || (name.size() == 2 && name[1] == '#'));
        ASSERT_EQ (naturals.count (name[0]), 1u);
        EXPECT_EQ ((naturals.at (name[0]) + (name.size() == 2 ? 1 : 0)) % 12, pc);
    }
}
} // namespace chord_naming_test
