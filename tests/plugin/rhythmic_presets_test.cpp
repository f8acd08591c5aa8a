/*
 * Tests the semicolon list reader and writer, the data folder lookup, and BWPresetsManager, which
 * keeps user rhythmic presets numbered after the built-in ones and stored in presets.xml in that
 * folder. The fixture builds a scoped data home, then a processor, then on demand a store that
 * reads presets.xml as it is built. Tests write or damage that file, open a store, and check the
 * presets, the audio thread's allocation-free view, and the file's bytes after loads and saves.
 * Other tests cover the store's lock, two instances sharing one file, the list model it owns, and
 * collectChordSteps.
 */
#include "TestSupport.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "plugin/BWDataFolder.h"
#include "plugin/BWPresetsManager.h"
#include "plugin/BWProcessor.h"
#include "plugin/BWTextLists.h"

namespace rhythmic_presets_test
{

namespace
{
using TemporaryDataHome = testsupport::ScopedDataHome;

// Builds a preset from a name, a step count and a list of (first step, length) pairs.
BWRhythmicPreset makePreset (const char* name, int stepsCount, std::vector<BWRhythmicPreset::Step> steps)
{
    BWRhythmicPreset p;
    p.name = name;
    p.stepsCount = (std::uint8_t) stepsCount;
    p.steps.insert (steps.begin(), steps.end());
    return p;
}

// Wraps preset elements in a RhythmicPresets section under the given root, with CRLF line ends.
// LoadsPresetsAndRepairsBadValues passes another root name, which still loads.
juce::String presetsDocument (const juce::String& presetElements, const juce::String& rootTag = "Presets")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + rootTag + "><RhythmicPresets>" + presetElements
           + "</RhythmicPresets></" + rootTag + ">\r\n";
}

class RhythmicPresetsTest : public ::testing::Test
{
protected:
    juce::File presetsFile() const { return getApplicationDataFolder().getChildFile ("presets.xml"); }

    void writePresetsFile (const juce::String& text)
    {
        presetsFile().getParentDirectory().createDirectory();
        // Asserted so a test cannot go on to read a file that was never written.
        ASSERT_TRUE (presetsFile().replaceWithText (text, false, false, nullptr));
    }

    // The store as the model builds it, reading whatever presets.xml holds now.
    BWPresetsManager& openStore()
    {
        // Destroys the previous store before building the next, so at most one fixture store lives
        // at a time. The live-instance count test relies on this.
        store.reset();
        store = std::make_unique<BWPresetsManager> (processor->manager);
        return *store;
    }

    // Reads presets.xml straight from disk and lists the name of every child of its
    // RhythmicPresets section, in file order. A missing or unparsable file gives an empty list.
    std::vector<juce::String> savedNames() const
    {
        std::vector<juce::String> names;
        if (auto root = juce::parseXML (presetsFile()))
            if (auto* section = root->getChildByName ("RhythmicPresets"))
                for (auto* child : section->getChildIterator())
                    names.push_back (child->getStringAttribute ("name"));
        return names;
    }

    // Declared first, so it is destroyed after the store and the processor that use the data
    // folder.
    TemporaryDataHome home;
    std::unique_ptr<BWProcessor> processor = std::make_unique<BWProcessor>();
    std::unique_ptr<BWPresetsManager> store;
};
} // namespace

//==============================================================================
TEST (TextListsTest, ListsAreJoinedAndSplitAtSemicolons)
{
    // Values are written joined by semicolons, with no trailing separator.
    EXPECT_EQ (writeIntList ({}), "");
    EXPECT_EQ (writeIntList ({ 0, -1, 5 }), "0;-1;5");

    struct Case
    {
        const char* text;
        std::vector<int> values;
        std::size_t maxItems = 100;
    };

    // Empty fields and non-numbers read as 0 ("1;;2", " x"); a trailing separator adds a 0 ("4;");
    // trailing letters are dropped ("7abc" gives 7); out-of-range numbers clamp to the int limits.
    // With a cap, reading stops once that many items are read, so "5;" with cap 1 gives {5}, not
    // {5, 0}.
    for (const auto& c : std::vector<Case> {
             { "", {} },
             { "0;0;8", { 0, 0, 8 } },
             { "1;;2", { 1, 0, 2 } },
             { "4;", { 4, 0 } },
             { " -3; x;7abc", { -3, 0, 7 } },
             { "99999999999;-99999999999", { 2147483647, -2147483647 - 1 } },
             // Reading stops at the cap; nothing after it is looked at.
             { "1;2;3;4", { 1, 2 }, 2 },
             { "1;2", { 1, 2 }, 2 },
             { "5;", { 5 }, 1 },
             { "5", {}, 0 },
         })
        EXPECT_EQ (readIntList (c.text, c.maxItems), c.values) << c.text;
}

