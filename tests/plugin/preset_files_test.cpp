/*
 * Tests how the preset library names, saves, loads, scans and deletes preset files on disk. Ids
 * carry an F prefix for factory presets and U for user ones. User ids map to .bwp files in
 * userFolder through a name check that refuses anything that could leave the folder. Failed or
 * refused operations must leave files, current preset, tags, fast slot and signals unchanged.
 * Saves go through BWSafeFiles, whose test hook can fail or observe a write, and load failures
 * raise a presetLoadFailed popup carrying the bare name.
 */
#include "plugin/BWPresetNames.h"
#include "plugin/BWSafeFiles.h"

#include "PluginTestHelpers.h"
#include "PresetTestHelpers.h"

#include <gtest/gtest.h>

namespace preset_files_test
{

using namespace presettest;

namespace
{
class PresetFiles : public ::testing::Test
{
protected:
    // Declared first, so the processor and recorders built after it use the test's data home.
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;
    BWPresetManager& library = m.presetManager;
    PopupRecorder popups { m };
    LibraryRecorder signals { library };

    // Clears the write hook even when a test fails before resetting it, so the hook cannot reach
    // later tests.
    ~PresetFiles() override { BWSafeFiles::setWriteFailureForTests (nullptr); }

    // Every file below the data home, with its contents.
    std::map<juce::String, juce::String> allFiles() const
    {
        std::map<juce::String, juce::String> files;
        // Takes a recursive snapshot of paths and contents, used to show that refused operations
        // write, move and delete nothing.
        for (const auto& f : home.folder.findChildFiles (juce::File::findFiles, true, "*"))
            files[f.getRelativePathFrom (home.folder)] = f.loadFileAsString();
        return files;
    }

    juce::StringArray userFileNames() const
    {
        juce::StringArray names;
        // Lists only the top level, files and folders alike, so a leftover temporary file or
        // folder shows up. It is sorted case-sensitively for stable comparisons.
        for (const auto& f : library.userFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};
} // namespace

TEST (PresetIdentifiers, InitFirstThenNaturalOrderWithoutCase)
{
    // The order is FINIT first, then factory before user, then names compared without case and
    // with digit runs compared by value.
    const PresetIdLess less;
    EXPECT_TRUE (less ("FINIT", "FAmbient"));
    EXPECT_TRUE (less ("FINIT", "UAbc"));
    EXPECT_FALSE (less ("FAmbient", "FINIT"));
    EXPECT_FALSE (less ("FINIT", "FINIT"));
    EXPECT_TRUE (less ("UBass 2", "UBass 10"));
    EXPECT_TRUE (less ("FZebra", "UAardvark")) << "factory before user";

    // Ubass compares equal to UBass, so the set keeps the first inserted spelling, UBass, and
    // holds five ids.
    BWPresetIdSet ids { "UBass 10", "UBass", "Ubass", "UBass 2", "FINIT", "FBasic" };
    EXPECT_EQ (std::vector<juce::String> (ids.begin(), ids.end()),
               (std::vector<juce::String> { "FINIT", "FBasic", "UBass", "UBass 2", "UBass 10" }));
}

TEST (PresetNames, RefusesNamesThatCannotBeAFileInsideTheFolder)
{
    const auto folder = juce::File ("/tmp/presets/User");
    // Refused cases: empty, . and .., path separators, control characters, names over 255 UTF-8
    // bytes once the extension is added, and the listed noncharacters and surrogates. For example,
    // 252 x's plus .bwp make 256 bytes, and 126 two-byte é's make 252 + 4 = 256.
    const juce::String refused[] = {
        "", ".", "..", "../x", "a/b", "a\\b", "a" + juce::String::charToString (1) + "b",
        "tab" + juce::String::charToString ('\t'), "del" + juce::String::charToString (0x7f),
        juce::String::repeatedString ("x", 252), // 256 bytes with ".bwp"
        juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 126), // 252 bytes + 4
        // Characters the library's files cannot hold.
        "ok" + juce::String::charToString (0xfffe), "ok" + juce::String::charToString (0xffff),
        "ok" + juce::String::charToString (0xd800), "ok" + juce::String::charToString (0xdfff),
    };

