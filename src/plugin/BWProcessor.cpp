#include "plugin/BWProcessor.h"

#include "ui/shell/BWEditor.h"

BWProcessor::BWProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      manager (*this)
{
}

BWProcessor::~BWProcessor() = default;

const juce::String BWProcessor::getName() const { return "Tunehive"; }

void BWProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    manager.renderer.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

void BWProcessor::releaseResources() {}

void BWProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // From the first block on, values written on this thread reach their listeners through
    // the values' timers on the message thread, never here.
    notificationsDeferred = true;

    buffer.clear();

    // Nothing may escape into the host's audio callback. A block cut short may have left
    // notes without their note-offs; the next block silences everything.
    try
    {
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;

        if (auto* head = getPlayHead())
            position = head->getPosition();

        auto& renderer = manager.renderer;
        renderer.process (midi, buffer.getNumSamples(), position);

        auto& midiManager = manager.midiManager;
        midiManager.sendToOutput (0, renderer.robotMidi);
        midiManager.sendToOutput (1, renderer.humanMidi);
        midiManager.sendToOutput (2, renderer.playedMidi);
        midiManager.sendToOutput (3, renderer.padMidi);
    }
    catch (...)
    {
        manager.renderer.requestAllNotesOff();
    }
}

double BWProcessor::getTailLengthSeconds() const { return 0.0; }
bool BWProcessor::acceptsMidi() const { return true; }
bool BWProcessor::producesMidi() const { return true; }
bool BWProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* BWProcessor::createEditor()
{
    return new BWEditor (*this);
}

bool BWProcessor::hasEditor() const { return true; }

int BWProcessor::getNumPrograms() { return 1; }
int BWProcessor::getCurrentProgram() { return 0; }
void BWProcessor::setCurrentProgram (int) {}
const juce::String BWProcessor::getProgramName (int) { return {}; }
void BWProcessor::changeProgramName (int, const juce::String&) {}

void BWProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // Nothing may escape into the host; a failed save leaves the destination as it was.
    try
    {
        juce::XmlElement root (stateTag);
        manager.writeState (root, false);
        // Last, after everything the model wrote.
        root.setAttribute ("v", versionString);

        juce::MemoryBlock chunk;
        copyXmlToBinary (root, chunk);
        destination.swapWith (chunk);
    }
    catch (...)
    {
    }
}

void BWProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Nothing may escape into the host; whatever was read before a failure stays, and every
    // value keeps a whole contents, so the model stays usable.
    try
    {
        auto xml = getXmlFromBinary (data, sizeInBytes);

        if (xml == nullptr || ! xml->hasTagName (stateTag))
            return;

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            manager.readState (xml.get(), 0, false);
        }
        else
        {
            // A host restoring on its own thread must not run the editor's listeners there:
            // the values' timers deliver on the message thread instead.
            const ScopedNotificationsDeferred deferred;
            manager.readState (xml.get(), 0, false);
        }
    }
    catch (...)
    {
    }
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
