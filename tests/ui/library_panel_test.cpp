/*
 * Tests the library overlay panel. The covered areas are its computed layout and where its
 * children land, and the category tree's rows together with the category and packIndex each one
 * selects. They also include how the tree follows view changes made in the library, refresh, the
 * search and genre filters, the import progress bar fed from other threads, and edits that must
 * survive the reload opening performs. The fixture builds a panel over a library with two packs,
 * the first holding UA, lets the panel's posted startup work run, and then rebuilds the pack rows.
 * The editor tests build a whole editor instead and open the overlay through the header's preset
 * button.
 */
#include "library_list_support.h"

#include "plugin/BWPresetLibraryFile.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWPresetController.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWMainView.h"
#include "ui/shell/BWPopupController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace library_panel_test
{

// The library overlay: its layout, the category tree and what its rows select, the view it
// follows, the filters, the import progress bar, and what opening it does to the library.

using namespace librarytest;

namespace
{
using Item = BWLibraryPanel::BrowserPresetItem;

// Counts emissions of the library's selectionChanged signal from the moment it is built.
struct ViewChanges : BWListener
{
    explicit ViewChanges (BWPresetManager& library) { bind (library.selectionChanged, [this] { ++count; }); }
    int count = 0;
};

class LibraryPanel : public ::testing::Test, public ListFixture
{
protected:
    // Pack A holds UA and pack B is empty, so row 0 has a preset and row 1 does not.
    LibraryPanel()
    {
        addPack ("Pack A", { "UA" });
        addPack ("Pack B", {});
        panel = std::make_unique<BWLibraryPanel> (manager);
        panel->setSize (1000, 700);
        uitest::flushMessages(); // the posted header click
        panel->rebuildPackItems();
    }

    ~LibraryPanel() override
    {
        panel.reset();
        uitest::flushMessages();
    }

    // Root rows in order: All, Factory, User and Favorites at 0 to 3, then the Packs parent at 4.
    // Neither helper checks its index.
    Item& topRow (int i) { return *dynamic_cast<Item*> (panel->rootItem.getSubItem (i)); }
    Item& packRow (int i) { return *dynamic_cast<Item*> (panel->packsItem->getSubItem (i)); }

    // Walks the whole tree depth first, using a recursive lambda that is passed to itself, and
    // collects every selected item.
    std::vector<Item*> selectedRows()
    {
        std::vector<Item*> rows;
        const auto collect = [&rows] (juce::TreeViewItem& parent, auto& self) -> void {
            for (int i = 0; i < parent.getNumSubItems(); ++i)
            {
                // Every child is expected to be a preset item; the cast result is used without a
                // check.
                auto* item = dynamic_cast<Item*> (parent.getSubItem (i));
                if (item->isSelected())
                    rows.push_back (item);
                self (*item, self);
            }
        };
        collect (panel->rootItem, collect);
        return rows;
    }

    // Null when no row, or more than one row, is selected. A non-null result proves that exactly
    // one row is selected.
    Item* onlySelected()
    {
        const auto rows = selectedRows();
        return rows.size() == 1 ? rows[0] : nullptr;
    }

    std::unique_ptr<BWLibraryPanel> panel;
};
} // namespace

//==============================================================================
TEST (LibraryPanelLayout, AtOneThousandBySevenHundredAndClampedWhenTiny)
{
    // At 1000 by 700, with the form and the pack header shown, the right column starts at 373,
    // with a 1.5-wide divider at 370. The form runs from 70 to 217 and the pack header from 217 to
    // 392. The list takes the remaining 700 - 392 = 308. rowUnit is the 630 below the top bar.
    const auto l = BWLibraryPanelLayout::compute (1000, 700, true, true);
    EXPECT_TRUE (near (l.search, 400, 21, 200, 28)) << l.search.toString();
    EXPECT_TRUE (near (l.genre, 610, 24.5f, 100, 21)) << l.genre.toString();
    EXPECT_TRUE (near (l.progress, 0, 65.1f, 300, 2.8f)) << l.progress.toString();
    EXPECT_TRUE (near (l.close, 937, 7, 56, 56)) << l.close.toString();
    EXPECT_TRUE (near (l.concertina, 0, 70, 370, 623.7f)) << l.concertina.toString();
    EXPECT_EQ (l.concertinaHeaderHeight, 42);
    EXPECT_EQ (l.rowUnit, 630);
    EXPECT_TRUE (near (l.form, 373, 70, 627, 147)) << l.form.toString();
    EXPECT_TRUE (near (l.packHeader, 373, 217, 627, 175)) << l.packHeader.toString();
    EXPECT_TRUE (near (l.list, 373, 392, 627, 308)) << l.list.toString();
    EXPECT_TRUE (near (l.divider, 370, 70, 1.5f, 630)) << l.divider.toString();
    EXPECT_NEAR (l.corner, 7.58f, 0.001f);

    // Without the form and the band the list takes the whole column.
    EXPECT_TRUE (near (BWLibraryPanelLayout::compute (1000, 700, false, false).list, 373, 70, 627, 630));
    EXPECT_TRUE (near (BWLibraryPanelLayout::compute (1000, 700, false, true).list, 373, 245, 627, 455));

    // Zero, nearly zero width and nearly zero height must still give no rectangle with a negative
    // size.
    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 2, 700 }, std::pair { 1000, 3 } })
    {
        const auto t = BWLibraryPanelLayout::compute (w, h, true, true);
        for (auto r : { t.search, t.concertina, t.form, t.packHeader, t.list, t.divider })
            EXPECT_TRUE (r.getWidth() >= 0.0f && r.getHeight() >= 0.0f) << w << " x " << h << " " << r.toString();
    }
}

