/*
 * Drives the editor in a real on-screen window with synthesized peer input to check how the
 * library overlay behaves. Each test may first seed the library, either as preset files or as
 * packs saved and waited on until the pool is idle, then calls open(), which sizes, builds and
 * shows the editor and only then creates the input source. Every click goes through clickCentre,
 * which flushes messages and finishes animations, so each check sees a settled UI. Teardown drops
 * input, window and editor in that order, so the input never outlives its window and the editor
 * goes last.
 */
#include "UiHarness.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWPresetController.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>

namespace library_panel_window_test
{

// The library overlay in a real window: the save form's name takes the keys at once, the
// genre menu opens as a grid at its fixed point, and the editor closes cleanly whatever the
// library was doing.

namespace
{
// Locates the open genre menu by searching only the main view's direct children for the first one
// named "menu" that is showing; it returns null until such a child exists, which lets callers poll
// it with pumpUntil.
struct GenreMenuFinder
{
    // The genre menu opens inside the main view, like every menu of the editor.
    static juce::Component* find (const juce::Component& mainView)
    {
        for (auto* c : mainView.getChildren())
            if (c->getName() == "menu" && c->isShowing())
                return c;

        return nullptr;
    }
};

// Members initialise in declaration order, so the manager and library references can bind only
// because model is declared above them; the editor, window and input stay null until open() runs.
struct LibraryPanelWindow : ::testing::Test
{
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWPresetManager& library = manager.presetManager;
    std::unique_ptr<BWEditor> editor;
    std::unique_ptr<uitest::HarnessWindow> window;
    std::unique_ptr<uitest::PeerInput> input;

    BWMainView& view() { return *editor->mainView; }
    BWLibraryPanel& panel() { return *view().libraryPanel; }

    // A pack written to the library file before the editor opens, as one saved earlier.
    void seedPack (const juce::String& name, const juce::String& description = {})
    {
        // The pack is added in memory and then written by saveContent; the wait for an idle pool
        // makes sure the library file is on disk before a later open() builds the editor.
        auto pack = std::make_unique<BWPresetManager::Pack>();
        pack->name = name;
        pack->description = description;
        library.packs.push_back (std::move (pack));
        library.saveContent();
        // An ASSERT inside this void helper returns only from the helper, and the calling test
        // carries on after a failure.
        ASSERT_TRUE (uitest::pumpUntil ([this] { return library.pool.getNumJobs() == 0; }));
    }

    // Only the display check happens here; the editor is built later in open(), so tests can
    // change the library beforehand.
    void SetUp() override { UITEST_REQUIRE_DISPLAY(); }

    void open()
    {
        // The bounds are set before the editor exists, so the editor is built with a known 1024 by
        // 768 area and the layout-dependent checks can rely on it.
        manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);
        editor = std::make_unique<BWEditor> (model.processor());
        window = std::make_unique<uitest::HarnessWindow> ("Library", *editor);
        ASSERT_TRUE (window->waitUntilReady());
        // The input source is created only after the window reports ready, because it sends its
        // events through that window.
        input = std::make_unique<uitest::PeerInput> (*window);
        uitest::flushMessages();
        uitest::finishAnimations();
    }

    void clickCentre (juce::Component& c)
    {
        input->advanceClock (1000); // never a double click
        // Clicks at the centre of the component's own bounds, converted to float coordinates for
        // the peer input.
        input->click (c, c.getLocalBounds().getCentre().toFloat());
        uitest::flushMessages();
        uitest::finishAnimations();
    }

    // A click on a pack field's edit button, then the wait until the field has the keys: the
    // window's FocusIn from an earlier click may arrive after this one, and hands the keys to
    // the category list until the field takes them back.
    void clickToType (juce::Component& button, juce::TextEditor& field)
    {
        clickCentre (button);
        ASSERT_TRUE (uitest::pumpUntil ([&field] { return field.hasKeyboardFocus (false); }));
    }

