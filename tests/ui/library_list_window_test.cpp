#include "library_list_support.h"

#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"

#include <gtest/gtest.h>

namespace library_list_window_test
{

// The preset list in a real window: preset drags, the release rule of pack views, the drag
// scroller on the desktop's global mouse events, and the menus of the tag and fast-slot boxes
// (windows of their own).

using namespace librarytest;

namespace
{
// The list beside a stand-in pack row (component ID "pack") and a plain area, optionally
// inside a drag container as the library panel will be.
template <typename Base>
struct Host : Base
{
    explicit Host (BWPresetList& l) : list (l)
    {
        packStandIn.setComponentID ("pack");
        this->addAndMakeVisible (list);
        this->addAndMakeVisible (packStandIn);
        this->addAndMakeVisible (elsewhere);
        this->setSize (836, 628);
    }

    void resized() override
    {
        list.setBounds (200, 0, 636, 628);
        packStandIn.setBounds (0, 0, 200, 300);
        elsewhere.setBounds (0, 300, 200, 328);
    }

    BWPresetList& list;
    juce::Component packStandIn, elsewhere;
};

struct PlainBase : juce::Component
{
};

struct ContainerBase : juce::Component, juce::DragAndDropContainer
{
};

class PresetListWindow : public ::testing::Test, public ListFixture
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        uitest::flushMessages();
    }

    template <typename Content>
    void open (Content& content)
    {
        window = std::make_unique<uitest::HarnessWindow> ("Presets", content, &look);
        ASSERT_TRUE (window->waitUntilReady());
        input = std::make_unique<uitest::PeerInput> (*window);
    }

    // The menus of these boxes are windows of their own on the desktop.
    juce::Component* menuWindow() const
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != window.get() && c->isShowing())
                return c;

        return nullptr;
    }

    RowComponent* shown (const juce::String& id)
    {
        auto* c = component (id);
        EXPECT_NE (c, nullptr) << id;
        EXPECT_TRUE (c != nullptr && c->isShowing()) << id;
        return c;
    }

    BWDefaultLAF look;
    std::unique_ptr<uitest::HarnessWindow> window;
    std::unique_ptr<uitest::PeerInput> input;
};
} // namespace

//==============================================================================
TEST_F (PresetListWindow, APresetDragStartsAtThreePixelsAndCarriesTheSelectedIds)
{
    UITEST_REQUIRE_DISPLAY();
    writeUser ("A");
    writeUser ("B");
    show (0);
    Host<ContainerBase> host (list);
    open (host);

    // Below 3 px nothing is dragged; (2, 2) is 2.83, which rounds to 3.
    auto* a = shown ("UA");
    ASSERT_NE (a, nullptr);
    input->press (*a, { 100, 20 });
    input->dragBy (1, 1, 1);
    EXPECT_FALSE (host.isDragAndDropActive());
    input->dragBy (1, 1, 1);
    ASSERT_TRUE (host.isDragAndDropActive());
    EXPECT_FALSE (list.dragScroller->isAttached()); // the preset drag ended the scroller
    EXPECT_EQ (host.getCurrentDragDescription().toString(), juce::var (juce::Array<juce::var> { "pUA" }).toString());
    input->release();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! host.isDragAndDropActive(); }));

    // The initial preset's row never drags.
    auto* init = shown ("FINIT");
    ASSERT_NE (init, nullptr);
    input->press (*init, { 100, 20 });
    input->dragBy (0, 20, 4);
    EXPECT_FALSE (host.isDragAndDropActive());
    input->release();
    uitest::flushMessages();
}

