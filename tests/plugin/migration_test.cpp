/*
 * Tests the conversion of the legacy presets.xml, which runs when a BWProcessor is constructed
 * inside a ScopedDataHome. Whole-state, sequencer and pad presets become .bwp user files in
 * Presets/User, and the old file is moved aside as presets_old.xml once every preset has arrived.
 * Each test writes the old file with writeOldFile, constructs the processor, then reads the
 * results back with juce::parseXML. Rhythmic presets stay in the store's own file, and unreadable
 * old files are left untouched. The BWSafeFiles test hooks inject failed and short writes to show
 * that a later start finishes the job without doubling any preset.
 */
#include "plugin/BWSafeFiles.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace migration_test
{

namespace
{
// Path of the legacy file the migration reads; every test writes it before constructing a
// BWProcessor, since the conversion runs during construction.
juce::File oldFileIn (const plugintest::ScopedDataHome& home)
{
    return home.appDataFolder().getChildFile ("presets.xml");
}

// Where a converted preset is expected: Presets/User/<name>.bwp under the data home, with name
// already carrying a prefix such as "SESSION - ".
juce::File userFile (const plugintest::ScopedDataHome& home, const juce::String& name)
{
    return home.appDataFolder().getChildFile ("Presets/User").getChildFile (name + ".bwp");
}

// Wraps the given sections in an OldPresets root with an XML declaration; the parent directory is
// created first so the file can be written into a fresh data home.
void writeOldFile (const plugintest::ScopedDataHome& home, const juce::String& sections)
{
    const auto file = oldFileIn (home);
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OldPresets>" + sections + "</OldPresets>\n");
}

// One rhythmic preset, the section the rhythmic store reads itself and the migration leaves to it.
const juce::String rhythmic = "<RhythmicPresets><Preset name=\"Groove\" steps_count=\"16\" steps=\"0;0;4;2\"/></RhythmicPresets>";
// Four session presets: A has a child element to carry over, B collides with a file one test
// writes beforehand, "a/b" holds a character refused in file names, and NoChild has no
// SessionPreset, so nothing is written for it.
const juce::String sessions = "<SessionPresets>"
                              "<Preset name=\"A\"><SessionPreset bpm=\"120\"><Renderer/></SessionPreset></Preset>"
                              "<Preset name=\"B\"><SessionPreset bpm=\"90\"/></Preset>"
                              "<Preset name=\"a/b\"><SessionPreset/></Preset>"
                              "<Preset name=\"NoChild\"/>"
                              "</SessionPresets>";

// Copies INIT's Sequencer so it outlives the parsed INIT document, which dies on return; nullptr
// when INIT has none, which lets the tests below hold for either kind of INIT.
std::unique_ptr<juce::XmlElement> initSequencer (BWPresetManager& library)
{
    auto init = juce::parseXML (library.openPreset ("FINIT")->readEntireStreamAsString());
    auto* sequencer = init->getChildByName ("Sequencer");
    return sequencer != nullptr ? std::make_unique<juce::XmlElement> (*sequencer) : nullptr;
}
} // namespace

// Session presets keep bpm and child elements, gain t0, t1 and t2 set to 0, are written with CRLF
// line ends, and are named with the prefix "SESSION - ".
TEST (LegacyMigration, WholeStatePresetsBecomeUserPresetsAndTheFileMovesAside)
{
    plugintest::ScopedDataHome home;
    writeOldFile (home, sessions);
    const auto oldText = oldFileIn (home).loadFileAsString();

    // An existing preset of a target name is never overwritten.
    userFile (home, "SESSION - B").getParentDirectory().createDirectory();
    // Written before the processor exists, so the migration meets it and must leave its content as
    // "mine".
    userFile (home, "SESSION - B").replaceWithText ("mine");

    // Constructing the processor runs the migration and then the user preset scan.
    BWProcessor processor;
    auto& library = processor.manager.presetManager;

    const auto a = juce::parseXML (userFile (home, "SESSION - A"));
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->getTagName(), presetTag);
    EXPECT_EQ (a->getStringAttribute ("bpm"), "120");
    EXPECT_EQ (a->getStringAttribute ("t0"), "0");
    EXPECT_EQ (a->getStringAttribute ("t1"), "0");
    EXPECT_EQ (a->getStringAttribute ("t2"), "0");
    EXPECT_NE (a->getChildByName ("Renderer"), nullptr);
    EXPECT_TRUE (userFile (home, "SESSION - A").loadFileAsString().contains ("\r\n"));

    EXPECT_EQ (userFile (home, "SESSION - B").loadFileAsString(), "mine");
    EXPECT_TRUE (userFile (home, "SESSION - a_b").existsAsFile()) << "refused characters become _";
    EXPECT_FALSE (userFile (home, "SESSION - NoChild").exists());

    // Once all presets are converted, the old file is renamed rather than deleted: the sibling
    // holds the very same text.
    EXPECT_FALSE (oldFileIn (home).exists());
    EXPECT_EQ (oldFileIn (home).getSiblingFile ("presets_old.xml").loadFileAsString(), oldText);
    // User preset ids are the file name with a leading U, here "U" + "SESSION - A".
    EXPECT_EQ (library.userIds.count ("USESSION - A"), 1u) << "picked up by the scan that follows";
}

