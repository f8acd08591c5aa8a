/*
 * Checks the settings panel against a real manager model that runs over fake MIDI devices. It
 * covers the children against computeSettingsPanelLayout, the painted areas, the input channel
 * combo, the per-voice channel selectors and the two mode toggles. Each test gets a fresh panel
 * from SetUp. Changes made through the MIDI manager reach the panel only through its listeners, so
 * those tests notify and then pump the message loop before looking. The last tests restore a saved
 * state with the panel open, and create and destroy panels while another thread keeps posting
 * output changes.
 */
#include "UiHarness.h"

#include "FakeMidi.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/panels/BWSettingsPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace settings_panel_test
{

// The settings panel around its two lists: layout, paint, the input channel box, the voice
// selectors and the two mode switches, over a real model on fake MIDI devices.

namespace
{
using Selector = BWSettingsPanel::VoicingDistributionComponent::VoiceChannelSelector;

class SettingsPanel : public ::testing::Test
{
protected:
    // Declared first, so member order builds the fake MIDI scope before the model and destroys it
    // after the model.
    testsupport::ScopedFakeMidi fake;
    uitest::ModelFixture model;
    // References into the model's manager, bound when the fixture is built; they stay valid as
    // long as model does.
    BWMidiManager& midi = model.manager().midiManager;
    BWDice& dice = model.manager().dice;
    // Owned here so that one test can drop it early and work only with short-lived panels of its
    // own.
    std::unique_ptr<BWSettingsPanel> panel;

    void SetUp() override
    {
        // Built after the model exists; 404×690 is also one of the sizes the layout test checks.
        panel = std::make_unique<BWSettingsPanel> (model.manager());
        panel->setSize (404, 690);
    }

    // Tests pass voices 0 to 4; the index is cast to size_t for the selectors container.
    Selector& selector (int voice) { return panel->voicingDistribution->selectors[(size_t) voice]; }
    // Lets a test compare undo history before and after a write, to prove the write added no
    // entry.
    size_t undoEntries() { return model.manager().undoManager.getNumHistoryEntries(); }
};
} // namespace

TEST_F (SettingsPanel, EveryChildStandsWhereTheLayoutPutsIt)
{
    // Each size is checked against the layout function for that same size, so a layout that
    // ignores the size cannot pass.
    for (const auto& [w, h] : { std::pair (400, 600), std::pair (404, 690) })
    {
        panel->setSize (w, h);
        const auto l = computeSettingsPanelLayout (w, h);
        EXPECT_EQ (panel->titleLabel->getBounds(), l.title);
        EXPECT_EQ (panel->channelLabel->getBounds(), l.channelLabel);
        EXPECT_EQ (panel->channelCombo->getBounds(), l.channelCombo);
        EXPECT_EQ (panel->outputsLabel->getBounds(), l.outputsLabel);
        EXPECT_EQ (panel->outputsList->getBounds(), l.outputsList);
        EXPECT_EQ (panel->mappingsLabel->getBounds(), l.mappingsLabel);
        EXPECT_EQ (panel->mappingsList->getBounds(), l.mappingsList);
        EXPECT_EQ (panel->voicingDistribution->getBounds(), l.voices);
        EXPECT_EQ (panel->keyboardModeToggle->getBounds(), l.keyboardMode);
        EXPECT_EQ (panel->velocityModeToggle->getBounds(), l.velocityMode);
        EXPECT_EQ (panel->closeButton.getBounds(), l.close);
        EXPECT_EQ (panel->resetButton->getBounds(), l.reset);
        EXPECT_EQ (panel->clearButton->getBounds(), l.clear);
        for (auto* label : { panel->titleLabel.get(), panel->channelLabel.get(), panel->outputsLabel.get(),
                             panel->mappingsLabel.get() })
        {
            // The font height equals the label height, so label text scales with the layout rather
            // than staying at the 10-point size used for the typeface lookup.
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), (float) label->getHeight()) << label->getText();
            EXPECT_EQ (label->getFont().getTypefaceName(), BWAssets::getBoldFont (10.0f).getTypefaceName());
        }
    }
    // After the loop the panel is at 404×690, which gives a 26-pixel close button; at 400×600 it
    // shrinks to 21 pixels.
    EXPECT_EQ (panel->closeButton.getBounds(), juce::Rectangle<int> (364, 9, 26, 26));
    panel->setSize (400, 600);
    EXPECT_EQ (panel->closeButton.getBounds(), juce::Rectangle<int> (367, 9, 21, 21));

    // The results of these tiny sizes are not checked; the snapshots only have to run through
    // layout and paint.
    panel->setSize (20, 20);
    uitest::snapshot (*panel);
    panel->setSize (101, 172);
    uitest::snapshot (*panel);
}

