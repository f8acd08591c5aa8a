/*
 * Checks that the menus of the kit's combo boxes open as child windows named "menu" inside the
 * nearest BWMenuHost ancestor, and otherwise as desktop windows. The fixture shows a
 * MainViewStandIn in a HarnessWindow and registers two Recorder listeners that append to one
 * shared log, so each test checks both which notifications fire and their order. Input goes either
 * through the window peer (PeerInput) or straight to a component (DirectMouse). The tests then
 * pump messages until the menu state settles. Finally they probe pixels of a snapshot for colours
 * from the palette.
 */
#include "UiHarness.h"
#include "kit_combo_probes.h"

#include "model/BWConstants.h"
#include "ui/kit/BWCheckableComboBox.h"
#include "ui/kit/BWComboBoxLAF.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWMenuHost.h"
#include "ui/kit/BWPalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kit_combo_menu_window_test
{

// Menus of the combo boxes opened in the harness window, as a user opens them: presses and
// clicks go through the window's peer, and the menus open as children of a stand-in for the
// main view.

namespace
{
// Twelve names added as items with ids 1 to 12, so row and item index i holds roots[i] (E is index
// 4).
const juce::StringArray roots { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Each callback appends "<name> <event> <argument>" to a log shared by several recorders, so one
// vector records the order across listeners; the tests expect the entry of the later-added
// listener ("panel") before the earlier one ("owner").
struct Recorder : BWCheckableComboBox::Listener
{
    Recorder (std::vector<std::string>& to, std::string n) : log (to), name (std::move (n)) {}
    void checkableItemChanged (BWCheckableComboBox*, int index) override { log.push_back (name + " item " + std::to_string (index)); }
    // selectedIndex is read inside the callback, so the entry shows the index as already changed.
    void checkableSelectionChanged (BWCheckableComboBox* box) override { log.push_back (name + " selection " + std::to_string (box->selectedIndex)); }
    void checkableItemDoubleClicked (BWCheckableComboBox*) override
    {
        log.push_back (name + " double");
        // Lets a test react as an owner would, e.g. checking every item while the menu is still
        // open.
        if (onDouble) onDouble();
    }
    // A reference: the vector must outlive the recorder, which the fixture ensures by declaring
    // log before the recorders.
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> onDouble;
};

// Stands in for the main view: menus of the boxes inside it open as its children.
struct MainViewStandIn : juce::Component, BWMenuHost
{
    // Held by pointer so a test can destroy the box while its menu is open; rows of this box
    // (true) carry trigger buttons, those of octave (false) have no children.
    std::unique_ptr<BWCheckableComboBox> box = std::make_unique<BWCheckableComboBox> (true);
    juce::Component panel; // a plain parent between the host and the boxes below
    BWCheckableComboBox octave { false };
    BWComboBoxLAF comboLook;
    juce::ComboBox noteLength;

    MainViewStandIn()
    {
        for (int i = 0; i < roots.size(); ++i)
            box->addItem (i + 1, roots[i]);
        // Labels -2 to 2 with ids 1 to 5.
        for (int i = 0; i < 5; ++i)
            octave.addItem (i + 1, juce::String (i - 2));
        noteLength.setLookAndFeel (&comboLook);
        for (int i = 1; i <= 6; ++i)
            noteLength.addItem ("1/" + juce::String (1 << i), i);
        noteLength.setSelectedId (2, juce::dontSendNotification);

        addAndMakeVisible (*box);
        addAndMakeVisible (panel);
        panel.addAndMakeVisible (octave);
        panel.addAndMakeVisible (noteLength);
        // 430 high leaves room below the box, which ends at y 50, for 12 rows of 30 px (360 px,
        // reaching 410).
        setSize (420, 430);
    }

    // Resets the combo's look so it never points at comboLook once the view is torn down.
    ~MainViewStandIn() override { noteLength.setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (palette[11]); }
    void resized() override
    {
        // Null once BoxDestroyedWithItsMenuOpenHearsNothing has reset the box.
        if (box != nullptr)
            box->setBounds (20, 20, 200, 30);
        // The panel sits at x 240, so octave and noteLength are not direct children of the host;
        // their menus must still find the view by walking past the panel.
        panel.setBounds (240, 0, 180, 200);
        octave.setBounds (10, 20, 150, 30);
        noteLength.setBounds (10, 80, 150, 30);
    }

    // The menu window open inside this view, if any.
    juce::Component* menuWindow() const
    {
        // Returns the first visible child named "menu"; menuWindowCount below counts hidden ones
        // too, so waiting for a count of 0 waits until the window is removed, not just hidden.
        for (auto* child : getChildren())
            if (child->getName() == "menu" && child->isVisible())
                return child;
        return nullptr;
    }

    int menuWindowCount() const
    {
        int n = 0;
        for (auto* child : getChildren())
            n += child->getName() == "menu" ? 1 : 0;
        return n;
    }
};

// Members are destroyed in reverse order, so the window goes before the view and look it shows.
struct CheckableMenuWindow : ::testing::Test
{
    BWDefaultLAF look;
    MainViewStandIn view;
    std::unique_ptr<uitest::HarnessWindow> window;
    std::vector<std::string> log;
    Recorder owner { log, "owner" }, panel { log, "panel" };

    void SetUp() override
    {
        // Skips the test when no display is available.
        UITEST_REQUIRE_DISPLAY();
        view.box->addListener (&owner);
        view.box->addListener (&panel);
        window = std::make_unique<uitest::HarnessWindow> ("Combo boxes", view, &look);
        ASSERT_TRUE (window->waitUntilReady());
    }

    void TearDown() override
    {
        // Menus are dismissed and their messages flushed before the window is destroyed, then
        // flushed again so nothing queued outlives it.
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::flushMessages();
        window.reset();
        uitest::flushMessages();
    }

    // Opens the box's menu with a click through the window and lets the quarter second in
    // which the menu ignores releases pass.
    void open (BWCheckableComboBox& box, uitest::PeerInput& input)
    {
        // (100, 15) is the centre of the 200 × 30 box.
        input.click (box, { 100, 15 });
        ASSERT_TRUE (uitest::pumpUntil ([&] { return view.menuWindow() != nullptr && view.menuWindow()->isShowing(); }));
        ASSERT_TRUE (box.isMenuShowing());
        ASSERT_TRUE (uitest::waitPastMenuOpening());
    }

    void waitClosed (BWCheckableComboBox& box)
    {
        // Waits for the box's flag first, then for the menu window to leave the view.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! box.isMenuShowing(); }));
        ASSERT_TRUE (uitest::pumpUntil ([&] { return view.menuWindowCount() == 0; }));
    }

    BWCheckableComboBox::BWCheckableComponent& row (int index) { return *view.box->getRow (index); }
    juce::TextButton& trigger (int index) { return row (index).getTriggerButton(); }
    void clickTrigger (uitest::PeerInput& input, int index)
    {
        // Clicks the trigger at its own centre, in the trigger's coordinates.
        input.click (trigger (index), trigger (index).getLocalBounds().getCentre().toFloat());
    }
};

//==============================================================================
TEST_F (CheckableMenuWindow, OpensInsideTheMainViewAndPickingAnotherRowSelectsItOnce)
{
    uitest::PeerInput input (*window);
    auto& box = *view.box;
    const auto arrow = juce::Rectangle<int> (195, 28, 12, 14); // the closed box's arrow, in view coordinates
    // Closed, the arrow is drawn pointing down (-1).
    EXPECT_EQ (comboprobe::pointing (uitest::snapshot (view), arrow, palette[33]), -1);

    open (box, input);
    auto* menu = view.menuWindow();
    // The menu is a child of the view, not a desktop window.
    EXPECT_EQ (menu->getParentComponent(), &view);
    EXPECT_FALSE (menu->isOnDesktop());
    // While the menu shows, the same arrow points up.
    EXPECT_EQ (comboprobe::pointing (uitest::snapshot (view), arrow, palette[33]), 1);
    for (int i = 0; i < roots.size(); ++i)
        EXPECT_EQ (row (i).getHeight(), 30) << i;

    // A second press while the menu shows changes nothing.
    uitest::DirectMouse (box).press ({ 100, 15 });
    // Flushing lets any asynchronous reopening happen before counting windows.
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (view.menuWindowCount(), 1);
    EXPECT_TRUE (box.isMenuShowing());

    // x 10 hits the row's text part, left of the trigger.
    input.click (row (4), { 10, 15 });
    waitClosed (box);
    EXPECT_EQ (box.selectedIndex, 4);
    // One selection entry per listener and no item entries: picking a row never checks it.
    EXPECT_EQ (log, (std::vector<std::string> { "panel selection 4", "owner selection 4" }));
    EXPECT_EQ (comboprobe::pointing (uitest::snapshot (view), arrow, palette[33]), -1);
}

TEST_F (CheckableMenuWindow, PickingTheSelectedRowOrDismissingNotifiesNobody)
{
    uitest::PeerInput input (*window);
    auto& box = *view.box;
    // Setting the field directly sends no notification.
    box.selectedIndex = 7;

    open (box, input);
    // Picking the row that is already selected closes the menu silently.
    input.click (row (7), { 10, 15 });
    waitClosed (box);
    EXPECT_EQ (box.selectedIndex, 7);

    open (box, input);
    input.click (view, { 400, 420 }); // outside the menu
    waitClosed (box);
    EXPECT_EQ (box.selectedIndex, 7);
    EXPECT_TRUE (log.empty());
}

TEST_F (CheckableMenuWindow, TriggersCheckWithoutClosingAndADoubleClickShowsWhatTheOwnerLeft)
{
    uitest::PeerInput input (*window);
    auto& box = *view.box;
    // The owner checks every item when the double click reaches it.
    owner.onDouble = [&box] {
        for (int i = 0; i < box.getNumItems(); ++i)
            box.getItem (i)->checked = true;
    };

    open (box, input);
    // A trigger click toggles the item and its button while the menu stays open.
    clickTrigger (input, 2);
    EXPECT_TRUE (box.getItem (2)->checked);
    EXPECT_TRUE (trigger (2).getToggleState());
    input.advanceClock (1000); // a separate click, not the second of a double click
    clickTrigger (input, 2);
    EXPECT_FALSE (box.getItem (2)->checked);
    // Each toggle reports the item to both listeners: two clicks give four entries.
    EXPECT_EQ (log, (std::vector<std::string> { "panel item 2", "owner item 2", "panel item 2", "owner item 2" }));
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (box.isMenuShowing());

    log.clear();
    input.advanceClock (1000);
    // Two clicks 120 ms apart: the first checks item 5, the second unchecks it, then the
    // double-click callback runs and the owner checks all items.
    input.doubleClick (trigger (5), trigger (5).getLocalBounds().getCentre().toFloat(), 120);
    EXPECT_EQ (log, (std::vector<std::string> { "panel item 5", "owner item 5", "panel item 5", "owner item 5",
                                                "panel double", "owner double" }));
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_TRUE (trigger (i).getToggleState()) << i;
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (box.isMenuShowing());
    // Triggers never change the selection, which stays at its starting index 0.
    EXPECT_EQ (box.selectedIndex, 0);
}

TEST_F (CheckableMenuWindow, FlagsTheOwnerChangesWhileClosedShowAtTheNextOpening)
{
    uitest::PeerInput input (*window);
    auto& box = *view.box;
    open (box, input);
    juce::PopupMenu::dismissAllActiveMenus();
    waitClosed (box);

    // Items checked while the menu is closed must show on the triggers at the next opening.
    for (int i : { 0, 4, 7 })
        box.getItem (i)->checked = true;
    open (box, input);
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_EQ (trigger (i).getToggleState(), i == 0 || i == 4 || i == 7) << i;
}

TEST_F (CheckableMenuWindow, DisabledBoxesDoNotOpenAndDisabledRowsIgnoreEverything)
{
    uitest::PeerInput input (*window);
    auto& box = *view.box;

    // One box is disabled directly, the other only through its parent; neither may open.
    box.setEnabled (false);
    uitest::DirectMouse (box).press ({ 100, 15 });
    view.panel.setEnabled (false); // the octave box's parent
    uitest::DirectMouse (view.octave).press ({ 75, 15 });
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (view.menuWindowCount(), 0);
    EXPECT_FALSE (box.isMenuShowing());
    EXPECT_FALSE (view.octave.isMenuShowing());
    box.setEnabled (true);
    view.panel.setEnabled (true);

    open (box, input);
    // Disabling a row after the menu opened; the following click, trigger click and double click
    // must all be ignored.
    row (3).setEnabled (false);
    input.click (row (3), { 10, 15 });
    clickTrigger (input, 3);
    input.advanceClock (1000);
    input.doubleClick (trigger (3), trigger (3).getLocalBounds().getCentre().toFloat(), 120);
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (box.isMenuShowing());
    EXPECT_TRUE (log.empty());
    EXPECT_FALSE (box.getItem (3)->checked);

    const auto image = uitest::snapshot (view);
    const auto rowArea = view.getLocalArea (&row (3), row (3).getLocalBounds());
    // A disabled row is painted as palette[38] with this overlay colour on top, within a tolerance
    // of 4.
    EXPECT_TRUE (uitest::pixelIs (image, rowArea.getX() + 2, rowArea.getY() + 2,
                                  palette[38].overlaidWith (juce::Colour (0xbf373664u)), 4));
}

TEST_F (CheckableMenuWindow, BoxWithoutTriggersSelectsOnRelease)
{
    uitest::PeerInput input (*window);
    std::vector<std::string> octaveLog;
    // A separate log so the octave box's entries are not mixed with the fixture's recorders.
    Recorder octaveOwner (octaveLog, "owner");
    view.octave.addListener (&octaveOwner);

    input.click (view.octave, { 75, 15 });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return view.menuWindow() != nullptr; }));
    EXPECT_EQ (view.menuWindow()->getParentComponent(), &view); // the walk goes past the plain panel
    ASSERT_TRUE (uitest::waitPastMenuOpening());

    auto* row = view.octave.getRow (3);
    // No child components: this row has no trigger.
    EXPECT_EQ (row->getNumChildComponents(), 0);
    // The first release selects and closes the menu; the log proves the second click adds nothing.
    input.doubleClick (*row, { 10, 15 }, 120);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! view.octave.isMenuShowing(); }));
    EXPECT_EQ (view.octave.selectedIndex, 3);
    EXPECT_EQ (octaveLog, (std::vector<std::string> { "owner selection 3" }));
}

