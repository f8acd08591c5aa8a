/*
 * Wraps one VST2 plug-in library for the tests. load maps the file and calls its entry point.
 * start opens and resumes the effect. processBlock hands it MIDI and noise-filled output buffers.
 * The static callback routes the plug-in's requests back to the owning host through AEffect::user.
 * Calls go load, then start, then blocks; stop and close undo them in reverse, and the destructor
 * finishes both before unmapping the library. processBlock advances the block index, sample
 * position and transport, which the callback reports for time queries; MIDI the plug-in sends back
 * piles up in received until cleared.
 */
#include "VstHost.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>

namespace
{
using PluginEntry = AEffect* (*) (audioMasterCallback);

// While VSTPluginMain runs, the plug-in calls back before it has handed us its record;
// this lets the callback find its host during that window.
thread_local VstHost* hostBeingLoaded = nullptr;

// Given in answer to audioMasterVersion, even before a host is known.
constexpr int hostVstVersion = 2400;
} // namespace

// effClose has to run while the plug-in's code is still mapped, so close comes before dlclose;
// with keepLoaded set the mapping is never released.
VstHost::~VstHost()
{
    close();
    if (library != nullptr && ! keepLoaded)
        dlclose (library);
}

void VstHost::close()
{
    // Suspending first gives the order a host uses when it removes a plug-in: mains off, then
    // effClose. Clearing plugin afterwards makes a second close do nothing, such as the
    // destructor's after an explicit close.
    stop();
    if (plugin != nullptr)
        plugin->dispatcher (plugin, effClose, 0, 0, nullptr, 0.0f);
    plugin = nullptr;
}

std::string VstHost::load (const std::string& path)
{
    // RTLD_NOW resolves every undefined symbol at open, so a library that lacks one fails here
    // with dlerror's text. On each error return below, the handle stays in library and the
    // destructor releases it.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return std::string ("cannot open plug-in: ") + dlerror();

    auto entry = reinterpret_cast<PluginEntry> (dlsym (library, "VSTPluginMain"));
    if (entry == nullptr)
        return "the file exports no VSTPluginMain";

    // The plug-in may call the host from inside VSTPluginMain, before user is set. The
    // thread-local pointer covers exactly that call and is then cleared, so a later callback with
    // no user finds no host.
    hostBeingLoaded = this;
    plugin = entry (&VstHost::hostCallback);
    hostBeingLoaded = nullptr;

    if (plugin == nullptr)
        return "VSTPluginMain returned no effect";
    if (plugin->magic != kEffectMagic)
        return "the effect record has the wrong magic";

    // From here on, hostCallback finds this host through the effect record itself.
    plugin->user = this;
    return {};
}

bool VstHost::hasSymbol (const char* name) const
{
    return library != nullptr && dlsym (library, name) != nullptr;
}

void VstHost::start (double sampleRate, int blockSize)
{
    rate = sampleRate;
    blockLength = blockSize;
    // One zeroed channel of blockSize samples per declared output. A successful load is needed
    // because plugin is dereferenced.
    outputBuffers.assign (static_cast<size_t> (plugin->numOutputs), std::vector<float> (static_cast<size_t> (blockSize), 0.0f));

    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, static_cast<float> (sampleRate));
    dispatch (effSetBlockSize, 0, blockSize);
    // Resuming sets started, and stop sends the matching suspend only while started is set.
    dispatch (effMainsChanged, 0, 1);
    started = true;
}

void VstHost::stop()
{
    if (started && plugin != nullptr)
        dispatch (effMainsChanged, 0, 0);
    started = false;
}

VstIntPtr VstHost::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    return plugin->dispatcher (plugin, opcode, index, value, ptr, opt);
}

std::string VstHost::dispatchString (int opcode)
{
    // The buffer is zero-filled, so a plug-in that writes nothing yields an empty string; the
    // result ends at the first NUL.
    char text[256] = {};
    dispatch (opcode, 0, 0, text);
    return text;
}

VstIntPtr VstHost::canDo (const char* what)
{
    return dispatch (effCanDo, 0, 0, const_cast<char*> (what));
}

void VstHost::processBlock (const std::vector<HostMidiEvent>& events)
{
    // Uses the block length from the latest start or restart.
    processBlock (events, blockLength);
}

void VstHost::restart (double sampleRate, int blockSize)
{
    // Suspends without checking started, then mirrors start's settings. It sends no effOpen and
    // leaves the output buffers at their current size.
    dispatch (effMainsChanged, 0, 0);
    rate = sampleRate;
    blockLength = blockSize;
    dispatch (effSetSampleRate, 0, 0, nullptr, static_cast<float> (sampleRate));
    dispatch (effSetBlockSize, 0, blockSize);
    dispatch (effMainsChanged, 0, 1);
    started = true;
}

