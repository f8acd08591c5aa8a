/*
 * Tests the pack rows under the library panel's "Packs" item, as seen by someone browsing and
 * managing packs. Each test starts from user presets A1, A2 and B1 and three packs: A holding UA1
 * and UA2, B holding UB1, and C empty. A panel is built over them with fake file choosers and a
 * fake URL opener. Rows are exercised as standalone PackComponents made from the tree's items, and
 * the shown view is set by writing category and packIndex and then calling rebuildPackItems.
 * Writes, exports and imports finish asynchronously, so tests wait them out with flushMessages,
 * pumpUntil, deliverJobResults and settleLibrary before checking results or starting the next
 * step.
 */
#include "library_list_support.h"

#include "FakeFilePicker.h"
#include "plugin/BWSafeFiles.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWLibraryPanel.h"

#include <gtest/gtest.h>

namespace library_packs_test
{

// The packs under "Packs": their rows and buttons, presets dropped on them, deleting a pack
// with or without its presets, and the choosers of import and export.

using namespace librarytest;

namespace
{
using Item = BWLibraryPanel::BrowserPresetItem;
using PackRow = Item::PackComponent;

// Counts emissions of the library's selectionChanged signal from the moment it is built, so a test
// can check how many view notifications one action caused.
struct ViewChangesCounter : BWListener
{
    explicit ViewChangesCounter (BWPresetManager& library) { bind (library.selectionChanged, [this] { ++count; }); }
    int count = 0;
};

// Records each URL handed to open as text, without its GET parameters, instead of opening it, so a
// test can check which page a row asked for.
struct FakeUrlOpener : BWUrlOpener
{
    juce::StringArray opened;
    void open (const juce::URL& url) override { opened.add (url.toString (false)); }
};

// The panel is built only after the presets and packs exist. It gets the fake picker factory and
// URL opener before any test touches it.
class LibraryPacks : public ::testing::Test, public ListFixture
{
protected:
    LibraryPacks()
    {
        writeUser ("A1");
        writeUser ("A2");
        writeUser ("B1");
        addPack ("A", { "UA1", "UA2" });
        addPack ("B", { "UB1" });
        addPack ("C", {});
        panel = std::make_unique<BWLibraryPanel> (manager);
        panel->setSize (1000, 700);
        panel->makeFilePicker = pickers.factory();
        panel->setUrlOpener (opener);
        // Delivers whatever the panel posted while it was being built, then rebuilds the pack rows
        // from the library's current packs.
        uitest::flushMessages();
        panel->rebuildPackItems();
    }

    ~LibraryPacks() override
    {
        // The panel is destroyed first, then pending messages are flushed, so nothing it posted is
        // still queued when the rest of the fixture goes away.
        panel.reset();
        uitest::flushMessages();
    }

    // The i-th child of packsItem, cast to a preset item. Indices run over the packs first, then
    // the new-pack, import and browse rows, as the first test lists them. The result is
    // dereferenced without a check, so i must be in range.
    Item& packRow (int i) { return *dynamic_cast<Item*> (panel->packsItem->getSubItem (i)); }

    // Builds a standalone row component for row i at 370 by 35. That is the size at which
    // RowButtonsAndAPressSelects checks the button areas, so clicks on its buttons hit the
    // positions tested there.
    std::unique_ptr<PackRow> rowComponent (int i)
    {
        auto row = std::make_unique<PackRow> (packRow (i));
        row->setSize (370, 35);
        return row;
    }

    // Wraps a description in drag details with no source component and a default position. The
    // tests here vary only the description.
    static juce::DragAndDropTarget::SourceDetails drag (juce::var description)
    {
        return { description, nullptr, {} };
    }

    // Builds the description a preset drag carries: an array of ids, each with a "p" prefix, so {
    // "UA1" } becomes [ "pUA1" ]. The refused cases below show that a bare string or a different
    // prefix is not accepted.
    static juce::var presetsDrag (std::initializer_list<const char*> ids)
    {
        juce::Array<juce::var> items;
        for (auto id : ids)
            items.add (juce::String ("p") + id);
        return items;
    }

    // The names of the library's packs, in order. Used to check which pack a delete removed.
    juce::StringArray packNames() const
    {
        juce::StringArray names;
        for (const auto& p : library.packs)
            names.add (p->name);
        return names;
    }

