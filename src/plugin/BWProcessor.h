#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/BWManager.h"

// The object the host loads. It produces MIDI only: its stereo audio output is cleared in
// every block.
class BWProcessor : public juce::AudioProcessor
{
public:
    BWProcessor();
    ~BWProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static constexpr const char* stateTag = "BrindlewickChords_state";
    static constexpr const char* versionString = "1.5.0";

    // The document inside a host chunk, or null when the chunk is not one of ours (wrong
    // frame, over the size cap, a document type declaration, another root element).
    static std::unique_ptr<juce::XmlElement> parseChunk (const void* data, int sizeInBytes);

    BWManager manager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWProcessor)
};
