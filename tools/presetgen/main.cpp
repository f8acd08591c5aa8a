// Writes the factory presets: one document per name, built through the model and its state
// writer exactly as a user preset is saved, then brought into the shipped form (LF line
// ends, no bend range, no external outputs). Everything random is seeded from the preset's
// name, never from the clock, so a rerun gives the same bytes.
//
//   tunehive-presetgen OUTPUT_FOLDER          writes every preset
//   tunehive-presetgen --check FOLDER         exit status 1 when FOLDER differs from a fresh run

#include "FactoryPresetNames.h"

#include "model/BWChordTables.h"
#include "plugin/BWProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <iostream>
#include <map>
#include <vector>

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
    { "Basic Progression", "Pop", { "Dance", "Indie", "Soul", 0 }, { "Major", "Minor" }, triads, { 3 },
      majorProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "Rock Progression", "Rock", { "Indie", "Punk", "Metal", 0 }, { "Major", "Minor" }, triads, { 3 },
      majorProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "Jazz Progression", "Jazz", { "Soul", "Bossa Nova", "Blues", 0 }, { "Major", "Dorian", "Mixolydian" },
      seventhsAndNinths, { 4, 5 }, jazzProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "Funk Progression", "Funk", { "Soul", "Disco", "R&B", 0 }, { "Major", "Dorian", "Mixolydian" },
      seventhsAndNinths, { 4, 5 }, jazzProgressions, BWNoteLength::eighth, eighthRhythms, BWChordMode::timing, false },
    { "HIP HOP Songstarter", "Hip Hop", { "Trap", "Urban", "Soul", 0 }, { "Minor", "Dorian" }, seventhsAndNinths,
      { 4, 5 }, minorProgressions, BWNoteLength::eighth, eighthRhythms, BWChordMode::timing, false },
    { "HIP HOP", "Hip Hop", { "Trap", "Urban", "R&B", 0 }, { "Minor", "Dorian" }, seventhsAndNinths, { 4, 5 },
      minorProgressions, BWNoteLength::eighth, eighthRhythms, BWChordMode::timing, false },
    { "LoFi Hip Hop", "Lo-Fi", { "Hip Hop", "Chill Out", "Jazz", 0 }, { "Minor", "Dorian" }, seventhsAndNinths,
      { 4, 5 }, minorProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "RnB Progression", "R&B", { "Soul", "Hip Hop", "Urban", 0 }, { "Minor", "Dorian" }, seventhsAndNinths,
      { 4, 5 }, minorProgressions, BWNoteLength::quarter, quarterRhythms, BWChordMode::timing, false },
    { "Cinematic", "Soundtrack", { "Ambient", "Classical", "Drone", 0 }, { "Minor", "Harmonic Minor" }, triads,
      { 3 }, minorProgressions, BWNoteLength::half, halfRhythms, BWChordMode::timing, false },
    { "Plucked Sequence", "Electronica", { "Techno", "Trance", "House", 0 }, { "Major", "Minor" }, sevenths,
      { 3, 4 }, majorProgressions, BWNoteLength::sixteenth, sixteenthRhythms, BWChordMode::arpeggiator, false },
    { "Fluid ARP", "Ambient", { "Chill Out", "New Age", "Electronica", 0 }, { "Minor", "Major" }, sevenths,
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

// The seven pitch classes of a scale, from its snapping row.
std::vector<int> scaleTones (const BWScale& scale)
{
    std::vector<int> tones;

    for (const auto t : scale.snap)
        if (std::find (tones.begin(), tones.end(), (int) t) == tones.end())
            tones.push_back (t);

    std::sort (tones.begin(), tones.end());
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

// Sets the model up for the preset `name`; returns its genre tags.
std::array<int, 3> buildPreset (BWManager& m, const juce::String& name)
{
    const auto& family = familyOf (name);
    juce::Random random (stableHash (name));

    const int key = keyOf (name);
    const int scale = scaleIndex (pick (family.scales, random));
    const auto tones = scaleTones (ScaleTable[(size_t) scale]);

    // Songstarters run twice as long: the progression, then a variation of it.
    auto degrees = pick (family.progressions, random);
    if (juce::String (family.prefix) == "HIP HOP Songstarter")
    {
        auto second = degrees;
        second[(size_t) random.nextInt ((int) second.size())] = pick (family.progressions, random)[0];
        degrees.insert (degrees.end(), second.begin(), second.end());
    }

    const auto& rhythm = pick (family.rhythms, random);
    BWChordList chords;
    BWNoteProgression progression;
    int step = 0;
    const auto arpMode = pick (std::vector<BWArpeggiatorMode> { BWArpeggiatorMode::up, BWArpeggiatorMode::down,
                                                                BWArpeggiatorMode::upDown, BWArpeggiatorMode::downUp },
                               random);
    const int swing = family.mode == BWChordMode::arpeggiator ? random.nextInt (4) * 8 : 0;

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

        const int length = rhythm[chords.size() % rhythm.size()];

        if (step + length > maxSequenceChords)
            break;

        BWChord chord;
        chord.firstStep = (std::uint8_t) step;
        chord.steps = (std::uint8_t) length;
        chord.note = (std::uint8_t) (60 + tones[(size_t) degree]);
        chord.root = (std::uint8_t) key;
        chord.scale = (std::uint8_t) scale;
        chord.chord = (std::uint8_t) type;
        chord.absolute = 0;
        chord.mode = family.mode;

        for (size_t v = 0; v < 5; ++v)
        {
            chord.inversions[v].enabled = 1;
            chord.inversions[v].octave = 0;
            chord.velocities[v] = (std::uint8_t) (80 + random.nextInt (31));
            chord.timings[v] = (std::uint8_t) (family.mode == BWChordMode::timing ? random.nextInt (12) : 0);
            chord.syncTimings[v] = syncTimingNoDelay;
        }

        // Now and then the lowest voice an octave down, for a wider chord.
        if (random.nextInt (4) == 0)
            chord.inversions[0].octave = -1;

        chord.arpeggiatorMode = arpMode;
        chord.arpeggiatorNoteLength = BWNoteLength::sixteenth;
        chord.arpeggiatorSwing = (std::uint8_t) swing;

        chords.push_back (chord);
        step += length;

        progression.notes.set ((size_t) tones[(size_t) degree]);
        if (progression.progression.size() < progression.progression.capacity())
            progression.progression.push_back (tones[(size_t) degree]);
    }

    constexpr int flags = BWWriteFlags::silent;
    auto& seq = m.sequencer;
    seq.robotChordsState.set (chords, flags);
    seq.enabled.set (true, flags);
    seq.steps.set (step, flags);
    seq.noteLength.set (family.grid, flags);
    seq.activeRange.set (juce::Range<int> (0, step - 1), flags);
    seq.chordsCount.set ((int) chords.size(), flags);
    seq.noteProgression.set (progression, flags);
    seq.notePreset.set (-1, flags);

    auto& dice = m.dice;
    dice.root.set (key, flags);
    dice.scale.set (scale, flags);
    dice.chord.set (chords.front().chord, flags);
    dice.chordMode.set (family.mode, flags);
    dice.arpeggiatorMode.set (arpMode, flags);
    dice.arpeggiatorNoteLength.set (BWNoteLength::sixteenth, flags);
    dice.arpeggiatorSwing.set (swing, flags);

    m.renderer.fluidTransitions.set (family.fluid, flags);

    // t0 is the family's genre; t1 and t2 a related genre or none, never the same twice.
    const int t1 = random.nextInt ((int) family.relatedGenres.size());
    int t2 = random.nextInt ((int) family.relatedGenres.size());
    if (t2 == t1)
        t2 = (int) family.relatedGenres.size() - 1; // the list ends in "none"

    auto tagOf = [] (const char* genre) { return genre == nullptr ? 0 : genreIndex (genre); };
    return { genreIndex (family.genre), tagOf (family.relatedGenres[(size_t) t1]),
             t1 == t2 ? 0 : tagOf (family.relatedGenres[(size_t) t2]) };
}

// The shipped text of preset `name`.
juce::String presetText (const juce::String& name)
{
    BWProcessor processor;
    auto& m = processor.manager;
    const auto tags = buildPreset (m, name);

    juce::XmlElement root (presetTag);
    m.writeState (root, true);

    // Factory presets leave the bend range to the reader's default and open no device.
    if (auto* renderer = root.getChildByName ("Renderer"))
        renderer->removeAttribute ("fluidTransitionBendRange");

    if (auto* midi = root.getChildByName ("MidiManager"))
        if (auto* outputs = midi->getChildByName ("Outputs"))
            outputs->deleteAllChildElements();

    root.setAttribute ("t0", tags[0]);
    root.setAttribute ("t1", tags[1]);
    root.setAttribute ("t2", tags[2]);

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    return root.toString (format);
}
} // namespace

