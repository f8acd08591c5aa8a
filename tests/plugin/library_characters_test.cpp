#include "plugin/BWPresetLibraryFile.h"
#include "plugin/BWSafeFiles.h"

#include "StateTestHelpers.h"
#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace library_characters_test
{

// What the library writes it must read back: names with characters its files cannot hold,
// packs from strangers with endless texts, and files the musician keeps elsewhere through
// links.

using namespace packtest;

namespace
{
// The characters the reader refuses, spelled as references or as text.
const juce::juce_wchar unstorableCharacters[] = { 0xfffe, 0xffff, 0xd800 };

juce::String codePoint (juce::juce_wchar c)
{
    return "U+" + juce::String::toHexString ((int) c).toUpperCase();
}

juce::MemoryBlock storedBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

struct LibraryContents
{
    std::vector<juce::String> favourites;
    std::array<juce::String, BWPresetManager::numFastSlots> slots;
    std::vector<std::pair<juce::String, std::vector<juce::String>>> packs;

    explicit LibraryContents (const BWPresetManager& library)
        : favourites (library.favouriteIds.begin(), library.favouriteIds.end()), slots (library.fastSlots)
    {
        for (const auto& pack : library.packs)
            packs.push_back ({ pack->name + "|" + pack->author + "|" + pack->description,
                               { pack->presetIds.begin(), pack->presetIds.end() } });
    }

    bool operator== (const LibraryContents& other) const
    {
        return favourites == other.favourites && slots == other.slots && packs == other.packs;
    }
};

struct CharactersSeamReset
{
    ~CharactersSeamReset() { BWSafeFiles::setWriteFailureForTests (nullptr); }
};
} // namespace

// Whatever odd character reaches the library (a file put into the User folder by hand, a
// pack's name, author or description, a rhythmic preset's name), the musician's favourites,
// slots, packs and rhythmic presets survive a restart. The texts stand for ones that got past
// the fields' filters: they are stored with U+FFFD in place of the character.
TEST (LibraryCharacters, OddCharactersNeverCostTheLibraryAtTheNextStart)
{
    enum class Place { userFileName, packName, packAuthor, packDescription, rhythmicPresetName };
    const std::pair<Place, const char*> places[] = { { Place::userFileName, "a file name in the User folder" },
                                                     { Place::packName, "a pack's name" },
                                                     { Place::packAuthor, "a pack's author" },
                                                     { Place::packDescription, "a pack's description" },
                                                     { Place::rhythmicPresetName, "a rhythmic preset's name" } };

    for (const auto& [place, placeName] : places)
    {
        for (const auto odd : unstorableCharacters)
        {
            SCOPED_TRACE (juce::String (placeName) + " with " + codePoint (odd));
            plugintest::ScopedDataHome home;
            const auto text = "Warm " + juce::String::charToString (odd) + "keys";
            const auto storedText = text.replace (juce::String::charToString (odd), juce::String::charToString (0xfffd));
            std::optional<LibraryContents> before;

            {
                BWProcessor processor;
                auto& m = processor.manager;
                auto& library = m.presetManager;
                presettest::writeUserFile (library, "Keys.bwp", presettest::minimalPreset());

                if (place == Place::userFileName)
                    presettest::writeUserFile (library, text + ".bwp", presettest::minimalPreset());

                library.scanUserPresets();

                // The musician marks every preset the list shows, and loads each.
                auto pack = makePack (place == Place::packName ? text : juce::String ("Mine"));
                if (place == Place::packAuthor)
                    pack->author = text;
                if (place == Place::packDescription)
                    pack->description = text;

                int slot = 0;
                for (const auto& id : library.userIds)
                {
                    library.favouriteIds.insert (id);
                    library.fastSlots[(size_t) slot++] = id;
                    pack->presetIds.insert (id);
                    library.loadPreset (id, 0);
                }

                library.packs.push_back (std::move (pack));
                library.saveContent();
                settle (m);
                before.emplace (library);

                if (place != Place::userFileName)
                {
                    // What is stored, and so what every later start shows.
                    auto& stored = before->packs[0].first;
                    stored = stored.replace (juce::String::charToString (odd), juce::String::charToString (0xfffd));
                }

                BWRhythmicPreset rhythm;
                rhythm.name = place == Place::rhythmicPresetName ? text : juce::String ("Pulse");
                rhythm.steps = { { 0, 2 }, { 4, 0 } };
                m.rhythmicPresetsManager.storeUserPresets ({ rhythm });
                ASSERT_TRUE (m.rhythmicPresetsManager.save());
            }

            BWProcessor restarted;
            auto& library = restarted.manager.presetManager;
            presettest::PopupRecorder popups (restarted.manager);
            EXPECT_TRUE (LibraryContents (library) == *before);
            EXPECT_FALSE (LibraryContents (library).favourites.empty());

            const auto rhythms = restarted.manager.rhythmicPresetsManager.copyUserPresets();
            ASSERT_EQ (rhythms.size(), 1u);
            EXPECT_EQ (rhythms[0].name, place == Place::rhythmicPresetName ? storedText : juce::String ("Pulse"));
            EXPECT_EQ (rhythms[0].steps.size(), 2u);

            // The next edit finds the file readable: nothing is kept aside, nothing reported.
            library.smartIds.insert ("UKeys");
            library.saveContent();
            settle (restarted.manager);
            EXPECT_TRUE (popups.popups.empty());
            EXPECT_FALSE (library.libraryFile.getSiblingFile ("library.bwx.unreadable").exists());
        }
    }
}

// A song saved while such a preset was picked, or with a MIDI output whose device is named
// so, reopens as it was saved, byte for byte, the output open again; and a current preset
// named so, however it became current, never makes the whole state unreadable.
TEST (LibraryCharacters, StateTakenWithAnOddPresetNameRestoresByteForByte)
{
    enum class Place { presetName, outputDeviceName };
    const std::pair<Place, const char*> places[] = { { Place::presetName, "the current preset's name" },
                                                     { Place::outputDeviceName, "a MIDI output's device name" } };

    for (const auto& [place, placeName] : places)
    {
        for (const auto odd : unstorableCharacters)
        {
            SCOPED_TRACE (juce::String (placeName) + " with " + codePoint (odd));
            plugintest::ScopedDataHome home;
            statetest::ScopedFakeMidi midi;
            const auto name = "ok " + juce::String::charToString (odd);

            BWProcessor saved;
            auto& m = saved.manager;
            auto& library = m.presetManager;

            if (place == Place::presetName)
            {
                presettest::writeUserFile (library, name + ".bwp", presettest::minimalPreset (3));
                library.scanUserPresets();
                library.loadPreset ("U" + name, 0);
            }
            else
            {
                midi.addOutput (name, "id-odd");
                m.midiManager.timerCallback(); // the poll finds it
                m.midiManager.openOutput (2, 0);
            }

            m.renderer.syncToHost.set (false, BWWriteFlags::notify);
            m.renderer.bpm.set (133.0, BWWriteFlags::notify);
            const auto chunk = statetest::saveChunk (saved);

            BWProcessor reopened;
            reopened.setStateInformation (chunk.data(), (int) chunk.size());
            EXPECT_EQ (reopened.manager.renderer.bpm.get(), 133.0) << "the state was taken";
            EXPECT_EQ (statetest::saveChunk (reopened), chunk);

            if (place == Place::outputDeviceName)
            {
                EXPECT_EQ (midi.midi->connectionsTo ("id-odd"), 2) << "the reopened song's output is open again";
                continue;
            }

            library.restoreCurrentPreset ("U" + name, {});
            ASSERT_EQ (library.currentPresetId, "U" + name);
            const auto oddChunk = statetest::saveChunk (saved);
            BWProcessor third;
            third.setStateInformation (oddChunk.data(), (int) oddChunk.size());
            EXPECT_EQ (third.manager.renderer.bpm.get(), 133.0) << "the state was taken";
        }
    }
}

// A stranger's pack can carry texts up to an archive entry's size (one long name made every
// start and every library edit take seconds); the library keeps what the pack header would take. And should the library ever grow past what its reader takes,
// the write is refused as a failed one: the user is told and the old file stays whole.
TEST (LibraryCharacters, LongPackTextsAreCutAndAnOversizedLibraryIsNeverWritten)
{
    plugintest::ScopedDataHome home;
    CharactersSeamReset reset;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);

    // Non-ASCII text is stored as numeric references, seven bytes for this one.
    const auto note = juce::String::charToString (0x266b);
    const auto author = juce::String::repeatedString (note, 40);
    const auto name = juce::String::repeatedString ("Long ", 6000);
    const auto description = juce::String::repeatedString (note, 330000);
    const juce::String document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + packTag + " v=\"1\" name=\"" + name + "\" author=\""
                                  + author + "\" description=\"" + description + "\"><Presets><P name=\"One\"/></Presets></"
                                  + packTag + ">";
    const auto archive = writeZip (home.folder.getChildFile ("long.thpack"),
                                   { textEntry ("_presets/p0.bwp", presettest::minimalPreset (1)), textEntry ("pack.bwx", document) });

    library.importPack (juce::URL (archive));
    settle (m);

    EXPECT_TRUE (popups.popups.empty());
    ASSERT_EQ (library.packs.size(), 1u);
    EXPECT_EQ (library.packs[0]->name, name.substring (0, BWPresetManager::Pack::maxNameLength));
    EXPECT_EQ (library.packs[0]->author, author.substring (0, 30));
    EXPECT_EQ (library.packs[0]->description, description.substring (0, 120));
    EXPECT_EQ (library.packs[0]->presetIds, BWPresetIdSet { "UOne" });
    const auto before = storedBytes (library.libraryFile);
    ASSERT_GT (before.getSize(), 0u);
    EXPECT_LT (before.getSize(), 8192u);

    // Texts that got in some other way (an old library): 17.5 MB of references.
    library.packs[0]->description = juce::String::repeatedString (note, 2500000);
    library.saveContent();
    settle (m);

    ASSERT_EQ (popups.popups.size(), 1u);
    EXPECT_EQ (popups.popups[0].first, BWPopupType::libraryWriteFailed);
    EXPECT_EQ (storedBytes (library.libraryFile), before);
    EXPECT_EQ (library.packs[0]->description, description.substring (0, 120)) << "the edit does not show as stored";
    EXPECT_EQ (library.libraryFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);

    BWProcessor restarted;
    ASSERT_EQ (restarted.manager.presetManager.packs.size(), 1u);
    EXPECT_EQ (restarted.manager.presetManager.packs[0]->presetIds, BWPresetIdSet { "UOne" });
}

