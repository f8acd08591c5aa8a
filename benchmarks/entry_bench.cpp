// The soak's scenario families played through the built plug-in file, the way a host runs it:
// the file loaded through VSTPluginMain, the family's state handed over with effSetChunk, then
// effProcessEvents and processReplacing per 512-sample block at 48 kHz with the transport
// playing. Reported like the in-process families, so the wrapper's share can be read off side
// by side. Only the default block walk is reachable through the file.

#include "SoakFamilies.h"
#include "TestSupport.h"
#include "VstHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using bench::soakBlockPeriodUs;
using bench::soakBlockSize;
using bench::soakSampleRate;
using bench::SoakBlockFigures;
using bench::failSoakCheck;

class EntryBench
{
public:
    explicit EntryBench (const bench::SoakFamily& f) : sequencing (f.sequencing)
    {
        // An instance is removed with effClose at the end of each run; the file itself stays
        // mapped for the next run, as a host keeps a plug-in's library between instances.
        host.keepLoaded = true;
        if (auto error = host.load (TUNEHIVE_PLUGIN_FILE); ! error.empty())
        {
            fault = error;
            return;
        }

        host.start (soakSampleRate, soakBlockSize);
        const auto own = host.getChunk();
        const auto chunk = bench::soakFamilyChunk (own.data(), own.size(), f);
        if (chunk.empty())
        {
            fault = "the plug-in's chunk could not be read";
            return;
        }
        host.setChunk (chunk);

        host.transport.tempo = 120.0;
        host.transport.playing = sequencing;
        setPosition();

        // The block's incoming events, built once: the host hands the same list every block.
        const auto input = bench::soakFamilyInput (f);
        midiEvents.resize (input.size());
        eventListStorage.resize (sizeof (VstEvents) + sizeof (VstEvent*) * (input.size() + 1));
        eventList = reinterpret_cast<VstEvents*> (eventListStorage.data());
        eventList->numEvents = (int) input.size();
        for (size_t i = 0; i < input.size(); ++i)
        {
            auto& e = midiEvents[i];
            std::memset (&e, 0, sizeof (e));
            e.type = kVstMidiType;
            e.byteSize = sizeof (VstMidiEvent);
            e.deltaFrames = input[i].offset;
            for (size_t b = 0; b < 3; ++b)
                e.midiData[b] = input[i].bytes[b];
            eventList->events[i] = reinterpret_cast<VstEvent*> (&e);
        }

        auto* effect = host.effect();
        inputs.assign ((size_t) std::max (0, effect->numInputs), std::vector<float> (soakBlockSize, 0.0f));
        outputs.assign ((size_t) std::max (0, effect->numOutputs), std::vector<float> (soakBlockSize, 0.0f));
        for (auto& channel : inputs)
            inputPointers.push_back (channel.data());
        for (auto& channel : outputs)
            outputPointers.push_back (channel.data());
    }

    void run (benchmark::State& state)
    {
        if (! fault.empty())
        {
            failSoakCheck (state, fault);
            return;
        }

        auto* effect = host.effect();
        SoakBlockFigures figures;

        for (auto _ : state)
        {
            // Only the plug-in's side is timed: the host's own list building and its copying of
            // the MIDI sent back would otherwise swamp an idle block.
            const auto start = std::chrono::steady_clock::now();
            if (eventList->numEvents > 0)
                effect->dispatcher (effect, effProcessEvents, 0, 0, eventList, 0.0f);
            effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), soakBlockSize);
            figures.add (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count(),
                         (std::int64_t) host.receivedMidi().size());
            advance();
        }

        figures.report (state);

        if (auto endFault = endAndCheck(); ! endFault.empty())
            failSoakCheck (state, endFault);
    }

private:
    void setPosition()
    {
        host.setSamplePosition ((double) samples);
        host.transport.ppqPosition = (double) samples / soakSampleRate * host.transport.tempo / 60.0;
    }

    // Reads what the plug-in sent in the block into the ledger and moves the transport on.
    void advance()
    {
        for (const auto& e : host.receivedMidi())
            if (auto f = ledger.add (e.bytes.data(), e.bytes.size()); ! f.empty() && fault.empty())
                fault = f;
        host.clearReceivedMidi();
        samples += soakBlockSize;
        setPosition();
    }

    void emptyBlock()
    {
        auto* effect = host.effect();
        effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), soakBlockSize);
        advance();
    }

    // The host stops its transport, which by itself must end every note the plug-in struck (a
    // lost note-off must not hide behind what follows); then it suspends and resumes, whose
    // all-notes-off must leave nothing sounding either.
    std::string endAndCheck()
    {
        host.transport.playing = false;
        emptyBlock();
        emptyBlock();
        if (! fault.empty())
            return fault;
        if (auto left = ledger.sounding(); ! left.empty())
            return "notes still sounding after the stop: " + left;

        host.restart (soakSampleRate, soakBlockSize);
        emptyBlock();
        if (! fault.empty())
            return fault;
        if (auto left = ledger.sounding(); ! left.empty())
            return "notes still sounding after the stop and the all-notes-off: " + left;
        return {};
    }

    // The plug-in's data home is the scratch one too: declared first, it outlives the instance.
    testsupport::ScopedDataHome dataHome;
    VstHost host;
    const bool sequencing;

    std::vector<VstMidiEvent> midiEvents;
    std::vector<unsigned char> eventListStorage;
    VstEvents* eventList = nullptr;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;

    std::int64_t samples = 0;
    bench::NoteLedger ledger;
    std::string fault;
};

void soakEntry (benchmark::State& state, bench::SoakFamily f)
{
    EntryBench bench (f);
    bench.run (state);
}
} // namespace

BENCHMARK_CAPTURE (soakEntry, idle, bench::idleFamily);
BENCHMARK_CAPTURE (soakEntry, bothListsSequencing, bench::bothListsSequencingFamily);
BENCHMARK_CAPTURE (soakEntry, fluidBothLists, bench::fluidBothListsFamily);
BENCHMARK_CAPTURE (soakEntry, keys250PerBlock, bench::keys250PerBlockFamily);
