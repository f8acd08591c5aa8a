#include "EditorWindow.h"
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWMainView.h"
#include "ui/shell/BWPopupController.h"

#include <gtest/gtest.h>

// The editor leaves the keyboard to the host: in the real editor window no component takes
// the keyboard focus when an answered popup goes away, where the toolkit would hand it to
// the first child that takes it (the library's search field, say) and the host's Return or
// space would reach that child.

namespace
{
struct EditorKeysWindow : ::testing::Test, uitest::EditorWindow
{
    uitest::ModelFixture model;
    BWManager& manager = model.manager();

    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        ASSERT_TRUE (uitest::EditorWindow::open (model, "Keys"));
    }

    void TearDown() override { close(); }
};
} // namespace

TEST_F (EditorKeysWindow, APopupAnsweredLeavesTheFocusWithNoComponentOfTheEditor)
{
    int answer = -1;
    manager.popupSignal.emit (BWPopupType::confirmPresetDelete, "Preset", [&answer] (int result) { answer = result; });
    ASSERT_TRUE (uitest::flushMessages());

    auto* popup = editor->mainView->popupController.getTopPopup();
    ASSERT_NE (popup, nullptr);
    ASSERT_NE (popup->yesButton, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), popup);

    input->advanceClock (1000);
    input->click (*popup->yesButton, popup->yesButton->getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (answer, 1);
    // The harness window around the editor may take it, as a host's window would.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_FALSE (editor->hasKeyboardFocus (true)) << (focused != nullptr ? typeid (*focused).name() : "");
}