TEST_F (PresetListWindow, ReleasingOutsideAPackViewsListTakesThePresetsOutOfThePack)
{
    UITEST_REQUIRE_DISPLAY();
    writeUser ("A");
    writeUser ("B");
    writeUser ("C");
    auto pack = std::make_unique<BWPresetManager::Pack>();
    pack->name = "P";
    pack->presetIds = { "UA", "UB", "UC" };
    library.packs.push_back (std::move (pack));

    Host<PlainBase> host (list); // no drag container: the rows only press and release
    open (host);

    struct Case
    {
        const char* name;
        int category;
        std::function<juce::Component&()> target;
        juce::Point<float> at;
        BWPresetIdSet remaining;
    };

    const Case cases[] = {
        { "onto a plain component", 5, [&]() -> juce::Component& { return host.elsewhere; }, { 50, 50 }, { "UC" } },
        { "onto a pack row", 5, [&]() -> juce::Component& { return host.packStandIn; }, { 50, 50 }, { "UA", "UB", "UC" } },
        { "inside the list", 5, [&]() -> juce::Component& { return list; }, { 300, 400 }, { "UA", "UB", "UC" } },
        { "in another category", 2, [&]() -> juce::Component& { return host.elsewhere; }, { 50, 50 }, { "UA", "UB", "UC" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        library.packs[0]->presetIds = { "UA", "UB", "UC" };
        show (c.category, 0);
        row ("UB").setSelected (true, true);
        auto* a = shown ("UA");
        ASSERT_NE (a, nullptr);

        input->press (*a, { 100, 20 });
        row ("UB").setSelected (true, false); // two rows, the second chosen from code
        input->moveTo (c.target(), c.at);
        input->release();
        uitest::flushMessages();

        EXPECT_EQ (library.packs[0]->presetIds, c.remaining);

        if (c.remaining.size() == 1)
        {
            EXPECT_EQ (ids(), std::vector<juce::String> { "UC" }); // refreshed once the release returned
            EXPECT_FALSE (libraryFileText().contains ("UA"));
        }
    }
}

TEST_F (PresetListWindow, DraggingScrollsPastEightPixelsAndAPressStopsTheGlide)
{
    UITEST_REQUIRE_DISPLAY();
    for (int i = 0; i < 60; ++i)
        writeUser ("Preset " + juce::String (i));
    show (2);
    Host<PlainBase> host (list);
    open (host);

    list.getViewport()->setViewPosition (0, 100);
    uitest::flushMessages();
    auto* target = list.getItemComponent (list.getItemAt (100));
    ASSERT_NE (target, nullptr);
    auto* row = target->getChildComponent (0);
    ASSERT_NE (row, nullptr);

    input->press (*row, { 100, 20 });
    EXPECT_TRUE (list.dragScroller->isAttached());
    input->dragBy (0, 8, 1);
    EXPECT_EQ (list.getViewport()->getViewPositionY(), 100);
    input->dragBy (0, 1, 1);
    EXPECT_EQ (list.getViewport()->getViewPositionY(), 91); // the whole 9 px at once
    input->dragBy (0, -60, 3);
    EXPECT_EQ (list.getViewport()->getViewPositionY(), 151);

    // A quick flick glides on after the release.
    input->dragBy (0, -120, 2);
    input->release();
    EXPECT_FALSE (list.dragScroller->isAttached());
    const int released = list.getViewport()->getViewPositionY();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return list.getViewport()->getViewPositionY() != released; }));

    // A press on a row stops the glide where it is.
    target = list.getItemComponent (list.getItemAt (300));
    ASSERT_NE (target, nullptr);
    input->press (*target->getChildComponent (0), { 100, 20 });
    const int stopped = list.getViewport()->getViewPositionY();
    (void) uitest::pumpUntil ([] { return false; }, 150); // a glide would move on meanwhile
    EXPECT_EQ (list.getViewport()->getViewPositionY(), stopped);
    input->release();
    EXPECT_FALSE (list.dragScroller->isAttached());
}

TEST_F (PresetListWindow, TheScrollerLeavesTheDesktopWhenTheListGoesMidDrag)
{
    UITEST_REQUIRE_DISPLAY();
    writeUser ("A");
    show (2);
    auto owned = std::make_unique<BWPresetList> (manager);
    owned->rowUnit = 628;
    owned->setSize (636, 628);
    owned->refresh (false);
    juce::Component content;
    content.setSize (636, 628);
    content.addAndMakeVisible (*owned);
    open (content);

    uitest::flushMessages();
    auto* wrapper = owned->getItemComponent (owned->findRow ("UA"));
    ASSERT_NE (wrapper, nullptr);
    input->press (*wrapper->getChildComponent (0), { 100, 20 });
    ASSERT_TRUE (owned->dragScroller->isAttached());
    owned.reset();

    // Later pointer events reach no listener that is gone (ASan would tell).
    input->dragBy (0, 30, 3);
    input->release();
    uitest::flushMessages();
}