TEST_F (CheckableMenuWindow, BoxDestroyedWithItsMenuOpenHearsNothing)
{
    uitest::PeerInput input (*window);
    open (*view.box, input);
    // Destroying the box must also remove its menu window and notify no listener.
    view.box.reset();
    ASSERT_TRUE (uitest::flushMessages());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return view.menuWindowCount() == 0; }));
    EXPECT_TRUE (log.empty());
}

TEST_F (CheckableMenuWindow, RootsMenuOpenPicture)
{
    uitest::PeerInput input (*window);
    auto& box = *view.box;
    box.selectedIndex = 4; // E
    for (int i : { 0, 4, 7 })
        box.getItem (i)->checked = true;
    // Repaints so the closed box shows the new selection and checks before the menu opens.
    box.repaint();

    open (box, input);
    // Row 9 is disabled to show the veiled look in the picture.
    row (9).setEnabled (false);

    // Hover asks the window system where the pointer is: put the real pointer on the row,
    // then tell the window it moved there.
    uitest::RealPointerOn pointer (row (2), { 20, 15 });
    input.moveTo (row (2), { 20, 15 });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return row (2).isMouseOver (true); }));
    row (2).repaint();
    ASSERT_TRUE (uitest::flushMessages());

    const auto image = uitest::snapshot (*window);
    // Written out for inspection; the checks below use the same image.
    uitest::writeScreenshot (image, "kit_combo_menu_open.png");

    // Maps a component into window coordinates, since this snapshot is of the whole window.
    const auto areaOf = [&] (juce::Component& c) { return window->getLocalArea (&c, c.getLocalBounds()); };
    const auto textOf = [&] (int i) {
        // Drops a square of row height on the right, where the trigger sits; jmax keeps the width
        // at 0 or more for a row narrower than high.
        return areaOf (row (i)).withWidth (juce::jmax (0, row (i).getWidth() - row (i).getHeight()));
    };
    // The selected row's text is drawn in palette[25] and not in palette[32], which the other rows
    // use.
    EXPECT_TRUE (uitest::regionContains (image, textOf (4), palette[25], 24));  // the selected root
    EXPECT_FALSE (uitest::regionContains (image, textOf (4), palette[32], 24));
    EXPECT_TRUE (uitest::regionContains (image, textOf (5), palette[32], 24));
    const auto hovered = areaOf (row (2));
    // The hovered row's fill is palette[0], a plain row's palette[38].
    EXPECT_TRUE (uitest::pixelIs (image, hovered.getX() + 2, hovered.getY() + 2, palette[0], 3));
    const auto plain = areaOf (row (5));
    EXPECT_TRUE (uitest::pixelIs (image, plain.getX() + 2, plain.getY() + 2, palette[38], 3));
    const auto veiled = areaOf (row (9));
    EXPECT_TRUE (uitest::pixelIs (image, veiled.getX() + 2, veiled.getY() + 2,
                                  palette[38].overlaidWith (juce::Colour (0xbf373664u)), 4));
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_EQ (uitest::regionContains (image, areaOf (trigger (i)).getIntersection (areaOf (row (i))), palette[25], 30),
                   i == 0 || i == 4 || i == 7)
            << i;
}