TEST (DataFolderTest, FollowsXdgDataHomeOnlyWhenItIsAbsolute)
{
    TemporaryDataHome home;
    // The application folder is Brindlewick/Tunehive under the scoped data home.
    EXPECT_EQ (getApplicationDataFolder(), home.folder.getChildFile ("Brindlewick/Tunehive"));

    const auto fallback = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Brindlewick/Tunehive");

    // An empty or relative XDG_DATA_HOME is not used; the folder falls back to .local/share under
    // the user's home.
    for (const char* value : { "", "relative/folder" })
    {
        setenv ("XDG_DATA_HOME", value, 1);
        EXPECT_EQ (getApplicationDataFolder(), fallback) << "'" << value << "'";
    }
}

//==============================================================================
TEST_F (RhythmicPresetsTest, NumbersCoverBuiltInThenUserPresets)
{
    auto& presets = openStore();
    presets.userPresets.set ({ makePreset ("A", 16, { { 0, 4 } }), makePreset ("B", 8, { { 1, 0 }, { 3, 2 } }) },
                             BWWriteFlags::notify);

    // User presets follow the built-ins: 17 is the last built-in, so A and B take 18 and 19.
    EXPECT_EQ (presets.getPreset (17).name, "CRIMSON #2");
    EXPECT_EQ (presets.getPreset (18).name, "A");
    EXPECT_EQ (presets.getPreset (19).name, "B");

    // Numbers past either end, including the int limits, fall back to the preset named RANDOM.
    for (int bad : { -1, 20, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_EQ (presets.getPreset (bad).name, "RANDOM") << bad;

    // The audio thread's view gives the same steps, without touching the heap.
    for (int number : { 0, 8, 17, 18, 19, -1, 20 })
    {
        // The copying lookup runs here on the test thread, so only getPresetView is counted below.
        const auto expected = presets.getPreset (number);
        BWRhythmicPresetView view;
        // Starts at 1, so a thread that never recorded its count fails the check.
        std::size_t allocations = 1;

        std::thread audio ([&]
                           {
                               testsupport::ScopedAllocationCounter counter;
                               presets.getPresetView (number, view);
                               allocations = counter.count();
                           });
        audio.join();

        EXPECT_EQ (allocations, 0u) << number;
        EXPECT_EQ (view.stepsCount, expected.stepsCount) << number;
        ASSERT_EQ (view.numSteps, (int) expected.steps.size()) << number;
        EXPECT_TRUE (std::equal (expected.steps.begin(), expected.steps.end(), view.steps.begin())) << number;
        // The view reports number 0 exactly when the lookup fell back to RANDOM, which includes
        // the out-of-range -1 and 20.
        EXPECT_EQ (view.number == 0, expected.name == "RANDOM") << number;
    }
}

TEST_F (RhythmicPresetsTest, LoadsPresetsAndRepairsBadValues)
{
    writePresetsFile (presetsDocument ("<Preset name=\"no count\" steps=\"0;0;4;2\"/>"
                                       "<Preset name=\"zero\" steps_count=\"0\" steps=\"\"/>"
                                       "<Preset name=\"huge\" steps_count=\"300\"/>"
                                       "<Preset name=\"odd\" steps_count=\"16\" steps=\"0;0;8\"/>"
                                       "<preset name=\"lower case\" steps_count=\"64\" steps=\"2;1\"/>"
                                       "<Preset name=\"out of range\" steps_count=\"8\" steps=\"64;0;1;65;-1;0;3;64;200\"/>"
                                       "<Other name=\"ignored\"/>",
                                       "OldRoot"));

    // Expected repairs: a step count that is missing, 0 or 300 becomes 32. An unpaired trailing
    // value is dropped ("0;0;8" keeps only (0,0)). Pairs (64,0), (1,65) and (-1,0) are dropped
    // while (3,64) is kept. The lower-case preset tag is read, the Other element is skipped, and
    // the root name is not checked.
    const auto presets = openStore().userPresets.get();

    const std::vector<BWRhythmicPreset> expected {
        makePreset ("no count", 32, { { 0, 0 }, { 4, 2 } }),
        makePreset ("zero", 32, {}),
        makePreset ("huge", 32, {}),
        makePreset ("odd", 16, { { 0, 0 } }),
        makePreset ("lower case", 64, { { 2, 1 } }),
        makePreset ("out of range", 8, { { 3, 64 } }),
    };

    ASSERT_EQ (presets.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (presets[i].name, expected[i].name);
        EXPECT_EQ (presets[i].stepsCount, expected[i].stepsCount) << expected[i].name;
        EXPECT_EQ (presets[i].steps, expected[i].steps) << expected[i].name;
    }
}

TEST_F (RhythmicPresetsTest, KeepsAtMostTheViewsWorthOfStepsPerPreset)
{
    std::vector<int> values;
    // 64 first steps times 5 lengths give 320 distinct pairs, more than a view can hold.
    for (int first = 0; first < 64; ++first)
        for (int length = 0; length < 5; ++length)
            values.insert (values.end(), { first, length });

    writePresetsFile (presetsDocument ("<Preset name=\"dense\" steps_count=\"64\" steps=\"" + writeIntList (values) + "\"/>"));

    const auto presets = openStore().userPresets.get();
    ASSERT_EQ (presets.size(), 1u);
    // Only BWRhythmicPresetView::maxSteps of them are kept, so the audio thread's fixed-size view
    // can hold every stored step.
    EXPECT_EQ ((int) presets[0].steps.size(), BWRhythmicPresetView::maxSteps);
}

TEST_F (RhythmicPresetsTest, UnreadableFilesGiveNoPresetsAndStayUntouched)
{
    juce::String oversized = presetsDocument ("<Preset name=\"big\" steps=\"0;0\"/>");
    // The padding alone equals maxFileSize, so the whole text is over the cap even though the
    // document in it is valid.
    oversized += juce::String::repeatedString (" ", (int) BWPresetsManager::maxFileSize);

    const std::vector<std::pair<const char*, juce::String>> cases {
        { "unparsable", "<Presets><RhythmicPresets><Preset name=\"x\"" },
        { "no section", "<Presets><Other><Preset name=\"x\"/></Other></Presets>" },
        { "doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE Presets [<!ENTITY e \"x\">]>\n"
                     "<Presets><RhythmicPresets><Preset name=\"&e;\"/></RhythmicPresets></Presets>" },
        { "over the size cap", oversized },
        { "not xml", "garbage" },
    };

    for (const auto& [name, text] : cases)
    {
        writePresetsFile (text);
        juce::MemoryBlock before;
        presetsFile().loadFileAsData (before);

        // Each of these gives an empty list; the store is destroyed before the file is compared,
        // so that counts as well.
        EXPECT_TRUE (openStore().userPresets.get().empty()) << name;
        store.reset();

        juce::MemoryBlock after;
        presetsFile().loadFileAsData (after);
        // Loading leaves every such file byte for byte as it was.
        EXPECT_EQ (before, after) << name;
    }

    presetsFile().deleteFile();
    EXPECT_TRUE (openStore().userPresets.get().empty()) << "missing file";
    store.reset();
    // Opening a store with no file present does not create one.
    EXPECT_FALSE (presetsFile().exists()) << "loading creates nothing";
}

// A file that could not be read is never overwritten: the first save after such a load moves
// it aside to a free name beside it, then writes the new file.
TEST_F (RhythmicPresetsTest, SavingAfterAnUnreadableLoadKeepsTheDamagedFileAside)
{
    juce::String oversized = presetsDocument ("<Preset name=\"big\" steps=\"0;0\"/>");
    oversized += juce::String::repeatedString (" ", (int) BWPresetsManager::maxFileSize);

    const std::vector<std::pair<const char*, juce::String>> damaged {
        { "unparsable", "<Presets><RhythmicPresets><Preset name=\"x\"" },
        { "doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE Presets [<!ENTITY e \"x\">]>\n"
                     "<Presets><RhythmicPresets><Preset name=\"&e;\"/></RhythmicPresets></Presets>" },
        { "over the size cap", oversized },
        { "not xml", "garbage" },
    };

    const auto folder = presetsFile().getParentDirectory();
    // Aside files from earlier cases stay in the folder, so case i must take the i-th free name:
    // the first goes to presets.xml.unreadable, the next to .1, and so on.
    const juce::StringArray asideNames { "presets.xml.unreadable", "presets.xml.unreadable.1",
                                         "presets.xml.unreadable.2", "presets.xml.unreadable.3",
                                         "presets.xml.unreadable.4" };

    for (std::size_t i = 0; i < damaged.size(); ++i)
    {
        const auto& [name, text] = damaged[i];
        writePresetsFile (text);
        juce::MemoryBlock original;
        presetsFile().loadFileAsData (original);

        auto& presets = openStore();
        presets.userPresets.set ({ makePreset ("New", 16, { { 0, 0 } }) }, BWWriteFlags::notify);
        // The first save after the failed load moves the damaged file aside before writing the new
        // one.
        presets.save();
        presets.save(); // the second save writes over the store's own file

        const auto aside = folder.getChildFile (asideNames[(int) i]);
        juce::MemoryBlock kept;
        ASSERT_TRUE (aside.loadFileAsData (kept)) << name;
        EXPECT_EQ (kept, original) << name;
        // Only one name is used per case, so the second save did not move the store's own file
        // aside.
        EXPECT_FALSE (folder.getChildFile (asideNames[(int) i + 1]).exists()) << name;
        EXPECT_EQ (savedNames(), (std::vector<juce::String> { "New" })) << name;
    }

    // Files that were read, even without presets in them, are simply replaced.
    for (const char* text : { "<Presets><Other/></Presets>", "" })
    {
        // A file with no RhythmicPresets section, or an empty one, counts as read: saving replaces
        // it and the folder's file count stays the same.
        const int files = folder.getNumberOfChildFiles (juce::File::findFiles);
        writePresetsFile (text);
        openStore().save();
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), files) << "'" << text << "'";
        EXPECT_EQ (savedNames(), std::vector<juce::String> {});
    }
}

