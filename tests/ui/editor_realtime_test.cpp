#include "UiHarness.h"

#include "AllocationCounter.h"
#include "NoteReceiver.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/shell/BWEditor.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace editor_realtime_test
{

// An open editor changes nothing on the audio thread: what the blocks write reaches the
// editor's bindings later, on the message thread.

TEST (EditorRealtime, BlocksWithTheEditorOpenDoNotAllocateAndEndEveryNote)
{
    constexpr int blockSize = 512;
    uitest::ModelFixture model;
    auto& processor = model.processor();
    processor.prepareToPlay (48000.0, blockSize);

    auto editor = std::make_unique<BWEditor> (processor);
    model.manager().collapsed.set (true, BWWriteFlags::notify); // a slide under way as well

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
    // Counted on the audio thread, so in fixed storage: [channel - 1][note].
    // Received on the audio thread: the receiver allocates nothing.
    testsupport::NoteReceiver receiver;

    const auto block = [&]
    {
        processor.processBlock (audio, midi);
        receiver.receive (midi);
        midi.clear();
    };

    std::size_t allocations = 99;
    const auto playNotes = [&]
    {
        for (int i = 0; i < 8; ++i)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), 10);
            block();
            block();
            midi.addEvent (juce::MidiMessage::noteOff (1, 60 + i), 0);
            block();
        }
        for (int i = 0; i < 8; ++i)
            block();
    };

    std::thread audioThread ([&]
    {
        block(); // the thread's first use of everything
        threadRandom().nextInt (5);
        testsupport::ScopedAllocationCounter counter;
        playNotes();
        allocations = counter.count();
    });
    audioThread.join();

    // What the blocks changed reaches the open editor now, on this thread.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    ASSERT_TRUE (uitest::flushMessages());

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (receiver.noteOns, 0) << "the blocks played something";
    EXPECT_TRUE (receiver.silent()) << receiver.describe() << " still sounds";

    editor.reset();
    processor.releaseResources();
    uitest::flushMessages();
}
} // namespace editor_realtime_test
