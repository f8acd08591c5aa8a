// tunehive-host: loads a built plug-in file the way a host does and reports what it sees.
//
//   tunehive-host [options] PLUGIN
//     --check               check the plug-in's identity, chunk, silence, careless-host and
//                           speaker calls;
//                           exit status 1 on the first group with a failure
//     --sample-rate HZ      (44100)      --block-size N (512)
//     --tempo BPM (120)     --play       host transport playing from position 0
//     --no-transport        the host reports no tempo and no position
//     --notes LIST          notes to play, e.g. 60,64,67: note i starts at block 2i, ends at 2i+1
//     --velocity V (100)    --channel C (1)
//     --blocks N            blocks to run (default: enough for the notes, at least 8)
//     --save-chunk FILE     write the state chunk after the run
//     --load-chunk FILE     restore this chunk before the run
//     --save-chunk-before FILE        write the state chunk before --load-chunk and the run
//     --save-program-chunk FILE       write the current program's chunk after the run
//     --speakers mono|stereo|5.1      offer this output arrangement (no input) before the run
//     --suspend-at N        suspend and resume the plug-in before block N
//     --main-job FILE       the main job: restore an eight-bar progression through the chunk,
//                           play it at 120 BPM (48 kHz, 512-sample blocks), write the MIDI to
//                           FILE as a standard MIDI file and print each chord's start and name
//     --scenario FILE       open the editor in an X window and run the scenario file's lines
//                           (see Scenario.cpp); exit status 1 on the first failing line
//     --block-thread [quiet] with --scenario: play notes through processReplacing on a second
//                           thread while the scenario runs (quiet: blocks with no incoming
//                           notes, so only what the editor plays sounds; the same end check)
//     --keep-loaded         with --scenario: leave the library loaded at exit
//     --window-manager      with --scenario: a window manager runs on the display (the tool
//                           waits until it answers a request from its event loop, up to the
//                           wait bound of WaitBound.h) and the host windows are managed
//     --focus-on-top-level  with --scenario: each host window keeps the X input focus on itself
//                           and takes the keys that reach it there, as GTK windows are left
//                           under some window managers or with none (see EditorHost.h)

#include "MainJob.h"
#include "Scenario.h"
#include "VstHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Options
{
    std::string plugin;
    bool check = false;
    double sampleRate = 44100.0;
    int blockSize = 512;
    double tempo = 120.0;
    bool play = false;
    bool transport = true;
    std::vector<int> notes;
    int velocity = 100;
    int channel = 1;
    int blocks = -1;
    std::string saveChunk;
    std::string loadChunk;
    std::string saveChunkBefore;
    std::string saveProgramChunk;
    std::string speakers;
    int suspendAt = -1;
    std::string mainJob;
    ScenarioOptions scenario;
};

[[noreturn]] void usage (const char* message)
{
    std::fprintf (stderr, "tunehive-host: %s\nusage: tunehive-host [--check] [--sample-rate HZ] [--block-size N] "
                          "[--tempo BPM] [--play] [--no-transport] [--notes 60,64,67] [--velocity V] [--channel C] "
                          "[--blocks N] [--save-chunk FILE] [--load-chunk FILE] [--save-chunk-before FILE] "
                          "[--save-program-chunk FILE] [--speakers mono|stereo|5.1] [--suspend-at N] [--main-job FILE.mid] "
                          "[--scenario FILE [--block-thread [quiet]] [--keep-loaded] [--window-manager] [--focus-on-top-level]] PLUGIN\n", message);
    std::exit (2);
}

double number (const char* text, const char* what)
{
    char* end = nullptr;
    double value = std::strtod (text, &end);
    if (end == text || *end != '\0' || ! std::isfinite (value))
        usage (what);
    return value;
}

