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
//     store drops what starts or changes a sound, never what ends one, and while the host has
//     the effect suspended it keeps only what ends or holds a sound.
//   - effMainsChanged from another thread while a block runs: the suspend frees what the
//     block is using. Blocks stay out of the client while a suspend or resume is asked for and
//     until it is made, which happens only once no block is inside. The thread asking waits
//     a little for that, never for itself (a call from inside a block or from inside the
//     change, through the host's callbacks) and never without bound (a host may hold a lock
//     of its own around the call that a block inside the client waits for in a callback);
//     what it cannot make, a thread of the guard's own makes as soon as it can, answering
//     the client's calls to the host itself. The audio thread itself never waits, and never
//     makes a suspend or resume: a new block size it announces sets the size only.
//   - the library unloaded, or the process ending, while a call is still inside: what the
//     call may use is not freed.
// Only built into the plug-in file, never into the shared code the tests link.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <thread>

extern "C" AEffect* tunehiveJuceVstEntry (audioMasterCallback audioMaster);

namespace
{
// The longest piece of a block rendered into the guard's own channels.
constexpr int ownChannelLength = 16384;
// Events kept for the client between blocks, and the bytes of their system exclusive data. A
// full store makes room by dropping what starts or changes a sound, never what ends one: once
// it has dropped all it may, at most one key-off per channel and key and one all-notes-off and
// all-sound-off per channel are left, so an event that ends a sound always finds room.
constexpr int storeCapacity = 4096;
static_assert (storeCapacity > 16 * 128 + 16 * 2, "the store must hold every event it never drops");
constexpr int sysexCapacity = 1 << 16;

// An event of the host's, copied. Those of a block the client never saw are carried: handed
// on at the first sample of the next block it renders.
struct StoredEvent
{
    union
    {
        VstEvent event;
        VstMidiEvent midi;
        VstMidiSysexEvent sysex;
    };
    int sysexOffset;
    bool carried;
    // Kept for the block being rendered, and handed to the client with one of its pieces.
    bool inBlock;
    bool handed;
    // Picked by the store to go when it makes room.
    bool drop;
};

// What an event does to the sounds, as the store sees it when it makes room: it drops the
// kinds in this order, and never one that ends a sound.
enum class EventRole : unsigned char
{
    ends,      // a key-off (or a key-on of velocity 0), an all-notes-off or all-sound-off
    changes,   // anything else: controllers, pitch bend, pressure, programs, system exclusive
    endedOn,   // a key-on whose own key-off follows it in the store
    heldOn     // a key-on whose key is still held
};

// Touched by the calls of the audio thread only (event lists and blocks), and made with the
// guard.
struct EventStore
{
    std::unique_ptr<StoredEvent[]> events { new StoredEvent[storeCapacity] };
    int count = 0;
    std::unique_ptr<char[]> sysexBytes { new char[sysexCapacity] };
    int sysexUsed = 0;
    // A VstEvents list of storeCapacity pointers, handed to the client.
    std::unique_ptr<VstEvent*[]> listStorage { new VstEvent*[sizeof (VstEvents) / sizeof (VstEvent*) + storeCapacity] };
    // Room for making room: the role of each event, and per channel and key (and per channel
    // for the two controllers that end every sound) what was seen of it.
    std::unique_ptr<EventRole[]> roles { new EventRole[storeCapacity] };
    std::unique_ptr<bool[]> seen { new bool[16 * 128 + 16 * 2] };

    VstEvents* list() noexcept { return reinterpret_cast<VstEvents*> (listStorage.get()); }

    // The store's MIDI message parts of an event; a status of 0 for system exclusive.
    static int status (const StoredEvent& e) noexcept { return e.event.type == kVstMidiType ? (unsigned char) e.midi.midiData[0] : 0; }
    static int data1 (const StoredEvent& e) noexcept { return (unsigned char) e.midi.midiData[1] & 0x7F; }
    static int data2 (const StoredEvent& e) noexcept { return (unsigned char) e.midi.midiData[2] & 0x7F; }
    static bool isKeyOn (const StoredEvent& e) noexcept { return (status (e) & 0xF0) == 0x90 && data2 (e) > 0; }
    static bool isKeyOff (const StoredEvent& e) noexcept
    {
        return (status (e) & 0xF0) == 0x80 || ((status (e) & 0xF0) == 0x90 && data2 (e) == 0);
    }
    static bool endsChannel (const StoredEvent& e) noexcept
    {
        return (status (e) & 0xF0) == 0xB0 && (data1 (e) == 120 || data1 (e) == 123);
    }
    static int keySlot (const StoredEvent& e) noexcept { return (status (e) & 0x0F) * 128 + data1 (e); }
    static int channelSlot (const StoredEvent& e) noexcept { return 16 * 128 + (status (e) & 0x0F) * 2 + (data1 (e) == 123 ? 1 : 0); }

