#include "FactoryPresetPlan.h"

#include "model/BWChordTables.h"
#include "model/BWSequencerState.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>

namespace
{
// FNV-1a over the UTF-8 bytes: the same on every machine and compiler.
juce::int64 stableHash (const juce::String& text)
{
    std::uint64_t h = 14695981039346656037ull;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        h ^= (std::uint8_t) *p;
        h *= 1099511628211ull;
    }

    return (juce::int64) h;
}

// The key a name ends in: a letter, optionally followed by " sharp", after "- ", "-" or a
// plain space ("... 01 - A", "LoFi Hip Hop 01 -C", "Plucked Sequence 09 F", "Cinematic 09 - A ").
int keyOf (const juce::String& name)
{
    auto rest = name.trimEnd();
    int sharp = 0;

    if (rest.endsWithIgnoreCase (" sharp"))
    {
        sharp = 1;
        rest = rest.dropLastCharacters (6).trimEnd();
    }

    static const std::map<juce::juce_wchar, int> letters { { 'C', 0 }, { 'D', 2 }, { 'E', 4 }, { 'F', 5 },
                                                            { 'G', 7 }, { 'A', 9 }, { 'B', 11 } };
    const auto found = letters.find (rest.getLastCharacter());

    if (found == letters.end())
    {
        std::cerr << "no key in \"" << name << "\"\n";
        std::exit (2);
    }

    return (found->second + sharp) % 12;
}

int scaleIndex (const char* name)
{
    for (int i = 0; i < numScales; ++i)
        if (juce::String (ScaleTable[(size_t) i].name) == name)
            return i;

    std::cerr << "no scale \"" << name << "\"\n";
    std::exit (2);
}

int genreIndex (const char* name)
{
    const int index = presetGenres.indexOf (name);

    if (index < 0)
    {
        std::cerr << "no genre \"" << name << "\"\n";
        std::exit (2);
    }

    return index;
}

// What a family of presets sounds like.
struct Family
{
    const char* prefix; // compared without regard to case ("LoFi" and "Lofi")
    const char* genre;
    std::vector<const char*> relatedGenres;
    std::vector<const char*> scales;
    std::vector<const char*> chordTypes; // allowed chord types, by name
    std::vector<int> noteCounts;         // 3 triads, 4 sevenths, 5 ninths
    std::vector<std::vector<int>> progressions; // scale degrees, 0 = the key's own
    BWNoteLength grid;                   // one sequencer step
    std::vector<std::vector<int>> rhythms; // chord lengths in steps, repeated over the chords; whole bars
    BWChordMode mode;
    bool fluid;
};

const std::vector<const char*> triads { "Major Scale", "Minor Scale", "Diminished", "Augmented" };
const std::vector<const char*> sevenths { "Major7", "Minor7", "Dominant7", "HalfDiminished7(m7b5)", "Minor/Major7",
                                          "Diminished7", "AugmentedMajor7" };
const std::vector<const char*> seventhsAndNinths { "Major7", "Minor7", "Dominant7", "HalfDiminished7(m7b5)",
                                                   "Major9", "Minor9", "Dominant9", "Minor7b9",
                                                   "HalfDimMinor9", "Dominant7b9" };

const std::vector<std::vector<int>> majorProgressions { { 0, 4, 5, 3 }, { 0, 5, 3, 4 }, { 0, 3, 4, 0 },
                                                        { 5, 3, 0, 4 }, { 0, 3, 5, 4 }, { 0, 1, 3, 4 } };
const std::vector<std::vector<int>> minorProgressions { { 0, 5, 2, 6 }, { 0, 3, 4, 0 }, { 0, 6, 5, 6 },
                                                        { 0, 5, 3, 4 }, { 0, 3, 6, 2 }, { 0, 2, 5, 4 } };
const std::vector<std::vector<int>> jazzProgressions { { 1, 4, 0, 0 }, { 0, 5, 1, 4 }, { 2, 5, 1, 4 },
                                                       { 0, 3, 1, 4 }, { 3, 4, 2, 5 } };

// Chord lengths per grid; every pattern fills whole 4/4 bars.
const std::vector<std::vector<int>> quarterRhythms { { 4, 4, 4, 4 }, { 2, 2, 2, 2 }, { 6, 2, 6, 2 }, { 4, 4, 6, 2 } };
const std::vector<std::vector<int>> eighthRhythms { { 8, 8, 8, 8 }, { 4, 4, 4, 4 }, { 6, 2, 6, 2 } };
const std::vector<std::vector<int>> halfRhythms { { 2, 2, 2, 2 }, { 1, 1, 1, 1 }, { 3, 1, 3, 1 } };
const std::vector<std::vector<int>> sixteenthRhythms { { 16, 16, 16, 16 }, { 8, 8, 8, 8 } };