int main (int argc, char* argv[])
{
    const bool check = argc == 3 && juce::String (argv[1]) == "--check";

    if (! (argc == 2 || check))
    {
        std::cerr << "usage: tunehive-presetgen OUTPUT_FOLDER | --check FOLDER\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]);
    juce::ScopedJuceInitialiser_GUI juce;

    // The model prepares its data folder when it is built: keep it away from the user's.
    // mkdtemp names and creates it in one step: other test processes may run beside this one.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("tunehive-presetgen-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::cerr << "cannot create a temporary data folder\n";
        return 2;
    }

    const juce::File dataHome (juce::String (pattern.c_str()));
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    int failures = 0;

    if (! check && ! folder.createDirectory().wasOk())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        failures = 1;
    }

    for (const auto* rawName : factoryPresetNames)
    {
        if (failures != 0 && ! check)
            break;

        const auto name = juce::String (juce::CharPointer_UTF8 (rawName));
        const auto file = folder.getChildFile (name + ".bwp");
        const auto text = presetText (name);

        if (check)
        {
            juce::MemoryBlock stored;

            if (! file.loadFileAsData (stored) || stored != juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            {
                std::cerr << "differs: " << file.getFullPathName() << "\n";
                ++failures;
            }
        }
        else if (! file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            failures = 1;
        }
    }

    // Nothing but the listed presets may be shipped.
    if (check)
    {
        const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.bwp");

        if (files.size() != (int) factoryPresetNames.size())
        {
            std::cerr << files.size() << " files, " << factoryPresetNames.size() << " presets\n";
            ++failures;
        }
    }

    dataHome.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
