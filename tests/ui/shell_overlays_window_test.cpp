/*
 * Tests the main view's overlays in a real harness window: the settings mask, the header's preset
 * and save buttons, the library's close button, and a popup raised before any editor exists. The
 * fixture is both a gtest test and a uitest::EditorWindow, which supplies editor, window and
 * input. Each test calls open() itself, after SetUp has required a display, and TearDown closes
 * the window. Every click goes through click(), which leaves the view settled before any check
 * reads it.
 */
#include "EditorWindow.h"
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWPresetController.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>

namespace shell_overlays_window_test
{

// The overlays reached by real clicks in a window, and the waiting popup that only a view on
// screen takes.

namespace
{
struct ShellOverlaysWindow : ::testing::Test, uitest::EditorWindow
{
    // model is declared before manager, and members are built in declaration order, so manager
    // binds to a model that is already constructed.
    uitest::ModelFixture model;
    BWManager& manager = model.manager();

    BWMainView& view() { return *editor->mainView; }

    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
    }

    void open() { ASSERT_TRUE (uitest::EditorWindow::open (model, "Overlays")); }

    void click (juce::Component& c, juce::Point<float> p)
    {
        input->advanceClock (1000); // never a double click
        input->click (c, p);
        // Flushes messages and then finishes animations so slide-ins and slide-outs have landed;
        // checks such as library.getX() read final positions, not positions partway through.
        uitest::flushMessages();
        uitest::finishAnimations();
    }

    void clickCentre (juce::Component& c) { click (c, c.getLocalBounds().getCentre().toFloat()); }

    void TearDown() override { close(); }
};

TEST_F (ShellOverlaysWindow, MaskTakesClicksBelowTheHeaderOnly)
{
    open();
    auto& v = view();
    // Sets the flag with notify so the view reacts, then finishes the animation so the mask is
    // already visible before it is clicked.
    manager.settingsVisible.set (true, BWWriteFlags::notify);
    uitest::finishAnimations();
    ASSERT_TRUE (v.maskButton.isVisible());

    // A click on the chord editor's area reaches the mask and closes the settings.
    click (*v.chordEditorPanel, { 100.0f, 100.0f });
    EXPECT_FALSE (manager.settingsVisible.get());
    EXPECT_EQ (v.overlayMode, BWMainView::none);
    EXPECT_FALSE (v.maskButton.isVisible());

    // The header lies above the mask: its preset button still takes the click.
    manager.settingsVisible.set (true, BWWriteFlags::notify);
    uitest::finishAnimations();
    // One click on the preset button, with settings open, both opens the library and clears
    // settingsVisible, so the header is not covered by the mask.
    clickCentre (v.headerPanel->presetBar.presetButton);
    EXPECT_EQ (v.overlayMode, BWMainView::library);
    EXPECT_FALSE (manager.settingsVisible.get());
}

TEST_F (ShellOverlaysWindow, PresetSaveAndCloseButtonsByRealClicks)
{
    open();
    auto& v = view();
    auto& library = *v.libraryPanel;
    auto& presetButton = v.headerPanel->presetBar.presetButton;
    auto& saveButton = v.headerPanel->presetBar.saveButton;

    clickCentre (presetButton);
    EXPECT_EQ (v.overlayMode, BWMainView::library);
    EXPECT_TRUE (presetButton.getToggleState());
    EXPECT_FALSE (library.savePresetPanel.isVisible());
    EXPECT_EQ (v.popupController.getBounds(), juce::Rectangle<int> (5, 65, 1014, 698));

    clickCentre (presetButton);
    EXPECT_EQ (v.overlayMode, BWMainView::none);
    EXPECT_FALSE (presetButton.getToggleState());

    clickCentre (saveButton);
    EXPECT_EQ (v.overlayMode, BWMainView::library);
    EXPECT_TRUE (presetButton.getToggleState());
    EXPECT_TRUE (library.savePresetPanel.isVisible());

    clickCentre (saveButton);
    // A second click on save hides only the save panel and leaves the library overlay open; the
    // preset button's first click, by contrast, toggles the whole overlay.
    EXPECT_EQ (v.overlayMode, BWMainView::library) << "only the save panel toggles";
    EXPECT_FALSE (library.savePresetPanel.isVisible());

    clickCentre (library.closeButton);
    EXPECT_EQ (v.overlayMode, BWMainView::none);
    // Once the close animation has finished, the library panel rests at x 1024.
    EXPECT_EQ (library.getX(), 1024);
}

TEST_F (ShellOverlaysWindow, WaitingPopupGoesToTheFirstViewOnScreenOnly)
{
    // Emitted before any editor exists, so the popup waits until a view takes it.
    manager.popupSignal.emit (BWPopupType::presetSystemFailed, {}, {});

    // Built and deleted unseen, as a host does to ask the editor's size.
    {
        // This editor is never placed in a window. It is scoped so that it is destroyed before
        // open(), and the waiting popup must still be there for the real view.
        BWEditor unseen (model.processor());
        uitest::flushMessages();
        EXPECT_FALSE (unseen.mainView->popupController.isShowingPopup());
    }

    open();
    ASSERT_TRUE (view().popupController.isShowingPopup());
    EXPECT_EQ (view().popupController.getShownPopups().size(), 1u);
    EXPECT_EQ (view().popupController.getShownPopups()[0].kind, BWPopupType::presetSystemFailed);

    // Drops input, then window, then editor by hand and opens a fresh editor. The first view has
    // already taken the popup, so the second shows none.
    input.reset();
    window.reset();
    editor.reset();
    open();
    EXPECT_TRUE (view().popupController.getShownPopups().empty()) << "shown once";
}
} // namespace
} // namespace shell_overlays_window_test
