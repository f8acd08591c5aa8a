#pragma once

// The soak: seeded, randomised sessions of a host and a musician played against the plug-in,
// with the invariants a trusted MIDI instrument keeps checked after every block. The same
// scenarios drive the built plug-in file through its entry point (tunehive-soak) and the
// processor in-process (the plug-in tests, which also count allocations).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace soak
{
struct Event
{
    int offset = 0;
    std::vector<std::uint8_t> bytes;
};

// What the host reports each block.
struct Transport
{
    bool playing = false;
    bool tempoValid = true;
    bool positionValid = true;
    double tempo = 120.0;
    double ppq = 0.0;        // quarter notes; negative in a count-in
    double samplePos = 0.0;
    // The cycle active, with its points in quarter notes.
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;
};

// The plug-in under test, as the host sees it.
class Target
{
public:
    virtual ~Target() = default;
    // Suspend, new sample rate and announced block size, resume.
    virtual void prepare (double sampleRate, int maxBlockSize) = 0;
    virtual void process (const std::vector<Event>& in, int numSamples, const Transport& transport,
                          std::vector<Event>& out) = 0;
    virtual std::vector<std::uint8_t> getChunk() = 0;
    virtual void setChunk (const std::vector<std::uint8_t>& chunk) = 0;
    // The plug-in's own transport (host sync off); only where the target can reach it.
    virtual bool canPlayOwnTransport() const { return false; }
    // Waits until work the plug-in handed to its message thread has landed in the state.
    virtual void settle() {}
    virtual void setOwnTransportPlaying (bool) {}
    // Hands the plug-in's message thread what its values deferred to it, and waits until it
    // is delivered; called before every block. A host's own message thread does this by
    // itself, so only a target that runs the plug-in in this process has work here.
    virtual void serveMessageThread() {}
    // The notes the plug-in's players say they hold, as (channel 0..15, note); false where
    // the target cannot look inside the plug-in.
    virtual bool heldNotes (std::vector<std::pair<int, int>>&) { return false; }
};

struct Settings
{
    int blocks = 1000;
    // Prints the document after set-up and every block's transport and output.
    bool trace = false;
    // Learned controllers that roll the dice (14..23 by default) among the musician's
    // controllers; off only to tell their part in a failure from the rest.
    bool diceControllers = true;
    // Also requires silence after every stop with the keys released (the transport's stops,
    // and those before some re-prepares and fluid switches), before any all-notes-off (which
    // otherwise hides a lost note-off): stopping the transport ends the sequencer's notes,
    // releasing keys and pads ends theirs.
    bool strictStop = true;
    // Printed in front of a failing seed so that it can be run again alone.
    std::string replayCommand;
    // Called after every block with the block's input (the in-process test checks
    // allocations there); returns what is wrong, or nothing.
    std::function<std::string (const std::vector<Event>& input)> afterBlock;
    // Every output event, in order, for comparing two runs.
    std::vector<Event>* record = nullptr;
    // Receives the state chunk the scenario ends with (seeds for the chunk fuzzer).
    std::function<void (const std::vector<std::uint8_t>&)> finalChunk;
};

struct Result
{
    bool ok = true;
    std::string message; // the first broken invariant, with the seed and the block
    int blocks = 0;
    int noteOns = 0;
    // The block the first broken invariant was found in, or -1.
    int failedBlock = -1;
};

// One scenario: everything it does follows from the seed.
Result run (Target& target, std::uint64_t seed, const Settings& settings);

// A state chunk (the "VC2!" frame around the document text) made from a document text.
std::vector<std::uint8_t> frame (const std::string& documentText);
// The document text inside a chunk, or empty.
std::string unframe (const std::vector<std::uint8_t>& chunk);
} // namespace soak
