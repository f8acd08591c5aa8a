/*
 * Builds a sequencer panel inside a plain holder component, shows it in a real window, opens its
 * note-length popup and destroys the panel while that popup is modal. The test passes if messages
 * still drain, the menu can be dismissed and the modal count returns to zero.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/performance/BWSequencerPanel.h"

#include <gtest/gtest.h>

namespace sequencer_panel_window_test
{

// The sequencer panel destroyed in a real window while its note-length menu is open.

TEST (SequencerPanelWindow, DestroyedWithTheNoteLengthMenuOpen)
{
    UITEST_REQUIRE_DISPLAY();
    uitest::ModelFixture model;
    BWDefaultLAF look;
    juce::Component holder;
    holder.setSize (1024, 246);
    auto panel = std::make_unique<BWSequencerPanel> (model.manager());
    panel->setBounds (holder.getLocalBounds());
    holder.addAndMakeVisible (*panel);

    {
        uitest::HarnessWindow window ("Sequencer", holder, &look);
        ASSERT_TRUE (window.waitUntilReady());

        panel->noteLengthBox->showPopup();
        ASSERT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));

        // Only the panel is destroyed here; the holder and the window stay alive, so the open
        // popup outlives the panel that opened it.
        panel.reset();
        EXPECT_TRUE (uitest::flushMessages());
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (uitest::flushMessages());
        EXPECT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    }
    EXPECT_TRUE (uitest::flushMessages());
}
} // namespace sequencer_panel_window_test