    for (const auto& name : refused)
    {
        EXPECT_FALSE (BWPresetNames::isSafeFileName (name, ".bwp")) << name;
        // childFile returns an empty juce::File for any refused name, so callers can test against
        // File().
        EXPECT_EQ (BWPresetNames::childFile (folder, name, ".bwp"), juce::File()) << name;
    }

    // Trailing spaces, inner dots, three dots alone and multi-byte characters all pass. 251 x's
    // plus .bwp make 255 bytes, the longest name accepted here.
    const juce::String accepted[] = { "Bass", "Cinematic 09 - A ", "a.b", "...", juce::String::repeatedString ("x", 251),
                                      juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 #2")) };

    for (const auto& name : accepted)
    {
        EXPECT_TRUE (BWPresetNames::isSafeFileName (name, ".bwp")) << name;
        // An accepted name maps to exactly the child file with the extension appended.
        EXPECT_EQ (BWPresetNames::childFile (folder, name, ".bwp"), folder.getChildFile (name + ".bwp")) << name;
    }
}

TEST_F (PresetFiles, RefusedNamesTouchNoFileAnywhere)
{
    // Files an unchecked name would reach.
    const auto outside = library.userFolder.getParentDirectory().getChildFile ("x.bwp");
    // Plants files where a path through .. or a separator would land, so any touch shows up in the
    // snapshot.
    ASSERT_TRUE (outside.replaceWithText (minimalPreset (5)));
    ASSERT_TRUE (library.userFolder.getChildFile ("a").createDirectory().wasOk());
    ASSERT_TRUE (library.userFolder.getChildFile ("a/b.bwp").replaceWithText (minimalPreset()));
    const auto before = allFiles();

    // Each is a user id whose name part is refused; U alone and the empty id have no usable name.
    const juce::String refused[] = { "U../x", "Ua/b", "Ua\\b", "Ua" + juce::String::charToString (1) + "b", "U.", "U..",
                                     "U" + juce::String::repeatedString ("n", 300), "U", "" };

    for (const auto& id : refused)
    {
        SCOPED_TRACE (id.toStdString());
        EXPECT_EQ (library.getUserPresetFile (id), juce::File());
        EXPECT_EQ (library.openPreset (id), nullptr);
        EXPECT_FALSE (library.savePreset (id, {}));
        // Called for every refused id; whatever it would do, the snapshot below must not change.
        library.deletePreset (id, false);
    }

    EXPECT_EQ (allFiles(), before);
    EXPECT_EQ (library.currentPresetId, "FINIT");
}

TEST_F (PresetFiles, ChunkNamingAPresetOutsideTheUserFolderLeavesTheCurrentPreset)
{
    // Where "../../x" would lead from the user folder.
    ASSERT_TRUE (library.userFolder.getChildFile ("../../x.bwp").replaceWithText (minimalPreset (5)));

    juce::XmlElement chunk (BWProcessor::stateTag);
    m.writeState (chunk, false);
    // Swaps in a loaded-preset id that names a path above the user folder before the chunk is read
    // back.
    chunk.setAttribute ("loaded-preset", "U../../x");
    m.readState (&chunk, 0, false);

    // The planted file's tag 5 must not appear: the current preset and its tags stay as built.
    EXPECT_EQ (library.currentPresetId, "FINIT");
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags {}));
}

TEST_F (PresetFiles, SaveRefusesEmptyInitAndFactoryNames)
{
    // INIT and factory names are refused as user names regardless of case. The spelling with a
    // trailing space is refused too, as is the empty id.
    for (const juce::String id : { "UINIT", "UBasic Progression 01 - A", "Ubasic progression 01 - a", "UCinematic 09 - A ", "" })
        EXPECT_FALSE (library.savePreset (id, { 1, 2, 3 })) << id;

    EXPECT_TRUE (userFileNames().isEmpty());
    EXPECT_TRUE (library.userIds.empty());
    EXPECT_EQ (library.currentPresetId, "FINIT");
    // A refused save emits no signal and changes no state.
    EXPECT_TRUE (signals.events.empty());
}

TEST_F (PresetFiles, SaveWritesATagOutsideTheGenresAsNone)
{
    // 200 and 69 fall outside the genre list and are written as 0, while 68 lies inside it.
    ASSERT_TRUE (library.savePreset ("UTagged", { 200, 68, 69 }));

    const auto root = juce::parseXML (library.userFolder.getChildFile ("Tagged.bwp"));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("t0"), "0");
    EXPECT_EQ (root->getStringAttribute ("t1"), "68");
    EXPECT_EQ (root->getStringAttribute ("t2"), "0");
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags { 0, 68, 0 }));
}