    // Records each chooser request the panel makes and answers it only when a test calls answer.
    testsupport::FakeFilePickers pickers;
    FakeUrlOpener opener;
    std::unique_ptr<BWLibraryPanel> panel;
};
} // namespace

TEST_F (LibraryPacks, RowsUnderPacksAndTheShownOneSelected)
{
    // First come the three pack rows in library order, then the three fixed rows. Of the fixed
    // rows, only the new-pack row carries a name.
    const std::vector<std::pair<int, juce::String>> expected {
        { Item::pack, "A" },      { Item::pack, "B" },     { Item::pack, "C" },
        { Item::newPack, "Create New Pack +" }, { Item::importItem, "" }, { Item::browseItem, "" },
    };
    ASSERT_EQ (panel->packsItem->getNumSubItems(), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        EXPECT_EQ (packRow (i).kind, expected[(size_t) i].first) << i;
        EXPECT_EQ (packRow (i).name, expected[(size_t) i].second) << i;
    }

    // Category 5 is the packs view. With packIndex 1, the row of pack B must come back selected
    // after a rebuild.
    library.category = 5;
    library.packIndex = 1;
    panel->rebuildPackItems();
    EXPECT_TRUE (packRow (1).isSelected());

    // When category 5 shows no pack, the selection falls to the Create New Pack + row at index 3.
    // The import and browse rows at 4 and 5 can never be selected.
    library.packIndex = -1;
    panel->rebuildPackItems();
    EXPECT_TRUE (packRow (3).isSelected());
    EXPECT_FALSE (packRow (4).canBeSelected());
    EXPECT_FALSE (packRow (5).canBeSelected());
}

TEST_F (LibraryPacks, RowButtonsAndAPressSelects)
{
    // For a row 370 wide and 35 high, each button area is a 35 by 35 square. The erase square
    // spans x 317.5 to 352.5, leaving 17.5 to the right edge, and the share square sits directly
    // to its left at 282.5.
    const auto [erase, share] = PackRow::buttonAreas (370, 35);
    EXPECT_TRUE (near (erase, 317.5f, 0, 35, 35)) << erase.toString();
    EXPECT_TRUE (near (share, 282.5f, 0, 35, 35)) << share.toString();
    // A row narrower than its two buttons must still give areas with no negative width.
    const auto [tinyErase, tinyShare] = PackRow::buttonAreas (10, 35);
    EXPECT_GE (tinyErase.getWidth(), 0.0f);
    EXPECT_GE (tinyShare.getWidth(), 0.0f);

    // A press at x 20, well left of both buttons, shows that row's pack. For row C that means
    // category 5 and packIndex 2.
    auto row = rowComponent (2);
    uitest::DirectMouse (*row).press ({ 20.0f, 10.0f });
    EXPECT_EQ (library.category, 5);
    EXPECT_EQ (library.packIndex, 2);
    EXPECT_TRUE (packRow (2).isSelected());
}

TEST_F (LibraryPacks, ImportAndBrowseRowsDrawAndAct)
{
    // The import row is painted twice into transparent images, once plain and once highlighted, so
    // the two states can be compared.
    Item::ImportButton import (*panel);
    import.setSize (370, 35);
    juce::Image plain (juce::Image::ARGB, 370, 35, true), lit (juce::Image::ARGB, 370, 35, true);
    {
        juce::Graphics g (plain);
        import.paintButton (g, false, false);
    }
    {
        juce::Graphics g (lit);
        import.paintButton (g, true, false);
    }
    // Highlighted, the background at x 360 is filled in palette 61 and the caption uses palette
    // 32. Plain, the caption uses palette 33 and the background stays transparent.
    EXPECT_TRUE (uitest::pixelIs (lit, 360, 2, palette[61], 2));
    EXPECT_TRUE (uitest::regionContains (lit, { 40, 0, 120, 35 }, palette[32], 30));
    EXPECT_TRUE (uitest::regionContains (plain, { 40, 0, 120, 35 }, palette[33], 30));
    EXPECT_EQ (plain.getPixelAt (360, 2).getAlpha(), 0);

    Item::BrowsePacks browse (*panel);
    browse.setSize (370, 35);
    juce::Image pill (juce::Image::ARGB, 370, 35, true);
    {
        juce::Graphics g (pill);
        browse.paintButton (g, false, false);
    }
    // The pill's outline runs from violet at its left end to indigo at its right end.
    const int left = 40 - 21, right = left + juce::roundToInt (BWAssets::getSemiBoldFont (0.35f * 35).getStringWidthFloat ("Browse More Packs") + 42);
    EXPECT_TRUE (uitest::regionContains (pill, { left, 10, 4, 15 }, juce::Colour (0xff936deb), 40));
    EXPECT_TRUE (uitest::regionContains (pill, { right - 4, 10, 4, 15 }, juce::Colour (0xff4f46a3), 40));
    EXPECT_TRUE (uitest::regionContains (pill, { 45, 8, 100, 20 }, palette[32], 30)) << "the caption";
    // After the click and the flush, the fake opener must have received the store page exactly
    // once.
    browse.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (opener.opened, juce::StringArray (BWLibraryPanel::storePage));
}

// Presets dropped on a row join its pack and leave any other; foreign drags are refused.
TEST_F (LibraryPacks, DropsMovePresetsAndForeignDragsAreRefused)
{
    auto b = rowComponent (1);

    // Each description fails a different check: a single id instead of an array, an array with no
    // items, and an id without the "p" prefix.
    struct Refused
    {
        const char* name;
        juce::var description;
    } refused[] = {
        { "not an array", juce::var ("pUA1") },
        { "empty", juce::var (juce::Array<juce::var>()) },
        { "not presets", juce::var (juce::Array<juce::var> { juce::var ("xUA1") }) },
    };
    for (const auto& r : refused)
        EXPECT_FALSE (b->isInterestedInDragSource (drag (r.description))) << r.name;

    // Pack B accepts a preset drag while another pack is shown. It refuses the same drag once B
    // itself is the shown pack (category 5, index 1).
    EXPECT_TRUE (b->isInterestedInDragSource (drag (presetsDrag ({ "UA1" }))));
    library.category = 5;
    library.packIndex = 1;
    EXPECT_FALSE (b->isInterestedInDragSource (drag (presetsDrag ({ "UA1" })))) << "the shown pack";
    // Pack A is shown again. The drop below relies on this to check that the list follows the
    // move.
    library.packIndex = 0;

    // Entering sets the item's dragOver flag, which the Screenshot test shows as the drop
    // highlight; leaving clears it.
    b->itemDragEnter (drag (presetsDrag ({ "UA1" })));
    EXPECT_TRUE (packRow (1).dragOver);
    b->itemDragExit (drag (presetsDrag ({ "UA1" })));
    EXPECT_FALSE (packRow (1).dragOver);

    // Two presets of A move to B at once; the list showing A follows.
    panel->presetList.refresh (false);
    b->itemDragEnter (drag (presetsDrag ({ "UA1", "UA2" })));
    b->itemDropped (drag (presetsDrag ({ "UA1", "UA2" })));
    // A drop clears dragOver just as an exit does.
    EXPECT_FALSE (packRow (1).dragOver);
    EXPECT_TRUE (library.packs[0]->presetIds.empty());
    // B keeps UB1 and gains both presets dropped on it. A loses both, because a preset leaves any
    // other pack it was in.
    EXPECT_EQ (library.packs[1]->presetIds, (BWPresetIdSet { "UA1", "UA2", "UB1" }));
    EXPECT_TRUE (panel->presetList.getRows().empty()) << "pack A, shown, is empty now";
    // The move reaches the library file. The check only looks for the id somewhere in the text.
    const auto text = libraryFileText();
    EXPECT_TRUE (text.contains ("UA1"));
}

TEST_F (LibraryPacks, DeletingAPackAsksAndActsOnItsAnswer)
{
    // A factory preset in pack A, a favourite with a fast slot, and a user file of its name.
    const juce::String factory = *library.factoryIds.rbegin();
    library.packs[0]->presetIds.insert (factory);
    library.favouriteIds.insert (factory);
    library.fastSlots[1] = factory;
    writeUser (factory.substring (1));

    // Clicks the delete button of row i and returns the single confirm popup it raised. On any
    // other popup count it records a failure and returns a popup whose answer does nothing, so the
    // test can go on.
    const auto ask = [this] (int i) {
        recorder.popups.clear();
        auto row = rowComponent (i);
        row->deleteButton.triggerClick();
        uitest::flushMessages();
        if (recorder.popups.size() != 1u)
        {
            ADD_FAILURE() << "one popup expected";
            return Popup { BWPopupType::confirmPackDelete, {}, [] (int) {} };
        }
        EXPECT_EQ (recorder.popups.back().type, BWPopupType::confirmPackDelete);
        return recorder.popups.back();
    };

    // Answer -1 cancels. The popup text names pack A, and all three packs remain.
    auto cancel = ask (0);
    EXPECT_EQ (cancel.text, "A");
    cancel.answer (-1);
    EXPECT_EQ (packNames(), juce::StringArray ("A", "B", "C"));

    // Yes: the pack's user presets go from disk and the library; the factory one stays.
    ViewChangesCounter changes (library);
    // Answer 1 deletes the pack together with its user presets.
    ask (0).answer (1);
    EXPECT_EQ (packNames(), juce::StringArray ("B", "C"));
    EXPECT_FALSE (library.userFolder.getChildFile ("A1.bwp").exists());
    EXPECT_EQ (library.userIds.count ("UA2"), 0u);
    EXPECT_EQ (library.favouriteIds.count (factory), 1u);
    EXPECT_EQ (library.fastSlots[1], factory);
    // The user file named after the factory preset is not one of the pack's ids, so it stays on
    // disk.
    EXPECT_TRUE (library.userFolder.getChildFile (factory.substring (1) + ".bwp").existsAsFile());
    // The whole delete, files and pack together, sends exactly one selectionChanged.
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (packRow (0).name, "B") << "rows rebuilt";
    // The library file no longer contains a pack named A.
    EXPECT_FALSE (libraryFileText().contains ("name=\"A\""));

    // No: the pack goes, its presets stay.
    ask (0).answer (0);
    EXPECT_EQ (packNames(), juce::StringArray ("C"));
    EXPECT_EQ (library.userIds.count ("UB1"), 1u);

    // An answer after the pack was renamed acts on nothing.
    auto late = ask (0);
    library.packs[0]->name = "Renamed";
    late.answer (0);
    EXPECT_EQ (packNames(), juce::StringArray ("Renamed"));
}

// Which pack shows after a delete: the index stays unless it would point past the last pack.
TEST_F (LibraryPacks, TheShownPackAfterADelete)
{
    // Each case shows pack `shown`, deletes pack `deleted`, and expects the resulting packIndex.
    // For example, showing 1 and deleting 0 keeps index 1, which now shows C. Showing 2 and
    // deleting 0 leaves only two packs, so index 2 would be past the end and becomes -1.
    struct Case
    {
        int shown, deleted, packIndex;
    } cases[] = { { 1, 0, 1 }, { 1, 1, 1 }, { 1, 2, 1 }, { 2, 2, -1 }, { 2, 0, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.shown) + " " + juce::String (c.deleted));

        // The packs below are rebuilt behind the writer's back. The last case's write must
        // have landed, with whatever it reports, first: a reload arriving during this case
        // would put the file's packs over them, and writes folded together merge in another
        // order than one at a time.
        settleLibrary();
        uitest::flushMessages();
        // The packs are reset to A, B and C, all empty, so every case starts from three packs.
        library.packs.clear();
        addPack ("A", {});
        addPack ("B", {});
        addPack ("C", {});
        library.category = 5;
        library.packIndex = (std::int16_t) c.shown;
        panel->rebuildPackItems();

        recorder.popups.clear();
        auto row = rowComponent (c.deleted);
        row->deleteButton.triggerClick();
        uitest::flushMessages();
        ASSERT_EQ (recorder.popups.size(), 1u);
        // Answer 0 removes the pack but not its presets.
        recorder.popups[0].answer (0);
        EXPECT_EQ (library.packIndex, c.packIndex);
        if (c.packIndex < 0)
        {
            // With no pack shown, the row just after the last pack is the new-pack row, and it
            // takes the selection.
            EXPECT_EQ (packRow ((int) library.packs.size()).kind, Item::newPack);
        }
        EXPECT_TRUE (packRow (c.packIndex < 0 ? (int) library.packs.size() : c.packIndex).isSelected());
    }
}

