/*
 * Checks the shipped factory presets from three angles: the generated resource table, the plugin's
 * preset manager, and the preset files themselves. The resource table is tested for its size, its
 * sort order, its hashes and its lookup functions. The preset manager is tested for which
 * identifiers it accepts and for what opening and loading a preset restores. Each file's XML is
 * checked for its exact form, genre tags, key, chords and MIDI settings. The last test compares
 * every preset's loaded chords with the chords FactoryPresetPlanner plans for its name, and
 * fingerprints each preset's sound to prove that no two presets sound the same.
 */
#include "model/BWChordTables.h"
#include "plugin/BWSafeFiles.h"

#include "FactoryPresetNames.h"
#include "FactoryPresetPlan.h"

#include "PluginTestHelpers.h"
#include "PresetTestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace factory_presets_test
{

using namespace presettest;

namespace
{
// Count of shipped presets that every loop and size check here compares against; the manager's
// factoryIds holds one entry more.
constexpr int numFactoryPresets = 151;

// The hash the set's lookup selects a resource by: h = 31h + c over signed bytes, 32 bits.
std::uint32_t resourceHash (const char* name)
{
    std::uint32_t h = 0;
    for (; *name != 0; ++name)
        h = 31u * h + (std::uint32_t) (std::int32_t) (signed char) *name;
    return h;
}

// The genre every preset of a family carries first.
juce::String familyGenre (const juce::String& name)
{
    // Matching is by case-insensitive prefix, and the first match wins; a name such as "LoFi Hip
    // Hop 01 -C" takes "Lo-Fi", because "HIP HOP" must begin the name to match.
    const std::pair<const char*, const char*> families[] = {
        { "Basic Progression", "Pop" },  { "Cinematic", "Soundtrack" },        { "Fluid ARP", "Ambient" },
        { "Funk", "Funk" },              { "HIP HOP", "Hip Hop" },             { "Jazz", "Jazz" },
        { "LoFi", "Lo-Fi" },             { "Plucked Sequence", "Electronica" }, { "RnB", "R&B" },
        { "Rock", "Rock" },
    };

    for (const auto& [prefix, genre] : families)
        if (name.startsWithIgnoreCase (prefix))
            return genre;

    // An empty genre for a name outside every family, so any genre comparison against it fails.
    return {};
}

// Linear search by exact, case-sensitive name, trailing spaces included; returns -1 when nothing
// matches.
int indexOfName (const juce::String& name)
{
    for (int i = 0; i < numFactoryPresets; ++i)
        if (factoryName (i) == name)
            return i;

    return -1;
}

std::unique_ptr<juce::XmlElement> parseFactory (int index)
{
    // Parsed under the same size cap as saved state documents; a null result is asserted on by the
    // callers.
    return BWSafeFiles::parseXmlSafely (factoryText (index), BWSafeFiles::maxStateDocumentSize);
}
} // namespace

TEST (FactoryPresets, ResourceSetListsTheNamesInByteOrderWithDistinctHashes)
{
    // Asserted first so the loop below never indexes past the table.
    ASSERT_EQ (FactoryPresets::namedResourceListSize, numFactoryPresets);

    std::set<std::string> names;
    std::set<std::uint32_t> hashes;

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        names.insert (FactoryPresets::namedResourceList[i]);
        hashes.insert (resourceHash (FactoryPresets::namedResourceList[i]));

        if (i > 0)
        {
            // Strictly increasing byte-wise comparison of neighbours proves the filenames are
            // sorted and have no duplicates.
            EXPECT_LT (std::string (FactoryPresets::originalFilenames[i - 1]), std::string (FactoryPresets::originalFilenames[i]));
        }
    }

    EXPECT_EQ (names.size(), (size_t) numFactoryPresets);
    // Equal set sizes mean no name repeats and no two names share a hash, so a lookup by hash
    // selects exactly one resource.
    EXPECT_EQ (hashes.size(), (size_t) numFactoryPresets);

    // The first entry is what its data symbol holds, and the text of its file.
    int size = -1;
    // size starts at -1 so the checks prove the lookup wrote it.
    const char* first = FactoryPresets::getNamedResource (FactoryPresets::namedResourceList[0], size);
    EXPECT_STREQ (FactoryPresets::originalFilenames[0], "Basic Progression 01 - A.bwp");
    EXPECT_EQ (first, FactoryPresets::Basic_Progression_01__A_bwp);
    EXPECT_EQ (size, FactoryPresets::Basic_Progression_01__A_bwpSize);
    EXPECT_GT (size, 0);
    // The byte one past the counted size must be zero, so the text can also be read as a C string.
    EXPECT_EQ (first[size], 0) << "text resources end in a zero byte";

    for (const char* unknown : { (const char*) nullptr, "" })
    {
        size = -1;
        EXPECT_EQ (FactoryPresets::getNamedResource (unknown, size), nullptr);
        // Both a null name and an empty name yield null with size reset to 0.
        EXPECT_EQ (size, 0);
    }

    EXPECT_STREQ (FactoryPresets::getNamedResourceOriginalFilename ("Plucked_Sequence_05_D_bwp"), "Plucked Sequence 05- D.bwp");
    EXPECT_STREQ (FactoryPresets::getNamedResourceOriginalFilename ("Cinematic_09__A__bwp"), "Cinematic 09 - A .bwp");
    // A symbol name without the trailing "_bwp" part maps to no filename.
    EXPECT_EQ (FactoryPresets::getNamedResourceOriginalFilename ("Plucked_Sequence_05_D"), nullptr);
}

