#include "UiHarness.h"

#include "model/BWConstants.h"
#include "ui/kit/BWDefaultLAF.h"

#include <gtest/gtest.h>

#include <vector>

namespace harness_window_test
{

// Real windows under Xvfb: input goes through the window's peer, so hit tests, capture,
// focus and double-click detection are JUCE's own.

namespace
{
struct ClickRecorder : juce::Component
{
    std::vector<int> downClicks; // the click count JUCE saw on each mouse-down
    std::vector<juce::Point<float>> drags;
    int doubleClicks = 0, ups = 0;
    bool lastDownWasRight = false;

    void paint (juce::Graphics& g) override { g.fillAll (palette[11]); }
    void mouseDown (const juce::MouseEvent& e) override
    {
        downClicks.push_back (e.getNumberOfClicks());
        lastDownWasRight = e.mods.isRightButtonDown();
    }
    void mouseDrag (const juce::MouseEvent& e) override { drags.push_back (e.position); }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
};

// What the window shows: a text button, a text editor and a click target.
struct Content : juce::Component
{
    juce::TextButton button { "PRESS ME" };
    juce::TextEditor editor;
    ClickRecorder target;

    Content()
    {
        button.setColour (juce::TextButton::buttonColourId, palette[11]);
        editor.setColour (juce::TextEditor::backgroundColourId, palette[11]);
        editor.setColour (juce::TextEditor::textColourId, palette[32]);
        addAndMakeVisible (button);
        addAndMakeVisible (editor);
        addAndMakeVisible (target);
        setSize (380, 200);
    }

    void paint (juce::Graphics& g) override { g.fillAll (palette[0]); }
    void resized() override
    {
        button.setBounds (20, 20, 120, 30);
        editor.setBounds (20, 80, 200, 40);
        target.setBounds (240, 20, 120, 160);
    }
};

struct HarnessWindowTest : ::testing::Test
{
    BWDefaultLAF look;
    Content content;
    std::unique_ptr<uitest::HarnessWindow> window;

    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        window = std::make_unique<uitest::HarnessWindow> ("Tunehive harness", content, &look);
        ASSERT_TRUE (window->waitUntilReady()) << "the window never came up with focus";
    }

    void TearDown() override
    {
        window.reset();
        uitest::flushMessages();
    }