TEST_F (LibraryPanel, ChildrenAndRowsAtTheirPlaces)
{
    // Showing the form and pack A makes every child visible, so all of their bounds can be
    // checked.
    panel->showSavePresetPanel (true);
    library.category = 5;
    library.packIndex = 0;
    library.selectionChanged.emit();
    panel->savePresetPanel.setVisible (true);
    panel->resized();
    uitest::finishAnimations();

    using R = juce::Rectangle<int>;
    EXPECT_EQ (panel->searchBox.getBounds(), R (400, 21, 200, 28));
    EXPECT_EQ (panel->genreBox.getBounds(), R (610, 24, 100, 21)); // 24.5 rounds to even
    EXPECT_EQ (panel->closeButton.getBounds(), R (937, 7, 56, 56));
    // The concertina's 623.7 rounds to 624. The tree gets that height minus the 42 of the browser
    // header.
    EXPECT_EQ (panel->concertina.getBounds(), R (0, 70, 370, 624));
    EXPECT_EQ (panel->savePresetPanel.getBounds(), R (373, 70, 627, 147));
    EXPECT_EQ (panel->packHeader.getBounds(), R (373, 217, 627, 175));
    EXPECT_EQ (panel->presetList.getBounds(), R (373, 392, 627, 308));
    EXPECT_EQ (panel->presetList.rowUnit, 630);
    EXPECT_EQ (panel->browserHeader.getHeight(), 42);
    EXPECT_EQ (panel->categoryTree.getHeight(), 624 - 42);
    EXPECT_EQ (topRow (0).getItemHeight(), 35);
    EXPECT_EQ (packRow (0).getItemHeight(), 35);

    const auto picture = uitest::snapshot (*panel);
    EXPECT_TRUE (uitest::pixelIs (picture, 370, 400, palette[66], 2)) << "the divider";
    EXPECT_TRUE (uitest::pixelIs (picture, 200, 40, palette[11], 2));
    EXPECT_TRUE (uitest::pixelIs (picture, 180, 90, palette[66], 2)) << "the browser header";
    // The corner pixel stays transparent.
    EXPECT_EQ (picture.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
}

// Each row writes its view with one notification; "Packs" itself is never selected.
TEST_F (LibraryPanel, RowsSelectTheirViews)
{
    // A pack row left from before the packs shrank shows no pack.
    panel->packsItem->addSubItem (new Item (panel.get(), Item::pack, "Gone", nullptr, false), 2);

    struct Case
    {
        const char* name;
        Item* row;
        int category, packIndex;
    } cases[] = {
        { "All", &topRow (0), 0, -1 },
        { "Factory", &topRow (1), 1, -1 },
        { "User", &topRow (2), 2, -1 },
        { "Favorites", &topRow (3), 3, -1 },
        { "pack 0", &packRow (0), 5, 0 },
        { "pack 1", &packRow (1), 5, 1 },
        { "pack past the packs", &packRow (2), 5, -1 },
        { "Create New Pack +", &packRow (3), 5, -1 },
    };

    // Each case starts from a view that no row maps to (category 9, pack 7), so the row must write
    // both fields.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        library.category = 9;
        library.packIndex = 7;
        ViewChanges changes (library);
        // The row selects itself exclusively, with notification.
        c.row->setSelected (true, true, juce::sendNotification);
        EXPECT_EQ (library.category, c.category);
        EXPECT_EQ (library.packIndex, c.packIndex);
        EXPECT_EQ (changes.count, 1);
        EXPECT_EQ (onlySelected(), c.row);
        EXPECT_EQ (panel->packHeader.isVisible(), c.category == 5);
        // Deselected silently, so the next case starts with nothing selected and no stray
        // notification.
        c.row->setSelected (false, false, juce::dontSendNotification);
    }

    ViewChanges changes (library);
    // Selecting the Packs parent is refused: it stays unselected and no view change is sent.
    panel->packsItem->setSelected (true, true, juce::sendNotification);
    EXPECT_FALSE (panel->packsItem->isSelected());
    EXPECT_EQ (changes.count, 0);
}

