// The built plug-in file driven through its exported entry by a small host of the test's own,
// making the calls careless hosts make: NULL or shared output pointers with blocks longer than
// announced, a NULL event list, a suspend from another thread while blocks run, and the
// double-precision call. The host counts what the plug-in sends without allocating, so the
// allocation counter sees only the plug-in's own work on the audio thread.

#include "AllocationCounter.h"

#include <pluginterfaces/fst/fst.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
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
};

enum class Outputs
{
    distinct,
    shared, // both output pointers one scratch buffer, as hosts do for outputs a track leaves unused
    none    // both output pointers NULL
};

// One effect opened, sized and resumed the way hosts do it. Everything a block uses is made
// before the first block.
class EntryHost
{
public:
    EntryHost (int announced, int longestBlock)
    {
        auto entry = pluginEntry();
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
        dispatch (effSetBlockSize, 0, announced);
        dispatch (effMainsChanged, 0, 1);
    }

    ~EntryHost()
    {
        if (effect != nullptr)
        {
            dispatch (effMainsChanged, 0, 0);
            dispatch (effClose);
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

    // Hands the plug-in up to eight three-byte events at sample 0 of the next block.
    void send (std::initializer_list<std::array<unsigned char, 3>> messages)
    {
        list.numEvents = 0;
        for (auto& m : messages)
        {
            auto& e = midi[(size_t) list.numEvents];
            std::memset (&e, 0, sizeof (e));
            e.type = kVstMidiType;
            e.byteSize = sizeof (VstMidiEvent);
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

    bool doubleBlock (int length)
    {
        for (auto& channel : doubleChannels)
            std::fill (channel.begin(), channel.begin() + length, 1.0);

        double* pointers[2] = { doubleChannels[0].data(), doubleChannels[1].data() };
        effect->processDoubleReplacing (effect, nullptr, pointers, length);
        advance (length);
        return silent (doubleChannels[0], length) && silent (doubleChannels[1], length);
    }

    AEffect* effect = nullptr;
    NoteLedger ledger;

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

        switch (opcode)
        {
            case audioMasterVersion: return 2400;
            case audioMasterWantMidi: return 1;
            case audioMasterGetSampleRate: return 44100;
            case audioMasterGetCurrentProcessLevel: return kVstProcessLevelRealtime;
            case audioMasterGetTime:
                if (current == nullptr)
                    return 0;
                std::memset (&time, 0, sizeof (time));
                time.sampleRate = 44100.0;
                time.samplePos = current->samplePosition.load();
                time.tempo = 120.0;
                time.timeSigNumerator = 4;
                time.timeSigDenominator = 4;
                time.flags = kVstTempoValid | kVstTimeSigValid;
                return reinterpret_cast<VstIntPtr> (&time);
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
                    current->ledger.add ({ current->blockIndex.load(), m->deltaFrames, m->midiData[0], m->midiData[1], m->midiData[2] });
                }
                return 1;
            }
            default: return 0;
        }
    }

    static inline EntryHost* current = nullptr;

    std::array<std::vector<float>, 2> channels;
    std::array<std::vector<double>, 2> doubleChannels;
    std::atomic<double> samplePosition { 0.0 };
    std::atomic<int> blockIndex { 0 };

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

// Blocks of a length against output pointers of an arrangement, in a host that announced a
// block size at its resume and perhaps another one while resumed (as hosts do when their
// buffer size changes). A block far longer than announced, where the plug-in has no channels
// of its own to render into, renders nothing, and its keys reach the next block.
struct BlockCase
{
    const char* name;
    int announced;
    int announcedWhileResumed; // 0: none
    int length;
    bool playsWithSharedOrNone;
};

const BlockCase blockCases[] = {
    { "announced", 512, 0, 512, true },
    { "twiceAndOneMore", 512, 0, 1025, true },
    { "eightTimes", 512, 0, 4096, true },
    { "announcedWhileResumed", 512, 4096, 4096, true },
    { "pastAnyChannelOfTheEntry", 512, 0, 1 << 23, false },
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
    if (c.playsWithSharedOrNone || how == Outputs::distinct)
    {
        EXPECT_GT (struckInLongBlocks, 0) << "the keys played chords";
    }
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
} // namespace