//==============================================================================
TEST_F (CheckableMenuWindow, PlainComboBoxMenuOpensInsideTheMainViewInItsLook)
{
    uitest::PeerInput input (*window);
    auto& combo = view.noteLength;
    // (75, 15) is the centre of the 150 × 30 combo.
    input.click (combo, { 75, 15 });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return view.menuWindow() != nullptr && view.menuWindow()->isShowing(); }));
    EXPECT_TRUE (combo.isPopupActive());
    auto* menu = view.menuWindow();
    EXPECT_EQ (menu->getParentComponent(), &view);
    // The menu is at least as wide as the combo.
    EXPECT_GE (menu->getWidth(), combo.getWidth());
    // The look tracks the open menu window; after closing it must let go of it and of its drop
    // shadower.
    EXPECT_EQ (view.comboLook.getWatchedWindow(), menu);

    const auto image = uitest::snapshot (view);
    const auto box = view.getLocalArea (&combo, combo.getLocalBounds());
    // A 9 × 20 strip 21 px in from the combo's right edge holds its arrow, which points up while
    // the menu is open.
    EXPECT_EQ (comboprobe::pointing (image, { box.getRight() - 21, box.getY() + 5, 9, 20 }, palette[32]), 1);
    const auto inMenu = view.getLocalArea (menu, menu->getLocalBounds());
    // The menu's left edge at mid-height is palette[40].
    EXPECT_TRUE (uitest::pixelIs (image, inMenu.getX(), inMenu.getCentreY(), palette[40], 3));
    EXPECT_TRUE (uitest::regionContains (image, inMenu, palette[25], 24)); // the current choice is ticked

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return view.menuWindowCount() == 0 && ! combo.isPopupActive(); }));
    EXPECT_EQ (view.comboLook.getWatchedWindow(), nullptr);
    EXPECT_FALSE (view.comboLook.hasDropShadower());
}