// Longer prefixes first: "HIP HOP Songstarter" before "HIP HOP".
const std::vector<Family> families {
    { "Basic Progression", "Pop", { "Dance", "Indie", "Soul", nullptr }, { "Major", "Minor" }, triads, { 3 },
      majorProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "Rock Progression", "Rock", { "Indie", "Punk", "Metal", nullptr }, { "Major", "Minor" }, triads, { 3 },
      majorProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "Jazz Progression", "Jazz", { "Soul", "Bossa Nova", "Blues", nullptr }, { "Major", "Dorian", "Mixolydian" },
      seventhsAndNinths, { 4, 5 }, jazzProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "Funk Progression", "Funk", { "Soul", "Disco", "R&B", nullptr }, { "Major", "Dorian", "Mixolydian" },
      seventhsAndNinths, { 4, 5 }, jazzProgressions, BWNoteLength::eighth, eighthRhythms, BWChordMode::timing, false },
    { "HIP HOP Songstarter", "Hip Hop", { "Trap", "Urban", "Soul", nullptr }, { "Minor", "Dorian" }, seventhsAndNinths,
      { 4, 5 }, minorProgressions, BWNoteLength::eighth, eighthRhythms, BWChordMode::timing, false },
    { "HIP HOP", "Hip Hop", { "Trap", "Urban", "R&B", nullptr }, { "Minor", "Dorian" }, seventhsAndNinths, { 4, 5 },
      minorProgressions, BWNoteLength::eighth, eighthRhythms, BWChordMode::timing, false },
    { "LoFi Hip Hop", "Lo-Fi", { "Hip Hop", "Chill Out", "Jazz", nullptr }, { "Minor", "Dorian" }, seventhsAndNinths,
      { 4, 5 }, minorProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "RnB Progression", "R&B", { "Soul", "Hip Hop", "Urban", nullptr }, { "Minor", "Dorian" }, seventhsAndNinths,
      { 4, 5 }, minorProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "Cinematic", "Soundtrack", { "Ambient", "Classical", "Drone", nullptr }, { "Minor", "Harmonic Minor" }, triads,
      { 3 }, minorProgressions, BWNoteLength::half, halfRhythms, BWChordMode::timing, false },
    { "Plucked Sequence", "Electronica", { "Techno", "Trance", "House", nullptr }, { "Major", "Minor" }, sevenths,
      { 3, 4 }, majorProgressions, BWNoteLength::sixteenth, sixteenthRhythms, BWChordMode::arpeggiator, false },
    { "Fluid ARP", "Ambient", { "Chill Out", "New Age", "Electronica", nullptr }, { "Minor", "Major" }, sevenths,
      { 3, 4 }, minorProgressions, BWNoteLength::sixteenth, sixteenthRhythms, BWChordMode::arpeggiator, true },
};

const Family& familyOf (const juce::String& name)
{
    for (const auto& family : families)
        if (name.startsWithIgnoreCase (family.prefix))
            return family;

    std::cerr << "no family for \"" << name << "\"\n";
    std::exit (2);
}

// The scale's tones: the degrees its snapping row leaves where they are. A value of the row
// need not be one ("Harmonic Minor" moves the minor sixth onto the fifth), and a chord tone
// that is not would be snapped onto another note when the chord plays.
std::vector<int> scaleTones (const BWScale& scale)
{
    std::vector<int> tones;

    for (int degree = 0; degree < 12; ++degree)
        if (scale.snap[(size_t) degree] == degree)
            tones.push_back (degree);

    return tones;
}

// The chord type among `allowed` that stacks `count` scale thirds on `degree`, or -1.
int chordOnDegree (const std::vector<int>& tones, int degree, int count, const std::vector<const char*>& allowed)
{
    const int n = (int) tones.size();
    auto tone = [&] (int k) { return tones[(size_t) (k % n)] + 12 * (k / n); };

    std::array<std::uint8_t, 5> intervals {};
    for (int i = 0; i < count; ++i)
        intervals[(size_t) i] = (std::uint8_t) (tone (degree + 2 * i) - tone (degree));

    for (const auto* name : allowed)
    {
        for (int t = 0; t < numChordTypes; ++t)
        {
            const auto& type = ChordTypeTable[(size_t) t];

            if (juce::String (type.name) != name || type.noteCount != count)
                continue;

            if (std::equal (intervals.begin(), intervals.begin() + count, type.intervals.begin()))
                return t;
        }
    }

    return -1;
}

