/*
 * Drives the preset list against a real library whose user folder the tests fill through the
 * fixture. A typical test writes user presets, sets the library's category and pack, sets the
 * list's search and genre, and rebuilds the rows with show. It then checks the row ids, the row
 * flags, the library's state, the library signals caught by a SignalLog, and the popups caught by
 * the fixture's recorder. Row components exist only after the tree has updated, so tests reach
 * them through component(). Actions that reach the list through the message loop are checked after
 * flushMessages or pumpUntil.
 */
#include "library_list_support.h"

#include "plugin/BWSafeFiles.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWFileNameFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <string>

namespace library_list_test
{

// The preset list over the real library: which rows it lists, stepping, opening rows, its
// bindings and every action of a row (rename, fast slot, favourite, load, tags, delete).

using namespace librarytest;

namespace
{
// Cases that need a clean library build their own ListFixture inside the loop instead.
class PresetListTest : public ::testing::Test, public ListFixture
{
};

// Counts the deliveries of one library signal.
struct SignalLog : BWListener
{
    // Each vector records one signal's deliveries in order. Tests create the log after their
    // setup, so setup signals are not counted.
    std::vector<juce::String> current;
    std::vector<std::pair<juce::String, int>> slots;
    std::vector<juce::String> opened;
    int favourites = 0;

    explicit SignalLog (BWPresetManager& library)
    {
        bind (library.currentPresetChanged, [this] (juce::String id) { current.push_back (id); });
        bind (library.fastSlotsChanged, [this] (juce::String id, int slot) { slots.push_back ({ id, slot }); });
        bind (library.openedPresetChanged, [this] (juce::String id) { opened.push_back (id); });
        bind (library.favouritesChanged, [this] { ++favourites; });
    }
};

// Chooses an item as a user would: the box tells its owner from the message loop.
void choose (juce::ComboBox& box, int id)
{
    // Sent with notification. The box tells its owner from the message loop, so the flush is what
    // makes the change land.
    box.setSelectedId (id);
    uitest::flushMessages();
}

// Factory ids start with "F" and user ids with "U".
std::vector<juce::String> withPrefix (const std::vector<juce::String>& ids, const char* prefix)
{
    std::vector<juce::String> result;
    for (const auto& id : ids)
        if (id.startsWith (prefix))
            result.push_back (id);
    return result;
}
} // namespace

//==============================================================================
// Which rows a category, a search text and a genre give, in order.
TEST_F (PresetListTest, ListsTheCategoryNarrowedBySearchAndGenre)
{
    // The tags go in as t0, t1 and t2. The genre cases show the filter matches a genre in any of
    // the three: Funky carries 29 in t1 and Lead carries it in t2.
    writeUser ("Bass 10");
    writeUser ("Bass 2", 42);
    writeUser ("Funky", 0, 29);
    writeUser ("Lead", 0, 0, 29);
    // Unreadable as presets: each carries genre 29 and must still be left out by the filter.
    library.userFolder.getChildFile ("Broken.bwp").replaceWithText ("<Other t0=\"29\"/>");
    // Files with a wrong root tag, a document type with an entity, and a body over a megabyte are
    // still listed as user rows, as the users list below shows.
    library.userFolder.getChildFile ("Doctype.bwp")
        .replaceWithText ("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"29\">]><" + presetTag + " t0=\"29\"/>");
    library.userFolder.getChildFile ("Huge.bwp")
        .replaceWithText ("<" + presetTag + " t0=\"29\"><!--" + juce::String::repeatedString ("x", 1100 * 1024) + "--></"
                          + presetTag + ">");
    library.scanUserPresets();

    library.favouriteIds = { "UBass 2", "FJazz Progression 01 - D" };
    library.smartIds = { "ULead" };
    auto pack = std::make_unique<BWPresetManager::Pack>();
    pack->name = "Mine";
    pack->presetIds = { "UFunky", "UBass 10" };
    library.packs.push_back (std::move (pack));

    // Natural order: "Bass 2" comes before "Bass 10".
    const std::vector<juce::String> users { "UBass 2", "UBass 10", "UBroken", "UDoctype", "UFunky", "UHuge", "ULead" };

    struct Case
    {
        int category, packIndex;
        const char* search;
        int genre;
        std::function<void (const std::vector<juce::String>&)> check;
    };

    // Builds a check that compares the whole list of ids.
    const auto exactly = [] (std::vector<juce::String> expected) {
        return [expected] (const std::vector<juce::String>& ids) { EXPECT_EQ (ids, expected); };
    };

    // Categories as the cases show them: 0 is all presets, with factory first and FINIT leading,
    // then users. 1 is factory only, 2 user, 3 favourites, 4 the smart list, and 5 the pack at
    // packIndex. Index -1 or 1 finds no pack here and lists nothing, and category 6 lists nothing.
    const Case cases[] = {
        { 0, -1, "", 0,
          [&] (const std::vector<juce::String>& ids) {
              ASSERT_EQ (ids.size(), library.factoryIds.size() + users.size());
              EXPECT_EQ (ids.front(), "FINIT");
              EXPECT_EQ (withPrefix (ids, "F").size(), library.factoryIds.size());
              EXPECT_EQ (std::vector<juce::String> (ids.end() - (long) users.size(), ids.end()), users);
          } },
        { 1, -1, "", 0, [&] (const std::vector<juce::String>& ids) { EXPECT_EQ (ids.size(), (size_t) 152); EXPECT_EQ (withPrefix (ids, "F").size(), (size_t) 152); } },
        { 2, -1, "", 0, exactly (users) },
        { 3, -1, "", 0, exactly ({ "FJazz Progression 01 - D", "UBass 2" }) },
        { 4, -1, "", 0, exactly ({ "ULead" }) },
        { 5, 0, "", 0, exactly ({ "UBass 10", "UFunky" }) },
        { 5, -1, "", 0, exactly ({}) },
        { 5, 1, "", 0, exactly ({}) },
        { 6, -1, "", 0, exactly ({}) },
        // The search matches the shown name, so "u" is not every user preset.
        { 2, -1, "u", 0, exactly ({ "UFunky", "UHuge" }) },
        { 0, -1, "U", 0,
          [] (const std::vector<juce::String>& ids) {
              // The search ignores case and the "U" or "F" prefix; the 28 are these factory names
              // plus Funky and Huge.
              EXPECT_EQ (ids.size(), (size_t) 28); // 26 factory names hold a "u"
              for (const auto& id : ids)
                  EXPECT_TRUE (id.substring (1).containsIgnoreCase ("u")) << id;
          } },
        { 2, -1, "", 29, exactly ({ "UFunky", "ULead" }) },
        { 0, -1, "", 42,
          [] (const std::vector<juce::String>& ids) {
              EXPECT_EQ (ids.size(), (size_t) 17); // ten jazz and six lo-fi factory presets, one user
              EXPECT_EQ (ids.back(), "UBass 2");
          } },
        { 1, -1, "jazz", 42, [] (const std::vector<juce::String>& ids) { EXPECT_EQ (ids.size(), (size_t) 10); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.category) + " pack " + juce::String (c.packIndex) + " search '" + c.search
                      + "' genre " + juce::String (c.genre));
        // The filters are set before show, because show is what rebuilds the rows.
        list.searchText = c.search;
        list.genreFilter = (std::uint8_t) c.genre;
        show (c.category, c.packIndex);
        c.check (ids());
    }

    list.searchText = {};
    list.genreFilter = 0;
    show (3);
    // In the favourites view every row is flagged as a favourite, both factory and user.
    for (auto* row : list.getRows())
        EXPECT_TRUE (row->isFavourite) << row->id;
}

//==============================================================================
TEST_F (PresetListTest, ArrowsStepThroughTheRowsWrappingAround)
{
    for (auto name : { "A", "B", "C" })
        writeUser (name);

    show (2);
    // Created after the setup, so writing and listing the presets are not logged.
    SignalLog log (library);

    struct Case
    {
        const char* search;
        const char* loaded;
        int delta;
        const char* expected;
    };

    // The step moves from the loaded preset's row, not from a selection, and wraps at both ends. A
    // single row loads itself again. A loaded preset that is not listed sends either direction to
    // the first row.
    const Case cases[] = {
        { "", "UC", 1, "UA" },       // last row, +1: the first
        { "", "UA", -1, "UC" },      // first row, -1: the last
        { "", "UB", 1, "UC" },
        { "", "UB", -1, "UA" },
        { "B", "UB", 1, "UB" },      // a single row loads itself again
        { "B", "UB", -1, "UB" },
        { "", "FINIT", 1, "UA" },    // the loaded preset is not listed: the first row
        { "", "FINIT", -1, "UA" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.search) + " " + c.loaded + " " + juce::String (c.delta));
        list.searchText = c.search;
        list.refresh (false);
        library.loadPreset (c.loaded, 0);
        // Cleared after the load, so only the stepping's own load is counted.
        log.current.clear();

        list.selectRelative ((std::int8_t) c.delta);

        EXPECT_EQ (library.currentPresetId, c.expected);
        EXPECT_EQ (log.current, std::vector<juce::String> { c.expected });
        for (auto* row : list.getRows())
        {
            EXPECT_FALSE (row->isSelected()) << row->id; // stepping selects nothing
            // Only the newly loaded row carries the loaded flag.
            EXPECT_EQ (row->isLoaded, row->id == c.expected) << row->id;
        }
    }

