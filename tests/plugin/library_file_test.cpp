/*
 * Tests the preset library file, the one XML file that holds a BWPresetManager's sixteen fast
 * slots, favourites, smart entries and packs. Most tests set up a scoped data home, build a
 * BWProcessor, edit its presetManager, call saveContent and wait with settle before reading the
 * file back. saveContent hands the write to the library's thread pool, which is why each test
 * waits. Several tests run two or three processors on one data folder and check that each save is
 * merged with what the file already holds. Test hooks on BWPresetLibraryFile and BWSafeFiles delay
 * or fail writes, and HookReset clears them when a test ends.
 */
#include "plugin/BWDataFolder.h"
#include "plugin/BWPresetLibraryFile.h"
#include "plugin/BWSafeFiles.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace library_file_test
{

using namespace packtest;

namespace
{
// A library with three user presets, two favourites, a smart entry, a slot and two packs.
void fillLibrary (BWPresetManager& library)
{
    // "Bass 10" and "Bass 2" are picked so that natural order (2 before 10) differs from plain
    // character order, which the first test checks.
    for (auto name : { "Bass 10", "Bass 2", "Keys" })
        presettest::writeUserFile (library, juce::String (name) + ".bwp", presettest::minimalPreset());

    // The scan turns the files into ids with a U prefix before the file name; every id used below
    // and the userIds checks rely on this.
    library.scanUserPresets();
    library.fastSlots[3] = "UKeys";
    library.favouriteIds = { "UBass 10", "UBass 2" };
    library.smartIds = { "UKeys" };
    library.packs.push_back (makePack ("Low", { "UBass 10", "UBass 2" }));
    // "FINIT" puts an id that is not a user id beside a user one in the same pack.
    library.packs.push_back (makePack ("Mixed", { "UKeys", "FINIT" }));
}

// Raw bytes let the tests compare a whole file byte for byte.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Each test declares this before its BWProcessor, so the processor is destroyed first and any
// write it flushes on destruction still runs under the test's hooks; only then are both hooks
// cleared.
struct HookReset
{
    ~HookReset()
    {
        BWPresetLibraryFile::setWriteHookForTests (nullptr);
        BWSafeFiles::setWriteFailureForTests (nullptr);
    }
};
} // namespace

TEST (LibraryFile, WritesEverySectionInOrderAndReadsBackToTheSameBytes)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    fillLibrary (library);

    // The write runs on the library's pool, so the file is read only after settle.
    library.saveContent();
    settle (m);

    const auto root = juce::parseXML (library.libraryFile);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), presetLibraryTag);
    // One attribute per fast slot, fp-0 to fp-15, is written even when the slot is empty; only
    // slot 3 holds a value here.
    ASSERT_EQ (root->getNumAttributes(), 16);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (root->getAttributeName (i), "fp-" + juce::String (i));
        EXPECT_EQ (root->getAttributeValue (i), i == 3 ? "UKeys" : "");
    }

    // The three sections come in a fixed order whatever their contents.
    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "Favorite");
    EXPECT_EQ (root->getChildElement (1)->getTagName(), "Smart");
    EXPECT_EQ (root->getChildElement (2)->getTagName(), "Packs");

    const auto* favourites = root->getChildElement (0);
    ASSERT_EQ (favourites->getNumChildElements(), 2);
    EXPECT_EQ (favourites->getChildElement (0)->getTagName(), "F");
    // Natural order compares digit runs by value, so "UBass 2" (2) comes before "UBass 10" (10).
    EXPECT_EQ (favourites->getChildElement (0)->getAllSubText(), "UBass 2") << "natural order";
    EXPECT_EQ (root->getChildElement (1)->getChildElement (0)->getTagName(), "S");

    const auto* mixed = root->getChildElement (2)->getChildElement (1);
    ASSERT_NE (mixed, nullptr);
    EXPECT_EQ (mixed->getTagName(), "Pack");
    // All four pack attributes are written, empty ones included, in this order.
    const char* attributes[] = { "name", "author", "description", "image" };
    ASSERT_EQ (mixed->getNumAttributes(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (mixed->getAttributeName (i), attributes[i]);
    ASSERT_EQ (mixed->getNumChildElements(), 2);
    EXPECT_EQ (mixed->getChildElement (0)->getAllSubText(), "FINIT") << "INIT sorts first";
    EXPECT_EQ (mixed->getChildElement (1)->getTagName(), "P");

    const auto firstBytes = bytesOf (library.libraryFile);
    // The default format of the JUCE writer emits an XML declaration and CRLF line ends.
    EXPECT_TRUE (firstBytes.toString().startsWith ("<?xml")) << "declaration, default format";
    EXPECT_TRUE (firstBytes.toString().contains ("\r\n"));

    // Clearing the state in memory, reloading and saving again must reproduce the file byte for
    // byte, so load and save lose nothing and reorder nothing.
    library.fastSlots = {};
    library.favouriteIds.clear();
    library.packs.clear();
    library.loadLibrary();
    library.saveContent();
    settle (m);
    EXPECT_EQ (bytesOf (library.libraryFile), firstBytes);
}

TEST (LibraryFile, LoadDropsDeletedPackMembersButKeepsTheirOtherPlaces)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    fillLibrary (library);
    library.favouriteIds.insert ("UKeys");
    library.saveContent();
    settle (m);

    // The preset file is removed behind the library's back; loadLibrary rescans the user folder
    // and finds it gone.
    library.userFolder.getChildFile ("Keys.bwp").deleteFile();
    library.loadLibrary();

    // Only pack membership follows the deletion; the favourite, smart and slot entries for UKeys
    // stay.
    EXPECT_EQ (library.packs[1]->presetIds, (BWPresetIdSet { "FINIT" }));
    EXPECT_EQ (library.favouriteIds.count ("UKeys"), 1u);
    EXPECT_EQ (library.smartIds.count ("UKeys"), 1u);
    EXPECT_EQ (library.fastSlots[3], "UKeys");
    EXPECT_EQ (library.userIds.count ("UKeys"), 0u);
}

