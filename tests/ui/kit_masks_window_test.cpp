#include "UiHarness.h"

#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWMaskComponent.h"

#include <gtest/gtest.h>

namespace kit_masks_window_test
{

// Masks in a real window: clicks go through JUCE's own hit tests and focus handling.

namespace
{
struct Panel : juce::Component
{
    Panel()
    {
        addAndMakeVisible (editor);
        covered.onClick = [this] { ++coveredClicks; };
        addAndMakeVisible (covered);
        addAndMakeVisible (mask);
        catcher.onClick = [this] { ++catcherClicks; };
        addAndMakeVisible (catcher);
        setSize (300, 200);
    }

    void resized() override
    {
        editor.setBounds (10, 10, 120, 24);
        covered.setBounds (10, 50, 120, 40);
        mask.setBounds (0, 45, 140, 50);
        catcher.setBounds (160, 10, 120, 180);
    }

    juce::TextEditor editor;
    juce::TextButton covered { "COVERED" };
    BWMaskComponent mask { juce::Colours::black.withAlpha ((juce::uint8) 0xbf), 50.0f };
    BWMaskButton catcher;
    int coveredClicks = 0, catcherClicks = 0;
};

TEST (KitMasksWindow, MaskSwallowsClicksAndTheMaskButtonCatchesThemWithoutTakingFocus)
{
    UITEST_REQUIRE_DISPLAY();
    Panel panel;
    uitest::HarnessWindow window ("Masks", panel);
    ASSERT_TRUE (window.waitUntilReady());

    uitest::PeerInput input (panel);
    input.click (panel.editor, { 20, 12 });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return panel.editor.hasKeyboardFocus (true); }));

    // The mask lies over the button: a click there never reaches it.
    input.advanceClock (500);
    input.click (panel.covered, { 60, 20 });
    uitest::flushMessages();
    EXPECT_EQ (panel.coveredClicks, 0);

    // With the mask gone the same click lands.
    panel.mask.setVisible (false);
    input.advanceClock (500);
    input.click (panel.covered, { 60, 20 });
    uitest::flushMessages();
    EXPECT_EQ (panel.coveredClicks, 1);

    // The invisible button takes clicks at its corners and middle and never the focus.
    for (const auto p : { juce::Point<float> (1, 1), { 118, 178 }, { 60, 90 } })
    {
        input.advanceClock (500);
        input.click (panel.catcher, p);
    }
    uitest::flushMessages();
    EXPECT_EQ (panel.catcherClicks, 3);
    EXPECT_FALSE (panel.catcher.hasKeyboardFocus (false));
}
} // namespace
} // namespace kit_masks_window_test