    // No rows: nothing is loaded.
    show (6);
    // Category 6 lists nothing, so stepping must load nothing in either direction.
    log.current.clear();
    list.selectRelative (1);
    list.selectRelative (-1);
    EXPECT_TRUE (log.current.empty());
}

//==============================================================================
TEST_F (PresetListTest, OpeningARowClosesTheOtherBothAnimatingAndPublishesItsTags)
{
    writeUser ("A", 1, 2, 3);
    writeUser ("B", 300, -1, 68); // out-of-range tags read as none
    show (2);
    SignalLog log (library);

    auto& a = row ("UA");
    auto& b = row ("UB");
    // A closed row is 43 high.
    EXPECT_EQ (a.getItemHeight(), 43);

    // Opening publishes the opened id and tags at once, before the height animation has started.
    a.setOpen (true);
    EXPECT_EQ (library.openedPresetId, "UA");
    EXPECT_EQ (library.openedPresetTags, (BWPresetManager::Tags { 1, 2, 3 }));

    // Each timer tick grows the row: 43, 75, 106, 138. The timer then stops.
    for (int expected : { 75, 106, 138 })
    {
        ASSERT_TRUE (a.isTimerRunning());
        uitest::fireTimer (a);
        EXPECT_EQ (a.getItemHeight(), expected);
    }
    EXPECT_FALSE (a.isTimerRunning());

    // Opening B closes A. Both animate on the same ticks, and A's closing heights are the opening
    // ones in reverse.
    b.setOpen (true);
    EXPECT_FALSE (a.isOpen());
    EXPECT_EQ (log.opened, (std::vector<juce::String> { "UA", "UB" }));
    // Tag 300 and tag -1 from the file are published as 0; 68 is kept.
    EXPECT_EQ (library.openedPresetTags, (BWPresetManager::Tags { 0, 0, 68 }));

    const int closing[] = { 106, 75, 43 }, opening[] = { 75, 106, 138 };
    for (int tick = 0; tick < 3; ++tick)
    {
        uitest::fireTimer (a);
        uitest::fireTimer (b);
        EXPECT_EQ (a.getItemHeight(), closing[tick]);
        EXPECT_EQ (b.getItemHeight(), opening[tick]);
    }
    EXPECT_FALSE (a.isTimerRunning());
    EXPECT_FALSE (b.isTimerRunning());
}

TEST_F (PresetListTest, RefreshKeepsOrDropsTheOpenSelectedRow)
{
    // Thirty rows, so the list is tall enough to scroll to 300.
    for (int i = 0; i < 30; ++i)
        writeUser ("Preset " + juce::String (i));
    show (2);

    auto& r = row ("UPreset 20");
    r.setSelected (true, true);
    r.setOpen (true);
    list.getViewport()->setViewPosition (0, 300);
    uitest::flushMessages();

    // refresh (true) builds new row objects, so the address differs. It carries over the selected,
    // open row at full height without a running animation, and keeps the scroll position.
    list.refresh (true);
    auto& kept = row ("UPreset 20");
    EXPECT_NE (&kept, &r);
    EXPECT_TRUE (kept.isSelected());
    EXPECT_TRUE (kept.isOpen());
    EXPECT_EQ (kept.getItemHeight(), 138); // at once, no animation
    EXPECT_FALSE (kept.isTimerRunning());
    EXPECT_EQ (list.getViewport()->getViewPositionY(), 300);

    // refresh (false) drops every open and selected state.
    list.refresh (false);
    for (auto* each : list.getRows())
    {
        EXPECT_FALSE (each->isOpen()) << each->id;
        EXPECT_FALSE (each->isSelected()) << each->id;
        EXPECT_EQ (each->getItemHeight(), 43);
    }
}