TEST_F (SettingsPanel, PaintsItsAreasAndTheRoundCloseButton)
{
    const auto image = uitest::snapshot (*panel);
    // Each probe reads one pixel and allows a per-channel tolerance of 3.
    EXPECT_TRUE (uitest::pixelIs (image, 186, 231, palette[41], 3));
    EXPECT_TRUE (uitest::pixelIs (image, 18, 205, palette[42], 3)) << "behind the outputs list";
    EXPECT_TRUE (uitest::pixelIs (image, 300, 545, palette[42], 3)) << "behind the mappings list";
    // These pin derived colours to exact values, so a change in the palette or in the derivation
    // shows up here.
    EXPECT_EQ (palette[2].brighter (0.05f), juce::Colour (0xff2b2741u));
    EXPECT_EQ (palette[25].darker (0.3f), juce::Colour (0xff6346bbu));

    auto& close = panel->closeButton;
    // The same pixel of the close button changes colour when the button is held down.
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (close), 4, 13, palette[42], 3));
    close.setState (juce::Button::buttonDown);
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (close), 4, 13, palette[4], 3));
    // Returned to normal so that later snapshots do not show a pressed button.
    close.setState (juce::Button::buttonNormal);
}

TEST_F (SettingsPanel, TheChannelBoxShowsAndWritesTheInputChannel)
{
    auto& box = *panel->channelCombo;
    // There are 17 items: OMNI first, then 1 to 16, with each ID one above the item index. So ID
    // 17 writes channel 16 and ID 1 writes channel 0, which is OMNI.
    ASSERT_EQ (box.getNumItems(), 17);
    EXPECT_EQ (box.getItemText (0), "OMNI");
    EXPECT_EQ (box.getItemText (16), "16");
    EXPECT_EQ (box.getItemId (16), 17);
    EXPECT_EQ (box.getText(), "OMNI");

    const auto undo = undoEntries();
    box.setSelectedId (17, juce::sendNotificationSync);
    EXPECT_EQ (midi.getInputChannel(), 16);
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (midi.getInputChannel(), 0);
    // ID 0 leaves no item selected; the handler is then called directly to show that an empty
    // selection leaves channel 0 as it was.
    box.setSelectedId (0, juce::sendNotificationSync);
    panel->comboBoxChanged (&box);
    EXPECT_EQ (midi.getInputChannel(), 0) << "no item selected writes nothing";
    // None of the channel writes above added an undo entry.
    EXPECT_EQ (undoEntries(), undo);

    // A restored channel is selected, and the asynchronous write-back keeps it.
    midi.setInputChannel (5);
    // setInputChannel alone does not tell the panel, so listeners are notified and the posted
    // update is flushed. The combo then shows 5, and the manager still holds 5 after the combo's
    // own write-back.
    midi.notifyListeners (&BWMidiManager::Listener::inputsChanged);
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (box.getText(), "5");
    EXPECT_EQ (midi.getInputChannel(), 5);
}

