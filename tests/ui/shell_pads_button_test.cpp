/*
 * Tests BWMainView::PadsButton: which points its hitTest accepts, the fill it paints when on and
 * when off, how cornerSize cuts its top-right corner, and press, drag and release in a real
 * window. The pure tests build a button off screen, resize it and compare uitest::snapshot images.
 * The window tests put two buttons of different sizes on PadsStage inside a HarnessWindow and
 * drive them with PeerInput, flushing messages after each step. A last test destroys an editor
 * while a BWCheckableComboBox menu is open in its main view, and checks that no listener is called
 * back.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWCheckableComboBox.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace shell_pads_button_test
{

// The quarter-disc switch between the sequencer and the pads: where it takes clicks, how it
// lights and how its clip follows the lower panel's corner. Pressing and dragging off need
// the mouse source's real state, so those run through the harness window.

namespace
{
using PadsButton = BWMainView::PadsButton;

// Returns false as soon as the bounds or any single pixel differ, so equal images cost a full
// width-by-height scan.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The cases encode the rule: the distance from the top-right corner (w, 0), truncated to int, must
// be below min(w, h). For example, in 40 x 30 the point (10, 0) is 30 away, which is not below 30,
// while (11, 0) is 29 away.
TEST (PadsButton, OnlyTheQuarterCircleTakesClicks)
{
    PadsButton button;
    const struct
    {
        int w, h, x, y;
        bool hits;
    } cases[] = {
        { 40, 40, 39, 1, true },
        { 40, 40, 20, 20, true },   // 28.28, truncated 28
        { 40, 40, 1, 39, false },   // 55.15
        { 40, 40, 0, 0, false },    // exactly 40 is not inside
        { 40, 40, 0, 1, false },    // 40.01 truncates to 40, which is not below 40
        { 40, 30, 10, 0, false },   // radius is the shorter side, 30
        { 40, 30, 11, 0, true },
        { 40, 30, 39, 29, true },
        { 0, 0, 0, 0, false },      // an empty button takes nothing
    };

    for (const auto& c : cases)
    {
        // Labels each failure with its size and point, since every case shares one button.
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " at " + juce::String (c.x) + ", " + juce::String (c.y));
        button.setSize (c.w, c.h);
        EXPECT_EQ (button.hitTest (c.x, c.y), c.hits);
    }
}

TEST (PadsButton, LitWhenOnAndDarkWhenOff)
{
    PadsButton button;
    button.setColours (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
    button.setIconSizePercent (30);
    button.setSize (40, 40);

    const auto off = uitest::snapshot (button);
    // Point (34, 30) is about 30.6 from the corner (40, 0), inside the disc, so it shows the off
    // fill; (2, 38) is about 53.7 away and stays fully transparent.
    EXPECT_TRUE (uitest::pixelIs (off, 34, 30, palette[14], 2));
    EXPECT_EQ (off.getPixelAt (2, 38).getAlpha(), 0) << "outside the quarter disc";

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = uitest::snapshot (button);
    EXPECT_TRUE (uitest::pixelIs (on, 34, 30, palette[47], 2));
    EXPECT_EQ (on.getPixelAt (2, 38).getAlpha(), 0);

    // The icon changes too: the pressed pads icon while on.
    const auto iconArea = juce::Rectangle<int> (17, 11, 13, 13);
    // Compares only the icon region between states, so a change in the fill alone would not make
    // this pass.
    EXPECT_FALSE (sameImage (off.getClippedImage (iconArea), on.getClippedImage (iconArea)));

    // A 40 x 30 button shows the ellipse of radii 40 and 30.
    button.setSize (40, 30);
    const auto flat = uitest::snapshot (button);
    EXPECT_TRUE (uitest::pixelIs (flat, 2, 2, palette[47], 2)) << "inside the ellipse's left end";
    EXPECT_EQ (flat.getPixelAt (4, 28).getAlpha(), 0) << "outside it";
}

TEST (PadsButton, ClipFollowsTheCornerSize)
{
    PadsButton button;
    button.setColours (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
    button.setSize (40, 40);

    // With the default cornerSize, (38, 0) still carries the off fill; a cornerSize of 6.2 below
    // must clear it.
    const auto sharp = uitest::snapshot (button);
    EXPECT_TRUE (uitest::pixelIs (sharp, 38, 0, palette[14], 2)) << "a one-pixel rounding leaves this";
    EXPECT_TRUE (uitest::pixelIs (sharp, 33, 0, palette[14], 2));

    button.cornerSize = 6.2f;
    const auto rounded = uitest::snapshot (button);
    // 6.2 reaches from x 33.8 to 40 and from y 0 to 6.2, so (38, 0) and (39, 1) fall in the cut
    // while (33, 0) and (39, 7) lie just outside it.
    EXPECT_LT (rounded.getPixelAt (38, 0).getAlpha(), 40) << "cut by the 6.2 corner";
    EXPECT_LT (rounded.getPixelAt (39, 1).getAlpha(), 40);
    EXPECT_TRUE (uitest::pixelIs (rounded, 33, 0, palette[14], 2)) << "left of the corner";
    EXPECT_TRUE (uitest::pixelIs (rounded, 39, 7, palette[14], 2)) << "below the corner";
}

//==============================================================================
// Holds pads buttons where the harness window can press them.
struct PadsStage : juce::Component
{
    // Two sizes, 40 and 59, so that probe points scaled by width are checked at both; only large
    // gets a cornerSize.
    PadsButton small, large;
    PadsStage()
    {
        for (auto* b : { &small, &large })
        {
            b->setColours (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
            b->setIconSizePercent (30);
            addAndMakeVisible (*b);
        }
        large.cornerSize = 7.68f;
        setSize (200, 120);
    }
    // palette[11] is also the ContactSheet background in StatesPicture.
    void paint (juce::Graphics& g) override { g.fillAll (palette[11]); }
    void resized() override
    {
        small.setBounds (20, 20, 40, 40);
        large.setBounds (100, 20, 59, 59);
    }
};

struct PadsButtonWindow : ::testing::Test
{
    // look is declared before stage and window, so it is destroyed after both; the window keeps a
    // pointer to it.
    BWDefaultLAF look;
    PadsStage stage;
    std::unique_ptr<uitest::HarnessWindow> window;

    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        window = std::make_unique<uitest::HarnessWindow> ("Pads button", stage, &look);
        ASSERT_TRUE (window->waitUntilReady());
    }

    void TearDown() override
    {
        window.reset();
        // Runs whatever the closing window posted, so it cannot reach the next test.
        uitest::flushMessages();
    }
};

TEST_F (PadsButtonWindow, PressLightsItUntilReleaseAndOnlyAReleaseOnItToggles)
{
    for (auto* button : { &stage.small, &stage.large })
    {
        SCOPED_TRACE (button->getWidth());
        const int w = button->getWidth();
        // For w = 40 the probe is (34, 30), the point checked off screen; for w = 59 it is (53,
        // 44), about 44.4 from the corner and still inside the disc. iconArea trims w/3 from each
        // side.
        const auto probe = juce::Point<int> (w - 6, w * 3 / 4);
        const auto iconArea = button->getLocalBounds().reduced (w / 3);

        // Captures reference images for on and then off, leaving the button off before it is
        // pressed.
        button->setToggleState (true, juce::dontSendNotification);
        const auto on = uitest::snapshot (*button);
        button->setToggleState (false, juce::dontSendNotification);
        const auto off = uitest::snapshot (*button);
        EXPECT_TRUE (uitest::pixelIs (off, probe.x, probe.y, palette[14], 2));

        uitest::PeerInput input (*window);
        // (w − 8, 8) is about 11.3 from the top-right corner, well inside the disc at both sizes.
        input.press (*button, { (float) w - 8.0f, 8.0f });
        ASSERT_TRUE (uitest::flushMessages());
        ASSERT_TRUE (button->isDown());
        const auto pressed = uitest::snapshot (*button);
        EXPECT_TRUE (uitest::pixelIs (pressed, probe.x, probe.y, palette[47], 2));
        EXPECT_TRUE (sameImage (pressed, on)) << "pressed looks like on, icon included";

        // Dragging 100 px down leaves the button. isDown turns false, but the fill stays lit while
        // the mouse is held; only the icon drops back from its pressed form.
        input.dragBy (0.0f, 100.0f);
        ASSERT_TRUE (uitest::flushMessages());
        EXPECT_FALSE (button->isDown()) << "off the button";
        const auto draggedOff = uitest::snapshot (*button);
        EXPECT_TRUE (uitest::pixelIs (draggedOff, probe.x, probe.y, palette[47], 2)) << "still lit while held";
        EXPECT_FALSE (sameImage (draggedOff.getClippedImage (iconArea), on.getClippedImage (iconArea)))
            << "the pressed icon shows only while down";

        input.release();
        ASSERT_TRUE (uitest::flushMessages());
        EXPECT_FALSE (button->getToggleState()) << "a release outside does not toggle";
        EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (*button), probe.x, probe.y, palette[14], 2));

        // Moves the clock on, so this click is not paired with the release above as a double
        // click.
        input.advanceClock (500);
        input.click (*button, { (float) w - 8.0f, 8.0f });
        ASSERT_TRUE (uitest::flushMessages());
        EXPECT_TRUE (button->getToggleState()) << "a click on the quarter disc toggles";
        button->setToggleState (false, juce::dontSendNotification);
        input.advanceClock (500);

        // A click in the square but outside the quarter disc falls through.
        input.click (*button, { 2.0f, (float) w - 2.0f });
        ASSERT_TRUE (uitest::flushMessages());
        EXPECT_FALSE (button->getToggleState());
        input.advanceClock (500);
    }
}

TEST_F (PadsButtonWindow, StatesPicture)
{
    uitest::ContactSheet sheet (palette[11], 4);
    for (auto* button : { &stage.small, &stage.large })
    {
        const auto size = juce::String (button->getWidth());
        const int w = button->getWidth();
        // Collects, for each button, the states off, pressed, dragged off and on into one image
        // for visual review; the test asserts only that the file was written.
        sheet.add ("off " + size, uitest::snapshot (*button));

        uitest::PeerInput input (*window);
        input.press (*button, { (float) w - 8.0f, 8.0f });
        ASSERT_TRUE (uitest::flushMessages());
        sheet.add ("pressed " + size, uitest::snapshot (*button));
        input.dragBy (0.0f, 100.0f);
        ASSERT_TRUE (uitest::flushMessages());
        sheet.add ("dragged off " + size, uitest::snapshot (*button));
        input.release();
        ASSERT_TRUE (uitest::flushMessages());
        input.advanceClock (500);

        // The on state is set directly, without notification, then reset so the next button starts
        // from off.
        button->setToggleState (true, juce::dontSendNotification);
        sheet.add ("on " + size, uitest::snapshot (*button));
        button->setToggleState (false, juce::dontSendNotification);
    }
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "pads_button_states.png").existsAsFile());
}

//==============================================================================
struct Recorder : BWCheckableComboBox::Listener
{
    // Every callback appends one line, so an empty log proves that none fired.
    std::vector<std::string> log;
    void checkableItemChanged (BWCheckableComboBox*, int index) override { log.push_back ("item " + std::to_string (index)); }
    void checkableSelectionChanged (BWCheckableComboBox*) override { log.push_back ("selection"); }
    void checkableItemDoubleClicked (BWCheckableComboBox*) override { log.push_back ("double"); }
};

TEST (EditorLifetimeWindow, ClosingWithAMenuOpenIsCleanAndCallsBackNothing)
{
    UITEST_REQUIRE_DISPLAY();
    uitest::ModelFixture model;
    BWDefaultLAF windowLook;
    Recorder recorder;
    BWCheckableComboBox box (true);
    for (int i = 0; i < 12; ++i)
        box.addItem (i + 1, juce::String (i));
    box.addListener (&recorder);

    // Set silently, before the editor is constructed.
    model.manager().editorBounds.set ({ 0, 0, 820, 615 }, BWWriteFlags::silent);
    auto editor = std::make_unique<BWEditor> (model.processor());
    // A box placed in the main view, as the chord editor's are.
    editor->mainView->addAndMakeVisible (box);
    box.setBounds (40, 100, 200, 30);

    {
        uitest::HarnessWindow window ("Editor", *editor, &windowLook);
        ASSERT_TRUE (window.waitUntilReady());
        uitest::PeerInput input (window);
        // Clicks the middle of the 200 x 30 box, then pumps until the menu reports it is showing.
        input.click (box, { 100, 15 });
        ASSERT_TRUE (uitest::pumpUntil ([&] { return box.isMenuShowing(); }));

        auto* view = editor->mainView.get();
        bool menuInView = false;
        // The open menu must be a visible child named "menu" of the main view itself.
        for (auto* child : view->getChildren())
            menuInView = menuInView || (child->getName() == "menu" && child->isVisible());
        EXPECT_TRUE (menuInView);

        // Destroys the editor while its window is still alive and the menu is open. After
        // flushing, the box must report no menu and no listener call.
        editor.reset();
        ASSERT_TRUE (uitest::flushMessages());
        EXPECT_FALSE (box.isMenuShowing());
        EXPECT_TRUE (recorder.log.empty());
    }
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_TRUE (recorder.log.empty());
    // Once window and editor are gone, the global default look-and-feel must not be a
    // BWDefaultLAF.
    EXPECT_EQ (dynamic_cast<BWDefaultLAF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    // Recorder is declared before box, so it outlives box; the listener is still removed
    // explicitly.
    box.removeListener (&recorder);
}
} // namespace
} // namespace shell_pads_button_test