    // The host's events, kept in their order. While the host has the effect suspended, what
    // neither ends nor holds a sound is not kept for its resume.
    void add (const VstEvents& in, bool suspended) noexcept
    {
        for (int i = 0; i < in.numEvents; ++i)
        {
            const auto* e = in.events[i];

            if (e == nullptr || (e->type != kVstMidiType && e->type != kVstSysExType))
                continue;

            if (count == storeCapacity)
                makeRoom (storeCapacity / 4, suspended);

            auto& stored = events[(size_t) count];
            stored.carried = false;
            stored.inBlock = false;
            stored.handed = false;
            stored.drop = false;
            stored.sysexOffset = 0;

            if (e->type == kVstMidiType)
            {
                std::memcpy (&stored.midi, e, sizeof (VstMidiEvent));
            }
            else
            {
                // The client reads no other kind.
                const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*> (e);

                if (sysex->dumpBytes <= 0 || sysex->sysexDump == nullptr || sysex->dumpBytes > sysexCapacity - sysexUsed)
                    continue;

                std::memcpy (&stored.sysex, sysex, sizeof (VstMidiSysexEvent));
                std::memcpy (sysexBytes.get() + sysexUsed, sysex->sysexDump, (size_t) sysex->dumpBytes);
                stored.sysexOffset = sysexUsed;
                sysexUsed += (int) sysex->dumpBytes;
            }

            ++count;
        }

        if (suspended)
            makeRoom (0, true);
    }

    // Drops, oldest first, what changes a sound, then key-ons together with their own later
    // key-offs, then key-ons still held, until `room` events are free; with `onlyWhatLasts`,
    // everything but what ends a sound and the key-ons still held. A key-off that repeats an
    // earlier one of its channel and key with no key-on of that key between ends nothing
    // (the client takes a key-off for the key whatever its channel), and neither does an
    // all-notes-off or all-sound-off that repeats one of its channel with no key-on of that
    // channel between: they go too. Nothing else that ends a sound is ever dropped.
    void makeRoom (int room, bool onlyWhatLasts) noexcept
    {
        auto* keys = seen.get();
        constexpr int slots = 16 * 128 + 16 * 2;

        // Which key-ons have a key-off of their own after them: found from the back.
        std::fill (keys, keys + slots, false);
        for (int i = count; --i >= 0;)
        {
            auto& e = events[(size_t) i];
            e.drop = false;

            if (isKeyOff (e))
            {
                keys[keySlot (e)] = true;
                roles[(size_t) i] = EventRole::ends;
            }
            else if (isKeyOn (e))
                roles[(size_t) i] = keys[keySlot (e)] ? EventRole::endedOn : EventRole::heldOn;
            else
                roles[(size_t) i] = endsChannel (e) ? EventRole::ends : EventRole::changes;
        }

        int free = storeCapacity - count;

        for (auto role : { EventRole::changes, EventRole::endedOn, EventRole::heldOn })
        {
            const bool all = onlyWhatLasts && role != EventRole::heldOn;

            for (int i = 0; i < count && (all || free < room); ++i)
            {
                if (roles[(size_t) i] == role)
                {
                    events[(size_t) i].drop = true;
                    ++free;
                }
            }
        }

        // What ends nothing any more once the rest has gone.
        std::fill (keys, keys + slots, false);
        for (int i = 0; i < count; ++i)
        {
            auto& e = events[(size_t) i];

            if (e.drop)
                continue;

            if (isKeyOn (e))
            {
                for (int channel = 0; channel < 16; ++channel)
                    keys[channel * 128 + data1 (e)] = false;
                keys[16 * 128 + (status (e) & 0x0F) * 2] = false;
                keys[16 * 128 + (status (e) & 0x0F) * 2 + 1] = false;
            }
            else if (roles[(size_t) i] == EventRole::ends)
            {
                const int slot = isKeyOff (e) ? keySlot (e) : channelSlot (e);
                e.drop = keys[slot];
                keys[slot] = true;
            }
        }

        removeDropped();
    }

    // Takes the events picked to go out of the store, keeping the order of the rest.
    void removeDropped() noexcept
    {
        int kept = 0;
        int bytes = 0;

        for (int i = 0; i < count; ++i)
        {
            auto& e = events[(size_t) i];

            if (e.drop)
                continue;

            if (e.event.type == kVstSysExType)
            {
                std::memmove (sysexBytes.get() + bytes, sysexBytes.get() + e.sysexOffset, (size_t) e.sysex.dumpBytes);
                e.sysexOffset = bytes;
                bytes += (int) e.sysex.dumpBytes;
            }

            if (kept != i)
                events[(size_t) kept] = e;
            ++kept;
        }

        count = kept;
        sysexUsed = bytes;
    }