TEST_F (SettingsPanel, VoiceSelectorsStepByClickAndDragAndPassEveryChannelOn)
{
    // A negative second argument drags upwards and raises the channel. From 5, 30 pixels up gives
    // 8 and 9 pixels up gives no step. Drags of 400 pixels either way clamp at 1 and 16, and a
    // zero third argument leaves 5 unchanged.
    EXPECT_EQ (voiceChannelForDrag (5, -30, 20), 8);
    EXPECT_EQ (voiceChannelForDrag (5, -9, 20), 5);
    EXPECT_EQ (voiceChannelForDrag (5, 400, 20), 1);
    EXPECT_EQ (voiceChannelForDrag (5, -400, 20), 16);
    EXPECT_EQ (voiceChannelForDrag (5, -30, 0), 5);

    auto& s = selector (1);
    s.setSize (40, 20);
    std::vector<int> reported;
    // The test replaces the callback so it can record each reported channel and pass it to the
    // manager itself.
    s.onChange = [&] (int voice, int channel)
    {
        EXPECT_EQ (voice, 1);
        reported.push_back (channel);
        midi.setVoiceChannel (voice, channel);
    };

    s.channel = 16;
    // A click in the upper half steps up and one in the lower half steps down. At 16 and at 1 the
    // channel holds, yet each click still reports, as the recorded 16 and 1 show.
    uitest::DirectMouse (s).click ({ 20.0f, 4.0f });
    EXPECT_EQ (s.channel, 16);
    s.channel = 1;
    uitest::DirectMouse (s).click ({ 20.0f, 16.0f });
    EXPECT_EQ (s.channel, 1);
    EXPECT_EQ (reported, (std::vector<int> { 16, 1 }));

    reported.clear();
    s.channel = 5;
    uitest::DirectMouse mouse (s);
    mouse.press ({ 20.0f, 10.0f });
    // The drag moves up one pixel at a time for 30 pixels, so each step crossing is reported: 6, 7
    // and 8 from 5.
    for (int dy = 1; dy <= 30; ++dy)
        mouse.dragTo ({ 20.0f, 10.0f - (float) dy });
    EXPECT_EQ (s.dragChannel, 8);
    {
        // While pressed the selector shows the drag channel: the pill, its number and the arrows.
        s.setSize (60, 20);
        // At 60 pixels wide the pill and the arrows get room, so their pixels can be probed.
        const auto image = uitest::snapshot (s);
        EXPECT_TRUE (uitest::pixelIs (image, 27, 2, palette[34], 4));
        EXPECT_TRUE (uitest::regionContains (image, { 0, 0, 24, 20 }, palette[25], 30)) << "the voice number";
        // The channel changes while the button is held but the picture does not, which proves that
        // the drawing reads dragChannel.
        s.channel = 2; // not what is shown while pressed
        const auto pressedImage = uitest::snapshot (s);
        s.channel = 5;
        EXPECT_TRUE (uitest::regionContains (pressedImage, { 24, 0, 25, 20 }, palette[32], 30));
        s.setSize (40, 20);
    }
    mouse.release();
    // The last 8 comes from the release, which reports the final channel once more; the manager
    // gets it through the callback.
    EXPECT_EQ (reported, (std::vector<int> { 6, 7, 8, 8 }));
    EXPECT_EQ (midi.getVoiceChannel (1), 8);

    // Dragging 390 pixels down clamps at channel 1.
    mouse.press ({ 20.0f, 10.0f });
    mouse.dragTo ({ 20.0f, 400.0f });
    mouse.release();
    EXPECT_EQ (s.channel, 1);

    // Through the panel's own callback the manager takes the channel.
    auto& first = selector (0);
    // This selector keeps the panel's own callback, so an upward click from 3 reaches the manager
    // as 4.
    first.setSize (40, 20);
    first.channel = 3;
    uitest::DirectMouse (first).click ({ 20.0f, 4.0f });
    EXPECT_EQ (midi.getVoiceChannel (0), 4);

    // Reset shows channel 1 on every selector at once.
    panel->resetMappings();
    // No messages are pumped here, so the reset reaches all five selectors synchronously.
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ (selector (v).channel, 1) << v;
}