TEST_F (LibraryPanel, FollowsTheViewAndHidesTheForm)
{
    // Categories 4 and 9 have no row of their own, so they fall back to All. Pack index 2 is past
    // the two packs, so the current selection is left alone.
    struct Case
    {
        int category, packIndex;
        Item* expected;
    } cases[] = {
        { 5, 1, &packRow (1) }, { 5, 0, &packRow (0) }, { 1, -1, &topRow (1) }, { 2, -1, &topRow (2) },
        { 3, -1, &topRow (3) }, { 0, -1, &topRow (0) }, { 4, -1, &topRow (0) }, { 9, -1, &topRow (0) },
        { 5, 2, nullptr } // past the packs: no pack row
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.category) + " " + juce::String (c.packIndex));
        panel->savePresetPanel.setVisible (true);
        // User is selected silently each round, so a case that selects nothing still finds it
        // selected.
        topRow (2).setSelected (true, true, juce::dontSendNotification);
        library.category = (std::uint8_t) c.category;
        library.packIndex = (std::int16_t) c.packIndex;
        // Emitting the signal makes the panel follow the new view. Each view change also hides the
        // form, which was just made visible.
        library.selectionChanged.emit();

        if (c.expected != nullptr)
        {
            EXPECT_EQ (onlySelected(), c.expected);
        }
        else
        {
            EXPECT_EQ (onlySelected(), &topRow (2)) << "nothing new selected";
        }

        EXPECT_FALSE (panel->savePresetPanel.isVisible());
        EXPECT_EQ (panel->packHeader.isVisible(), c.category == 5);
    }
}

TEST_F (LibraryPanel, RefreshRescansRebuildsAndResetsTheBrowser)
{
    writeUser ("A");
    library.loadPreset ("FINIT", 0);
    library.category = 2;
    library.packIndex = -1;
    library.selectionChanged.emit();
    panel->browserHeader.setToggleState (false, juce::dontSendNotification);
    panel->genreBox.setVisible (false);

    // Written behind the library's back; a third pack arrives in the library file.
    library.userFolder.getChildFile ("Fresh.bwp").replaceWithText (presetText (0, 0, 0));
    addPack ("Pack C", {});
    library.saveContent();
    settleLibrary();
    library.packs.pop_back();

    // refresh(true) rescans and rebuilds, but leaves the browser header and genre box as they
    // were.
    panel->refresh (true);
    EXPECT_NE (panel->presetList.findRow ("UFresh"), nullptr) << "rescanned";
    EXPECT_EQ (panel->packsItem->getNumSubItems(), 6) << "three packs, the new-pack, import and browse rows";
    EXPECT_FALSE (panel->browserHeader.getToggleState()) << "the browser is left as it was";
    EXPECT_FALSE (panel->genreBox.isVisible());
    EXPECT_EQ (onlySelected(), &topRow (2));

    // refresh(false) does the same and also opens the browser and shows the genre box again.
    panel->refresh (false);
    EXPECT_TRUE (panel->browserHeader.getToggleState());
    EXPECT_TRUE (panel->genreBox.isVisible());
    EXPECT_EQ (onlySelected(), &topRow (2));

    // The shown pack's row is selected again after the rebuild; the list shows the loaded
    // preset selected.
    library.loadPreset ("UA", 0);
    library.category = 5;
    library.packIndex = 0;
    panel->refresh (false);
    EXPECT_EQ (onlySelected(), &packRow (0));
    ASSERT_NE (panel->presetList.findRow ("UA"), nullptr);
    EXPECT_TRUE (panel->presetList.findRow ("UA")->isSelected());
    EXPECT_TRUE (panel->packHeader.isVisible());
}