// Sequencer and pad presets are built from the factory INIT preset with the old section merged in,
// so the test compares against INIT read from the library under id FINIT.
TEST (LegacyMigration, SequencerAndPadPresetsStartFromInit)
{
    plugintest::ScopedDataHome home;
    writeOldFile (home, "<SequencerPresets>"
                        "<Preset name=\"S\"><SequencerPreset stepLength=\"3\" enabledNotes=\"1;2\" infinitySteps=\"4\" other=\"x\">"
                        "<robotChordsState marker=\"robot\"/></SequencerPreset></Preset>"
                        "<Preset name=\"Bare\"><SequencerPreset/></Preset>"
                        "</SequencerPresets>"
                        "<PadPresets><Preset name=\"P\"><PadPreset><PadsState marker=\"pads\"/></PadPreset></Preset>"
                        "<Preset name=\"NoPads\"><PadPreset/></Preset></PadPresets>");

    BWProcessor processor;
    auto& library = processor.manager.presetManager;
    const auto init = juce::parseXML (library.openPreset ("FINIT")->readEntireStreamAsString());
    const auto initSeq = initSequencer (library);

    const auto s = juce::parseXML (userFile (home, "SEQUENCER - S"));
    ASSERT_NE (s, nullptr);
    const auto* seq = s->getChildByName ("Sequencer");
    ASSERT_NE (seq, nullptr);
    // The old stepLength, enabledNotes and infinitySteps values are copied to noteLength,
    // notesTriggered and infinityCycles, and enabled is set to 1.
    EXPECT_EQ (seq->getStringAttribute ("enabled"), "1");
    EXPECT_EQ (seq->getStringAttribute ("noteLength"), "3");
    EXPECT_EQ (seq->getStringAttribute ("notesTriggered"), "1;2");
    EXPECT_EQ (seq->getStringAttribute ("infinityCycles"), "4");
    EXPECT_EQ (seq->getStringAttribute ("stepLength"), "3") << "old names stay as extra attributes";
    EXPECT_EQ (seq->getStringAttribute ("other"), "x");
    // robotChordsState is renamed to RobotChordsState on the way in.
    ASSERT_EQ (seq->getChildByName ("RobotChordsState") != nullptr, true);
    EXPECT_EQ (seq->getChildByName ("RobotChordsState")->getStringAttribute ("marker"), "robot");
    // With an INIT Sequencer, the converted one has exactly as many children as INIT's, so
    // conversion adds none to the count; with none, it holds only the one child, 1 - 0 == 1.
    EXPECT_EQ (seq->getNumChildElements() - (initSeq ? initSeq->getNumChildElements() : 0), initSeq ? 0 : 1);

    // Without the old attributes and lists, INIT's stay.
    const auto bare = juce::parseXML (userFile (home, "SEQUENCER - Bare"));
    ASSERT_NE (bare, nullptr);
    const auto* bareSeq = bare->getChildByName ("Sequencer");
    ASSERT_NE (bareSeq, nullptr);
    // Each new attribute is present exactly when INIT's Sequencer has it, so a bare preset adds
    // none of its own.
    for (auto name : { "noteLength", "notesTriggered", "infinityCycles" })
        EXPECT_EQ (bareSeq->hasAttribute (name), initSeq != nullptr && initSeq->hasAttribute (name)) << name;
    if (initSeq != nullptr)
    {
        EXPECT_EQ (bareSeq->getStringAttribute ("noteLength"), initSeq->getStringAttribute ("noteLength"));
    }

    const auto p = juce::parseXML (userFile (home, "PADS - P"));
    ASSERT_NE (p, nullptr);
    // A pad preset turns padsVisible on and moves the old PadsState under the Sequencer element.
    EXPECT_EQ (p->getStringAttribute ("padsVisible"), "1");
    ASSERT_NE (p->getChildByName ("Sequencer"), nullptr);
    ASSERT_NE (p->getChildByName ("Sequencer")->getChildByName ("PadsState"), nullptr);
    EXPECT_EQ (p->getChildByName ("Sequencer")->getChildByName ("PadsState")->getStringAttribute ("marker"), "pads");

    // Otherwise the pad preset is INIT.
    p->removeAttribute ("padsVisible");
    auto initCopy = std::make_unique<juce::XmlElement> (*init);
    initCopy->removeAttribute ("padsVisible");
    p->getChildByName ("Sequencer")->deleteAllChildElementsWithTagName ("PadsState");
    // A pad preset always has a Sequencer, so an empty one is added to the INIT copy when INIT
    // lacks it.
    if (auto* seqInit = initCopy->getChildByName ("Sequencer"))
        seqInit->deleteAllChildElementsWithTagName ("PadsState");
    else
        initCopy->createNewChildElement ("Sequencer");
    EXPECT_TRUE (p->isEquivalentTo (initCopy.get(), false));

    // A PadPreset with no PadsState is still written.
    EXPECT_TRUE (userFile (home, "PADS - NoPads").existsAsFile());
}

