#include "plugin/BWProcessor.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

TEST (Processor, ClearsEveryOutputSampleWhateverTheHostPassed)
{
    BWProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> audio (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            audio.setSample (ch, i, 0.25f * (float) (i % 7) - 0.5f);

    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (audio.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;
}

TEST (Processor, BlockAllocatesNothing)
{
    BWProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    processor.processBlock (audio, midi); // first block outside the count: nothing lazy left

    testsupport::ScopedAllocationCounter counter;
    for (int block = 0; block < 16; ++block)
        processor.processBlock (audio, midi);
    EXPECT_EQ (counter.count(), 0u);
}

TEST (Processor, AcceptsMonoAndStereoOutputOnly)
{
    BWProcessor processor;
    struct Case { juce::AudioChannelSet out; juce::AudioChannelSet in; bool accepted; };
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
        if (! c.in.isDisabled())
            layout.inputBuses.add (c.in);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.out.getDescription();
    }

    EXPECT_FALSE (processor.isBusesLayoutSupported ({})) << "a layout without an output bus";
}

TEST (Processor, IdentityAsTheHostSeesIt)
{
    BWProcessor processor;
    EXPECT_EQ (processor.getName(), "Tunehive");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}