TEST (FactoryPresets, IdentifiersComeFromTheFileNamesAndOpenAsTheyAre)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& library = processor.manager.presetManager;

    // The one extra identifier is checked below as the first entry.
    ASSERT_EQ (library.factoryIds.size(), (size_t) numFactoryPresets + 1);
    EXPECT_EQ (*library.factoryIds.begin(), "FINIT");
    // An identifier is the prefix letter plus the filename's exact stem, so the stem's trailing
    // space is kept.
    EXPECT_EQ (library.factoryIds.count ("FCinematic 09 - A "), 1u) << "the trailing space is part of the name";
    EXPECT_EQ (library.factoryIds.count ("FCinematic 09 - A"), 0u);

    // Any first letter but U names a factory preset; the name is matched exactly.
    for (const juce::String id : { "FCinematic 09 - A ", "XCinematic 09 - A ", "FPlucked Sequence 05- D", "FLoFi Hip Hop 01 -C" })
    {
        auto in = library.openPreset (id);
        ASSERT_NE (in, nullptr) << id;
        // substring (1) drops the prefix letter, and the stream must equal the resource text byte
        // for byte.
        EXPECT_EQ (in->readEntireStreamAsString(), factoryText (indexOfName (id.substring (1))));
    }

    // These fail in turn on a missing trailing space, a lowercased letter, an unknown name and an
    // empty name.
    for (const juce::String id : { "FCinematic 09 - A", "Fcinematic 09 - A ", "FNo Such Preset", "F" })
        EXPECT_EQ (library.openPreset (id), nullptr) << id;
}

TEST (FactoryPresets, EveryPresetHasTheShippedForm)
{
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto name = factoryName (i);
        const auto text = factoryText (i);
        SCOPED_TRACE (name.toStdString());

        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        EXPECT_FALSE (text.containsChar ('\r')) << "LF line ends";
        EXPECT_FALSE (text.contains ("fluidTransitionBendRange"));
        // The file must not carry these two keys, so any value for them comes from the load rather
        // than from the file.
        EXPECT_FALSE (text.contains ("loaded-preset"));

        const auto root = parseFactory (i);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), presetTag);
        // Tag t0 is the genre index and must name the family that the preset's name selects.
        EXPECT_EQ (presetGenres[root->getIntAttribute ("t0", -1)], familyGenre (name));

        // All three tag indices must be present and lie in [0, numGenres).
        for (const char* tag : { "t0", "t1", "t2" })
        {
            ASSERT_TRUE (root->hasAttribute (tag));
            EXPECT_GE (root->getIntAttribute (tag), 0);
            EXPECT_LT (root->getIntAttribute (tag), BWPresetManager::numGenres);
        }
    }
}