TEST_F (PresetFiles, SaveWritesThePresetFileAndMakesItCurrent)
{
    // UMy Song sits in slot 3 before saving, yet the save does not set the current fast slot.
    library.fastSlots[3] = "UMy Song";
    ASSERT_TRUE (library.savePreset ("UMy Song", { 50, 17, 0 }));

    const auto file = library.userFolder.getChildFile ("My Song.bwp");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // Saved files begin with an XML declaration ending in CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), presetTag);
    // The file holds only the preset, not the plugin state's loaded-preset attribute.
    EXPECT_FALSE (root->hasAttribute ("loaded-preset"));
    EXPECT_EQ (root->getStringAttribute ("t0"), "50");
    EXPECT_EQ (root->getStringAttribute ("t1"), "17");
    EXPECT_EQ (root->getStringAttribute ("t2"), "0");

    EXPECT_EQ (library.currentPresetId, "UMy Song");
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags { 50, 17, 0 }));
    EXPECT_EQ (library.userIds.count ("UMy Song"), 1u);
    EXPECT_EQ (library.currentFastSlot, -1) << "a save leaves the current fast slot alone";
    // A save emits only the preset event, with no slot event.
    EXPECT_EQ (signals.events, std::vector<juce::String> { "preset UMy Song" });
    EXPECT_EQ (userFileNames(), juce::StringArray ("My Song.bwp"));
}

TEST_F (PresetFiles, SaveOverAnExistingPresetReplacesItAndKeepsItsFastSlot)
{
    writeUserFile (library, "Bass.bwp", minimalPreset (1));
    library.scanUserPresets();
    library.fastSlots[4] = "UBass";
    // Loading an id held in a slot makes that slot current, here 4.
    library.loadPreset ("UBass", 0);
    ASSERT_EQ (library.currentFastSlot, 4);

    ASSERT_TRUE (library.savePreset ("UBass", { 7, 0, 0 }));

    EXPECT_EQ (userFileNames(), juce::StringArray ("Bass.bwp"));
    // The single file is rewritten in place with the new tag.
    EXPECT_EQ (juce::parseXML (library.userFolder.getChildFile ("Bass.bwp"))->getIntAttribute ("t0"), 7);
    EXPECT_EQ (library.fastSlots[4], "UBass");
    EXPECT_EQ (library.currentFastSlot, 4);
    EXPECT_EQ (library.currentTags[0], 7);
}

TEST_F (PresetFiles, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const auto file = writeUserFile (library, "Bass.bwp", minimalPreset (3));
    const auto old = file.loadFileAsString();
    library.scanUserPresets();

    // A hook returning true makes every write fail, for both an existing and a new name.
    BWSafeFiles::setWriteFailureForTests ([] (const juce::File&) { return true; });
    EXPECT_FALSE (library.savePreset ("UBass", { 9, 9, 9 }));
    EXPECT_FALSE (library.savePreset ("UNew", { 9, 9, 9 }));
    BWSafeFiles::setWriteFailureForTests (nullptr);

    // The old file is untouched and no temporary file is left beside it.
    EXPECT_EQ (file.loadFileAsString(), old);
    EXPECT_EQ (userFileNames(), juce::StringArray ("Bass.bwp"));
    // Failed saves change neither the current preset nor its tags, and the new id is not listed.
    EXPECT_EQ (library.currentPresetId, "FINIT");
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags {}));
    EXPECT_EQ (library.userIds.count ("UNew"), 0u);

    // A folder standing where the file must go.
    ASSERT_TRUE (library.userFolder.getChildFile ("Folder.bwp").createDirectory().wasOk());
    // The save fails when a directory occupies the target, and the directory is left in place.
    EXPECT_FALSE (library.savePreset ("UFolder", {}));
    EXPECT_TRUE (library.userFolder.getChildFile ("Folder.bwp").isDirectory());
}