// Loads a converted preset through the normal path and checks the processor state it produces, not
// just the file.
TEST (LegacyMigration, ConvertedSequencerPresetLoadsAsInitExceptItsSequencer)
{
    plugintest::ScopedDataHome fresh;
    writeOldFile (fresh, "<SequencerPresets><Preset name=\"S\"><SequencerPreset stepLength=\"3\"/></Preset></SequencerPresets>");
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    // User preset id: U followed by the converted file name.
    library.loadPreset ("USEQUENCER - S", 0);
    juce::XmlElement state ("probe");
    // Writes the whole current state into a probe element so it can be compared with INIT.
    m.writeState (state, true);
    const auto* seq = state.getChildByName ("Sequencer");
    ASSERT_NE (seq, nullptr);
    EXPECT_EQ (seq->getStringAttribute ("noteLength"), "3");
    EXPECT_EQ (seq->getStringAttribute ("enabled"), "1");

    // Drops what may differ, the Sequencer on both sides and INIT's t0–t2, and makes the tag names
    // equal, so everything else in the loaded state must equal INIT, attribute order included.
    const auto init = juce::parseXML (library.openPreset ("FINIT")->readEntireStreamAsString());
    state.deleteAllChildElementsWithTagName ("Sequencer");
    init->deleteAllChildElementsWithTagName ("Sequencer");
    for (auto t : { "t0", "t1", "t2" })
        init->removeAttribute (t);
    state.setTagName (init->getTagName());
    EXPECT_TRUE (state.isEquivalentTo (init.get(), false));
}

// The rhythmic store keeps presets.xml as its own file, so the migration must not rename it away.
TEST (LegacyMigration, RhythmicPresetsStayWithTheStore)
{
    // Only the store's section: the file is the store's and stays.
    {
        plugintest::ScopedDataHome home;
        writeOldFile (home, rhythmic);
        const auto before = oldFileIn (home).loadFileAsString();
        BWProcessor processor;
        // With nothing else to convert, the file keeps its exact text and no copy is made.
        EXPECT_EQ (oldFileIn (home).loadFileAsString(), before);
        EXPECT_FALSE (oldFileIn (home).getSiblingFile ("presets_old.xml").exists());
        ASSERT_EQ (processor.manager.rhythmicPresetsManager.userPresets.get().size(), 1u);
    }

    // Old presets beside it: converted, the old file kept as a copy, and the store still
    // finds its presets in its own file.
    {
        plugintest::ScopedDataHome home;
        // With both kinds present, the session presets are converted, then presets.xml is
        // rewritten with a Presets root holding one child, from which the rhythmic store still
        // reads Groove.
        writeOldFile (home, sessions + rhythmic);
        const auto before = oldFileIn (home).loadFileAsString();
        BWProcessor processor;

        EXPECT_TRUE (userFile (home, "SESSION - A").existsAsFile());
        // The copy keeps the full old text, session sections included.
        EXPECT_EQ (oldFileIn (home).getSiblingFile ("presets_old.xml").loadFileAsString(), before);
        const auto store = juce::parseXML (oldFileIn (home));
        ASSERT_NE (store, nullptr);
        EXPECT_EQ (store->getTagName(), "Presets");
        EXPECT_EQ (store->getNumChildElements(), 1);
        const auto presets = processor.manager.rhythmicPresetsManager.userPresets.get();
        ASSERT_EQ (presets.size(), 1u);
        EXPECT_EQ (presets[0].name, "Groove");
    }
}