TEST_F (LibraryPacks, ExportAndImportGoThroughTheChoosers)
{
    auto b = rowComponent (1);
    // Export opens a save chooser for pack B in the panel's pack folder. It suggests the pack name
    // with the .thpack extension and asks before overwriting.
    b->exportButton.triggerClick();
    uitest::flushMessages();
    ASSERT_EQ (pickers.requests.size(), 1u);
    const auto& request = pickers.requests[0].request;
    EXPECT_EQ (request.title, "Export pack B..");
    EXPECT_EQ (request.initial, panel->packFolder.getChildFile ("B.thpack"));
    EXPECT_EQ (request.patterns, "*.thpack");
    EXPECT_NE (request.flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    // The dialog's name gets the extension; a folder is refused at once.
    const auto folder = model.tempFolder();
    // The answer "Mix" has no extension, so Mix.thpack is written. Waiting for the file and then
    // settling the library keeps this export from overlapping the next one.
    ASSERT_TRUE (pickers.answer ({ folder.getChildFile ("Mix") }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return folder.getChildFile ("Mix.thpack").existsAsFile(); }));
    settleLibrary();

    // An extension in other letters is kept as typed.
    b->exportButton.triggerClick();
    uitest::flushMessages();
    ASSERT_TRUE (pickers.answer ({ folder.getChildFile ("Loud.THPACK") }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return folder.getChildFile ("Loud.THPACK").existsAsFile(); }));
    EXPECT_FALSE (folder.getChildFile ("Loud.THPACK.thpack").exists());
    settleLibrary();

    b->exportButton.triggerClick();
    uitest::flushMessages();
    recorder.popups.clear();
    // Choosing a folder ends in the export-failed popup rather than a written file.
    ASSERT_TRUE (pickers.answer ({ folder }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! recorder.popups.empty(); }));
    EXPECT_EQ (recorder.popups[0].type, BWPopupType::packExportFailed);

    // Import: nothing for a cancel, a missing file or a folder; an archive comes back.
    for (const auto& answer : { juce::Array<juce::File>(), juce::Array<juce::File> { folder.getChildFile ("none.thpack") },
                                juce::Array<juce::File> { folder } })
    {
        panel->importPack();
        ASSERT_TRUE (pickers.answer (answer));
        settleLibrary();
        uitest::flushMessages();
        EXPECT_EQ (library.packs.size(), 3u);
    }
    EXPECT_EQ (pickers.requests.back().request.title, "Import pack..");

    // What the job refuses reaches the musician: not an archive (popup 2), a pack whose name
    // is taken (popup 4).
    const auto junk = folder.getChildFile ("junk.thpack");
    junk.replaceWithText ("not an archive");
    // Both files exist. The junk file is not an archive, and Mix.thpack holds pack B, whose name
    // is still taken.
    for (const auto& [file, kind] : { std::pair { junk, BWPopupType::packImportFailed },
                                      std::pair { folder.getChildFile ("Mix.thpack"), BWPopupType::packExists } })
    {
        recorder.popups.clear();
        panel->importPack();
        ASSERT_TRUE (pickers.answer ({ file }));
        ASSERT_TRUE (uitest::pumpUntil ([&] {
            // Job results are delivered inside the wait, so the popup that comes from the import's
            // result can appear.
            library.deliverJobResults();
            return ! recorder.popups.empty();
        }));
        EXPECT_EQ (recorder.popups[0].type, kind);
        EXPECT_EQ (library.packs.size(), 3u);
    }
    settleLibrary();
    uitest::flushMessages();

    library.packs.erase (library.packs.begin() + 1); // B goes, so its archive can come back
    panel->rebuildPackItems();
    panel->importPack();
    ASSERT_TRUE (pickers.answer ({ folder.getChildFile ("Mix.thpack") }));
    // Answering the chooser moves the panel's pack folder to the chosen file's folder. Later
    // choosers start from it.
    EXPECT_EQ (panel->packFolder, folder);
    ASSERT_TRUE (uitest::pumpUntil ([&] {
        library.deliverJobResults();
        return library.packs.size() == 3u;
    }));
    uitest::flushMessages();
    // The imported pack is appended and shown: category 5, index 2, with its row selected.
    EXPECT_EQ (library.packs.back()->name, "B");
    EXPECT_EQ (library.category, 5);
    EXPECT_EQ (library.packIndex, 2);
    EXPECT_TRUE (packRow (2).isSelected());
}

