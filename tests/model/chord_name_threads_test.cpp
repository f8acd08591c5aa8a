#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "model/BWChord.h"

namespace chord_name_threads_test
{

namespace
{
// Four threads ask for the same names at the same moment; the first request of the process
// builds the name map. Returns whether every thread saw the same, correct names.
bool namesAgreeAcrossThreads()
{
    std::array<BWChord, 3> chords {};
    const int types[] = { 0, 3, 6 };
    for (std::size_t i = 0; i < chords.size(); ++i)
    {
        chords[i].note = 60;
        chords[i].chord = (std::uint8_t) types[i];
        for (auto& inversion : chords[i].inversions)
            inversion.enabled = 1;
    }

    std::atomic<int> ready { 0 };
    std::array<std::array<juce::String, 3>, 4> results;
    std::array<std::thread, 4> threads;

    for (std::size_t t = 0; t < threads.size(); ++t)
    {
        threads[t] = std::thread ([&, t]
        {
            ready.fetch_add (1);
            while (ready.load() < 4)
                std::this_thread::yield();
            for (std::size_t i = 0; i < chords.size(); ++i)
                results[t][i] = BWChord::getName (chords[i]);
        });
    }
    for (auto& thread : threads)
        thread.join();

    const std::array<juce::String, 3> expected { "Cmaj", "Cmaj9", "Cm6" };
    for (const auto& names : results)
        if (names != expected)
            return false;
    return true;
}
} // namespace

// Run in a fresh process so that this really is the first request for a name there.
TEST (ChordNameThreads, FirstRequestFromFourThreadsAtOnce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (namesAgreeAcrossThreads() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}
} // namespace chord_name_threads_test
