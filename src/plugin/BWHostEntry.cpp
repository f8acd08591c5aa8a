// The plug-in's exported entry. JUCE's VST2 client is compiled with its own entry renamed
// (see CMakeLists.txt); this one calls it and puts a thin guard around the effect's process
// and dispatcher callbacks and the host's callback, because calls careless hosts make would
// crash the whole host inside the client, hang it, or leave notes sounding:
//   - processReplacing after effMainsChanged(0): the client writes into a channel array
//     that the suspend freed. While suspended, a block clears the outputs and sends nothing.
//   - a system exclusive event of no bytes or without data: the client reads its first byte
//     before it checks the length. Such an event is dropped.
//   - effProcessEvents with no list at all: the client reads it. It is ignored.
//   - output pointers that are NULL or repeated (hosts pass them for outputs a track leaves
//     unused): the client then takes a channel of twice the announced block size on the
//     audio thread, once, and copies every later block into it whatever its length. The
//     guard hands it distinct channels of its own instead, made with the guard; a block longer
//     than them is handed to the client in pieces as long as they are.
//   - a block of a negative length: the client clears that many samples, read as a huge
//     count. Such a block is left out of the client, and so is one of no samples, which has
//     nothing to place its events at.
//   - processDoubleReplacing: the plug-in does not announce double precision, yet the client
//     sets the call, and there renders nothing and hands the host its own events back. The
//     guard renders such a block as processReplacing does.
//   - the events of a block the client never sees: the client keeps them and merges the next
//     block's in by their offsets, so a key struck late in the block left out would come after
//     its release early in the next, and they would pile up. The guard keeps the host's events
//     itself, in a store of a fixed size, and hands them to the client only with a block it
//     renders: those of blocks left out first, at its first sample, in their order. A full
//     store drops what starts or changes a sound, never what ends one (a key-off, a panic of
//     any channel, a sustain release, a bend back at the centre), and while the host has the
//     effect suspended it keeps only what ends or holds a sound.
//   - effMainsChanged from another thread while a block runs: the suspend frees what the
//     block is using. Blocks stay out of the client while a suspend or resume is asked for and
//     until it is made, which happens only once no block is inside. The thread asking waits
//     a little for that, never for itself (a call from inside a block or from inside the
//     change, through the host's callbacks) and never without bound (a host may hold a lock
//     of its own around the call that a block inside the client waits for in a callback);
//     what it cannot make, a thread of the guard's own makes as soon as it can, answering
//     the client's calls to the host itself (a resume left to it is told to the host, that
//     the effect wants MIDI, by the call that asked for it). The audio thread itself never
//     waits, and never makes a suspend or resume: a new block size it announces sets the size
//     only.
//   - the library unloaded, or the process ending, while a call is still inside: what the
//     call may use is not freed. The guard's own thread holds the file loaded while it may
//     run and ends with the last effect's close: no unload waits for it or unmaps its code.
// Only built into the plug-in file (with src/plugin/entry/, where the guard's parts are), never
// into the shared code the tests link.

#include "entry/BWEntryGuard.h"
#include "entry/BWEntryPieces.h"
#include "entry/BWEntryUnload.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

extern "C" AEffect* tunehiveJuceVstEntry (audioMasterCallback audioMaster);

namespace
{
using namespace bwentry;

float** ownChannels (Guard& g) noexcept
{
    return g.ownChannels.get();
}

void guardedProcessReplacing (AEffect* effect, float** inputs, float** outputs, int sampleFrames)
{
    const CallInside inside;
    if (inside.refused)
        return;

    // An effect not known (closed, or never made here) is touched by nothing.
    auto* g = find (effect);

    if (g == nullptr)
        return;

    if (needsOwnChannels (*g, outputs))
        render (*g, effect, inputs, outputs, sampleFrames, ownChannels (*g), ownChannelLength);
    else
        render (*g, effect, inputs, outputs, sampleFrames, outputs, std::max (1, sampleFrames));
}

// The plug-in renders in single precision only: a double-precision block is rendered into the
// guard's own channels as a single-precision one, and the host's outputs are cleared.
void guardedProcessDoubleReplacing (AEffect* effect, double** /*inputs*/, double** outputs, int sampleFrames)
{
    const CallInside inside;
    if (inside.refused)
        return;

    auto* g = find (effect);

    if (g == nullptr)
        return;

    render (*g, effect, nullptr, outputs, sampleFrames, ownChannels (*g), ownChannelLength);
}

// The host callback of the effect being made, until its guard knows it.
thread_local audioMasterCallback hostOfNewEffect = nullptr;

// The host's callback as the client calls it: inside a block handed over in pieces, the time
// and the events sent are those of the piece's place in the host's block.
VstIntPtr guardedHostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    // A suspend or resume made on the guard's own thread never calls the host (the client asks
    // whether it runs offline and says it wants MIDI; it takes 0 for either): a host holds
    // locks of its own around its calls to the effect, effClose among them, and one such lock
    // taken in a callback would leave the host waiting for the change and the change for the
    // host. That the effect wants MIDI the host heard from the guard, inside its own call
    // asking for the resume.
    if (onGuardsThread)
        return 0;

