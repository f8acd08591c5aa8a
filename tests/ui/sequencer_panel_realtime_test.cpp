#include "UiHarness.h"

#include "RealtimePlayer.h"
#include "TestChords.h"
#include "plugin/BWManager.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/performance/BWSequencerSteps.h"

#include <gtest/gtest.h>

namespace sequencer_panel_realtime_test
{

// Every edit of the sequencer panel that moves the playing step or the sounding chord, made
// through the panel's own children while the audio thread plays: the blocks never allocate
// and every note struck ends once the host stops.

using uitest::voicedChord;

TEST (SequencerPanelRealtime, EditsThroughThePanelWhilePlayingEndEveryNote)
{
    uitest::ModelFixture model;
    auto& m = model.manager();
    uitest::RealtimePlayer player (model.processor());

    m.sequencer.humanChordsState.set ({ voicedChord (0, 8), voicedChord (8, 4) }, BWWriteFlags::notify);
    m.dice.applyRhythmicPreset (false);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    BWSequencerPanel panel (m);
    panel.setSize (1024, 246);
    auto& slider = *panel.rangeSlider;
    auto& human = *panel.stepGrid->humanRow;

    const auto allocations = player.playWhile ([&]
    {
        const auto xOfValue = [&] (double v) { return (float) slider.getPositionOfValue (v); };
        for (int round = 0; round < 10; ++round)
        {
            uitest::flushMessages();
            const int playing = m.renderer.currentStep.get();

            // The range's end dragged to before the playing step.
            {
                uitest::DirectMouse mouse (slider);
                mouse.press ({ xOfValue (slider.getMaxValue()), 9.0f });
                mouse.dragTo ({ xOfValue (juce::jmax (1, playing - 1)), 9.0f });
                mouse.release();
            }

            // The sounding human chord's end trimmed to before the playing step, then a chord
            // moved onto it.
            {
                uitest::DirectMouse mouse (human);
                const auto area = human.getChordBounds (0, 8);
                mouse.press ({ area.getRight() + 3.0f, 14.0f });
                mouse.dragTo ({ 2.6f * (float) human.getWidth() / 32.0f, 14.0f });
                mouse.release();

                const auto second = human.getChordBounds (8, 4);
                mouse.press ({ second.getCentreX(), 14.0f });
                mouse.dragTo ({ second.getCentreX() - 6.0f * (float) human.getWidth() / 32.0f, 14.0f });
                mouse.release();
            }

            // An arrow held for two ticks.
            {
                const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 2.0f },
                                              juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                              panel.rightButton.get(), panel.rightButton.get(), juce::Time(), { 2.0f, 2.0f },
                                              juce::Time(), 1, false);
                panel.mouseDown (press);
                uitest::fireTimer (panel);
                uitest::fireTimer (panel);
                panel.mouseUp (press);
            }

            // The range reset by a double click, the robot list cleared, both lists put back.
            uitest::DirectMouse (slider).doubleClick ({ xOfValue (4.0), 9.0f });
            panel.deleteRobotButton->triggerClick();
            uitest::flushMessages();
            m.sequencer.humanChordsState.set ({ voicedChord (0, 8), voicedChord (8, 4) }, BWWriteFlags::notify);
            m.dice.applyRhythmicPreset (true);
        }
    });
    EXPECT_EQ (allocations, 0u);

    player.stopAndDrain();

    EXPECT_GT (player.receiver.noteOns, 0) << "the sequences played";
    EXPECT_TRUE (player.receiver.silent()) << player.receiver.describe() << " still sounds";
}
} // namespace sequencer_panel_realtime_test
