#pragma once

// The soak's scenario families as the benchmarks play them, in one place for both ways in: the
// processor driven in-process and the built plug-in file driven through its entry point. A
// family is a state document (what a host restores) and the MIDI that arrives in every block.

#include "BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench
{
constexpr int soakBlockSize = 512;
constexpr double soakSampleRate = 48000.0;
constexpr double soakBlockPeriodUs = soakBlockSize / soakSampleRate * 1.0e6;

struct SoakFamily
{
    bool sequencing;  // sequencer on and the host's transport playing
    bool fluid;       // fluid transitions between chords
    int keysPerBlock; // incoming note events (ons and offs) per block
};

constexpr SoakFamily idleFamily { false, false, 0 };
constexpr SoakFamily bothListsSequencingFamily { true, false, 0 };
constexpr SoakFamily fluidBothListsFamily { true, true, 0 };
constexpr SoakFamily keys250PerBlockFamily { true, false, 250 };

// The family's document, made from the plug-in's own chunk so every other setting stays what a
// fresh instance has: both lists of sixteen chords over 64 steps, synchronised to the host.
// Returns no bytes when the chunk cannot be read. Defined apart from this header so that a file
// which speaks the VST2 interface itself need not see the plug-in's JUCE headers.
std::vector<std::uint8_t> soakFamilyChunk (const void* data, size_t size, const SoakFamily& f);

struct SoakInputEvent
{
    int offset;
    std::array<std::uint8_t, 3> bytes;
};

// The keys that arrive in every block: short notes spread over all sixteen channels, each
// released two samples after it is struck, so no key is held across a block boundary.
inline std::vector<SoakInputEvent> soakFamilyInput (const SoakFamily& f)
{
    std::vector<SoakInputEvent> events;
    for (int i = 0; i < f.keysPerBlock / 2; ++i)
    {
        const int t = (4 * i) % soakBlockSize;
        const auto channel = (std::uint8_t) (i % 16);
        const auto note = (std::uint8_t) (36 + i % 60);
        events.push_back ({ t, { (std::uint8_t) (0x90 | channel), note, 100 } });
        events.push_back ({ std::min (soakBlockSize - 1, t + 2), { (std::uint8_t) (0x80 | channel), note, 0 } });
    }
    return events;
}

// What a soak benchmark reports: time per block and its share of the block period, and the events
// sent per block, which shows that a family does the work it is named for.
struct SoakBlockFigures
{
    double totalUs = 0.0;
    std::int64_t blocks = 0, outputEvents = 0;

    void add (double us, std::int64_t events)
    {
        totalUs += us;
        outputEvents += events;
        ++blocks;
    }

    void report (benchmark::State& state) const
    {
        const double perBlock = blocks > 0 ? totalUs / (double) blocks : 0.0;
        state.counters["us_per_block"] = perBlock;
        state.counters["percent_of_period"] = perBlock / soakBlockPeriodUs * 100.0;
        state.counters["events_per_block"] = blocks > 0 ? (double) outputEvents / (double) blocks : 0.0;
    }
};

// A benchmark whose own check failed: it reports the fault and the program exits with an error.
inline void failSoakCheck (benchmark::State& state, const std::string& text)
{
    checkFailed() = true;
    state.SkipWithError (text.c_str());
}

// Counts the notes the plug-in has struck and not yet ended, per channel and note, from the MIDI
// it sends. A note-on of velocity 0 ends a note; controller 123 ends every note on its channel.
class NoteLedger
{
public:
    // Returns a description of the first fault in the event, or an empty string.
    std::string add (const std::uint8_t* b, size_t size)
    {
        if (size < 3)
            return {};
        const int kind = b[0] & 0xF0;
        const auto channel = (size_t) (b[0] & 0x0F);
        const auto note = (size_t) (b[1] & 0x7F);

        if (kind == 0x90 && b[2] > 0)
            ++count[channel][note];
        else if (kind == 0x80 || kind == 0x90)
        {
            if (--count[channel][note] < 0)
            {
                count[channel][note] = 0;
                return "note-off of ch " + std::to_string (channel + 1) + " note " + std::to_string (note)
                       + " that is not sounding";
            }
        }
        else if (kind == 0xB0 && b[1] == 123)
            count[channel].fill (0);
        return {};
    }

    // The notes still sounding, as "ch C note N" items; empty when none is.
    std::string sounding() const
    {
        std::string text;
        for (size_t ch = 0; ch < 16; ++ch)
            for (size_t n = 0; n < 128; ++n)
                if (count[ch][n] > 0)
                    text += (text.empty() ? "" : ", ") + std::string ("ch ") + std::to_string (ch + 1) + " note "
                            + std::to_string (n);
        return text;
    }

private:
    std::array<std::array<int, 128>, 16> count {};
};
} // namespace bench
