#include "UiHarness.h"

#include "AllocationCounter.h"
#include "NoteReceiver.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWFluidChordEditor.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace fluid_editor_realtime_test
{

// Dragging the fluid-transition sliders while blocks run: the blocks read the new values
// without allocating, and every note they strike ends.

TEST (FluidEditorRealtime, DraggingTheSlidersWhileBlocksRunAllocatesNothingThere)
{
    constexpr int blockSize = 512;
    uitest::ModelFixture model;
    auto& processor = model.processor();
    auto& manager = model.manager();
    processor.prepareToPlay (48000.0, blockSize);
    manager.renderer.fluidTransitions.set (true, BWWriteFlags::silent);
    manager.bendSettingsVisible.set (true, BWWriteFlags::silent);

    auto editor = std::make_unique<BWEditor> (processor);
    uitest::finishAnimations();
    auto& fluid = *editor->mainView->fluidChordEditor;
    fluid.setSize (40, 200);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
    // Received on the audio thread: the receiver allocates nothing.
    testsupport::NoteReceiver receiver;

    const auto block = [&]
    {
        processor.processBlock (audio, midi);
        receiver.receive (midi);
        midi.clear();
    };

    std::atomic<bool> warmedUp { false }, done { false };
    std::atomic<int> drags { 0 };
    std::size_t allocations = 99;

    std::thread audioThread ([&]
    {
        block();
        threadRandom().nextInt (5);
        warmedUp = true;
        testsupport::ScopedAllocationCounter counter;
        for (int round = 0; round < 6; ++round)
        {
            // Each round runs after a drag has started on the message thread.
            while (drags.load() <= round)
                std::this_thread::yield();
            for (int i = 0; i < 4; ++i)
            {
                // Chords one after another, so the glides between them run.
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + 2 * i, (juce::uint8) 100), 10);
                block();
                block();
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + 2 * i), 0);
                block();
            }
        }
        for (int i = 0; i < 8; ++i)
            block();
        allocations = counter.count();
        done = true;
    });

    while (! warmedUp)
        std::this_thread::yield();

    // Drags on the message thread while the blocks run.
    while (! done)
    {
        for (auto* slider : { static_cast<juce::Slider*> (&fluid.bendRangeSlider), static_cast<juce::Slider*> (&fluid.durationSlider) })
        {
            uitest::DirectMouse mouse (*slider);
            mouse.press ({ 10.0f, 40.0f });
            mouse.dragTo ({ 10.0f, (drags.load() % 2) == 0 ? 90.0f : 0.0f });
            mouse.release();
        }
        ++drags;
    }
    audioThread.join();
    uitest::flushMessages();

    EXPECT_GE (drags.load(), 6);
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (receiver.noteOns, 0) << "the blocks played something";
    EXPECT_TRUE (receiver.silent()) << receiver.describe() << " still sounds";

    editor.reset();
    processor.releaseResources();
    uitest::flushMessages();
}
} // namespace fluid_editor_realtime_test