// A user folder that is briefly unreachable (an unmounted disk, a sync client) says nothing
// about which presets exist: an edit made meanwhile must not take them out of their packs.
TEST (LibraryFile, UnreachableUserFolderKeepsEveryPackMember)
{
    struct Case
    {
        const char* what;
        bool atStart; // unreachable when a new instance starts, else at a reload
        // Gets the user folder and a sibling path to move it to.
        std::function<void (const juce::File& user, const juce::File& away)> breakFolder;
    };

    const Case cases[] = {
        { "moved away", false, [] (const juce::File& user, const juce::File& away) { ASSERT_TRUE (user.moveFileTo (away)); } },
        { "a file in its place", false, [] (const juce::File& user, const juce::File& away)
          {
              ASSERT_TRUE (user.moveFileTo (away));
              ASSERT_TRUE (user.replaceWithText ("not a folder"));
          } },
        { "missing at start", true, [] (const juce::File& user, const juce::File& away) { ASSERT_TRUE (user.moveFileTo (away)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plugintest::ScopedDataHome home;
        juce::File user, away;
        {
            // The first instance writes a full library and is destroyed, so the file exists before
            // the folder is broken.
            BWProcessor processor;
            auto& library = processor.manager.presetManager;
            fillLibrary (library);
            library.saveContent();
            settle (processor.manager);
            user = library.userFolder;
            away = user.getSiblingFile ("User-away");
        }

        // In the reload cases the instance starts while the folder is still present; in the start
        // case it is created only after the folder is broken.
        auto processor = c.atStart ? nullptr : std::make_unique<BWProcessor>();
        c.breakFolder (user, away);

        if (c.atStart)
            processor = std::make_unique<BWProcessor>();

        auto& m = processor->manager;
        auto& library = m.presetManager;
        library.loadLibrary();
        // The pack members stay even though none of their files can be found.
        EXPECT_EQ (library.packs[0]->presetIds, (BWPresetIdSet { "UBass 10", "UBass 2" }));

        library.favouriteIds.insert ("FINIT"); // an edit while the folder is away
        library.saveContent();
        settle (m);

        const auto root = juce::parseXML (library.libraryFile);
        ASSERT_NE (root, nullptr);
        const auto* packs = root->getChildByName ("Packs");
        ASSERT_NE (packs, nullptr);
        ASSERT_EQ (packs->getNumChildElements(), 2);
        // Both packs keep both members in the file after an unrelated edit.
        EXPECT_EQ (packs->getChildElement (0)->getNumChildElements(), 2);
        EXPECT_EQ (packs->getChildElement (1)->getNumChildElements(), 2);

        // Back again, a preset that really is gone drops out as before.
        processor.reset();
        // Removes whatever now stands at the user path, such as the plain file, before the folder
        // is moved back.
        user.deleteRecursively();
        ASSERT_TRUE (away.moveFileTo (user));
        ASSERT_TRUE (user.getChildFile ("Keys.bwp").deleteFile());
        // The new instance loads the library while it is being constructed, which is why no
        // loadLibrary call follows.
        BWProcessor again;
        EXPECT_EQ (again.manager.presetManager.packs[1]->presetIds, (BWPresetIdSet { "FINIT" }));
        EXPECT_EQ (again.manager.presetManager.packs[0]->presetIds.size(), 2u);
    }
}

TEST (LibraryFile, UnusableFilesChangeNothingButTheRescannedUserSet)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& library = processor.manager.presetManager;

    // A small document that passes every check; the cases below are each unusable in one way.
    const juce::String valid = "<?xml version=\"1.0\"?>\n<" + presetLibraryTag + " fp-0=\"UOther\"><Favorite><F>UOther</F></Favorite></"
                               + presetLibraryTag + ">";
    // These are, in turn, a wrong root tag, a document type with an entity, text that is not XML,
    // and the valid document padded with maxFileSize spaces so it exceeds the limit.
    const juce::String cases[] = {
        "<?xml version=\"1.0\"?>\n<SomethingElse fp-0=\"UOther\"><Favorite><F>UOther</F></Favorite></SomethingElse>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e \"UOther\">]>\n<" + presetLibraryTag + " fp-0=\"&e;\"/>",
        "not xml at all",
        valid + juce::String::repeatedString (" ", (int) BWPresetLibraryFile::maxFileSize),
    };

    for (const auto& text : cases)
    {
        // The state is filled again each round; because fillLibrary appends two packs, they are
        // cleared at the end of the round.
        fillLibrary (library);
        presettest::writeUserFile (library, "New.bwp", presettest::minimalPreset());
        ASSERT_TRUE (library.libraryFile.replaceWithText (text));

        library.loadLibrary();
        // Slot 0 would be "UOther" if the file had been taken; it stays empty, as the rest of the
        // state does.
        EXPECT_EQ (library.fastSlots[0], "") << text.substring (0, 60);
        EXPECT_EQ (library.fastSlots[3], "UKeys");
        EXPECT_EQ (library.favouriteIds.size(), 2u);
        EXPECT_EQ (library.packs.size(), 2u);
        // Even when the file is rejected, the user folder is listed again and the new preset
        // appears.
        EXPECT_EQ (library.userIds.count ("UNew"), 1u) << "the user set is rescanned";
        library.packs.clear();
        library.userFolder.getChildFile ("New.bwp").deleteFile();
    }

    // The same document within the limits does load.
    ASSERT_TRUE (library.libraryFile.replaceWithText (valid));
    library.loadLibrary();
    EXPECT_EQ (library.fastSlots[0], "UOther");
    // The valid document has no Packs section, so loading it leaves no packs.
    EXPECT_TRUE (library.packs.empty());
}

TEST (LibraryFile, BurstOfSavesNeverOverlapsAndTheLastSnapshotLands)
{
    plugintest::ScopedDataHome home;
    // The count is raised to four for this test; the peak of one checked below must hold even so.
    ScopedProcessorCount four (4);
    HookReset reset;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    // peakWritesInFlight returns a reference to a counter, which is reset here before the burst.
    BWPresetLibraryFile::peakWritesInFlight() = 0;
    // Each write sleeps 3 ms inside the hook, so saves made meanwhile pile up behind it.
    BWPresetLibraryFile::setWriteHookForTests ([] { std::this_thread::sleep_for (std::chrono::milliseconds (3)); });

    for (int i = 0; i < 20; ++i)
    {
        library.favouriteIds.insert ("UPreset " + juce::String (i));
        library.saveContent();
        // A short pause on every fourth save lets some writes start between saves.
        if (i % 4 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    settle (m);
    // A peak of one means no two writes ever ran at the same time.
    EXPECT_EQ (BWPresetLibraryFile::peakWritesInFlight().load(), 1);

    // The expected document is built from the final state in memory; isEquivalentTo with false
    // also requires the attributes to be in the same order.
    const auto expected = BWPresetLibraryFile::createDocument (BWPresetLibraryFile::takeSnapshot (library));
    const auto written = juce::parseXML (library.libraryFile);
    ASSERT_NE (written, nullptr);
    EXPECT_TRUE (written->isEquivalentTo (expected.get(), false));
    // All 20 favourites in the file show that the last snapshot was the one written last.
    EXPECT_EQ (written->getChildByName ("Favorite")->getNumChildElements(), 20);
}

TEST (LibraryFile, FailedWriteLeavesTheOldFile)
{
    plugintest::ScopedDataHome home;
    HookReset reset;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    library.favouriteIds = { "UOld" };
    library.saveContent();
    settle (m);
    const auto before = bytesOf (library.libraryFile);
    ASSERT_GT (before.getSize(), 0u);

    // Only writes to the library file fail; the predicate is checked against each file written.
    BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& f) { return f == library.libraryFile; });
    library.favouriteIds = { "UNew" };
    library.saveContent();
    settle (m);

    EXPECT_EQ (bytesOf (library.libraryFile), before);
    // A failed write must not leave a .tmp file in the folder.
    EXPECT_EQ (library.libraryFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0)
        << "no temporary left behind";
}

TEST (LibraryFile, DamagedFileIsKeptAsideAtTheFirstEditAndTheUserIsToldOnce)
{
    plugintest::ScopedDataHome home;
    const auto file = getApplicationDataFolder().getChildFile ("Presets").getChildFile ("library.bwx");
    // A truncated document that cannot be parsed.
    const juce::String damaged = "<?xml version=\"1.0\"?>\n<" + presetLibraryTag + " fp-0=\"UKeys\"><Favorite><F>UKe";
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // Written without a Unicode header and with LF line ends, so the stored bytes equal the string
    // compared below.
    ASSERT_TRUE (file.replaceWithText (damaged, false, false, "\n"));
    // An existing .unreadable file forces the damaged copy to take the next free name, .1.
    ASSERT_TRUE (file.getSiblingFile ("library.bwx.unreadable").replaceWithText ("an older one"));

    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);
    // The timer is fired directly so that a queued popup reaches the recorder.
    m.popupSignal.timerCallback();
    // Loading at construction leaves the damaged file as it is; the file is set aside only at the
    // first edit.
    EXPECT_EQ (file.loadFileAsString(), damaged) << "reading alone changes nothing";

    library.loadLibrary();
    library.favouriteIds = { "UNew" };
    library.saveContent();
    settle (m);
    // A second edit must not set anything aside again, since the file is now readable.
    library.favouriteIds = { "UNewer" };
    library.saveContent();
    settle (m);

    EXPECT_EQ (file.getSiblingFile ("library.bwx.unreadable").loadFileAsString(), "an older one");
    EXPECT_EQ (file.getSiblingFile ("library.bwx.unreadable.1").loadFileAsString(), damaged);
    EXPECT_FALSE (file.getSiblingFile ("library.bwx.unreadable.2").exists()) << "only the damaged file goes aside";
    EXPECT_TRUE (file.loadFileAsString().contains ("UNewer"));
    // Exactly one popup across the construction load, loadLibrary and both saves.
    ASSERT_EQ (popups.popups.size(), 1u);
    EXPECT_EQ (popups.popups[0].first, BWPopupType::libraryUnreadable) << "not the pack import's text";
}

TEST (LibraryFile, SnapshotStillWaitingAtDestructionIsWritten)
{
    plugintest::ScopedDataHome home;
    ScopedProcessorCount one (1);
    juce::File libraryFile;

    // Holds the only pool thread until the pool is stopped.
    struct Blocker : juce::ThreadPoolJob
    {
        Blocker() : juce::ThreadPoolJob ("blocker") {}
        JobStatus runJob() override
        {
            started = true;
            while (! shouldExit())
                juce::Thread::sleep (1);
            return jobHasFinished;
        }
        std::atomic<bool> started { false };
    };

    {
        BWProcessor processor;
        auto& library = processor.manager.presetManager;
        libraryFile = library.libraryFile;

        auto* blocker = new Blocker();
        // With true, the pool owns the job and deletes it once it finishes; the pointer is only
        // read while the job is still running.
        library.pool.addJob (blocker, true);
        while (! blocker->started)
            juce::Thread::sleep (1);

        library.favouriteIds = { "UKept" };
        library.saveContent();
        // The write is still waiting behind the blocker at this point.
        EXPECT_FALSE (libraryFile.exists()) << "still waiting behind the blocker";
    }

    // The processor is gone here, so the snapshot that was still waiting must have been written
    // during destruction.
    const auto root = juce::parseXML (libraryFile);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("Favorite")->getChildElement (0)->getAllSubText(), "UKept");
}