// The message thread never copies the list (which allocates) under the lock the audio thread
// takes for its preset view: its reads do not wait for that lock at all.
TEST_F (RhythmicPresetsTest, MessageThreadReadsDoNotTakeTheAudioThreadsLock)
{
    auto& presets = openStore();
    presets.userPresets.set ({ makePreset ("A", 16, { { 0, 0 } }), makePreset ("B", 8, {}) }, BWWriteFlags::notify);

    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&] {
        // Holds the spin lock that the audio thread's preset view takes, until release is set.
        const juce::SpinLock::ScopedLockType sl (presets.userPresets.lock);
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! held)
        std::this_thread::yield();

    std::atomic<bool> done { false };
    // Copying the list, looking up user preset 19 (B) and saving must all finish while the lock
    // stays held.
    std::thread reader ([&] {
        const auto copy = presets.copyUserPresets();
        const auto b = presets.getPreset (19);
        presets.save();
        done = copy.size() == 2 && b.name == "B";
    });

    // Generous: the reads take microseconds; before, they waited for the lock forever.
    for (int i = 0; i < 500 && ! done; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    // Sampled before the lock is released, so a reader that only finished after the release still
    // fails. The loop above waits at most 500 x 10 ms = 5 s.
    const bool finishedWhileHeld = done;
    release = true;
    holder.join();
    reader.join();

    EXPECT_TRUE (finishedWhileHeld);
    EXPECT_EQ (savedNames(), (std::vector<juce::String> { "A", "B" }));
}