    // Closes the editor as a host does, then checks that nothing stays modal or posted.
    void closeAndExpectClean()
    {
        // Input goes first because it refers to the window; the window goes before the editor, as
        // it does when a host closes a plug-in view.
        input.reset();
        window.reset();
        editor.reset();
        EXPECT_TRUE (uitest::flushMessages());
        // Any menu still listed as active is dismissed before the wait, so only components that
        // stay modal for another reason make the count check fail.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    }

    void TearDown() override
    {
        // Menus are dismissed first so one left open by a failed test cannot outlive its editor;
        // the resets do nothing when closeAndExpectClean already emptied the pointers.
        juce::PopupMenu::dismissAllActiveMenus();
        input.reset();
        window.reset();
        editor.reset();
        uitest::flushMessages();
    }
};
} // namespace

TEST_F (LibraryPanelWindow, TheFormsNameIsReadyToTypeOverAndReturnSavesOnce)
{
    open();
    clickCentre (view().headerPanel->presetBar.saveButton);
    auto& form = panel().savePresetPanel;
    ASSERT_TRUE (form.isShowing());
    auto& name = form.nameEditor;
    // The form proposes this name; the highlight check below shows that it is fully selected, so
    // the typing replaces it rather than appending.
    EXPECT_EQ (name.getText(), "INIT (edit)");
    // The field has the keys once the window system has handled the window's focus.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return name.hasKeyboardFocus (false); }));
    EXPECT_EQ (name.getHighlightedRegion(), juce::Range<int> (0, name.getTotalNumChars()));

    // Records every id sent on currentPresetChanged after this point. One Return must produce
    // exactly one entry, so a second save shows up as a second id.
    struct Saves : BWListener
    {
        explicit Saves (BWPresetManager& l) { bind (l.currentPresetChanged, [this] (juce::String id) { ids.add (id); }); }
        juce::StringArray ids;
    } saves (library);

    input->type ("My Song");
    EXPECT_EQ (name.getText(), "My Song") << "typing replaced the selected name";
    input->keyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! form.isVisible(); }));
    uitest::flushMessages();

    // For the file "My Song.bwp" in the user folder the id is "UMy Song", the same form as
    // "UGroove" for "Groove.bwp" in the tests further down.
    EXPECT_EQ (saves.ids, juce::StringArray ("UMy Song"));
    EXPECT_TRUE (library.userFolder.getChildFile ("My Song.bwp").existsAsFile());
    EXPECT_EQ (library.currentPresetId, "UMy Song");
    ASSERT_NE (panel().presetList.findRow ("UMy Song"), nullptr);
    EXPECT_TRUE (panel().presetList.findRow ("UMy Song")->isLoaded);
}

TEST_F (LibraryPanelWindow, TheGenreMenuOpensAsAGridAtItsFixedPoint)
{
    open();
    clickCentre (view().headerPanel->presetBar.presetButton);
    auto& box = panel().genreBox;
    ASSERT_TRUE (box.isShowing());

    // The popup is opened directly rather than by a click, and it appears later, so the finder is
    // polled.
    box.showPopup();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return GenreMenuFinder::find (view()) != nullptr; }));
    uitest::flushMessages();
    auto* menu = GenreMenuFinder::find (view());
    ASSERT_NE (menu, nullptr);

    // The expected corner is derived from the window's screen bounds, and the menu may sit up to
    // 12 pixels away from it on each axis.
    const auto fixed = BWPresetListLooksLayout::tagFixedPopupPoint (window->getScreenBounds());
    const auto bounds = menu->getScreenBounds();
    EXPECT_LE (std::abs (bounds.getX() - fixed.x), 12) << bounds.toString() << " " << fixed.toString();
    EXPECT_LE (std::abs (bounds.getY() - fixed.y), 12) << bounds.toString() << " " << fixed.toString();

    const auto picture = uitest::snapshot (*menu);
    uitest::writeScreenshot (picture, "genre_popup.png");
    // With a box 30 pixels high, a single column of 69 rows at half that height would be 1035
    // pixels tall; the snapshot has to be shorter than that, which only a layout in several
    // columns achieves.
    EXPECT_LT (picture.getHeight(), 69 * box.getHeight() / 2) << "69 genres in columns";
    EXPECT_GT (uitest::regionShare (picture, picture.getBounds(), palette[55], 4), 0.5f);

    // The menu is closed and the test waits until the combo box no longer reports a popup, so
    // nothing stays active for TearDown.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! box.isPopupActive(); }));
}