//==============================================================================
// No marked ancestor: the menu falls back to a window of its own on the desktop.
struct Unmarked : juce::Component
{
    BWComboBoxLAF comboLook;
    juce::ComboBox combo;
    // With triggers, like the main view's box.
    BWCheckableComboBox checkable { true };

    Unmarked()
    {
        combo.setLookAndFeel (&comboLook);
        combo.addItem ("1/4", 1);
        combo.addItem ("1/8", 2);
        checkable.addItem (1, "Major");
        checkable.addItem (2, "Minor");
        addAndMakeVisible (combo);
        addAndMakeVisible (checkable);
        setSize (380, 200);
    }
    ~Unmarked() override { combo.setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (palette[11]); }
    void resized() override
    {
        combo.setBounds (20, 20, 150, 30);
        checkable.setBounds (200, 20, 150, 30);
    }
};

// Searches the desktop's top-level components for a visible one named "menu".
juce::Component* desktopMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

TEST (ComboMenuDesktopWindow, WithoutAMainViewMenusOpenOnTheDesktop)
{
    UITEST_REQUIRE_DISPLAY();
    BWDefaultLAF look;
    Unmarked content;
    {
        uitest::HarnessWindow window ("No main view", content, &look);
        ASSERT_TRUE (window.waitUntilReady());
        uitest::PeerInput input (window);

        input.click (content.combo, { 75, 15 });
        ASSERT_TRUE (uitest::pumpUntil ([] { return desktopMenu() != nullptr; }));
        EXPECT_TRUE (desktopMenu()->isOnDesktop());
        juce::PopupMenu::dismissAllActiveMenus();
        // Waits both for the window to go and for the combo to notice the popup closed.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return desktopMenu() == nullptr && ! content.combo.isPopupActive(); }));

        input.click (content.checkable, { 75, 15 });
        ASSERT_TRUE (uitest::pumpUntil ([] { return desktopMenu() != nullptr; }));
        EXPECT_TRUE (content.checkable.isMenuShowing());
        // No parent: the menu is a top-level window of its own.
        EXPECT_EQ (desktopMenu()->getParentComponent(), nullptr);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return desktopMenu() == nullptr && ! content.checkable.isMenuShowing(); }));
    }
    // The block has destroyed the window by now; flushing here processes its last messages while
    // content and look still exist.
    uitest::flushMessages();
}
} // namespace
} // namespace kit_combo_menu_window_test