void VstHost::processBlock (const std::vector<HostMidiEvent>& events, int numSamples)
{
    // Channels only grow. After start with 512, a call with 1024 makes them 1024 long, and they
    // keep that length for later shorter blocks, while processReplacing is still told numSamples.
    for (auto& channel : outputBuffers)
        if (channel.size() < static_cast<size_t> (numSamples))
            channel.resize (static_cast<size_t> (numSamples));

    // VstEvents ends in a flexible array of pointers; give it room for every event.
    std::vector<VstMidiEvent> midi (events.size());
    // Both arrays are sized to the event count and never resized, so the pointers stored into list
    // stay valid through the effProcessEvents call. Each slot i uses only one of the two arrays.
    std::vector<VstMidiSysexEvent> sysex (events.size());
    std::vector<unsigned char> storage (sizeof (VstEvents) + sizeof (VstEvent*) * (events.size() + 1));
    auto* list = reinterpret_cast<VstEvents*> (storage.data());
    list->numEvents = static_cast<int> (events.size());

    for (size_t i = 0; i < events.size(); ++i)
    {
        // No bytes at all: a system exclusive event of 0 bytes and no data, as careless
        // hosts send.
        if (events[i].bytes.empty() || (events[i].bytes.size() > 3 && events[i].bytes[0] == 0xF0))
        {
            // Example: {0xF0,1,2,0xF7} goes as a dump of 4 bytes, while a three-byte {0xF0,1,0xF7}
            // is sent as a short MIDI event. sysexDump points into the caller's vector, which
            // lives until this call returns.
            auto& x = sysex[i];
            std::memset (&x, 0, sizeof (x));
            x.type = kVstSysExType;
            x.byteSize = sizeof (VstMidiSysexEvent);
            x.deltaFrames = events[i].offset;
            x.dumpBytes = static_cast<VstIntPtr> (events[i].bytes.size());
            x.sysexDump = events[i].bytes.empty() ? nullptr : reinterpret_cast<char*> (const_cast<std::uint8_t*> (events[i].bytes.data()));
            list->events[i] = reinterpret_cast<VstEvent*> (&x);
            continue;
        }

        auto& e = midi[i];
        std::memset (&e, 0, sizeof (e));
        e.type = kVstMidiType;
        e.byteSize = sizeof (VstMidiEvent);
        e.deltaFrames = events[i].offset;
        // At most three bytes are copied and the rest stay zero from the memset. A two-byte
        // message arrives with a zero third byte, and longer non-sysex events are cut to three
        // bytes.
        for (size_t b = 0; b < events[i].bytes.size() && b < 3; ++b)
            e.midiData[b] = events[i].bytes[b];
        list->events[i] = reinterpret_cast<VstEvent*> (&e);
    }

    if (! events.empty())
        dispatch (effProcessEvents, 0, 0, list);

    std::vector<float*> outs;
    for (auto& channel : outputBuffers)
    {
        // Noise in -1..1 that is never exactly 0.
        for (auto& sample : channel)
        {
            noiseState = noiseState * 1664525u + 1013904223u;
            // The 16-bit value k (0..65535) maps to k/32768 - 1 + 1/65536, a range from about
            // -0.99998 to about 0.99998. Zero would need k = 32767.5, so no sample is 0; k = 32768
            // gives 1/65536. The state carries over across channels and blocks.
            sample = static_cast<float> ((noiseState >> 8) & 0xffff) / 32768.0f - 1.0f + 1.0f / 65536.0f;
        }
        outs.push_back (channel.data());
    }

    // Inputs go as null; the plug-in writes numSamples frames into each output.
    plugin->processReplacing (plugin, nullptr, outs.data(), numSamples);

    // blockIndex rises only after processReplacing, so MIDI the plug-in sends during the first
    // block is stamped block 0.
    ++blockIndex;
    samplePosition += numSamples;
    // Quarter notes advance by seconds times beats per second: 512 samples at 44100 Hz and 120 bpm
    // add 512/44100*2 ≈ 0.0232.
    if (transport.playing)
        transport.ppqPosition += numSamples / rate * transport.tempo / 60.0;
}

