// The plug-in's exported entry. JUCE's VST2 client is compiled with its own entry renamed
// (see CMakeLists.txt); this one calls it and puts a thin guard around the effect's process
// and dispatcher callbacks, because calls careless hosts make would crash the whole host
// inside the client:
//   - processReplacing after effMainsChanged(0): the client writes into a channel array
//     that the suspend freed. While suspended, a block clears the outputs and sends nothing.
//   - a system exclusive event of no bytes or without data: the client reads its first byte
//     before it checks the length. Such an event is dropped.
//   - effProcessEvents with no list at all: the client reads it. It is ignored.
// Only built into the plug-in file, never into the shared code the tests link.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <atomic>
#include <cstring>

extern "C" AEffect* tunehiveJuceVstEntry (audioMasterCallback audioMaster);

namespace
{
// One effect's guard: the client's own callbacks and whether the host has suspended it.
struct Guard
{
    std::atomic<AEffect*> effect { nullptr };
    AEffectDispatcherProc dispatcher = nullptr;
    AEffectProcessProc processReplacing = nullptr;
    AEffectProcessDoubleProc processDoubleReplacing = nullptr;
    std::atomic<bool> suspended { false };
    Guard* next = nullptr;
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

    if (g == nullptr || g->suspended.load (std::memory_order_acquire))
    {
        clearOutputs (effect, outputs, sampleFrames);
        return;
    }

    g->processReplacing (effect, inputs, outputs, sampleFrames);
}

void guardedProcessDoubleReplacing (AEffect* effect, double** inputs, double** outputs, int sampleFrames)
{
    auto* g = find (effect);

    if (g == nullptr || g->suspended.load (std::memory_order_acquire) || g->processDoubleReplacing == nullptr)
    {
        clearOutputs (effect, outputs, sampleFrames);
        return;
    }

    g->processDoubleReplacing (effect, inputs, outputs, sampleFrames);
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

    if (opcode == effMainsChanged && value == 0)
    {
        // Blocks stop reaching the client before it frees what they use.
        g->suspended.store (true, std::memory_order_release);
        return g->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    if (opcode == effMainsChanged)
    {
        const auto result = g->dispatcher (effect, opcode, index, value, ptr, opt);
        g->suspended.store (false, std::memory_order_release);
        return result;
    }

    if (opcode == effProcessEvents && ptr == nullptr)
        return 0;

    if (opcode == effProcessEvents)
    {
        auto* events = static_cast<VstEvents*> (ptr);

        for (int i = 0; i < events->numEvents; ++i)
            if (isEmptySysex (events->events[i]))
                return processEventsWithout (*g, effect, index, value, events, opt);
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
    g->processDoubleReplacing = effect->processDoubleReplacing;
    g->suspended.store (false);

    effect->dispatcher = guardedDispatcher;
    effect->processReplacing = guardedProcessReplacing;
    if (effect->processDoubleReplacing != nullptr)
        effect->processDoubleReplacing = guardedProcessDoubleReplacing;

    return effect;
}
