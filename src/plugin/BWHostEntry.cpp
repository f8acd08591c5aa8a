// The plug-in's exported entry. JUCE's VST2 client is compiled with its own entry renamed
// (see CMakeLists.txt); this one calls it and puts a thin guard around the effect's process
// and dispatcher callbacks, because calls careless hosts make would crash the whole host
// inside the client:
//   - processReplacing after effMainsChanged(0): the client writes into a channel array
//     that the suspend freed. While suspended, a block clears the outputs and sends nothing.
//   - a system exclusive event of no bytes or without data: the client reads its first byte
//     before it checks the length. Such an event is dropped.
//   - effProcessEvents with no list at all: the client reads it. It is ignored.
//   - output pointers that are NULL or repeated (hosts pass them for outputs a track leaves
//     unused): the client then takes a channel of twice the announced block size on the
//     audio thread, once, and copies every later block into it whatever its length. The
//     guard hands it distinct channels of its own instead, prepared at the resume and at each
//     announced block size, several times that size; a block longer still renders nothing.
//   - a block of a negative length: the client clears that many samples, read as a huge
//     count. Such a block is left out of the client.
//   - processDoubleReplacing: the plug-in does not announce double precision, yet the client
//     sets the call, and there renders nothing and hands the host its own events back. The
//     guard renders such a block as processReplacing does.
//   - effMainsChanged from another thread while a block runs: the suspend frees what the
//     block is using. The suspending thread waits until the block has left the client, and a
//     block that starts meanwhile renders nothing; the audio thread itself never waits.
// Only built into the plug-in file, never into the shared code the tests link.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

extern "C" AEffect* tunehiveJuceVstEntry (audioMasterCallback audioMaster);

namespace
{
// One effect's guard: the client's own callbacks, whether the host has suspended it, and the
// marks by which a suspend or resume and the audio thread keep out of each other's way.
struct Guard
{
    std::atomic<AEffect*> effect { nullptr };
    AEffectDispatcherProc dispatcher = nullptr;
    AEffectProcessProc processReplacing = nullptr;
    std::atomic<bool> suspended { false };
    // Calls of the audio thread (blocks, event lists) inside the client right now.
    std::atomic<int> inside { 0 };
    // What is being changed (a Switching value): calls of the audio thread that it concerns
    // stay out of the client meanwhile.
    std::atomic<int> switching { 0 };
    // One change at a time, should two threads of the host make them.
    std::atomic_flag switchTaken = ATOMIC_FLAG_INIT;

    // The block size the host announced last, and distinct channels of the guard's own for the
    // client where the host's output pointers are NULL or repeated. Changed only by a Switch.
    int announced = 0;
    std::unique_ptr<float[]> ownSamples;
    std::vector<float*> ownChannels;
    int ownLength = 0;

    Guard* next = nullptr;
};

// What a Switch changes, in the order of what it keeps out: the guard's own channels keep
// blocks out; a suspend or resume keeps blocks and event lists out.
enum Switching
{
    channelsChanging = 1,
    mainsChanging = 2
};

// The audio thread's side: marks the call inside the client, unless a change that keeps it
// out is under way (channelsChanging for blocks, mainsChanging for event lists). Both marks
// are sequentially consistent: a switch that starts after this mark sees it and waits, and one
// that started before it is seen here.
bool enter (Guard& g, int keptOutBy) noexcept
{
    g.inside.fetch_add (1);

    if (g.switching.load() >= keptOutBy)
    {
        g.inside.fetch_sub (1, std::memory_order_release);
        return false;
    }

    return true;
}

void leave (Guard& g) noexcept
{
    g.inside.fetch_sub (1, std::memory_order_release);
}

// The changing thread's side: keeps new calls of the audio thread out and waits until those
// already inside the client have left it. Blocks are short, so the wait is too.
struct Switch
{
    Switch (Guard& guard, Switching what) noexcept : g (guard)
    {
        while (g.switchTaken.test_and_set (std::memory_order_acquire))
            std::this_thread::yield();

        g.switching.store (what);

        while (g.inside.load() != 0)
            std::this_thread::yield();
    }

    ~Switch()
    {
        g.switching.store (0, std::memory_order_release);
        g.switchTaken.clear (std::memory_order_release);
    }

    Switch (const Switch&) = delete;
    Switch& operator= (const Switch&) = delete;

    Guard& g;
};

// Every guard ever made, newest first. A closed effect's guard is taken again by the next
// effect, so the list is as long as the most effects open at once; the audio thread reads it
// without a lock and it is only freed when the library is unloaded.
struct GuardList
{
    std::atomic<Guard*> head { nullptr };

