// tunehive-soak: plays seeded, randomised sessions against the built plug-in file through its
// entry point and checks the invariants after every block.
//
//   tunehive-soak [--seeds N] [--first-seed S] [--seed S] [--blocks N] [--verbose] [--trace] [--no-dice-controllers] [--lenient-stop] [--save-chunks DIR] [--inject-fault KIND] PLUGIN
//     --seeds N        how many scenarios (default 20), seeds S, S+1, ...
//     --first-seed S   the first seed (default 1)
//     --seed S         exactly one scenario (what a failure prints to replay it)
//     --blocks N       blocks per scenario (default 1000)
//     --verbose        a line per scenario      --trace   every block's transport and output
//     --no-dice-controllers  leave out the learned controllers that roll the dice
//                          (by default they play; --dice-controllers is accepted)
//     --lenient-stop       notes may sound after a stop and the released keys until the next
//                          all-notes-off, and no stop but the last is checked (by default
//                          every one is, and nothing may; --strict-stop is accepted)
//     --save-chunks DIR    write each scenario's last state chunk to DIR (fuzzing seeds)
//     --inject-fault KIND  fail on purpose once the first scenario's plug-in is loaded, to show
//                          what a dying run reports: "abort" calls std::abort, "thread-exception"
//                          lets a std::system_error escape a thread (std::terminate)
//
// A fatal signal or an exception reaching std::terminate prints the seed and a backtrace on
// standard error (CrashReport.h).
//
// Exit status 0 when every scenario kept every invariant, 1 otherwise.

#include "../host/VstHost.h"
#include "CrashReport.h"
#include "Soak.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace
{
class HostTarget final : public soak::Target
{
public:
    explicit HostTarget (VstHost& h) : host (h) {}

    void prepare (double sampleRate, int maxBlockSize) override
    {
        if (! started)
            host.start (sampleRate, maxBlockSize);
        else
            host.restart (sampleRate, maxBlockSize);
        started = true;
    }

    void process (const std::vector<soak::Event>& in, int numSamples, const soak::Transport& t,
                  std::vector<soak::Event>& out) override
    {
        host.transport.playing = t.playing;
        host.transport.tempo = t.tempo;
        host.transport.ppqPosition = t.ppq;
        host.transport.valid = t.tempoValid || t.positionValid;
        host.transport.tempoValid = t.tempoValid;
        host.transport.positionValid = t.positionValid;
        host.transport.looping = t.looping;
        host.transport.loopStart = t.loopStart;
        host.transport.loopEnd = t.loopEnd;
        host.setSamplePosition (t.samplePos);

        std::vector<HostMidiEvent> events;
        for (const auto& e : in)
            events.push_back ({ 0, e.offset, e.bytes });

        host.clearReceivedMidi();
        host.processBlock (events, numSamples);

        for (const auto& e : host.receivedMidi())
            out.push_back ({ e.offset, e.bytes });
        host.clearReceivedMidi();
    }

    // The plug-in's listeners run on its own message thread: wait until two saves a little
    // apart agree (at most about a second).
    void settle() override
    {
        // The plug-in's values deliver to their listeners on timers every 25 ms.
        auto last = host.getChunk();
        int same = 0;
        for (int i = 0; i < 40 && same < 2; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            auto now = host.getChunk();
            same = now == last ? same + 1 : 0;
            last = std::move (now);
        }
    }

    std::vector<std::uint8_t> getChunk() override { return host.getChunk(); }
    void setChunk (const std::vector<std::uint8_t>& chunk) override { host.setChunk (chunk); }

private:
    VstHost& host;
    bool started = false;
};

[[noreturn]] void usage (const char* message)
{
    std::fprintf (stderr, "tunehive-soak: %s\nusage: tunehive-soak [--seeds N] [--first-seed S] [--seed S] [--blocks N] [--verbose] [--trace] [--no-dice-controllers] [--lenient-stop] [--save-chunks DIR] [--inject-fault abort|thread-exception] PLUGIN\n",
                  message);
    std::exit (2);
}

long long integer (const char* text, const char* what)
{
    char* end = nullptr;
    const long long value = std::strtoll (text, &end, 10);
    if (end == text || *end != '\0' || value < 0)
        usage (what);
    return value;
}

// The faults --inject-fault stands in for: the two ways a run has died without a word.
void injectFault (const std::string& kind)
{
    if (kind == "abort")
        std::abort();
    std::thread ([] {
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again),
                                 "injected fault: a thread that could not be created");
    }).join();
}
} // namespace