TEST_F (LibraryPanelWindow, ClosingTheEditorIsCleanWhateverTheLibraryDoes)
{
    // The form's name holding the keyboard focus.
    open();
    clickCentre (view().headerPanel->presetBar.saveButton);
    ASSERT_TRUE (uitest::pumpUntil ([this] { return panel().savePresetPanel.nameEditor.hasKeyboardFocus (false); }));
    closeAndExpectClean();

    // The genre menu open.
    open();
    clickCentre (view().headerPanel->presetBar.presetButton);
    panel().genreBox.showPopup();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return panel().genreBox.isPopupActive(); }));
    closeAndExpectClean();

    // Between a save and the close it posts.
    open();
    clickCentre (view().headerPanel->presetBar.saveButton);
    panel().savePresetPanel.nameEditor.setText ("Quick", false);
    // save() is called directly; the form's own closing is posted, so it is still visible when the
    // editor goes. The final check shows the file was written anyway.
    panel().savePresetPanel.save();
    EXPECT_TRUE (panel().savePresetPanel.isVisible()) << "the close is still posted";
    closeAndExpectClean();
    EXPECT_TRUE (library.userFolder.getChildFile ("Quick.bwp").existsAsFile());
}

// A preset dragged from the list and dropped on a pack row joins that pack.
TEST_F (LibraryPanelWindow, APresetDraggedOntoAPackRowJoinsIt)
{
    // A minimal preset file holding only the preset root tag, enough for the list to show a
    // "UGroove" row.
    library.userFolder.getChildFile ("Groove.bwp").replaceWithText ("<?xml version=\"1.0\"?>\r\n<" + presetTag + "/>\r\n");
    seedPack ("Sketches");

    open();
    clickCentre (view().headerPanel->presetBar.presetButton);
    auto& p = panel();
    clickCentre (*p.categoryTree.getItemComponent (p.rootItem.getSubItem (2))); // "User Presets"
    ASSERT_EQ (library.category, 2);

    auto* row = p.presetList.findRow ("UGroove");
    ASSERT_NE (row, nullptr);
    auto* rowWrapper = p.presetList.getItemComponent (row);
    ASSERT_NE (rowWrapper, nullptr);
    // The wrapper's first child is the row's own component, which is the one that receives the
    // press.
    auto* source = rowWrapper->getChildren().getFirst();
    auto* packWrapper = p.categoryTree.getItemComponent (p.packsItem->getSubItem (0));
    ASSERT_NE (packWrapper, nullptr);
    auto* target = packWrapper->getChildren().getFirst();
    ASSERT_NE (target, nullptr);
    EXPECT_EQ (target->getComponentID(), "pack");

    input->advanceClock (1000);
    // The press at (100, 15) and a 10-pixel drag to the left in 2 steps are enough to start a
    // drag, which the next assertion checks before moving over the pack row.
    input->press (*source, { 100, 15 });
    input->dragBy (-10, 0, 2);
    ASSERT_TRUE (p.isDragAndDropActive());
    input->moveTo (*target, { 60, 15 });
    uitest::flushMessages();
    // The pack item sets dragOver while the preset hovers over it; it must be cleared again once
    // the drop is done.
    EXPECT_TRUE (dynamic_cast<BWLibraryPanel::BrowserPresetItem*> (p.packsItem->getSubItem (0))->dragOver);
    uitest::writeScreenshot (uitest::snapshot (*editor), "pack_drop.png");
    input->release();
    // A count of exactly one means the drop added the preset to the pack once and did not add it
    // twice.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return library.packs[0]->presetIds.count ("UGroove") == 1; }));
    EXPECT_FALSE (dynamic_cast<BWLibraryPanel::BrowserPresetItem*> (p.packsItem->getSubItem (0))->dragOver);
}

