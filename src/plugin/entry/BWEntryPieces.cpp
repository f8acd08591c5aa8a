#include "BWEntryPieces.h"

#include <algorithm>
#include <cmath>

namespace bwentry
{
bool needsOwnChannels (const Guard& g, float* const* outputs) noexcept
{
    if (outputs == nullptr)
        return g.numOutputs > 0;

    for (int i = 0; i < g.numOutputs; ++i)
    {
        if (outputs[i] == nullptr)
            return true;

        for (int j = 0; j < i; ++j)
            if (outputs[j] == outputs[i])
                return true;
    }

    return false;
}

template <typename Sample>
void clearOutputs (const Guard& g, Sample** outputs, int sampleFrames) noexcept
{
    if (outputs == nullptr || sampleFrames <= 0)
        return;

    for (int i = 0; i < g.numOutputs; ++i)
        if (outputs[i] != nullptr)
            std::fill (outputs[i], outputs[i] + sampleFrames, Sample (0));
}

// One block of the host's: handed to the client with the events kept for it, in pieces where
// it is longer than the channels it goes into, or left out, its events kept for the next.
// The plug-in's outputs are silent: where it renders into the guard's own channels, the host's
// outputs are only cleared.
template <typename Sample>
void render (Guard& g, AEffect* effect, float** inputs, Sample** outputs, int sampleFrames, float** channels, int pieceLength)
{
    // A block without a sample has nothing to place its events at.
    if (sampleFrames <= 0)
    {
        g.store.carry();
        return;
    }

    g.blocks.fetch_add (1);

    if (! g.open() || channels == nullptr)
    {
        g.blocks.fetch_sub (1, std::memory_order_release);
        g.store.carry();
        clearOutputs (g, outputs, sampleFrames);
        return;
    }

    g.blockThread.store (std::this_thread::get_id());
    g.startSeen = false;

    auto& store = g.store;
    store.beginBlock();

    for (int start = 0;; start += pieceLength)
    {
        const int length = std::min (pieceLength, sampleFrames - start);
        const bool last = length == sampleFrames - start;

        if (auto* list = store.piece (start, length, last); list->numEvents > 0)
        {
            g.dispatcher (effect, effProcessEvents, 0, 0, list, 0.0f);
            store.removeHanded();
        }

        g.pieceOffset = start;
        // The plug-in has no audio inputs: a piece is handed none.
        g.processReplacing (effect, start == 0 && last ? inputs : nullptr, channels, length);

        if (last)
            break;
    }

    g.pieceOffset = 0;
    g.blockThread.store (std::thread::id());
    g.blocks.fetch_sub (1, std::memory_order_release);

    if (reinterpret_cast<void*> (channels) != reinterpret_cast<void*> (outputs))
        clearOutputs (g, outputs, sampleFrames);
}

template void render<float> (Guard&, AEffect*, float**, float**, int, float**, int);
template void render<double> (Guard&, AEffect*, float**, double**, int, float**, int);

VstIntPtr timeOfPiece (Guard& g, VstIntPtr hostTime) noexcept
{
    auto& t = g.pieceTime;
    t = *reinterpret_cast<const VstTimeInfo*> (hostTime);

    const double offset = g.pieceOffset;
    t.samplePos += offset;

    const bool tempo = (t.flags & kVstTempoValid) != 0 && t.tempo > 0.0 && t.sampleRate > 0.0;
    const double ppqPerSample = tempo ? t.tempo / 60.0 / t.sampleRate : g.ppqPerSample;

    if (t.sampleRate > 0.0 && (t.flags & kVstNanosValid) != 0)
        t.nanoSeconds += offset / t.sampleRate * 1.0e9;

    if ((t.flags & kVstPpqPosValid) != 0 && ppqPerSample > 0.0)
    {
        t.ppqPos += offset * ppqPerSample;

        if ((t.flags & kVstBarsValid) != 0 && (t.flags & kVstTimeSigValid) != 0 && t.timeSigNumerator > 0
            && t.timeSigDenominator > 0)
        {
            const double bar = 4.0 * t.timeSigNumerator / t.timeSigDenominator;
            t.barStartPos += std::floor ((t.ppqPos - t.barStartPos) / bar) * bar;
        }
    }
    else
    {
        t.flags &= ~(kVstPpqPosValid | kVstBarsValid | kVstCyclePosValid);
    }

    return reinterpret_cast<VstIntPtr> (&t);
}
} // namespace bwentry