Options parse (int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        auto next = [&] (const char* what) -> const char* {
            if (i + 1 >= argc)
                usage (what);
            return argv[++i];
        };

        if (a == "--check") o.check = true;
        else if (a == "--sample-rate") o.sampleRate = number (next ("--sample-rate needs a value"), "bad sample rate");
        else if (a == "--block-size") o.blockSize = static_cast<int> (number (next ("--block-size needs a value"), "bad block size"));
        else if (a == "--tempo") o.tempo = number (next ("--tempo needs a value"), "bad tempo");
        else if (a == "--play") o.play = true;
        else if (a == "--no-transport") o.transport = false;
        else if (a == "--velocity") o.velocity = static_cast<int> (number (next ("--velocity needs a value"), "bad velocity"));
        else if (a == "--channel") o.channel = static_cast<int> (number (next ("--channel needs a value"), "bad channel"));
        else if (a == "--blocks") o.blocks = static_cast<int> (number (next ("--blocks needs a value"), "bad block count"));
        else if (a == "--save-chunk") o.saveChunk = next ("--save-chunk needs a file");
        else if (a == "--load-chunk") o.loadChunk = next ("--load-chunk needs a file");
        else if (a == "--save-chunk-before") o.saveChunkBefore = next ("--save-chunk-before needs a file");
        else if (a == "--save-program-chunk") o.saveProgramChunk = next ("--save-program-chunk needs a file");
        else if (a == "--speakers") o.speakers = next ("--speakers needs mono, stereo or 5.1");
        else if (a == "--scenario") o.scenario.file = next ("--scenario needs a file");
        else if (a == "--block-thread")
        {
            o.scenario.blockThread = true;
            if (i + 1 < argc && std::strcmp (argv[i + 1], "quiet") == 0)
            {
                o.scenario.quietBlocks = true;
                ++i;
            }
        }
        else if (a == "--keep-loaded") o.scenario.keepLoaded = true;
        else if (a == "--window-manager") o.scenario.windowManager = true;
        else if (a == "--focus-on-top-level") o.scenario.focusOnTopLevel = true;
        else if (a == "--main-job") o.mainJob = next ("--main-job needs a MIDI file");
        else if (a == "--suspend-at") o.suspendAt = static_cast<int> (number (next ("--suspend-at needs a block"), "bad block"));
        else if (a == "--notes")
        {
            std::stringstream list (next ("--notes needs a list"));
            std::string item;
            while (std::getline (list, item, ','))
            {
                int note = static_cast<int> (number (item.c_str(), "bad note"));
                if (note < 0 || note > 127)
                    usage ("notes must lie in 0..127");
                o.notes.push_back (note);
            }
        }
        else if (! a.empty() && a[0] == '-') usage (("unknown option " + a).c_str());
        else if (o.plugin.empty()) o.plugin = a;
        else usage ("only one plug-in file");
    }

    if (o.plugin.empty()) usage ("no plug-in file given");
    if (o.sampleRate <= 0.0) usage ("the sample rate must be positive");
    if (o.blockSize <= 0 || o.blockSize > 65536) usage ("the block size must lie in 1..65536");
    if (o.velocity < 1 || o.velocity > 127) usage ("the velocity must lie in 1..127");
    if (o.channel < 1 || o.channel > 16) usage ("the channel must lie in 1..16");
    if (! o.speakers.empty() && o.speakers != "mono" && o.speakers != "stereo" && o.speakers != "5.1")
        usage ("--speakers takes mono, stereo or 5.1");
    return o;
}

std::string fourChars (int id)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char> ((static_cast<unsigned> (id) >> shift) & 0xff);
    return s;
}

std::string describe (const std::vector<std::uint8_t>& b)
{
    char text[96];
    int status = b[0] & 0xf0, channel = (b[0] & 0x0f) + 1;
    switch (status)
    {
        case 0x90: std::snprintf (text, sizeof text, "note on   ch %2d  note %3d  velocity %3d", channel, b[1], b[2]); break;
        case 0x80: std::snprintf (text, sizeof text, "note off  ch %2d  note %3d  velocity %3d", channel, b[1], b[2]); break;
        case 0xb0: std::snprintf (text, sizeof text, "control   ch %2d  number %3d  value %3d", channel, b[1], b[2]); break;
        case 0xd0: std::snprintf (text, sizeof text, "pressure  ch %2d  value %3d", channel, b[1]); break;
        case 0xe0: std::snprintf (text, sizeof text, "pitchbend ch %2d  value %5d", channel, b[1] | (b[2] << 7)); break;
        default: std::snprintf (text, sizeof text, "%02x %02x %02x", b[0], b[1], b[2]); break;
    }
    return text;
}