TEST_F (PresetListTest, OpeningAPresetThatCannotBeReadReportsItAndOpensAllTheSame)
{
    writeUser ("Gone", 4, 4, 4);
    writeUser ("Kept", 5, 6, 7);
    show (2);
    row ("UKept").setOpen (true);
    // The file goes after listing, so the row exists but its preset can no longer be read.
    library.userFolder.getChildFile ("Gone.bwp").deleteFile();

    auto& gone = row ("UGone");
    // The row still opens. The popup names the preset without its prefix, and the opened id and
    // tags stay those of the row opened before.
    gone.setOpen (true);

    EXPECT_TRUE (gone.isOpen());
    ASSERT_EQ (recorder.popups.size(), (size_t) 1);
    EXPECT_EQ (recorder.popups[0].type, BWPopupType::presetLoadFailed);
    EXPECT_EQ (recorder.popups[0].text, "Gone");
    EXPECT_EQ (library.openedPresetId, "UKept");
    EXPECT_EQ (library.openedPresetTags, (BWPresetManager::Tags { 5, 6, 7 }));

    // Loading it raises the library's own report; deleting it still works.
    library.loadPreset ("UGone", 0);
    // Loading the unreadable preset raises a second popup, from the library itself.
    EXPECT_EQ (recorder.popups.size(), (size_t) 2);
}

//==============================================================================
TEST_F (PresetListTest, BindingsRefreshTheirCategoriesOnly)
{
    // B is loaded; the selectionChanged binding then shows category 2 with B's row selected.
    writeUser ("A");
    writeUser ("B");
    library.loadPreset ("UB", 0);

    library.category = 2;
    library.selectionChanged.emit();
    EXPECT_EQ (ids(), (std::vector<juce::String> { "UA", "UB" }));
    EXPECT_TRUE (row ("UB").isSelected());
    EXPECT_FALSE (row ("UA").isSelected());

    struct Case
    {
        int category;
        BWGenericSignal<>* signal;
        bool refreshes;
    };

    // favouritesChanged rebuilds only the favourites view (3) and smartListChanged only the smart
    // view (4). A rebuilt row is a new object that keeps its selection and open state; otherwise
    // the same object stays.
    const Case cases[] = {
        { 3, &library.favouritesChanged, true },
        { 2, &library.favouritesChanged, false },
        { 4, &library.smartListChanged, true },
        { 3, &library.smartListChanged, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.category);
        // Reset for each case, so both presets are listed in the favourites and smart views.
        library.favouriteIds = { "UA", "UB" };
        library.smartIds = { "UA", "UB" };
        show (c.category);
        auto* before = &row ("UB");
        before->setSelected (true, true);
        before->setOpen (true);

        c.signal->emit();
        uitest::flushMessages();

        auto* after = list.findRow ("UB");
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (after != before, c.refreshes);
        EXPECT_TRUE (after->isSelected());
        EXPECT_TRUE (after->isOpen());
    }
}