    const CallInside inside;
    if (inside.refused)
        return 0;

    auto* g = find (effect);
    const auto host = g != nullptr ? g->hostCallback : hostOfNewEffect;

    if (host == nullptr)
        return 0;

    const bool inBlock = g != nullptr && g->blockThread.load() == std::this_thread::get_id();
    const bool inPiece = inBlock && g->pieceOffset > 0;

    if (inPiece && opcode == audioMasterProcessEvents && ptr != nullptr)
    {
        auto* events = static_cast<VstEvents*> (ptr);
        for (int i = 0; i < events->numEvents; ++i)
            if (events->events[i] != nullptr)
                events->events[i]->deltaFrames += g->pieceOffset;
    }

    const auto result = host (effect, opcode, index, value, ptr, opt);

    if (inBlock && opcode == audioMasterGetTime && result != 0)
    {
        if (g->pieceOffset == 0)
            g->noteBlockStart (*reinterpret_cast<const VstTimeInfo*> (result));
        else
            return timeOfPiece (*g, result);
    }

    return result;
}

VstIntPtr guardedDispatcher (AEffect* effect, int opcode, int index, VstIntPtr value, void* const ptr, float opt)
{
    const CallInside inside;
    if (inside.refused)
        return 0;

    auto* g = find (effect);

    if (g == nullptr)
        return 0;

    if (opcode == effMainsChanged)
    {
        // Blocks stay out of the client from here until it is made.
        g->hostSuspended.store (value == 0);
        if (value != 0)
        {
            g->resumeWanted.store (true);
            g->resumeAsked.store (true);
        }
        else
        {
            g->resumeWanted.store (false);
            g->suspendAsked.store (true);
        }

        g->mainsAsked.fetch_add (1);
        settle (*g, true);
        return 0;
    }

    if (opcode == effSetBlockSize)
    {
        // Hosts announce a new size while resumed too, when their buffer size changes: blocks
        // go on meanwhile.
        g->announced.store (value);
        g->sizesAnnounced.fetch_add (1);
        settle (*g, false);
        return 0;
    }

    if (opcode == effProcessEvents)
    {
        // Kept for the next block the client renders; a list of NULL is ignored.
        if (ptr != nullptr)
            g->store.add (*static_cast<VstEvents*> (ptr), g->hostSuspended.load());
        return ptr != nullptr ? 1 : 0;
    }

    if (opcode == effClose)
    {
        // The client deletes the effect: nothing may be made for it any more, and the guard is
        // free for the next one once it is gone.
        g->closing.store (true, std::memory_order_release);
        VstIntPtr result = 0;
        {
            const std::lock_guard<std::mutex> lock (g->changing);
            g->suspendAsked.store (false);
            g->resumeAsked.store (false);
            g->resumeWanted.store (false);
            g->hostSuspended.store (false);
            g->mainsMade.store (g->mainsAsked.load());
            g->sizesTold.store (g->sizesAnnounced.load());
            result = g->dispatcher (effect, opcode, index, value, ptr, opt);
            g->store.clear();
            g->effect.store (nullptr, std::memory_order_release);
        }

        // With the last effect the guard's thread ends, and its hold on the file with it.
        guards.stopMakerIfUnused();
        return result;
    }

    return g->dispatcher (effect, opcode, index, value, ptr, opt);
}
} // namespace

// The one symbol hosts look up by name, declared so that its definition has a prototype.
extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback audioMaster);

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback audioMaster)
{
    // The guard (with its store of events) is taken first, off the audio thread; without
    // memory for it the effect works as the client makes it.
    Guard* g = nullptr;

    try
    {
        g = take (&beingMade);
    }
    catch (...)
    {
        return tunehiveJuceVstEntry (audioMaster);
    }

    g->hostCallback = audioMaster;
    hostOfNewEffect = audioMaster;
    auto* effect = tunehiveJuceVstEntry (guardedHostCallback);
    hostOfNewEffect = nullptr;

    if (effect == nullptr)
    {
        g->effect.store (nullptr, std::memory_order_release);
        return nullptr;
    }

    // Without memory for its own channels, blocks that need them render nothing.
    const auto count = (size_t) std::max (0, effect->numOutputs);
    g->ownSamples.reset (new (std::nothrow) float[count * (size_t) ownChannelLength]);
    g->ownChannels.reset (g->ownSamples != nullptr && count > 0 ? new (std::nothrow) float*[count] : nullptr);
    for (size_t i = 0; g->ownChannels != nullptr && i < count; ++i)
        g->ownChannels[i] = g->ownSamples.get() + i * (size_t) ownChannelLength;

    g->dispatcher = effect->dispatcher;
    g->processReplacing = effect->processReplacing;
    g->numOutputs = (int) count;
    g->suspended.store (false);
    g->closing.store (false);
    g->hostSuspended.store (false);
    g->store.clear();
    g->lastStartValid = false;

    effect->dispatcher = guardedDispatcher;
    effect->processReplacing = guardedProcessReplacing;
    if (effect->processDoubleReplacing != nullptr)
        effect->processDoubleReplacing = guardedProcessDoubleReplacing;

    g->effect.store (effect, std::memory_order_release);
    guards.startMaker();
    return effect;
}
