#pragma once

// A minimal, headless VST2 host: enough to load a plug-in file through its entry point, ask
// the dispatcher about it, feed it MIDI and a transport block by block and collect the MIDI
// it sends back. Used by the tests and by the main job to look at the real built file.

#include <pluginterfaces/fst/fst.h>

#include <cstdint>
#include <string>
#include <vector>

struct HostMidiEvent
{
    int block = 0;
    int offset = 0;
    std::vector<std::uint8_t> bytes;
};

struct HostTransport
{
    double tempo = 120.0;
    bool playing = false;
    bool valid = true;        // false: the host reports no tempo and no position
    double ppqPosition = 0.0; // advanced after each block while playing
    // With valid set: either may still be missing, as some hosts leave one out.
    bool tempoValid = true;
    bool positionValid = true;
    // The cycle active, with its points in quarter notes.
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;
};

// Receives the plug-in's requests to resize its editor window; without one the host tells
// the plug-in it cannot resize.
struct VstHostWindow
{
    virtual ~VstHostWindow() = default;
    virtual bool sizeWindow (int width, int height) = 0;
};

class VstHost
{
public:
    VstHost() = default;
    ~VstHost();

    VstHost (const VstHost&) = delete;
    VstHost& operator= (const VstHost&) = delete;

    // Loads the file and calls VSTPluginMain. Returns an empty string or an error text.
    std::string load (const std::string& path);

    // True where the file exports a code symbol of that name.
    bool hasSymbol (const char* name) const;

    AEffect* effect() const { return plugin; }

    // effOpen, sample rate, block size, resume.
    void start (double sampleRate, int blockSize);
    void stop();
    // effClose, as a host does when it removes the plug-in; the library stays open until
    // the host is destroyed, and then too when keepLoaded is set.
    void close();
    bool keepLoaded = false;

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string dispatchString (int opcode);
    VstIntPtr canDo (const char* what);

    // Runs one block. Events are (sample offset, bytes); the output channels are filled with
    // non-zero noise first so a test can see that the plug-in wrote them.
    void processBlock (const std::vector<HostMidiEvent>& events);
    // A block of any length, also longer than the size announced. Events of more than three
    // bytes that start with 0xF0 go as system exclusive; an event without bytes goes as a
    // system exclusive event of 0 bytes and no data.
    void processBlock (const std::vector<HostMidiEvent>& events, int numSamples);

    // Suspend, a new sample rate and block size, resume: what a host does between sessions.
    void restart (double sampleRate, int blockSize);
    void setSamplePosition (double position) { samplePosition = position; }

    const std::vector<std::vector<float>>& outputs() const { return outputBuffers; }
    const std::vector<HostMidiEvent>& receivedMidi() const { return received; }
    void clearReceivedMidi() { received.clear(); }

    std::vector<std::uint8_t> getChunk();
    // The current program's chunk (the per-program chunk call).
    std::vector<std::uint8_t> getProgramChunk();
    VstIntPtr setChunk (const std::vector<std::uint8_t>& data);

    HostTransport transport;
    VstHostWindow* window = nullptr;

    int blockSize() const { return blockLength; }
    double sampleRate() const { return rate; }
    int blocksProcessed() const { return blockIndex; }

private:
    static VstIntPtr hostCallback (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr handleHostCall (int opcode, int index, VstIntPtr value, void* ptr, float opt);

    void* library = nullptr;
    AEffect* plugin = nullptr;
    bool started = false;
    double rate = 44100.0;
    int blockLength = 512;
    int blockIndex = 0;
    double samplePosition = 0.0;
    VstTimeInfo timeInfo {};
    std::vector<std::vector<float>> outputBuffers;
    std::vector<HostMidiEvent> received;
    std::uint32_t noiseState = 12345u;
};