//==============================================================================
TEST_F (PresetListTest, RenameTable)
{
    // Each case runs on its own fixture holding Bass 10 and Zed, and renames Zed.
    struct Case
    {
        const char* name;
        const char* typed;
        std::function<void (ListFixture&)> before;
        std::function<void (ListFixture&)> check;
    };

    // A refusal is exactly one popup of the given type naming the typed text, with Zed's file and
    // id left in place.
    const auto refused = [] (BWPopupType type, const char* text) {
        return [type, text] (ListFixture& f) {
            ASSERT_EQ (f.recorder.popups.size(), (size_t) 1);
            EXPECT_EQ (f.recorder.popups[0].type, type);
            EXPECT_EQ (f.recorder.popups[0].text, text);
            EXPECT_TRUE (f.library.userFolder.getChildFile ("Zed.bwp").existsAsFile());
            EXPECT_EQ (f.library.userIds.count ("UZed"), (size_t) 1);
        };
    };

    // Cases: a plain rename renames the file and re-sorts. The same name does nothing. Factory
    // names, INIT and user names are refused, ignoring case. A change of letter case alone is
    // allowed. A file already on disk under the new name refuses the rename and keeps its bytes. A
    // blank name changes nothing and puts the old name back in the editor. A 300-character name
    // fails as a save.
    const Case cases[] = {
        { "plain rename re-sorts naturally", "Bass 2", nullptr,
          [] (ListFixture& f) {
              EXPECT_TRUE (f.recorder.popups.empty());
              EXPECT_FALSE (f.library.userFolder.getChildFile ("Zed.bwp").exists());
              EXPECT_TRUE (f.library.userFolder.getChildFile ("Bass 2.bwp").existsAsFile());
              EXPECT_EQ (f.ids(), (std::vector<juce::String> { "UBass 2", "UBass 10" }));
              EXPECT_EQ (f.library.userIds, (BWPresetIdSet { "UBass 2", "UBass 10" }));
          } },
        { "same name", "Zed", nullptr,
          [] (ListFixture& f) {
              EXPECT_TRUE (f.recorder.popups.empty());
              EXPECT_TRUE (f.library.userFolder.getChildFile ("Zed.bwp").existsAsFile());
          } },
        { "factory name", "Jazz Progression 01 - D", nullptr, refused (BWPopupType::presetExists, "Jazz Progression 01 - D") },
        { "INIT", "INIT", nullptr, refused (BWPopupType::presetExists, "INIT") },
        { "user name", "Bass 10", nullptr, refused (BWPopupType::presetExists, "Bass 10") },
        { "user name in other case", "bASS 10", nullptr, refused (BWPopupType::presetExists, "bASS 10") },
        { "only the letter case changed", "zED", nullptr,
          [] (ListFixture& f) {
              EXPECT_TRUE (f.recorder.popups.empty());
              EXPECT_TRUE (f.library.userFolder.getChildFile ("zED.bwp").existsAsFile());
              EXPECT_FALSE (f.library.userFolder.getChildFile ("Zed.bwp").exists()) << "the old file is not left behind";
              const std::vector<juce::String> users (f.library.userIds.begin(), f.library.userIds.end());
              EXPECT_EQ (users, (std::vector<juce::String> { "UBass 10", "UzED" }));
              EXPECT_EQ (f.ids(), users);
          } },
        { "only the letter case, over an unlisted file of that spelling", "zED",
          [] (ListFixture& f) { f.library.userFolder.getChildFile ("zED.bwp").replaceWithText ("its own bytes"); },
          [&] (ListFixture& f) {
              // The refusal check runs first, then the check that the unlisted file's bytes are
              // untouched.
              refused (BWPopupType::presetExists, "zED") (f);
              EXPECT_EQ (f.library.userFolder.getChildFile ("zED.bwp").loadFileAsString(), "its own bytes");
          } },
        { "blank", "   ", nullptr,
          [] (ListFixture& f) {
              EXPECT_TRUE (f.recorder.popups.empty());
              EXPECT_TRUE (f.library.userFolder.getChildFile ("Zed.bwp").existsAsFile());
              EXPECT_EQ (f.library.userIds, (BWPresetIdSet { "UBass 10", "UZed" }));
              auto* c = f.component ("UZed");
              ASSERT_NE (c, nullptr);
              EXPECT_EQ (c->nameEditor.getText(), "Zed");
          } },
        { "a file the sets do not know", "Ghost",
          [] (ListFixture& f) { f.library.userFolder.getChildFile ("Ghost.bwp").replaceWithText ("ghost's own bytes"); },
          [&] (ListFixture& f) {
              refused (BWPopupType::presetExists, "Ghost") (f);
              EXPECT_EQ (f.library.userFolder.getChildFile ("Ghost.bwp").loadFileAsString(), "ghost's own bytes");
              EXPECT_EQ (f.library.userFolder.getChildFile ("Zed.bwp").loadFileAsString(), presetText (0, 0, 0));
          } },
        { "too long for a file", nullptr, nullptr,
          [&] (ListFixture& f) { refused (BWPopupType::presetSaveFailed, juce::String::repeatedString ("n", 300).toRawUTF8()) (f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ListFixture f;
        f.writeUser ("Bass 10");
        f.writeUser ("Zed");
        f.show (2);
        if (c.before)
            c.before (f);

        // component() scrolls the row into view and flushes, so its editor exists.
        auto* component = f.component ("UZed");
        ASSERT_NE (component, nullptr);
        component->beginRename();
        EXPECT_TRUE (component->nameEditor.isVisible());
        // A null typed text stands for 300 "n" characters.
        component->nameEditor.setText (c.typed != nullptr ? juce::String (c.typed) : juce::String::repeatedString ("n", 300));
        component->commitRename();
        // Committing hides the editor in every case, whether the rename was refused or not.
        EXPECT_FALSE (component->nameEditor.isVisible());
        c.check (f);
    }
}

// Every place of the preset follows a rename, also in the library file as read again (as at
// the next start); a rename of the letter case alone as well, although the sets compare names
// without case and the file system does not.
TEST_F (PresetListTest, RenamingCarriesEveryPlaceOfThePreset)
{
    // The second pair changes only the letter case, which the id sets would take as equal.
    const std::pair<const char*, const char*> renames[] = { { "Old", "New" }, { "bass line", "Bass Line" } };

    for (const auto& [from, to] : renames)
    {
        SCOPED_TRACE (to);
        ListFixture f;
        const auto oldId = "U" + juce::String (from);
        const auto newId = "U" + juce::String (to);
        f.writeUser (from, 3, 0, 0);
        f.writeUser ("Other");
        // The old id is put in every place first: loaded, favourite, smart, fast slot 3 and a
        // pack. It is saved and settled, so the library file holds it too.
        f.library.loadPreset (oldId, 0);
        f.library.favouriteIds = { oldId };
        f.library.smartIds = { oldId };
        f.library.fastSlots[3] = oldId;
        auto pack = std::make_unique<BWPresetManager::Pack>();
        pack->name = "P";
        pack->presetIds = { oldId, "UOther" };
        f.library.packs.push_back (std::move (pack));
        f.library.saveContent();
        f.settleLibrary();
        f.show (2);
        f.row (oldId).setOpen (true);
        SignalLog log (f.library);

        auto* c = f.component (oldId);
        ASSERT_NE (c, nullptr);
        c->beginRename();
        c->nameEditor.setText (to);
        c->commitRename();
        f.settleLibrary();

        EXPECT_TRUE (f.recorder.popups.empty());
        EXPECT_TRUE (f.library.userFolder.getChildFile (juce::String (to) + ".bwp").existsAsFile());
        EXPECT_FALSE (f.library.userFolder.getChildFile (juce::String (from) + ".bwp").exists()) << "the old file is not left behind";
        EXPECT_EQ (f.library.currentPresetId, newId);
        EXPECT_EQ (log.current, std::vector<juce::String> { newId });
        EXPECT_EQ (f.library.openedPresetId, newId);
        EXPECT_EQ (f.row (newId).isLoaded, true);
        EXPECT_EQ (f.library.readPresetTags (newId), (BWPresetManager::Tags { 3, 0, 0 }));

        // Spelled exactly so: the sets' own comparison would take either spelling.
        const auto spelled = [] (const BWPresetIdSet& ids) { return std::vector<juce::String> (ids.begin(), ids.end()); };
        const std::vector<juce::String> renamed { newId };
        const std::vector<juce::String> withOther { newId, "UOther" };

        // The first pass checks the state in memory. loadLibrary then reads the file, and the
        // second pass checks what was saved.
        for (const char* when : { "in memory", "read again from the file" })
        {
            SCOPED_TRACE (when);
            EXPECT_EQ (spelled (f.library.userIds), withOther);
            EXPECT_EQ (spelled (f.library.favouriteIds), renamed);
            EXPECT_EQ (spelled (f.library.smartIds), renamed);
            EXPECT_EQ (f.library.fastSlots[3], newId);
            ASSERT_EQ (f.library.packs.size(), 1u);
            EXPECT_EQ (spelled (f.library.packs[0]->presetIds), withOther);

            f.library.loadLibrary();
        }

        // The saved text holds only the new spelling; the check is case-sensitive, so it catches a
        // case-only rename too.
        const auto saved = f.libraryFileText();
        EXPECT_TRUE (saved.contains (newId));
        EXPECT_FALSE (saved.contains (oldId));
    }
}

TEST_F (PresetListTest, RenamingUnderASearchRefreshesLaterKeepingTheRowSelected)
{
    writeUser ("Alpha");
    writeUser ("Beta");
    list.searchText = "a";
    show (2);

    // With search "a", Beta is listed and Gamma would be as well.
    auto* c = component ("UBeta");
    ASSERT_NE (c, nullptr);
    c->beginRename();
    c->nameEditor.setText ("Gamma");
    c->commitRename();
    auto* renamed = list.findRow ("UGamma");
    // The rebuild comes later from the message loop. The wait ends once findRow returns a
    // different row object for the new id.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return list.findRow ("UGamma") != renamed; }));

    EXPECT_EQ (ids(), (std::vector<juce::String> { "UAlpha", "UGamma" }));
    EXPECT_TRUE (row ("UGamma").isSelected());
}

TEST_F (PresetListTest, TheRenameFieldDropsSeparatorsAndDots)
{
    writeUser ("Zed");
    show (2);
    // The editor filters typed text: slashes, backslashes, colons and dots are dropped, while
    // spaces and parentheses stay.
    auto* c = component ("UZed");
    ASSERT_NE (c, nullptr);
    c->beginRename();
    c->nameEditor.setText ({});
    c->nameEditor.insertTextAtCaret ("a/b\\c:d.e (f)");
    EXPECT_EQ (c->nameEditor.getText(), "abcde (f)");
}

//==============================================================================
TEST_F (PresetListTest, FastSlotBoxMovesTheSlotBetweenPresets)
{
    // Box ids are the slot plus 2: id 1 is "-", and id 6 is slot 4, shown as "5".
    writeUser ("A");
    writeUser ("B");
    library.fastSlots[4] = "UB";
    show (2);
    auto* a = component ("UA");
    auto* b = component ("UB");
    ASSERT_TRUE (a != nullptr && b != nullptr);
    EXPECT_EQ (a->fastSlotBox.getText(), "-");
    EXPECT_EQ (b->fastSlotBox.getText(), "5");

    for (const char* current : { "UA", "UB" })
    {
        SCOPED_TRACE (current);
        library.fastSlots = {};
        library.fastSlots[4] = "UB";
        // Silent resets, so the choice below reads as a change to each box.
        b->fastSlotBox.setSelectedId (6, juce::dontSendNotification);
        a->fastSlotBox.setSelectedId (1, juce::dontSendNotification);
        library.loadPreset (current, 0);
        // currentFastSlot is the loaded preset's slot, or -1 when it holds none.
        EXPECT_EQ (library.currentFastSlot, juce::String (current) == "UB" ? 4 : -1);
        SignalLog log (library);

        choose (a->fastSlotBox, 6); // "5"

        // Moving the slot first frees it from B, then gives it to A, and the boxes show the
        // change.
        EXPECT_EQ (log.slots, (std::vector<std::pair<juce::String, int>> { { "UB", -1 }, { "UA", 4 } }));
        EXPECT_EQ (library.fastSlots[4], "UA");
        EXPECT_EQ (a->fastSlotBox.getText(), "5");
        EXPECT_EQ (b->fastSlotBox.getText(), "-");
        EXPECT_EQ (library.currentFastSlot, juce::String (current) == "UA" ? 4 : -1);
        EXPECT_TRUE (libraryFileText().contains ("UA"));
    }

    // "-" frees the slot; the current preset's slot follows.
    library.fastSlots = {};
    // Slot 3 is box id 5.
    library.fastSlots[3] = "UA";
    library.loadPreset ("UA", 0);
    EXPECT_EQ (library.currentFastSlot, 3);
    a->fastSlotBox.setSelectedId (5, juce::dontSendNotification);
    choose (a->fastSlotBox, 1);
    EXPECT_TRUE (library.fastSlots[3].isEmpty());
    EXPECT_EQ (library.currentFastSlot, -1);

    // The slot it already holds: nothing.
    library.fastSlots[3] = "UA";
    SignalLog log (library);
    // Box id 1 is set silently so the choice below is a change for the box, yet the library sends
    // nothing because A already holds slot 3.
    a->fastSlotBox.setSelectedId (1, juce::dontSendNotification);
    choose (a->fastSlotBox, 5);
    EXPECT_TRUE (log.slots.empty());
}

TEST_F (PresetListTest, FavouriteAndLoadButtons)
{
    writeUser ("A");
    writeUser ("B");
    show (2);
    auto* a = component ("UA");
    ASSERT_NE (a, nullptr);
    SignalLog log (library);

    // The click goes through the message loop; it toggles the favourite, emits once, selects the
    // row and saves.
    a->favouriteButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (library.favouriteIds, BWPresetIdSet { "UA" });
    EXPECT_EQ (log.favourites, 1);
    EXPECT_TRUE (row ("UA").isSelected());
    EXPECT_TRUE (libraryFileText().contains ("UA"));

    // Both load buttons load this row's preset; the number only labels the trace.
    for (auto [button, mode] : { std::pair { &a->loadSequencerButton, 1 }, std::pair { &a->loadPadsButton, 2 } })
    {
        SCOPED_TRACE (mode);
        library.loadPreset ("FINIT", 0);
        log.current.clear();
        button->triggerClick();
        uitest::flushMessages();
        EXPECT_EQ (library.currentPresetId, "UA");
        EXPECT_EQ (log.current, std::vector<juce::String> { "UA" });
    }

    int loadedCalls = 0;
    list.onPresetLoaded = [&] { ++loadedCalls; };
    auto* b = component ("UB");
    ASSERT_NE (b, nullptr);
    // A double-click on the row loads it and calls onPresetLoaded once.
    uitest::DirectMouse (*b).doubleClick ({ 60.0f, 20.0f });
    EXPECT_EQ (library.currentPresetId, "UB");
    EXPECT_EQ (loadedCalls, 1);

    // Un-favouring in the favourites rebuilds the list once the click has returned.
    show (3);
    // The component is looked up again because show (3) rebuilt the rows.
    a = component ("UA");
    ASSERT_NE (a, nullptr);
    a->favouriteButton.triggerClick();
    // The rebuild happens only once the click has returned, so the test waits for it.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ids().empty(); }));
    EXPECT_TRUE (library.favouriteIds.empty());
}

//==============================================================================
TEST_F (PresetListTest, TagBoxesRewriteTheFileAndFollowTheOpenedPreset)
{
    // Besides the three tags, the file has an extra attribute and a child element that a tag
    // change must keep.
    const auto file = library.userFolder.getChildFile ("A.bwp");
    file.replaceWithText ("<" + presetTag + " t0=\"1\" t1=\"2\" t2=\"3\" extra=\"kept\"><Child a=\"1\"/></" + presetTag + ">");
    library.scanUserPresets();
    library.loadPreset ("UA", 0);
    show (2);
    row ("UA").setOpen (true);
    auto* c = component ("UA");
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->tagBoxes[1].getText(), "Ambient");

    SignalLog log (library);
    // Box id 43 stores tag 42, so ids are tags plus 1. The file is rewritten with only t1 changed,
    // its extras kept and its CRLF line ends kept. Opened and current tags both follow, since A is
    // opened and loaded.
    choose (c->tagBoxes[1], 43); // "Jazz"

    auto doc = juce::parseXML (file);
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getIntAttribute ("t0"), 1);
    EXPECT_EQ (doc->getIntAttribute ("t1"), 42);
    EXPECT_EQ (doc->getIntAttribute ("t2"), 3);
    EXPECT_EQ (doc->getStringAttribute ("extra"), "kept");
    EXPECT_NE (doc->getChildByName ("Child"), nullptr);
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));
    EXPECT_EQ (library.openedPresetTags, (BWPresetManager::Tags { 1, 42, 3 }));
    EXPECT_EQ (log.opened, std::vector<juce::String> { "UA" });
    EXPECT_EQ (library.currentTags, (BWPresetManager::Tags { 1, 42, 3 }));

    // A failed write changes nothing.
    const auto before = file.loadFileAsString();
    // A write hook that refuses every file; it is cleared straight after the choice.
    BWSafeFiles::setWriteFailureForTests ([] (const juce::File&) { return true; });
    choose (c->tagBoxes[2], 5);
    BWSafeFiles::setWriteFailureForTests (nullptr);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (library.openedPresetTags, (BWPresetManager::Tags { 1, 42, 3 }));

    // A row re-created open shows empty boxes: setting one keeps the file's other tags.
    list.refresh (true);
    // After refresh (true) the open row is a new component.
    c = component ("UA");
    ASSERT_NE (c, nullptr);
    // Empty boxes set silently; choosing id 10 writes tag 9 and keeps t1 and t2 as the file holds
    // them.
    c->tagBoxes[0].setSelectedId (0, juce::dontSendNotification);
    c->tagBoxes[1].setSelectedId (0, juce::dontSendNotification);
    c->tagBoxes[2].setSelectedId (0, juce::dontSendNotification);
    choose (c->tagBoxes[0], 10); // "Bluegrass"
    EXPECT_EQ (library.readPresetTags ("UA"), (BWPresetManager::Tags { 9, 42, 3 }));
}

