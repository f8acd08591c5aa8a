#include "PluginTestHelpers.h"
#include "SoakInProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace soak_realtime_test
{

using soaktest::runInProcess;

TEST (SoakInProcess, ScenariosKeepEveryInvariantWithoutAllocating)
{
    plugintest::ScopedDataHome home;
    int notes = 0, deliveries = 0;

    for (std::uint64_t seed = 1; seed <= 12; ++seed)
    {
        const auto result = runInProcess (seed, 600, true, nullptr, {}, &deliveries);
        EXPECT_TRUE (result.ok) << result.message;
        notes += result.noteOns;
    }

    EXPECT_GT (notes, 0) << "the scenarios played something";
    // Replaced lists and pads and fluid switches reach the renderer only through these.
    EXPECT_GT (deliveries, 12) << "the message thread delivered the values' notifications between blocks";
}

namespace
{
// Seeds of the walks' comparison: TUNEHIVE_WALK_SEEDS scenarios from TUNEHIVE_WALK_FIRST_SEED
// (a longer run is one environment variable away), else the build's default.
std::uint64_t walkSeedSetting (const char* name, std::uint64_t fallback)
{
    if (const char* text = std::getenv (name); text != nullptr && *text != 0)
        return std::strtoull (text, nullptr, 10);
    return fallback;
}

std::string describeEvent (const std::vector<soak::Event>& events, std::vector<soak::Event>::const_iterator e)
{
    if (e == events.end())
        return "(none)";

    std::string text;
    for (const auto byte : e->bytes)
        text += juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toStdString() + " ";
    return text + "at " + std::to_string (e->offset);
}

} // namespace

#ifndef TUNEHIVE_WALK_SEEDS
 #define TUNEHIVE_WALK_SEEDS 24
#endif

// The walk that jumps over samples where nothing is due gives the sample-by-sample walk's
// output byte for byte: same events, same offsets, same order. The seeds are compared in ten
// batches, one test each, so that the test groups' shards share them out.
constexpr std::uint64_t walkBatches = 10;

class SoakInProcessWalks : public ::testing::TestWithParam<std::uint64_t>
{
};

TEST_P (SoakInProcessWalks, TheJumpingWalkMatchesTheReferenceWalkByteForByte)
{
    plugintest::ScopedDataHome home;
    const auto firstSeed = walkSeedSetting ("TUNEHIVE_WALK_FIRST_SEED", 1);
    const auto seeds = walkSeedSetting ("TUNEHIVE_WALK_SEEDS", TUNEHIVE_WALK_SEEDS);
    const auto first = firstSeed + GetParam() * seeds / walkBatches;
    const auto end = firstSeed + (GetParam() + 1) * seeds / walkBatches;

    for (std::uint64_t seed = first; seed < end; ++seed)
    {
        std::vector<soak::Event> reference, jumping;
        const auto a = runInProcess (seed, 600, true, &reference);
        const auto b = runInProcess (seed, 600, false, &jumping);
        EXPECT_TRUE (a.ok) << a.message;
        EXPECT_TRUE (b.ok) << b.message;

        // Every seed is compared, and each one that parts names the first event where it does.
        const auto same = [] (const soak::Event& x, const soak::Event& y) { return x.offset == y.offset && x.bytes == y.bytes; };
        const auto parted = std::mismatch (reference.begin(), reference.end(), jumping.begin(), jumping.end(), same);
        const auto index = parted.first - reference.begin();

        EXPECT_TRUE (parted.first == reference.end() && parted.second == jumping.end())
            << "seed " << seed << ": the walks part at output event " << index << " of " << reference.size() << " / "
            << jumping.size() << ": reference " << describeEvent (reference, parted.first) << ", jumping "
            << describeEvent (jumping, parted.second);
    }
}

INSTANTIATE_TEST_SUITE_P (SeedBatches, SoakInProcessWalks, ::testing::Range<std::uint64_t> (0, walkBatches));
} // namespace soak_realtime_test
