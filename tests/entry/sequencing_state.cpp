// A state for the entry tests' host whose sequencer plays on the host's transport. Built with
// the shared code in a file of its own: the host's plug-in interface header and JUCE's declare
// the same types differently.

#include "SequencingState.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"

std::vector<std::uint8_t> sequencingState (const void* chunk, std::size_t size)
{
    auto doc = BWProcessor::parseChunk (chunk, (int) size);
    auto* sequencer = doc != nullptr ? doc->getChildByName ("Sequencer") : nullptr;
    auto* renderer = doc != nullptr ? doc->getChildByName ("Renderer") : nullptr;
    auto* chords = sequencer != nullptr ? sequencer->getChildByName ("RobotChordsState") : nullptr;
    if (chords == nullptr || renderer == nullptr)
        return {};

    // Sixteen chords of four sixteenth steps each, every voice struck at its own time.
    sequencer->setAttribute ("enabled", 1);
    sequencer->setAttribute ("steps", 64);
    sequencer->setAttribute ("noteLength", 7);
    sequencer->setAttribute ("activeRangeMin", 0);
    sequencer->setAttribute ("activeRangeMax", 63);
    renderer->setAttribute ("syncToHost", 1);

    chords->deleteAllChildElements();
    for (int i = 0; i < 16; ++i)
    {
        BWChord c;
        c.firstStep = (std::uint8_t) (i * 4);
        c.steps = 4;
        c.note = (std::uint8_t) (48 + (i * 5) % 24);
        c.chord = (std::uint8_t) (i % 8);
        c.mode = BWChordMode::timing;
        for (std::size_t v = 0; v < 5; ++v)
        {
            c.inversions[v].enabled = 1;
            c.timings[v] = (std::uint8_t) (10 * v);
        }
        BWManager::writeChord (c, *chords->createNewChildElement ("chord"));
    }
    chords->setAttribute ("chordsCount", 16);

    juce::MemoryBlock out;
    BWProcessor::copyXmlToBinary (*doc, out);
    const auto* bytes = static_cast<const std::uint8_t*> (out.getData());
    return { bytes, bytes + out.getSize() };
}
