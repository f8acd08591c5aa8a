// The built plug-in file driven through its exported entry by a small host of the test's own,
// making the calls careless hosts make: NULL or shared output pointers with blocks longer than
// announced, blocks the plug-in cannot render as they come, a NULL event list, floods of events,
// a suspend or a new block size from another thread while blocks run, calls back into the
// effect from inside the host's callbacks, host locks around a suspend and around a close, an
// exit with a block inside, a time without a tempo, and the double-precision call. The host
// counts what the plug-in sends without allocating, so the allocation counter sees only the
// plug-in's own work on the audio thread.

#include "AllocationCounter.h"
#include "SequencingState.h"

#include <pluginterfaces/fst/fst.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using PluginEntry = AEffect* (*) (audioMasterCallback);

PluginEntry pluginEntry()
{
    // Opened once and kept, as hosts keep a plug-in's library between instances.
    static void* library = dlopen (TUNEHIVE_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    return library != nullptr ? reinterpret_cast<PluginEntry> (dlsym (library, "VSTPluginMain")) : nullptr;
}

// The MIDI the plug-in sends back: a fixed log, and per channel and key the note-ons still
// waiting for their note-off. Written from the plug-in's callback inside its blocks.
struct NoteLedger
{
    struct Event
    {
        int block, offset;
        unsigned char status, data1, data2;
        // The host's sample the event falls on.
        long long at = 0;

        bool operator== (const Event& o) const
        {
            return block == o.block && offset == o.offset && status == o.status && data1 == o.data1 && data2 == o.data2;
        }
    };

    std::array<std::atomic<int>, 16 * 128> sounding {};
    std::atomic<int> struck { 0 };
    std::array<Event, 4096> log {};
    std::atomic<int> logged { 0 };

    void add (const Event& e) noexcept
    {
        const int slot = logged.fetch_add (1);
        if (slot < (int) log.size())
            log[(size_t) slot] = e;

        const int type = e.status & 0xF0;
        auto& key = sounding[(size_t) ((e.status & 0x0F) * 128 + (e.data1 & 0x7F))];

        if (type == 0x90 && e.data2 > 0)
        {
            key.fetch_add (1);
            struck.fetch_add (1);
        }
        else if (type == 0x80 || type == 0x90)
        {
            // A note-off for a key not sounding ends nothing.
            int was = key.load();
            while (was > 0 && ! key.compare_exchange_weak (was, was - 1))
            {
            }
        }
    }

    // Keys struck that never got their own note-off (an all-notes-off does not count).
    int unended() const noexcept
    {
        int count = 0;
        for (auto& key : sounding)
            count += key.load();
        return count;
    }

    std::vector<Event> events() const { return { log.begin(), log.begin() + std::min (logged.load(), (int) log.size()) }; }

    // The plug-in sends its events block by block, each block's in the order of their offsets.
    bool inOrder() const
    {
        const auto all = events();
        return std::is_sorted (all.begin(), all.end(),
                               [] (const Event& a, const Event& b) { return a.block < b.block || (a.block == b.block && a.offset < b.offset); });
    }
};

enum class Outputs
{
    distinct,
    shared, // both output pointers one scratch buffer, as hosts do for outputs a track leaves unused
    none    // both output pointers NULL
};

struct EventList;

// One effect opened, sized and resumed the way hosts do it. Everything a block uses is made
// before the first block.
class EntryHost
{
public:
    // announced 0: the host neither announces a block size nor resumes the effect.
    EntryHost (int announced, int longestBlock, PluginEntry entry = pluginEntry())
    {
        if (entry == nullptr)
            return;

        current = this;
        effect = entry (&EntryHost::callback);
        if (effect == nullptr)
            return;

        for (auto& channel : channels)
            channel.assign ((size_t) std::max (announced, longestBlock), 1.0f);
        for (auto& channel : doubleChannels)
            channel.assign ((size_t) std::max (announced, longestBlock), 1.0);

        dispatch (effOpen);
        dispatch (effSetSampleRate, 0, 0, nullptr, 44100.0f);
        if (announced > 0)
        {
            dispatch (effSetBlockSize, 0, announced);
            dispatch (effMainsChanged, 0, 1);
        }
    }

    ~EntryHost() { close(); }

    void close()
    {
        if (effect != nullptr)
        {
            dispatch (effMainsChanged, 0, 0);
            dispatch (effClose);
            effect = nullptr;
        }
        current = nullptr;
    }

    EntryHost (const EntryHost&) = delete;
    EntryHost& operator= (const EntryHost&) = delete;

    bool loaded() const { return effect != nullptr && effect->numOutputs == 2; }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    // Hands the plug-in up to eight three-byte events at one offset of the next block.
    void send (std::initializer_list<std::array<unsigned char, 3>> messages, int offset = 0)
    {
        list.numEvents = 0;
        for (auto& m : messages)
        {
            auto& e = midi[(size_t) list.numEvents];
            std::memset (&e, 0, sizeof (e));
            e.type = kVstMidiType;
            e.byteSize = sizeof (VstMidiEvent);
            e.deltaFrames = offset;
            std::copy (m.begin(), m.end(), e.midiData);
            list.events[list.numEvents++] = reinterpret_cast<VstEvent*> (&e);
        }
        dispatch (effProcessEvents, 0, 0, &list);
    }

    // One block; returns whether every output the host handed over was left silent.
    bool block (int length, Outputs how)
    {
        for (auto& channel : channels)
            std::fill (channel.begin(), channel.begin() + std::max (0, length), 1.0f);

        float* pointers[2] = { channels[0].data(), channels[1].data() };
        if (how == Outputs::shared)
            pointers[1] = pointers[0];
        if (how == Outputs::none)
            pointers[0] = pointers[1] = nullptr;

        effect->processReplacing (effect, nullptr, pointers, length);
        advance (length);
        if (how == Outputs::none)
            return true;
        return silent (channels[0], length) && (how == Outputs::shared || silent (channels[1], length));
    }

    bool doubleBlock (int length, Outputs how = Outputs::distinct)
    {
        for (auto& channel : doubleChannels)
            std::fill (channel.begin(), channel.begin() + std::max (0, length), 1.0);

        double* pointers[2] = { doubleChannels[0].data(), doubleChannels[1].data() };
        if (how == Outputs::shared)
            pointers[1] = pointers[0];
        if (how == Outputs::none)
            pointers[0] = pointers[1] = nullptr;

        effect->processDoubleReplacing (effect, nullptr, pointers, length);
        advance (length);
        if (how == Outputs::none)
            return true;
        return silent (doubleChannels[0], length) && (how == Outputs::shared || silent (doubleChannels[1], length));
    }

    // Blocks of the announced length until one reaches the plug-in (it asks for the time in
    // each block it renders), then as many again as the plug-in needs to end what it struck.
    void blocksUntilRendered (int length)
    {
        const int before = timeAsked.load();
        while (timeAsked.load() == before)
            block (length, Outputs::distinct);
        for (int i = 0; i < 8; ++i)
            block (length, Outputs::distinct);
    }

    // A call the host makes back into the effect from inside one of its callbacks, once.
    void callBackInto (int whenAsked, int opcode, VstIntPtr value)
    {
        reentry.opcode = opcode;
        reentry.value = value;
        reentry.whenAsked.store (whenAsked);
    }

    AEffect* effect = nullptr;
    NoteLedger ledger;
    // Blocks in which the plug-in asked for the time, that is, the blocks it rendered.
    std::atomic<int> timeAsked { 0 };
    // A lock of the host's own, taken while it answers the time, where set, and how many
    // times a thread came to take it.
    std::mutex* timeLock = nullptr;
    std::atomic<int> timeWaiting { 0 };
    // The same, taken while it answers audioMasterWantMidi (which the client asks in its
    // resume).
    std::mutex* midiLock = nullptr;
    std::atomic<int> midiWaiting { 0 };
    // How often the effect said it wants MIDI, and how often it had when the plug-in last asked
    // for the time in a block it rendered.
    std::atomic<int> midiWanted { 0 };
    std::atomic<int> midiWantedAtRender { 0 };
    // What the time the host answers holds: its tempo and time signature unless set otherwise.
    int timeFlags = kVstTempoValid | kVstTimeSigValid;
    // The host's audio thread, where set, and the resumes the client made on it (it asks for
    // MIDI in each).
    std::atomic<std::thread::id> audioThread { std::thread::id() };
    std::atomic<int> changesOnAudioThread { 0 };

    // Hands the plug-in a list of any length, made beforehand.
    void send (const EventList& events);

private:
    template <typename Sample>
    static bool silent (const std::vector<Sample>& channel, int length)
    {
        return std::all_of (channel.begin(), channel.begin() + length, [] (Sample s) { return s == Sample (0); });
    }

    void advance (int length)
    {
        samplePosition.store (samplePosition.load() + length);
        blockIndex.fetch_add (1);
    }

    static VstIntPtr callback (AEffect*, int opcode, int, VstIntPtr, void* ptr, float)
    {
        // Each thread that asks for the time gets its own record.
        thread_local VstTimeInfo time;

        if (current != nullptr && current->reentry.whenAsked.load() == opcode)
        {
            current->reentry.whenAsked.store (-1);
            current->dispatch (current->reentry.opcode, 0, current->reentry.value);
        }

        switch (opcode)
        {
            case audioMasterVersion: return 2400;
            case audioMasterWantMidi:
            {
                if (current != nullptr)
                    current->midiWanted.fetch_add (1);
                if (current != nullptr && std::this_thread::get_id() == current->audioThread.load())
                    current->changesOnAudioThread.fetch_add (1);
                if (current != nullptr && current->midiLock != nullptr)
                {
                    current->midiWaiting.fetch_add (1);
                    const std::lock_guard<std::mutex> hostLock (*current->midiLock);
                }
                return 1;
            }
            case audioMasterGetSampleRate: return 44100;
            case audioMasterGetCurrentProcessLevel: return kVstProcessLevelRealtime;
            case audioMasterGetTime:
            {
                if (current == nullptr)
                    return 0;
                std::unique_lock<std::mutex> hostLock;
                if (current->timeLock != nullptr)
                {
                    current->timeWaiting.fetch_add (1);
                    hostLock = std::unique_lock<std::mutex> (*current->timeLock);
                }
                current->timeAsked.fetch_add (1);
                current->midiWantedAtRender.store (current->midiWanted.load());
                std::memset (&time, 0, sizeof (time));
                time.sampleRate = 44100.0;
                time.samplePos = current->samplePosition.load();
                time.tempo = 120.0;
                time.ppqPos = time.samplePos / time.sampleRate * time.tempo / 60.0;
                time.timeSigNumerator = 4;
                time.timeSigDenominator = 4;
                time.flags = current->timeFlags;
                return reinterpret_cast<VstIntPtr> (&time);
            }
            case audioMasterProcessEvents:
            {
                auto* events = static_cast<VstEvents*> (ptr);
                if (current == nullptr || events == nullptr)
                    return 0;
                for (int i = 0; i < events->numEvents; ++i)
                {
                    if (events->events[i] == nullptr || events->events[i]->type != kVstMidiType)
                        continue;
                    auto* m = reinterpret_cast<VstMidiEvent*> (events->events[i]);
                    current->ledger.add ({ current->blockIndex.load(), m->deltaFrames, (unsigned char) m->midiData[0],
                                           (unsigned char) m->midiData[1], (unsigned char) m->midiData[2],
                                           (long long) current->samplePosition.load() + m->deltaFrames });
                }
                return 1;
            }
            default: return 0;
        }
    }

    static inline EntryHost* current = nullptr;

    std::array<std::vector<float>, 2> channels;
    std::array<std::vector<double>, 2> doubleChannels;
public:
    std::atomic<double> samplePosition { 0.0 };
private:
    std::atomic<int> blockIndex { 0 };

    struct
    {
        std::atomic<int> whenAsked { -1 };
        int opcode = 0;
        VstIntPtr value = 0;
    } reentry;

    struct
    {
        int numEvents = 0;
        VstIntPtr reserved = 0;
        VstEvent* events[8] = {};
    } list;
    std::array<VstMidiEvent, 8> midi {};
};

constexpr std::array<unsigned char, 3> keyOn (unsigned char key) { return { 0x90, key, 100 }; }
constexpr std::array<unsigned char, 3> keyOff (unsigned char key) { return { 0x80, key, 0 }; }

// An event list of any length for one block, made before the block (its memory is the
// host's, not the plug-in's).
struct EventList
{
    void add (std::array<unsigned char, 3> message, int offset)
    {
        VstMidiEvent e;
        std::memset (&e, 0, sizeof (e));
        e.type = kVstMidiType;
        e.byteSize = sizeof (VstMidiEvent);
        e.deltaFrames = offset;
        std::copy (message.begin(), message.end(), e.midiData);
        midi.push_back (e);
    }

    // Once every event is added, before the list is sent.
    void seal()
    {
        pointers.assign (2 + midi.size(), nullptr);
        auto* l = list();
        l->numEvents = (int) midi.size();
        for (size_t i = 0; i < midi.size(); ++i)
            l->events[i] = reinterpret_cast<VstEvent*> (&midi[i]);
    }

    VstEvents* list() const { return reinterpret_cast<VstEvents*> (const_cast<VstEvent**> (pointers.data())); }

    std::vector<VstMidiEvent> midi;
    std::vector<VstEvent*> pointers;
};

void EntryHost::send (const EventList& events) { dispatch (effProcessEvents, 0, 0, events.list()); }

// Blocks of a length against output pointers of an arrangement, in a host that announced a
// block size at its resume and perhaps another one while resumed (as hosts do when their
// buffer size changes). A block far longer than any channel of the plug-in's own plays too.
struct BlockCase
{
    const char* name;
    int announced;
    int announcedWhileResumed; // 0: none
    int length;
};

const BlockCase blockCases[] = {
    { "announced", 512, 0, 512 },
    { "twiceAndOneMore", 512, 0, 1025 },
    { "eightTimes", 512, 0, 4096 },
    { "announcedWhileResumed", 512, 4096, 4096 },
    { "pastAnyChannelOfTheEntry", 512, 0, 1 << 23 },
};

const char* name (Outputs o)
{
    return o == Outputs::distinct ? "distinct" : o == Outputs::shared ? "shared" : "none";
}

void PrintTo (const BlockCase& c, std::ostream* out) { *out << c.name; }
void PrintTo (Outputs o, std::ostream* out) { *out << name (o); }

class EntryBlocks : public ::testing::TestWithParam<std::tuple<BlockCase, Outputs>>
{
};

TEST_P (EntryBlocks, NoCrashNoAllocationEveryNoteEnded)
{
    const auto& [c, how] = GetParam();
    EntryHost host (c.announced, c.length);
    ASSERT_TRUE (host.loaded());

    if (c.announcedWhileResumed > 0)
        host.dispatch (effSetBlockSize, 0, c.announcedWhileResumed);

    bool silent = true;
    std::size_t allocations = 0;
    int struckInLongBlocks = 0;
    {
        testsupport::ScopedAllocationCounter counter;

        host.send ({ keyOn (60) });
        silent = host.block (c.length, how) && silent;
        silent = host.block (c.length, how) && silent;
        host.send ({ keyOff (60), keyOn (64) });
        silent = host.block (c.length, how) && silent;
        host.send ({ keyOff (64) });
        silent = host.block (c.length, how) && silent;
        silent = host.block (c.length, how) && silent;
        struckInLongBlocks = host.ledger.struck.load();

        // Blocks of the announced length carry on whatever a longer block left, and play.
        const int announced = c.announcedWhileResumed > 0 ? c.announcedWhileResumed : c.announced;
        host.send ({ keyOn (67) });
        silent = host.block (announced, how) && silent;
        silent = host.block (announced, how) && silent;
        host.send ({ keyOff (67) });
        for (int i = 0; i < 3; ++i)
            silent = host.block (announced, how) && silent;

        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (silent) << "the outputs stay silent";
    EXPECT_GT (struckInLongBlocks, 0) << "the keys played chords";
    EXPECT_GT (host.ledger.struck.load(), struckInLongBlocks) << "the blocks after them play";
    EXPECT_EQ (host.ledger.unended(), 0) << "every note the plug-in struck has its own note-off";
}

INSTANTIATE_TEST_SUITE_P (LengthsAndPointers, EntryBlocks,
                          ::testing::Combine (::testing::ValuesIn (blockCases),
                                              ::testing::Values (Outputs::distinct, Outputs::shared, Outputs::none)),
                          [] (const auto& p)
                          {
                              return std::string (std::get<0> (p.param).name) + "_" + name (std::get<1> (p.param));
                          });

// A block of a negative length, whatever the output pointers, renders nothing; its keys reach
// the next block.
TEST (Entry, NegativeBlockLengthRendersNothing)
{
    for (auto how : { Outputs::distinct, Outputs::shared, Outputs::none })
    {
        SCOPED_TRACE (name (how));
        EntryHost host (512, 512);
        ASSERT_TRUE (host.loaded());

        host.send ({ keyOn (60) });
        EXPECT_TRUE (host.block (-1, how));
        EXPECT_EQ (host.ledger.struck.load(), 0);

        host.block (512, how);
        host.send ({ keyOff (60) });
        host.block (512, how);
        host.block (512, how);

        EXPECT_GT (host.ledger.struck.load(), 0);
        EXPECT_EQ (host.ledger.unended(), 0);
    }
}

TEST (Entry, NullEventListIsIgnored)
{
    EntryHost host (512, 512);
    ASSERT_TRUE (host.loaded());

    EXPECT_EQ (host.dispatch (effProcessEvents, 0, 0, nullptr), 0);

    host.send ({ keyOn (60) });
    host.block (512, Outputs::distinct);
    host.send ({ keyOff (60) });
    host.block (512, Outputs::distinct);
    host.block (512, Outputs::distinct);

    EXPECT_GT (host.ledger.struck.load(), 0);
    EXPECT_EQ (host.ledger.unended(), 0);
}

// One thread suspends and resumes the effect every half millisecond, now and then announcing
// another block size while resumed; the audio thread meanwhile sends keys and runs blocks, its
// output pointers NULL every other block, with no lock between the two.
TEST (Entry, SuspendStormFromAnotherThreadWhileBlocksRun)
{
    constexpr int longest = 2048;
    EntryHost host (256, longest);
    ASSERT_TRUE (host.loaded());

    std::atomic<bool> stop { false };
    std::atomic<std::size_t> audioAllocations { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        testsupport::ScopedAllocationCounter counter;

        for (int b = 0; ! stop.load(); ++b)
        {
            const auto key = (unsigned char) (48 + (b / 2) % 24);
            if (b % 2 == 0)
                host.send ({ keyOn (key) });
            else
                host.send ({ keyOff (key) });

            host.block (256, b % 4 < 2 ? Outputs::none : Outputs::distinct);
            blocks.fetch_add (1);
        }

        audioAllocations.store (counter.count());
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
    {
        host.dispatch (effMainsChanged, 0, 0);
        std::this_thread::sleep_for (std::chrono::microseconds (500));
        if (i % 7 == 0)
            host.dispatch (effSetBlockSize, 0, i % 2 == 0 ? 256 : 1024);
        host.dispatch (effMainsChanged, 0, 1);
        if (i % 5 == 0)
            host.dispatch (effSetBlockSize, 0, 512);
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    stop.store (true);
    audio.join();

    // Resumed: every key let go, then blocks until the plug-in is quiet.
    for (unsigned char key = 48; key < 72; ++key)
    {
        host.send ({ keyOff (key) });
        host.block (256, Outputs::distinct);
    }
    for (int i = 0; i < 8; ++i)
        host.block (256, Outputs::distinct);

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (host.ledger.struck.load(), 0);
    EXPECT_EQ (host.ledger.unended(), 0);
    EXPECT_EQ (audioAllocations.load(), 0u);
}

// A host that asks for 64-bit processing and calls processDoubleReplacing gets the chords
// processReplacing gives, and silent outputs.
TEST (Entry, DoubleReplacingRendersAsSingle)
{
    auto play = [] (bool doublePrecision, bool& silent)
    {
        EntryHost host (512, 512);
        if (! host.loaded())
            return std::vector<NoteLedger::Event>();

        silent = true;
        auto block = [&]
        {
            silent = (doublePrecision ? host.doubleBlock (512) : host.block (512, Outputs::distinct)) && silent;
        };

        if (doublePrecision)
        {
            host.dispatch (effMainsChanged, 0, 0);
            host.dispatch (effSetProcessPrecision, 0, kVstProcessPrecision64);
            host.dispatch (effMainsChanged, 0, 1);
            if (host.effect->processDoubleReplacing == nullptr)
                return std::vector<NoteLedger::Event>();
        }

        host.send ({ keyOn (60) });
        block();
        block();
        host.send ({ keyOff (60), keyOn (67) });
        block();
        host.send ({ keyOff (67) });
        block();
        block();
        EXPECT_EQ (host.ledger.unended(), 0);
        return host.ledger.events();
    };

    bool singleSilent = false, doubleSilent = false;
    const auto single = play (false, singleSilent);
    const auto twice = play (true, doubleSilent);

    ASSERT_FALSE (single.empty());
    EXPECT_TRUE (singleSilent);
    EXPECT_TRUE (doubleSilent);
    EXPECT_TRUE (single == twice) << single.size() << " events in single precision, " << twice.size() << " in double";
}

// Runs a host's calls on a thread of their own. A call that never returns cannot be stopped:
// the test reports it and ends the process, rather than hang the run.
void runsToTheEnd (const char* what, const std::function<void()>& calls)
{
    std::promise<void> finished;
    auto done = finished.get_future();
    std::thread host ([&] { calls(); finished.set_value(); });

    if (done.wait_for (std::chrono::minutes (2)) != std::future_status::ready)
    {
        std::fprintf (stderr, "%s: a call into the plug-in never returned\n", what);
        std::fflush (stderr);
        std::_Exit (1);
    }

    host.join();
}

// Blocks the plug-in cannot hand to its client as they come: longer than its own channels
// with NULL or shared outputs, in double precision as long, or of a negative length. The
// key struck late in such a block and let go early in the next must still start before it
// ends, and the next blocks carry on.
enum class LeftOut
{
    longerThanChannels,
    negativeLength,
    doublePastChannels
};

const char* name (LeftOut l)
{
    return l == LeftOut::longerThanChannels ? "longerThanChannels" : l == LeftOut::negativeLength ? "negativeLength" : "doublePastChannels";
}

void PrintTo (LeftOut l, std::ostream* out) { *out << name (l); }

class EntryLeftOutBlocks : public ::testing::TestWithParam<std::tuple<LeftOut, Outputs>>
{
};

TEST_P (EntryLeftOutBlocks, KeysKeepTheirOrderAndEveryNoteEnds)
{
    // Plain variables: clang lets no lambda take a structured binding.
    const LeftOut kind = std::get<0> (GetParam());
    const Outputs how = std::get<1> (GetParam());
    constexpr int announced = 512;
    constexpr int longBlock = 20000;
    EntryHost host (announced, longBlock);
    ASSERT_TRUE (host.loaded());

    if (kind == LeftOut::doublePastChannels)
    {
        host.dispatch (effMainsChanged, 0, 0);
        host.dispatch (effSetProcessPrecision, 0, kVstProcessPrecision64);
        host.dispatch (effMainsChanged, 0, 1);
        ASSERT_NE (host.effect->processDoubleReplacing, nullptr);
    }

    auto leftOutBlock = [&]
    {
        if (kind == LeftOut::negativeLength)
            host.block (-1, how);
        else if (kind == LeftOut::longerThanChannels)
            host.block (longBlock, how);
        else
            host.doubleBlock (longBlock, how);
    };
    auto block = [&]
    {
        if (kind == LeftOut::doublePastChannels)
            host.doubleBlock (announced, how);
        else
            host.block (announced, how);
    };

    std::size_t allocations = 0;
    {
        testsupport::ScopedAllocationCounter counter;

        for (unsigned char key : { (unsigned char) 60, (unsigned char) 64, (unsigned char) 67 })
        {
            host.send ({ keyOn (key) }, kind == LeftOut::negativeLength ? 300 : 15000);
            leftOutBlock();
            host.send ({ keyOff (key) }, 100);
            block();
            block();
        }
        for (int i = 0; i < 4; ++i)
            block();

        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (host.ledger.struck.load(), 0) << "the keys played chords";
    EXPECT_TRUE (host.ledger.inOrder());
    EXPECT_EQ (host.ledger.unended(), 0) << "every note the plug-in struck has its own note-off";
}

INSTANTIATE_TEST_SUITE_P (KindsAndPointers, EntryLeftOutBlocks,
                          ::testing::Combine (::testing::Values (LeftOut::longerThanChannels, LeftOut::negativeLength, LeftOut::doublePastChannels),
                                              ::testing::Values (Outputs::shared, Outputs::none)),
                          [] (const auto& p)
                          {
                              return std::string (name (std::get<0> (p.param))) + "_" + name (std::get<1> (p.param));
                          });

// More events than the plug-in keeps for its client: one block of thousands of controllers, or
// of thousands of short key pairs, with the key-offs of ten held keys last; or a key pair and a
// controller in every block sent to a suspended effect for 1,500 blocks (a key struck before
// the suspend let go during it, and one struck during it let go after the resume). A full store makes room with what starts or
// changes a sound, never with what ends one, and a suspended effect keeps only what ends or
// holds a sound for its resume. The same two ways, at the head of a list of 4,200 events or
// sent to a suspended effect: an all-notes-off or all-sound-off on channel 1 before and after a
// key of channel 2 (the plug-in ends its chord on either, of any channel); and a sustain pedal
// let go and a pitch bend back at the centre after a block that pressed and moved them, with a
// program change before a key: the last pedal and bend values and the program reach the output.
enum class Flood
{
    controllersThenKeyOffs,
    keyPairsThenKeyOffs,
    keyPairsWhileSuspended,
    allNotesOffInALongList,
    allNotesOffWhileSuspended,
    allSoundOffInALongList,
    allSoundOffWhileSuspended,
    pedalAndBendInALongList,
    pedalAndBendWhileSuspended
};

const char* name (Flood f)
{
    switch (f)
    {
        case Flood::controllersThenKeyOffs: return "controllersThenKeyOffs";
        case Flood::keyPairsThenKeyOffs: return "keyPairsThenKeyOffs";
        case Flood::keyPairsWhileSuspended: return "keyPairsWhileSuspended";
        case Flood::allNotesOffInALongList: return "allNotesOffInALongList";
        case Flood::allNotesOffWhileSuspended: return "allNotesOffWhileSuspended";
        case Flood::allSoundOffInALongList: return "allSoundOffInALongList";
        case Flood::allSoundOffWhileSuspended: return "allSoundOffWhileSuspended";
        case Flood::pedalAndBendInALongList: return "pedalAndBendInALongList";
        case Flood::pedalAndBendWhileSuspended: return "pedalAndBendWhileSuspended";
    }
    return "";
}

bool whileSuspended (Flood f)
{
    return f == Flood::keyPairsWhileSuspended || f == Flood::allNotesOffWhileSuspended || f == Flood::allSoundOffWhileSuspended
           || f == Flood::pedalAndBendWhileSuspended;
}

// The controller of a panic row, or 0.
unsigned char panicController (Flood f)
{
    return f == Flood::allNotesOffInALongList || f == Flood::allNotesOffWhileSuspended   ? 123
           : f == Flood::allSoundOffInALongList || f == Flood::allSoundOffWhileSuspended ? 120
                                                                                         : 0;
}

bool pedalAndBend (Flood f) { return f == Flood::pedalAndBendInALongList || f == Flood::pedalAndBendWhileSuspended; }

void PrintTo (Flood f, std::ostream* out) { *out << name (f); }

class EntryFloodedStore : public ::testing::TestWithParam<Flood>
{
};

TEST_P (EntryFloodedStore, NoKeyOffIsLostAndEveryNoteEnds)
{
    const Flood flood = GetParam();
    EntryHost host (512, 512);
    ASSERT_TRUE (host.loaded());

    // Every list is made before the blocks, so that the counter sees only the plug-in's work.
    EventList strike;
    std::vector<EventList> lists;
    EventList release;
    const auto panic = panicController (flood);

    if (panic != 0 || pedalAndBend (flood))
    {
        // One list, with 4,200 controllers after it where the store is to be full.
        auto& list = lists.emplace_back();
        if (panic != 0)
        {
            list.add ({ 0xB0, panic, 0 }, 0);
            list.add ({ 0x91, 60, 100 }, 1);
            list.add ({ 0xB0, panic, 0 }, 2);
        }
        else
        {
            strike.add ({ 0xB0, 64, 127 }, 0);
            strike.add ({ 0xE0, 0, 0x60 }, 0);
            list.add ({ 0xB0, 64, 0 }, 0);
            list.add ({ 0xE0, 0, 0x40 }, 0);
            list.add ({ 0xC0, 5, 0 }, 1);
            list.add (keyOn (64), 1);
            release.add (keyOff (64), 0);
        }
        for (int i = 0; ! whileSuspended (flood) && i < 4200; ++i)
            list.add ({ 0xB0, 1, (unsigned char) (i % 100) }, 10 + i * 500 / 4200);
    }
    else if (flood != Flood::keyPairsWhileSuspended)
    {
        for (unsigned char key = 60; key < 70; ++key)
            strike.add (keyOn (key), 10);

        // Either way 5,990 events: controllers and pitch bends, or key-ons and then their
        // key-offs.
        auto& flooded = lists.emplace_back();
        for (int i = 0; i < 2995; ++i)
        {
            if (flood == Flood::controllersThenKeyOffs)
            {
                flooded.add ({ 0xB0, 1, (unsigned char) (i % 100) }, i * 500 / 2995);
                flooded.add ({ 0xE0, 0, (unsigned char) (i % 128) }, i * 500 / 2995);
            }
            else
            {
                flooded.add (keyOn ((unsigned char) (24 + i % 24)), i * 250 / 2995);
            }
        }
        for (int i = 0; flood == Flood::keyPairsThenKeyOffs && i < 2995; ++i)
            flooded.add (keyOff ((unsigned char) (24 + i % 24)), 250 + i * 250 / 2995);
        for (unsigned char key = 60; key < 70; ++key)
            flooded.add (keyOff (key), 511);
    }
    else
    {
        strike.add (keyOn (60), 10);

        for (int b = 0; b < 1500; ++b)
        {
            auto& list = lists.emplace_back();
            const auto key = (unsigned char) (48 + b % 12);
            list.add (keyOn (key), 100);
            list.add ({ 0xB0, 1, (unsigned char) (b % 100) }, 200);
            list.add (keyOff (key), 300);
            if (b == 1200)
                list.add (keyOn (72), 400);
            if (b == 1300)
                list.add (keyOff (60), 400);
        }
    }

    strike.seal();
    for (auto& list : lists)
        list.seal();

    if (flood == Flood::keyPairsWhileSuspended)
        release.add (keyOff (72), 0);
    release.seal();

    std::size_t allocations = 0;
    int struckAfterTheResume = 0;
    {
        testsupport::ScopedAllocationCounter counter;

        host.send (strike);
        host.block (512, Outputs::distinct);
        host.block (512, Outputs::distinct);

        if (! whileSuspended (flood))
        {
            host.send (lists.front());
            for (int i = 0; i < 8; ++i)
                host.block (512, Outputs::distinct);
            host.send (release);
            for (int i = 0; i < 8; ++i)
                host.block (512, Outputs::distinct);
        }
        else
        {
            allocations += counter.count();
            host.dispatch (effMainsChanged, 0, 0);
            const auto resumed = counter.count();

            for (auto& list : lists)
            {
                host.send (list);
                host.block (512, Outputs::distinct);
            }

            allocations += counter.count() - resumed;
            const int struckBeforeTheResume = host.ledger.struck.load();
            host.dispatch (effMainsChanged, 0, 1);
            const auto afterResume = counter.count();

            for (int i = 0; i < 4; ++i)
                host.block (512, Outputs::distinct);
            struckAfterTheResume = host.ledger.struck.load() - struckBeforeTheResume;
            host.send (release);
            for (int i = 0; i < 8; ++i)
                host.block (512, Outputs::distinct);

            allocations += counter.count() - afterResume;
        }

        if (! whileSuspended (flood))
            allocations = counter.count();
    }

    if (pedalAndBend (flood))
    {
        // The last pedal and bend values of channel 1, and the program, at the output.
        int pedal = -1, bend = -1;
        bool program = false;
        for (const auto& e : host.ledger.events())
        {
            if (e.status == 0xB0 && e.data1 == 64)
                pedal = e.data2;
            if (e.status == 0xE0)
                bend = e.data1 | (e.data2 << 7);
            program = program || (e.status == 0xC0 && e.data1 == 5);
        }
        EXPECT_EQ (pedal, 0) << "the pedal is up";
        EXPECT_EQ (bend, 8192) << "the bend is at the centre";
        EXPECT_TRUE (program) << "the program change before the key that played";
    }

    EXPECT_EQ (allocations, 0u);
    // A key and the panic after it, handed over together at the resume, strike nothing.
    if (panic == 0 || ! whileSuspended (flood))
    {
        EXPECT_GT (host.ledger.struck.load(), 0) << "the keys played chords";
    }
    if (flood == Flood::keyPairsWhileSuspended)
    {
        EXPECT_GT (struckAfterTheResume, 0) << "the key still held at the resume plays";
    }
    EXPECT_EQ (host.ledger.unended(), 0) << "every note the plug-in struck has its own note-off";
}

INSTANTIATE_TEST_SUITE_P (Floods, EntryFloodedStore,
                          ::testing::Values (Flood::controllersThenKeyOffs, Flood::keyPairsThenKeyOffs, Flood::keyPairsWhileSuspended,
                                             Flood::allNotesOffInALongList, Flood::allNotesOffWhileSuspended,
                                             Flood::allSoundOffInALongList, Flood::allSoundOffWhileSuspended,
                                             Flood::pedalAndBendInALongList, Flood::pedalAndBendWhileSuspended),
                          [] (const auto& p) { return std::string (name (p.param)); });

// A host whose callbacks call back into the effect: a suspend, a resume or a new block size
// asked for while the plug-in asks for the time or sends its events inside a block, or while
// it asks for MIDI inside a resume. Each call returns, and the effect plays on afterwards.
struct Reentry
{
    const char* name;
    int opcode;
    VstIntPtr value;
};

const Reentry reentries[] = {
    { "suspend", effMainsChanged, 0 },
    { "resume", effMainsChanged, 1 },
    { "blockSize", effSetBlockSize, 1024 },
};

struct AskedFrom
{
    const char* name;
    int callback;
    bool inResume;
};

const AskedFrom askedFrom[] = {
    { "timeInBlock", audioMasterGetTime, false },
    { "eventsInBlock", audioMasterProcessEvents, false },
    { "midiInResume", audioMasterWantMidi, true },
};

class EntryReentrantCalls : public ::testing::TestWithParam<std::tuple<Reentry, AskedFrom>>
{
};

void PrintTo (const Reentry& r, std::ostream* out) { *out << r.name; }
void PrintTo (const AskedFrom& a, std::ostream* out) { *out << a.name; }

TEST_P (EntryReentrantCalls, ReturnAndPlayOn)
{
    const Reentry call = std::get<0> (GetParam());
    const AskedFrom from = std::get<1> (GetParam());
    EntryHost host (512, 512);
    ASSERT_TRUE (host.loaded());

    runsToTheEnd (call.name, [&]
    {
        if (from.inResume)
        {
            host.dispatch (effMainsChanged, 0, 0);
            host.callBackInto (from.callback, call.opcode, call.value);
            host.dispatch (effMainsChanged, 0, 1);
        }
        else
        {
            host.callBackInto (from.callback, call.opcode, call.value);
            host.send ({ keyOn (60) });
            for (int i = 0; i < 4; ++i)
                host.block (512, Outputs::distinct);
            host.send ({ keyOff (60) });
            host.block (512, Outputs::distinct);
        }

        // Whatever the call inside left, the host resumes and plays.
        host.dispatch (effMainsChanged, 0, 0);
        host.dispatch (effMainsChanged, 0, 1);
        host.send ({ keyOn (64) });
        host.blocksUntilRendered (512);
        host.send ({ keyOff (64) });
        host.blocksUntilRendered (512);
    });

    EXPECT_GT (host.ledger.struck.load(), 0);
    EXPECT_EQ (host.ledger.unended(), 0);
}

INSTANTIATE_TEST_SUITE_P (CallsAndCallbacks, EntryReentrantCalls,
                          ::testing::Combine (::testing::ValuesIn (reentries), ::testing::ValuesIn (askedFrom)),
                          [] (const auto& p)
                          {
                              return std::string (std::get<0> (p.param).name) + "_" + std::get<1> (p.param).name;
                          });

// A host that holds a lock of its own around each suspend and resume and takes the same lock
// to answer the time, while its audio thread runs blocks: neither thread waits for ever.
TEST (Entry, HostLockAroundSuspendAndTimeDoesNotDeadlock)
{
    EntryHost host (256, 256);
    ASSERT_TRUE (host.loaded());

    std::mutex hostLock;
    host.timeLock = &hostLock;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    runsToTheEnd ("host lock", [&]
    {
        std::thread audio ([&]
        {
            for (int b = 0; ! stop.load(); ++b)
            {
                const auto key = (unsigned char) (48 + (b / 2) % 24);
                if (b % 2 == 0)
                    host.send ({ keyOn (key) }, 200);
                else
                    host.send ({ keyOff (key) }, 10);
                host.block (256, Outputs::distinct);
                blocks.fetch_add (1);
            }
        });

        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        while (std::chrono::steady_clock::now() < end)
        {
            {
                const std::lock_guard<std::mutex> lock (hostLock);
                host.dispatch (effMainsChanged, 0, 0);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (300));
            {
                const std::lock_guard<std::mutex> lock (hostLock);
                host.dispatch (effMainsChanged, 0, 1);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }

        stop.store (true);
        audio.join();

        // Every key let go after the last resume.
        for (unsigned char key = 48; key < 72; ++key)
            host.send ({ keyOff (key) });
        host.blocksUntilRendered (256);
    });

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (host.ledger.struck.load(), 0);
    EXPECT_EQ (host.ledger.unended(), 0);
}

// Blocks back to back, each with its event list (a key struck late in one block and let go
// early in the next), while another thread announces block sizes: no block is kept out for
// it, every note ends in order, and every announcement returns.
TEST (Entry, BlockSizeAnnouncedWhileBlocksRun)
{
    constexpr int blockCount = 4000;
    EntryHost host (512, 512);
    ASSERT_TRUE (host.loaded());

    std::atomic<bool> stop { false };
    std::atomic<int> announcements { 0 };
    std::size_t audioAllocations = 0;

    runsToTheEnd ("block sizes", [&]
    {
        std::thread sizes ([&]
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                host.dispatch (effSetBlockSize, 0, i % 2 == 0 ? 512 : 1024);
                announcements.fetch_add (1);
            }
        });

        {
            testsupport::ScopedAllocationCounter counter;

            for (int b = 0; b < blockCount; ++b)
            {
                const auto key = (unsigned char) (48 + (b / 2) % 24);
                if (b % 2 == 0)
                    host.send ({ keyOn (key) }, 400);
                else
                    host.send ({ keyOff (key) }, 10);
                host.block (512, b % 4 < 2 ? Outputs::none : Outputs::distinct);
            }

            audioAllocations = counter.count();
        }

        stop.store (true);
        sizes.join();
        for (int i = 0; i < 4; ++i)
            host.block (512, Outputs::distinct);
    });

    EXPECT_GT (announcements.load(), 0);
    EXPECT_EQ (host.timeAsked.load(), blockCount + 4) << "every block reached the plug-in";
    EXPECT_EQ (audioAllocations, 0u);
    EXPECT_GT (host.ledger.struck.load(), 0);
    EXPECT_TRUE (host.ledger.inOrder());
    EXPECT_EQ (host.ledger.unended(), 0);
}

// A suspend and resume left to the guard's thread: a block stays inside the client (the host
// holds the lock it answers the time under) past the host's wait for it. The audio thread then
// makes `afterTheBlock`'s calls.
void leaveAChangeToTheGuardsThread (EntryHost& host, const std::function<void()>& afterTheBlock = {})
{
    std::mutex hostLock;
    host.timeLock = &hostLock;
    hostLock.lock();
    const int waiting = host.timeWaiting.load();

    std::thread audio ([&]
    {
        host.audioThread.store (std::this_thread::get_id());
        // Inside the client until the host lets go of its lock.
        host.block (512, Outputs::distinct);
        if (afterTheBlock)
            afterTheBlock();
    });

    while (host.timeWaiting.load() == waiting)
        std::this_thread::yield();

    // The block is inside: both are left to the guard's thread.
    host.dispatch (effMainsChanged, 0, 0);
    host.dispatch (effMainsChanged, 0, 1);
    hostLock.unlock();
    audio.join();
    host.audioThread.store (std::thread::id());
    host.timeLock = nullptr;
}

// While a suspend and resume wait for the guard's thread (a block stayed inside the client
// past the host's wait for it), the audio thread announces its block size between blocks: that
// sets the size only, and the audio thread never runs the client's suspend or resume (which
// allocate, and call the host).
TEST (Entry, BlockSizeFromTheAudioThreadMakesNoSuspendNorResume)
{
    EntryHost host (512, 512);
    ASSERT_TRUE (host.loaded());

    std::size_t allocations = 0;

    runsToTheEnd ("block size from the audio thread", [&]
    {
        for (int round = 0; round < 10; ++round)
        {
            leaveAChangeToTheGuardsThread (host, [&]
            {
                testsupport::ScopedAllocationCounter counter;
                host.dispatch (effSetBlockSize, 0, round % 2 == 0 ? 1024 : 512);
                allocations += counter.count();
            });

            // The guard's thread makes them; then blocks reach the plug-in again.
            host.blocksUntilRendered (512);
        }
    });

    EXPECT_EQ (host.changesOnAudioThread.load(), 0) << "resumes the client made on the audio thread";
    EXPECT_EQ (allocations, 0u);
}

// A resume left to the guard's thread (a block stayed inside the client past the host's wait)
// still tells the host that the effect wants MIDI, before the first block the plug-in renders
// after it: a host that arms its MIDI input at each resume holds the keys back until then.
TEST (Entry, AResumeLeftToTheGuardsThreadSaysItWantsMidi)
{
    EntryHost host (512, 512);
    ASSERT_TRUE (host.loaded());

    runsToTheEnd ("resume left to the guard's thread", [&]
    {
        for (int round = 0; round < 10; ++round)
        {
            const int heard = host.midiWanted.load();
            leaveAChangeToTheGuardsThread (host);

            const int rendered = host.timeAsked.load();
            while (host.timeAsked.load() == rendered)
                host.block (512, Outputs::distinct);

            EXPECT_GT (host.midiWantedAtRender.load(), heard) << "round " << round;
        }
    });
}

// A host that holds a lock of its own around effClose and takes the same lock when the client
// asks for MIDI (in its resume), while the suspend and resume it asked for are left to the
// guard's thread (a block stayed inside the client past the host's wait): the close returns.
TEST (Entry, CloseUnderAHostLockWhileAChangeWaitsReturns)
{
    EntryHost host (512, 512);
    ASSERT_TRUE (host.loaded());

    std::mutex timeGate;
    std::mutex hostLock;
    host.timeLock = &timeGate;
    host.midiLock = &hostLock;

    runsToTheEnd ("close under a host lock", [&]
    {
        timeGate.lock();
        std::atomic<bool> stop { false };
        std::thread audio ([&]
        {
            while (! stop.load())
                host.block (512, Outputs::distinct);
        });

        while (host.timeWaiting.load() == 0)
            std::this_thread::yield();

        host.dispatch (effMainsChanged, 0, 0);
        host.dispatch (effMainsChanged, 0, 1);

        // The block leaves and the guard's thread makes the change: it either asks the host for
        // MIDI (and so waits for the lock held here), or has made the change without it, and
        // blocks reach the plug-in again.
        const int rendered = host.timeAsked.load();
        const std::lock_guard<std::mutex> lock (hostLock);
        timeGate.unlock();

        while (host.midiWaiting.load() == 0 && host.timeAsked.load() < rendered + 2)
            std::this_thread::yield();

        stop.store (true);
        audio.join();
        host.dispatch (effClose);
        host.effect = nullptr;
    });
}

// The process ends (its exit handlers free what the library holds) while its audio thread has
// a block inside the plug-in: the block, let go only afterwards, uses nothing freed
// (AddressSanitizer sees such a use).
void exitWhileABlockIsInside()
{
    static std::mutex hostLock;
    static std::thread audio;
    static std::atomic<bool> stop { false };
    static EntryHost* host = nullptr;

    hostLock.lock();
    // Registered before the library is loaded, so it runs after the library's own exit
    // handlers.
    std::atexit ([]
    {
        stop.store (true);
        hostLock.unlock();
        audio.join();
    });

    // Never deleted: the process ends with the effect open, as a host that exits does.
    host = new EntryHost (512, 512);
    if (! host->loaded())
        std::_Exit (2);
    host->timeLock = &hostLock;

    audio = std::thread ([]
    {
        while (! stop.load())
            host->block (512, Outputs::distinct);
    });

    while (host->timeWaiting.load() == 0)
        std::this_thread::yield();

    std::exit (0);
}

TEST (EntryDeathTest, ExitWhileABlockIsInsideFreesNothingItUses)
{
#if defined(__SANITIZE_THREAD__)
    // At such an exit JUCE's static destructors also destroy the lock of its timer thread,
    // which nothing stopped, while that thread still takes it; ThreadSanitizer reports that in
    // the child. What the guard frees is AddressSanitizer's to check.
    GTEST_SKIP() << "the exit of a process with an effect open races JUCE's own timer thread";
#endif
    // A fresh process, in which the library is loaded only after the exit handler above.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (exitWhileABlockIsInside(), ::testing::ExitedWithCode (0), "");
}

// The threads of the process waiting on a futex in the plug-in file's own data: its guard's
// thread, waiting for work (the file's other threads wait on what they allocated).
std::vector<pid_t> threadsWaitingIn (void* library)
{
    Dl_info file {};
    dladdr (dlsym (library, "VSTPluginMain"), &file);
    std::vector<pid_t> found;

    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* task = readdir (tasks))
        {
            if (task->d_name[0] == '.')
                continue;

            std::ifstream call (std::string ("/proc/self/task/") + task->d_name + "/syscall");
            long number = -1;
            unsigned long address = 0;
            call >> number >> std::hex >> address;

            Dl_info at {};
            if (number == SYS_futex && dladdr (reinterpret_cast<void*> (address), &at) != 0 && at.dli_fbase == file.dli_fbase)
                found.push_back ((pid_t) std::atoi (task->d_name));
        }
        closedir (tasks);
    }

    return found;
}

// A thread held where it stands, as a loaded machine leaves a thread unscheduled: it waits in
// a signal handler until it is let go.
sem_t heldThreadIn, heldThreadGate;

void holdThread (int)
{
    const int saved = errno;
    sem_post (&heldThreadIn);
    while (sem_wait (&heldThreadGate) != 0)
    {
    }
    errno = saved;
}

void holdGuardsThread (void* library)
{
    std::vector<pid_t> waiting;
    while ((waiting = threadsWaitingIn (library)).size() != 1)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    syscall (SYS_tgkill, getpid(), waiting.front(), SIGUSR2);
    while (sem_wait (&heldThreadIn) != 0)
    {
    }
}

// The plug-in file loaded and unloaded again and again, as a host does between projects, with
// its guard's thread in each state it can be in when the last effect closes and the file goes:
// started and waiting, just started, making a suspend and resume left to it, or not running
// for a while (held) across the close, the unload and the next load, with or without a change
// waiting for it. The held thread is let go while the file is loaded again, and that load's
// effect must still play, its own changes left to its guard's thread made.
enum class GuardThread
{
    waiting,
    justStarted,
    makingAChange,
    held,
    heldWithAChange
};

const char* name (GuardThread t)
{
    return t == GuardThread::waiting         ? "waiting"
           : t == GuardThread::justStarted   ? "justStarted"
           : t == GuardThread::makingAChange ? "makingAChange"
           : t == GuardThread::held          ? "held"
                                             : "heldWithAChange";
}

void PrintTo (GuardThread t, std::ostream* out) { *out << name (t); }

void loadAndUnloadTheFile (GuardThread state)
{
    // A hang ends the process, which fails the row.
    alarm (60);
    sem_init (&heldThreadIn, 0, 0);
    sem_init (&heldThreadGate, 0, 0);
    struct sigaction hold {};
    hold.sa_handler = holdThread;
    sigaction (SIGUSR2, &hold, nullptr);

    const bool held = state == GuardThread::held || state == GuardThread::heldWithAChange;

    for (int cycle = 0; cycle < 8; ++cycle)
    {
        void* library = dlopen (TUNEHIVE_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            std::_Exit (2);

        // Each project on a thread of its own that ends before the unload, as a host's do: the
        // plug-in's thread-local objects with destructors hold the file until their thread ends.
        std::thread project ([&]
        {
            EntryHost host (512, 512, reinterpret_cast<PluginEntry> (dlsym (library, "VSTPluginMain")));
            if (! host.loaded())
                std::_Exit (3);

            auto playAKey = [&]
            {
                host.send ({ keyOn (60) });
                host.blocksUntilRendered (512);
                host.send ({ keyOff (60) });
                host.blocksUntilRendered (512);
                if (host.ledger.struck.load() == 0 || host.ledger.unended() != 0)
                    std::_Exit (4);
            };

            if (held && cycle == 0)
            {
                holdGuardsThread (library);
                if (state == GuardThread::heldWithAChange)
                    leaveAChangeToTheGuardsThread (host);
            }
            else if (held || state == GuardThread::makingAChange)
            {
                if (held && cycle == 1)
                    sem_post (&heldThreadGate);
                leaveAChangeToTheGuardsThread (host);
                if (held)
                    playAKey();
            }
            else if (state == GuardThread::waiting)
            {
                playAKey();
                while (threadsWaitingIn (library).size() != 1)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
        project.join();

        dlclose (library);
    }

    // Every effect closed and every thread let go: nothing keeps the file loaded.
    std::_Exit (dlopen (TUNEHIVE_PLUGIN_FILE, RTLD_NOW | RTLD_NOLOAD) != nullptr ? 5 : 0);
}

class EntryUnload : public ::testing::TestWithParam<GuardThread>
{
};

TEST_P (EntryUnload, NeverHangsAndNoThreadOutlivesTheFile)
{
    // A fresh process, which loads the file only here.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (loadAndUnloadTheFile (GetParam()), ::testing::ExitedWithCode (0), "");
}

INSTANTIATE_TEST_SUITE_P (GuardThreadStates, EntryUnload,
                          ::testing::Values (GuardThread::waiting, GuardThread::justStarted, GuardThread::makingAChange,
                                             GuardThread::held, GuardThread::heldWithAChange),
                          [] (const auto& p) { return std::string (name (p.param)); });

// A host whose time holds the position in quarter notes but not the tempo, its transport
// playing: blocks of 40,000 samples with NULL outputs, rendered in pieces, play the notes that
// 512-sample blocks play, at the same samples, and end them all. (Only the pace of the host's
// beats over its last block tells where a piece lies; the first block plays that.)
TEST (Entry, PiecesWithoutATempoPlayAsShortBlocks)
{
    struct Note
    {
        long long at;
        unsigned char status, key, velocity;
        bool operator== (const Note& o) const { return at == o.at && status == o.status && key == o.key && velocity == o.velocity; }
    };

    auto play = [] (int length)
    {
        std::vector<Note> notes;
        EntryHost host (512, length);
        if (! host.loaded())
            return notes;

        void* own = nullptr;
        const auto size = host.dispatch (effGetChunk, 0, 0, &own);
        auto state = sequencingState (own, (std::size_t) std::max<VstIntPtr> (0, size));
        EXPECT_FALSE (state.empty());
        host.dispatch (effSetChunk, 0, (VstIntPtr) state.size(), state.data());

        // The first block is of the announced length: it tells the pace of the host's beats.
        constexpr int total = 512 + 8 * 40000;
        host.timeFlags = kVstPpqPosValid | kVstTimeSigValid | kVstTransportPlaying;
        for (int done = 0; done < total;)
        {
            const int next = done == 0 ? 512 : length;
            host.block (next, Outputs::none);
            done += next;
        }

        // The transport stops: the plug-in ends what it struck.
        host.timeFlags = kVstPpqPosValid | kVstTimeSigValid;
        for (int i = 0; i < 4; ++i)
            host.block (512, Outputs::none);

        EXPECT_EQ (host.ledger.unended(), 0) << "blocks of " << length;
        for (const auto& e : host.ledger.events())
            if ((e.status & 0xE0) == 0x80 && e.at < total)
                notes.push_back ({ e.at, e.status, e.data1, e.data2 });
        return notes;
    };

    const auto pieces = play (40000);
    const auto blocks = play (512);

    // The same notes in the same order, none struck again at a piece's start. Inside the first
    // long block the plug-in's clock, which counts its own samples between the positions it is
    // told, has not yet taken the pace of the host's beats: there a note may come up to a
    // sixteenth away from where 512-sample blocks put it.
    ASSERT_FALSE (blocks.empty()) << "the sequencer plays on the host's transport";
    ASSERT_EQ (pieces.size(), blocks.size());
    long long furthest = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_TRUE (pieces[i].status == blocks[i].status && pieces[i].key == blocks[i].key && pieces[i].velocity == blocks[i].velocity)
            << "note " << i;
        furthest = std::max (furthest, std::abs (pieces[i].at - blocks[i].at));
    }
    EXPECT_LE (furthest, 44100 / 8) << "samples between a note in pieces and in 512-sample blocks";
}

// A host that never announces a block size nor resumes gets the chords with NULL outputs and
// in double precision as it does with outputs of its own.
TEST (Entry, UnannouncedHostPlaysWithAnyOutputs)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE (variant);
        EntryHost host (0, 512);
        ASSERT_TRUE (host.loaded());

        auto block = [&]
        {
            if (variant == 2)
                host.doubleBlock (512);
            else
                host.block (512, variant == 0 ? Outputs::distinct : Outputs::none);
        };

        // The client prepares itself in the first block it gets, and forgets the keys sent
        // before it.
        block();
        host.send ({ keyOn (60) });
        block();
        block();
        host.send ({ keyOff (60) });
        for (int i = 0; i < 4; ++i)
            block();

        EXPECT_GT (host.ledger.struck.load(), 0);
        EXPECT_EQ (host.ledger.unended(), 0);
    }
}

// A block sent for an effect after its close reads nothing of it (AddressSanitizer sees the
// read of the deleted effect).
TEST (Entry, BlockAfterCloseTouchesNothing)
{
    EntryHost host (512, 512);
    ASSERT_TRUE (host.loaded());

    auto* effect = host.effect;
    const auto process = effect->processReplacing;
    host.close();

    std::vector<float> channel (512, 1.0f);
    float* outputs[2] = { channel.data(), channel.data() };
    process (effect, nullptr, outputs, 512);
    process (effect, nullptr, nullptr, 512);
}
} // namespace
