#include "plugin/BWProcessor.h"

#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace processor_state_test
{

namespace
{
std::vector<juce::uint8> bytesOf (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const juce::uint8*> (block.getData());
    return std::vector<juce::uint8> (data, data + block.getSize());
}

// A chunk in the host format around the given text: magic, declared length, text, zero.
juce::MemoryBlock chunkAround (const juce::String& text, juce::uint32 declaredLength, const char* magic = "VC2!")
{
    juce::MemoryBlock block;
    block.append (magic, 4);
    const juce::uint32 le = juce::ByteOrder::swapIfBigEndian (declaredLength);
    block.append (&le, 4);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    block.append ("", 1);
    return block;
}

class ProcessorState : public ::testing::Test
{
protected:
    plugintest::ScopedDataHome home;
    BWProcessor processor;

    std::vector<juce::uint8> save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return bytesOf (block);
    }
};
} // namespace

TEST_F (ProcessorState, ChunkHasTheHostFrameAroundOneLineOfXml)
{
    const auto chunk = save();
    ASSERT_GT (chunk.size(), 9u);

    EXPECT_EQ (std::memcmp (chunk.data(), "VC2!", 4), 0);
    const juce::uint32 length = (juce::uint32) chunk[4] | ((juce::uint32) chunk[5] << 8) | ((juce::uint32) chunk[6] << 16)
                                | ((juce::uint32) chunk[7] << 24);
    EXPECT_EQ (length, chunk.size() - 9);
    EXPECT_EQ (chunk.back(), 0);

    const juce::String text (juce::CharPointer_UTF8 ((const char*) chunk.data() + 8), (size_t) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrindlewickChords_state")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << text;

    auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "BrindlewickChords_state");
    ASSERT_GT (root->getNumAttributes(), 0);
    const int last = root->getNumAttributes() - 1;
    EXPECT_EQ (root->getAttributeName (last), "v");
    EXPECT_EQ (root->getAttributeValue (last), "1.5.0");
}

TEST_F (ProcessorState, RepeatedAndProgramSavesAreIdentical)
{
    const auto first = save();
    EXPECT_EQ (save(), first);

    juce::MemoryBlock program;
    processor.getCurrentProgramStateInformation (program);
    EXPECT_EQ (bytesOf (program), first);

    // Restoring a saved chunk and saving again gives it back unchanged.
    processor.setStateInformation (first.data(), (int) first.size());
    EXPECT_EQ (save(), first);
    processor.setCurrentProgramStateInformation (first.data(), (int) first.size());
    EXPECT_EQ (save(), first);
}

TEST_F (ProcessorState, UnusableChunksAreIgnored)
{
    const auto before = save();
    const juce::String document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrindlewickChords_state v=\"1.5.0\"/>";
    const auto length = (juce::uint32) document.getNumBytesAsUTF8();

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    };
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock ("VC2!\x10\0\0\0", 8) },
        { "wrong magic", chunkAround (document, length, "VC3!") },
        { "length 0", chunkAround (document, 0) },
        { "not XML", chunkAround ("this is not a document", 22) },
        { "another root", chunkAround ("<Other v=\"1.5.0\"/>", 18) },
    };

    for (const auto& c : cases)
    {
        processor.setStateInformation (c.chunk.getData(), (int) c.chunk.getSize());
        EXPECT_EQ (save(), before) << c.what;
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (save(), before) << "no data";
}

// A chunk cut short anywhere is refused whole. The parser on its own accepts a document cut
// inside the root's opening tag (the attributes read so far, no children): restored, that
// would set the root's remaining values to their reading defaults and leave the rest alone.
// The lengths are spread over eight tests, every eighth length in each, so that the shards
// spread them.
class ProcessorStateTruncations : public ProcessorState, public ::testing::WithParamInterface<int>
{
};

TEST_P (ProcessorStateTruncations, EveryTruncationOfAChunkIsRefusedWhole)
{
    processor.manager.padsVisible.set (true, BWWriteFlags::notify);
    processor.manager.bendSettingsVisible.set (true, BWWriteFlags::notify);
    const auto full = save();
    const juce::String text = juce::String::fromUTF8 ((const char*) full.data() + 8, (int) full.size() - 9);

    for (int length = GetParam(); length < text.length(); length += 8)
    {
        const auto chunk = chunkAround (text.substring (0, length), (juce::uint32) length);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_EQ (save(), full) << "cut after " << length << " characters: ..." << text.substring (length - 40, length);
    }
}

INSTANTIATE_TEST_SUITE_P (Remainders, ProcessorStateTruncations, ::testing::Range (0, 8));
} // namespace processor_state_test