TEST_F (LibraryPacks, Screenshot)
{
    // A long pack name, pack A shown and pack B under a drop, all captured in one snapshot of the
    // tree.
    library.packs[2]->name = "A Pack Name Of Thirty Letters!";
    library.category = 5;
    library.packIndex = 0;
    panel->rebuildPackItems();
    packRow (1).dragOver = true;
    uitest::finishAnimations();
    uitest::flushMessages();

    const auto tree = uitest::snapshot (panel->categoryTree);
    const int h = packRow (0).getItemHeight();
    const int firstPackY = 5 * h; // five rows above: All .. Packs
    // The middle of row A, at x 200, carries the selected fill. Row B, one row height below,
    // carries the drop colour.
    EXPECT_TRUE (uitest::pixelIs (tree, 200, firstPackY + h / 2, palette[61], 2)) << "the shown pack";
    EXPECT_TRUE (uitest::regionContains (tree, { 40, firstPackY + h, 150, h }, palette[63], 30)) << "the drop target";

    Item::ImportButton import (*panel);
    import.setSize (panel->categoryTree.getWidth(), h);
    juce::Image lit (juce::Image::ARGB, import.getWidth(), h, true);
    {
        juce::Graphics g (lit);
        import.paintButton (g, true, false);
    }

    // Both images go onto one contact sheet, written out as pack_rows.png.
    uitest::ContactSheet sheet (palette[11], 1);
    sheet.add ("packs: A shown, B under a drop, a long name; new, import, browse", tree);
    sheet.add ("Import Pack + highlighted", lit);
    uitest::writeScreenshot (sheet.render(), "pack_rows.png");
}