TEST_F (SettingsPanel, ModeSwitchesFollowTheDiceAndWriteThemWithoutUndo)
{
    auto& keyboard = *panel->keyboardModeToggle;
    auto& velocity = *panel->velocityModeToggle;
    // Each toggle shows the inverse of the dice's absolute flag: the keyboard toggle is on while
    // absoluteChordRoot is false, and clicking the velocity toggle clears absoluteVelocity.
    EXPECT_TRUE (keyboard.getToggleState()) << "relative";
    EXPECT_FALSE (velocity.getToggleState()) << "velocity OFF";

    const auto undo = undoEntries();
    uitest::DirectMouse (keyboard).click ({ 10.0f, 10.0f });
    EXPECT_TRUE (dice.absoluteChordRoot.get());
    EXPECT_FALSE (keyboard.getToggleState());
    uitest::DirectMouse (velocity).click ({ 10.0f, 10.0f });
    EXPECT_FALSE (dice.absoluteVelocity.get());
    // Both clicks wrote to the dice without adding undo entries.
    EXPECT_EQ (undoEntries(), undo);

    // A change made elsewhere (a restore) moves them and writes nothing back.
    dice.absoluteChordRoot.set (false, BWWriteFlags::notify);
    // Sets made with notify move the toggles; absoluteChordRoot still reading false shows that the
    // toggle update wrote nothing back.
    dice.absoluteVelocity.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (keyboard.getToggleState());
    EXPECT_FALSE (velocity.getToggleState());
    EXPECT_FALSE (dice.absoluteChordRoot.get());

    // Lit caption and knob position.
    keyboard.setSize (376, 30);
    // The toggle is widened to 376×30 first, so the caption and knob fall at the probed
    // coordinates.
    const auto image = uitest::snapshot (keyboard);
    EXPECT_TRUE (uitest::regionContains (image, { 301, 8, 64, 14 }, palette[32], 20)) << "Relative lit";
    EXPECT_TRUE (uitest::pixelIs (image, 290, 15, palette[25], 4)) << "knob at the right";
}

