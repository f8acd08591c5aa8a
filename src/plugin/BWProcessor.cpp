#include "plugin/BWProcessor.h"

#include "plugin/BWSafeFiles.h"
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

    // Marks the block's extent, so a state read reached from inside it is caught in debug
    // builds. A host may restore chunks between blocks on this same thread.
    struct InsideBlock
    {
        InsideBlock() noexcept { BWManager::onAudioThread = true; }
        ~InsideBlock() { BWManager::onAudioThread = false; }
    } insideBlock;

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

std::unique_ptr<juce::XmlElement> BWProcessor::parseChunk (const void* data, int sizeInBytes)
{
    // The host frame: a magic number, the text's length, the text. A length running beyond
    // the data reads the bytes present.
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto declared = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto available = (juce::int64) sizeInBytes - 8;
    auto length = juce::jmin (declared, available);

    if (length <= 0)
        return nullptr;

    auto* text = static_cast<const char*> (data) + 8;

    // The writer ends the text with a zero byte that the length does not count; any other
    // zero ends the text as well.
    for (juce::int64 i = 0; i < length; ++i)
    {
        if (text[i] == 0)
        {
            length = i;
            break;
        }
    }

    auto xml = BWSafeFiles::parseXmlSafely (text, (size_t) length, BWSafeFiles::maxStateDocumentSize);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateTag))
        return nullptr;

    return xml;
}

void BWProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Nothing may escape into the host; whatever was read before a failure stays, and every
    // value keeps a whole contents, so the model stays usable.
    try
    {
        auto xml = parseChunk (data, sizeInBytes);

        if (xml == nullptr)
            return;

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            manager.readState (xml.get(), 0, false);
            manager.dice.adapter.stateRestored();
        }
        else
        {
            // A host restoring on its own thread must not run the editor's listeners there:
            // the values' timers deliver on the message thread instead. The chord editor
            // holds back what it still had to deliver from before, during the read too.
            const ScopedNotificationsDeferred deferred;
            manager.dice.adapter.stateRestored();
            manager.readState (xml.get(), 0, false);
            manager.dice.adapter.stateRestored();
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