    ~GuardList()
    {
        for (auto* g = head.load(); g != nullptr;)
        {
            auto* next = g->next;
            delete g;
            g = next;
        }
    }
};

GuardList guards;

Guard* find (AEffect* effect) noexcept
{
    for (auto* g = guards.head.load (std::memory_order_acquire); g != nullptr; g = g->next)
        if (g->effect.load (std::memory_order_acquire) == effect)
            return g;

    return nullptr;
}

Guard* take (AEffect* effect)
{
    for (auto* g = guards.head.load (std::memory_order_acquire); g != nullptr; g = g->next)
    {
        AEffect* unused = nullptr;
        if (g->effect.compare_exchange_strong (unused, effect))
            return g;
    }

    auto* g = new Guard();
    g->effect.store (effect);
    g->next = guards.head.load();
    while (! guards.head.compare_exchange_weak (g->next, g))
    {
    }
    return g;
}

// Channels of the guard's own for the announced block size, several times as long, so that a
// host that raises its buffer size without announcing it is still served. Off the audio thread,
// inside a Switch. Without memory for them, blocks that need them render nothing.
void prepareOwnChannels (Guard& g, const AEffect* effect) noexcept
{
    const long long wanted = std::clamp (4LL * g.announced, 16384LL, 1LL << 22);
    const auto count = (size_t) std::max (0, effect->numOutputs);

    if (g.ownLength >= wanted && g.ownChannels.size() == count)
        return;

    g.ownSamples.reset();
    g.ownChannels.clear();
    g.ownLength = 0;

    try
    {
        g.ownSamples.reset (new float[count * (size_t) wanted]);
        g.ownChannels.resize (count);
    }
    catch (...)
    {
        g.ownSamples.reset();
        return;
    }

    for (size_t i = 0; i < count; ++i)
        g.ownChannels[i] = g.ownSamples.get() + i * (size_t) wanted;

    g.ownLength = (int) wanted;
}

// True where the client would take a channel of its own: an output pointer is NULL or the
// same as an earlier one.
bool needsOwnChannels (const AEffect* effect, float* const* outputs) noexcept
{
    if (outputs == nullptr)
        return effect->numOutputs > 0;

    for (int i = 0; i < effect->numOutputs; ++i)
    {
        if (outputs[i] == nullptr)
            return true;

        for (int j = 0; j < i; ++j)
            if (outputs[j] == outputs[i])
                return true;
    }

    return false;
}

// The guard's own channels for a block of this length, or nullptr where it has none as long.
float** ownChannelsFor (Guard& g, int sampleFrames) noexcept
{
    return sampleFrames <= g.ownLength && ! g.ownChannels.empty() ? g.ownChannels.data() : nullptr;
}

template <typename Sample>
void clearOutputs (AEffect* effect, Sample** outputs, int sampleFrames) noexcept
{
    if (outputs == nullptr || sampleFrames <= 0)
        return;

    for (int i = 0; i < effect->numOutputs; ++i)
        if (outputs[i] != nullptr)
            std::fill (outputs[i], outputs[i] + sampleFrames, Sample (0));
}

void guardedProcessReplacing (AEffect* effect, float** inputs, float** outputs, int sampleFrames)
{
    auto* g = find (effect);

    if (g == nullptr || sampleFrames < 0 || ! enter (*g, channelsChanging))
    {
        clearOutputs (effect, outputs, sampleFrames);
        return;
    }

    float** channels = outputs;

    // The plug-in's outputs are silent: rendered into the guard's own channels, the host's are
    // only cleared.
    if (needsOwnChannels (effect, outputs))
        channels = ownChannelsFor (*g, sampleFrames);

    if (g->suspended.load (std::memory_order_acquire) || channels == nullptr)
    {
        clearOutputs (effect, outputs, sampleFrames);
    }
    else
    {
        g->processReplacing (effect, inputs, channels, sampleFrames);

        if (channels != outputs)
            clearOutputs (effect, outputs, sampleFrames);
    }

    leave (*g);
}

// The plug-in renders in single precision only: a double-precision block is rendered into the
// guard's own channels as a single-precision one, and the host's outputs are cleared. The
// plug-in has no audio inputs, so the client is handed none.
void guardedProcessDoubleReplacing (AEffect* effect, double** /*inputs*/, double** outputs, int sampleFrames)
{
    auto* g = find (effect);

    if (g == nullptr || sampleFrames < 0 || ! enter (*g, channelsChanging))
    {
        clearOutputs (effect, outputs, sampleFrames);
        return;
    }

    auto** channels = ownChannelsFor (*g, sampleFrames);

    if (! g->suspended.load (std::memory_order_acquire) && channels != nullptr)
        g->processReplacing (effect, nullptr, channels, sampleFrames);

    clearOutputs (effect, outputs, sampleFrames);
    leave (*g);
}

bool isEmptySysex (const VstEvent* e) noexcept
{
    if (e == nullptr || e->type != kVstSysExType)
        return false;

    const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*> (e);
    return sysex->dumpBytes <= 0 || sysex->sysexDump == nullptr;
}

// Hands the events to the client without the empty system exclusive ones, a part at a time
// from a list on the stack: the client adds each call's events to the block's input.
VstIntPtr processEventsWithout (Guard& g, AEffect* effect, int index, VstIntPtr value, VstEvents* events, float opt)
{
    constexpr int part = 64;
    alignas (VstEvents) unsigned char storage[sizeof (VstEvents) + part * sizeof (VstEvent*)];
    auto* list = reinterpret_cast<VstEvents*> (storage);
    std::memset (storage, 0, sizeof (storage));

    VstIntPtr result = 0;
    int count = 0;

    auto send = [&]
    {
        list->numEvents = count;
        result = g.dispatcher (effect, effProcessEvents, index, value, list, opt);
        count = 0;
    };

    for (int i = 0; i < events->numEvents; ++i)
    {
        if (isEmptySysex (events->events[i]))
            continue;

        list->events[count++] = events->events[i];

        if (count == part)
            send();
    }

    if (count > 0)
        send();

    return result;
}

VstIntPtr guardedDispatcher (AEffect* effect, int opcode, int index, VstIntPtr value, void* const ptr, float opt)
{
    auto* g = find (effect);

    if (g == nullptr)
        return 0;

    if (opcode == effMainsChanged)
    {
        // Blocks stop reaching the client before it frees what they use, and start again
        // only once the resume has prepared it.
        const Switch change (*g, mainsChanging);

        if (value == 0)
            g->suspended.store (true, std::memory_order_release);
        else
            prepareOwnChannels (*g, effect);

        const auto result = g->dispatcher (effect, opcode, index, value, ptr, opt);

        if (value != 0)
            g->suspended.store (false, std::memory_order_release);

        return result;
    }

    if (opcode == effSetBlockSize)
    {
        // Hosts announce a new size while resumed too, when their buffer size changes.
        const Switch change (*g, channelsChanging);
        g->announced = (int) std::clamp<VstIntPtr> (value, 0, 1 << 24);
        prepareOwnChannels (*g, effect);
        return g->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    if (opcode == effProcessEvents && ptr == nullptr)
        return 0;

    if (opcode == effProcessEvents)
    {
        // An event list during a suspend or resume is dropped: the resume starts the client
        // with an empty list anyway.
        if (! enter (*g, mainsChanging))
            return 0;

        auto* events = static_cast<VstEvents*> (ptr);
        VstIntPtr result = 0;
        bool filtered = false;

        for (int i = 0; i < events->numEvents && ! filtered; ++i)
            filtered = isEmptySysex (events->events[i]);

        if (filtered)
            result = processEventsWithout (*g, effect, index, value, events, opt);
        else
            result = g->dispatcher (effect, opcode, index, value, ptr, opt);

        leave (*g);
        return result;
    }

    if (opcode == effClose)
    {
        // The client deletes the effect: the guard is free for the next one.
        const auto dispatcher = g->dispatcher;
        g->suspended.store (false);
        g->effect.store (nullptr, std::memory_order_release);
        return dispatcher (effect, opcode, index, value, ptr, opt);
    }

    return g->dispatcher (effect, opcode, index, value, ptr, opt);
}
} // namespace

// The one symbol hosts look up by name, declared so that its definition has a prototype.
extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback audioMaster);

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback audioMaster)
{
    auto* effect = tunehiveJuceVstEntry (audioMaster);

    if (effect == nullptr)
        return nullptr;

    Guard* g = nullptr;

    try
    {
        g = take (effect);
    }
    catch (...)
    {
        // Without a guard the effect still works as the client made it.
        return effect;
    }

    g->dispatcher = effect->dispatcher;
    g->processReplacing = effect->processReplacing;
    g->suspended.store (false);

    effect->dispatcher = guardedDispatcher;
    effect->processReplacing = guardedProcessReplacing;
    if (effect->processDoubleReplacing != nullptr)
        effect->processDoubleReplacing = guardedProcessDoubleReplacing;

    return effect;
}