template <typename T>
const T& pick (const std::vector<T>& items, juce::Random& random)
{
    return items[(size_t) random.nextInt ((int) items.size())];
}


FactoryPresetPlan planWith (const juce::String& name, juce::Random& random)
{
    const auto& family = familyOf (name);
    FactoryPresetPlan plan;

    plan.key = keyOf (name);
    plan.scale = scaleIndex (pick (family.scales, random));
    const auto tones = scaleTones (ScaleTable[(size_t) plan.scale]);
    const int n = (int) tones.size();

    // Songstarters run twice as long: the progression, then a variation of it.
    auto degrees = pick (family.progressions, random);
    if (juce::String (family.prefix) == "HIP HOP Songstarter")
    {
        auto second = degrees;
        second[(size_t) random.nextInt ((int) second.size())] = pick (family.progressions, random)[0];
        degrees.insert (degrees.end(), second.begin(), second.end());
    }

    const auto& rhythm = pick (family.rhythms, random);
    plan.arpeggiatorMode = pick (std::vector<BWArpeggiatorMode> { BWArpeggiatorMode::up, BWArpeggiatorMode::down,
                                                                  BWArpeggiatorMode::upDown, BWArpeggiatorMode::downUp },
                                 random);
    plan.swing = family.mode == BWChordMode::arpeggiator ? random.nextInt (4) * 8 : 0;
    plan.grid = family.grid;
    plan.mode = family.mode;
    plan.fluid = family.fluid;
    int step = 0;

    for (const int wanted : degrees)
    {
        int degree = wanted;
        int type = chordOnDegree (tones, degree, pick (family.noteCounts, random), family.chordTypes);

        for (auto count = family.noteCounts.rbegin(); type < 0 && count != family.noteCounts.rend(); ++count)
            type = chordOnDegree (tones, degree, *count, family.chordTypes);

        // A degree the family has no chord for falls back to the key's own chord.
        for (auto count = family.noteCounts.rbegin(); type < 0 && count != family.noteCounts.rend(); ++count)
            type = chordOnDegree (tones, degree = 0, *count, family.chordTypes);

        if (type < 0)
        {
            std::cerr << "no chord for \"" << name << "\"\n";
            std::exit (2);
        }

        const int length = rhythm[plan.chords.size() % rhythm.size()];

        if (step + length > maxSequenceChords)
            break;

        FactoryChordPlan chord;
        chord.tone = tones[(size_t) (degree % n)];
        chord.type = type;
        chord.length = length;

        for (size_t v = 0; v < 5; ++v)
        {
            chord.velocities[v] = 80 + random.nextInt (31);
            chord.timings[v] = family.mode == BWChordMode::timing ? random.nextInt (12) : 0;
        }

        // Now and then the lowest voice an octave down, for a wider chord.
        chord.lowestVoiceDown = random.nextInt (4) == 0;

        plan.chords.push_back (chord);
        step += length;
    }

    // t0 is the family's genre; t1 and t2 a related genre or none, never the same twice.
    const int t1 = random.nextInt ((int) family.relatedGenres.size());
    int t2 = random.nextInt ((int) family.relatedGenres.size());
    if (t2 == t1)
        t2 = (int) family.relatedGenres.size() - 1; // the list ends in "none"

    auto tagOf = [] (const char* genre) { return genre == nullptr ? 0 : genreIndex (genre); };
    plan.tags = { genreIndex (family.genre), tagOf (family.relatedGenres[(size_t) t1]),
                  t1 == t2 ? 0 : tagOf (family.relatedGenres[(size_t) t2]) };
    return plan;
}

// What a listener tells apart: the grid, and each chord's sounding root, type and length.
std::string soundOf (const FactoryPresetPlan& plan)
{
    std::string sound = std::to_string ((int) plan.grid);

    for (const auto& chord : plan.chords)
        sound += " " + std::to_string ((plan.key + chord.tone) % 12) + "/" + std::to_string (chord.type) + "/"
                 + std::to_string (chord.length);

    return sound;
}
} // namespace

FactoryPresetPlan FactoryPresetPlanner::plan (const juce::String& name)
{
    constexpr int maxDraws = 1000;

    for (int draw = 0; draw < maxDraws; ++draw)
    {
        // The first draw is seeded from the name alone, so a preset that repeats no other
        // keeps what it always was.
        juce::Random random (stableHash (draw == 0 ? name : name + "#" + juce::String (draw)));
        auto candidate = planWith (name, random);

        if (taken.insert (soundOf (candidate)).second)
            return candidate;
    }

    std::cerr << "no distinct draw for \"" << name << "\"\n";
    std::exit (2);
}