TEST_F (LibraryPanel, ShowsTheBrowserOnceAfterConstructionAndThenTheGenreBox)
{
    // Right after construction the browser is closed and the genre box is hidden. Only the flush
    // runs the posted opening, which shows the box with its prompt.
    BWLibraryPanel fresh (manager);
    fresh.setSize (1000, 700);
    EXPECT_FALSE (fresh.genreBox.isVisible());
    EXPECT_FALSE (fresh.browserHeader.getToggleState());
    uitest::flushMessages();
    EXPECT_TRUE (fresh.genreBox.isVisible());
    EXPECT_TRUE (fresh.browserHeader.getToggleState());
    EXPECT_EQ (fresh.genreBox.getText(), "Genre/Style");
}

TEST_F (LibraryPanel, RowsDrawTheirNamesCutAndTheirStates)
{
    // displayName keeps names of up to 27 characters. At 28 or more it keeps the first 26 and adds
    // two dots, so a 28-character name stays 28 characters long.
    EXPECT_EQ (Item::displayName (juce::String::repeatedString ("a", 27)), juce::String::repeatedString ("a", 27));
    EXPECT_EQ (Item::displayName (juce::String::repeatedString ("b", 28)), juce::String::repeatedString ("b", 26) + "..");
    EXPECT_EQ (Item::displayName (""), "");

    topRow (2).setSelected (true, true, juce::sendNotification);
    uitest::finishAnimations();
    const auto tree = uitest::snapshot (panel->categoryTree);
    const int h = topRow (0).getItemHeight();
    // m is 4 percent of the 1000 width, 40, used as the left edge of the sampled text regions.
    const int m = (int) (0.04f * 1000);

    // The selected row is filled in palette 61 with light text; the others show dim text.
    EXPECT_TRUE (uitest::pixelIs (tree, 250, 2 * h + h / 2, palette[61], 2));
    EXPECT_TRUE (uitest::regionContains (tree, { m, 2 * h, 100, h }, palette[32], 30));
    EXPECT_TRUE (uitest::regionContains (tree, { m, h, 100, h }, palette[33], 30));
    EXPECT_FALSE (uitest::regionContains (tree, { m, h, 100, h }, palette[32], 10));
    // Row 4, the Packs parent, uses light text although it is not selected.
    EXPECT_TRUE (uitest::regionContains (tree, { m, 4 * h, 60, h }, palette[32], 30)) << "the parent row";
}

// Every text change filters the list; the clear icon empties it.
TEST_F (LibraryPanel, SearchAndGenreFilterTheList)
{
    writeUser ("Jazzy", 42, 0, 0);
    writeUser ("Plain", 0, 0, 0);
    library.category = 2;
    library.selectionChanged.emit();
    const auto shown = [this] {
        std::vector<juce::String> ids;
        for (auto* r : panel->presetList.getRows())
            ids.push_back (r->id);
        return ids;
    };
    ASSERT_EQ (shown().size(), 2u);

    // Passing true to setText sends a change for each edit. After the flush, the list's searchText
    // holds "Pla" and only Plain remains.
    panel->searchBox.editor.setText ("Pla", true);
    uitest::flushMessages();
    EXPECT_EQ (panel->presetList.searchText, "Pla");
    EXPECT_EQ (shown(), std::vector<juce::String> { "UPlain" });

    panel->searchBox.clearButton.triggerClick();
    uitest::flushMessages();
    EXPECT_EQ (panel->presetList.searchText, "");
    EXPECT_EQ (shown().size(), 2u);

    // A genre hides the form and filters; "-" clears the filter and the prompt comes back.
    panel->savePresetPanel.setVisible (true);
    // Combo ids are one above genre numbers: id 43 sets filter 42, and id 1 ("-") sets 0.
    panel->genreBox.setSelectedId (43, juce::sendNotificationSync); // "Jazz"
    EXPECT_EQ (panel->presetList.genreFilter, 42);
    EXPECT_EQ (shown(), std::vector<juce::String> { "UJazzy" });
    EXPECT_FALSE (panel->savePresetPanel.isVisible());

    panel->genreBox.setSelectedId (1, juce::sendNotificationSync); // "-"
    EXPECT_EQ (panel->presetList.genreFilter, 0);
    // After the flush the box shows its prompt again with no id selected, and the filter stays at
    // 0.
    uitest::flushMessages();
    EXPECT_EQ (panel->genreBox.getText(), "Genre/Style");
    EXPECT_EQ (panel->genreBox.getSelectedId(), 0);
    EXPECT_EQ (panel->presetList.genreFilter, 0);
    EXPECT_EQ (shown().size(), 2u);
}