TEST_F (PresetListTest, TagBoxesAreOffOnFactoryRowsAndAFilteredRowLeavesAtOnce)
{
    writeUser ("A", 29);
    writeUser ("B", 29);
    show (0);
    // On a factory row the tag boxes are disabled and the delete and rename buttons are hidden.
    auto* factory = component ("FINIT");
    ASSERT_NE (factory, nullptr);
    for (auto& box : factory->tagBoxes)
        EXPECT_FALSE (box.isEnabled());
    EXPECT_FALSE (factory->deleteButton.isShowing());
    EXPECT_FALSE (factory->renameButton.isShowing());

    list.genreFilter = 29;
    show (2);
    ASSERT_EQ (ids(), (std::vector<juce::String> { "UA", "UB" }));
    auto* a = component ("UA");
    ASSERT_NE (a, nullptr);
    // Tag 1 (id 2) takes A out of genre 29, and the list drops it on a later refresh.
    choose (a->tagBoxes[0], 2);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ids() == std::vector<juce::String> { "UB" }; }));
}

// A genre chosen that could not be written: the boxes go back to what the file holds (no
// genre when the file is gone), never showing a tag that is not stored.
TEST_F (PresetListTest, ATagThatCouldNotBeWrittenLeavesTheBoxesShowingTheStoredTags)
{
    // Tags 1, 2, 3 show as "Afro", "Ambient", "Americana"; with the file gone the boxes show
    // nothing.
    struct Case
    {
        const char* name;
        bool removeFile;
        std::array<juce::String, 3> shown;
    };

    const Case cases[] = {
        { "write refused", false, { "Afro", "Ambient", "Americana" } },
        { "file gone", true, { "", "", "" } },
    };

    // Clears the write hook even when an assertion leaves the test early.
    struct FailureReset
    {
        ~FailureReset() { BWSafeFiles::setWriteFailureForTests (nullptr); }
    } reset;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // writeUser writes the file again in each case, so the second case starts from an existing
        // file.
        const auto file = writeUser ("A", 1, 2, 3);
        show (2);
        openFully ("UA");
        auto* row = component ("UA");
        ASSERT_NE (row, nullptr);
        ASSERT_EQ (row->tagBoxes[1].getText(), "Ambient");

        const auto before = file.loadFileAsString();
        BWSafeFiles::setWriteFailureForTests ([] (const juce::File&) { return true; });
        if (c.removeFile)
        {
            ASSERT_TRUE (file.deleteFile());
        }

        // The write fails; the boxes go back to the stored tags and no popup is raised.
        choose (row->tagBoxes[1], 43); // "Jazz"
        BWSafeFiles::setWriteFailureForTests (nullptr);

        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (row->tagBoxes[k].getText(), c.shown[k]) << k;
        EXPECT_EQ (file.existsAsFile() ? file.loadFileAsString() : juce::String(), c.removeFile ? juce::String() : before);
        EXPECT_TRUE (recorder.popups.empty()) << "nothing reported for a tag";
    }
}