// A name answered without the extension reaches an archive the dialog did not ask about:
// that archive is replaced only once the musician confirmed it in the dialog asked again.
TEST_F (LibraryPacks, AnExportNamedWithoutItsExtensionAsksBeforeReplacingAnArchive)
{
    const auto folder = model.tempFolder();
    const auto archive = folder.getChildFile ("Mix.thpack");
    ASSERT_TRUE (archive.replaceWithText ("the previous archive"));
    auto b = rowComponent (1);

    // Each round answers "Mix" to the first chooser. Because Mix.thpack already exists, the panel
    // asks again with the archive as the initial file and the overwrite warning set. If that
    // second chooser is cancelled the archive keeps its text; if it is confirmed the archive is
    // replaced.
    for (const bool confirmed : { false, true })
    {
        SCOPED_TRACE (confirmed ? "confirmed" : "cancelled");
        pickers.requests.clear();
        b->exportButton.triggerClick();
        uitest::flushMessages();
        ASSERT_TRUE (pickers.answer ({ folder.getChildFile ("Mix") }));
        uitest::flushMessages();
        settleLibrary();
        // Nothing is written between the first chooser and the second.
        EXPECT_EQ (archive.loadFileAsString(), "the previous archive");

        ASSERT_EQ (pickers.requests.size(), 2u) << "asked again";
        EXPECT_EQ (pickers.requests[1].request.initial, archive);
        EXPECT_NE (pickers.requests[1].request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
        // An empty answer stands for cancelling the second chooser.
        ASSERT_TRUE (pickers.answer (confirmed ? juce::Array<juce::File> { archive } : juce::Array<juce::File>()));
        uitest::flushMessages();

        if (confirmed)
        {
            ASSERT_TRUE (uitest::pumpUntil ([&] { return archive.loadFileAsString() != "the previous archive"; }));
        }

        settleLibrary();
        EXPECT_EQ (archive.loadFileAsString() == "the previous archive", ! confirmed);
        EXPECT_FALSE (folder.getChildFile ("Mix.thpack.thpack").exists());
    }

    // Neither round raises a popup, including the cancelled one.
    EXPECT_TRUE (recorder.popups.empty());
}

// A failed export leaves the archive the musician had, byte for byte.
TEST_F (LibraryPacks, AFailedExportKeepsThePreviousArchive)
{
    // Clears the write-failure hook when the test ends, including when a failed assertion returns
    // early.
    struct FailureReset
    {
        ~FailureReset() { BWSafeFiles::setWriteFailureForTests (nullptr); }
    } reset;

    const auto archive = model.tempFolder().getChildFile ("Mix.thpack");
    ASSERT_TRUE (archive.replaceWithText ("the previous archive"));
    // The hook selects only the archive's own path, so only writes to it are made to fail.
    BWSafeFiles::setWriteFailureForTests ([archive] (const juce::File& f) { return f == archive; });

    auto b = rowComponent (1);
    b->exportButton.triggerClick();
    uitest::flushMessages();
    ASSERT_TRUE (pickers.answer ({ archive }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! recorder.popups.empty(); }));
    settleLibrary();
    EXPECT_EQ (recorder.popups[0].type, BWPopupType::packExportFailed);
    // The export-failed popup is shown, and the archive's earlier text is unchanged.
    EXPECT_EQ (archive.loadFileAsString(), "the previous archive");
}