// The import job calls these from its pool thread; the bar follows the job's progress.
TEST_F (LibraryPanel, ImportProgressShowsFollowsAndHides)
{
    library.importProgress = 0.1;
    // The call from another thread only leads to the bar showing once the message loop has run.
    // That is why it is still hidden straight after the join.
    std::thread ([this] { library.onImportProgress(); }).join();
    EXPECT_FALSE (panel->progressBar.isVisible()) << "shown only once the posted call runs";
    ASSERT_TRUE (uitest::pumpUntil ([this] { return panel->progressBar.isVisible(); }));
    EXPECT_DOUBLE_EQ (panel->shownImportProgress, 0.1);

    library.importProgress = 0.2;
    // Once shown, the bar picks up a new importProgress value without another call.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return panel->shownImportProgress == 0.2; }));

    std::thread ([this] { library.onImportFinished(); }).join();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return ! panel->progressBar.isVisible(); }));

    // A panel gone during an import: the job's later calls reach nothing.
    std::thread ([this] { library.onImportProgress(); }).join();
    panel.reset();
    EXPECT_FALSE (library.onImportProgress.isSet());
    EXPECT_FALSE (library.onImportFinished.isSet());
    std::thread ([this] {
        EXPECT_FALSE (library.onImportProgress());
        EXPECT_FALSE (library.onImportFinished());
    }).join();
    // Runs the queued call after the panel is gone.
    uitest::flushMessages();
}

// Opening the library reloads it while an edit's write may still be held by the writer: the
// edits stay, and reach the file in the order they were made.
TEST_F (LibraryPanel, OpeningKeepsEditsWhoseWriteIsStillHeld)
{
    struct HookReset
    {
        ~HookReset() { BWPresetLibraryFile::setWriteHookForTests (nullptr); }
    } reset;

    writeUser ("A");
    writeUser ("B");
    library.saveContent();
    settleLibrary();
    library.category = 2;
    library.selectionChanged.emit();

    // The hook holds the writer inside its first write until release is set. entered tells the
    // test that the write is being held.
    std::atomic<bool> entered { false }, release { false };
    BWPresetLibraryFile::setWriteHookForTests ([&] {
        entered = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });

    auto* a = component ("UA");
    ASSERT_NE (a, nullptr);
    a->favouriteButton.triggerClick();
    uitest::flushMessages();
    ASSERT_EQ (library.favouriteIds.count ("UA"), 1u);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return entered.load(); }));
    // Opening reloads the library while the favourite's write is still held, and the favourite
    // must still be set afterwards.
    panel->refresh (false);
    EXPECT_EQ (library.favouriteIds.count ("UA"), 1u) << "the favourite survives the opening";

    auto* b = component ("UB");
    ASSERT_NE (b, nullptr);
    // Fast slot ids are offset by 2, so id 5 chooses slot 3.
    b->fastSlotBox.setSelectedId (2 + 3, juce::sendNotificationSync); // slot 3
    ASSERT_EQ (library.fastSlots[3], "UB");
    panel->refresh (false);
    EXPECT_EQ (library.fastSlots[3], "UB") << "the slot survives the opening";
    EXPECT_EQ (library.favouriteIds.count ("UA"), 1u);

    // Releasing lets the held writes land. The file ends with UA and with the later slot edit, in
    // the order they were made.
    release = true;
    const auto text = libraryFileText();
    EXPECT_TRUE (text.contains ("UA"));
    EXPECT_TRUE (text.contains ("fp-3=\"UB\"")) << "the later edit lands last";
}