int main (int argc, char** argv)
{
    crashreport::install();

    std::string plugin;
    long long seeds = 20, first = 1, blocks = 1000;
    bool verbose = false, trace = false, dice = true, strictStop = true;
    std::string saveChunks, fault;

    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        auto next = [&] (const char* what) -> const char* {
            if (i + 1 >= argc)
                usage (what);
            return argv[++i];
        };

        if (a == "--seeds") seeds = integer (next ("--seeds needs a count"), "bad seed count");
        else if (a == "--first-seed") first = integer (next ("--first-seed needs a seed"), "bad seed");
        else if (a == "--seed") { first = integer (next ("--seed needs a seed"), "bad seed"); seeds = 1; }
        else if (a == "--blocks") blocks = integer (next ("--blocks needs a count"), "bad block count");
        else if (a == "--verbose") verbose = true;
        else if (a == "--trace") trace = true;
        else if (a == "--dice-controllers") dice = true;
        else if (a == "--no-dice-controllers") dice = false;
        else if (a == "--strict-stop") strictStop = true;
        else if (a == "--lenient-stop") strictStop = false;
        else if (a == "--save-chunks") saveChunks = next ("--save-chunks needs a folder");
        else if (a == "--inject-fault")
        {
            fault = next ("--inject-fault needs abort or thread-exception");
            if (fault != "abort" && fault != "thread-exception")
                usage ("--inject-fault takes abort or thread-exception");
        }
        else if (! a.empty() && a[0] == '-') usage (("unknown option " + a).c_str());
        else if (plugin.empty()) plugin = a;
        else usage ("only one plug-in file");
    }

    if (plugin.empty())
        usage ("no plug-in file given");

    soak::Settings settings;
    settings.blocks = (int) blocks;
    settings.trace = trace;
    settings.diceControllers = dice;
    settings.strictStop = strictStop;
    // With the options that change what a scenario plays or checks.
    settings.replayCommand = std::string (argv[0]) + " " + plugin + (dice ? "" : " --no-dice-controllers")
                             + (strictStop ? "" : " --lenient-stop");

    int failures = 0;
    long long noteOns = 0, blocksRun = 0;
    const auto began = std::chrono::steady_clock::now();

    for (long long s = first; s < first + seeds; ++s)
    {
        // A fresh instance per scenario, as a host opening a new project would make it.
        VstHost host;
        if (auto error = host.load (plugin); ! error.empty())
        {
            std::fprintf (stderr, "tunehive-soak: %s\n", error.c_str());
            return 1;
        }

        crashreport::setSeed (s);
        if (! fault.empty() && s == first)
            injectFault (fault);

        HostTarget target (host);
        if (! saveChunks.empty())
            settings.finalChunk = [&saveChunks, s] (const std::vector<std::uint8_t>& chunk) {
                std::ofstream out (saveChunks + "/soak-" + std::to_string (s) + ".chunk", std::ios::binary);
                out.write (reinterpret_cast<const char*> (chunk.data()), static_cast<std::streamsize> (chunk.size()));
            };
        const auto result = soak::run (target, (std::uint64_t) s, settings);
        noteOns += result.noteOns;
        blocksRun += result.blocks;

        if (! result.ok)
        {
            ++failures;
            std::printf ("FAILED %s\n", result.message.c_str());
        }
        else if (verbose)
        {
            std::printf ("ok     seed %lld: %d blocks, %d notes struck\n", s, result.blocks, result.noteOns);
        }
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
    std::printf ("%lld scenarios, %lld blocks, %lld notes struck, %d failed (%.1f s)\n", seeds, blocksRun, noteOns,
                 failures, seconds);
    return failures == 0 ? 0 : 1;
}
