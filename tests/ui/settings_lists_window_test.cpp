/*
 * Drives the settings panel through a real harness window, inside a component that stands in for
 * the main view and hosts popup menus as its own children. The fixture builds the fake MIDI
 * backend, the model, the look-and-feel, the view and the window in that order, and tears them
 * down with menus dismissed and messages flushed first. Tests reach a mapping row's number box by
 * scrolling its row into view, click it through peer input, and wait until a child named "menu" is
 * showing. They then check the menu's layout, its colours, the choice made by a click, and what
 * happens when the panel dies under an open menu.
 */
#include "UiHarness.h"

#include "FakeMidi.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWMenuHost.h"
#include "ui/kit/BWPalette.h"
#include "ui/panels/BWSettingsPanel.h"

#include <gtest/gtest.h>

#include <set>

namespace settings_lists_window_test
{

// A mapping row's number menu opened through the window, inside a stand-in for the main view.

namespace
{
// Menus opened by the panel's boxes are expected to become children of this component, so
// menuWindow() finds them by name among its children.
struct MainViewStandIn : juce::Component, BWMenuHost
{
    std::unique_ptr<BWSettingsPanel> panel;

    explicit MainViewStandIn (BWManager& m) : panel (std::make_unique<BWSettingsPanel> (m))
    {
        addAndMakeVisible (*panel);
        // The panel bounds set in resized() lie inside this 1024 by 768 area.
        setSize (1024, 768);
    }

    void paint (juce::Graphics& g) override { g.fillAll (palette[11]); }
    void resized() override
    {
        // The null check matters once a test has reset the panel while the view is still alive.
        if (panel != nullptr)
            panel->setBounds (614, 69, 404, 690);
    }

    // Returns the first visible child named "menu", or nullptr when no menu is open, which the
    // tests use both to wait for opening and to wait for closing.
    juce::Component* menuWindow() const
    {
        for (auto* child : getChildren())
            if (child->getName() == "menu" && child->isVisible())
                return child;
        return nullptr;
    }
};

struct SettingsListsWindow : ::testing::Test
{
    testsupport::ScopedFakeMidi fake;
    uitest::ModelFixture model;
    BWDefaultLAF look;
    std::unique_ptr<MainViewStandIn> view;
    std::unique_ptr<uitest::HarnessWindow> window;

    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        view = std::make_unique<MainViewStandIn> (model.manager());
        window = std::make_unique<uitest::HarnessWindow> ("Settings lists", *view, &look);
        ASSERT_TRUE (window->waitUntilReady());
    }

    // Menus are dismissed and pending messages flushed while the view still exists, so no menu
    // callback runs against a destroyed panel. The window is reset before the view it shows.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::flushMessages();
        window.reset();
        view.reset();
        uitest::flushMessages();
    }

    // The list only holds components for rows on screen, so the row is scrolled into view before
    // its component is fetched and cast to the mapping row type.
    juce::ComboBox& numberCombo (int r)
    {
        auto& list = *view->panel->mappingsList;
        list.scrollToEnsureRowIsOnscreen (r);
        return static_cast<BWSettingsPanel::MidiMappingsListItem*> (list.getComponentForRowNumber (r))->numberCombo;
    }

    void openMenu (uitest::PeerInput& input, juce::ComboBox& box)
    {
        input.click (box, box.getLocalBounds().getCentre().toFloat());
        ASSERT_TRUE (uitest::pumpUntil ([&] { return view->menuWindow() != nullptr && view->menuWindow()->isShowing(); }));
        // Input is only sent after the menu is showing and the harness has waited past its
        // opening.
        ASSERT_TRUE (uitest::waitPastMenuOpening());
    }
};
} // namespace

