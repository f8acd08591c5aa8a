#include "EditorWindow.h"
#include "UiHarness.h"
#include "XTestInput.h"

#include "plugin/BWManager.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWMainView.h"
#include "ui/kit/BWHostKeyboard.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/shell/BWPopupController.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/performance/BWSliderBox.h"

#include <gtest/gtest.h>

namespace editor_keys_window_test
{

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

    // A question popup, answered Yes by a click: the popup keeps its keys while it is up and
    // lets them go when it goes.
    void answerAQuestion()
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
    }
};

// The X input focus was on the root window when the editor's window took it, as it is once a
// focused window has gone on a desktop without a window manager.
struct EditorKeysAfterTheRootWindow : EditorKeysWindow
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        uitest::XTestInput x;
        ASSERT_TRUE (x.available());
        x.focusRootWindow();
        EditorKeysWindow::SetUp();
    }
};
} // namespace

// The keys do not go back to the root window, which would hand them to the window under the
// pointer (the editor's own) and leave the editor's window unfocused: the toolkit then takes the
// application for one in the background and closes each menu as it opens.
TEST_F (EditorKeysAfterTheRootWindow, KeysLetGoStayWithTheEditorsWindowAndAMenuStaysOpen)
{
    ASSERT_TRUE (window->getPeer()->isFocused());
    answerAQuestion();
    EXPECT_FALSE (editor->hasKeyboardFocus (true));
    EXPECT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (window->getPeer()->isFocused());

    auto& box = editor->mainView->chordEditorPanel->scaleComboBox;
    input->advanceClock (1000);
    input->click (box, box.getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return box.isMenuShowing(); }));
    // Longer than the menu's own check of the focus (a 20 Hz timer) takes to close it.
    ASSERT_TRUE (uitest::waitPastMenuOpening());
    EXPECT_TRUE (box.isMenuShowing());
    EXPECT_TRUE (juce::Process::isForegroundProcess());
}

TEST_F (EditorKeysWindow, APopupAnsweredLeavesTheFocusWithNoComponentOfTheEditor)
{
    answerAQuestion();
    // The harness window around the editor may take it, as a host's window would.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_FALSE (editor->hasKeyboardFocus (true)) << (focused != nullptr ? typeid (*focused).name() : "");
}

// What took a field's focus, as the field asks at the loss: a button down over the editor's
// window is a press the editor handles next, one over another window a press elsewhere, and
// none is no press. A quick click that has come and gone is told by its press, which waits in
// the toolkit's queue until it is handled.
TEST_F (EditorKeysWindow, WhatTookTheFocusIsToldByTheButtonAndWhereItWentDown)
{
    using Loss = BWHostKeyboard::FocusLoss;
    uitest::XTestInput x;
    ASSERT_TRUE (x.available());
    juce::Component plain;
    plain.setSize (100, 60);
    uitest::HarnessWindow other ("Elsewhere", plain);
    other.setTopLeftPosition (1100, 860);
    ASSERT_TRUE (other.waitUntilReady());
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (BWHostKeyboard::causeOfFocusLoss(), Loss::noPress);

    const auto onEditor = editor->localPointToGlobal (juce::Point<int> (470, 184)); // an empty spot
    const auto onOther = plain.getScreenBounds().getCentre();
    ASSERT_FALSE (window->getScreenBounds().contains (onOther));

    // Held by a grab, as a window manager holds a press until it has moved the focus: no press
    // reaches the toolkit, only the button and the pointer's place tell.
    x.grabPointer();
    x.moveTo (onEditor.x, onEditor.y);
    x.buttonDown();
    EXPECT_EQ (BWHostKeyboard::causeOfFocusLoss(), Loss::pressInAnEditor);
    x.buttonUp();
    x.moveTo (onOther.x, onOther.y);
    x.buttonDown();
    EXPECT_EQ (BWHostKeyboard::causeOfFocusLoss(), Loss::pressElsewhere);
    x.buttonUp();
    EXPECT_EQ (BWHostKeyboard::causeOfFocusLoss(), Loss::noPress);
    x.ungrabPointer();

    x.moveTo (onEditor.x, onEditor.y);
    x.buttonDown();
    x.buttonUp();
    EXPECT_EQ (BWHostKeyboard::causeOfFocusLoss(), Loss::pressInAnEditor);
    // Once the toolkit has read and handled the press, none waits any more.
    EXPECT_TRUE (uitest::pumpUntil ([] { return BWHostKeyboard::causeOfFocusLoss() == Loss::noPress; }));
}

// A field's context menu acts on the field. A press on one of its items does not move the X input
// focus to the menu's window, which would leave it on the root once the menu went: the field
// keeps its edit and its keys, and the keys typed after the item go on into it. Just outside
// that: a window of the plug-in's own that takes keys, as a file dialog does, still takes the
// focus at a press.
struct EditorKeysSequencerOnWindow : EditorKeysWindow
{
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        manager.sequencer.enabled.set (true, BWWriteFlags::notify);
        manager.sequencer.steps.set (32, BWWriteFlags::notify);
        EditorKeysWindow::SetUp();
        ASSERT_TRUE (x.available());
    }

    void clickAt (juce::Point<int> screen, int button = 1)
    {
        x.moveTo (screen.x, screen.y);
        x.buttonDown (button);
        x.buttonUp (button);
    }

    // A real click on the STEPS number; true once its field is open with the keys and the editor's
    // window holds the X input focus.
    bool openTheStepsField()
    {
        auto& box = steps();
        clickAt (box.localPointToGlobal (juce::Point<int> (box.getWidth() * 64 / 100, box.getHeight() / 2)));
        return uitest::pumpUntil ([&] { return box.isEditing() && box.getEditor().hasKeyboardFocus (false) && window->getPeer()->isFocused(); });
    }

    bool typeKeys (std::initializer_list<const char*> keys)
    {
        for (auto* key : keys)
            if (! (x.keyDown (key) && x.keyUp (key)))
                return false;
        return true;
    }

    BWSliderBox& steps() { return *editor->mainView->sequencerPanel->stepsBox; }

    uitest::XTestInput x;
};