TEST_F (PresetFiles, ScansNeverListTemporaryFilesAndOldLeftoversGoAtTheNextStart)
{
    // A rescan while the save's temporary file is complete but not yet in place.
    BWPresetIdSet duringSave;
    // The hook runs once the temporary file is written. Returning false lets the save go on, and
    // the scan inside it sees neither the temporary file nor the final file yet.
    BWSafeFiles::setWriteFailureForTests ([&] (const juce::File&)
    {
        library.scanUserPresets();
        duringSave = library.userIds;
        return false;
    });
    ASSERT_TRUE (library.savePreset ("UBass", {}));
    BWSafeFiles::setWriteFailureForTests (nullptr);
    // Empty, because scans skip temporary files.
    EXPECT_TRUE (duringSave.empty());
    EXPECT_EQ (userFileNames(), juce::StringArray ("Bass.bwp"));

    // What a crash in the middle of two saves leaves: one long ago, one just now (another
    // instance may still be writing it).
    const auto crashed = writeUserFile (library, ".tunehive-00000000000000aa.tmp", minimalPreset());
    const auto recent = writeUserFile (library, ".tunehive-00000000000000bb.tmp", minimalPreset());
    // Ages one leftover by an hour; the other keeps its fresh time.
    crashed.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    // Scanning lists neither leftover.
    library.scanUserPresets();
    EXPECT_EQ (library.userIds, (BWPresetIdSet { "UBass" }));

    {
        // Starting another processor in the same data home removes the old leftover. It keeps the
        // recent one, which may belong to a write still in progress.
        BWProcessor next;
        EXPECT_EQ (next.manager.presetManager.userIds, (BWPresetIdSet { "UBass" }));
    }

    EXPECT_FALSE (crashed.exists());
    EXPECT_TRUE (recent.exists());
}

TEST_F (PresetFiles, UnreadablePresetsRaiseTheLoadPopupAndChangeNothing)
{
    // Each file fails in its own way: a wrong root tag, a DOCTYPE with an entity, plain text, an
    // empty file, a file cut off mid tag, and a 2 MiB body.
    writeUserFile (library, "Wrong Root.bwp", "<?xml version=\"1.0\"?>\n<SomethingElse t0=\"5\"/>");
    writeUserFile (library, "Doctype.bwp", "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e \"boom\">]>\n<" + presetTag + " t0=\"5\"/>");
    writeUserFile (library, "Text.bwp", "not a document");
    writeUserFile (library, "Empty.bwp", "");
    writeUserFile (library, "Cut Short.bwp", "<?xml version=\"1.0\"?>\n<" + presetTag + " t0=\"7\" t1=\"7\"");
    writeUserFile (library, "Huge.bwp", "<" + presetTag + " t0=\"5\">" + juce::String::repeatedString (" ", 2 * 1024 * 1024) + "</" + presetTag + ">");
    library.scanUserPresets();

    // Loads a good preset from slot 1 with tags 4, 5, 6 and then changes root, so any change a
    // failed load made would show.
    library.fastSlots[1] = "UBass";
    writeUserFile (library, "Bass.bwp", minimalPreset (4, 5, 6));
    library.loadPreset ("UBass", 0);
    ASSERT_EQ (library.currentFastSlot, 1);
    m.dice.root.set (3, BWWriteFlags::notify);
    signals.events.clear();

    // Removed names a file that does not exist.
    for (const juce::String name : { "Removed", "Wrong Root", "Doctype", "Text", "Empty", "Cut Short", "Huge" })
    {
        SCOPED_TRACE (name.toStdString());
        popups.popups.clear();
        library.loadPreset ("U" + name, 0);

        ASSERT_EQ (popups.popups.size(), 1u);
        EXPECT_EQ (popups.popups[0].first, BWPopupType::presetLoadFailed);
        // The popup carries the bare name, without the U prefix.
        EXPECT_EQ (popups.popups[0].second, name);
        EXPECT_EQ (library.currentPresetId, "UBass");
        EXPECT_EQ (library.currentTags, (BWPresetManager::Tags { 4, 5, 6 }));
        EXPECT_EQ (library.currentFastSlot, 1);
        EXPECT_EQ (m.dice.root.get(), 3);
    }

    // Failed loads emit no library signals.
    EXPECT_TRUE (signals.events.empty());
}

