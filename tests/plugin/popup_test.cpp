/*
 * Tests the popup path: the table of core popup texts, and BWPopupController showing popups raised
 * through the manager's popupSignal. It also covers posting from other threads to the message
 * thread, the latch that holds a preset-system failure until a view is on screen, and the bounded
 * BWQueuedSignal beneath it all. Emits from a deferring thread are only queued until timerCallback
 * drains them, while emits on the test thread reach the view at once. That is why the tests tick
 * the signal by hand.
 */
#include "plugin/BWProcessor.h"
#include "ui/shell/BWMainView.h"

#include "PluginTestHelpers.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace popup_test
{

namespace
{
using testsupport::onDeferringThread;

class Popups : public ::testing::Test
{
protected:
    // Declared before the processor, so the processor is built inside the test's data home and
    // destroyed before it.
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;

    // Closes every popup, newest first; returns what was shown.
    static std::vector<BWPopupController::ShownPopup> closeAll (BWPopupController& c)
    {
        while (c.isShowingPopup())
            c.closeCurrentPopup();
        return c.getShownPopups();
    }

    // Lists the kinds of the popups open now, bottom of the stack first.
    static std::vector<BWPopupType> kindsShown (const BWPopupController& c)
    {
        std::vector<BWPopupType> kinds;
        for (const auto& p : c.getPopups())
            kinds.push_back (p->kind);
        return kinds;
    }
};
} // namespace

TEST (PopupTexts, TableGivesEveryCoreKindItsTitleAndText)
{
    struct Case
    {
        BWPopupType kind;
        const char* text;
        BWPopupArgument argument;
    };
    // The expected title is always Error with one Ok button. argument says whether the popup's
    // string is appended to the text or ignored.
    const Case cases[] = {
        { BWPopupType::presetSystemFailed,
          "Failed to create preset system on your drive.\r\n\r\nPlease contact support if the problem persists.",
          BWPopupArgument::ignored },
        { BWPopupType::imageLoadFailed, "Failed to load image file.", BWPopupArgument::ignored },
        { BWPopupType::packImportFailed, "Failed to import pack.\r\n\r\nThe file may be damaged.", BWPopupArgument::ignored },
        { BWPopupType::packExportFailed, "Failed to export pack.", BWPopupArgument::ignored },
        { BWPopupType::packExists, "Pack with the following name already exists:\r\n\r\n", BWPopupArgument::appended },
        { BWPopupType::presetLoadFailed, "Failed to load preset with name:\r\n\r\n", BWPopupArgument::appended },
        { BWPopupType::libraryWriteFailed, "Failed to save preset library.", BWPopupArgument::ignored },
        { BWPopupType::libraryUnreadable, "Failed to read preset library.\r\n\r\nThe damaged file was kept beside the new one.",
          BWPopupArgument::ignored },
    };

    for (const auto& c : cases)
    {
        const auto* entry = findPopupText (c.kind);
        ASSERT_NE (entry, nullptr) << (int) c.kind;
        EXPECT_STREQ (entry->title, "Error");
        EXPECT_STREQ (entry->text, c.text);
        EXPECT_EQ (entry->argument, c.argument);
        EXPECT_EQ (entry->buttons, BWPopupButtons::ok) << "the core's popups have one Ok button";
    }

    // One past the last kind must have no entry, which keeps libraryUnreadable the last core kind
    // the table covers.
    EXPECT_EQ (findPopupText ((BWPopupType) ((int) BWPopupType::libraryUnreadable + 1)), nullptr) << "a kind past the last has no text";
}

TEST_F (Popups, EveryPopupRaisedOnWorkerThreadsWithinOneTickIsShownInOrder)
{
    BWMainView view (m);

    onDeferringThread ([&] {
        // The argument of an ignored kind is dropped; packExists appends its argument, as the
        // expected text below shows.
        m.popupSignal.emit (BWPopupType::imageLoadFailed, "ignored", {});
        m.popupSignal.emit (BWPopupType::packImportFailed, {}, {});
        m.popupSignal.emit (BWPopupType::packExists, "Pack A", {});
    });
    // Emits from a deferring thread are only queued, so the view sees nothing until the signal is
    // ticked.
    EXPECT_TRUE (view.popupController.getShownPopups().empty()) << "nothing before the tick";

    m.popupSignal.timerCallback();

    // All three at once, stacked in the order they were raised, the last on top.
    EXPECT_EQ (kindsShown (view.popupController),
               (std::vector<BWPopupType> { BWPopupType::imageLoadFailed, BWPopupType::packImportFailed, BWPopupType::packExists }));

    const auto shown = closeAll (view.popupController);
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[0].kind, BWPopupType::imageLoadFailed);
    EXPECT_EQ (shown[0].text, "Failed to load image file.");
    EXPECT_EQ (shown[1].kind, BWPopupType::packImportFailed);
    EXPECT_EQ (shown[2].kind, BWPopupType::packExists);
    EXPECT_EQ (shown[2].title, "Error");
    EXPECT_EQ (shown[2].text, "Pack with the following name already exists:\r\n\r\nPack A");
}