const char* const canDoQuestions[] = { "sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                                       "receiveVstMidiEvent", "receiveVstTimeInfo" };

void printIdentity (VstHost& host)
{
    auto* e = host.effect();
    std::printf ("entry points      VSTPluginMain %s, main %s, main_macho %s\n",
                 host.hasSymbol ("VSTPluginMain") ? "yes" : "no", host.hasSymbol ("main") ? "yes" : "no",
                 host.hasSymbol ("main_macho") ? "yes" : "no");
    std::printf ("magic             '%s'\n", fourChars (e->magic).c_str());
    std::printf ("uniqueID          '%s' (0x%08x)\n", fourChars (e->uniqueID).c_str(), static_cast<unsigned> (e->uniqueID));
    std::printf ("version           0x%08x\n", static_cast<unsigned> (e->version));
    std::printf ("flags             0x%lx\n", static_cast<unsigned long> (e->flags));
    std::printf ("programs %d, parameters %d, inputs %d, outputs %d, initial delay %d\n",
                 e->numPrograms, e->numParams, e->numInputs, e->numOutputs, e->initialDelay);
    std::printf ("effect name       \"%s\"\n", host.dispatchString (effGetEffectName).c_str());
    std::printf ("product           \"%s\"\n", host.dispatchString (effGetProductString).c_str());
    std::printf ("vendor            \"%s\"\n", host.dispatchString (effGetVendorString).c_str());
    std::printf ("vendor version    %ld\n", static_cast<long> (host.dispatch (effGetVendorVersion)));
    std::printf ("category          %ld\n", static_cast<long> (host.dispatch (effGetPlugCategory)));
    for (auto* q : canDoQuestions)
        std::printf ("can do %-20s %ld\n", q, static_cast<long> (host.canDo (q)));
}

// ---------------------------------------------------------------------------------------------
struct Checker
{
    int failures = 0;

    void expect (bool ok, const std::string& what)
    {
        std::printf ("%s  %s\n", ok ? "ok    " : "FAILED", what.c_str());
        if (! ok)
            ++failures;
    }
};

void checkIdentity (VstHost& host, Checker& c)
{
    auto* e = host.effect();
    c.expect (host.hasSymbol ("VSTPluginMain"), "exports VSTPluginMain");
    c.expect (e->magic == kEffectMagic, "magic is 'VstP'");
    c.expect (e->flags == 0x131, "flags are 0x131");
    c.expect (e->uniqueID == CCONST ('T', 'n', 'h', 'v'), "uniqueID is 'Tnhv', first character most significant");
    c.expect (e->version == 0x00010500, "version is 0x00010500");
    c.expect (e->numPrograms == 1, "one program");
    c.expect (e->numParams == 0, "no parameters");
    c.expect (e->numInputs == 0, "no inputs");
    c.expect (e->numOutputs == 2, "two outputs");
    c.expect (e->initialDelay == 0, "initial delay 0");
    c.expect (host.dispatchString (effGetEffectName) == "Tunehive", "effect name \"Tunehive\"");
    c.expect (host.dispatchString (effGetProductString) == "Tunehive", "product \"Tunehive\"");
    c.expect (host.dispatchString (effGetVendorString) == "Brindlewick", "vendor \"Brindlewick\"");
    c.expect (host.dispatch (effGetVendorVersion) == 66816, "vendor version 66816");
    c.expect (host.dispatch (effGetPlugCategory) == 2, "category 2 (synth)");
    for (auto* q : canDoQuestions)
        c.expect (host.canDo (q) == 1, std::string ("can do ") + q);
}

void checkChunk (VstHost& host, Checker& c)
{
    auto chunk = host.getChunk();
    c.expect (chunk.size() > 9, "a state chunk is returned");
    if (chunk.size() <= 9)
        return;
    c.expect (std::memcmp (chunk.data(), "VC2!", 4) == 0, "chunk starts with \"VC2!\"");
    std::uint32_t length = static_cast<std::uint32_t> (chunk[4]) | (static_cast<std::uint32_t> (chunk[5]) << 8)
                           | (static_cast<std::uint32_t> (chunk[6]) << 16) | (static_cast<std::uint32_t> (chunk[7]) << 24);
    c.expect (length == chunk.size() - 9, "chunk length field equals its size minus 9");
    c.expect (chunk.back() == 0, "chunk ends with a zero byte");
    c.expect (host.getChunk() == chunk, "saving twice without a change gives the same chunk");
    host.setChunk (chunk);
    c.expect (host.getChunk() == chunk, "restoring a saved chunk and saving again gives the same chunk");

    std::vector<std::uint8_t> junk { 'V', 'C', '2', '!', 0xff, 0xff, 0xff, 0x7f, 'x' };
    host.setChunk (junk);
    c.expect (host.getChunk() == chunk, "a chunk that claims more text than it holds changes nothing");

    // The same document with one value changed, in frames a host may hand back.
    std::string text (chunk.begin() + 8, chunk.end() - 1);
    const std::string before = "padsVisible=\"0\"", after = "padsVisible=\"1\"";
    const auto at = text.find (before);
    c.expect (at != std::string::npos, "the chunk holds padsVisible=\"0\"");
    if (at == std::string::npos)
        return;
    text.replace (at, before.size(), after);

    auto framed = [] (const std::string& body, std::uint32_t declaredLength, bool closingZero)
    {
        std::vector<std::uint8_t> out { 'V', 'C', '2', '!' };
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back (static_cast<std::uint8_t> ((declaredLength >> shift) & 0xff));
        out.insert (out.end(), body.begin(), body.end());
        if (closingZero)
            out.push_back (0);
        return out;
    };
    auto restoresChange = [&] (const std::vector<std::uint8_t>& data)
    {
        host.setChunk (chunk);
        host.setChunk (data);
        auto saved = host.getChunk();
        return std::string (saved.begin(), saved.end()).find (after) != std::string::npos;
    };

    std::string otherCase = text;
    for (const std::string tag : { "<BrindlewickChords_state", "</BrindlewickChords_state" })
        if (auto p = otherCase.find (tag); p != std::string::npos)
            otherCase.replace (p, tag.size(), tag[1] == '/' ? "</brindlewickCHORDS_STATE" : "<brindlewickCHORDS_STATE");
    c.expect (restoresChange (framed (otherCase, static_cast<std::uint32_t> (otherCase.size()), true)),
              "a chunk whose root tag differs in letter case restores");
    c.expect (restoresChange (framed (text, 0x7fffff00u, false)),
              "a chunk whose length field runs beyond its data restores the bytes present");

    host.setChunk (chunk);
    c.expect (host.getChunk() == chunk, "get, set, get gives the same bytes");
}

void checkSilence (VstHost& host, Checker& c)
{
    host.processBlock ({ { 0, 0, { 0x90, 60, 100 } } });
    bool silent = true;
    for (auto& channel : host.outputs())
        for (float s : channel)
            silent = silent && s == 0.0f;
    c.expect (silent, "every output sample is 0 after processReplacing");
}

// Two calls that break the plug-in interface but that careless hosts make: a block after the
// suspend, and a system exclusive event with no bytes and no data. Either used to take the
// host down; a crash here ends the check run.
void checkCarelessHost (VstHost& host, Checker& c)
{
    auto silent = [&host]
    {
        for (auto& channel : host.outputs())
            for (float s : channel)
                if (s != 0.0f)
                    return false;
        return true;
    };
    auto noteOns = [&host]
    {
        int count = 0;
        for (auto& e : host.receivedMidi())
            count += e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0 ? 1 : 0;
        return count;
    };

    host.dispatch (effMainsChanged, 0, 0);
    host.clearReceivedMidi();
    host.processBlock ({ { 0, 0, { 0x90, 64, 100 } } });
    c.expect (silent(), "a block while suspended clears the outputs");
    c.expect (host.receivedMidi().empty(), "a block while suspended sends nothing");
    host.processBlock ({});
    c.expect (silent() && host.receivedMidi().empty(), "so does the next one");

    host.dispatch (effMainsChanged, 0, 1);
    host.processBlock ({ { 0, 0, { 0x90, 65, 100 } } });
    c.expect (silent() && noteOns() > 0, "after the resume blocks play again");
    host.processBlock ({ { 0, 0, { 0x80, 65, 0 } } });

    host.clearReceivedMidi();
    host.processBlock ({ { 0, 0, {} }, { 0, 1, { 0x90, 62, 100 } }, { 0, 2, {} } });
    c.expect (noteOns() > 0, "an empty system exclusive event is dropped; the note beside it plays");
    host.processBlock ({ { 0, 0, { 0x80, 62, 0 } } });
    host.clearReceivedMidi();
}

void checkSpeakers (VstHost& host, Checker& c)
{
    // Ask for the arrangements the plug-in reports, then hand it stereo out and nothing in.
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    host.dispatch (effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&in), &out);
    c.expect (out != nullptr && out->numChannels == 2, "the reported output arrangement has two channels");
    if (in != nullptr)
        c.expect (in->numChannels == 0, "the reported input arrangement is empty");

    // Allocated with room for eight speakers, as a host that follows the interface would.
    const size_t bytes = sizeof (VstSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties);
    std::vector<unsigned char> inStorage (bytes, 0), outStorage (bytes, 0);
    auto* newIn = reinterpret_cast<VstSpeakerArrangement*> (inStorage.data());
    auto* newOut = reinterpret_cast<VstSpeakerArrangement*> (outStorage.data());
    newIn->type = -1;   // empty
    newIn->numChannels = 0;
    newOut->type = 1;   // stereo
    newOut->numChannels = 2;
    newOut->speakers[0].type = 1; // left
    newOut->speakers[1].type = 2; // right
    host.dispatch (effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (newIn), newOut);

    host.dispatch (effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&in), &out);
    c.expect (out != nullptr && out->numChannels == 2, "after setting stereo the output arrangement still has two channels");
}

