/*
 * Drives BWPopupController through a real window, sending Return and Escape through the peer so
 * they reach whichever component holds keyboard focus. The first test stacks three popups and
 * checks that each key answers only the newest one, and that the controller hides once none is
 * left. The second checks that focus goes back to a list that held it when a question opened. Each
 * key press first waits for the top popup to take focus, and each check waits for the stack to
 * shrink.
 */
#include "UiHarness.h"

#include "ui/kit/BWDefaultLAF.h"
#include "ui/shell/BWPopupController.h"

#include <gtest/gtest.h>

#include <vector>

namespace shell_popups_window_test
{

// Return and Escape as the window system delivers them: to the focused newest popup.

TEST (PopupKeysWindow, ReturnAndEscapeAnswerTheNewestPopupFirst)
{
    UITEST_REQUIRE_DISPLAY();

    BWDefaultLAF look;
    juce::Component content;
    content.setSize (600, 400);
    BWPopupController controller;
    // Added hidden; the check after the last answer expects it hidden again once no popup is left.
    content.addChildComponent (controller);
    controller.setBounds (content.getLocalBounds());

    uitest::HarnessWindow window ("Popups", content, &look);
    ASSERT_TRUE (window.waitUntilReady());
    uitest::PeerInput input (content);

    std::vector<int> answers;
    auto record = [&] (int a) { answers.push_back (a); };
    controller.showPopup (BWPopupType::confirmPresetDelete, "bottom", record);
    controller.showPopup (BWPopupType::confirmPackDelete, "middle", record);
    // Shown last, so it is the newest and gets the first key; with no callback, closing it adds
    // nothing to the answers.
    controller.showPopup (BWPopupType::imageLoadFailed, {}, {});
    // Keys sent through the peer go to the focused component, so a press before the popup has
    // focus would miss it.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getTopPopup()->hasKeyboardFocus (false); }));

    const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);

    input.keyPress (escape); // Ok: closes, answers nothing
    ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getPopups().size() == 2u; }));
    EXPECT_TRUE (answers.empty());

    ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getTopPopup()->hasKeyboardFocus (false); }));
    input.keyPress (escape); // kind 13: Cancel
    ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getPopups().size() == 1u; }));
    EXPECT_EQ (answers, std::vector<int> { -1 });

    ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getTopPopup()->hasKeyboardFocus (false); }));
    input.keyPress (enter); // kind 14: Yes
    ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getPopups().empty(); }));
    // Return on the remaining confirmPresetDelete question gives 1, after the -1 from the pack
    // question.
    EXPECT_EQ (answers, (std::vector<int> { -1, 1 }));
    EXPECT_FALSE (controller.isVisible());

    controller.showPopup (BWPopupType::confirmPresetDelete, "again", record);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getTopPopup()->hasKeyboardFocus (false); }));
    input.keyPress (escape); // kind 14 without Cancel: No
    ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getPopups().empty(); }));
    // The same kind answered by Escape gives 0, not the -1 Cancel of the pack question.
    EXPECT_EQ (answers, (std::vector<int> { -1, 1, 0 }));
}

// A question answered gives the keys back to the list that had them when it came, so the
// list's Delete asks again and its arrows move on without another click.
TEST (PopupKeysWindow, AnAnsweredQuestionGivesTheKeysBackToTheListThatAsked)
{
    UITEST_REQUIRE_DISPLAY();

    BWDefaultLAF look;
    juce::Component content;
    content.setSize (600, 400);
    juce::ListBox list;
    list.setWantsKeyboardFocus (true);
    content.addAndMakeVisible (list);
    list.setBounds (0, 0, 200, 100);
    BWPopupController controller;
    content.addChildComponent (controller);
    controller.setBounds (content.getLocalBounds());

    uitest::HarnessWindow window ("Popups", content, &look);
    ASSERT_TRUE (window.waitUntilReady());
    uitest::PeerInput input (content);

    const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);
    // Both answer keys run the same round, so each must hand focus back on its own.
    for (const auto& answerKey : { escape, enter })
    {
        SCOPED_TRACE (answerKey.getTextDescription());
        // Focus starts on the list each round, so the popup arrives while the list holds the keys.
        list.grabKeyboardFocus();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return list.hasKeyboardFocus (false); }));

        controller.showPopup (BWPopupType::confirmPresetDelete, "row", {});
        ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getTopPopup()->hasKeyboardFocus (false); }));
        input.keyPress (answerKey);
        ASSERT_TRUE (uitest::pumpUntil ([&] { return controller.getPopups().empty(); }));
        // Messages still queued after the popup closes are delivered before focus is checked.
        ASSERT_TRUE (uitest::flushMessages());
        EXPECT_TRUE (list.hasKeyboardFocus (false));
    }
}
} // namespace shell_popups_window_test
