// The plug-in's exported entry. JUCE's VST2 client is compiled with its own entry renamed
// (see CMakeLists.txt); this one calls it and puts a thin guard around the effect's process
// and dispatcher callbacks, because calls careless hosts make would crash the whole host
// inside the client:
//   - processReplacing after effMainsChanged(0): the client writes into a channel array
//     that the suspend freed. While suspended, a block clears the outputs and sends nothing.
//   - a system exclusive event of no bytes or without data: the client reads its first byte
//     before it checks the length. Such an event is dropped.
//   - effProcessEvents with no list at all: the client reads it. It is ignored.
//   - effMainsChanged from another thread while a block runs: the suspend frees what the
//     block is using. The suspending thread waits until the block has left the client, and a
//     block that starts meanwhile renders nothing; the audio thread itself never waits.
// Only built into the plug-in file, never into the shared code the tests link.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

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
    AEffectProcessDoubleProc processDoubleReplacing = nullptr;
    std::atomic<bool> suspended { false };
    // Calls of the audio thread (blocks, event lists) inside the client right now.
    std::atomic<int> inside { 0 };
    // A suspend or resume is under way: calls of the audio thread stay out of the client.
    std::atomic<bool> switching { false };
    // One suspend or resume at a time, should two threads of the host make them.
    std::atomic_flag switchTaken = ATOMIC_FLAG_INIT;
    Guard* next = nullptr;
};

// The audio thread's side: marks the call inside the client, unless a suspend or resume is
// under way. Both marks are sequentially consistent: a switch that starts after this mark
// sees it and waits, and one that started before it is seen here.
bool enter (Guard& g) noexcept
{
    g.inside.fetch_add (1);

    if (g.switching.load())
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

// The suspending or resuming thread's side: keeps new calls of the audio thread out and waits
// until those already inside the client have left it. Blocks are short, so the wait is too.
struct Switch
{
    explicit Switch (Guard& guard) noexcept : g (guard)
    {
        while (g.switchTaken.test_and_set (std::memory_order_acquire))
            std::this_thread::yield();

        g.switching.store (true);

        while (g.inside.load() != 0)
            std::this_thread::yield();
    }

    ~Switch()
    {
        g.switching.store (false, std::memory_order_release);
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

    if (g == nullptr || ! enter (*g))
    {
        clearOutputs (effect, outputs, sampleFrames);
        return;
    }

    if (g->suspended.load (std::memory_order_acquire))
        clearOutputs (effect, outputs, sampleFrames);
    else
        g->processReplacing (effect, inputs, outputs, sampleFrames);

    leave (*g);
}

void guardedProcessDoubleReplacing (AEffect* effect, double** inputs, double** outputs, int sampleFrames)
{
    auto* g = find (effect);

    if (g == nullptr || ! enter (*g))
    {
        clearOutputs (effect, outputs, sampleFrames);
        return;
    }

    if (g->suspended.load (std::memory_order_acquire) || g->processDoubleReplacing == nullptr)
        clearOutputs (effect, outputs, sampleFrames);
    else
        g->processDoubleReplacing (effect, inputs, outputs, sampleFrames);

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
        const Switch change (*g);

        if (value == 0)
            g->suspended.store (true, std::memory_order_release);

        const auto result = g->dispatcher (effect, opcode, index, value, ptr, opt);

        if (value != 0)
            g->suspended.store (false, std::memory_order_release);

        return result;
    }

    if (opcode == effProcessEvents && ptr == nullptr)
        return 0;

    if (opcode == effProcessEvents)
    {
        // An event list during a suspend or resume is dropped: the resume starts the client
        // with an empty list anyway.
        if (! enter (*g))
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
    g->processDoubleReplacing = effect->processDoubleReplacing;
    g->suspended.store (false);

    effect->dispatcher = guardedDispatcher;
    effect->processReplacing = guardedProcessReplacing;
    if (effect->processDoubleReplacing != nullptr)
        effect->processDoubleReplacing = guardedProcessDoubleReplacing;

    return effect;
}
