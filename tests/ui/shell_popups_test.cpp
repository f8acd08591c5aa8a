/*
 * Tests BWPopupController and its Popup children: the table of kinds with titles, texts and button
 * sets, the answers passed to callbacks, the geometry from computePopupBounds and
 * computePopupLayout, drawn pixels, stacking, merging of the missing-samples list, popups raised
 * off the message thread, and lifetime when controllers die. Most tests use Layer, a controller
 * filling a 1024 x 711 parent. Popups are raised with showPopup (kind, argument, callback) and
 * read back through getPopups, getTopPopup and getShownPopups. An answered popup leaves the list
 * at once, but its deletion is posted, so tests flush or pump messages after closing. triggerClick
 * is asynchronous, so tests that use it pump until the count changes.
 */
#include "UiHarness.h"

#include "TestSupport.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWMainView.h"
#include "ui/shell/BWPopupController.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace shell_popups_test
{

// The message boxes of the editor: their kinds, answers, geometry, stacking and lifetime.

namespace
{
using Popup = BWPopupController::Popup;

// A controller on a parent of the popup layer's size at 1024 x 768.
struct Layer
{
    // parent is declared before controller, so controller is destroyed first; the constructor
    // makes it a hidden child that fills the parent.
    Layer()
    {
        parent.setSize (1024, 711);
        parent.addChildComponent (controller);
        controller.setBounds (parent.getLocalBounds());
        // With no popups the controller stays hidden after this call; popups shown later make it
        // visible.
        controller.refreshVisibility();
    }

    // Dereferences without a check, so call it only while a popup is open.
    Popup& top() { return *controller.getTopPopup(); }
    std::size_t count() const { return controller.getPopups().size(); }

    juce::Component parent;
    BWPopupController controller;
};

// Captures a pointer to answers, so that vector must outlive every popup holding this callback.
std::function<void (int)> recordInto (std::vector<int>& answers)
{
    return [list = &answers] (int a) { list->push_back (a); };
}

struct KindCase
{
    int kind;
    const char* title;
    const char* text; // for the argument "ARG"
    BWPopupButtons buttons;
};

// Entry i is kind i, 0 to 16. Kind 10 carries a list, 13 asks yes, no or cancel, and 14 and 15 ask
// yes or no; all others have one Ok button.
const KindCase kindCases[] = {
    { 0, "Error", "Failed to create preset system on your drive.\r\n\r\nPlease contact support if the problem persists.",
      BWPopupButtons::ok },
    { 1, "Error", "Failed to load image file.", BWPopupButtons::ok },
    { 2, "Error", "Failed to import pack.\r\n\r\nThe file may be damaged.", BWPopupButtons::ok },
    { 3, "Error", "Failed to export pack.", BWPopupButtons::ok },
    { 4, "Error", "Pack with the following name already exists:\r\n\r\nARG", BWPopupButtons::ok },
    { 5, "Error", "Failed to assign pack image:\r\n\r\nARG", BWPopupButtons::ok },
    { 6, "Error", "Failed to load preset with name:\r\n\r\nARG", BWPopupButtons::ok },
    { 7, "Error", "Failed to save preset with name:\r\n\r\nARG", BWPopupButtons::ok },
    { 8, "Error", "Preset with the following name already exists:\r\n\r\nARG", BWPopupButtons::ok },
    { 9, "Error", "The preset or plugin state was saved with newer version of Tunehive", BWPopupButtons::ok },
    { 10, "Error", "The following audio samples are missing or invalid:", BWPopupButtons::ok },
    { 11, "Error", "Failed to import new user sample", BWPopupButtons::ok },
    { 12, "Error", "", BWPopupButtons::ok },
    { 13, "Warning", "Are you sure you want to delete ARG pack.\r\n\r\nRemove presets along with the pack?",
      BWPopupButtons::yesNoCancel },
    { 14, "Warning", "Are you sure you want to delete this preset:\r\n\r\nARG", BWPopupButtons::yesNo },
    { 15, "Warning", "Are you sure you want to remove this folder from the list:\r\n\r\nARG", BWPopupButtons::yesNo },
    { 16, "Error", "Failed to delete preset with name:\r\n\r\nARG", BWPopupButtons::ok },
};

const juce::KeyPress escapeKey (juce::KeyPress::escapeKey), returnKey (juce::KeyPress::returnKey);
} // namespace

TEST (PopupKinds, EveryKindShowsItsTitleTextButtonsAndShortcuts)
{
    Layer layer;
    for (const auto& c : kindCases)
    {
        SCOPED_TRACE (c.kind);
        const auto kind = (BWPopupType) c.kind;
        // Each kind is shown alone and closed again before the next, so count() checks exactly one
        // popup.
        layer.controller.showPopup (kind, "ARG", {});
        ASSERT_EQ (layer.count(), 1u);
        auto& p = layer.top();

        EXPECT_STREQ (findPopupText (kind)->title, c.title);
        EXPECT_EQ (layer.controller.getShownPopups().back().title, c.title);
        EXPECT_EQ (p.messageLabel.getText(), juce::String::fromUTF8 (c.text));
        // Only kind 10 builds listEditor, and the argument goes into it rather than into
        // messageLabel.
        EXPECT_EQ (p.listEditor != nullptr, c.kind == 10);
        if (p.listEditor != nullptr)
        {
            EXPECT_EQ (p.listEditor->getText(), "ARG");
        }

        // A popup has only an Ok button, or Yes and No, or Yes, No and Cancel; the four ASSERTs
        // check exactly that split.
        const bool ok = c.buttons == BWPopupButtons::ok, cancel = c.buttons == BWPopupButtons::yesNoCancel;
        ASSERT_EQ (p.okButton != nullptr, ok);
        ASSERT_EQ (p.yesButton != nullptr, ! ok);
        ASSERT_EQ (p.noButton != nullptr, ! ok);
        ASSERT_EQ (p.cancelButton != nullptr, cancel);

        if (ok)
        {
            EXPECT_EQ (p.okButton->getButtonText(), "Ok");
            EXPECT_EQ (p.shortcutFor (p.okButton.get()), escapeKey);
        }
        else
        {
            EXPECT_EQ (p.yesButton->getButtonText(), "Yes");
            EXPECT_EQ (p.noButton->getButtonText(), "No");
            // Return always maps to Yes. Escape maps to Ok, to No in a yes/no popup, or to Cancel
            // when Cancel exists, so Escape never deletes.
            EXPECT_EQ (p.shortcutFor (p.yesButton.get()), returnKey);
            EXPECT_EQ (p.shortcutFor (p.noButton.get()).isValid(), ! cancel) << "No takes Escape only without Cancel";
            if (! cancel)
            {
                EXPECT_EQ (p.shortcutFor (p.noButton.get()), escapeKey);
            }
        }
        if (cancel)
        {
            EXPECT_EQ (p.cancelButton->getButtonText(), "Cancel");
            EXPECT_EQ (p.shortcutFor (p.cancelButton.get()), escapeKey);
        }

        layer.controller.closeCurrentPopup();
        EXPECT_EQ (layer.count(), 0u);
    }
}

TEST (PopupKinds, KindOutsideTheTableIsNotShown)
{
    Layer layer;
    {
        // Kinds 19 and 255 are outside the table; the scope lets debug-build assertions fire
        // without failing. Nothing is shown and the controller stays hidden.
        uitest::AllowJuceAssertions debugBuildsAssert;
        layer.controller.showPopup ((BWPopupType) 19, "x", {});
        layer.controller.showPopup ((BWPopupType) 255, "x", {});
    }
    EXPECT_EQ (layer.count(), 0u);
    EXPECT_FALSE (layer.controller.isVisible());
}

TEST (PopupAnswers, ButtonsAnswerAndCloseAfterTheCallback)
{
    const struct
    {
        int kind;
        const char* button;
        std::vector<int> answers;
    } cases[] = {
        { 14, "Yes", { 1 } },
        { 14, "No", { 0 } },
        { 13, "Yes", { 1 } },
        { 13, "No", { 0 } },
        { 13, "Cancel", { -1 } },
        { 4, "Ok", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.button);
        Layer layer;
        std::vector<int> answers;
        // 99 is a sentinel: if the callback never runs, the value stays visibly unchanged.
        std::size_t popupsDuringCallback = 99;
        layer.controller.showPopup ((BWPopupType) c.kind, "Pack A",
                                    [&] (int a)
                                    {
                                        answers.push_back (a);
                                        popupsDuringCallback = layer.count();
                                    });
        auto& p = layer.top();
        const juce::String name (c.button);
        // Chooses the button by its name, falling back to Ok.
        auto* button = name == "Yes" ? p.yesButton.get() : name == "No" ? p.noButton.get()
                                                        : name == "Cancel" ? p.cancelButton.get() : p.okButton.get();
        ASSERT_NE (button, nullptr);
        uitest::DirectMouse mouse (*button);
        mouse.click ({ 5.0f, 5.0f });

        EXPECT_EQ (answers, c.answers);
        if (! answers.empty())
        {
            EXPECT_EQ (popupsDuringCallback, 1u) << "the callback runs before the popup is removed";
        }
        EXPECT_EQ (layer.count(), 0u);
        EXPECT_FALSE (layer.controller.isVisible());
        uitest::flushMessages(); // the closed popup is deleted by a posted call
    }
}

TEST (PopupAnswers, EmptyOrThrowingCallbackStillCloses)
{
    Layer layer;
    layer.controller.showPopup (BWPopupType::confirmPresetDelete, "a", {});
    // The throwing popup is on top, so the first click answers it; it must still close, leaving
    // "a" with its empty callback.
    layer.controller.showPopup (BWPopupType::confirmPresetDelete, "b", [] (int) { throw std::runtime_error ("boom"); });

    {
        // The exception is caught inside the popup and asserts in debug builds, hence this scope.
        uitest::AllowJuceAssertions theCatchAssertsInDebugBuilds;
        layer.top().yesButton->triggerClick();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return layer.count() == 1u; }));
    }
    layer.top().yesButton->triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return layer.count() == 0u; }));
}