TEST_F (SettingsListsWindow, ANumberMenuOpensInsideTheMainViewInFourColumnsAndChoosesOnClick)
{
    uitest::PeerInput input (*window);
    auto& box = numberCombo (3);
    openMenu (input, box);

    auto* menu = view->menuWindow();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getParentComponent(), view.get());

    // 129 items in at most four columns.
    std::set<int> columns;
    // The 22nd sized child, which the later click shows to be the item for controller 20.
    juce::Component* item21 = nullptr;
    int items = 0;
    for (auto* child : menu->getChildren())
    {
        // Children without a size are not laid-out items and are left out of both the count and
        // the columns.
        if (child->getHeight() <= 0 || child->getWidth() <= 0)
            continue;
        ++items;
        // Columns are counted as distinct left edges of the items.
        columns.insert (child->getX());
        if (items == 22)
            item21 = child;
    }
    EXPECT_EQ (items, 129);
    EXPECT_LE ((int) columns.size(), 4);
    EXPECT_GE ((int) columns.size(), 2);

    // The current number (CC17) violet; the item under the pointer highlighted. The menu
    // follows the real pointer on a timer of its own: the highlight is checked once the menu
    // has it.
    ASSERT_NE (item21, nullptr);
    uitest::RealPointerOn pointer (*item21, { 5, 5 });
    input.moveTo (*item21, { 5.0f, 5.0f });
    ASSERT_TRUE (uitest::pumpUntil ([&] {
        return uitest::regionContains (uitest::snapshot (*item21), item21->getLocalBounds(), menuHighlightColour, 2);
    }));
    const auto picture = uitest::snapshot (*view);
    uitest::writeScreenshot (picture, "mapping_menu_open.png");
    const auto menuArea = menu->getBounds();
    // The sheet around the items must contain palette 25 somewhere in the menu area, and the
    // highlight colour must be there too, the same literal the looks test expects for a
    // highlighted item.
    EXPECT_TRUE (uitest::regionContains (picture, menuArea, palette[25], 20));
    EXPECT_TRUE (uitest::regionContains (picture, menuArea, juce::Colour (0xff32305du), 2));

    // Clicking the item closes the menu and gives controller 20 to mapping 3. Row 6 is then
    // expected to be disabled and to show "-".
    input.click (*item21, { 10.0f, 5.0f });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return view->menuWindow() == nullptr; }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return model.manager().midiManager.getControllerTarget (20) == 3; }));
    EXPECT_EQ (model.manager().midiManager.getMapping (6).enabled, 0);
    EXPECT_EQ (numberCombo (6).getText(), "-");
}

TEST_F (SettingsListsWindow, ThePanelDestroyedWithAMenuOpenGetsNoCallback)
{
    uitest::PeerInput input (*window);
    openMenu (input, numberCombo (3));
    // Mapping 3 and the listener count are captured while the menu is open, so they can be
    // compared after the panel is gone.
    const auto before = model.manager().midiManager.getMapping (3);
    const auto listeners = model.manager().midiManager.listeners.size();

    view->panel.reset();
    ASSERT_TRUE (uitest::flushMessages());
    // The menu is only dismissed after the panel is destroyed; any callback it ran would change
    // mapping 3.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (model.manager().midiManager.getMapping (3), before);
    // Destroying the panel removes exactly one listener from the MIDI manager.
    EXPECT_EQ (model.manager().midiManager.listeners.size(), listeners - 1);
}

TEST_F (SettingsListsWindow, TheFlatChannelBoxOpensItsMenuInsideTheMainView)
{
    uitest::PeerInput input (*window);
    auto& box = *view->panel->channelCombo;
    input.click (box, box.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return view->menuWindow() != nullptr && view->menuWindow()->isShowing(); }));
    EXPECT_EQ (view->menuWindow()->getParentComponent(), view.get());
    // Pending messages are flushed so the screenshot shows the menu fully drawn.
    ASSERT_TRUE (uitest::flushMessages());
    uitest::writeScreenshot (uitest::snapshot (*view), "settings_channel_menu.png");

    // The box is drawn flat in palette 42, left of its text.
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (box), 20, box.getHeight() / 2, palette[42], 4));
}
} // namespace settings_lists_window_test