// The list rebuilt while a row is pressed: the tree keeps that row's component until the
// release, and the row it shows must live as long (ASan reports a read of a freed row).
TEST_F (PresetListWindow, ARowPressedThroughARebuildLivesUntilTheRelease)
{
    UITEST_REQUIRE_DISPLAY();
    writeUser ("Alpha");
    writeUser ("Beta");
    writeUser ("Gamma");
    Host<PlainBase> host (list);
    open (host);

    struct Case
    {
        const char* name;
        juce::String search;
        std::function<void()> beforePress, afterPress;
        std::vector<juce::String> listed;
    };

    const Case cases[] = {
        { "rebuilt directly", {}, [] {}, [&] { list.refresh (true); }, { "UAlpha", "UBeta", "UGamma" } },
        // The press takes the focus from a rename, whose commit comes after the press and
        // rebuilds a searched list.
        { "a rename committed by the press",
          "a",
          [&] {
              auto* beta = shown ("UBeta");
              ASSERT_NE (beta, nullptr);
              beta->beginRename();
              ASSERT_TRUE (beta->nameEditor.hasKeyboardFocus (false));
              beta->nameEditor.setText ("Delta", false);
          },
          [] {
              uitest::flushMessages(); // the commit, which posts the rebuild
              uitest::flushMessages();
          },
          { "UAlpha", "UDelta", "UGamma" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        list.searchText = c.search;
        show (2);
        c.beforePress();

        juce::Component::SafePointer<RowComponent> pressed (shown ("UAlpha"));
        ASSERT_NE (pressed.getComponent(), nullptr);
        input->advanceClock (1000);
        input->press (*pressed, { 100, 20 });
        c.afterPress();
        EXPECT_EQ (ids(), c.listed);

        // Held on, laid out, painted and dragged over: its row is still there.
        ASSERT_NE (pressed.getComponent(), nullptr);
        EXPECT_TRUE (*pressed->itemAlive);
        uitest::snapshot (host);
        input->dragBy (0, 30, 3);
        input->release();
        uitest::flushMessages();

        // The next rebuild with no button down lets the old row and its component go.
        list.refresh (false);
        uitest::flushMessages();
        EXPECT_EQ (pressed.getComponent(), nullptr);
        ASSERT_EQ (ids(), c.listed);
    }

    list.searchText.clear();
}

//==============================================================================
TEST_F (PresetListWindow, TagMenuOpensAsAGridWithTheGenreTicked)
{
    UITEST_REQUIRE_DISPLAY();
    writeUser ("A", 42, 0, 0);
    show (2);
    Host<PlainBase> host (list);
    open (host);
    openFully ("UA");
    auto* a = shown ("UA");
    ASSERT_NE (a, nullptr);
    auto& box = a->tagBoxes[0];
    ASSERT_EQ (box.getText(), "Jazz");

    const auto closed = uitest::snapshot (box);
    box.showPopup();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return menuWindow() != nullptr; }));
    EXPECT_TRUE (box.isPopupActive());
    uitest::flushMessages();

    auto* menu = menuWindow();
    ASSERT_NE (menu, nullptr);

    const auto picture = uitest::snapshot (*menu);
    uitest::writeScreenshot (picture, "preset_tag_menu_open.png");
    EXPECT_GE (picture.getWidth(), box.getWidth());
    EXPECT_LT (picture.getHeight(), 69 * box.getHeight() / 3 + 40); // in three columns or more
    EXPECT_TRUE (uitest::regionContains (picture, picture.getBounds(), palette[25], 40)); // the ticked genre
    EXPECT_GT (uitest::regionShare (picture, picture.getBounds(), palette[55], 4), 0.5f);

    // The arrow turns while the menu shows.
    const auto open = uitest::snapshot (box);
    const auto arrow = BWPresetListLooksLayout::tagArrowArea (box.getWidth(), box.getHeight()).toNearestInt();
    int differing = 0;
    for (int y = arrow.getY(); y < arrow.getBottom(); ++y)
        for (int x = arrow.getX(); x < arrow.getRight(); ++x)
            differing += closed.getPixelAt (x, y) != open.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 0);

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! box.isPopupActive(); }));
}

