/*
 * Rewrites a state chunk into a soak family's document: the chunk is parsed, the Sequencer and
 * Renderer settings are set from the family, both chord lists are replaced by sixteen generated
 * chords, and the document is serialised back. Any unreadable chunk or missing element yields an
 * empty vector.
 */
#include "SoakFamilies.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"

namespace bench
{
std::vector<std::uint8_t> soakFamilyChunk (const void* data, size_t size, const SoakFamily& f)
{
    auto doc = BWProcessor::parseChunk (data, (int) size);
    // An empty result is how callers learn the chunk could not be used.
    if (doc == nullptr)
        return {};
    auto* seq = doc->getChildByName ("Sequencer");
    auto* renderer = doc->getChildByName ("Renderer");
    if (seq == nullptr || renderer == nullptr)
        return {};

    seq->setAttribute ("enabled", f.sequencing ? 1 : 0);
    seq->setAttribute ("steps", 64);
    seq->setAttribute ("noteLength", 7); // 1/16
    seq->setAttribute ("activeRangeMin", 0);
    seq->setAttribute ("activeRangeMax", 63);
    renderer->setAttribute ("syncToHost", 1);
    renderer->setAttribute ("fluidTransitions", f.fluid ? 1 : 0);

    for (const char* name : { "RobotChordsState", "HumanChordsState" })
    {
        auto* list = seq->getChildByName (name);
        if (list == nullptr)
            return {};
        list->deleteAllChildElements();
        // Sixteen chords of four steps, starting at i * 4, tile steps 0 to 63 exactly (i = 15
        // covers 60 to 63), matching the 64 steps and active range set above.
        for (int i = 0; i < 16; ++i)
        {
            BWChord c;
            c.firstStep = (std::uint8_t) (i * 4);
            c.steps = 4;
            c.note = (std::uint8_t) (48 + (i * 5) % 24);
            c.chord = (std::uint8_t) (i % 8);
            c.mode = i % 2 == 0 ? BWChordMode::timing : BWChordMode::arpeggiator;
            c.arpeggiatorMode = (BWArpeggiatorMode) (i % 6);
            c.arpeggiatorNoteLength = BWNoteLength::sixteenth;
            for (size_t v = 0; v < 5; ++v)
            {
                c.inversions[v].enabled = 1;
                c.timings[v] = (std::uint8_t) (10 * v);
            }
            BWManager::writeChord (c, *list->createNewChildElement ("chord"));
        }
        // The count is kept equal to the sixteen children just written.
        list->setAttribute ("chordsCount", 16);
    }

    juce::MemoryBlock chunk;
    BWProcessor::copyXmlToBinary (*doc, chunk);
    // The bytes are copied out because the local block goes at return.
    const auto* bytes = static_cast<const std::uint8_t*> (chunk.getData());
    return { bytes, bytes + chunk.getSize() };
}
} // namespace bench