TEST_F (PresetFiles, PartialLoadsMakeThePresetCurrentWithItsTags)
{
    // Tags outside the genre list read as none.
    writeUserFile (library, "Keys.bwp", minimalPreset (5, 68, 69));
    // Tags -1 and 300 are out of range and read as 0, while 2 is kept.
    writeUserFile (library, "Pads.bwp", minimalPreset (-1, 300, 2));
    library.fastSlots[6] = "UPads";

    // UKeys is in no slot, so the current fast slot becomes -1.
    library.loadPreset ("UKeys", 1);
    EXPECT_EQ (library.currentPresetId, "UKeys");
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags { 5, 68, 0 }));
    EXPECT_EQ (library.currentFastSlot, -1);

    library.loadPreset ("UPads", 2);
    EXPECT_EQ (library.currentPresetId, "UPads");
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags { 0, 0, 2 }));
    // UPads sits in slot 6, so loading it makes slot 6 current.
    EXPECT_EQ (library.currentFastSlot, 6);

    // The current preset first, then its slot, for every load.
    EXPECT_EQ (signals.events, (std::vector<juce::String> { "preset UKeys", "slot -1", "preset UPads", "slot 6" }));
    EXPECT_TRUE (popups.popups.empty());
}

TEST_F (PresetFiles, InitPresetIsTheModelAsBuilt)
{
    // FINIT opens as a stream with the same XML declaration as saved files and all three tags at
    // 0.
    auto in = library.openPreset ("FINIT");
    ASSERT_NE (in, nullptr);
    const auto text = in->readEntireStreamAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), presetTag);
    for (const char* tag : { "t0", "t1", "t2" })
        EXPECT_EQ (root->getStringAttribute (tag), "0");

    library.loadPreset ("FINIT", 0);
    EXPECT_EQ (library.currentPresetId, "FINIT");
    EXPECT_TRUE (popups.popups.empty());
}