// Names of strangers' packs are cut to what the library keeps. Two archives whose names share
// their first 60 characters are two packs, each with its own presets and no preset left in no
// pack, whether imported one after the other or at once; and each archive is known as
// imported when it comes again, also over a library written before names were cut, which
// may hold its name whole (up to an archive entry's size).
TEST (LibraryCharacters, PackNamesCutToTheSameAreTwoPacksAndEachIsKnownAgain)
{
    enum class Import { inTurn, atOnce, overAnOldLibrary };
    const struct
    {
        Import how;
        int nameLength; // of the archives' names, which differ only in their last characters
        const char* what;
    } cases[] = { { Import::inTurn, 71, "one after the other" },
                  { Import::atOnce, 71, "at once" },
                  { Import::overAnOldLibrary, 71, "the first one stored whole by an older library" },
                  { Import::overAnOldLibrary, 330000, "a name of 330,000 characters stored whole by an older library" } };

    const auto archiveOf = [] (const juce::File& file, const juce::String& name, const juce::String& preset)
    {
        const auto document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + packTag + " v=\"1\" name=\"" + name
                              + "\"><Presets><P name=\"" + preset + "\"/></Presets></" + packTag + ">";
        return writeZip (file, { textEntry ("_presets/p0.bwp", presettest::minimalPreset (1)), textEntry ("pack.bwx", document) });
    };

    // Each row on its own: a row that fails stops only itself.
    const auto run = [&archiveOf] (const auto& c)
    {
        plugintest::ScopedDataHome home;
        BWProcessor processor;
        auto& m = processor.manager;
        auto& library = m.presetManager;
        presettest::PopupRecorder popups (m);

        const auto stem = juce::String::repeatedString ("Volume ", c.nameLength).substring (0, c.nameLength - 2);
        const auto first = archiveOf (home.folder.getChildFile ("1.thpack"), stem + " 1", "One");
        const auto second = archiveOf (home.folder.getChildFile ("2.thpack"), stem + " 2", "Two");
        const auto cut = stem.substring (0, BWPresetManager::Pack::maxNameLength);
        const auto numbered = stem.substring (0, BWPresetManager::Pack::maxNameLength - 2) + " 2";

        switch (c.how)
        {
            case Import::inTurn:
                library.importPack (juce::URL (first));
                settle (m);
                library.importPack (juce::URL (second));
                settle (m);
                break;
            case Import::atOnce:
                library.importPack (juce::URL (first));
                library.importPack (juce::URL (second));
                settle (m);
                break;
            case Import::overAnOldLibrary:
            {
                presettest::writeUserFile (library, "One.bwp", presettest::minimalPreset (1));
                const juce::String old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + presetLibraryTag + "><Packs><Pack name=\""
                                         + stem + " 1\" author=\"\" description=\"\" image=\"\"><P>UOne</P></Pack></Packs></"
                                         + presetLibraryTag + ">";
                ASSERT_TRUE (library.libraryFile.replaceWithText (old));
                library.loadLibrary();
                settle (m);
                ASSERT_EQ (library.packs.size(), 1u);
                EXPECT_EQ (library.packs[0]->name, cut) << "cut as an import cuts it";
                library.importPack (juce::URL (second));
                settle (m);
                break;
            }
        }

        EXPECT_TRUE (popups.popups.empty());
        ASSERT_EQ (library.packs.size(), 2u);
        std::map<juce::String, BWPresetIdSet> members;
        for (const auto& pack : library.packs)
            members[pack->name] = pack->presetIds;
        ASSERT_EQ (members.count (cut), 1u);
        ASSERT_EQ (members.count (numbered), 1u);
        EXPECT_EQ (members[cut].size(), 1u);
        EXPECT_EQ (members[numbered].size(), 1u);
        EXPECT_NE (members[cut], members[numbered]);
        if (c.how != Import::atOnce)
        {
            EXPECT_EQ (members[cut], BWPresetIdSet { "UOne" }) << "the first archive has the name as cut";
        }
        EXPECT_EQ (library.userIds, (BWPresetIdSet { "UOne", "UTwo" })) << "no preset in no pack";

        // Both are known when they come again, here and at the next start.
        BWProcessor restarted;
        auto& again = restarted.manager.presetManager;
        presettest::PopupRecorder refusals (restarted.manager);
        for (const auto& archive : { first, second })
        {
            again.importPack (juce::URL (archive));
            settle (restarted.manager);
        }
        ASSERT_EQ (refusals.popups.size(), 2u);
        EXPECT_EQ (refusals.popups[0].first, BWPopupType::packExists);
        EXPECT_EQ (refusals.popups[1].first, BWPopupType::packExists);
        EXPECT_EQ (again.packs.size(), 2u);
        EXPECT_EQ (library.userFolder.findChildFiles (juce::File::findFiles, false, "*.bwp").size(), 2);
        EXPECT_LT (storedBytes (library.libraryFile).getSize(), 8192u) << "no name is stored whole";
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        run (c);
    }
}

