#include "UiHarness.h"

#include "AllocationCounter.h"
#include "NoteReceiver.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/shell/BWHeaderPanel.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

// RESET, Undo and Redo rewrite the sequences on the message thread while the audio thread
// plays them: the blocks never allocate and no note is left sounding.

namespace
{
struct HostPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace

TEST (HeaderRealtime, ResetUndoAndRedoWhilePlayingDoNotAllocateOrHangNotes)
{
    constexpr int blockSize = 256;
    uitest::ModelFixture model;
    auto& processor = model.processor();
    auto& m = model.manager();
    HostPlayHead playHead;
    playHead.info.setBpm (240.0);
    playHead.info.setIsPlaying (true);
    playHead.info.setTimeInSamples (0);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, blockSize);

    BWChordList list;
    for (int i = 0; i < 8; ++i)
    {
        BWChord chord;
        chord.firstStep = (std::uint8_t) (i * 4);
        chord.steps = 4;
        chord.mode = i % 2 == 0 ? BWChordMode::arpeggiator : BWChordMode::timing;
        for (auto& voice : chord.inversions)
            voice.enabled = 1;
        list.push_back (chord);
    }
    m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    m.sequencer.humanChordsState.set (list, BWWriteFlags::notify);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    BWHeaderPanel header (m, nullptr);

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
        playHead.info.setTimeInSamples (*playHead.info.getTimeInSamples() + blockSize);
    };

    std::atomic<bool> started { false }, stop { false };
    std::size_t allocations = 99;
    std::thread audioThread ([&]
    {
        block(); // the thread's first use of everything
        threadRandom().nextInt (5);
        testsupport::ScopedAllocationCounter counter;
        started = true;
        while (! stop.load())
            block();
        allocations = counter.count();
    });

    while (! started.load())
        std::this_thread::yield();

    for (int round = 0; round < 30; ++round)
    {
        header.resetButton.triggerClick();
        uitest::flushMessages();
        header.buttonClicked (&header.undoButton);
        uitest::flushMessages();
        header.buttonClicked (&header.redoButton);
        uitest::flushMessages();
        header.buttonClicked (&header.undoButton);
    }
    stop = true;
    audioThread.join();
    EXPECT_EQ (allocations, 0u);

    // Stop, then let the blocks end what is still sounding.
    playHead.info.setIsPlaying (false);
    std::thread ending ([&] { for (int i = 0; i < 8; ++i) block(); });
    ending.join();
    uitest::flushMessages();

    EXPECT_GT (receiver.noteOns, 0) << "the sequences played";
    EXPECT_TRUE (receiver.silent()) << receiver.describe() << " still sounds";

    processor.releaseResources();
    processor.setPlayHead (nullptr);
}