    // The client never saw the block these came with.
    void carry() noexcept
    {
        for (int i = 0; i < count; ++i)
            events[(size_t) i].carried = true;
    }

    // The events kept up to now go to the block being rendered.
    void beginBlock() noexcept
    {
        for (int i = 0; i < count; ++i)
            events[(size_t) i].inBlock = true;
    }

    // The list of the block's events that fall into the piece [start, start + length) of it,
    // at offsets from the piece's start: carried ones at the first piece's first sample, and
    // everything left over in the last piece. Events added meanwhile (by a call from inside
    // one of the host's callbacks) wait for the next block.
    VstEvents* piece (int start, int length, bool last) noexcept
    {
        auto* l = list();
        l->numEvents = 0;

        for (int i = 0; i < count; ++i)
        {
            auto& e = events[(size_t) i];
            const bool inPiece = e.carried || last || e.event.deltaFrames < start + length;

            if (! e.inBlock || e.handed || ! inPiece)
                continue;

            e.handed = true;
            e.event.deltaFrames = e.carried ? 0 : std::max (0, e.event.deltaFrames - start);
            if (e.event.type == kVstSysExType)
                e.sysex.sysexDump = sysexBytes.get() + e.sysexOffset;

            l->events[l->numEvents++] = &e.event;
        }

        return l;
    }

    // The events handed to the client go once it has taken them (it copies them).
    void removeHanded() noexcept
    {
        for (int i = 0; i < count; ++i)
            events[(size_t) i].drop = events[(size_t) i].handed;

        removeDropped();
    }

    void clear() noexcept
    {
        count = 0;
        sysexUsed = 0;
    }
};

// One effect's guard: the client's own callbacks, the host's, and the state by which changes
// (suspend, resume, block size) and the audio thread keep out of each other's way.
struct Guard
{
    std::atomic<AEffect*> effect { nullptr };
    AEffectDispatcherProc dispatcher = nullptr;
    AEffectProcessProc processReplacing = nullptr;
    audioMasterCallback hostCallback = nullptr;
    int numOutputs = 0;

    // Blocks inside the client right now, and the thread of the one inside (whose calls from
    // the host's callbacks must not wait for it).
    std::atomic<int> blocks { 0 };
    std::atomic<std::thread::id> blockThread { std::thread::id() };

    // Suspends and resumes asked for and made: blocks stay out of the client while the two
    // differ. What was asked since the last one made, and the host's last word.
    std::atomic<unsigned> mainsAsked { 0 };
    std::atomic<unsigned> mainsMade { 0 };
    std::atomic<bool> suspendAsked { false };
    std::atomic<bool> resumeAsked { false };
    std::atomic<bool> resumeWanted { false };
    // Made: blocks render nothing meanwhile.
    std::atomic<bool> suspended { false };
    // The host's last word is a suspend: what it sends meanwhile is kept only where it ends or
    // holds a sound.
    std::atomic<bool> hostSuspended { false };
    // From effClose on, blocks render nothing.
    std::atomic<bool> closing { false };

    // Block sizes announced and the last one, and how many of them the client was told.
    std::atomic<unsigned> sizesAnnounced { 0 };
    std::atomic<VstIntPtr> announced { 0 };
    std::atomic<unsigned> sizesTold { 0 };

    // Held by the one thread making changes, and its id.
    std::mutex changing;
    std::atomic<std::thread::id> changeThread { std::thread::id() };

    // Distinct channels of the guard's own for the client where the host's output pointers
    // are NULL or repeated, or of double precision. Made with the guard.
    std::unique_ptr<float[]> ownSamples;
    std::unique_ptr<float*[]> ownChannels;

    EventStore store;

    // Where the piece being rendered starts in the host's block, and the time handed to the
    // client for it. Audio thread only.
    int pieceOffset = 0;
    VstTimeInfo pieceTime {};
    // The host's position at the start of its last block, and its pace in quarter notes per
    // sample since the one before (0 where unknown): a host that gives the position in quarter
    // notes but not its tempo moves the pieces of a block on at that pace. Audio thread only.
    bool startSeen = false;
    bool lastStartValid = false;
    double lastStartSamples = 0.0;
    double lastStartPpq = 0.0;
    double ppqPerSample = 0.0;

