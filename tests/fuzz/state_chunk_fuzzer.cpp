// libFuzzer entry over the host state chunk: each input is restored into a fresh model with
// the same checks as the seeded mutation loop of the plug-in tests (refused and unchanged, or
// well-formed with every value in its domain, a save/restore/save fixpoint and an
// allocation-free block). Run with a per-input -timeout and tests/fuzz/state_chunk.dict.
// Inputs that do not start with the chunk's magic are taken as the document text and framed,
// so the goldens seed it directly. A crashing input belongs in tests/plugin/fixtures/fuzz.

#include "StateTestHelpers.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// libFuzzer looks both entries up by name: they stay external.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The plug-in keeps files below XDG_DATA_HOME: a private folder, never the real home.
    static char folder[] = "/tmp/tunehive-fuzz-XXXXXX";
    if (const char* home = mkdtemp (folder))
        setenv ("XDG_DATA_HOME", home, 1);

    // Never shut down: libFuzzer leaves through exit(), after JUCE's own statics are gone.
    juce::initialiseJuce_GUI();
    static auto* midi = new statetest::ScopedFakeMidi();
    juce::ignoreUnused (midi);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::string failure;

    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        failure = statetest::checkChunk (data, size);
    }
    else
    {
        const auto chunk = statetest::frame (data, size);
        failure = statetest::checkChunk (static_cast<const juce::uint8*> (chunk.getData()), chunk.getSize());
    }

    if (! failure.empty())
    {
        std::fprintf (stderr, "state chunk check failed: %s\n", failure.c_str());
        std::abort();
    }

    return 0;
}