    juce::Rectangle<int> inWindow (juce::Component& c) const
    {
        return window->getLocalArea (&c, c.getLocalBounds());
    }
};

using DefaultLookWindow = HarnessWindowTest;
using UiHarnessWindow = HarnessWindowTest;

TEST_F (DefaultLookWindow, TextButtonHeldThroughThePeerShowsAccentTextAndClicksOnRelease)
{
    bool clicked = false;
    content.button.onClick = [&clicked] { clicked = true; };
    uitest::PeerInput input (*window);

    input.press (content.button, { 60, 15 });
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (content.button.isDown());
    EXPECT_FALSE (clicked);

    const auto held = uitest::snapshot (*window);
    uitest::writeScreenshot (held, "harness_window.png");
    const auto text = inWindow (content.button).reduced (10, 4);
    EXPECT_TRUE (uitest::regionContains (held, text, palette[25], 20));
    EXPECT_FALSE (uitest::regionContains (held, text, palette[33], 20));

    // The title bar is the default look's: the base colour, and the name in the main text
    // colour because the window is active.
    const auto titleBar = juce::Rectangle<int> (0, 0, window->getWidth(), window->getTitleBarHeight());
    EXPECT_TRUE (window->isActiveWindow());
    EXPECT_TRUE (uitest::pixelIs (held, 2, 2, palette[0], 4));
    EXPECT_TRUE (uitest::regionContains (held, titleBar, palette[32], 16));

    input.release();
    EXPECT_TRUE (clicked);
    EXPECT_FALSE (content.button.isDown());
    const auto released = uitest::snapshot (*window);
    EXPECT_TRUE (uitest::regionContains (released, text, palette[33], 20));
    EXPECT_FALSE (uitest::regionContains (released, text, palette[25], 20));
}

TEST_F (UiHarnessWindow, TypesIntoTheTextEditorAClickFocused)
{
    uitest::PeerInput input (*window);
    input.click (content.editor, { 100, 20 });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return content.editor.hasKeyboardFocus (true); }));

    input.type ("Am7 sus");
    EXPECT_EQ (content.editor.getText(), "Am7 sus");

    EXPECT_TRUE (input.keyPress (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_TRUE (input.keyPress (juce::KeyPress (juce::KeyPress::homeKey)));
    input.type ("C");
    EXPECT_EQ (content.editor.getText(), "CAm7 su");
}

TEST_F (UiHarnessWindow, TwoTimedClicksMakeADoubleClickOnlyWhenCloseInTime)
{
    uitest::PeerInput input (*window);

    input.doubleClick (content.target, { 30, 30 }, 120);
    EXPECT_EQ (content.target.downClicks, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (content.target.doubleClicks, 1);

    // The same two clicks a second apart on the harness clock are two single clicks.
    content.target.downClicks.clear();
    input.advanceClock (2000);
    input.doubleClick (content.target, { 30, 30 }, 1000);
    EXPECT_EQ (content.target.downClicks, (std::vector<int> { 1, 1 }));
    EXPECT_EQ (content.target.doubleClicks, 1);
}

TEST_F (UiHarnessWindow, DragKeepsTheMouseCapturedAndRightClicksSayWhichButton)
{
    uitest::PeerInput input (*window);

    // Dragged out of the target to the left: it keeps receiving the drag.
    input.press (content.target, { 60, 80 });
    input.dragBy (-100, 10, 5);
    input.release();
    ASSERT_EQ (content.target.drags.size(), 5u);
    EXPECT_EQ (content.target.drags.back(), juce::Point<float> (-40, 90));
    EXPECT_EQ (content.target.ups, 1);

    input.rightClick (content.target, { 20, 20 });
    EXPECT_TRUE (content.target.lastDownWasRight);
    EXPECT_EQ (content.target.ups, 2);
}
} // namespace

namespace
{
TEST_F (UiHarnessWindow, PopupMenuInsideTheWindowPicksTheClickedItem)
{
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.addItem (3, "Three");

    int chosen = -1;
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&content).withTargetComponent (&content.button),
                        [&chosen] (int result) { chosen = result; });

    // Views open their menus inside themselves, so the menu is a child of the content.
    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (uitest::pumpUntil ([&] {
        for (auto* child : content.getChildren())
            if (child != &content.button && child != &content.editor && child != &content.target && child->isShowing())
                menuWindow = child;
        return menuWindow != nullptr && menuWindow->getNumChildComponents() >= 3;
    }));

    // JUCE ignores a release within a quarter second of the menu opening (it would be the
    // release of the click that opened it), so let that pass on the message loop first.
    ASSERT_TRUE (uitest::waitPastMenuOpening());

    auto* second = menuWindow->getChildComponent (1);
    uitest::PeerInput input (*window);
    input.click (*second, second->getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return chosen != -1; }));
    EXPECT_EQ (chosen, 2);
}
} // namespace

namespace
{
// A drag source and a drop target inside one drag container, as views drag chords around.
struct DragContent : juce::Component, juce::DragAndDropContainer
{
    struct Source : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (palette[25]); }
        void mouseDrag (const juce::MouseEvent&) override
        {
            if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this); container != nullptr && ! container->isDragAndDropActive())
                container->startDragging ("chord 3", this);
        }
    } source;

    struct Target : juce::Component, juce::DragAndDropTarget
    {
        juce::String dropped;
        bool entered = false;
        void paint (juce::Graphics& g) override { g.fillAll (palette[11]); }
        bool isInterestedInDragSource (const SourceDetails&) override { return true; }
        void itemDragEnter (const SourceDetails&) override { entered = true; }
        void itemDropped (const SourceDetails& details) override { dropped = details.description.toString(); }
    } target;

    DragContent()
    {
        addAndMakeVisible (source);
        addAndMakeVisible (target);
        setSize (380, 200);
    }
    void paint (juce::Graphics& g) override { g.fillAll (palette[0]); }
    void resized() override
    {
        source.setBounds (20, 60, 60, 60);
        target.setBounds (240, 20, 120, 160);
    }
};

TEST (UiHarnessDragWindow, DragsFromASourceAndDropsOnATarget)
{
    UITEST_REQUIRE_DISPLAY();
    BWDefaultLAF look;
    DragContent content;
    auto window = std::make_unique<uitest::HarnessWindow> ("Drag", content, &look);
    ASSERT_TRUE (window->waitUntilReady());

    uitest::PeerInput input (*window);
    input.press (content.source, { 30, 30 });
    input.dragBy (250, 10, 10); // from (50, 90) in the content to (300, 100), inside the target
    EXPECT_TRUE (content.isDragAndDropActive());
    EXPECT_TRUE (content.target.entered);
    input.release();

    ASSERT_TRUE (uitest::pumpUntil ([&] { return content.target.dropped.isNotEmpty() && ! content.isDragAndDropActive(); }));
    EXPECT_EQ (content.target.dropped, "chord 3");

    window.reset();
    uitest::flushMessages();
}
} // namespace
} // namespace harness_window_test