// Offers an output arrangement with no input, as a host does before it starts processing.
// Returns the plug-in's answer (1 accepted, 0 refused).
long offerSpeakers (VstHost& host, const std::string& name)
{
    const size_t bytes = sizeof (VstSpeakerArrangement) + 8 * sizeof (VstSpeakerProperties);
    std::vector<unsigned char> inStorage (bytes, 0), outStorage (bytes, 0);
    auto* in = reinterpret_cast<VstSpeakerArrangement*> (inStorage.data());
    auto* out = reinterpret_cast<VstSpeakerArrangement*> (outStorage.data());
    in->type = -1; // empty
    in->numChannels = 0;

    if (name == "mono")
    {
        out->type = 0; // mono
        out->numChannels = 1;
        out->speakers[0].type = 0; // mono speaker
    }
    else if (name == "stereo")
    {
        out->type = 1;
        out->numChannels = 2;
        out->speakers[0].type = 1; // left
        out->speakers[1].type = 2; // right
    }
    else
    {
        out->type = 19; // 5.1: L R C Lfe Ls Rs
        out->numChannels = 6;
        const int types[] = { 1, 2, 3, 4, 5, 6 };
        for (int i = 0; i < 6; ++i)
            out->speakers[i].type = types[i];
    }

    return static_cast<long> (host.dispatch (effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (in), out));
}