// Each case must leave the old file exactly as found: same size, no presets_old.xml copy and no
// user presets.
TEST (LegacyMigration, UnreadableOldFilesAreLeftInPlace)
{
    // A document declaring an entity in a DOCTYPE, and a well-formed document followed by 64 *
    // 1024 * 1024 = 67,108,864 spaces.
    const juce::String cases[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e \"A\">]>\n<Old><SessionPresets><Preset name=\"&e;\"><SessionPreset/></Preset></SessionPresets></Old>",
        "<?xml version=\"1.0\"?>\n<Old><SessionPresets><Preset name=\"A\"><SessionPreset/></Preset></SessionPresets></Old>"
            + juce::String::repeatedString (" ", 64 * 1024 * 1024),
    };

    for (const auto& text : cases)
    {
        plugintest::ScopedDataHome home;
        oldFileIn (home).getParentDirectory().createDirectory();
        oldFileIn (home).replaceWithText (text);
        const auto size = oldFileIn (home).getSize();
        BWProcessor processor;

        EXPECT_EQ (oldFileIn (home).getSize(), size);
        EXPECT_FALSE (oldFileIn (home).getSiblingFile ("presets_old.xml").exists());
        EXPECT_TRUE (processor.manager.presetManager.userIds.empty());
    }
}

// Two starts over one data home, the first with a write failure injected and the second without,
// to show the second converts only what is missing.
TEST (LegacyMigration, EveryOldPresetArrivesUnderANameOfItsOwnAndAFailureKeepsTheOldFileForTheNextStart)
{
    plugintest::ScopedDataHome home;

    // Names that collide once converted (in letter case, or once "/" becomes "_"), and one
    // too long for a file name: its "é"s take two bytes each, so a cut must keep them whole.
    const auto longName = juce::String::repeatedString ("x", 5) + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 245);
    const juce::StringArray names { "A", "a", "x/y", "x_y", longName };
    juce::String old = "<SessionPresets>";
    for (int i = 0; i < names.size(); ++i)
        old << "<Preset name=\"" << names[i] << "\"><SessionPreset bpm=\"" << (100 + i) << "\"/></Preset>";
    writeOldFile (home, old + "</SessionPresets>");
    const auto oldText = oldFileIn (home).loadFileAsString();

    // Maps each file name in Presets/User to its bpm, which is 100 plus the name's index and so
    // identifies the source preset.
    const auto userFiles = [&home]
    {
        std::map<juce::String, juce::String> files;
        for (const auto& f : home.appDataFolder().getChildFile ("Presets/User").findChildFiles (juce::File::findFiles, false, "*"))
            files[f.getFileName()] = juce::parseXML (f)->getStringAttribute ("bpm");
        return files;
    };

    // The first start cannot write "SESSION - x_y", so neither "x/y" nor "x_y" arrives then.
    BWSafeFiles::setWriteFailureForTests ([] (const juce::File& f) { return f.getFileName() == "SESSION - x_y.bwp"; });
    {
        BWProcessor processor;
    }
    BWSafeFiles::setWriteFailureForTests (nullptr);
    EXPECT_EQ (oldFileIn (home).loadFileAsString(), oldText) << "the old file stays while a preset is missing";
    // A, a (as "a 2") and the long name arrive: 3 of 5.
    EXPECT_EQ (userFiles().size(), 3u);

    // The next start converts what is missing, and nothing twice.
    {
        BWProcessor processor;
    }

    const auto files = userFiles();
    ASSERT_EQ (files.size(), 5u);
    // Collisions are resolved in file order with a suffix: "a" meets "A" ignoring case and becomes
    // "a 2"; "x/y" becomes x_y and takes that name first, so the later "x_y" becomes "x_y 2".
    EXPECT_EQ (files.at ("SESSION - A.bwp"), "100");
    EXPECT_EQ (files.at ("SESSION - a 2.bwp"), "101");
    EXPECT_EQ (files.at ("SESSION - x_y.bwp"), "102");
    EXPECT_EQ (files.at ("SESSION - x_y 2.bwp"), "103");

    // The long file is found by its bpm, 104, since its shortened name is not known in advance.
    const auto longFile = std::find_if (files.begin(), files.end(), [] (const auto& f) { return f.second == "104"; });
    ASSERT_NE (longFile, files.end());
    EXPECT_LE (longFile->first.getNumBytesAsUTF8(), 255u);
    EXPECT_TRUE (longFile->first.startsWith ("SESSION - xxxxx" + juce::String::fromUTF8 ("\xc3\xa9")));
    // The shortened name must still be valid UTF-8, so the cut did not split an é.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (longFile->first.toRawUTF8(), (int) longFile->first.getNumBytesAsUTF8()));

    EXPECT_FALSE (oldFileIn (home).exists());
    EXPECT_EQ (oldFileIn (home).getSiblingFile ("presets_old.xml").loadFileAsString(), oldText);
}

