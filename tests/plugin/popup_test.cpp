#include "plugin/BWProcessor.h"
#include "ui/shell/BWMainView.h"

#include "PluginTestHelpers.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
using testsupport::onDeferringThread;

class Popups : public ::testing::Test
{
protected:
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;

    // Closes every popup in turn; returns what was shown.
    static std::vector<BWPopupController::ShownPopup> closeAll (BWPopupController& c)
    {
        while (c.isShowingPopup())
            c.closeCurrentPopup();
        return c.getShownPopups();
    }
};
} // namespace

TEST (PopupTexts, TableGivesEveryCoreKindItsTitleAndText)
{
    struct Case
    {
        BWPopupType kind;
        const char* text;
        bool appends;
    };
    const Case cases[] = {
        { BWPopupType::presetSystemFailed,
          "Failed to create preset system on your drive.\r\n\r\nPlease contact support if the problem persists.", false },
        { BWPopupType::imageLoadFailed, "Failed to load image file.", false },
        { BWPopupType::packImportFailed, "Failed to import pack.\r\n\r\nThe file may be damaged.", false },
        { BWPopupType::packExportFailed, "Failed to export pack.", false },
        { BWPopupType::packExists, "Pack with the following name already exists:\r\n\r\n", true },
        { BWPopupType::presetLoadFailed, "Failed to load preset with name:\r\n\r\n", true },
    };

    for (const auto& c : cases)
    {
        const auto* entry = findPopupText (c.kind);
        ASSERT_NE (entry, nullptr) << (int) c.kind;
        EXPECT_STREQ (entry->title, "Error");
        EXPECT_STREQ (entry->text, c.text);
        EXPECT_EQ (entry->appendsArgument, c.appends);
    }

    EXPECT_EQ (findPopupText ((BWPopupType) 5), nullptr);
}

TEST_F (Popups, EveryPopupRaisedOnWorkerThreadsWithinOneTickIsShownInOrder)
{
    BWMainView view (m);

    onDeferringThread ([&] {
        m.popupSignal.emit (BWPopupType::imageLoadFailed, "ignored", {});
        m.popupSignal.emit (BWPopupType::packImportFailed, {}, {});
        m.popupSignal.emit (BWPopupType::packExists, "Pack A", {});
    });
    EXPECT_TRUE (view.popupController.getShownPopups().empty()) << "nothing before the tick";

    m.popupSignal.timerCallback();

    // One at a time: the second waits until the first is closed.
    EXPECT_EQ (view.popupController.getShownPopups().size(), 1u);
    EXPECT_EQ (view.popupController.getNumWaiting(), 2u);

    const auto shown = closeAll (view.popupController);
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[0].kind, BWPopupType::imageLoadFailed);
    EXPECT_EQ (shown[0].text, "Failed to load image file.");
    EXPECT_EQ (shown[1].kind, BWPopupType::packImportFailed);
    EXPECT_EQ (shown[2].kind, BWPopupType::packExists);
    EXPECT_EQ (shown[2].title, "Error");
    EXPECT_EQ (shown[2].text, "Pack with the following name already exists:\r\n\r\nPack A");
}

TEST_F (Popups, OkAnswerReachesTheCallback)
{
    BWMainView view (m);
    std::vector<int> answers;

    m.popupSignal.emit (BWPopupType::presetLoadFailed, "Bass 2", [&] (int a) { answers.push_back (a); });
    m.popupSignal.emit (BWPopupType::packExportFailed, {}, {}); // no callback: nothing to call
    ASSERT_TRUE (view.popupController.isShowingPopup());
    EXPECT_EQ (view.popupController.getShownPopups().back().text, "Failed to load preset with name:\r\n\r\nBass 2");
    EXPECT_TRUE (answers.empty());

    closeAll (view.popupController);
    EXPECT_EQ (answers, std::vector<int> { BWPopupController::okAnswer });
    EXPECT_EQ (view.popupController.getShownPopups().size(), 2u);
}

TEST_F (Popups, CallFromAnotherThreadIsPostedToTheMessageThread)
{
    BWMainView view (m);

    std::thread worker ([&] { view.popupController.addPopupMessage (BWPopupType::packExportFailed, {}, {}); });
    worker.join();
    EXPECT_FALSE (view.popupController.isShowingPopup());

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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // must not touch the gone view
}

TEST_F (Popups, PresetSystemFailureWithoutAViewWaitsForAViewOnScreen)
{
    m.popupSignal.emit (BWPopupType::presetSystemFailed, {}, {});
    m.popupSignal.emit (BWPopupType::imageLoadFailed, {}, {}); // no view: dropped

    // Hosts build an editor only to ask its size and delete it unseen: it takes nothing.
    // The view tests show the waiting popup appearing once a view is on screen.
    {
        BWMainView unseen (m);
        EXPECT_TRUE (unseen.popupController.getShownPopups().empty());
    }
    EXPECT_TRUE (m.takeLatchedPopup());
}

TEST_F (Popups, PresetSystemFailureWithAViewOpenIsShownAtOnceAndNotLatched)
{
    {
        BWMainView open (m);
        m.popupSignal.emit (BWPopupType::presetSystemFailed, {}, {});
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

    const int total = (int) QueueingSignalPolicy::maxPending + 6;
    onDeferringThread ([&] {
        for (int i = 0; i < total; ++i)
            signal.emit (i);
    });
    EXPECT_EQ (signal.getNumPending(), QueueingSignalPolicy::maxPending);
    EXPECT_EQ (signal.getNumDropped(), 6u);

    signal.timerCallback();
    ASSERT_EQ (receiver.got.size(), QueueingSignalPolicy::maxPending);
    for (int i = 0; i < (int) receiver.got.size(); ++i)
        EXPECT_EQ (receiver.got[(size_t) i], i);
    EXPECT_TRUE (signal.isNotified());

    // Identical emits on a non-deferring thread each deliver at once.
    signal.emit (7);
    signal.emit (7);
    EXPECT_EQ (receiver.got.size(), QueueingSignalPolicy::maxPending + 2);
}

TEST (QueuedSignal, ListenerEmittingDuringDeliveryQueuesBehind)
{
    BWQueuedSignal<int> signal;
    struct Receiver : BWListener
    {
        std::vector<int> got;
    } receiver;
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
