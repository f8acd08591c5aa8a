/*
 * Drives BWProcessor the way a host does: each test builds one inside a scoped data home, prepares
 * it, and runs processBlock on a separate thread through plugintest::onAudioThread. The tests
 * check that output audio is zeroed, that blocks after the first allocate nothing, which bus
 * layouts are accepted, and the identity the host reads. RecordingOutput is placed in the MIDI
 * manager's four output slots to capture which renderer buffer reaches each slot and when its
 * events fall due. Tests that fill slots reset them at their end.
 */
#include "plugin/BWProcessor.h"

#include "AllocationCounter.h"
#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace processor_test
{

TEST (Processor, ClearsEveryOutputSampleWhateverTheHostPassed)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> audio (2, 256);
    // The pattern 0.25 * (i % 7) - 0.5 runs from -0.5 (i = 0) to 1.0 (i = 6), so most samples
    // start non-zero and every one must be cleared.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            audio.setSample (ch, i, 0.25f * (float) (i % 7) - 0.5f);

    juce::MidiBuffer midi;
    // The block runs on a thread of its own, as the host's audio thread would run it, and the
    // checks below run after it returns.
    plugintest::onAudioThread ([&] { processor.processBlock (audio, midi); });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (audio.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;
}

TEST (Processor, BlockAllocatesNothing)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    // Reserves room in the MIDI buffer up front, so events written into it during the counted
    // blocks need not grow it.
    midi.ensureSize (4096);

    std::size_t allocations = 0;
    plugintest::onAudioThread ([&] {
        processor.processBlock (audio, midi); // first block outside the count: nothing lazy left

        // Only allocations made on this thread while the counter is in scope are counted, so the
        // warm-up block above is excluded.
        testsupport::ScopedAllocationCounter counter;
        for (int block = 0; block < 16; ++block)
            processor.processBlock (audio, midi);
        allocations = counter.count();
    });
    EXPECT_EQ (allocations, 0u);
}

TEST (Processor, AcceptsMonoAndStereoOutputOnly)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    struct Case { juce::AudioChannelSet out; juce::AudioChannelSet in; bool accepted; };
    // A stereo or mono output is accepted whatever the input; the 5.1 input case shows inputs do
    // not decide. A 5.1 or disabled output is refused.
    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), {}, true },
        { juce::AudioChannelSet::mono(), {}, true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1(), true },
        { juce::AudioChannelSet::create5point1(), {}, false },
        { juce::AudioChannelSet::disabled(), {}, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.out);
        // A disabled input set stands for no input bus, so none is added for those cases.
        if (! c.in.isDisabled())
            layout.inputBuses.add (c.in);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.out.getDescription();
    }

    EXPECT_FALSE (processor.isBusesLayoutSupported ({})) << "a layout without an output bus";
}

TEST (Processor, IdentityAsTheHostSeesIt)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    EXPECT_EQ (processor.getName(), "Tunehive");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // The default layout the host sees has no input channels and a stereo output.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

namespace
{
// Stands in for an open external output: records which buffer each block sent and when its
// events fall due.
class RecordingOutput final : public BWMidiDevices::Output
{
public:
    // One entry per event sent: the buffer's address, used only to tell which renderer stream it
    // came from, plus the event's sample position.
    struct Sent
    {
        const juce::MidiBuffer* buffer;
        int samplePosition;
        double dueMs; // relative to the block's start
    };

    juce::MidiDeviceInfo getDeviceInfo() const override { return { "recorder", "recorder" }; }
    // Empty, so no sending thread is started and events are recorded synchronously in sendBlock.
    void startSendingThread() override {}

    // Computes each event's due time from its sample position alone: 480 samples at 48000 Hz give
    // 480 * 1000 / 48000 = 10 ms.
    void sendBlock (const juce::MidiBuffer& buffer, double, double sampleRate) override
    {
        for (const auto meta : buffer)
            sent.push_back ({ &buffer, meta.samplePosition, meta.samplePosition * 1000.0 / sampleRate });
    }

    std::vector<Sent> sent;
};

// Holds only the counter; the test binds the callback that increments it.
struct CountingListener : BWListener
{
    int calls = 0;
};
} // namespace

TEST (Processor, SendsTheFourStreamsToTheirSlots)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    std::array<std::shared_ptr<RecordingOutput>, 4> outputs;
    for (size_t slot = 0; slot < 4; ++slot)
    {
        outputs[slot] = std::make_shared<RecordingOutput>();
        // The manager's slot and the test share ownership, so the test can still read what was
        // recorded.
        m.midiManager.outputs[slot] = outputs[slot];
    }

    // Preparing asks for all-notes-off, which the next block writes into every stream.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    plugintest::onAudioThread ([&] { processor.processBlock (audio, midi); });

    // Slots 0 to 3 must receive the robot, human, played and pad streams, in that order.
    const juce::MidiBuffer* expected[] = { &m.renderer.robotMidi, &m.renderer.humanMidi, &m.renderer.playedMidi,
                                           &m.renderer.padMidi };
    for (size_t slot = 0; slot < 4; ++slot)
    {
        // Asserted first, so the loop below cannot pass on an empty record.
        ASSERT_FALSE (outputs[slot]->sent.empty()) << "slot " << slot;
        for (const auto& s : outputs[slot]->sent)
            EXPECT_EQ (s.buffer, expected[slot]) << "slot " << slot;
    }

    // Releases the recorders from the manager's slots before the processor is destroyed.
    for (auto& slot : m.midiManager.outputs)
        slot.reset();
}

TEST (Processor, ExternalOutputsTimeEventsAtThePreparedRate)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto output = std::make_shared<RecordingOutput>();
    m.midiManager.outputs[2] = output; // the played stream, which carries pass-through MIDI

    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    // Sample 480 of a block prepared at 48000 Hz, so it must be due 10 ms after the block's start.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 480);
    plugintest::onAudioThread ([&] { processor.processBlock (audio, midi); });

    bool found = false;
    for (const auto& s : output->sent)
        if (s.samplePosition == 480)
        {
            found = true;
            EXPECT_DOUBLE_EQ (s.dueMs, 10.0);
        }
    EXPECT_TRUE (found) << "the controller at sample 480 reached the played stream's output";

    m.midiManager.outputs[2].reset();
}

TEST (Processor, HeldKeysAreClearedByTheFirstBlockAfterPreparing)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& keys = processor.manager.renderer.activeKeys;
    CountingListener listener;
    // Bound without an initial call, so the count starts at zero and counts only later change
    // notifications.
    listener.bind (keys, [&] { ++listener.calls; }, TriggerNotification::no);

    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (listener.calls, 0) << "nothing held: nobody notified";

    // The keys go with the notes they sound, which the first block ends.
    BWKeyBitset held;
    held.keys.set (60);
    // Written silently, so the listener is not called and any later call must come from the
    // processor.
    keys.set (held, BWWriteFlags::silent);
    // Preparing with a key held neither notifies nor clears it: the clearing waits for the first
    // block, which also ends the notes.
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (keys.get(), held);

    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    plugintest::onAudioThread ([&] { processor.processBlock (audio, midi); });
    EXPECT_EQ (keys.get(), BWKeyBitset());
}
} // namespace processor_test
