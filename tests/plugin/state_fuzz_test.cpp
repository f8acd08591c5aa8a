#include "PluginTestHelpers.h"
#include "StateTestHelpers.h"

#include <gtest/gtest.h>

namespace state_fuzz_test
{

// Chunks made by mutating valid ones, restored into fresh models: each must either be refused
// with the model unchanged, or leave only values inside their domains, save to a fixpoint
// and let the next block render without allocating. The same entry runs under libFuzzer in
// CI; inputs it found crashing are kept in fixtures/fuzz and replayed here first.

namespace
{
juce::File fixtures()
{
    return juce::File (TUNEHIVE_PLUGIN_FIXTURES);
}

std::vector<juce::uint8> bytesOf (const juce::MemoryBlock& block)
{
    auto* p = static_cast<const juce::uint8*> (block.getData());
    return { p, p + block.getSize() };
}

std::vector<std::vector<juce::uint8>> seedChunks()
{
    std::vector<std::vector<juce::uint8>> seeds;

    for (auto* name : { "default-state.xml", "default-preset.bwp" })
    {
        auto text = fixtures().getChildFile (name).loadFileAsString();
        // Both documents as chunks: the preset under the state's root tag.
        text = text.replace ("com.brindlewick.tunehive_Preset", "BrindlewickChords_state");
        seeds.push_back (bytesOf (statetest::frame (text)));
    }

    // A model with full lists, so mutations reach the chord attributes.
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    juce::Random random (3);
    statetest::randomiseModel (processor.manager, random);
    seeds.push_back (statetest::saveChunk (processor));
    return seeds;
}

// Small text-aware edits: digits and signs where numbers are, bytes flipped, runs cut,
// duplicated or spliced in from another seed.
std::vector<juce::uint8> mutate (std::vector<juce::uint8> data, const std::vector<std::vector<juce::uint8>>& seeds,
                                 juce::Random& r)
{
    static const char* tokens[] = { "-", "9", "0", "255", "1000", "-5", "nan", "1e309", "\"", "<", "/>", ";", "10x1", "&amp;", "\xff",
                                    "<?a?>", "=", "&#x;", "<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>" };
    const int edits = 1 + r.nextInt (4);

    for (int e = 0; e < edits && data.size() > 9; ++e)
    {
        // Keep the frame's magic; the length field is fair game.
        const auto size = (int) data.size();
        const int at = 4 + r.nextInt (size - 4);

        switch (r.nextInt (5))
        {
            case 0: data[(size_t) at] = (juce::uint8) r.nextInt (256); break;
            case 1:
            {
                const std::string t = tokens[r.nextInt ((int) std::size (tokens))];
                data.insert (data.begin() + at, t.begin(), t.end());
                break;
            }
            case 2:
            {
                const int n = juce::jmin (size - at, 1 + r.nextInt (32));
                data.erase (data.begin() + at, data.begin() + at + n);
                break;
            }
            case 3:
            {
                const int n = juce::jmin (size - at, 1 + r.nextInt (200));
                std::vector<juce::uint8> run (data.begin() + at, data.begin() + at + n);
                data.insert (data.begin() + at, run.begin(), run.end());
                break;
            }
            default:
            {
                const auto& other = seeds[(size_t) r.nextInt ((int) seeds.size())];
                const int from = 8 + r.nextInt ((int) other.size() - 9);
                const int n = juce::jmin ((int) other.size() - from, 1 + r.nextInt (300));
                data.insert (data.begin() + at, other.begin() + from, other.begin() + from + n);
                break;
            }
        }
    }

    return data;
}
} // namespace

TEST (StateFuzz, KeptCrashInputsStaySafe)
{
    plugintest::ScopedDataHome home;
    statetest::ScopedFakeMidi midi;

    for (const auto& file : fixtures().getChildFile ("fuzz").findChildFiles (juce::File::findFiles, false))
    {
        if (file.getFileName().startsWith ("."))
            continue;

        juce::MemoryBlock block;
        file.loadFileAsData (block);
        EXPECT_EQ (statetest::checkChunk (static_cast<const juce::uint8*> (block.getData()), block.getSize()), "")
            << file.getFileName();
    }
}

TEST (StateFuzz, SeededMutationsOfValidChunks)
{
    plugintest::ScopedDataHome home;
    statetest::ScopedFakeMidi midi;
    const auto seeds = seedChunks();

    for (const auto& seed : seeds)
        ASSERT_EQ (statetest::checkChunk (seed.data(), seed.size()), "");

    juce::Random random (20261212);
    constexpr int rounds = 400;

    for (int i = 0; i < rounds; ++i)
    {
        const auto input = mutate (seeds[(size_t) (i % (int) seeds.size())], seeds, random);
        const auto failure = statetest::checkChunk (input.data(), input.size());
        ASSERT_EQ (failure, "") << "round " << i << ": "
                                << juce::String::fromUTF8 ((const char*) input.data() + 8, (int) input.size() - 8).substring (0, 400);
    }
}

// A chunk that is not well-formed is refused whole: however it is damaged, the state stays
// exactly as it was. (Well-formed mutations are the loop above's business.) Ten tests of a
// tenth of the inputs each, from a seed of their own, so that the shards spread them.
class StateFuzzDamaged : public ::testing::TestWithParam<int>
{
};

TEST_P (StateFuzzDamaged, ChunksThatAreNotWellFormedNeverChangeTheState)
{
    plugintest::ScopedDataHome home;
    statetest::ScopedFakeMidi midi;
    const auto seeds = seedChunks();
    BWProcessor processor;
    const auto before = statetest::saveChunk (processor);
    juce::Random random (20261213 + GetParam());
    int damaged = 0;
    constexpr int inputs = TUNEHIVE_FUZZ_CHUNKS / 10;

    for (int i = 0; i < inputs; ++i)
    {
        const auto input = mutate (seeds[(size_t) (i % (int) seeds.size())], seeds, random);

        if (statetest::isWellFormedXml (statetest::chunkDocument (input.data(), input.size())))
            continue;

        ++damaged;
        processor.setStateInformation (input.data(), (int) input.size());
        ASSERT_EQ (statetest::saveChunk (processor), before)
            << "input " << i << ": " << juce::String::fromUTF8 ((const char*) input.data() + 8, (int) input.size() - 8).substring (0, 400);
    }

    EXPECT_GT (damaged, inputs / 2);
}

INSTANTIATE_TEST_SUITE_P (Seeds, StateFuzzDamaged, ::testing::Range (0, 10));
} // namespace state_fuzz_test