// "Yes" to deleting a preset whose file stays: the row stays listed with its places, and the
// failed-delete popup names it. (Tests may run as root, whom permissions do not stop: a
// folder in the file's place is what cannot be deleted here.)
TEST_F (PresetListTest, APresetWhoseFileCannotBeDeletedStaysListedAndSaysSo)
{
    const auto file = writeUser ("Stuck");
    writeUser ("Other");
    library.favouriteIds = { "UStuck" };
    show (2);
    auto* c = component ("UStuck");
    ASSERT_NE (c, nullptr);

    // A folder with a child now stands where the file was, so the delete fails even for a user
    // whom permissions would not stop.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("inside").create().wasOk());
    c->deleteButton.triggerClick();
    uitest::flushMessages();
    ASSERT_EQ (recorder.popups.size(), 1u);
    // Answer 1 is "yes".
    recorder.popups[0].answer (1);
    uitest::flushMessages();

    ASSERT_EQ (recorder.popups.size(), 2u);
    EXPECT_EQ (recorder.popups[1].type, BWPopupType::presetDeleteFailed);
    EXPECT_EQ (recorder.popups[1].text, "Stuck");
    EXPECT_TRUE (file.isDirectory());
    // The row stays listed and its favourite entry is kept.
    EXPECT_EQ (ids(), (std::vector<juce::String> { "UOther", "UStuck" }));
    EXPECT_EQ (library.favouriteIds.count ("UStuck"), 1u);
}