TEST (PopupAnswers, ClickBesideThePopupNeverPicksADestructiveAnswer)
{
    const struct
    {
        int kind;
        std::vector<int> answers;
    } cases[] = {
        { 1, {} },    // Ok closes
        { 14, { 0 } }, // No deletes nothing
        { 13, { -1 } }, // Cancel, not "delete the pack, keep its presets"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        Layer layer;
        std::vector<int> answers;
        layer.controller.showPopup ((BWPopupType) c.kind, "Pack A", recordInto (answers));

        // (10, 10) is on the layer far outside the centred box, which starts at (256, 267) for
        // 1024 x 711.
        uitest::DirectMouse mouse (layer.controller);
        mouse.click ({ 10.0f, 10.0f });
        mouse.click ({ 10.0f, 10.0f }); // a second stray click before the first lands
        ASSERT_TRUE (uitest::pumpUntil ([&] { return layer.count() == 0u; }));
        uitest::flushMessages();
        // Exactly one answer per popup, even after two stray clicks.
        EXPECT_EQ (answers, c.answers);
    }
}

TEST (PopupGeometry, LayerCentresOnePopupRectangle)
{
    const struct
    {
        int w, h;
        juce::Rectangle<int> box;
    } cases[] = {
        { 1024, 711, { 256, 267, 512, 178 } },
        { 820, 569, { 205, 213, 410, 142 } },  // 142.25; y (569 - 142.25) / 2 = 213.375
        { 1014, 698, { 254, 262, 507, 174 } }, // 253.5 and 174.5 round to even; 261.75
        { 0, 0, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (computePopupBounds (c.w, c.h), c.box) << c.w << "x" << c.h;
}

TEST (PopupGeometry, ButtonsAndMessageOfEachButtonSet)
{
    // Layout for the default 1024 x 711 box of 512 x 178; the Ok button spans the full 389-wide
    // column that the message uses.
    const auto ok = computePopupLayout (BWPopupType::packExists, 512, 178);
    EXPECT_EQ (ok.ok, juce::Rectangle<int> (61, 137, 389, 28));
    EXPECT_EQ (ok.message, juce::Rectangle<int> (61, 27, 389, 110)); // 26.7, 110.36
    EXPECT_FLOAT_EQ (ok.messageFontHeight, 12.46f);

    const auto yn = computePopupLayout (BWPopupType::confirmPresetDelete, 512, 178);
    EXPECT_EQ (yn.yes, juce::Rectangle<int> (61, 137, 184, 28)); // half 194.56 - 10.24
    EXPECT_EQ (yn.no, juce::Rectangle<int> (266, 137, 184, 28));
    EXPECT_TRUE (yn.ok.isEmpty());

    const auto ync = computePopupLayout (BWPopupType::confirmPackDelete, 512, 178);
    // Yes, No and Cancel run left to right without overlap, share one width, and end at 450, the
    // right edge of the Ok layout (61 + 389).
    EXPECT_LT (ync.yes.getRight(), ync.no.getX());
    EXPECT_LE (ync.no.getRight(), ync.cancel.getX());
    EXPECT_EQ (ync.yes.getWidth(), ync.cancel.getWidth());
    EXPECT_EQ (ync.yes, juce::Rectangle<int> (61, 137, 119, 28)); // third 129.58 - 10.24
    EXPECT_EQ (ync.cancel.getRight(), 450);

    const auto list = computePopupLayout (BWPopupType::samplesMissing, 512, 178);
    // The list is at most 40 % of 178, about 71 px, and ends 6 % of 178, about 10.7 px, above the
    // buttons.
    EXPECT_LE (list.list.getHeight(), juce::roundToInt (178 * 0.4f));
    EXPECT_NEAR ((float) list.list.getBottom() + 178 * 0.06f, (float) list.ok.getY(), 1.0f)
        << "the list sits right above the buttons, 6 % short of them";
    EXPECT_EQ (list.message.getY(), 21); // 12 % top for the list kind
    EXPECT_LE (list.message.getBottom(), list.list.getY());

    // A tiny popup lays out without negative sizes.
    const auto tiny = computePopupLayout (BWPopupType::confirmPackDelete, 3, 2);
    for (auto r : { tiny.yes, tiny.no, tiny.cancel, tiny.message })
        EXPECT_GE (juce::jmin (r.getWidth(), r.getHeight()), 0);
}

TEST (PopupGeometry, ResizingRecentresEveryPopupAndItsChildren)
{
    Layer layer;
    layer.controller.showPopup (BWPopupType::imageLoadFailed, {}, {});
    layer.controller.showPopup (BWPopupType::confirmPackDelete, "P", {});
    // Resizing the layer must re-centre and re-lay out every popup, the lower one included.
    layer.controller.setBounds (0, 0, 820, 569);

    for (const auto& p : layer.controller.getPopups())
    {
        EXPECT_EQ (p->getBounds(), computePopupBounds (820, 569));
        const auto l = computePopupLayout (p->kind, p->getWidth(), p->getHeight());
        EXPECT_EQ (p->messageLabel.getBounds(), l.message);
        if (p->okButton)
        {
            EXPECT_EQ (p->okButton->getBounds(), l.ok);
        }
        if (p->cancelButton)
        {
            EXPECT_EQ (p->cancelButton->getBounds(), l.cancel);
        }
    }
}

TEST (PopupLooks, BodyTitleBandAndShadow)
{
    Layer layer;
    // The argument is far longer than the box and holds both CR LF and LF breaks, yet the popup
    // keeps its computed bounds.
    layer.controller.showPopup (BWPopupType::packExists, "A pack whose name runs on and on and on, far wider than any popup, "
                                                         "with\r\nline breaks\nin it as well, again and again and again",
                                {});
    const auto image = uitest::snapshot (layer.controller);
    uitest::writeScreenshot (image, "popup_kind4.png");

    const auto box = computePopupBounds (1024, 711);
    EXPECT_TRUE (uitest::pixelIs (image, box.getX() + 20, box.getY() + 4, palette[66])) << "title band";
    EXPECT_TRUE (uitest::pixelIs (image, box.getX() + 20, box.getY() + 60, palette[61])) << "body";
    // Button bounds are relative to the popup; adding the box position moves them into layer
    // pixels.
    EXPECT_TRUE (uitest::regionContains (image, layer.top().okButton->getBoundsInParent() + box.getPosition(), palette[66]))
        << "Ok button";
    EXPECT_EQ (layer.top().getBounds(), box) << "a long name never grows the popup";

    // The shadow darkens around the box and fades out well away from it.
    const auto shadow = image.getPixelAt (box.getRight() + 2, box.getCentreY());
    EXPECT_GT (shadow.getAlpha(), 0x20);
    EXPECT_LT (shadow.getBrightness(), 0.1f);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0) << "the rest of the layer is transparent";
}

TEST (PopupLooks, ThreeButtonsAndAMergedList)
{
    Layer yes;
    yes.controller.showPopup (BWPopupType::confirmPackDelete, "Pack A", {});
    auto image = uitest::snapshot (yes.controller);
    uitest::writeScreenshot (image, "popup_kind13.png");
    const auto origin = yes.top().getPosition();
    for (auto* b : { yes.top().yesButton.get(), yes.top().noButton.get(), yes.top().cancelButton.get() })
        EXPECT_TRUE (uitest::regionContains (image, b->getBoundsInParent() + origin, palette[66]));

    Layer list;
    list.controller.showPopup (BWPopupType::samplesMissing, "kick.wav", {});
    // The second missing-samples popup merges into the first, so top() is the single list popup.
    list.controller.showPopup (BWPopupType::samplesMissing, "snare.wav", {});
    image = uitest::snapshot (list.controller);
    uitest::writeScreenshot (image, "popup_kind10_merged.png");
    EXPECT_TRUE (uitest::regionContains (image, list.top().listEditor->getBoundsInParent() + list.top().getPosition(),
                                         palette[0]));
}

TEST (PopupStacking, NewestOnTopAndClosedFirst)
{
    Layer layer;
    std::vector<int> answers;
    layer.controller.showPopup (BWPopupType::confirmPresetDelete, "first", recordInto (answers));
    layer.controller.showPopup (BWPopupType::imageLoadFailed, {}, {});
    ASSERT_EQ (layer.count(), 2u);
    // The newest popup is the last child, so it paints above the others.
    EXPECT_EQ (layer.controller.getChildComponent (layer.controller.getNumChildComponents() - 1), &layer.top());
    EXPECT_EQ (layer.top().kind, BWPopupType::imageLoadFailed);

    // A click beside the box closes only the top Ok popup, which has no callback; the lower popup
    // and the layer stay.
    uitest::DirectMouse (layer.controller).click ({ 3.0f, 3.0f });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return layer.count() == 1u; }));
    EXPECT_TRUE (answers.empty());
    EXPECT_EQ (layer.top().kind, BWPopupType::confirmPresetDelete);
    EXPECT_TRUE (layer.controller.isVisible());

    // Escape on the yes/no popup answers No, 0, and keyPressed reports the key as handled.
    EXPECT_TRUE (layer.top().keyPressed (escapeKey));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return layer.count() == 0u; }));
    EXPECT_EQ (answers, std::vector<int> { 0 });
    EXPECT_FALSE (layer.controller.isVisible()) << "hidden with its last popup";
}

