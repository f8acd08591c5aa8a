/*
 * Checks the about box offscreen and inside a live editor. BWInfoPanel::computeBands gives the
 * fonts and the bands for the version, legal and address lines. The panel lays a link button over
 * the address band and a close button over its whole area. Paint tests look for palette colours
 * inside each band, and a screenshot test renders the box at two sizes. A windowed test sends real
 * clicks through BWEditor: a click on the address opens the link through the injected opener, and
 * a click anywhere else clears manager.infoVisible and the overlay mode.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWInfoPanel.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>

namespace info_panel_about_test
{

// The about box: where its lines go, what they say, and what a click on it does.

namespace
{
// Replaces the URL seam so tests can see what a click would open without opening anything; each
// call only appends to opened.
struct FakeUrlOpener : BWUrlOpener
{
    juce::Array<juce::URL> opened;
    void open (const juce::URL& url) override { opened.add (url); }
};

// At 800 x 600 the version band covers the top 213 pixels. The legal and address lines are 24
// pixels each, stacked back to back from 401.4 down to 449.4, and both run the full 800-pixel
// width.
TEST (InfoPanel, BandsFontsAndLinkAt800x600)
{
    const auto b = BWInfoPanel::computeBands (800, 600);
    EXPECT_FLOAT_EQ (b.versionFontHeight, 18.0f);
    EXPECT_FLOAT_EQ (b.smallFontHeight, 12.0f);
    EXPECT_FLOAT_EQ (b.version.getY(), 0.0f);
    EXPECT_FLOAT_EQ (b.version.getBottom(), 213.0f);
    EXPECT_NEAR (b.legal.getY(), 401.4f, 1e-3f);
    EXPECT_NEAR (b.legal.getBottom(), 425.4f, 1e-3f);
    EXPECT_NEAR (b.address.getY(), 425.4f, 1e-3f);
    EXPECT_NEAR (b.address.getBottom(), 449.4f, 1e-3f);
    EXPECT_FLOAT_EQ (b.legal.getWidth(), 800.0f);

    FakeUrlOpener opener;
    BWInfoPanel panel (opener);
    panel.setSize (800, 600);
    // The link button spans 390 to 450, so its 60 pixels enclose the whole 24-pixel address band
    // with a margin above and below.
    EXPECT_EQ (panel.linkButton.getBounds(), juce::Rectangle<int> (0, 390, 800, 60));
    EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_EQ (panel.linkButton.getURL().toString (false), "https://brindlewick.example/tunehive");
    EXPECT_TRUE (panel.linkButton.getButtonText().isEmpty());
    // In JUCE a later child sits on top, so index 1 puts the link in front of the full-size close
    // button and clicks on the address reach the link.
    EXPECT_EQ (panel.getIndexOfChildComponent (&panel.linkButton), 1) << "above the close button";
}

TEST (InfoPanel, YearIsTheCompileDatesAndVersionIsThePlugInsOwn)
{
    // __DATE__ is "Mmm dd yyyy".
    EXPECT_EQ (BWInfoPanel::getBuildYear(), juce::String (__DATE__).getLastCharacters (4).getIntValue());
    // The box's version line takes its text from this processor constant rather than keeping a
    // copy of its own.
    EXPECT_STREQ (BWProcessor::versionString, "1.5.0");
}

TEST (InfoPanel, PaintsBackgroundAndTheThreeLines)
{
    FakeUrlOpener opener;
    BWInfoPanel panel (opener);
    panel.setSize (800, 600);
    const auto image = uitest::snapshot (panel);
    // The probe at (5, 100) lies inside the version band, where only the background colour should
    // show.
    EXPECT_TRUE (uitest::pixelIs (image, 5, 100, palette[0], 1));
    EXPECT_FALSE (uitest::regionContains (image, { 0, 0, 800, 5 }, palette[0], 1)) << "the top percent is left";
    EXPECT_TRUE (uitest::regionContains (image, { 0, 0, 800, 213 }, palette[25], 30)) << "version line";
    EXPECT_TRUE (uitest::regionContains (image, { 0, 401, 800, 24 }, palette[33], 30)) << "legal line";
    EXPECT_TRUE (uitest::regionContains (image, { 0, 426, 800, 23 }, palette[33], 30)) << "address";
    // The address band ends at 449.4, so from 460 down no text colour may appear in the lower part
    // of the box.
    EXPECT_FALSE (uitest::regionContains (image, { 0, 460, 800, 140 }, palette[33], 30)) << "nothing below";
}

TEST (InfoPanel, Screenshot)
{
    FakeUrlOpener opener;
    BWInfoPanel panel (opener);
    uitest::ContactSheet sheet (juce::Colours::black, 2);
    panel.setSize (800, 600);
    sheet.add ("800 x 600", uitest::snapshot (panel));
    // The second size is the info overlay's open target from the main view's slide layout in a
    // 1024 x 768 editor, which the sheet label gives as 1024 x 706.
    const auto info = BWMainView::computeSlideTargets (1024, 768).infoOpen;
    panel.setSize (info.getWidth(), info.getHeight());
    sheet.add ("1024 x 706 (overlay in a 1024 x 768 editor)", uitest::snapshot (panel));
    uitest::writeScreenshot (sheet.render(), "about_box.png");
}

//==============================================================================
struct InfoPanelWindow : ::testing::Test
{
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    std::unique_ptr<BWEditor> editor;

    // Drops the editor first and then flushes, so any messages it posts while being destroyed are
    // delivered before the fixture's model goes away.
    void TearDown() override
    {
        editor.reset();
        uitest::flushMessages();
    }
};

TEST_F (InfoPanelWindow, ClickOnTheAddressOpensThePageElsewhereCloses)
{
    UITEST_REQUIRE_DISPLAY();
    // Writes the editor bounds without notification before the editor exists, so the editor is
    // built at 1024 x 768.
    manager.editorBounds.set ({ 0, 0, 1024, 768 }, BWWriteFlags::silent);
    editor = std::make_unique<BWEditor> (model.processor());
    uitest::HarnessWindow window ("About", *editor);
    ASSERT_TRUE (window.waitUntilReady());
    auto& view = *editor->mainView;
    FakeUrlOpener opener;
    // Swaps the panel's opener for the fake, so the click is only recorded.
    view.infoPanel->setUrlOpener (opener);
    uitest::PeerInput input (window);

    // Opens the box through the model flag, then ends the slide and delivers pending messages so
    // the overlay is fully in place before any click; it fails if the overlay mode is not info.
    auto openBox = [&]
    {
        manager.infoVisible.set (true, BWWriteFlags::notify);
        uitest::finishAnimations();
        uitest::flushMessages();
        ASSERT_EQ (view.overlayMode, BWMainView::info);
    };

    auto& panel = *view.infoPanel;
    // Click points are fractions of the panel's size. At 800 x 600, 0.7 of the height is 420,
    // inside the 390..450 link button, while 0.5 (300) and 0.9 (540) fall outside it.
    const float w = (float) panel.getWidth(), h = (float) panel.getHeight();

    openBox();
    input.click (panel, { w / 2.0f, 0.7f * h });
    uitest::flushMessages();
    ASSERT_EQ (opener.opened.size(), 1);
    EXPECT_EQ (opener.opened[0].toString (false), "https://brindlewick.example/tunehive");
    EXPECT_TRUE (manager.infoVisible.get()) << "the box stays open";

    for (float share : { 0.5f, 0.9f })
    {
        SCOPED_TRACE (share);
        // Moves the input clock a second on, so this click stands apart in time from the previous
        // one.
        input.advanceClock (1000);
        input.click (panel, { w / 2.0f, share * h });
        uitest::flushMessages();
        uitest::finishAnimations();
        EXPECT_FALSE (manager.infoVisible.get());
        EXPECT_EQ (view.overlayMode, BWMainView::none);
        // Still only the first URL: a click off the address opens nothing, and the loop reopens
        // the box for the next share.
        EXPECT_EQ (opener.opened.size(), 1);
        input.advanceClock (1000);
        openBox();
    }
}
} // namespace
} // namespace info_panel_about_test