TEST_F (PresetFiles, InitInModeZeroRestoresWhatAPresetCovers)
{
    // Moves every value a preset covers away from its default, so the INIT load has something to
    // restore.
    m.dice.root.set (7, BWWriteFlags::notify);
    m.dice.scale.set (11, BWWriteFlags::notify);
    m.sequencer.steps.set (16, BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);
    m.renderer.fluidTransitions.set (true, BWWriteFlags::notify);
    m.renderer.fluidTransitionBendRange.set (2, BWWriteFlags::notify);
    m.midiManager.setVoiceChannel (0, 4);
    m.padsVisible.set (true, BWWriteFlags::notify);
    BWChord chord;
    m.sequencer.setPad (2, chord);
    // What a preset leaves alone.
    m.collapsed.set (true, BWWriteFlags::notify);
    m.editorBounds.set ({ 0, 0, 800, 600 }, BWWriteFlags::notify);
    m.renderer.syncToHost.set (false, BWWriteFlags::notify);
    m.renderer.bpm.set (133.0, BWWriteFlags::notify);

    library.loadPreset ("FINIT", 0);

    // A processor built in the same data home gives the defaults to compare against.
    BWProcessor fresh;
    auto& d = fresh.manager;
    EXPECT_EQ (m.dice.root.get(), d.dice.root.get());
    EXPECT_EQ (m.dice.scale.get(), d.dice.scale.get());
    EXPECT_EQ (m.sequencer.steps.get(), d.sequencer.steps.get());
    EXPECT_EQ (m.sequencer.enabled.get(), d.sequencer.enabled.get());
    EXPECT_EQ (m.renderer.fluidTransitions.get(), d.renderer.fluidTransitions.get());
    EXPECT_EQ (m.renderer.fluidTransitionBendRange.get(), d.renderer.fluidTransitionBendRange.get());
    // After the load, voice channel 0 is back to 1 and the pads are hidden and empty.
    EXPECT_EQ (m.midiManager.getVoiceChannel (0), 1);
    EXPECT_EQ (m.padsVisible.get(), false);
    EXPECT_TRUE (m.sequencer.padsState.get().empty());

    // Values a preset leaves alone keep what the test set.
    EXPECT_TRUE (m.collapsed.get());
    EXPECT_EQ (m.editorBounds.get(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_FALSE (m.renderer.syncToHost.get());
    EXPECT_EQ (m.renderer.bpm.get(), 133.0);
}

TEST_F (PresetFiles, DeletingTheCurrentPresetKeepsItCurrentUntilItFailsToLoad)
{
    writeUserFile (library, "Bass.bwp", minimalPreset (2));
    library.scanUserPresets();
    library.favouriteIds.insert ("UBass");
    library.smartIds.insert ("UBass");
    library.fastSlots[9] = "UBass";
    library.loadPreset ("UBass", 0);
    signals.events.clear();

    // Deletes the file and drops the id from the user list, favourites, smart list and slot 9, but
    // leaves the current preset id alone.
    library.deletePreset ("UBass", false);

    EXPECT_FALSE (library.userFolder.getChildFile ("Bass.bwp").exists());
    EXPECT_TRUE (library.userIds.empty());
    EXPECT_TRUE (library.favouriteIds.empty());
    EXPECT_TRUE (library.smartIds.empty());
    EXPECT_EQ (library.fastSlots[9], "");
    EXPECT_EQ (library.currentPresetId, "UBass");
    // A single event reports the slot change.
    EXPECT_EQ (signals.events, std::vector<juce::String> { "slots  0" });

    // The file is gone, so reloading fails with a popup naming Bass.
    library.loadPreset ("UBass", 0);
    ASSERT_EQ (popups.popups.size(), 1u);
    EXPECT_EQ (popups.popups[0], std::make_pair (BWPopupType::presetLoadFailed, juce::String ("Bass")));
}

TEST_F (PresetFiles, DeleteThatCannotRemoveTheFileChangesNothing)
{
    // A non-empty folder where the preset file would be.
    ASSERT_TRUE (library.userFolder.getChildFile ("Stuck.bwp/inner").createDirectory().wasOk());
    library.userIds.insert ("UStuck");
    library.fastSlots[0] = "UStuck";

    // On failure the id stays listed and in its slot, and no event is sent.
    library.deletePreset ("UStuck", false);

    EXPECT_TRUE (library.userFolder.getChildFile ("Stuck.bwp").isDirectory());
    EXPECT_EQ (library.userIds.count ("UStuck"), 1u);
    EXPECT_EQ (library.fastSlots[0], "UStuck");
    EXPECT_TRUE (signals.events.empty());
}

TEST_F (PresetFiles, DeletingAnythingButAUserPresetChangesNothing)
{
    // A user file spelled like a factory preset (found without regard to case), and that
    // factory preset marked everywhere a preset can be.
    const auto factory = factoryName (0);
    // Writes the lower-cased spelling, so the user file differs from the factory name only in
    // case.
    writeUserFile (library, factory.toLowerCase() + ".bwp", minimalPreset (2));
    library.scanUserPresets();
    const auto factoryId = "F" + factory;
    library.favouriteIds.insert (factoryId);
    library.smartIds.insert (factoryId);
    library.fastSlots[2] = factoryId;
    const auto userIds = library.userIds;
    signals.events.clear();

    // None of these ids is a user id: a factory id, INIT, an unknown prefix, a lower-case u prefix
    // and the empty id. Deleting any of them removes no file and changes no list.
    for (const auto& id : juce::StringArray { factoryId, "FINIT", "X" + factory, "u" + factory, "" })
    {
        SCOPED_TRACE (id.toStdString());
        library.deletePreset (id, false);

        EXPECT_TRUE (library.userFolder.getChildFile (factory.toLowerCase() + ".bwp").existsAsFile());
        EXPECT_EQ (library.userIds, userIds);
        EXPECT_EQ (library.favouriteIds.count (factoryId), 1u);
        EXPECT_EQ (library.smartIds.count (factoryId), 1u);
        EXPECT_EQ (library.fastSlots[2], factoryId);
        EXPECT_TRUE (signals.events.empty());
    }
}

TEST_F (PresetFiles, FactoryIdentifiersPointIntoTheUserFolderForUserFiles)
{
    // getUserPresetFile maps the name part into the user folder even for an F id.
    EXPECT_EQ (library.getUserPresetFile ("FBasic Progression 01 - A"),
               library.userFolder.getChildFile ("Basic Progression 01 - A.bwp"));
}

TEST_F (PresetFiles, UserNamesMatchStoredFilesWithoutRegardToCase)
{
    // Written without a scan, so the open below finds Bass.bwp from UBASS by matching without
    // case.
    writeUserFile (library, "Bass.bwp", minimalPreset (1));

    // Open, save and delete all reach the stored spelling.
    auto in = library.openPreset ("UBASS");
    ASSERT_NE (in, nullptr);
    EXPECT_EQ (in->readEntireStreamAsString(), minimalPreset (1));

    // Saving as Ubass overwrites Bass.bwp under its stored spelling, and the current id takes that
    // spelling, UBass.
    ASSERT_TRUE (library.savePreset ("Ubass", { 8, 0, 0 }));
    EXPECT_EQ (userFileNames(), juce::StringArray ("Bass.bwp"));
    EXPECT_EQ (juce::parseXML (library.userFolder.getChildFile ("Bass.bwp"))->getIntAttribute ("t0"), 8);
    EXPECT_EQ (library.currentPresetId, "UBass");
    EXPECT_EQ (library.userIds.size(), 1u);

    // Delete reaches the same file from the other spelling.
    library.deletePreset ("Ubass", false);
    EXPECT_TRUE (userFileNames().isEmpty());
    EXPECT_TRUE (library.userIds.empty());
}

TEST_F (PresetFiles, ScanKeepsTheFirstSpellingInByteOrderEveryRun)
{
    // Two spellings of one name. B sorts before b in byte order, so Bass.bwp is the one kept and
    // opened.
    writeUserFile (library, "bass.bwp", minimalPreset (2));
    writeUserFile (library, "Bass.bwp", minimalPreset (1));
    writeUserFile (library, "Keys 10.bwp", minimalPreset());
    writeUserFile (library, "Keys 2.bwp", minimalPreset());
    // A non-preset file and a preset inside a subfolder are never listed.
    writeUserFile (library, "notes.txt", "not a preset");
    ASSERT_TRUE (library.userFolder.getChildFile ("Folder").createDirectory().wasOk());
    writeUserFile (library, "Folder/Inner.bwp", minimalPreset());

    for (int run = 0; run < 3; ++run)
    {
        library.scanUserPresets();
        // Keys 2 sorts before Keys 10 in natural order, and every run gives the same list.
        EXPECT_EQ (std::vector<juce::String> (library.userIds.begin(), library.userIds.end()),
                   (std::vector<juce::String> { "UBass", "UKeys 2", "UKeys 10" }));
    }

    // The kept identifier opens the file it was read from.
    EXPECT_EQ (library.openPreset ("UBass")->readEntireStreamAsString(), minimalPreset (1));
}

TEST (PresetLibraryWithoutFolders, SavesFailButFactoryAndInitStillLoad)
{
    plugintest::ScopedDataHome home;
    auto presets = home.appDataFolder().getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    // A plain file stands where the User folder must go, so the library cannot create its user
    // folder.
    ASSERT_TRUE (presets.getChildFile ("User").replaceWithText ("a file where the folder belongs"));

    BWProcessor processor;
    auto& library = processor.manager.presetManager;
    PopupRecorder popups (processor.manager);

    // Saving fails and nothing is listed.
    EXPECT_FALSE (library.savePreset ("UBass", {}));
    EXPECT_TRUE (library.userIds.empty());

    // INIT and a factory preset still load without any popup, and the blocking file is left as it
    // was.
    library.loadPreset ("FINIT", 0);
    library.loadPreset ("FBasic Progression 01 - A", 0);
    EXPECT_EQ (library.currentPresetId, "FBasic Progression 01 - A");
    EXPECT_TRUE (popups.popups.empty());
    EXPECT_EQ (presets.getChildFile ("User").loadFileAsString(), "a file where the folder belongs");
}
} // namespace preset_files_test