    // The time the host answered at the start of a block, once per block.
    void noteBlockStart (const VstTimeInfo& t) noexcept
    {
        if (startSeen)
            return;

        startSeen = true;
        const bool ppq = (t.flags & kVstPpqPosValid) != 0;
        const double samples = t.samplePos - lastStartSamples;
        const double beats = t.ppqPos - lastStartPpq;
        ppqPerSample = ppq && lastStartValid && samples > 0.0 && beats >= 0.0 ? beats / samples : 0.0;
        lastStartValid = ppq;
        lastStartSamples = t.samplePos;
        lastStartPpq = t.ppqPos;
    }

    Guard* next = nullptr;

    bool open() const noexcept
    {
        return mainsAsked.load() == mainsMade.load() && ! suspended.load (std::memory_order_acquire)
               && ! closing.load (std::memory_order_acquire);
    }

    bool workLeft() const noexcept { return mainsAsked.load() != mainsMade.load() || sizesAnnounced.load() != sizesTold.load(); }
};

// What a guard taken for an effect still being made holds in its place.
AEffect beingMade {};

using Clock = std::chrono::steady_clock;

// Makes what was asked, with `changing` held: a new block size always; a suspend or resume only
// where `mains` lets it, while no block is inside the client (new ones stay out meanwhile) and
// before `until`. False where a suspend or resume is left.
bool makeChanges (Guard& g, bool mains, Clock::time_point until)
{
    auto* effect = g.effect.load (std::memory_order_acquire);

    if (effect == nullptr || effect == &beingMade)
        return true;

    g.changeThread.store (std::this_thread::get_id());
    bool made = true;

    for (;;)
    {
        // A new block size changes nothing a block uses: the client only keeps it for its
        // next resume.
        if (const auto sizes = g.sizesAnnounced.load(); sizes != g.sizesTold.load())
        {
            g.sizesTold.store (sizes);
            g.dispatcher (effect, effSetBlockSize, 0, g.announced.load(), nullptr, 0.0f);
            continue;
        }

        const auto asked = g.mainsAsked.load();

        if (asked == g.mainsMade.load())
            break;

        if (! mains || g.blocks.load() != 0 || Clock::now() >= until)
        {
            made = false;
            break;
        }

        // A call from inside the client's suspend or resume (through the host's callbacks)
        // asks again: the loop makes that next. A suspend asked for is made first, and then a
        // resume wherever the host's last word is one: a resume asked after a suspend may have
        // been taken by an earlier round, while the client was busy with an earlier suspend.
        const bool suspend = g.suspendAsked.exchange (false);
        const bool resume = g.resumeAsked.exchange (false);

        if (suspend)
        {
            g.suspended.store (true, std::memory_order_release);
            g.dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        }

        if ((resume || suspend) && g.resumeWanted.load())
        {
            g.dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
            g.suspended.store (false, std::memory_order_release);
        }

        g.mainsMade.store (asked);
    }

    g.changeThread.store (std::thread::id());
    return made;
}

// Set on the guard's own thread, whose calls to the host the guard answers itself.
thread_local bool onGuardsThread = false;

// The guard's own thread: makes the changes the host's threads could not, as soon as no block
// is inside the client.
struct ChangeMaker
{
    sem_t wake {};
    std::atomic<bool> started { false };
    std::atomic<bool> stop { false };
    std::atomic<bool> finished { false };
    std::thread thread;

    void post() noexcept
    {
        if (started.load (std::memory_order_acquire))
            sem_post (&wake);
    }
};

// Calls into the guard (the host's, and the client's to the host) inside it right now, and
// whether the library is going. A host may still call the effect while the library goes (its
// audio thread, at the process's exit): from then on calls touch nothing, and what the calls
// already inside may use stays allocated where they do not leave within unloadWait. Plain
// atomics, so that they outlive the guard list.
std::atomic<int> callsInside { 0 };
std::atomic<bool> unloading { false };
constexpr auto unloadWait = std::chrono::milliseconds (250);

// Counts a call while it is inside; `refused` where the library is going.
struct CallInside
{
    const bool refused;

    CallInside() noexcept : refused ((callsInside.fetch_add (1), unloading.load())) {}
    ~CallInside() { callsInside.fetch_sub (1); }

    CallInside (const CallInside&) = delete;
    CallInside& operator= (const CallInside&) = delete;
};

// Every guard ever made, newest first. A closed effect's guard is taken again by the next
// effect, so the list is as long as the most effects open at once; the audio thread reads it
// without a lock and it is only freed when the library is unloaded.
struct GuardList
{
    std::atomic<Guard*> head { nullptr };
    ChangeMaker maker;
    std::mutex starting;

