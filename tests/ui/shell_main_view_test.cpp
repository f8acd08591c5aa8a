/*
 * Tests the main view that the editor builds over a real processor. The pure layout, backdrop and
 * tab-background functions are checked against fixed figures. The live children are then checked
 * against those functions at three sizes, along with their z-order and visibility, the overlays
 * reset on opening, and pixel probes of the header shadow, accent line, lower panel, settings
 * shadow and default-look widgets. The MainView fixture writes the saved editor bounds silently
 * before building the editor, and TearDown destroys the editor and then flushes posted messages.
 * picture() paints twice, because the pads button's corner is set during the first paint.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/panels/BWNotePresetsPanel.h"
#include "ui/panels/BWRecognizerPanel.h"
#include "ui/panels/BWRhythmicPresetsPanel.h"
#include "ui/panels/BWSettingsPanel.h"
#include "ui/performance/BWKeyboardPanel.h"
#include "ui/performance/BWPadsPanel.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWFluidChordEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWInfoPanel.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace shell_main_view_test
{

// The main view inside the editor, over a real processor: what it builds, where it puts it
// and what it paints behind its children.

namespace
{
using R = juce::Rectangle<int>;

struct MainView : ::testing::Test
{
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    std::unique_ptr<BWEditor> editor;

    // Valid only after open() has built the editor.
    BWMainView& view() { return *editor->mainView; }

    void open (int w = 1024, int h = 768)
    {
        // Written silently before the editor exists; the tests that call open() with no arguments
        // probe pixels at 1024×768 coordinates.
        manager.editorBounds.set ({ 0, 0, w, h }, BWWriteFlags::silent);
        editor = std::make_unique<BWEditor> (model.processor());
    }

    void TearDown() override
    {
        editor.reset();
        // Calls posted while the editor lived are run here, after it is gone, before the next test
        // builds another.
        uitest::flushMessages();
    }

    // Two paints: the first one hands the lower panel's corner to the pads button.
    juce::Image picture()
    {
        uitest::snapshot (*editor);
        return uitest::snapshot (*editor);
    }
};

//==============================================================================
TEST (MainViewLayout, ChildrenAtTheirProportionalPlaces)
{
    struct Case
    {
        const char* what;
        int w, h;
        // A pointer to a member picks which rectangle of the layout each case compares.
        R BWMainViewLayout::*member;
        R expected;
    };
    using L = BWMainViewLayout;
    // Closed overlays sit just off screen: the library to the right at x 1024, the recogniser to
    // the left at x -1024, the info above at y -707, the presets below at y 768, and the fluid
    // editor at x -43.
    const Case cases[] = {
        { "header", 1024, 768, &L::header, { 0, 7, 1024, 49 } },
        { "chord editor", 1024, 768, &L::chordEditor, { 0, 71, 1024, 305 } },
        { "sequencer", 1024, 768, &L::sequencer, { 0, 378, 1024, 246 } },
        { "pads", 1024, 768, &L::pads, { 0, 371, 1024, 238 } },
        { "keyboard", 1024, 768, &L::keyboard, { 0, 611, 1024, 165 } },
        { "library closed", 1024, 768, &L::library, { 1024, 66, 1015, 698 } },
        { "settings closed", 1024, 768, &L::settings, { 1024, 70, 404, 691 } },
        { "recogniser closed", 1024, 768, &L::recognizer, { -1024, 66, 1015, 698 } },
        { "info closed", 1024, 768, &L::info, { 0, -707, 1024, 707 } },
        { "note presets closed", 1024, 768, &L::notePresets, { 5, 768, 1013, 287 } },
        { "rhythmic presets closed", 1024, 768, &L::rhythmicPresets, { 5, 768, 1013, 287 } },
        { "fluid editor hidden", 1024, 768, &L::fluidEditor, { -43, 436, 33, 167 } },
        { "popup layer", 1024, 768, &L::popupLayer, { 0, 57, 1024, 711 } },
        { "pads button", 1024, 768, &L::padsButton, { 959, 376, 59, 59 } },
        { "mask button", 1024, 768, &L::maskButton, { 0, 0, 1024, 768 } },
        { "top mask", 1024, 768, &L::topMask, { 0, 0, 1024, 7 } },

        { "header, collapsed", 820, 615, &L::header, { 0, 5, 820, 40 } },
        { "chord editor, collapsed", 820, 615, &L::chordEditor, { 0, 57, 820, 244 } },
        { "sequencer, collapsed", 820, 615, &L::sequencer, { 0, 303, 820, 197 } },
        { "pads, collapsed", 820, 615, &L::pads, { 0, 297, 820, 190 } },
        { "keyboard, collapsed", 820, 615, &L::keyboard, { 0, 490, 820, 132 } },
        { "popup layer, collapsed", 820, 615, &L::popupLayer, { 0, 46, 820, 569 } },
        { "pads button, collapsed", 820, 615, &L::padsButton, { 768, 301, 47, 47 } },

        // H/100 is a floating-point percentage here, not an integer division.
        { "sequencer, large", 2048, 1536, &L::sequencer, { 0, 757, 2048, 491 } },
        { "pads button, large", 2048, 1536, &L::padsButton, { 1919, 752, 118, 118 } },

        { "nothing goes negative at zero size", 0, 0, &L::notePresets, { 0, 0, 0, 0 } },
    };

    // Every case uses no open overlay and no bend. At 2048×1536 the sequencer starts at 757, not
    // at twice 378, which is why the figure is pinned.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + " at " + juce::String (c.w) + "x" + juce::String (c.h));
        EXPECT_EQ (computeMainViewLayout (c.w, c.h, BWMainView::none, false).*c.member, c.expected);
    }
}

TEST (MainViewLayout, OpenOverlaysTakeTheirRectangles)
{
    struct Case
    {
        const char* what;
        int overlay;
        bool bend;
        R BWMainViewLayout::*member;
        R expected;
    };
    using L = BWMainViewLayout;
    // Open, the library and recogniser slide to x 5, and the settings panel to x 614, so its right
    // edge falls at 1018.
    const Case cases[] = {
        { "library", BWMainView::library, false, &L::library, { 5, 66, 1015, 698 } },
        { "popup layer over the library, truncated", BWMainView::library, false, &L::popupLayer, { 5, 65, 1014, 698 } },
        { "info", BWMainView::info, false, &L::info, { 0, 69, 1024, 707 } },
        { "settings", BWMainView::settings, false, &L::settings, { 614, 70, 404, 691 } },
        { "recogniser", BWMainView::recognizer, false, &L::recognizer, { 5, 66, 1015, 698 } },
        { "note presets, 12 % below the sequencer's top", BWMainView::notePresets, false, &L::notePresets, { 5, 476, 1013, 287 } },
        { "rhythmic presets", BWMainView::rhythmicPresets, false, &L::rhythmicPresets, { 5, 476, 1013, 287 } },
        { "the other preset panel stays below", BWMainView::rhythmicPresets, false, &L::notePresets, { 5, 768, 1013, 287 } },
        { "fluid editor shown", BWMainView::none, true, &L::fluidEditor, { 16, 436, 33, 167 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case asks for one open overlay at 1024×768; only the last case sets the bend flag.
        EXPECT_EQ (computeMainViewLayout (1024, 768, c.overlay, c.bend).*c.member, c.expected);
    }
}

TEST (MainViewBackdrop, ShapesFollowTheHeaderAndTheSequencer)
{
    const auto at1024 = computeMainViewBackdrop (1024, 768, { 0, 7, 1024, 49 }, 378);
    // The lower panel spans y 376 to 763 with a 5-pixel margin on each side. Its corner is 7.68
    // for a width of 1013 and 6.15 for 811, the same share of each width.
    EXPECT_EQ (at1024.lowerPanel, (juce::Rectangle<float> (5, 376, 1013, 387)));
    EXPECT_NEAR (at1024.lowerPanelCorner, 7.68f, 0.005f);
    // The accent line starts at the header's bottom, 7 + 49 = 56. It runs from 12.288 (1.2 % of
    // 1024) to 1011.712. Its height and the shadow's offset and height are multiples of 5.376,
    // which is 0.7 % of 768.
    EXPECT_NEAR (at1024.accentLine.getX(), 12.288f, 1.0e-3f);
    EXPECT_NEAR (at1024.accentLine.getY(), 56.0f, 1.0e-3f);
    EXPECT_NEAR (at1024.accentLine.getWidth(), 999.424f, 1.0e-3f);
    EXPECT_NEAR (at1024.accentLine.getHeight(), 0.3f * 5.376f, 1.0e-3f);
    EXPECT_NEAR (at1024.headerShadow.getY(), 56.0f + 0.21f * 5.376f, 1.0e-3f);
    EXPECT_NEAR (at1024.headerShadow.getHeight(), 1.08f * 5.376f, 1.0e-3f);

    // The corner is a share of the panel's own width, not of the view's.
    const auto collapsed = computeMainViewBackdrop (820, 615, { 0, 5, 820, 40 }, 303);
    EXPECT_EQ (collapsed.lowerPanel.getWidth(), 811.0f);
    EXPECT_NEAR (collapsed.lowerPanelCorner, 6.15f, 0.005f);

    // At zero size the panel is empty and the shadow's width does not go negative.
    const auto empty = computeMainViewBackdrop (0, 0, {}, 0);
    EXPECT_TRUE (empty.lowerPanel.isEmpty());
    EXPECT_GE (empty.headerShadow.getWidth(), 0.0f);
}

TEST (MainViewBackdrop, TabBackgroundGrowsOnThreeSides)
{
    const struct
    {
        juce::Point<float> p, q;
        int width;
        juce::Rectangle<float> expected;
    } cases[] = {
        { { 13.312f, 170.125f }, { 1024, 624 }, 1024, { 8.192f, 165.005f, 1020.928f, 458.995f } },
        { { 100, 100 }, { 100, 100 }, 1000, { 95, 95, 10, 5 } },  // one point: only the growth
        { { 300, 400 }, { 100, 200 }, 1000, { 95, 195, 210, 205 } }, // corners swapped
    };

    // At width 1000 a single point grows 5 to the left, up and to the right, but not down. At 1024
    // the growth is 5.12, so the first case's bottom stays at 624 while its top goes from 170.125
    // to 165.005. Swapped corners give the same rectangle as ordered ones.
    for (const auto& c : cases)
    {
        const auto r = computeTabBackground (c.p, c.q, c.width);
        EXPECT_NEAR (r.getX(), c.expected.getX(), 1.0e-3f);
        EXPECT_NEAR (r.getY(), c.expected.getY(), 1.0e-3f);
        EXPECT_NEAR (r.getWidth(), c.expected.getWidth(), 1.0e-3f);
        EXPECT_NEAR (r.getHeight(), c.expected.getHeight(), 1.0e-3f);
    }
}

//==============================================================================
TEST_F (MainView, LiveChildrenFollowTheLayoutAtEverySize)
{
    open();
    // Each size is compared with the layout for that same size, including the collapsed 820×615
    // and the doubled 2048×1536.
    for (const auto size : { juce::Point<int> (1024, 768), juce::Point<int> (820, 615), juce::Point<int> (2048, 1536) })
    {
        editor->setSize (size.x, size.y);
        auto& v = view();
        SCOPED_TRACE (v.getBounds().toString());
        const auto l = computeMainViewLayout (size.x, size.y, BWMainView::none, false);
        EXPECT_EQ (v.getBounds(), R (0, 0, size.x, size.y));
        EXPECT_EQ (v.headerPanel->getBounds(), l.header);
        EXPECT_EQ (v.chordEditorPanel->getBounds(), l.chordEditor);
        EXPECT_EQ (v.sequencerPanel->getBounds(), l.sequencer);
        EXPECT_EQ (v.padsPanel->getBounds(), l.pads);
        EXPECT_EQ (v.keyboardPanel->getBounds(), l.keyboard);
        EXPECT_EQ (v.libraryPanel->getBounds(), l.library);
        EXPECT_EQ (v.infoPanel->getBounds(), l.info);
        EXPECT_EQ (v.settingsPanel->getBounds(), l.settings);
        EXPECT_EQ (v.recognizerPanel->getBounds(), l.recognizer);
        EXPECT_EQ (v.popupController.getBounds(), l.popupLayer);
        EXPECT_EQ (v.notePresetsPanel->getBounds(), l.notePresets);
        EXPECT_EQ (v.rhythmicPresetsPanel->getBounds(), l.rhythmicPresets);
        EXPECT_EQ (v.fluidChordEditor->getBounds(), l.fluidEditor);
        EXPECT_EQ (v.padsButton->getBounds(), l.padsButton);
        EXPECT_EQ (v.maskButton.getBounds(), l.maskButton);
        EXPECT_EQ (v.topMask.getBounds(), l.topMask);
    }
    // Spot checks against the figures, so a wrong layout function cannot pass alone.
    editor->setSize (1024, 768);
    // These fixed figures match the first table, so the live bounds are tied to numbers and not
    // only to the layout function.
    EXPECT_EQ (view().sequencerPanel->getBounds(), R (0, 378, 1024, 246));
    EXPECT_EQ (view().padsButton->getBounds(), R (959, 376, 59, 59));

    // The corners the tab background is painted between, read from the live children.
    auto& v = view();
    // The tab area's top-left in view coordinates, (13, 170), and the sequencer's bottom-right,
    // (1024, 624), are the integer counterparts of the first tab-background case.
    const auto p = v.chordEditorPanel->getTabAreas()[0].getTopLeft() + v.chordEditorPanel->getPosition().toFloat();
    EXPECT_EQ (p, (juce::Point<float> (13.0f, 170.0f)));
    EXPECT_EQ (v.sequencerPanel->getBounds().getBottomRight(), juce::Point<int> (1024, 624));
}

TEST_F (MainView, ChildrenStandInTheirOrderAndVisibility)
{
    open();
    auto& v = view();
    const std::vector<std::pair<juce::Component*, bool>> expected = {
        { v.chordEditorPanel.get(), true }, { v.sequencerPanel.get(), true }, { v.padsPanel.get(), false },
        { v.padsButton.get(), true },       { v.fluidChordEditor.get(), true }, { v.keyboardPanel.get(), true },
        { v.notePresetsPanel.get(), true }, { v.rhythmicPresetsPanel.get(), true }, { &v.maskButton, false },
        { v.libraryPanel.get(), true },     { v.infoPanel.get(), true },        { v.settingsPanel.get(), true },
        { v.headerPanel.get(), true },      { &v.topMask, true },               { v.recognizerPanel.get(), true },
        { &v.popupController, false },
    };

    // Child index is paint order, from the chord editor at the bottom to the popup layer on top;
    // the pads panel, the mask button and the popup layer start hidden.
    ASSERT_EQ (v.getNumChildComponents(), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (v.getChildComponent (i), expected[(size_t) i].first);
        EXPECT_EQ (v.getChildComponent (i)->isVisible(), expected[(size_t) i].second);
    }

    EXPECT_EQ (v.overlayMode, BWMainView::none);
    EXPECT_FALSE (v.maskButton.getWantsKeyboardFocus());
    EXPECT_EQ (v.padsButton->getIconSizePercent(), 30);
    EXPECT_EQ (v.padsButton->getOffColour(), juce::Colours::transparentBlack);
    EXPECT_EQ (v.padsButton->getOnColour(), juce::Colours::transparentBlack);
    EXPECT_TRUE (v.padsButton->getClickingTogglesState());
    EXPECT_EQ (v.topMask.colour, palette[0]);
    // The view's look is installed as the process-wide default, with its widget background set to
    // palette 0.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), v.defaultLookAndFeel.get());
    EXPECT_EQ (v.defaultLookAndFeel->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground),
               palette[0]);
    EXPECT_EQ (v.defaultLookAndFeel->findColour (juce::DrawableButton::backgroundOnColourId), juce::Colours::transparentBlack);
    // The header's preset bar and the library panel share one preset list.
    EXPECT_EQ (v.headerPanel->presetBar.list, v.libraryPanel->getPresetList());

    // The corner sits above the main view.
    ASSERT_NE (editor->resizableCorner, nullptr);
    // The resizable corner belongs to the editor rather than to the view, and stays on top of it.
    EXPECT_GT (editor->getIndexOfChildComponent (editor->resizableCorner.get()), -1);
    EXPECT_TRUE (editor->resizableCorner->isAlwaysOnTop());
}

TEST_F (MainView, OpeningResetsTheOneShotOverlaysOnly)
{
    // The sequencer panel closes the note presets while the sequencer is off.
    manager.sequencer.enabled.set (true, BWWriteFlags::silent);
    // The sequencer is enabled first because, with the sequencer off, the sequencer panel would
    // itself close the note presets.
    int notified = 0;
    // An empty listener exists only to give access to bind, which here does not fire when the
    // binding is made.
    struct Counter : BWListener
    {
    } counter;
    for (auto* value : { &manager.libraryRequest, &manager.infoVisible, &manager.settingsVisible, &manager.notePresetsVisible })
    {
        value->set (true, BWWriteFlags::silent);
        counter.bind (*value, [&notified] { ++notified; }, TriggerNotification::no);
    }

    open();
    EXPECT_FALSE (manager.libraryRequest.get());
    EXPECT_FALSE (manager.infoVisible.get());
    EXPECT_FALSE (manager.settingsVisible.get());
    EXPECT_TRUE (manager.notePresetsVisible.get()) << "other overlays are left for the bind step";
    // The three resets fired one notification each; the note presets stayed open and fired none.
    EXPECT_EQ (notified, 3);
}

TEST_F (MainView, PadsShownInsteadOfTheSequencerWhenTheModelSaysSo)
{
    manager.padsVisible.set (true, BWWriteFlags::silent);
    // A view built without the editor, so nothing after the constructor could have changed it.
    BWMainView standalone (manager);
    // Built without an editor, so only the constructor can have chosen pads over the sequencer.
    EXPECT_TRUE (standalone.padsPanel->isVisible());
    EXPECT_FALSE (standalone.sequencerPanel->isVisible());
}

// The same fixture under its own name, used by the test that needs a display and a window.
struct MainViewWindow : MainView
{
};

TEST_F (MainViewWindow, WaitingPopupShowsTheLayerOnceOnScreen)
{
    UITEST_REQUIRE_DISPLAY();
    // The popup is raised before the editor exists, so it waits; the layer stays hidden until the
    // window is on screen.
    manager.popupSignal.emit (BWPopupType::presetSystemFailed, {}, {});
    open();
    EXPECT_FALSE (view().popupController.isVisible()) << "shown only once the view is on screen";
    uitest::HarnessWindow window ("Popup", *editor);
    ASSERT_TRUE (window.waitUntilReady());
    EXPECT_TRUE (view().popupController.isVisible());
    view().popupController.closeCurrentPopup();
    EXPECT_FALSE (view().popupController.isVisible());
}

//==============================================================================
TEST_F (MainView, HeaderShadowAndAccentLine)
{
    open();
    // Nothing but the backdrop between the header and the chord editor.
    const auto image = picture();
    // The accent line's top is the header's bottom, 7 + 49.
    const int accentY = 56;
    EXPECT_TRUE (uitest::pixelIs (image, 13, accentY, palette[46], 10));
    EXPECT_TRUE (uitest::pixelIs (image, 1010, accentY, palette[45], 10));
    // At x 5 the line has not yet begun, since it starts at 12.288.
    EXPECT_TRUE (uitest::pixelIs (image, 5, accentY, palette[0], 2)) << "the line stops short of the edge";

    // Under the line the shadow darkens the background, fading downwards.
    const auto bg = palette[0];
    // Rows 58, 62 and 66 lie under the line at 56. The shadow starts about 1.1 pixels below the
    // line and is about 5.8 pixels tall, so row 66 must be clear.
    const auto justBelow = image.getPixelAt (500, 58), lower = image.getPixelAt (500, 62), clear = image.getPixelAt (500, 66);
    EXPECT_LT (justBelow.getBrightness(), bg.getBrightness() - 0.02f);
    EXPECT_LT (justBelow.getBrightness(), lower.getBrightness());
    EXPECT_TRUE (uitest::coloursClose (clear, bg, 2));
    // The probe at x 5 lies beyond the end of the shadow, which leaves the background untouched.
    EXPECT_TRUE (uitest::pixelIs (image, 5, 59, bg, 2)) << "no shadow beyond the header band's ends";
}

TEST_F (MainView, LowerPanelAndThePadsButtonCorner)
{
    open();
    // The corner is 1 until the first paint, then takes the lower panel's 7.68.
    EXPECT_FLOAT_EQ (view().padsButton->cornerSize, 1.0f);
    const auto image = picture();
    EXPECT_NEAR (view().padsButton->cornerSize, 7.68f, 0.005f);

    // Rows 376 and 377 of the panel lie above the sequencer.
    EXPECT_TRUE (uitest::pixelIs (image, 500, 376, palette[11], 2));
    // The panel's top is at 376 and the sequencer's at 378, so two rows of the panel show; x 2
    // lies in the 5-pixel margin, and x 5 at the top edge is cut away by the rounded corner.
    EXPECT_TRUE (uitest::pixelIs (image, 500, 377, palette[11], 2));
    EXPECT_TRUE (uitest::pixelIs (image, 2, 377, palette[0], 2)) << "the margin";
    EXPECT_TRUE (uitest::pixelIs (image, 5, 376, palette[0], 6)) << "the rounded corner";

    // Collapsed, the corner follows the smaller panel.
    editor->setSize (820, 615);
    // A single paint at the collapsed size brings the corner down to 6.15.
    picture();
    EXPECT_NEAR (view().padsButton->cornerSize, 6.15f, 0.005f);
}

TEST_F (MainView, SettingsShadowOnlyWhileSettingsAreOpen)
{
    open();
    auto& v = view();
    // The bind step that slides the panel comes later; put it where the open overlay goes and
    // hide the panels it would cover, so the backdrop shows.
    v.settingsPanel->setBounds (computeMainViewLayout (1024, 768, BWMainView::settings, false).settings);
    for (juce::Component* c : { (juce::Component*) v.chordEditorPanel.get(), (juce::Component*) v.sequencerPanel.get(),
                                (juce::Component*) v.keyboardPanel.get() })
        c->setVisible (false);

    // The probe strip spans x 600 to 612, just left of the panel, and y 150 to 350, above the
    // lower panel at 376.
    const auto beside = R (600, 150, 12, 200); // left of the panel, above the lower panel
    const auto closed = picture();
    EXPECT_GT (uitest::regionShare (closed, beside, palette[0], 1), 0.99f);

    // Set silently, the flag is picked up by the next paint and not through a notification.
    manager.settingsVisible.set (true, BWWriteFlags::silent);
    const auto open = picture();
    EXPECT_LT (uitest::regionShare (open, beside, palette[0], 1), 0.5f);
    // The shadow darkens only next to the panel; an area on the far left stays background.
    EXPECT_GT (uitest::regionShare (open, R (0, 200, 300, 100), palette[0], 1), 0.99f) << "nowhere else";
}

// The standard widgets the panels build without a look of their own take their colours from
// the editor's scheme, so they must draw in the palette, not in the framework's slate.
TEST_F (MainView, DefaultLookWidgetsDrawInThePalette)
{
    open();
    auto& v = view();
    // Over the sequencer, which is not painted in palette 0, so the probe sees the widgets' fill.
    const R buttonArea (300, 450, 120, 30), editorArea (500, 450, 120, 30);
    const auto before = picture();
    ASSERT_LT (uitest::regionShare (before, buttonArea.reduced (20, 8), palette[0], 2), 0.5f);
    ASSERT_LT (uitest::regionShare (before, editorArea.reduced (20, 8), palette[0], 2), 0.5f);

    juce::TextButton button;
    juce::TextEditor field;
    v.addAndMakeVisible (button);
    v.addAndMakeVisible (field);
    button.setBounds (buttonArea);
    field.setBounds (editorArea);

    const auto image = picture();
    EXPECT_GT (uitest::regionShare (image, buttonArea.reduced (20, 8), palette[0], 2), 0.95f);
    EXPECT_GT (uitest::regionShare (image, editorArea.reduced (20, 8), palette[0], 2), 0.95f);
    // No pixel of the button may be the framework's own colour.
    EXPECT_FALSE (uitest::regionContains (image, buttonArea, juce::Colour (0xff263238u), 2));

    // The widgets are taken off the view before they go out of scope at the end of the test.
    v.removeChildComponent (&button);
    v.removeChildComponent (&field);
}

//==============================================================================
TEST_F (MainView, Screenshots)
{
    open();
    uitest::writeScreenshot (picture(), "main_view_1024x768.png");

    editor->setSize (820, 615);
    uitest::writeScreenshot (picture(), "main_view_820x615.png");

    editor.reset();
    // The editor is rebuilt with pads shown, since the view reads that flag only in its
    // constructor.
    manager.padsVisible.set (true, BWWriteFlags::silent);
    open();
    // The model's value reaches the button through the bind step of a later change; shown
    // here as it will be.
    view().padsButton->setToggleState (true, juce::dontSendNotification);
    uitest::writeScreenshot (picture(), "main_view_pads.png");
}
} // namespace
} // namespace shell_main_view_test
