#include "UiHarness.h"

#include "AllocationCounter.h"
#include "FakeMidi.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/panels/BWSettingsPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace settings_realtime_test
{

// Learned controllers arrive on the audio thread while the settings rewrite the learn table on
// the message thread, and the voice selectors and the input channel change meanwhile: the blocks
// never allocate and never see a row outside the table.

TEST (SettingsRealtime, LearnEditsWhileControllersArriveDoNotAllocateOrRouteOutsideTheRows)
{
    constexpr int blockSize = 256;
    testsupport::ScopedFakeMidi fake;
    uitest::ModelFixture model;
    auto& processor = model.processor();
    auto& midi = model.manager().midiManager;
    processor.prepareToPlay (48000.0, blockSize);

    BWSettingsPanel panel (model.manager());
    panel.setSize (404, 690);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer events;
    events.ensureSize (8192);
    int nextController = 0;

    const auto block = [&]
    {
        events.clear();
        for (int i = 0; i < 4; ++i)
        {
            // Controllers 0..63 at values that cross the dice's and switches' thresholds.
            const int number = nextController++ % 64;
            events.addEvent (juce::MidiMessage::controllerEvent (1, number, (number * 37) % 128), i * 50);
        }
        processor.processBlock (audio, events);
    };

    std::atomic<bool> started { false }, stop { false }, strayRow { false };
    std::size_t allocations = 99;
    std::thread audioThread ([&]
    {
        block(); // the thread's first use of everything
        testsupport::ScopedAllocationCounter counter;
        started = true;
        while (! stop.load())
        {
            block();
            for (int n = 0; n < 128; ++n)
            {
                const auto c = midi.getControllerTarget (n), k = midi.getNoteTarget (n);
                if ((c != 255 && c >= 42) || (k != 255 && k >= 42))
                    strayRow = true;
            }
        }
        allocations = counter.count();
    });

    while (! started.load())
        std::this_thread::yield();

    std::mt19937 random (4412);
    juce::ComboBox combo;
    combo.addItemList (panel.mappingsModel->ccItems, 1);
    juce::ToggleButton kindSwitch;

    for (int step = 0; step < 3000; ++step)
    {
        const int what = (int) (random() % 100);
        const int row = (int) (random() % 42);

        if (what < 2)
            panel.resetMappings();
        else if (what < 4)
        {
            // The voice selectors and the input channel go into the manager as plain stores.
            auto& selector = panel.voicingDistribution->selectors[(size_t) (row % 5)];
            uitest::DirectMouse mouse (selector);
            mouse.press ({ 5.0f, 10.0f });
            mouse.dragTo ({ 5.0f, (float) (int (random() % 200) - 100) });
            mouse.release();
            panel.channelCombo->setSelectedItemIndex ((int) (random() % 17), juce::sendNotificationSync);
        }
        else if (what < 6)
            panel.clearMappings();
        else if (what < 35)
        {
            kindSwitch.setComponentID ("SWITCH" + juce::String (row));
            kindSwitch.setToggleState (random() % 2 == 0, juce::dontSendNotification);
            panel.buttonClicked (&kindSwitch);
        }
        else
        {
            combo.setComponentID ((random() % 2 == 0 ? "CC" : "KEY") + juce::String (row));
            combo.setSelectedItemIndex ((int) (random() % 129), juce::dontSendNotification);
            panel.comboBoxChanged (&combo);
        }

        if (step % 100 == 0)
            uitest::flushMessages();
    }

    stop = true;
    audioThread.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_FALSE (strayRow.load());

    uitest::flushMessages();
    processor.releaseResources();
}
} // namespace settings_realtime_test