    ~GuardList()
    {
        unloading.store (true);

        // The guard's thread ends at its next turn; it never waits for the host, only for a
        // block to leave, and then no longer than the calls inside are waited for.
        const auto until = Clock::now() + unloadWait;
        bool left = true;

        if (maker.started.load())
        {
            maker.stop.store (true);
            sem_post (&maker.wake);

            while (! maker.finished.load() && Clock::now() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            if (maker.finished.load())
            {
                maker.thread.join();
                sem_destroy (&maker.wake);
            }
            else
            {
                maker.thread.detach();
                left = false;
            }
        }

        while (callsInside.load() != 0 && Clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (! left || callsInside.load() != 0)
            return;

        for (auto* g = head.load(); g != nullptr;)
        {
            auto* next = g->next;
            delete g;
            g = next;
        }
    }

    void run()
    {
        onGuardsThread = true;

        for (;;)
        {
            while (sem_wait (&maker.wake) != 0 && errno == EINTR)
            {
            }

            for (bool left = true; left && ! maker.stop.load();)
            {
                left = false;

                for (auto* g = head.load (std::memory_order_acquire); g != nullptr; g = g->next)
                {
                    if (g->effect.load (std::memory_order_acquire) == nullptr || ! g->workLeft())
                        continue;

                    const std::lock_guard<std::mutex> lock (g->changing);
                    left = ! makeChanges (*g, true, Clock::time_point::max()) || left;
                }

                // A block is still inside the client: it leaves within its own length.
                if (left)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            if (maker.stop.load())
            {
                maker.finished.store (true);
                return;
            }
        }
    }

    // Off the audio thread, with the first effect.
    void startMaker() noexcept
    {
        const std::lock_guard<std::mutex> lock (starting);

        if (maker.started.load() || sem_init (&maker.wake, 0, 0) != 0)
            return;

        try
        {
            maker.thread = std::thread ([this] { run(); });
            maker.started.store (true, std::memory_order_release);
        }
        catch (...)
        {
            // Without it, a change a host's thread could not make waits for the next call
            // that asks for one.
            sem_destroy (&maker.wake);
        }
    }
};

GuardList guards;

// How long a host's thread waits for a block inside the client before it leaves the change
// to the guard's own thread: a block inside may be waiting for a lock the host holds around
// its call.
constexpr auto blockWait = std::chrono::milliseconds (20);

// After something was asked: made here and now where this thread may wait for the blocks
// inside, else left to the guard's own thread. A new block size waits for nothing and makes
// nothing else: the thread announcing it may be the audio thread, which must never run the
// client's suspend or resume.
void settle (Guard& g, bool mains)
{
    const auto self = std::this_thread::get_id();

    // Inside the client's suspend or resume: the loop making it makes this next.
    if (g.changeThread.load() == self)
        return;

    // Inside a block: it cannot leave while this thread waits.
    if (g.blockThread.load() == self || ! g.changing.try_lock())
    {
        guards.maker.post();
        return;
    }

    // The wait is bounded whatever the load: what cannot be made before its end, the guard's
    // thread makes.
    const auto until = Clock::now() + blockWait;
    while (mains && g.mainsAsked.load() != g.mainsMade.load() && g.blocks.load() != 0 && Clock::now() < until)
        std::this_thread::yield();

    makeChanges (g, mains, until);
    g.changing.unlock();

    if (g.workLeft())
        guards.maker.post();
}

Guard* find (AEffect* effect) noexcept
{
    if (effect == nullptr)
        return nullptr;

    for (auto* g = guards.head.load (std::memory_order_acquire); g != nullptr; g = g->next)
        if (g->effect.load (std::memory_order_acquire) == effect)
            return g;

    return nullptr;
}

// Off the audio thread; a free guard is taken again.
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

// True where the client would take a channel of its own: an output pointer is NULL or the
// same as an earlier one.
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

// The time of the piece being rendered, where a block is handed over in pieces: the host
// answers with the time of the block's start. A host that gives no tempo moves the piece's
// place in quarter notes on at the pace of its last block; where that is not known either, the
// piece claims no place in quarter notes.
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
    // host.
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

        const std::lock_guard<std::mutex> lock (g->changing);
        g->suspendAsked.store (false);
        g->resumeAsked.store (false);
        g->resumeWanted.store (false);
        g->hostSuspended.store (false);
        g->mainsMade.store (g->mainsAsked.load());
        g->sizesTold.store (g->sizesAnnounced.load());
        const auto result = g->dispatcher (effect, opcode, index, value, ptr, opt);
        g->store.clear();
        g->effect.store (nullptr, std::memory_order_release);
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