// Opening the library reloads it; a write still held must not let the older file undo the
// edits in memory, and the edits must reach the file in the order they were made.
TEST (LibraryFile, ReloadWhileAWriteIsHeldKeepsTheEditsAndTheLastOneLands)
{
    plugintest::ScopedDataHome home;
    HookReset reset;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    // Writes a file without UFav for the reload below to read.
    library.saveContent();
    settle (m);
    ASSERT_TRUE (library.libraryFile.existsAsFile()) << "an older file to reload from";

    std::atomic<bool> entered { false }, release { false };
    // The hook holds the writer until release is set; entered tells the test that a write is under
    // way.
    BWPresetLibraryFile::setWriteHookForTests ([&]
    {
        entered = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    library.favouriteIds.insert ("UFav");
    library.saveContent();
    // Waiting for entered makes sure the reload happens while the write is held.
    while (! entered)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    presettest::writeUserFile (library, "Added.bwp", presettest::minimalPreset());
    // The file on disk still lacks UFav here, yet the reload must not take it out of memory.
    library.loadLibrary();
    EXPECT_TRUE (library.favouriteIds.count ("UFav") == 1) << "first edit kept while its write is held";
    EXPECT_TRUE (library.userIds.count ("UAdded") == 1) << "the user folder is still rescanned";

    // This second save is queued behind the held write, and the reload after it must keep it.
    library.fastSlots[2] = "UAdded";
    library.saveContent();
    library.loadLibrary();
    EXPECT_EQ (library.fastSlots[2], "UAdded") << "second edit kept while the first write is held";

    // Once released, both held writes finish in the order their saves were made.
    release = true;
    settle (m);

    const auto root = juce::parseXML (library.libraryFile);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("fp-2"), "UAdded") << "the later snapshot lands last";
    EXPECT_EQ (root->getChildByName ("Favorite")->getChildElement (0)->getAllSubText(), "UFav");

    // Once nothing is held, opening reads the file again.
    library.fastSlots[2] = "UOther";
    library.loadLibrary();
    EXPECT_EQ (library.fastSlots[2], "UAdded");
}

// Two tracks of one project are two instances on one data folder. Each edit is written as a
// change to what the file holds by then, so neither instance undoes the other's, and an
// instance that finds the other's edits in the file shows them.
TEST (LibraryFile, TwoInstancesEditingInTurnKeepEveryEditOfBoth)
{
    plugintest::ScopedDataHome home;
    BWProcessor first, second;
    auto& a = first.manager.presetManager;
    auto& b = second.manager.presetManager;

    // Both instances share one user folder, so writing through a puts the files where b sees them
    // too.
    for (auto name : { "A1", "A2", "A3", "B1", "B2", "B3" })
        presettest::writeUserFile (a, juce::String (name) + ".bwp", presettest::minimalPreset());

    a.loadLibrary();
    b.loadLibrary();
    // addPack saves on its own, so its write is settled before the edits begin.
    ASSERT_TRUE (a.addPack (makePack ("Shared")));
    settle (first.manager);

    // Each step is one instance's edit, made on what that instance shows at the time.
    const std::vector<std::pair<BWPresetManager*, std::function<void (BWPresetManager&)>>> edits {
        { &a, [] (BWPresetManager& l) { l.favouriteIds.insert ("UA1"); } },
        { &b, [] (BWPresetManager& l) { l.favouriteIds.insert ("UB1"); } },
        { &a, [] (BWPresetManager& l) { l.fastSlots[0] = "UA2"; } },
        { &b, [] (BWPresetManager& l) { l.fastSlots[1] = "UB2"; } },
        { &a, [] (BWPresetManager& l) { l.smartIds.insert ("UA3"); } },
        { &b, [] (BWPresetManager& l) { l.addPack (makePack ("From B", { "UB3" })); } },
        { &a, [] (BWPresetManager& l) { l.packs[0]->presetIds.insert ("UA3"); } },
        { &b, [] (BWPresetManager& l) { l.packs[0]->description = "edited by B"; } },
        { &a, [] (BWPresetManager& l) { l.favouriteIds.erase ("UB1"); } },
    };

    // Each edit is saved and settled before the next instance edits.
    for (const auto& [library, edit] : edits)
    {
        edit (*library);
        library->saveContent();
        settle (library->manager);
    }

    // UB1 is absent because a erased it after picking up b's favourite. The Shared pack carries
    // a's member and b's description, so edits to different fields of one pack are both kept.
    const auto check = [] (const BWPresetManager& l, const char* who)
    {
        SCOPED_TRACE (who);
        EXPECT_EQ (l.favouriteIds, (BWPresetIdSet { "UA1" }));
        EXPECT_EQ (l.smartIds, (BWPresetIdSet { "UA3" }));
        EXPECT_EQ (l.fastSlots[0], "UA2");
        EXPECT_EQ (l.fastSlots[1], "UB2");
        ASSERT_EQ (l.packs.size(), 2u);
        EXPECT_EQ (l.packs[0]->name, "Shared");
        EXPECT_EQ (l.packs[0]->description, "edited by B");
        EXPECT_EQ (l.packs[0]->presetIds, (BWPresetIdSet { "UA3" }));
        EXPECT_EQ (l.packs[1]->name, "From B");
        EXPECT_EQ (l.packs[1]->presetIds, (BWPresetIdSet { "UB3" }));
    };

    // The instance that wrote last shows the file; the other follows at its next write or
    // reload, and a new instance reads every edit of both.
    check (a, "last writer");
    // b wrote before a's last edit, so it shows that edit only after reloading.
    b.loadLibrary();
    check (b, "the other");
    // A third instance reads everything at construction.
    BWProcessor third;
    check (third.manager.presetManager, "next start");
}

// An instance lists the user folder, then reads the library file. A preset another instance
// saves and files in a pack between the two is not in the listing, so this instance does not
// show it yet; its next edit, of something else, must still leave the member in the file.
// A member whose file the musician removed by hand before the load is gone for good: that
// edit takes it out of the file, so a preset saved later under its name is in no pack and
// goes with no pack.
TEST (LibraryFile, AMemberFiledByAnotherInstanceDuringALoadSurvivesTheNextEdit)
{
    enum class Member { filedDuringTheLoad, removedBeforeTheLoad };
    const std::pair<Member, const char*> cases[] = { { Member::filedDuringTheLoad, "filed by another instance during the load" },
                                                     { Member::removedBeforeTheLoad, "its file removed by hand before the load" } };

    for (const auto& [member, what] : cases)
    {
        SCOPED_TRACE (what);
        plugintest::ScopedDataHome home;
        BWProcessor first, second;
        auto& a = first.manager.presetManager;
        auto& b = second.manager.presetManager;
        ASSERT_TRUE (a.addPack (makePack ("Shared")));
        settle (first.manager);

        if (member == Member::removedBeforeTheLoad)
        {
            // The preset is saved with empty data and filed in the pack, and its file is then
            // deleted before b lists the folder.
            ASSERT_TRUE (a.savePreset ("UNew", {}));
            a.packs[0]->presetIds.insert ("UNew");
            a.saveContent();
            settle (first.manager);
            ASSERT_TRUE (a.getUserPresetFile ("UNew").deleteFile());
        }
        else
        {
            // The hook runs inside b.loadLibrary, between listing the folder and reading the file.
            b.afterListingForTests = [&]
            {
                ASSERT_TRUE (a.savePreset ("UNew", {}));
                a.packs[0]->presetIds.insert ("UNew");
                a.saveContent();
                settle (first.manager);
            };
        }

        b.loadLibrary();
        b.afterListingForTests = nullptr;
        ASSERT_EQ (b.packs.size(), 1u);
        // In both cases b's listing does not have UNew, so its pack shows no members.
        ASSERT_TRUE (b.packs[0]->presetIds.empty()) << "the member is not in the listing";

        b.favouriteIds.insert ("FINIT");
        b.saveContent();
        settle (second.manager);

        const BWPresetIdSet kept = member == Member::filedDuringTheLoad ? BWPresetIdSet { "UNew" } : BWPresetIdSet {};
        BWPresetLibraryFile::Snapshot stored;
        // Reads the stored snapshot straight from the file, bypassing both instances.
        ASSERT_EQ (BWPresetLibraryFile::read (b.libraryFile, stored), BWPresetLibraryFile::FileState::read);
        ASSERT_EQ (stored.packs.size(), 1u);
        EXPECT_EQ (stored.packs[0].presetIds, kept);
        EXPECT_EQ (stored.favourites, (BWPresetIdSet { "FINIT" }));
        // After its save, b's pack in memory matches what was written.
        EXPECT_EQ (b.packs[0]->presetIds, kept) << "the library follows the file";

        if (member == Member::removedBeforeTheLoad)
        {
            // A preset saved later under the removed name must not join the pack again.
            ASSERT_TRUE (b.savePreset ("UNew", { 1, 2, 3 }));
        }

        BWProcessor third;
        auto& reopened = third.manager.presetManager;
        ASSERT_EQ (reopened.packs.size(), 1u);
        EXPECT_EQ (reopened.packs[0]->presetIds, kept);

        if (member == Member::removedBeforeTheLoad)
        {
            // Deleting the pack with its presets and exporting it go by its members.
            const auto archive = home.folder.getChildFile ("Shared.thpack");
            // Export goes by the pack's members; with none, the archive holds only pack.bwx and
            // the later UNew file stays where it is.
            reopened.exportPack (0, archive, {});
            settle (third.manager);
            EXPECT_EQ (readZip (archive).size(), 1u) << "pack.bwx alone";
            EXPECT_TRUE (reopened.getUserPresetFile ("UNew").existsAsFile());
        }
    }
}

// The pack an instance shows, when another instance's edits reach it: found again by its
// name where they moved it, and none once they deleted it, never the pack that came to
// stand at its place.
TEST (LibraryFile, TheShownPackFollowsAnotherInstancesEdits)
{
    struct Case
    {
        const char* name;
        const char* shown;
        std::function<void (BWPresetManager&)> edit;
        // The index b is expected to show after the reload, with -1 meaning no pack.
        int packIndex;
    };
    const std::vector<Case> cases {
        { "moved", "Two", [] (BWPresetManager& l) { l.packs.erase (l.packs.begin()); }, 0 },
        { "deleted, another takes its place", "Three",
          [] (BWPresetManager& l) {
              l.packs.pop_back();
              l.packs.push_back (makePack ("Four"));
          },
          -1 },
        { "deleted, none after it", "Three", [] (BWPresetManager& l) { l.packs.pop_back(); }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        plugintest::ScopedDataHome home;
        BWProcessor first, second;
        auto& a = first.manager.presetManager;
        auto& b = second.manager.presetManager;
        a.loadLibrary();
        for (auto name : { "One", "Two", "Three" })
            ASSERT_TRUE (a.addPack (makePack (name)));
        settle (first.manager);

        b.loadLibrary();
        ASSERT_EQ (b.packs.size(), 3u);
        b.category = 5;
        // Index 1 is "Two" and index 2 is "Three" among the three packs added above.
        b.packIndex = (std::int16_t) (std::string (c.shown) == "Two" ? 1 : 2);

        // The edits move Two to index 0, or delete Three and sometimes put Four at index 2, which
        // b must not pick up.
        c.edit (a);
        a.saveContent();
        settle (first.manager);

        b.loadLibrary();
        EXPECT_EQ (b.packIndex, c.packIndex);
    }
}

TEST (LibraryFile, MergeAppliesOneInstancesEditsToTheOthersFile)
{
    using BWPresetLibraryFile::Snapshot;

    // base is what both instances started from, onDisk holds the other's edits, and edited holds
    // this instance's edits.
    Snapshot base;
    base.fastSlots[0] = "UKeep";
    base.favourites = { "UOld" };
    base.packs = { { "P", "me", "about", "", { "UA" } }, { "Q", "me", "", "", { "UB" } }, { "R", "", "", "", {} } };

    // Another instance meanwhile: a favourite, slot 1, a member of P, pack S.
    auto onDisk = base;
    onDisk.favourites.insert ("UTheirs");
    onDisk.fastSlots[1] = "UTheirs";
    onDisk.packs[0].presetIds.insert ("UT");
    onDisk.packs.push_back ({ "S", "", "", "", { "US" } });

    // This one: drops a favourite, moves UKeep to slot 2, renames Q in place, deletes R and
    // moves UT (the other's member of P) into its new pack N.
    auto edited = base;
    edited.favourites = { "UMine" };
    edited.fastSlots[0] = "";
    edited.fastSlots[2] = "UKeep";
    edited.packs[1].name = "Q2";
    edited.packs.erase (edited.packs.begin() + 2);
    edited.packs.push_back ({ "N", "", "", "", { "UT" } });

    // A three-way merge: changes from base to edited are applied on top of onDisk.
    const auto merged = BWPresetLibraryFile::merge (onDisk, base, edited);

    // UOld was removed by this edit, UTheirs comes from disk and UMine is new.
    EXPECT_EQ (merged.favourites, (BWPresetIdSet { "UMine", "UTheirs" }));
    EXPECT_EQ (merged.fastSlots[0], "");
    // Slot 1 is untouched in edited, so the other's value stays.
    EXPECT_EQ (merged.fastSlots[1], "UTheirs");
    EXPECT_EQ (merged.fastSlots[2], "UKeep");

    std::vector<juce::String> names;
    for (const auto& p : merged.packs)
        names.push_back (p.name);
    // Q is renamed in place and R is gone. S from disk keeps its place before N, which this
    // instance appended.
    EXPECT_EQ (names, (std::vector<juce::String> { "P", "Q2", "S", "N" }));
    // UT was added to P on disk but moved to N by this edit, so it is taken out of P.
    EXPECT_EQ (merged.packs[0].presetIds, (BWPresetIdSet { "UA" })) << "UT now belongs to N only";
    EXPECT_EQ (merged.packs[1].presetIds, (BWPresetIdSet { "UB" }));
    EXPECT_EQ (merged.packs[3].presetIds, (BWPresetIdSet { "UT" }));

    // A rename of the letter case alone: the sets take either spelling for the other, the
    // file must hold the new one.
    {
        // Only the letter case changes here: "UOld" becomes "Uold" and "UA" becomes "Ua".
        auto renamed = base;
        renamed.favourites = { "Uold" };
        renamed.packs[0].presetIds = { "Ua" };
        const auto out = BWPresetLibraryFile::merge (onDisk, base, renamed);
        EXPECT_EQ (std::vector<juce::String> (out.favourites.begin(), out.favourites.end()),
                   (std::vector<juce::String> { "Uold", "UTheirs" }));
        EXPECT_EQ (std::vector<juce::String> (out.packs[0].presetIds.begin(), out.packs[0].presetIds.end()),
                   (std::vector<juce::String> { "Ua", "UT" }));
    }

    // Nothing changed by another instance: the edit is written as it stands.
    EXPECT_TRUE (BWPresetLibraryFile::merge (base, base, edited) == edited);
}

// A library write that fails (a full or read-only data folder) is told, once per write, and
// the edit does not stay on screen as if it were stored; the next write that succeeds keeps
// what the file holds.
TEST (LibraryFile, FailedWriteIsToldAndTheEditDoesNotShowAsStored)
{
    plugintest::ScopedDataHome home;
    HookReset reset;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);

    library.favouriteIds = { "UOld" };
    library.saveContent();
    settle (m);
    const auto before = bytesOf (library.libraryFile);

    BWSafeFiles::setWriteFailureForTests ([&] (const juce::File& f) { return f == library.libraryFile; });

    // Two failing attempts should give two popups, one for each write.
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        library.favouriteIds.insert ("UNew");
        library.saveContent();
        settle (m);

        // After the failure the state in memory goes back to what the file holds.
        EXPECT_EQ (library.favouriteIds, (BWPresetIdSet { "UOld" })) << "the star goes out again";
        EXPECT_EQ (bytesOf (library.libraryFile), before);
        ASSERT_EQ ((int) popups.popups.size(), attempt) << "one popup per failed write";
        EXPECT_EQ (popups.popups.back().first, BWPopupType::libraryWriteFailed);
    }

    // With failures off, the next write succeeds and raises no new popup.
    BWSafeFiles::setWriteFailureForTests (nullptr);
    library.smartIds.insert ("UOther");
    library.saveContent();
    settle (m);

    EXPECT_EQ (popups.popups.size(), 2u);
    const auto root = juce::parseXML (library.libraryFile);
    ASSERT_NE (root, nullptr);
    // The Favorite section holds only UOld, since the failed UNew was dropped from memory and
    // never written.
    EXPECT_EQ (root->getChildByName ("Favorite")->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildByName ("Smart")->getNumChildElements(), 1);
}