TEST (PopupStacking, SampleListsMergeByWholeLines)
{
    Layer layer;
    auto show = [&] (const char* name) { layer.controller.showPopup (BWPopupType::samplesMissing, name, {}); };
    // The editor keeps the list's line breaks as plain line feeds.
    auto lines = [&] (const Popup& p) { return juce::StringArray::fromLines (p.listEditor->getText()).joinIntoString ("|"); };
    show ("aa.wav");
    show ("b.wav");
    ASSERT_EQ (layer.count(), 1u);
    EXPECT_EQ (lines (layer.top()), "aa.wav|b.wav");

    // Matching compares whole lines: "b.wav" is already listed, while "a.wav" is only a substring
    // of "aa.wav", so it is appended.
    show ("b.wav");
    EXPECT_EQ (lines (layer.top()), "aa.wav|b.wav") << "a listed line changes nothing";

    show ("a.wav");
    EXPECT_EQ (lines (layer.top()), "aa.wav|b.wav|a.wav") << "a part of a line is a new name";
    EXPECT_EQ (layer.count(), 1u);

    // With another popup on top, c.wav still joins the list popup at the front of getPopups
    // instead of opening a third.
    layer.controller.showPopup (BWPopupType::imageLoadFailed, {}, {});
    show ("c.wav");
    EXPECT_EQ (layer.count(), 2u) << "joins the open list even under another popup";
    EXPECT_TRUE (layer.controller.getPopups().front()->listEditor->getText().endsWith ("c.wav"));
}