//==============================================================================
TEST_F (PresetListTest, DeleteAsksThenRemovesFromThePackOrEverywhere)
{
    struct Case
    {
        const char* name;
        int category;
        int answer;
        bool fileKept, inPack, inSets;
    };

    // In a pack view "yes" removes the preset only from the pack, keeping the file and every set.
    // Elsewhere "yes" deletes the file and the ids in the sets and the fast slot. "No" (0) keeps
    // everything.
    const Case cases[] = {
        { "yes in a pack view", 5, 1, true, false, true },
        { "yes elsewhere", 2, 1, false, false, false },
        { "no", 2, 0, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ListFixture f;
        const auto file = f.writeUser ("Doomed");
        f.writeUser ("Other");
        f.library.favouriteIds = { "UDoomed" };
        f.library.fastSlots[2] = "UDoomed";
        auto pack = std::make_unique<BWPresetManager::Pack>();
        pack->name = "P";
        pack->presetIds = { "UDoomed", "UOther" };
        f.library.packs.push_back (std::move (pack));
        // Pack index 0 is used only by the pack view; the others ignore it.
        f.show (c.category, 0);

        auto* component = f.component ("UDoomed");
        ASSERT_NE (component, nullptr);
        component->deleteButton.triggerClick();
        uitest::flushMessages();
        ASSERT_EQ (f.recorder.popups.size(), (size_t) 1);
        EXPECT_EQ (f.recorder.popups[0].type, BWPopupType::confirmPresetDelete);
        EXPECT_EQ (f.recorder.popups[0].text, "Doomed");

        f.recorder.popups[0].answer (c.answer);
        uitest::flushMessages();

        EXPECT_EQ (file.existsAsFile(), c.fileKept);
        EXPECT_EQ (f.library.packs[0]->presetIds.count ("UDoomed") != 0, c.inPack);
        EXPECT_EQ (f.library.userIds.count ("UDoomed") != 0, c.inSets);
        EXPECT_EQ (f.library.favouriteIds.count ("UDoomed") != 0, c.inSets);
        EXPECT_EQ (f.library.fastSlots[2] == "UDoomed", c.inSets);
        // The row is still listed only when the preset is still in the pack and in the sets.
        EXPECT_EQ (f.list.findRow ("UDoomed") != nullptr, c.inPack && c.inSets);
    }
}

TEST_F (PresetListTest, TheDeleteKeyAsksAndALateAnswerActsOnTheCapturedId)
{
    const auto file = writeUser ("Doomed");
    writeUser ("Other");
    show (2);
    row ("UDoomed").setSelected (true, true);

    // Shift+Delete is not handled; a plain Delete is, and it asks for the selected row.
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    uitest::flushMessages();
    ASSERT_EQ (recorder.popups.size(), (size_t) 1);
    EXPECT_EQ (recorder.popups[0].type, BWPopupType::confirmPresetDelete);

    // The row and its component go before the answer comes.
    list.refresh (false);
    // The rows and components are rebuilt before the answer, so the answer must act on the id
    // taken when the question was asked.
    uitest::flushMessages();
    recorder.popups[0].answer (1);
    uitest::flushMessages();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (ids(), std::vector<juce::String> { "UOther" });

}

//==============================================================================
TEST_F (PresetListTest, DragDescriptionAndImageText)
{
    // The rows sort as A, B, then the forty L's, so the selection gives A first.
    writeUser ("A");
    writeUser (juce::String::repeatedString ("L", 40));
    writeUser ("B");
    show (2);
    row ("U" + juce::String::repeatedString ("L", 40)).setSelected (true, false);
    row ("UA").setSelected (true, false);

    std::vector<Row*> selected;
    for (auto* r : list.getRows())
        if (r->isSelected())
            selected.push_back (r);

    // One entry per selected row, in list order: "p" followed by the id.
    const auto description = RowComponent::dragDescription (selected);
    ASSERT_TRUE (description.isArray());
    ASSERT_EQ (description.size(), 2);
    EXPECT_EQ (description[0].toString(), "pUA");
    EXPECT_EQ (description[1].toString(), "pU" + juce::String::repeatedString ("L", 40));

    auto* c = component ("UA");
    ASSERT_NE (c, nullptr);
    const auto image = c->makeDragImage (selected);
    EXPECT_EQ (image.getHeight(), 88); // two rows of 43.96
    // The width is the 636 row width less 53 and 88.
    EXPECT_EQ (image.getWidth(), 636 - 53 - 88);
    // The corner is palette[54] at alpha 0x33.
    EXPECT_TRUE (uitest::pixelIs (image, 2, 2, palette[54].withAlpha ((juce::uint8) 0x33), 3));
    uitest::writeScreenshot (image, "preset_row_drag_image.png");

    // A name longer than 30 characters is cut to 29 plus ".."; exactly 30 is kept. The prefix is
    // dropped.
    EXPECT_EQ (RowComponent::dragImageText ("U" + juce::String::repeatedString ("L", 40)),
               juce::String::repeatedString ("L", 29) + "..");
    EXPECT_EQ (RowComponent::dragImageText ("U" + juce::String::repeatedString ("L", 30)), juce::String::repeatedString ("L", 30));
}

//==============================================================================
TEST (PresetRowLayout, AtTheEditorsSizeAndClampedWhenNarrow)
{
    // 628 and 636 are the fixture's rowUnit and list width.
    const auto l = BWPresetRowLayout::compute (628, 636, 43, 11, false);
    // The figures are given to one decimal.
    const auto near = [] (juce::Rectangle<float> r, float x, float y, float w, float h) {
        return librarytest::near (r, x, y, w, h, 0.05f);
    };

    EXPECT_TRUE (near (l.expand, 594.2f, 0, 30.8f, 43)) << l.expand.toString();
    EXPECT_TRUE (near (l.favourite, 563.5f, 0, 30.8f, 43)) << l.favourite.toString();
    EXPECT_TRUE (near (l.rename, 532.7f, 0, 30.8f, 43)) << l.rename.toString();
    EXPECT_TRUE (near (l.fastSlot, 469.1f, 13.2f, 63.6f, 16.6f)) << l.fastSlot.toString();
    EXPECT_TRUE (near (l.nameEditor, 44.0f, 13.2f, 412.4f, 16.6f)) << l.nameEditor.toString();
    const float tagX[] = { 13.2f, 220.5f, 427.7f };
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE (near (l.tags[(size_t) k], tagX[k], 50.6f, 195.1f, 22.0f)) << l.tags[(size_t) k].toString();
    EXPECT_TRUE (near (l.loadSequencer, 13.2f, 85.7f, 195.1f, 22.0f)) << l.loadSequencer.toString();
    EXPECT_TRUE (near (l.erase, 427.7f, 85.7f, 195.1f, 22.0f)) << l.erase.toString();

    // Factory rows: two buttons meeting around the middle box's centre (220 + 195 / 2 = 317).
    const auto f = BWPresetRowLayout::compute (628, 636, 43, 11, true);
    // Factory rows have two buttons, each ending 6.36 short of x 317.
    EXPECT_TRUE (near (f.loadSequencer, 13, 85.7f, 317 - 13 - 6.36f, 22.0f)) << f.loadSequencer.toString();
    EXPECT_TRUE (near (f.loadPads, 323.36f, 85.7f, 623 - 323.36f, 22.0f)) << f.loadPads.toString();

    // Narrow widths must give no negative sizes, for user rows and for factory rows (width 5).
    for (int width : { 0, 5, 30 })
    {
        SCOPED_TRACE (width);
        const auto n = BWPresetRowLayout::compute (628, width, 43, 11, width == 5);
        for (auto r : { n.expand, n.favourite, n.rename, n.fastSlot, n.nameEditor, n.tags[0], n.tags[1], n.tags[2],
                        n.loadSequencer, n.loadPads, n.erase })
        {
            EXPECT_GE (r.getWidth(), 0.0f) << r.toString();
            EXPECT_GE (r.getHeight(), 0.0f) << r.toString();
        }
        EXPECT_GE (BWPresetRowLayout::nameArea (628, width).getWidth(), 0.0f);
        EXPECT_GE (BWPresetRowLayout::dragImageWidth (628, width), 0.0f);
    }

    // The name area starts at x 52.75 and leaves 175.84 on the right.
    EXPECT_NEAR (BWPresetRowLayout::nameArea (628, 636).getX(), 52.75f, 0.01f);
    EXPECT_NEAR (BWPresetRowLayout::nameArea (628, 636).getWidth(), 636 - 52.752f - 175.84f, 0.01f);
}

TEST (PresetListLooksLayout, TagBoxAndMenuItemAreas)
{
    using namespace BWPresetListLooksLayout;
    // One pixel in on every side, clamped to zero size: 2 × 1 gives 0 × 0.
    EXPECT_EQ (shrunkItemArea ({ 10, 20, 100, 30 }), juce::Rectangle<int> (11, 21, 98, 28));
    EXPECT_EQ (shrunkItemArea ({ 10, 20, 2, 1 }), juce::Rectangle<int> (11, 21, 0, 0));
    EXPECT_EQ (itemTextMargin (98), 4);
    EXPECT_EQ (itemTextMargin (400), 5);

    // For height 22 the thickness is 1.716 (0.078 of the height) and the corner 10.78 (0.49). The
    // outline is inset by half the thickness, 0.858, on each side.
    const auto outline = tagOutline (195, 22);
    EXPECT_NEAR (outline.getX(), 0.858f, 0.001f);
    EXPECT_NEAR (outline.getWidth(), 195 - 1.716f, 0.001f);
    EXPECT_NEAR (tagOutlineCorner (22), 10.78f, 0.001f);
    EXPECT_NEAR (tagOutlineThickness (22), 1.716f, 0.001f);

    // The arrow sits in the box's right square, inset by 7.48 at the sides and 9.24 at the top and
    // bottom. A box narrower than it is high gets an empty arrow area.
    const auto arrow = tagArrowArea (195, 22);
    EXPECT_NEAR (arrow.getX(), 195 - 22 + 7.48f, 0.001f);
    EXPECT_NEAR (arrow.getY(), 9.24f, 0.001f);
    EXPECT_NEAR (arrow.getWidth(), 22 - 14.96f, 0.001f);
    EXPECT_NEAR (arrow.getHeight(), 22 - 18.48f, 0.001f);
    EXPECT_TRUE (tagArrowArea (10, 100).isEmpty());
    // The label leaves 11 on the right and clamps to zero width: 195 gives 184, and 5 gives 0.
    EXPECT_EQ (tagLabelBounds (195, 22), juce::Rectangle<int> (0, 0, 184, 22));
    EXPECT_EQ (tagLabelBounds (5, 22), juce::Rectangle<int> (0, 0, 0, 22));

    // The popup point is offset by (323, 147) from the area's top-left.
    EXPECT_EQ (tagFixedPopupPoint ({ 100, 50, 1000, 700 }), juce::Point<int> (100 + 323, 50 + 147));
}

//==============================================================================
TEST (FileNameFilter, KeepsLettersOfEveryScriptAndDropsSeparatorsAndInvisibles)
{
    struct Case
    {
        juce::juce_wchar c;
        bool kept;
    };

    // Kept: letters of any script, digits and the five allowed characters. Dropped: path
    // separators, dot, colon, asterisk, tab, invisible and direction marks, and non-breaking or
    // ideographic spaces. Noncharacters and lone surrogates are dropped as well.
    const Case cases[] = {
        { 0xe9, true }, { 0xdf, true }, { 0x4e2d, true }, { ' ', true }, { '-', true }, { '_', true }, { '(', true },
        { ')', true }, { 'a', true }, { 'Z', true }, { '7', true },
        { '/', false }, { '\\', false }, { '.', false }, { ':', false }, { '*', false }, { 0x200b, false },
        { 0x202e, false }, { 0xfeff, false }, { 0x00a0, false }, { 0x3000, false }, { '\t', false },
        // The library's files cannot hold these.
        { 0xfffe, false }, { 0xffff, false }, { 0xd800, false }, { 0xdfff, false },
    };

    const BWFileNameFilter filter (" -_()");

    // The same cases run under both locales, so the result may not depend on the C locale.
    for (const char* locale : { "C", "C.UTF-8" })
    {
        SCOPED_TRACE (locale);
        // Copied, because the next setlocale call may overwrite the string it returned.
        const std::string previous = std::setlocale (LC_ALL, nullptr);
        std::setlocale (LC_ALL, locale);

        for (const auto& c : cases)
        {
            // Each character goes between "x" and "y"; a dropped one leaves "xy".
            const auto one = juce::String::charToString (c.c);
            EXPECT_EQ (filter.filter ("x" + one + "y"), c.kept ? "x" + one + "y" : juce::String ("xy"))
                << "U+" << juce::String::toHexString ((int) c.c);
        }

        // Restores the locale for the tests that follow.
        std::setlocale (LC_ALL, previous.c_str());
    }
}

//==============================================================================
// Pictures: the list at its editor size and the colours its rows are drawn in.
TEST_F (PresetListTest, LooksAndScreenshot)
{
    writeUser ("Rock Bass", 42, 2, 0);
    writeUser ("Rock Lead");
    writeUser ("Rock Pad", 5, 56);
    library.loadPreset ("URock Lead", 0);
    library.fastSlots[4] = "URock Pad";
    library.favouriteIds = { "URock Bass" };
    // Search "rock" in category 0 lists the user rows and matching factory rows together.
    list.searchText = "rock";
    show (0);

    // Rows open one at a time: one picture with an open user row (selected), one with an open
    // factory row. The loaded preset's name is violet.
    const auto openRow = [this] (const juce::String& id) {
        // Selects, opens fully and scrolls to the row. Opening the factory row closes the user
        // row.
        row (id).setSelected (true, true);
        list.scrollToKeepItemVisible (&openFully (id));
        uitest::flushMessages();
    };

    openRow ("URock Pad");
    uitest::writeScreenshot (uitest::snapshot (list), "preset_list.png");
    openRow ("FRock Progression 02 - G");
    uitest::writeScreenshot (uitest::snapshot (list), "preset_list_factory_open.png");
    list.searchText = {};

    // Offscreen pictures of single rows: the selected fill, the loaded name's colour.
    show (2);
    auto* lead = component ("URock Lead");
    ASSERT_NE (lead, nullptr);
    row ("URock Lead").setSelected (true, true);
    const auto leadImage = uitest::snapshot (*lead);
    // A selected row's corner is filled with palette[61], and the loaded preset's name is drawn in
    // palette[25] rather than palette[32].
    EXPECT_TRUE (uitest::pixelIs (leadImage, 3, 3, palette[61], 4));
    EXPECT_TRUE (uitest::regionContains (leadImage, BWPresetRowLayout::nameArea (628, 636).toNearestInt(), palette[25], 40));
    EXPECT_FALSE (uitest::regionContains (leadImage, BWPresetRowLayout::nameArea (628, 636).toNearestInt(), palette[32], 10));

    // An unselected row leaves the list's background.
    auto* bass = component ("URock Bass");
    ASSERT_NE (bass, nullptr);
    const auto listImage = uitest::snapshot (list);
    // The corner is mapped into list coordinates, where an unselected row shows the list's
    // background, palette[59].
    const auto corner = list.getLocalPoint (bass, juce::Point<int> (3, 3));
    EXPECT_TRUE (uitest::pixelIs (listImage, corner.x, corner.y, palette[59], 4));
    EXPECT_TRUE (uitest::regionContains (uitest::snapshot (*bass), BWPresetRowLayout::nameArea (628, 636).toNearestInt(),
                                         palette[32], 10));
}
} // namespace library_list_test