void writeFile (const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (data.data()), static_cast<std::streamsize> (data.size()));
}

bool outputsSilent (const VstHost& host)
{
    for (auto& channel : host.outputs())
        for (float s : channel)
            if (s != 0.0f)
                return false;
    return true;
}

std::vector<std::uint8_t> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        usage (("cannot read " + path).c_str());
    return std::vector<std::uint8_t> (std::istreambuf_iterator<char> (in), {});
}
} // namespace

int main (int argc, char** argv)
{
    auto options = parse (argc, argv);

    if (! options.scenario.file.empty())
    {
        // X is set up before the plug-in loads, so the scenario loads it itself.
        options.scenario.plugin = options.plugin;
        return runScenario (options.scenario);
    }

    VstHost host;
    if (auto error = host.load (options.plugin); ! error.empty())
    {
        std::fprintf (stderr, "tunehive-host: %s\n", error.c_str());
        return 1;
    }

    if (! options.mainJob.empty())
    {
        std::printf ("plug-in file      %s\n", options.plugin.c_str());
        return runMainJob (host, options.mainJob);
    }

    host.transport.tempo = options.tempo;
    host.transport.playing = options.play;
    host.transport.valid = options.transport;
    host.start (options.sampleRate, options.blockSize);

    if (options.check)
    {
        Checker c;
        checkIdentity (host, c);
        checkChunk (host, c);
        checkSilence (host, c);
        checkCarelessHost (host, c);
        checkSpeakers (host, c);
        std::printf ("%d checks failed\n", c.failures);
        return c.failures == 0 ? 0 : 1;
    }

    std::printf ("plug-in file      %s\n", options.plugin.c_str());
    printIdentity (host);

    if (! options.speakers.empty())
    {
        // The host changes the arrangement only while the plug-in is suspended.
        host.dispatch (effMainsChanged, 0, 0);
        std::printf ("speakers %-8s %s\n", options.speakers.c_str(),
                     offerSpeakers (host, options.speakers) == 1 ? "accepted" : "refused");
        host.dispatch (effMainsChanged, 0, 1);
    }

    if (! options.saveChunkBefore.empty())
        writeFile (options.saveChunkBefore, host.getChunk());

    if (! options.loadChunk.empty())
        std::printf ("restore chunk     %ld\n", static_cast<long> (host.setChunk (readFile (options.loadChunk))));

    int blocks = options.blocks >= 0 ? options.blocks : std::max (8, static_cast<int> (options.notes.size()) * 2 + 2);
    std::printf ("\nrunning %d blocks of %d samples at %g Hz, tempo %g, transport %s\n", blocks, options.blockSize,
                 options.sampleRate, options.tempo, ! options.transport ? "absent" : options.play ? "playing" : "stopped");

    const auto status = static_cast<std::uint8_t> (options.channel - 1);
    int loudBlocks = 0;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == options.suspendAt)
        {
            std::printf ("  suspend and resume before block %d\n", b);
            host.dispatch (effMainsChanged, 0, 0);
            host.dispatch (effMainsChanged, 0, 1);
        }

        std::vector<HostMidiEvent> events;
        for (size_t i = 0; i < options.notes.size(); ++i)
        {
            auto note = static_cast<std::uint8_t> (options.notes[i]);
            if (b == static_cast<int> (i) * 2)
                events.push_back ({ b, 0, { static_cast<std::uint8_t> (0x90 | status), note, static_cast<std::uint8_t> (options.velocity) } });
            if (b == static_cast<int> (i) * 2 + 1)
                events.push_back ({ b, 0, { static_cast<std::uint8_t> (0x80 | status), note, 0 } });
        }
        for (auto& e : events)
            std::printf ("  in   block %3d +%4d  %s\n", b, e.offset, describe (e.bytes).c_str());
        host.processBlock (events);
        if (! outputsSilent (host))
            ++loudBlocks;
        for (auto& e : host.receivedMidi())
            std::printf ("  out  block %3d +%4d  %s\n", e.block, e.offset, describe (e.bytes).c_str());
        host.clearReceivedMidi();
    }

    std::printf ("\naudio output      %s\n", loudBlocks == 0 ? "silent in every block" : "NOT SILENT");

    auto chunk = host.getChunk();
    std::printf ("state chunk       %zu bytes\n", chunk.size());
    if (! options.saveChunk.empty())
        writeFile (options.saveChunk, chunk);
    if (! options.saveProgramChunk.empty())
        writeFile (options.saveProgramChunk, host.getProgramChunk());
    return 0;
}