TEST (PopupStacking, WaitingPopupsShowWhenTheLayerIsAdded)
{
    juce::Component parent;
    parent.setSize (400, 300);
    BWPopupController controller;
    controller.showPopup (BWPopupType::imageLoadFailed, {}, {});
    // Without a parent the popup waits; adding the controller and calling refreshVisibility shows
    // it, centred in 400 x 300.
    EXPECT_FALSE (controller.isVisible()) << "no parent yet";

    parent.addChildComponent (controller);
    controller.setBounds (parent.getLocalBounds());
    controller.refreshVisibility();
    EXPECT_TRUE (controller.isVisible());
    EXPECT_EQ (controller.getTopPopup()->getBounds(), computePopupBounds (400, 300));
}

TEST (PopupThreads, KindsRaisedFromADeferringThreadStackInOrder)
{
    uitest::ModelFixture model;
    auto& m = model.manager();
    // The view is never put in a window; at 1024 x 768 its popup layer gets the Layer's size.
    BWMainView view (m);
    view.setSize (1024, 768);

    // Emits from another thread; fireTimer then delivers the queued signals on this thread, and
    // the popups must stack in emission order.
    testsupport::onDeferringThread ([&] {
        m.popupSignal.emit (BWPopupType::imageLoadFailed, {}, {});
        m.popupSignal.emit (BWPopupType::packImportFailed, {}, {});
        m.popupSignal.emit (BWPopupType::packExists, "Pack A", {});
    });
    uitest::fireTimer (m.popupSignal);

    const auto& popups = view.popupController.getPopups();
    ASSERT_EQ (popups.size(), 3u);
    EXPECT_EQ (popups[0]->kind, BWPopupType::imageLoadFailed);
    EXPECT_EQ (popups[1]->kind, BWPopupType::packImportFailed);
    EXPECT_EQ (popups[2]->kind, BWPopupType::packExists);
    // The argument follows the fixed text after CR LF CR LF, as in the table.
    EXPECT_EQ (popups[2]->messageLabel.getText(), "Pack with the following name already exists:\r\n\r\nPack A");

    uitest::writeScreenshot (uitest::snapshot (view.popupController), "popups_stacked.png");
}