TEST_F (PresetListWindow, FastSlotAndTagBoxesClosedAndOpen)
{
    UITEST_REQUIRE_DISPLAY();
    writeUser ("A", 42, 3, 0);
    writeUser ("B");
    library.fastSlots[4] = "UA";
    show (2);
    Host<PlainBase> host (list);
    open (host);
    openFully ("UA");
    auto* a = shown ("UA");
    auto* b = shown ("UB");
    ASSERT_TRUE (a != nullptr && b != nullptr);

    uitest::ContactSheet sheet (palette[59], 2);
    const auto slotB = uitest::snapshot (b->fastSlotBox);
    const auto slotA = uitest::snapshot (a->fastSlotBox);
    const int h = slotA.getHeight(), w = slotA.getWidth();
    EXPECT_TRUE (uitest::pixelIs (slotB, w / 2 - 12, h / 2, palette[0], 4)); // "-": palette 0
    EXPECT_TRUE (uitest::pixelIs (slotA, w / 2 - 12, h / 2, palette[25], 4)); // "5": palette 25
    EXPECT_FALSE (uitest::pixelIs (slotA, 1, h - 1, palette[25], 40));         // rounded lower corner
    sheet.add ("fast slot \"-\"", slotB);
    sheet.add ("fast slot \"5\"", slotA);

    a->fastSlotBox.showPopup();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return menuWindow() != nullptr; }));
    uitest::flushMessages();
    const auto slotOpen = uitest::snapshot (a->fastSlotBox);
    EXPECT_TRUE (uitest::pixelIs (slotOpen, 1, h - 1, palette[25], 4)); // square while open
    sheet.add ("fast slot open", slotOpen);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! a->fastSlotBox.isPopupActive(); }));

    const auto tagClosed = uitest::snapshot (a->tagBoxes[0]);
    const auto outline = BWPresetListLooksLayout::tagOutline (tagClosed.getWidth(), tagClosed.getHeight());
    EXPECT_TRUE (uitest::regionContains (tagClosed, juce::Rectangle<int> (tagClosed.getWidth() / 2 - 2, 0, 4, 3),
                                         palette[56], 12));
    (void) outline;
    sheet.add ("tag closed", tagClosed);
    a->tagBoxes[1].showPopup();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return menuWindow() != nullptr; }));
    uitest::flushMessages();
    sheet.add ("tag open", uitest::snapshot (a->tagBoxes[1]));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! a->tagBoxes[1].isPopupActive(); }));

    uitest::writeScreenshot (sheet.render(), "fast_slot_and_tag_boxes.png");
}

//==============================================================================
// The list's keys, as the window delivers them to the row that took the focus on a click: the
// arrows move the selection, Return opens the selected row, and Delete asks about the row the
// list shows selected, which Yes deletes; the row clicked first stays.
TEST_F (PresetListWindow, TheDeleteKeyAsksAboutTheSelectedRowNotTheClickedOne)
{
    UITEST_REQUIRE_DISPLAY();

    std::vector<juce::File> files;
    for (int i = 1; i <= 8; ++i)
        files.push_back (writeUser ("Preset " + juce::String (i)));
    show (2);

    Host<PlainBase> host (list);
    open (host);

    auto* clicked = shown ("UPreset 2");
    ASSERT_NE (clicked, nullptr);
    input->click (*clicked, { 40.0f, (float) clicked->getHeight() / 2.0f });
    uitest::flushMessages();
    ASSERT_TRUE (row ("UPreset 2").isSelected());

    for (int i = 0; i < 3; ++i)
        input->keyPress (juce::KeyPress (juce::KeyPress::downKey));
    input->keyPress (juce::KeyPress (juce::KeyPress::returnKey));
    uitest::flushMessages();
    ASSERT_TRUE (row ("UPreset 5").isSelected());
    ASSERT_FALSE (row ("UPreset 2").isSelected());

    input->keyPress (juce::KeyPress (juce::KeyPress::deleteKey));
    uitest::flushMessages();
    ASSERT_EQ (recorder.popups.size(), (size_t) 1);
    EXPECT_EQ (recorder.popups[0].type, BWPopupType::confirmPresetDelete);
    EXPECT_EQ (recorder.popups[0].text, "Preset 5");

    recorder.popups[0].answer (1);
    uitest::flushMessages();
    EXPECT_FALSE (files[4].exists());
    EXPECT_TRUE (files[1].exists());
    EXPECT_EQ (list.findRow ("UPreset 5"), nullptr);
    EXPECT_NE (list.findRow ("UPreset 2"), nullptr);

    // Nothing selected: the key asks nothing.
    auto* again = shown ("UPreset 3");
    ASSERT_NE (again, nullptr);
    input->click (*again, { 40.0f, (float) again->getHeight() / 2.0f });
    uitest::flushMessages();
    list.clearSelectedItems();
    input->keyPress (juce::KeyPress (juce::KeyPress::deleteKey));
    uitest::flushMessages();
    EXPECT_EQ (recorder.popups.size(), (size_t) 1);
    for (const auto& file : files)
        EXPECT_EQ (file.exists(), file != files[4]) << file.getFileName();
}
} // namespace library_list_window_test