TEST_F (EditorKeysSequencerOnWindow, AnItemOfAFieldsMenuLeavesTheFieldItsEditAndKeysAndAWindowThatTakesKeysStillTakesTheFocus)
{
    auto& box = steps();
    auto& field = box.getEditor();

    ASSERT_TRUE (openTheStepsField());
    ASSERT_TRUE (typeKeys ({ "1" }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return field.getText() == "1"; }));

    clickAt (field.localPointToGlobal (field.getLocalBounds().getCentre()), 3);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return field.isPopupMenuCurrentlyActive(); }));
    ASSERT_TRUE (uitest::waitPastMenuOpening());
    auto* menu = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);
    // Cut, Copy, Paste, Delete, a separator, Select All.
    ASSERT_GT (menu->getNumChildComponents(), 5);
    auto& selectAll = *menu->getChildComponent (5);

    x.moveTo (selectAll.getScreenBounds().getCentreX(), selectAll.getScreenBounds().getCentreY());
    x.buttonDown();
    // Once the toolkit has handled the press and what it posted.
    ASSERT_TRUE (uitest::pumpUntil ([] { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }));
    EXPECT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (window->getPeer()->isFocused());
    EXPECT_TRUE (box.isEditing());
    EXPECT_EQ (box.getValue(), 32);
    x.buttonUp();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! field.isPopupMenuCurrentlyActive(); }));
    EXPECT_TRUE (uitest::flushMessages());
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 1));
    EXPECT_TRUE (box.isEditing());
    EXPECT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_TRUE (window->getPeer()->isFocused());

    ASSERT_TRUE (typeKeys ({ "1", "6", "Return" }));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return ! box.isEditing(); }));
    EXPECT_EQ (box.getValue(), 16);

    juce::TextEditor typedInto;
    typedInto.setSize (200, 30);
    uitest::HarnessWindow dialog ("Takes keys", typedInto);
    dialog.setTopLeftPosition (1060, 860);
    ASSERT_TRUE (dialog.waitUntilReady());
    x.focusRootWindow();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! dialog.getPeer()->isFocused(); }));
    clickAt (typedInto.getScreenBounds().getCentre());
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dialog.getPeer()->isFocused(); }));
}

// A press on a combo box that ends a field's edit opens the box's menu a message later, as the
// toolkit posts it. On a slow machine the press can come before the plug-in has got to the focus
// change of the field's opening, which then waits ahead of the menu: the keys still stay with the
// editor's window until the menu has come and gone, or the menu would close as it opens.
TEST_F (EditorKeysSequencerOnWindow, AMenuOpenedByThePressThatEndsAnEditStaysOpenBehindAnEarlierFocusChange)
{
    auto& box = steps();
    auto& length = *editor->mainView->sequencerPanel->noteLengthBox;

    // The host's window has the X input focus, where the keys go back to.
    juce::Component plain;
    plain.setSize (100, 60);
    uitest::HarnessWindow host ("Host", plain);
    host.setTopLeftPosition (1100, 860);
    ASSERT_TRUE (host.waitUntilReady());
    x.focusWindow ((unsigned long) (juce::pointer_sized_uint) host.getPeer()->getNativeHandle());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return host.getPeer()->isFocused(); }));
    ASSERT_TRUE (uitest::flushMessages());

    // Opened, typed into and left by a press on the box in one go, before the toolkit has handled
    // anything it posted.
    input->advanceClock (1000);
    input->click (box, { (float) box.getWidth() * 0.64f, (float) box.getHeight() * 0.5f });
    ASSERT_TRUE (box.isEditing());
    box.getEditor().insertTextAtCaret ("12");
    input->advanceClock (1000);
    input->click (length, length.getLocalBounds().getCentre().toFloat());

    ASSERT_TRUE (uitest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    ASSERT_TRUE (uitest::waitPastMenuOpening());
    EXPECT_TRUE (length.isPopupActive());
    EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (box.getValue(), 12);
    EXPECT_TRUE (window->getPeer()->isFocused());

    // Once the menu has gone, the keys go back.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return host.getPeer()->isFocused() && ! length.isPopupActive(); }));
}

// The editor's window lets keys pass once the X input focus has gone elsewhere with no field
// holding the keys. Just outside that: a host that then puts the focus on the editor's window
// itself, past the plug-in, leaves the toolkit nothing to ask when a field takes the keys, and
// the field still gets them.
TEST_F (EditorKeysSequencerOnWindow, AFieldTakesTheKeysInAWindowTheHostFocusedItself)
{
    auto* peer = window->getPeer();
    auto& box = steps();

    // The field loses the focus to another window, with no press: its edit ends and the keys go.
    ASSERT_TRUE (openTheStepsField());
    x.focusRootWindow();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! box.isEditing() && ! peer->isFocused(); }));
    ASSERT_TRUE (uitest::flushMessages());

    x.focusWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return peer->isFocused(); }));
    ASSERT_TRUE (uitest::flushMessages());
    ASSERT_TRUE (openTheStepsField());
    ASSERT_TRUE (typeKeys ({ "1", "2", "Return" }));
    EXPECT_TRUE (uitest::pumpUntil ([&] { return ! box.isEditing(); }));
    EXPECT_EQ (box.getValue(), 12);
}
} // namespace editor_keys_window_test