TEST (PopupLifetime, PostedCallForADestroyedControllerIsDropped)
{
    bool called = false;
    {
        juce::Component parent;
        BWPopupController controller;
        parent.addChildComponent (controller);
        // Called from a worker thread, addPopupMessage posts the popup instead of showing it; the
        // controller is destroyed before the posted call runs.
        std::thread worker ([&] { controller.addPopupMessage (BWPopupType::confirmPresetDelete, "x", [&] (int) { called = true; }); });
        worker.join();
        EXPECT_EQ (controller.getPopups().size(), 0u) << "posted, not shown yet";
    }
    EXPECT_TRUE (uitest::flushMessages()); // must not reach the gone controller (ASan)
    EXPECT_FALSE (called);
}

TEST (PopupLifetime, CallbackRaisingAnotherPopupAndOwnButtonCloseAreClean)
{
    Layer layer;
    // The callback raises a new popup while its own popup is being closed; afterwards only the new
    // one remains, and the layer stays visible.
    layer.controller.showPopup (BWPopupType::confirmPresetDelete, "x",
                                [&] (int) { layer.controller.showPopup (BWPopupType::presetExists, "y", {}); });
    uitest::DirectMouse (*layer.top().yesButton).click ({ 4.0f, 4.0f });
    ASSERT_EQ (layer.count(), 1u);
    EXPECT_EQ (layer.top().kind, BWPopupType::presetExists);
    EXPECT_TRUE (layer.controller.isVisible());
    EXPECT_TRUE (uitest::flushMessages());
}

TEST (PopupLifetime, DestroyingTheControllerCallsNoCallback)
{
    std::vector<int> answers;
    {
        Layer layer;
        // Three confirm popups with callbacks stay open and a fourth is closed, but its deletion
        // is still posted. Destroying the layer must call no callback, and the later flush must
        // not touch the deleted popup.
        for (auto kind : { BWPopupType::confirmPackDelete, BWPopupType::confirmPresetDelete, BWPopupType::confirmFolderRemove })
            layer.controller.showPopup (kind, "x", recordInto (answers));
        // One popup is closed but not yet deleted when the controller goes.
        layer.controller.showPopup (BWPopupType::imageLoadFailed, {}, {});
        layer.controller.closeCurrentPopup();
    }
    EXPECT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (answers.empty());
}
} // namespace shell_popups_test