TEST_F (RhythmicPresetsTest, RemovingRenumbersAndSaves)
{
    auto& presets = openStore();
    presets.userPresets.set ({ makePreset ("A", 32, {}), makePreset ("B", 32, { { 0, 0 } }), makePreset ("C", 16, {}) },
                             BWWriteFlags::notify);

    // Removing user index 0 moves B and C down to 18 and 19, leaves 20 past the end, and rewrites
    // the file.
    presets.removePreset (0);

    EXPECT_EQ (presets.getPreset (18).name, "B");
    EXPECT_EQ (presets.getPreset (19).name, "C");
    EXPECT_EQ (presets.getPreset (20).name, "RANDOM");
    EXPECT_EQ (savedNames(), (std::vector<juce::String> { "B", "C" }));

    // An index outside the list changes nothing and writes nothing.
    presetsFile().deleteFile();
    // The file was deleted first, so any write by these out-of-range removals would show up as a
    // new file.
    for (int bad : { -1, 2, 100 })
        presets.removePreset (bad);

    EXPECT_EQ (presets.userPresets.get().size(), 2u);
    EXPECT_FALSE (presetsFile().exists());
}

TEST_F (RhythmicPresetsTest, SavedFilesReadBackTheSamePresets)
{
    auto& presets = openStore();
    // Saving an empty list still writes a Presets root with an empty RhythmicPresets section and
    // the CRLF declaration.
    presets.save();

    auto root = juce::parseXML (presetsFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Presets");
    ASSERT_NE (root->getChildByName ("RhythmicPresets"), nullptr);
    EXPECT_EQ (root->getChildByName ("RhythmicPresets")->getNumChildElements(), 0);
    EXPECT_TRUE (presetsFile().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const std::vector<BWRhythmicPreset> saved { makePreset ("Two onsets", 32, { { 0, 0 }, { 4, 0 } }),
                                                makePreset ("Lengths \"&<", 12, { { 1, 3 }, { 7, 64 } }) };
    presets.userPresets.set (saved, BWWriteFlags::notify);
    presets.save();

    root = juce::parseXML (presetsFile());
    ASSERT_NE (root, nullptr);
    // Steps are saved flattened as first;length pairs: (0,0),(4,0) becomes "0;0;4;0".
    EXPECT_EQ (root->getChildByName ("RhythmicPresets")->getChildElement (0)->getStringAttribute ("steps"), "0;0;4;0");

    EXPECT_EQ (openStore().userPresets.get(), saved);
}

TEST_F (RhythmicPresetsTest, FailedSaveLeavesThePreviousFileByteForByte)
{
    auto& presets = openStore();
    presets.userPresets.set ({ makePreset ("Keep me", 16, { { 0, 0 }, { 8, 0 } }) }, BWWriteFlags::notify);
    presets.save();

    juce::MemoryBlock before;
    ASSERT_TRUE (presetsFile().loadFileAsData (before));

    presets.userPresets.set ({ makePreset ("Lost", 8, {}) }, BWWriteFlags::notify);
    // Stands in for a write that stops partway through and reports failure.
    presets.writeDocument = [] (const juce::XmlElement&, juce::OutputStream& out)
    {
        out.writeText ("<Presets><Rhythm", false, false, nullptr); // the disk filled up here
        return false;
    };
    presets.save();

    juce::MemoryBlock after;
    ASSERT_TRUE (presetsFile().loadFileAsData (after));
    EXPECT_EQ (before, after);
    // The failed write leaves no .tmp file beside the target, and the earlier file is unchanged.
    EXPECT_TRUE (presetsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty())
        << "no temporary file is left behind";
    EXPECT_EQ (presets.userPresets.get().size(), 1u) << "the list in memory is kept";

    // A target that is a folder is not written either.
    const auto folderTarget = presetsFile();
    folderTarget.deleteFile();
    // The target path is now a folder; saving must leave it a folder.
    folderTarget.createDirectory();
    // Puts back a writer that writes the whole element and reports success.
    presets.writeDocument = [] (const juce::XmlElement& d, juce::OutputStream& out)
    {
        d.writeTo (out);
        return true;
    };
    presets.save();
    EXPECT_TRUE (folderTarget.isDirectory());
    folderTarget.deleteRecursively();

    // A successful save replaces the file whole.
    presets.save();
    // With the folder removed, this save succeeds and the file holds the list kept in memory.
    EXPECT_EQ (savedNames(), (std::vector<juce::String> { "Lost" }));
}

// Two instances on one data folder adding and removing rhythmic presets in turn: every edit
// of both is in the file, each instance shows the other's once it writes, and a selected
// preset stays selected where the other's edits moved it.
TEST_F (RhythmicPresetsTest, TwoInstancesEditingInTurnKeepEveryEditOfBoth)
{
    auto& a = processor->manager.rhythmicPresetsManager;
    BWProcessor secondProcessor;
    auto& b = secondProcessor.manager.rhythmicPresetsManager;

    // Each edit starts from the instance's current copy, adds one preset and saves at once.
    const auto add = [] (BWPresetsManager& instance, const char* name)
    {
        auto presets = instance.copyUserPresets();
        presets.push_back (makePreset (name, 16, { { 0, 0 } }));
        instance.storeUserPresets (std::move (presets));
        instance.save();
    };

    add (a, "A1");
    add (b, "B1");
    add (a, "A2");
    processor->manager.sequencer.rhythmicPreset.set (numBuiltInRhythmicPresets + 2, BWWriteFlags::notify); // A2
    add (b, "B2");
    b.removePreset (0); // A1, which B saw when it wrote B1
    add (a, "A3");

    // After B1 and A2 the file holds A1, B1, A2, and B2 follows. B then removes A1. A's later save
    // adds A3 while keeping B's B2 and B's removal, although A last saw A1 in the file.
    EXPECT_EQ (savedNames(), (std::vector<juce::String> { "B1", "A2", "B2", "A3" }));

    const auto names = [] (const BWPresetsManager& instance)
    {
        std::vector<juce::String> n;
        for (const auto& p : instance.userPresets.get())
            n.push_back (p.name);
        return n;
    };

    EXPECT_EQ (names (a), savedNames()) << "the last writer shows the file";
    // A2 was selected as user index 2 in A1, B1, A2; after A1's removal it is user index 1, and
    // the selection moved with it.
    EXPECT_EQ (processor->manager.sequencer.rhythmicPreset.get(), numBuiltInRhythmicPresets + 1) << "A2 stays selected";
    EXPECT_EQ (names (openStore()), savedNames());
}

TEST_F (RhythmicPresetsTest, TheStoreOwnsOneListModelThatFollowsThePresets)
{
    // A count of live models taken before this store is built, so models made by the fixture's
    // processor do not affect the check.
    const int before = BWRhythmicPresetsModel::getNumLiveInstances();

    auto& presets = openStore();
    EXPECT_EQ (BWRhythmicPresetsModel::getNumLiveInstances(), before + 1);
    ASSERT_NE (presets.listModel, nullptr);
    EXPECT_EQ (presets.listModel->getNumRows(), 0);

    presets.userPresets.set ({ makePreset ("A", 32, {}), makePreset ("B", 32, {}) }, BWWriteFlags::notify);
    EXPECT_EQ (presets.listModel->getNumRows(), 2);

    presets.removePreset (1);
    EXPECT_EQ (presets.listModel->getNumRows(), 1);

    // Destroying the store destroys its model, bringing the count back.
    store.reset();
    EXPECT_EQ (BWRhythmicPresetsModel::getNumLiveInstances(), before);
}

TEST (CollectChordStepsTest, CollectsOnsetsCoveredStepsAndTheEnd)
{
    std::set<std::uint8_t> onsets, covered;
    std::uint8_t maximum = 0;

    BWChord a;
    a.firstStep = 4;
    a.steps = 3;
    BWPresetsManager::collectChordSteps (onsets, covered, maximum, a);

    BWChord b;
    b.firstStep = 0;
    b.steps = 2;
    BWPresetsManager::collectChordSteps (onsets, covered, maximum, b);

    // Each chord adds its first step and its end (first step plus steps) as onsets, and every step
    // it spans as covered: (4,3) gives onsets 4 and 7 and covers 4 to 6; (0,2) gives 0 and 2 and
    // covers 0 and 1. The maximum is the greatest end, 7.
    EXPECT_EQ (onsets, (std::set<std::uint8_t> { 0, 2, 4, 7 }));
    EXPECT_EQ (covered, (std::set<std::uint8_t> { 0, 1, 4, 5, 6 }));
    EXPECT_EQ (maximum, 7);
}

TEST (RhythmicPresetsModelTest, TheModelLoadsTheFileWhenItIsBuilt)
{
    TemporaryDataHome home;
    const auto file = getApplicationDataFolder().getChildFile ("presets.xml");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (presetsDocument ("<Preset name=\"Saved\" steps_count=\"16\" steps=\"0;0;8;0\"/>")));

    BWProcessor processor;
    const auto& store = processor.manager.rhythmicPresetsManager;

    // The processor's own store reads presets.xml from the data folder when it is built, and its
    // first user preset is number 18.
    EXPECT_EQ (store.presetsFile, file);
    EXPECT_EQ (store.getPreset (18), makePreset ("Saved", 16, { { 0, 0 }, { 8, 0 } }));
}
} // namespace rhythmic_presets_test