// The musician keeps library.bwx and presets in a synced folder through links: every write
// reaches the file the link points to, atomically beside it, and the link stays. A link into
// a folder that is not there (not mounted, not synced yet) fails the write as any other
// failed write: no folder is ever made outside the data folder.
TEST (LibraryCharacters, WritesThroughALinkReachItsTarget)
{
    enum class Shape { absolute, relative, chain, dangling, missingFolder };
    const std::pair<Shape, const char*> shapes[] = { { Shape::absolute, "an absolute link" },
                                                     { Shape::relative, "a relative link" },
                                                     { Shape::chain, "a link to a link" },
                                                     { Shape::dangling, "a link whose file is gone" },
                                                     { Shape::missingFolder, "a link into a missing folder" } };

    for (const auto& entry : shapes)
    {
        // A plain variable: the lambda below takes it.
        const auto shape = entry.first;
        SCOPED_TRACE (entry.second);
        plugintest::ScopedDataHome home;
        const auto synced = home.folder.getChildFile ("synced");
        ASSERT_TRUE (synced.createDirectory().wasOk());
        const auto presets = getApplicationDataFolder().getChildFile ("Presets");
        ASSERT_TRUE (presets.getChildFile ("User").createDirectory().wasOk());

        const bool reachable = shape != Shape::missingFolder;
        const auto missing = synced.getChildFile ("not-mounted").getChildFile ("deeper");
        const auto realLibrary = (reachable ? synced : missing).getChildFile ("library.bwx");
        const auto realPreset = (reachable ? synced : missing).getChildFile ("Keys.bwp");

        if (shape != Shape::dangling && reachable)
        {
            ASSERT_TRUE (realLibrary.replaceWithText ("<?xml version=\"1.0\"?>\n<" + presetLibraryTag
                                                      + "><Favorite><F>UKeys</F></Favorite></" + presetLibraryTag + ">"));
            ASSERT_TRUE (realPreset.replaceWithText (presettest::minimalPreset (1)));
        }

        const auto link = [&] (const juce::File& target, const juce::File& at) {
            juce::String path = target.getFullPathName();
            if (shape == Shape::relative)
                path = target.getRelativePathFrom (at.getParentDirectory());
            if (shape == Shape::chain)
            {
                const auto middle = synced.getChildFile ("via-" + at.getFileName());
                ASSERT_EQ (::symlink (path.toRawUTF8(), middle.getFullPathName().toRawUTF8()), 0);
                path = middle.getFullPathName();
            }
            ASSERT_EQ (::symlink (path.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
        };

        const auto libraryLink = presets.getChildFile ("library.bwx");
        const auto presetLink = presets.getChildFile ("User").getChildFile ("Keys.bwp");
        link (realLibrary, libraryLink);
        link (realPreset, presetLink);

        {
            BWProcessor processor;
            auto& m = processor.manager;
            auto& library = m.presetManager;
            presettest::PopupRecorder popups (m);

            if (shape != Shape::dangling && reachable)
            {
                EXPECT_EQ (library.favouriteIds, BWPresetIdSet { "UKeys" }) << "read through the link";
                EXPECT_EQ (library.userIds, BWPresetIdSet { "UKeys" });
            }

            library.favouriteIds.insert ("UNew");
            library.saveContent();
            EXPECT_EQ (library.savePreset ("UKeys", { 5, 0, 0 }), reachable);
            settle (m);

            if (! reachable)
            {
                const std::vector<std::pair<BWPopupType, juce::String>> told { { BWPopupType::libraryWriteFailed, {} } };
                EXPECT_EQ (popups.popups, told);
                EXPECT_EQ (library.favouriteIds.count ("UNew"), 0u) << "the edit does not show as stored";
            }
        }

        for (const auto& [at, real] : { std::pair { libraryLink, realLibrary }, std::pair { presetLink, realPreset } })
        {
            SCOPED_TRACE (at.getFileName());
            EXPECT_TRUE (at.isSymbolicLink()) << "the link stays";
            EXPECT_EQ (real.existsAsFile(), reachable);
        }

        if (! reachable)
        {
            EXPECT_FALSE (synced.getChildFile ("not-mounted").exists()) << "nothing made outside the data folder";
            EXPECT_EQ (synced.findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 0);
            EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);
            continue;
        }

        EXPECT_TRUE (realLibrary.loadFileAsString().contains ("UNew"));
        EXPECT_TRUE (realPreset.loadFileAsString().contains ("t0=\"5\""));
        EXPECT_EQ (synced.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
        EXPECT_EQ (presets.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);

        BWProcessor restarted;
        EXPECT_EQ (restarted.manager.presetManager.favouriteIds.count ("UNew"), 1u);
        EXPECT_EQ (restarted.manager.presetManager.readPresetTags ("UKeys"), (BWPresetManager::Tags { 5, 0, 0 }));
    }
}
} // namespace library_characters_test