// A disk that fills part-way through one converted preset: no preset is stored truncated, the
// old file stays, and the next start adds the missing one without doubling or renumbering any.
TEST (LegacyMigration, AFullDiskStoresOnlyWholePresetsAndTheNextStartCompletesThem)
{
    plugintest::ScopedDataHome home;
    writeOldFile (home, sessions);
    const auto oldText = oldFileIn (home).loadFileAsString();
    // The user preset folder, taken from the parent of userFile's path.
    const auto folder = userFile (home, "x").getParentDirectory();

    // Maps each file name to its bpm: "none" when the root has no bpm (a_b's SessionPreset has
    // none), and "damaged" when the file does not parse, so a truncated preset would show.
    const auto converted = [&folder]
    {
        std::map<juce::String, juce::String> files;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            const auto root = juce::parseXML (f);
            files[f.getFileName()] = root != nullptr ? root->getStringAttribute ("bpm", "none") : "damaged";
        }
        return files;
    };

    // Only SESSION - B.bwp is limited to 10 bytes; -1 is returned for every other file, which the
    // test expects to be written whole.
    BWSafeFiles::setShortWritesForTests ([] (const juce::File& f) { return f.getFileName() == "SESSION - B.bwp" ? 10 : -1; });
    {
        BWProcessor processor;
    }
    BWSafeFiles::setShortWritesForTests (nullptr);

    // B is absent rather than truncated, and the exact map equality also rules out a leftover
    // temporary file.
    const std::map<juce::String, juce::String> firstStart { { "SESSION - A.bwp", "120" }, { "SESSION - a_b.bwp", "none" } };
    EXPECT_EQ (converted(), firstStart) << "only whole presets, and no temporary file";
    EXPECT_EQ (oldFileIn (home).loadFileAsString(), oldText);

    {
        BWProcessor processor;
    }

    // The second start adds B under its own name; A and a_b keep theirs, with no " 2" suffix from
    // meeting their own earlier copies.
    auto everything = firstStart;
    everything["SESSION - B.bwp"] = "90";
    EXPECT_EQ (converted(), everything);
    EXPECT_FALSE (oldFileIn (home).exists());
}

// A large old file converts without a preset lost or doubled: 3,000 presets, a third of them
// named alike in two spellings of case, the others each of its own name.
TEST (LegacyMigration, ThreeThousandOldPresetsArriveOnceEach)
{
    plugintest::ScopedDataHome home;
    constexpr int count = 3000;
    // Built in a stream: appending to a juce::String copies it whole each time, which made
    // this setup, not the conversion, take most of the test's time.
    juce::MemoryOutputStream old;
    old << "<SessionPresets>";
    // Indices with i % 3 == 0 alternate between A and a by parity: i=0 gives A, i=3 gives a, i=6
    // gives A. Every other i gets its own name P<i>, and bpm is i so each preset can be traced.
    for (int i = 0; i < count; ++i)
        old << "<Preset name=\"" << (i % 3 == 0 ? (i % 2 == 0 ? "A" : "a") : "P" + juce::String (i)) << "\"><SessionPreset bpm=\"" << i
            << "\"/></Preset>";
    old << "</SessionPresets>";
    writeOldFile (home, old.toString());

    BWProcessor processor;

    // Collects bpm from every .bwp file; -1 would mark a file without one.
    std::vector<int> seen;
    for (const auto& f : home.appDataFolder().getChildFile ("Presets/User").findChildFiles (juce::File::findFiles, false, "*.bwp"))
        seen.push_back (juce::parseXML (f)->getIntAttribute ("bpm", -1));
    std::sort (seen.begin(), seen.end());

    // The sorted bpm values must be exactly 0..2999: a lost preset leaves a gap and a doubled one
    // shows up twice.
    ASSERT_EQ ((int) seen.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (seen[(size_t) i], i) << "each old preset exactly once";
    EXPECT_EQ ((int) processor.manager.presetManager.userIds.size(), count);
    EXPECT_FALSE (oldFileIn (home).exists());
}
} // namespace migration_test