TEST (FactoryPresets, EveryPresetCarriesTheKeyOfItsNameAndTheFactorySettings)
{
    // The irregular spellings, then every preset.
    const std::pair<const char*, int> irregular[] = {
        { "Basic Progression 01 - A", 9 },  { "Basic Progression 30 - G sharp", 8 }, { "LoFi Hip Hop 01 -C", 0 },
        { "Plucked Sequence 09 F", 5 },     { "Plucked Sequence 05- D", 2 },         { "Cinematic 09 - A ", 9 },
    };
    // Keys are pitch classes with C = 0: "G sharp" gives 8, "-C" with no space gives 0, "09 F"
    // with no dash gives 5, and a trailing space after A still gives 9.
    for (const auto& [name, key] : irregular)
        EXPECT_EQ (keyOfName (name), key) << name;

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto name = factoryName (i);
        SCOPED_TRACE (name.toStdString());
        const auto key = keyOfName (name);
        const auto root = parseFactory (i);
        ASSERT_NE (root, nullptr);

        const auto* dice = root->getChildByName ("Dice");
        const auto* sequencer = root->getChildByName ("Sequencer");
        const auto* midi = root->getChildByName ("MidiManager");
        ASSERT_TRUE (dice != nullptr && sequencer != nullptr && midi != nullptr);

        // The Dice root must equal the key parsed from the name.
        EXPECT_EQ (dice->getIntAttribute ("root", -1), key);

        // Every chord in the robot and human lists must sit on the key, and the two lists together
        // must hold at least one chord.
        int chords = 0;
        for (const char* list : { "RobotChordsState", "HumanChordsState" })
            if (const auto* element = sequencer->getChildByName (list))
                for (const auto* chord : element->getChildIterator())
                {
                    EXPECT_EQ (chord->getIntAttribute ("root", -1), key);
                    ++chords;
                }
        EXPECT_GT (chords, 0);

        const auto* pads = sequencer->getChildByName ("PadsState");
        EXPECT_TRUE (pads == nullptr || pads->getNumChildElements() == 0) << "no pad chords";

        ASSERT_NE (midi->getChildByName ("Outputs"), nullptr);
        // No outputs are stored, and the input channel is 0.
        EXPECT_EQ (midi->getChildByName ("Outputs")->getNumChildElements(), 0);
        ASSERT_NE (midi->getChildByName ("Inputs"), nullptr);
        EXPECT_EQ (midi->getChildByName ("Inputs")->getIntAttribute ("channel", -1), 0);

        int row = 0;
        for (const auto* mapping : midi->getChildByName ("Mappings")->getChildIterator())
        {
            // Row r maps cid r to trigger 14 + r with both flags at 1; row 2, for example, has
            // trigger 16.
            EXPECT_EQ (mapping->getIntAttribute ("cid", -1), row);
            EXPECT_EQ (mapping->getIntAttribute ("trigger", -1), 14 + row);
            EXPECT_EQ (mapping->getIntAttribute ("mapped", -1), 1);
            EXPECT_EQ (mapping->getIntAttribute ("cc", -1), 1);
            ++row;
        }
        // Exactly numTargets rows must be present.
        EXPECT_EQ (row, BWMidiManager::numTargets);

        for (const auto* channel : midi->getChildByName ("Channels")->getChildIterator())
            EXPECT_EQ (channel->getIntAttribute ("Channel", -1), 1);
    }
}

