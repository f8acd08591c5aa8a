#include "plugin/BWProcessor.h"

BWProcessor::BWProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      manager (*this)
{
}

BWProcessor::~BWProcessor() = default;

const juce::String BWProcessor::getName() const { return "Tunehive"; }

void BWProcessor::prepareToPlay (double, int) {}

void BWProcessor::releaseResources() {}

void BWProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    // Until the engine runs here, the shell answers nothing: no MIDI leaves the plug-in.
    midi.clear();
}

double BWProcessor::getTailLengthSeconds() const { return 0.0; }
bool BWProcessor::acceptsMidi() const { return true; }
bool BWProcessor::producesMidi() const { return true; }
bool BWProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* BWProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool BWProcessor::hasEditor() const { return true; }

int BWProcessor::getNumPrograms() { return 1; }
int BWProcessor::getCurrentProgram() { return 0; }
void BWProcessor::setCurrentProgram (int) {}
const juce::String BWProcessor::getProgramName (int) { return {}; }
void BWProcessor::changeProgramName (int, const juce::String&) {}

void BWProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement root (stateTag);
    root.setAttribute ("v", versionString);
    copyXmlToBinary (root, destination);
}

void BWProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateTag))
        return;
}

bool BWProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BWProcessor();
}
