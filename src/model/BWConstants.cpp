/*
 * Defines the constant tables the header declares: root tags, mode and note-length labels with
 * their durations, scale-degree offsets, note presets, built-in rhythmic presets, genre names and
 * the palette. The three tags share one prefix, and each appends its own suffix to it. Rhythmic
 * presets come from two local helpers: one takes a list of onset steps, and the other puts an
 * onset on each step. Every step they create has length 0, so each chord runs until the next onset
 * or to the end.
 */
#include "model/BWConstants.h"

namespace
{
// Base of the three tags; deliberately not a constant of its own.
const char* const applicationId = "com.brindlewick.tunehive";

// Each listed onset becomes a Step of length 0. Because steps is a std::set ordered by first and
// then length, the order of the list does not matter, and a repeated onset is kept only once. An
// empty list with stepsCount 0 gives the random preset.
BWRhythmicPreset makePreset (const char* name, std::uint8_t stepsCount, std::initializer_list<std::uint8_t> firsts)
{
    BWRhythmicPreset preset;
    preset.name = name;
    preset.stepsCount = stepsCount;
    for (auto first : firsts)
        preset.steps.insert ({ first, 0 });
    return preset;
}

BWRhythmicPreset makeEveryStepPreset (const char* name, std::uint8_t stepsCount)
{
    BWRhythmicPreset preset;
    preset.name = name;
    preset.stepsCount = stepsCount;
    // Inserts onsets 0 to stepsCount-1. With 16 steps that gives sixteen chords of one step each,
    // since a length of 0 lasts only until the next onset.
    for (int i = 0; i < stepsCount; ++i)
        preset.steps.insert ({ static_cast<std::uint8_t> (i), 0 });
    return preset;
}
} // namespace

// Each tag is the application id followed by its suffix, so a pack's root element is the id
// followed by "_Pack".
const juce::String packTag = juce::String (applicationId) + "_Pack";
const juce::String presetTag = juce::String (applicationId) + "_Preset";
const juce::String presetLibraryTag = juce::String (applicationId) + "_PresetLibrary";
const juce::String packFileExtension = "thpack";

// Indexed by the BWArpeggiatorMode value: random = 0 reads "RANDOM" and all = 5 reads "ALL".
const std::array<const char*, numArpeggiatorModes> arpeggiatorModeLabels {
    "RANDOM", "UP", "DOWN", "UP & DOWN", "DOWN & UP", "ALL"
};

// Same order as the BWNoteLength enumerators, so a length cast to an index reads its own label,
// for example sixteenth = 7 reads "1/16".
const std::array<const char*, numNoteLengths> noteLengthLabels {
    "1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64"
};

// A triplet lasts two thirds of its plain length: 1/2T is 1/3, which is 2/3 of 1/2. With a whole
// note of four beats, 1/4 lasts one beat and 1/16T lasts one sixth of a beat.
const std::array<double, numNoteLengths> noteLengthDurations {
    1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 6, 1.0 / 8, 1.0 / 12, 1.0 / 16, 1.0 / 24, 1.0 / 32, 1.0 / 48, 1.0 / 64
};

// The index is the degree and the value is semitones above the tonic, so degree 4 gives 7.
const std::array<std::uint8_t, 7> majorScaleDegreeSemitones { 0, 2, 4, 5, 7, 9, 11 };

// Every entry lies in 0..6, so each one can index majorScaleDegreeSemitones.
const std::array<std::vector<std::uint8_t>, 18> notePresets { {
    { 0, 5, 6 },
    { 0, 3, 6 },
    { 0, 2, 5, 6 },
    { 0, 3, 4 },
    { 0, 3, 4, 5 },
    { 0, 1, 4 },
    { 0, 1, 4, 5 },
    { 0, 2, 3, 4 },
    { 0, 1, 3, 4 },
    { 1, 2, 4, 5 },
    { 0, 2, 4, 5 },
    { 0, 3, 5 },
    { 0, 1, 3, 5 },
    { 0, 2, 3, 5 },
    { 0, 2, 4, 6 },
    { 0, 2, 3 },
    { 2, 3, 4 },
    { 2, 3, 4, 5 },
} };