// The system's chooser open when the editor closes. Without a desktop's own dialog it is a
// window of the plug-in's: never modal (a host deletes an editor only later while something
// is modal, after its window is gone), and it goes with the editor.
TEST_F (LibraryPanelWindow, ClosingWithTheImportDialogOpenTakesTheDialogAlong)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own dialog is another program's window";

    // Scans every top-level desktop component by name, because the plug-in's own chooser window is
    // not a child of the editor.
    const auto dialogShown = [] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "Import pack.." && c->isShowing())
                return true;
        return false;
    };

    open();
    clickCentre (view().headerPanel->presetBar.presetButton);
    auto& p = panel();
    // The import button lives in the second-to-last item under the packs item; the cast fails and
    // the test stops if another child is there.
    auto* wrapper = p.categoryTree.getItemComponent (p.packsItem->getSubItem (p.packsItem->getNumSubItems() - 2));
    ASSERT_NE (wrapper, nullptr);
    auto* import = dynamic_cast<BWLibraryPanel::BrowserPresetItem::ImportButton*> (wrapper->getChildren().getFirst());
    ASSERT_NE (import, nullptr);

    clickCentre (*import);
    ASSERT_TRUE (uitest::pumpUntil (dialogShown));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "Import pack..")
            uitest::writeScreenshot (uitest::snapshot (*c), "import_dialog.png");
    // While the chooser is open the panel keeps it in fileChooser; after the close, no top-level
    // window with the chooser's name may still be showing.
    EXPECT_NE (p.fileChooser, nullptr);
    closeAndExpectClean();
    EXPECT_FALSE (dialogShown());
}

// The pack header's fields through real keys: Return commits, a click elsewhere commits,
// Escape restores.
TEST_F (LibraryPanelWindow, PackFieldsCommitOnReturnAndFocusLossAndRestoreOnEscape)
{
    seedPack ("Sketches", "Old");

    open();
    clickCentre (view().headerPanel->presetBar.presetButton);
    auto& p = panel();
    clickCentre (*p.categoryTree.getItemComponent (p.packsItem->getSubItem (0)));
    // Clicking the first pack row selects pack 0, which is the pack the header then edits.
    ASSERT_EQ (library.packIndex, 0);
    auto& header = p.packHeader;
    ASSERT_TRUE (header.isShowing());

    clickToType (header.editNameButton, header.nameEditor);
    input->type ("Jam");
    input->keyPress (juce::KeyPress (juce::KeyPress::returnKey));
    uitest::flushMessages();
    EXPECT_EQ (library.packs[0]->name, "Jam");
    // After Return the field hides again, and the typed text has replaced the pack's name.
    EXPECT_FALSE (header.nameEditor.isVisible());

    clickToType (header.editAuthorButton, header.authorEditor);
    input->type ("Ann");
    clickCentre (p.searchBox.editor); // the focus goes elsewhere
    EXPECT_EQ (library.packs[0]->author, "Ann");
    EXPECT_FALSE (header.authorEditor.isVisible());

    clickToType (header.editDescriptionButton, header.descriptionEditor);
    input->type ("New words");
    input->keyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    uitest::flushMessages();
    // The click after Escape moves the focus away; because the description stays "Old", losing the
    // focus after Escape must not commit the typed text.
    clickCentre (p.searchBox.editor);
    EXPECT_EQ (library.packs[0]->description, "Old");
    EXPECT_EQ (header.descriptionEditor.getText(), "Old");
}