TEST (FactoryPresets, LoadedInModeZeroTheyGiveTheirKeyAndTheFactoryMidiSettings)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    // Records any popup the loads raise; the end of the test requires none.
    PopupRecorder popups (m);

    for (const char* name : { "Basic Progression 30 - G sharp", "Cinematic 09 - A ", "Fluid ARP 01 - C", "Plucked Sequence 05- D" })
    {
        SCOPED_TRACE (name);
        // Settings a factory preset must put back.
        m.renderer.fluidTransitionBendRange.set (12, BWWriteFlags::notify);
        m.midiManager.setInputChannel (5);
        m.midiManager.setVoiceChannel (2, 9);
        m.midiManager.setMapping (0, { 1, BWMidiManager::kindNote, 60 });
        // Each setting above is moved away from its factory value, and the root to key + 1 mod 12
        // (G sharp: 8 → 9), so a load that left any setting alone fails.
        m.dice.root.set ((keyOfName (name) + 1) % 12, BWWriteFlags::notify);

        m.presetManager.loadPreset ("F" + juce::String (name), 0);

        EXPECT_EQ (m.presetManager.currentPresetId, "F" + juce::String (name));
        // The file lacks this key, yet it reads 48 after the load.
        EXPECT_EQ (m.renderer.fluidTransitionBendRange.get(), 48);
        EXPECT_EQ (m.dice.root.get(), keyOfName (name));
        for (const auto& chord : m.sequencer.robotChordsState.get())
            EXPECT_EQ (chord.root, keyOfName (name));
        EXPECT_EQ (m.midiManager.getInputChannel(), 0);
        for (int v = 0; v < BWMidiManager::numVoices; ++v)
            EXPECT_EQ (m.midiManager.getVoiceChannel (v), 1);
        for (int row = 0; row < BWMidiManager::numTargets; ++row)
            EXPECT_EQ (m.midiManager.getMapping (row), (BWMidiManager::Mapping { 1, BWMidiManager::kindController, (std::uint8_t) (14 + row) }));
        for (int slot = 0; slot < BWMidiManager::numOutputs; ++slot)
            EXPECT_EQ (m.midiManager.outputs[(size_t) slot], nullptr);
        // The first current tag indexes presetGenres the same way t0 does in the file.
        EXPECT_EQ (presetGenres[m.presetManager.currentTags[0]], familyGenre (name));
    }

    EXPECT_TRUE (popups.popups.empty());
}

// Every chord sounds as its generator planned it: the root and every note of the planned
// chord type, none snapped onto another degree by the chord's scale. And no two presets
// sound alike: each differs from every other in its chords, its rhythm or its grid.
TEST (FactoryPresets, EveryPresetPlaysThePlannedChordsAndNoTwoAreAlike)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    FactoryPresetPlanner planner;
    std::map<std::string, juce::String> sounds;

    for (const auto* rawName : factoryPresetNames)
    {
        const auto name = juce::String (juce::CharPointer_UTF8 (rawName));
        SCOPED_TRACE (name.toStdString());
        // The plan supplies the key and, for each chord, a scale tone and a chord type.
        const auto plan = planner.plan (name);

        m.presetManager.loadPreset ("F" + name, 0);
        ASSERT_EQ (m.presetManager.currentPresetId, "F" + name);
        const auto chords = m.sequencer.robotChordsState.get();
        ASSERT_EQ (chords.size(), plan.chords.size());

        // The fingerprint starts with the note length, then gains one term per chord.
        std::string sound = std::to_string ((int) m.sequencer.noteLength.get());

        for (size_t i = 0; i < chords.size(); ++i)
        {
            const auto& type = ChordTypeTable[(size_t) plan.chords[i].type];
            const auto played = BWChord::getPitchClasses (chords[i]);
            // Planned root, for example key 9 plus tone 5 gives 14 mod 12 = 2.
            const auto root = (plan.key + plan.chords[i].tone) % 12;

            std::vector<int> planned, heard;
            // Planned pitch classes come from the type's intervals, and heard ones from the bass
            // plus each relative offset; the vectors must match in order and count.
            for (int k = 0; k < type.noteCount; ++k)
                planned.push_back ((root + type.intervals[(size_t) k]) % 12);
            for (int k = 0; k < played.count; ++k)
                heard.push_back ((played.bass + played.relative[(size_t) k]) % 12);

            EXPECT_EQ (heard, planned) << "chord " << i << ": " << NoteNames[(size_t) root] << " " << type.name;
            // Bass, chord, first step and step count together stand for the chord's sound and
            // rhythm on the grid.
            sound += " " + std::to_string (played.bass) + ":" + std::to_string (chords[i].chord) + "/"
                     + std::to_string (chords[i].firstStep) + "+" + std::to_string (chords[i].steps);
        }

        // emplace fails on a fingerprint already seen, and other then points to the earlier preset
        // that sounds the same.
        const auto [other, added] = sounds.emplace (sound, name);
        EXPECT_TRUE (added) << "sounds like \"" << other->second << "\"";
    }

    // One fingerprint per name proves that all the presets differ.
    EXPECT_EQ (sounds.size(), factoryPresetNames.size());
}
} // namespace factory_presets_test