// Listed in index order. In EDM #1 on 32 steps, the chord starting at onset 0 lasts 5 steps, up to
// onset 5, and the chord at 24 runs to the end, which is 8 steps.
const std::array<BWRhythmicPreset, numBuiltInRhythmicPresets> builtInRhythmicPresets {
    makePreset ("RANDOM", 0, {}),
    makePreset ("STRAIGHT 2", 2, { 0, 1 }),
    makePreset ("STRAIGHT 3", 4, { 0, 1, 2 }), // four steps: the third chord lasts half the bar
    makePreset ("STRAIGHT 4", 4, { 0, 1, 2, 3 }),
    makeEveryStepPreset ("STRAIGHT 16", 16),
    makePreset ("ELECTRONICA #1", 32, { 0, 6, 16, 23 }),
    makePreset ("ELECTRONICA #2", 32, { 0, 6, 14 }),
    makePreset ("POP #1", 32, { 0, 4, 14 }),
    makePreset ("POP #2", 32, { 0, 4, 14, 20, 30 }),
    makePreset ("INDIE", 32, { 0, 14 }),
    makePreset ("FUTURE #1", 32, { 0, 10, 14, 26 }),
    makePreset ("FUTURE #2", 32, { 0, 14, 18, 22, 26 }),
    makePreset ("EDM #1", 32, { 0, 5, 8, 16, 21, 24 }),
    makePreset ("EDM #2", 32, { 0, 6, 14, 22 }),
    makePreset ("EDM #3", 32, { 0, 5, 10, 16, 21, 26 }),
    makePreset ("COMPLEX", 32, { 0, 1, 4, 7, 10, 16, 17, 20, 23 }),
    makePreset ("CRIMSON #1", 32, { 0, 6 }),
    makePreset ("CRIMSON #2", 32, { 0, 3, 6, 16, 19, 22 }),
};

const juce::StringArray presetGenres {
    "-", "Afro", "Ambient", "Americana", "Balkan music", "Bass", "Bit Music", "Bluegrass", "Blues",
    "Bossa Nova", "Breakbeat", "Breaks", "Broken Beat", "Caribbean", "Chill Out", "Classical", "Country",
    "Dance", "Dubstep", "Disco", "Downtempo", "Drone", "Drum & Bass", "Dub", "EDM", "Electro", "Electronica",
    "Experimental", "Flamenco", "Folk", "Funk", "Future", "Garage", "Glitch", "Gospel", "Grime", "Hardcore",
    "Hip Hop", "House", "IDM", "Indie", "Industrial", "Jazz", "Jungle", "Latin", "Lo-Fi", "Metal", "Minimal",
    "Neuro", "New Age", "Pop", "Progressive", "Psytrance", "Punk", "R&B", "Reggae", "Rock", "Ska", "Soul",
    "Soundtrack", "Techno", "Trance", "Trap", "Tribal", "Trip Hop", "Tropical", "Urban", "World", "Other"
};

// Colours are given as ARGB, and every entry has full alpha.
const std::array<juce::Colour, paletteSize> palette {
    juce::Colour (0xFF373664u), juce::Colour (0xFF373664u), juce::Colour (0xFF211D38u), juce::Colour (0xFF2F2C4Au),
    juce::Colour (0xFF32305Du), juce::Colour (0xFF302E58u), juce::Colour (0xFF2A2746u), juce::Colour (0xFF43417Bu),
    juce::Colour (0xFF272549u), juce::Colour (0xFF296875u), juce::Colour (0xFF01FFA8u), juce::Colour (0xFF1D1D36u),
    juce::Colour (0xFF24213Au), juce::Colour (0xFF7058DEu), juce::Colour (0xFF262445u), juce::Colour (0xFF463A42u),
    juce::Colour (0xFFEDB176u), juce::Colour (0xFFFF4576u), juce::Colour (0xFF00FFA8u), juce::Colour (0xFF3A386Bu),
    juce::Colour (0xFF2D2B49u), juce::Colour (0xFF7056DFu), juce::Colour (0xFF392C69u), juce::Colour (0xFFEF4775u),
    juce::Colour (0xFF5C2865u), juce::Colour (0xFF815BF4u), juce::Colour (0xFF6540ADu), juce::Colour (0xFF925CFCu),
    juce::Colour (0xFF3A386Bu), juce::Colour (0xFF2B2850u), juce::Colour (0xFF8783A8u), juce::Colour (0xFFEEEEEEu),
    juce::Colour (0xFFEEEEEEu), juce::Colour (0xFF8685BEu), juce::Colour (0xFF2B2850u), juce::Colour (0xFF9775FFu),
    juce::Colour (0xFF6143BBu), juce::Colour (0xFF3FFF9Eu), juce::Colour (0xFF2B2850u), juce::Colour (0xFF32305Du),
    juce::Colour (0xFF3A386Bu), juce::Colour (0xFF272549u), juce::Colour (0xFF22203Fu), juce::Colour (0xFF242442u),
    juce::Colour (0xFF32305Du), juce::Colour (0xFF4F46A3u), juce::Colour (0xFF936DEBu), juce::Colour (0xFF5C59AAu),
    juce::Colour (0xFF888888u), juce::Colour (0xFF6C6CA0u), juce::Colour (0xFF2B2D4Du), juce::Colour (0xFF414367u),
    juce::Colour (0xFF656393u), juce::Colour (0xFF5F5E88u), juce::Colour (0xFF414367u), juce::Colour (0xFF2B2850u),
    juce::Colour (0xFF2B2D4Du), juce::Colour (0xFF1A1C30u), juce::Colour (0xFF1A1C30u), juce::Colour (0xFF1D1D36u),
    juce::Colour (0xFF131321u), juce::Colour (0xFF151527u), juce::Colour (0xFF2A2B44u), juce::Colour (0xFFF55464u),
    juce::Colour (0xFFFF5A50u), juce::Colour (0xFFF55464u), juce::Colour (0xFF4E4D7Cu),
};