TEST (LibraryFile, AddPackRefusesATakenNameAndShowsANewOne)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    ASSERT_TRUE (library.addPack (makePack ("Mix")));
    // addPack selects the pack it has just added.
    EXPECT_EQ (library.packIndex, 0);
    ASSERT_TRUE (library.addPack (makePack ("Other")));
    EXPECT_EQ (library.packIndex, 1);
    library.packIndex = 0;

    auto taken = makePack ("Mix");
    EXPECT_FALSE (library.addPack (std::move (taken)));
    // On refusal addPack leaves the moved-from pointer intact, so the caller still owns the pack.
    EXPECT_NE (taken, nullptr) << "the caller keeps the record";
    EXPECT_EQ (library.packs.size(), 2u);
    EXPECT_EQ (library.packIndex, 0);

    // A name that differs from a taken one only in letter case is accepted.
    EXPECT_TRUE (library.addPack (makePack ("mix"))) << "names compare exactly";

    library.packs[0]->presetIds = { "UA", "UB" };
    // Index 0 removes UA from the first pack; index 7 is beyond the three packs and changes
    // nothing, leaving UB.
    BWPresetManager::removePresetFromPack (library.packs, "UA", 0);
    BWPresetManager::removePresetFromPack (library.packs, "UB", 7);
    EXPECT_EQ (library.packs[0]->presetIds, (BWPresetIdSet { "UB" }));

    // The addPack saves are settled before the file is read.
    settle (m);
    const auto root = juce::parseXML (library.libraryFile);
    ASSERT_NE (root, nullptr);
    // The file holds Mix, Other and mix.
    EXPECT_EQ (root->getChildByName ("Packs")->getNumChildElements(), 3) << "addPack saves";
}

TEST (LibraryFile, DeletingAPresetTakesItOutOfItsPack)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    fillLibrary (library);

    // With false, deletePreset also takes the preset out of its packs; with true, as below, the
    // pack is left alone.
    library.deletePreset ("UKeys", false);
    EXPECT_EQ (library.packs[1]->presetIds, (BWPresetIdSet { "FINIT" }));
    library.deletePreset ("UBass 2", true);
    EXPECT_EQ (library.packs[0]->presetIds.count ("UBass 2"), 1u) << "the caller handles packs";
}
} // namespace library_file_test