std::vector<std::uint8_t> VstHost::getChunk()
{
    void* data = nullptr;
    // Index 0 asks for the whole chunk. The buffer stays the plug-in's, so its bytes are copied
    // out at once; null data or a size of zero or less gives an empty vector.
    auto size = dispatch (effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    auto* bytes = static_cast<const std::uint8_t*> (data);
    return std::vector<std::uint8_t> (bytes, bytes + size);
}

std::vector<std::uint8_t> VstHost::getProgramChunk()
{
    void* data = nullptr;
    auto size = dispatch (effGetChunk, 1, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    auto* bytes = static_cast<const std::uint8_t*> (data);
    return std::vector<std::uint8_t> (bytes, bytes + size);
}

VstIntPtr VstHost::setChunk (const std::vector<std::uint8_t>& data)
{
    auto copy = data;
    // The plug-in gets a pointer to a host-owned copy that lives until the dispatcher returns,
    // with the size in value.
    return dispatch (effSetChunk, 0, static_cast<VstIntPtr> (copy.size()), copy.data());
}

VstIntPtr VstHost::hostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    // user is set only after load returns, so during VSTPluginMain the thread-local pointer is
    // used instead.
    VstHost* host = effect != nullptr && effect->user != nullptr ? static_cast<VstHost*> (effect->user)
                                                                  : hostBeingLoaded;
    // Answered before the host check, so a version query gets 2400 even when no host is found.
    if (opcode == audioMasterVersion)
        return hostVstVersion;
    if (host == nullptr)
        return 0;
    return host->handleHostCall (opcode, index, value, ptr, opt);
}

VstIntPtr VstHost::handleHostCall (int opcode, int index, VstIntPtr value, void* ptr, float)
{
    switch (opcode)
    {
        case audioMasterGetTime:
        {
            // timeInfo is a member, so the returned pointer stays valid after this call until the
            // next time request rewrites it. With transport.valid false, only the sample position,
            // the rate and possibly the playing flag are reported.
            std::memset (&timeInfo, 0, sizeof (timeInfo));
            timeInfo.samplePos = samplePosition;
            timeInfo.sampleRate = rate;
            if (transport.valid)
            {
                timeInfo.tempo = transport.tempo;
                timeInfo.ppqPos = transport.ppqPosition;
                timeInfo.timeSigNumerator = 4;
                timeInfo.timeSigDenominator = 4;
                timeInfo.flags = kVstTimeSigValid;
                if (transport.tempoValid)
                    timeInfo.flags |= kVstTempoValid;
                if (transport.positionValid)
                    timeInfo.flags |= kVstPpqPosValid;
                if (transport.looping)
                {
                    // Cycle points go out in quarter notes, as stored in transport.
                    timeInfo.flags |= kVstTransportCycleActive | kVstCyclePosValid;
                    timeInfo.cycleStartPos = transport.loopStart;
                    timeInfo.cycleEndPos = transport.loopEnd;
                }
            }
            // Playing is flagged even when valid is false.
            if (transport.playing)
                timeInfo.flags |= kVstTransportPlaying;
            return reinterpret_cast<VstIntPtr> (&timeInfo);
        }

        case audioMasterProcessEvents:
        {
            auto* list = static_cast<VstEvents*> (ptr);
            if (list == nullptr)
                return 0;
            for (int i = 0; i < list->numEvents; ++i)
            {
                auto* e = list->events[i];
                // Only short MIDI events are kept; sysex and other event types from the plug-in
                // are skipped.
                if (e == nullptr || e->type != kVstMidiType)
                    continue;
                auto* m = reinterpret_cast<VstMidiEvent*> (e);
                HostMidiEvent out;
                // Each event is stamped with the block being processed, and all three data bytes
                // are copied whatever the status byte implies.
                out.block = blockIndex;
                out.offset = m->deltaFrames;
                out.bytes.assign (m->midiData, m->midiData + 3);
                received.push_back (std::move (out));
            }
            return 1;
        }

        case audioMasterGetSampleRate: return static_cast<VstIntPtr> (rate);
        case audioMasterGetBlockSize: return blockLength;
        case audioMasterGetCurrentProcessLevel: return kVstProcessLevelRealtime;
        case audioMasterWantMidi: return 1;

        case audioMasterCanDo:
        {
            auto* what = static_cast<const char*> (ptr);
            if (what == nullptr)
                return 0;
            for (auto* yes : { "sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                               "receiveVstMidiEvent", "sendVstTimeInfo", "supplyIdle" })
                if (std::strcmp (what, yes) == 0)
                    return 1;
            // Resizing is offered only while a window is attached; the capabilities listed above
            // are always claimed.
            if (std::strcmp (what, "sizeWindow") == 0)
                return window != nullptr ? 1 : 0;
            return 0;
        }

        case audioMasterSizeWindow:
            // The attached window's answer decides; with none attached, the request is refused.
            return window != nullptr && window->sizeWindow (index, static_cast<int> (value)) ? 1 : 0;

        case audioMasterGetVendorString:
            std::strcpy (static_cast<char*> (ptr), "Tunehive test host");
            return 1;
        case audioMasterGetProductString:
            std::strcpy (static_cast<char*> (ptr), "tunehive-host");
            return 1;
        case audioMasterGetVendorVersion:
            return 1;

        // Every other opcode reads as unsupported, with 0.
        default:
            return 0;
    }
}