TEST_F (SettingsPanel, AChunkRestoredWithThePanelOpenShowsEverywhere)
{
    juce::MemoryBlock saved;
    // The state is saved first, and every change below is made afterwards, so the restore has
    // something to undo.
    model.processor().getStateInformation (saved);

    midi.setInputChannel (7);
    midi.setVoiceChannel (2, 9);
    midi.clearMappings();
    dice.absoluteChordRoot.set (true, BWWriteFlags::notify);
    dice.absoluteVelocity.set (false, BWWriteFlags::notify);
    midi.notifyListeners (&BWMidiManager::Listener::inputsChanged);
    midi.notifyListeners (&BWMidiManager::Listener::mappingsChanged);
    midi.notifyListeners (&BWMidiManager::Listener::voiceChannelsChanged);
    // The panel is made to show the changed values before the restore, so the checks after it can
    // see them revert.
    ASSERT_TRUE (uitest::flushMessages());
    ASSERT_EQ (panel->channelCombo->getText(), "7");
    ASSERT_EQ (selector (2).channel, 9);

    model.processor().setStateInformation (saved.getData(), (int) saved.getSize());
    // The restore reaches the panel asynchronously, so the test pumps until the combo and the
    // selector change.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return panel->channelCombo->getText() == "OMNI"; }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return selector (2).channel == 1; }));
    // The combo's own write-back must then run, and must leave the manager on OMNI.
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (midi.getInputChannel(), 0);
    EXPECT_TRUE (panel->keyboardModeToggle->getToggleState());
    EXPECT_FALSE (panel->velocityModeToggle->getToggleState());
    panel->mappingsList->scrollToEnsureRowIsOnscreen (0);
    auto* row = dynamic_cast<BWSettingsPanel::MidiMappingsListItem*> (panel->mappingsList->getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    // Row 0 reads CC14 from the restored state, although the mappings were cleared before the
    // restore.
    EXPECT_EQ (row->numberCombo.getText(), "CC14");
}

TEST_F (SettingsPanel, PanelsComeAndGoWhileAnotherThreadPostsOutputChanges)
{
    // A device change seen off the message thread reaches the panels as a posted call, which
    // may run after the panel that was listening when it was posted has gone.
    panel.reset();
    // With the fixture's panel gone, only the short-lived panels below are listening.
    std::atomic<bool> stop { false };
    std::atomic<int> posted { 0 };
    // Shared, so a marker delivered after the thread ended writes into live memory.
    auto delivered = std::make_shared<std::atomic<int>> (0);
    // The thread captures delivered by value, so its marker calls keep the counter alive after the
    // test body returns.
    std::thread poster ([&, delivered]
    {
        while (! stop.load())
        {
            midi.notifyListeners (&BWMidiManager::Listener::outputsChanged);
            const int count = ++posted;
            // Paced by the message thread, so the queue never grows past what a slow
            // (sanitizer) build delivers: each post waits for the previous round.
            juce::MessageManager::callAsync ([delivered] { ++*delivered; });

            // Stopping also ends the wait, so join cannot hang on a marker that is never
            // delivered.
            while (! stop.load() && delivered->load() < count)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Each of the 40 rounds builds a panel, waits for a posted call to fill its first output row,
    // and then destroys it while more calls are queued.
    for (int i = 0; i < 40; ++i)
    {
        auto shortLived = std::make_unique<BWSettingsPanel> (model.manager());
        shortLived->setSize (404, 690);

        // A device listed without telling anyone: only a posted call shows it in the rows.
        const auto name = "Port " + juce::String (i);
        const juce::MidiDeviceInfo device (name, "port-" + juce::String (i));
        {
            // The system lists it too, so the manager's own poll (every few seconds, which a
            // slow build reaches within the test) finds nothing new and leaves the list alone.
            const std::lock_guard<std::mutex> l (fake.midi->lock);
            // Both lists are written under their own locks, because the poster thread and the
            // manager may read them at the same time.
            fake.midi->outputs = { device };
        }
        {
            const juce::ScopedLock sl (midi.outputLock);
            midi.outputDevices = { device };
        }
        const auto rowShowsTheDevice = [&]
        {
            auto* row = dynamic_cast<BWSettingsPanel::MidiOutputsListItem*> (shortLived->outputsList->getComponentForRowNumber (0));
            // The device name is expected at item 1 of the row's combo.
            return row != nullptr && row->deviceCombo.getItemText (1) == name;
        };
        EXPECT_TRUE (uitest::pumpUntil (rowShowsTheDevice)) << i;

        // Gone with calls still on their way; every other pass, a few arrive before the next.
        shortLived.reset();
        // Even rounds let one millisecond of queued calls run before the next panel is built; odd
        // rounds go straight on.
        if (i % 2 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop = true;
    poster.join();
    EXPECT_TRUE (uitest::flushMessages());
    // No listeners are left, so every destroyed panel took itself off the manager. Posting more
    // than 40 times shows that the thread kept running throughout.
    EXPECT_EQ (midi.listeners.size(), 0);
    EXPECT_GT (posted.load(), 40);
}

TEST_F (SettingsPanel, Screenshots)
{
    fake.addOutput ("Synth A", "a");
    fake.addOutput ("Drums", "b");
    // Runs the manager's device poll at once, so the two fake outputs are listed before they are
    // opened.
    midi.timerCallback();
    midi.openOutput (0, 0);
    midi.openOutput (3, 0);
    panel->outputsList->updateContent();
    midi.setMapping (12, { 1, BWMidiManager::kindNote, 60 });
    midi.setMapping (13, { 0, BWMidiManager::kindController, 27 });
    midi.notifyListeners (&BWMidiManager::Listener::mappingsChanged);
    dice.absoluteChordRoot.set (true, BWWriteFlags::notify);
    dice.absoluteVelocity.set (false, BWWriteFlags::notify);
    // Row 13 holds one of the two mappings set above; scrolling to it puts that mapping in the
    // picture.
    panel->mappingsList->scrollToEnsureRowIsOnscreen (13);

    auto& held = selector (1);
    uitest::DirectMouse mouse (held);
    // The selector is held mid-drag while the screenshot is taken, so the pressed look is in the
    // picture; it is released afterwards.
    mouse.press ({ 10.0f, 10.0f });
    mouse.dragTo ({ 10.0f, -20.0f });
    uitest::writeScreenshot (uitest::snapshot (*panel), "settings_panel.png");
    mouse.release();

    uitest::ContactSheet small (palette[11], 2);
    // The smaller sizes are collected on one contact sheet, with each snapshot labelled by its
    // size.
    for (const auto& [w, h] : { std::pair (323, 553), std::pair (101, 172) })
    {
        panel->setSize (w, h);
        small.add (juce::String (w) + "x" + juce::String (h), uitest::snapshot (*panel));
    }
    uitest::writeScreenshot (small.render(), "settings_panel_small.png");
}
} // namespace settings_panel_test
