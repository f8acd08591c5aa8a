/*
 * Checks the static tables in BWConstants: their sizes, the exact tag strings, the shape of the
 * note and rhythmic presets, how rhythmic preset steps are keyed, that each note-length label
 * agrees with its duration, and that every palette colour is opaque.
 */
#include <gtest/gtest.h>

#include "model/BWConstants.h"

namespace constants_test
{

namespace
{
// Collects each step's first field in the container's iteration order, which for STRAIGHT 3 is 0,
// 1, 2.
std::vector<int> firstSteps (const BWRhythmicPreset& preset)
{
    std::vector<int> firsts;
    for (const auto& step : preset.steps)
        firsts.push_back (step.first);
    return firsts;
}
} // namespace

TEST (Constants, TableSizes)
{
    EXPECT_EQ (notePresets.size(), 18u);
    EXPECT_EQ (builtInRhythmicPresets.size(), 18u);
    EXPECT_EQ (presetGenres.size(), 69);
    EXPECT_EQ (palette.size(), 67u);
    EXPECT_EQ (presetGenres[0], "-");
    EXPECT_EQ (presetGenres[68], "Other");
}

// These are whole-string comparisons, so any edit to an identifier or to the pack extension fails
// here.
TEST (Constants, TagsAreByteExact)
{
    EXPECT_EQ (presetTag, "com.brindlewick.tunehive_Preset");
    EXPECT_EQ (packTag, "com.brindlewick.tunehive_Pack");
    EXPECT_EQ (presetLibraryTag, "com.brindlewick.tunehive_PresetLibrary");
    EXPECT_EQ (packFileExtension, "thpack");
}

// Each preset lists three or four indexes, each at most 6, in strictly increasing order, so no
// degree repeats.
TEST (Constants, NotePresetsAreMajorScaleDegrees)
{
    for (const auto& preset : notePresets)
    {
        ASSERT_GE (preset.size(), 3u);
        ASSERT_LE (preset.size(), 4u);
        for (std::size_t i = 0; i < preset.size(); ++i)
        {
            EXPECT_LE (preset[i], 6);
            if (i > 0)
            {
                EXPECT_LT (preset[i - 1], preset[i]);
            }
        }
    }
}

// Preset 0 is the empty RANDOM entry. Every other preset must start on step 0 and have only
// zero-length steps, all before its step count.
TEST (Constants, BuiltInRhythmicPresets)
{
    const auto& random = builtInRhythmicPresets[0];
    EXPECT_EQ (random.name, "RANDOM");
    EXPECT_EQ (random.stepsCount, 0);
    EXPECT_TRUE (random.steps.empty());

    const auto& straight3 = builtInRhythmicPresets[2];
    EXPECT_EQ (straight3.name, "STRAIGHT 3");
    EXPECT_EQ (straight3.stepsCount, 4);
    EXPECT_EQ (firstSteps (straight3), (std::vector<int> { 0, 1, 2 }));

    EXPECT_EQ (builtInRhythmicPresets[4].steps.size(), 16u);
    EXPECT_EQ (builtInRhythmicPresets[8].name, "POP #2");

    for (std::size_t i = 1; i < builtInRhythmicPresets.size(); ++i)
    {
        const auto& preset = builtInRhythmicPresets[i];
        SCOPED_TRACE (preset.name.toStdString());
        ASSERT_FALSE (preset.steps.empty());
        EXPECT_EQ (preset.steps.begin()->first, 0);
        for (const auto& step : preset.steps)
        {
            EXPECT_EQ (step.length, 0);
            EXPECT_LT (step.first, preset.stepsCount);
        }
    }
}

// Steps form an ordered set keyed on both first and length: {4, 0} and {4, 2} are distinct, the
// repeated {4, 2} is dropped, and steps with the same first sort by length. Preset equality
// compares the step contents.
TEST (Constants, RhythmicPresetStepsDifferingOnlyInLengthAreBothKept)
{
    BWRhythmicPreset preset;
    preset.stepsCount = 8;
    preset.steps.insert ({ 4, 0 });
    preset.steps.insert ({ 4, 2 });
    preset.steps.insert ({ 4, 2 });
    ASSERT_EQ (preset.steps.size(), 2u);
    EXPECT_EQ (preset.steps.begin()->length, 0);
    EXPECT_EQ (std::next (preset.steps.begin())->length, 2);

    BWRhythmicPreset other = preset;
    EXPECT_EQ (other, preset);
    other.steps.erase ({ 4, 2 });
    other.steps.insert ({ 4, 3 });
    EXPECT_NE (other, preset);
}

TEST (Constants, NoteLengthTables)
{
    EXPECT_STREQ (noteLengthLabels[7], "1/16");
    EXPECT_DOUBLE_EQ (noteLengthDurations[7], 1.0 / 16);
    EXPECT_STREQ (arpeggiatorModeLabels[3], "UP & DOWN");
    // Durations fall strictly as the index rises, so index 0 is the longest length.
    for (int i = 1; i < numNoteLengths; ++i)
        EXPECT_LT (noteLengthDurations[(std::size_t) i], noteLengthDurations[(std::size_t) i - 1]);
}

// Every label says its own length: "1/N" is a whole note divided by N, and a triplet ("T")
// fits three in the time of two.
TEST (Constants, EachNoteLengthLabelAgreesWithItsDuration)
{
    for (int i = 0; i < numNoteLengths; ++i)
    {
        const juce::String label (noteLengthLabels[(std::size_t) i]);
        SCOPED_TRACE (label);
        ASSERT_TRUE (label.startsWith ("1/"));

        const bool triplet = label.endsWithChar ('T');
        // For example, "1/8T" gives divisor 8 and triplet, so the expected duration is (2/3)/8 =
        // 1/12; "1/16" gives 1/16.
        const int divisor = label.fromFirstOccurrenceOf ("/", false, false).trimCharactersAtEnd ("T").getIntValue();
        ASSERT_GT (divisor, 0);

        const double expected = (triplet ? 2.0 / 3.0 : 1.0) / divisor;
        EXPECT_DOUBLE_EQ (noteLengthDurations[(std::size_t) i], expected);
    }
}

// getARGB puts alpha in the top byte, so 0xFF there means fully opaque; the loop checks every
// entry.
TEST (Constants, PaletteIsOpaque)
{
    EXPECT_EQ (palette[0].getARGB(), 0xFF373664u);
    EXPECT_EQ (palette[66].getARGB(), 0xFF4E4D7Cu);
    for (const auto& colour : palette)
        EXPECT_EQ (colour.getAlpha(), 0xFF);
}
} // namespace constants_test