TEST_F (Popups, OkClosesWithoutCallingTheCallback)
{
    BWMainView view (m);
    std::vector<int> answers;

    // Emitted on the test thread, so both popups reach the view at once without a tick.
    m.popupSignal.emit (BWPopupType::presetLoadFailed, "Bass 2", [&] (int a) { answers.push_back (a); });
    m.popupSignal.emit (BWPopupType::packExportFailed, {}, {}); // no callback: nothing to call
    ASSERT_EQ (view.popupController.getPopups().size(), 2u);
    EXPECT_EQ (view.popupController.getShownPopups().front().text, "Failed to load preset with name:\r\n\r\nBass 2");

    // Each click closes the top popup. Running the dispatch loop briefly lets any work the click
    // posted run before the next click.
    for (int i = 0; i < 2; ++i)
    {
        view.popupController.getTopPopup()->okButton->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    EXPECT_FALSE (view.popupController.isShowingPopup());
    EXPECT_TRUE (answers.empty()) << "an Ok popup answers nothing";
}

TEST_F (Popups, CallFromAnotherThreadIsPostedToTheMessageThread)
{
    BWMainView view (m);

    // addPopupMessage from a non-message thread only posts. The join makes sure the post has
    // happened before the check.
    std::thread worker ([&] { view.popupController.addPopupMessage (BWPopupType::packExportFailed, {}, {}); });
    worker.join();
    EXPECT_FALSE (view.popupController.isShowingPopup());

    // Running the message loop delivers the posted call.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_TRUE (view.popupController.isShowingPopup());
    EXPECT_EQ (view.popupController.getShownPopups().back().kind, BWPopupType::packExportFailed);
}

TEST_F (Popups, PostedCallForAClosedViewIsDropped)
{
    {
        BWMainView view (m);
        std::thread worker ([&] { view.popupController.addPopupMessage (BWPopupType::packExportFailed, {}, {}); });
        worker.join();
    }
    // The view was destroyed after its post was made and before the loop runs. The test passes if
    // running the posted call does not crash.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // must not touch the gone view
}

TEST_F (Popups, PresetSystemFailureWithoutAViewWaitsForAViewOnScreen)
{
    // With no view open, the preset-system failure is latched on the manager, while the other kind
    // is lost.
    m.popupSignal.emit (BWPopupType::presetSystemFailed, {}, {});
    m.popupSignal.emit (BWPopupType::imageLoadFailed, {}, {}); // no view: dropped

    // Hosts build an editor only to ask its size and delete it unseen: it takes nothing.
    // The view tests show the waiting popup appearing once a view is on screen.
    {
        BWMainView unseen (m);
        EXPECT_TRUE (unseen.popupController.getShownPopups().empty());
    }
    // The latched popup is still there after the unseen view came and went.
    EXPECT_TRUE (m.takeLatchedPopup());
}

TEST_F (Popups, PresetSystemFailureWithAViewOpenIsShownAtOnceAndNotLatched)
{
    {
        BWMainView open (m);
        m.popupSignal.emit (BWPopupType::presetSystemFailed, {}, {});
        // With a view open the failure is shown straight away, so nothing is latched for the next
        // view.
        EXPECT_EQ (closeAll (open.popupController).size(), 1u);
    }

    BWMainView later (m);
    EXPECT_TRUE (later.popupController.getShownPopups().empty());
}

TEST (QueuedSignal, DeliversEachEmitOnceInOrderUpToItsBound)
{
    BWQueuedSignal<int> signal;
    struct Receiver : BWListener
    {
        std::vector<int> got;
    } receiver;
    receiver.bind (signal, [&] (int v) { receiver.got.push_back (v); });

    // Emits six more values than the queue's bound: the first maxPending are kept and the last six
    // are dropped.
    const int total = (int) QueueingSignalPolicy::maxPending + 6;
    onDeferringThread ([&] {
        for (int i = 0; i < total; ++i)
            signal.emit (i);
    });
    EXPECT_EQ (signal.getNumPending(), QueueingSignalPolicy::maxPending);
    EXPECT_EQ (signal.getNumDropped(), 6u);

    // One tick delivers all pending values in emit order, from 0 to maxPending - 1.
    signal.timerCallback();
    ASSERT_EQ (receiver.got.size(), QueueingSignalPolicy::maxPending);
    for (int i = 0; i < (int) receiver.got.size(); ++i)
        EXPECT_EQ (receiver.got[(size_t) i], i);
    EXPECT_TRUE (signal.isNotified());

    // Identical emits on a non-deferring thread each deliver at once.
    signal.emit (7);
    signal.emit (7);
    // Both sevens arrive, so identical emits are not merged.
    EXPECT_EQ (receiver.got.size(), QueueingSignalPolicy::maxPending + 2);
}

TEST (QueuedSignal, ListenerEmittingDuringDeliveryQueuesBehind)
{
    BWQueuedSignal<int> signal;
    struct Receiver : BWListener
    {
        std::vector<int> got;
    } receiver;
    // Emitting 3 while 1 is delivered queues 3 behind the already pending 2, instead of delivering
    // it inside the handler. The same tick then drains it.
    receiver.bind (signal, [&] (int v) {
        receiver.got.push_back (v);
        if (v == 1)
            signal.emit (3);
    });

    onDeferringThread ([&] {
        signal.emit (1);
        signal.emit (2);
    });
    signal.timerCallback();
    EXPECT_EQ (receiver.got, (std::vector<int> { 1, 2, 3 }));
}
} // namespace popup_test