// A pack exported, deleted with its presets and imported again comes back whole, but for the
// factory preset the archive leaves out.
TEST_F (LibraryPacks, ARoundTripThroughAnArchive)
{
    const juce::String factory = *library.factoryIds.rbegin();
    auto& mix = *library.packs[0];
    mix.author = "Ann";
    mix.description = "Two user presets and a factory one";
    mix.presetIds.insert (factory);
    juce::Image cover (juce::Image::ARGB, 20, 20, true);
    cover.clear (cover.getBounds(), juce::Colours::teal);
    // Setting the cover runs as a job. Its results are delivered until the pack's image becomes
    // valid.
    library.setPackImage (0, {}, cover, &mix);
    ASSERT_TRUE (uitest::pumpUntil ([&] {
        library.deliverJobResults();
        return mix.image.isValid();
    }));

    const auto archive = model.tempFolder().getChildFile ("A.thpack");
    auto a = rowComponent (0);
    a->exportButton.triggerClick();
    uitest::flushMessages();
    ASSERT_TRUE (pickers.answer ({ archive }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return archive.existsAsFile(); }));
    settleLibrary();

    // The pack is deleted together with its user presets (answer 1), so the import must bring both
    // back.
    a->deleteButton.triggerClick();
    uitest::flushMessages();
    ASSERT_FALSE (recorder.popups.empty());
    recorder.popups.back().answer (1);
    ASSERT_EQ (packNames(), juce::StringArray ("B", "C"));
    ASSERT_EQ (library.userIds.count ("UA1"), 0u);

    // The progress bar shows when the job starts and hides when it ends.
    struct Visibility : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& c) override { states.push_back (c.isVisible()); }
        std::vector<bool> states;
    } bar;
    panel->progressBar.addComponentListener (&bar);

    panel->importPack();
    ASSERT_TRUE (pickers.answer ({ archive }));
    // Delivers job results on every pass until the third pack exists and the bar has hidden again.
    ASSERT_TRUE (uitest::pumpUntil ([&] {
        library.deliverJobResults();
        return library.packs.size() == 3u && ! panel->progressBar.isVisible();
    }));
    uitest::flushMessages();
    panel->progressBar.removeComponentListener (&bar);
    EXPECT_EQ (bar.states, (std::vector<bool> { true, false }));

    const auto& back = *library.packs.back();
    EXPECT_EQ (back.name, "A");
    EXPECT_EQ (back.author, "Ann");
    EXPECT_EQ (back.description, "Two user presets and a factory one");
    EXPECT_TRUE (back.image.isValid());
    // The archive leaves out the factory preset, so the pack returns with only its two user
    // presets, and these reappear in the library.
    EXPECT_EQ (back.presetIds, (BWPresetIdSet { "UA1", "UA2" }));
    EXPECT_EQ (library.userIds.count ("UA1"), 1u);
    EXPECT_TRUE (packRow (2).isSelected());
    // The returned pack is shown, and the list holds its two presets.
    EXPECT_EQ (panel->presetList.getRows().size(), 2u);
}
} // namespace library_packs_test