//==============================================================================
// In the editor: a double click that loads a preset closes the overlay through the close
// button.
TEST (LibraryPanelInEditor, ADoubleClickLoadClosesTheOverlay)
{
    uitest::ModelFixture model;
    auto& manager = model.manager();
    // The editor bounds are set silently before the editor is built, so it opens at 1024 by 768.
    manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);
    auto editor = std::make_unique<BWEditor> (model.processor());
    uitest::finishAnimations();
    auto& view = *editor->mainView;

    // The header's preset button opens the library overlay once its posted work and animations
    // have run.
    view.headerPanel->presetBar.presetButton.triggerClick();
    uitest::flushMessages();
    uitest::finishAnimations();
    ASSERT_EQ (view.overlayMode, BWMainView::library);

    auto& list = view.libraryPanel->presetList;
    const auto rows = list.getRows();
    ASSERT_GE (rows.size(), 2u);
    const auto target = rows[1]->id;
    // Scrolling to the second row creates its component, so the wrapper can be found.
    list.scrollToKeepItemVisible (rows[1]);
    uitest::flushMessages();
    auto* wrapper = list.getItemComponent (rows[1]);
    ASSERT_NE (wrapper, nullptr);
    auto* row = wrapper->getChildren().getFirst();
    ASSERT_NE (row, nullptr);

    // A double click at x 60 loads the target preset and closes the overlay.
    uitest::DirectMouse (*row).doubleClick ({ 60.0f, 10.0f });
    uitest::flushMessages();
    uitest::finishAnimations();
    EXPECT_EQ (manager.presetManager.currentPresetId, target);
    EXPECT_EQ (view.overlayMode, BWMainView::none);

    editor.reset();
    uitest::flushMessages();
}

TEST_F (LibraryPanel, Screenshot)
{
    // Two user presets with genres, shown under All.
    writeUser ("Bass Walk", 8, 0, 0);
    writeUser ("Night Drive", 26, 0, 0);
    library.category = 0;
    panel->setSize (1014, 698);
    panel->refresh (false);
    panel->showSavePresetPanel (false);
    uitest::finishAnimations();
    uitest::flushMessages();

    uitest::ContactSheet sheet (palette[0], 1);
    sheet.add ("browsing", uitest::snapshot (*panel));

    panel->showSavePresetPanel (true);
    // Progress 0.2 makes the bar appear in the second shot alongside the form.
    library.importProgress = 0.2;
    std::thread ([this] { library.onImportProgress(); }).join();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return panel->shownImportProgress == 0.2; }));
    uitest::finishAnimations();
    const auto withForm = uitest::snapshot (*panel);
    // The form's area contains palette 61.
    EXPECT_TRUE (uitest::regionContains (withForm, panel->savePresetPanel.getBounds(), palette[61], 2));
    sheet.add ("save form, importing", withForm);
    uitest::writeScreenshot (sheet.render(), "library_overlay.png");
}

// Deleting a pack in the editor: popup 13 answered by a click beside it (Cancel), then by No.
TEST (LibraryPanelInEditor, ThePackDeletePopupIsAnsweredByItsButtons)
{
    uitest::ModelFixture model;
    auto& manager = model.manager();
    auto& library = manager.presetManager;
    auto pack = std::make_unique<BWPresetManager::Pack>();
    pack->name = "Keep Or Go";
    library.packs.push_back (std::move (pack));
    library.saveContent();
    // Waits until the pool has no jobs, so the saved pack is in the file before the editor is
    // built.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return library.pool.getNumJobs() == 0; }));

    manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);
    auto editor = std::make_unique<BWEditor> (model.processor());
    auto& view = *editor->mainView;
    view.headerPanel->presetBar.presetButton.triggerClick();
    uitest::flushMessages();
    uitest::finishAnimations();
    auto& panel = *view.libraryPanel;

    // Looks up the first pack's delete button afresh each round, returning null if its row
    // component does not exist.
    const auto deleteButton = [&]() -> juce::Button* {
        auto* wrapper = panel.categoryTree.getItemComponent (panel.packsItem->getSubItem (0));
        auto* row = wrapper != nullptr ? dynamic_cast<Item::PackComponent*> (wrapper->getChildren().getFirst()) : nullptr;
        return row != nullptr ? &row->deleteButton : nullptr;
    };

    for (const bool beside : { true, false })
    {
        SCOPED_TRACE (beside ? "beside" : "No");
        auto* button = deleteButton();
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        uitest::flushMessages();
        auto* popup = view.popupController.getTopPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->kind, BWPopupType::confirmPackDelete);
        (beside ? popup->outsideClickButton() : popup->noButton.get())->triggerClick();
        uitest::flushMessages();
        EXPECT_EQ (library.packs.size(), beside ? 1u : 0u);
    }

    editor.reset();
    uitest::flushMessages();
}
} // namespace library_panel_test