// The preset list rebuilt by the library while a preset row is pressed: by a pack renamed in
// the header, whose commit follows the press, and by an import that finishes during it. The
// pressed row outlives the rebuild until the release (ASan reports a read of a freed row).
TEST_F (LibraryPanelWindow, TheListRebuiltUnderAPressedPresetKeepsThatRowAlive)
{
    const auto presetText = "<?xml version=\"1.0\"?>\r\n<" + presetTag + "/>\r\n";
    library.userFolder.getChildFile ("Groove.bwp").replaceWithText (presetText);
    library.userFolder.getChildFile ("Hook.bwp").replaceWithText (presetText);
    // Both presets belong to the pack, so "UGroove" is listed under it for the rename case; the
    // wait for an idle pool makes sure the pack is saved before the editor opens.
    auto pack = std::make_unique<BWPresetManager::Pack>();
    pack->name = "Sketches";
    pack->presetIds = { "UGroove", "UHook" };
    library.packs.push_back (std::move (pack));
    library.saveContent();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return library.pool.getNumJobs() == 0; }));

    // The archive holds one preset entry and a pack document naming "Friend" with a single preset
    // "Shared", which the final checks expect back as "UShared". Each stream keeps its own copy of
    // the text and is handed to the builder.
    const auto archive = model.tempFolder().getChildFile ("friend.thpack");
    {
        juce::ZipFile::Builder zip;
        zip.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (presetText.toRawUTF8(), presetText.getNumBytesAsUTF8()), true),
                      0, "_presets/p0.bwp", juce::Time (2020, 0, 1, 0, 0));
        const auto document = "<" + packTag + " name=\"Friend\"><Presets><P name=\"Shared\"/></Presets></" + packTag + ">";
        zip.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (document.toRawUTF8(), document.getNumBytesAsUTF8()), true),
                      0, "pack.bwx", juce::Time (2020, 0, 1, 0, 0));
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (zip.writeToStream (out, nullptr));
    }

    open();
    clickCentre (view().headerPanel->presetBar.presetButton);
    auto& p = panel();
    auto& list = p.presetList;

    // Returns null without pressing when the row or its component is missing; otherwise it leaves
    // the button held down, and the loop below releases it.
    const auto pressRow = [&] (const juce::String& id) -> juce::Component* {
        auto* row = list.findRow (id);
        auto* wrapper = row != nullptr ? list.getItemComponent (row) : nullptr;
        auto* component = wrapper != nullptr ? wrapper->getChildren().getFirst() : nullptr;

        if (component != nullptr)
        {
            input->advanceClock (1000);
            input->press (*component, { 100, 15 });
        }

        return component;
    };

    // beforePress prepares the library, afterPress makes the library rebuild the list while the
    // row is held, and done confirms that the rebuild really took place.
    struct Case
    {
        const char* name;
        std::function<void()> beforePress, afterPress;
        std::function<bool()> done;
    };

    const Case cases[] = {
        { "a pack renamed in the header",
          [&] {
              clickCentre (*p.categoryTree.getItemComponent (p.packsItem->getSubItem (0)));
              clickToType (p.packHeader.editNameButton, p.packHeader.nameEditor);
              input->type ("Drafts");
          },
          [] { uitest::flushMessages(); },
          [&] { return library.packs[0]->name == "Drafts"; } },
        { "a pack imported",
          [&] { clickCentre (*p.categoryTree.getItemComponent (p.rootItem.getSubItem (2))); },
          [&] {
              // The import finishes while the row is still pressed; the wait also needs the
              // category to change, which shows the panel has moved to the new pack.
              library.importPack (juce::URL (archive));
              ASSERT_TRUE (uitest::pumpUntil ([&] { return library.packs.size() == 2 && library.category == 5; }));
              uitest::flushMessages();
          },
          [&] { return library.packs.size() == 2; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.beforePress();
        // The SafePointer turns null if the pressed component is deleted, which is how the test
        // sees whether it survived the rebuild.
        juce::Component::SafePointer<juce::Component> pressed (pressRow ("UGroove"));
        ASSERT_NE (pressed.getComponent(), nullptr);
        auto* row = dynamic_cast<BWPresetList::PresetItem::PresetComponent*> (pressed.getComponent());
        ASSERT_NE (row, nullptr);

        c.afterPress();
        EXPECT_TRUE (c.done());
        ASSERT_NE (pressed.getComponent(), nullptr);
        // itemAlive is read through the raw pointer only after the SafePointer check above has
        // shown that the component still exists.
        EXPECT_TRUE (*row->itemAlive);
        // The snapshot paints the rebuilt list while the old row is still held, so any read of a
        // freed row happens during the press.
        uitest::snapshot (*editor);
        // A 40-pixel downward drag in 4 steps followed by the release ends the press, so the next
        // case starts with no button held.
        input->dragBy (0, 40, 4);
        input->release();
        uitest::flushMessages();
    }

    EXPECT_EQ (library.packs[1]->name, "Friend");
    EXPECT_EQ (library.packs[1]->presetIds, (BWPresetIdSet { "UShared" }));
}

// A pack field open in the header when the musician clicks elsewhere in the library: the edit
// lands on the pack it was opened on, whatever the click shows next, and never makes a pack.
TEST_F (LibraryPanelWindow, PackFieldEditsLandOnTheEditedPackWhateverIsClickedNext)
{
    seedPack ("A", "Old");
    seedPack ("B", "Other");

    open();
    clickCentre (view().headerPanel->presetBar.presetButton);
    auto& p = panel();
    auto& header = p.packHeader;

    struct Target
    {
        const char* name;
        std::function<juce::Component&()> component;
    };

    const Target targets[] = {
        { "another pack's row", [&]() -> juce::Component& { return *p.categoryTree.getItemComponent (p.packsItem->getSubItem (1)); } },
        { "All", [&]() -> juce::Component& { return *p.categoryTree.getItemComponent (p.rootItem.getSubItem (0)); } },
        { "Factory Presets", [&]() -> juce::Component& { return *p.categoryTree.getItemComponent (p.rootItem.getSubItem (1)); } },
        { "User Presets", [&]() -> juce::Component& { return *p.categoryTree.getItemComponent (p.rootItem.getSubItem (2)); } },
        { "Favorites", [&]() -> juce::Component& { return *p.categoryTree.getItemComponent (p.rootItem.getSubItem (3)); } },
        { "the search box", [&]() -> juce::Component& { return p.searchBox.editor; } },
    };

    struct Field
    {
        const char* name;
        juce::Component& button;
        juce::TextEditor& editor;
        std::function<juce::String()> stored;
    };

    const Field fields[] = {
        { "name", header.editNameButton, header.nameEditor, [&] { return library.packs[0]->name; } },
        { "author", header.editAuthorButton, header.authorEditor, [&] { return library.packs[0]->author; } },
        { "description", header.editDescriptionButton, header.descriptionEditor, [&] { return library.packs[0]->description; } },
    };

    // n numbers the typed texts, "Edit1" to "Edit18" for 3 fields times 6 targets, so each commit
    // can be told apart from the ones before it.
    int n = 0;

    for (const auto& field : fields)
    {
        for (const auto& target : targets)
        {
            SCOPED_TRACE (juce::String (field.name) + " then " + target.name);
            const auto typed = "Edit" + juce::String (++n);

            // Pack A is selected again each round, because the previous target may have changed
            // the selection.
            clickCentre (*p.categoryTree.getItemComponent (p.packsItem->getSubItem (0)));
            ASSERT_EQ (library.category, 5);
            ASSERT_EQ (library.packIndex, 0);
            clickToType (field.button, field.editor);
            input->type (typed);
            clickCentre (target.component());
            uitest::flushMessages();

            // The text must land on pack A even when the click selected pack B or another
            // category, and pack B has to keep its own name and description.
            EXPECT_EQ (field.stored(), typed);
            ASSERT_EQ (library.packs.size(), 2u) << "no pack made";
            EXPECT_EQ (library.packs[1]->name, "B");
            EXPECT_EQ (library.packs[1]->description, "Other");
            EXPECT_FALSE (header.nameEditor.isVisible() || header.authorEditor.isVisible()
                          || header.descriptionEditor.isVisible());
        }
    }

    // What was committed is what the library file holds.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return library.pool.getNumJobs() == 0; }));
    const auto stored = library.libraryFile.loadFileAsString();
    // The final pass commits "Edit18" to the description before the search-box click, so that text
    // has to be in the saved file.
    EXPECT_TRUE (stored.contains ("Edit" + juce::String (n)));
}
} // namespace library_panel_window_test
