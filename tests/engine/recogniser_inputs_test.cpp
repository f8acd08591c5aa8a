/*
 * Builds WAV, RF64 and AIFF files whose headers claim far more audio than they hold, plus FIFOs,
 * and feeds each to the recogniser. audioFile renders half a second of 440 Hz tone or silence in
 * memory, find and put32 patch its size fields, and write stores the bytes in a temporary folder.
 * histogramOf compares a lying file's histogram with the honest file's, and recognise runs one
 * whole analysis while Outcome counts the finished and failed deliveries. A tone must finish once;
 * silence and FIFOs must fail once.
 */
#include "engine/BWScaleRecognizer.h"
#include "framework/BWListener.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

namespace recogniser_inputs_test
{

// Recogniser inputs that lie about their length or are no files at all: every analysis ends,
// with what the real audio holds or with nothing found.

namespace
{
using Recogniser = BWScaleRecognizer;

constexpr double rate = 44100.0;
// 22050 samples at 44100 Hz is half a second of audio in every generated file.
constexpr int toneSamples = 22050;

struct Outcome : BWListener
{
    explicit Outcome (Recogniser& r)
    {
        // The counts only rise when the signals' timer callbacks run, which recognise triggers by
        // hand.
        bind (r.finished, [this] { ++finished; });
        bind (r.failed, [this] { ++failed; });
    }
    int finished = 0;
    int failed = 0;
};

void recognise (Recogniser& r, const juce::File& file)
{
    r.recognize (juce::URL (file));
    r.waitUntilIdle();
    // After waitUntilIdle the analysis thread has emitted; calling each timerCallback here
    // delivers those emits on the test thread, so Outcome's counts can be read at once.
    r.finished.timerCallback();
    r.failed.timerCallback();
}

juce::MemoryBlock audioFile (juce::AudioFormat& format, bool tone)
{
    juce::MemoryBlock data;
    {
        // Destroying the writer at the end of this block completes the file, so the header's sizes
        // are in data before it is returned.
        auto* out = new juce::MemoryOutputStream (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, rate, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, toneSamples);
        for (int i = 0; i < toneSamples; ++i)
            buffer.setSample (0, i, tone ? 0.8f * (float) std::sin (6.283185307179586 * 440.0 * i / rate) : 0.0f);
        writer->writeFromAudioSampleBuffer (buffer, 0, toneSamples);
    }
    return data;
}

size_t find (const juce::MemoryBlock& data, const char* tag)
{
    // Returns the offset of the first match of the four-byte tag; a missing tag records a test
    // failure and yields 0.
    for (size_t i = 0; i + 4 <= data.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (data.getData()) + i, tag, 4) == 0)
            return i;
    ADD_FAILURE() << "no " << tag;
    return 0;
}

// Writes little-endian unless bigEndian is set; for example, 0x7fffffff big-endian becomes the
// bytes 7f ff ff ff.
void put32 (juce::MemoryBlock& data, size_t at, juce::uint32 value, bool bigEndian = false)
{
    auto* p = static_cast<juce::uint8*> (data.getData()) + at;
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// A WAV whose RIFF and data sizes claim 4 GB.
juce::MemoryBlock wavClaimingTooMuch (bool tone)
{
    juce::WavAudioFormat wav;
    auto data = audioFile (wav, tone);
    // Offset 4 holds the RIFF chunk size; the data chunk's size sits four bytes after its tag.
    put32 (data, 4, 0xffffffffu);
    put32 (data, find (data, "data") + 4, 0xffffffffu);
    return data;
}

// The same samples as an RF64 file whose ds64 chunk claims 2^60 samples.
juce::MemoryBlock rf64ClaimingTooMuch (bool tone)
{
    juce::WavAudioFormat wav;
    const auto plain = audioFile (wav, tone);
    const auto fmt = find (plain, "fmt ");
    const auto dataChunk = find (plain, "data");
    const auto* bytes = static_cast<const char*> (plain.getData());

    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    // A 32-bit size of -1 tells an RF64 reader to take the real sizes from ds64.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    // 28 bytes: three 64-bit sizes (RIFF, data, sample count) and a 32-bit table count of 0.
    out.writeInt (28);
    out.writeInt64 ((juce::int64) 1 << 61);
    out.writeInt64 ((juce::int64) 1 << 61); // data bytes: 2^60 16-bit samples
    out.writeInt64 ((juce::int64) 1 << 60);
    out.writeInt (0);
    // The fmt chunk and everything up to the data tag are copied unchanged, then the original
    // samples follow a data header whose size is -1.
    out.write (bytes + fmt, dataChunk - fmt);
    out.write ("data", 4);
    out.writeInt (-1);
    out.write (bytes + dataChunk + 8, plain.getSize() - dataChunk - 8);
    return out.getMemoryBlock();
}

// An AIFF whose sample-frame count claims 2^31 - 1 frames.
juce::MemoryBlock aiffClaimingTooMuch (bool tone)
{
    juce::AiffAudioFormat aiff;
    auto data = audioFile (aiff, tone);
    // In COMM the tag (4 bytes), chunk size (4) and channel count (2) come first, so +10 is the
    // frame count, stored big-endian.
    put32 (data, find (data, "COMM") + 10, 0x7fffffffu, true);
    return data;
}

juce::File write (const juce::File& file, const juce::MemoryBlock& data)
{
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

Recogniser::Histogram histogramOf (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    EXPECT_NE (reader, nullptr) << file.getFileName();
    Recogniser r;
    // A null reader yields an all-zero histogram once the expectation above has failed.
    return reader != nullptr ? r.audioHistogram (*reader) : Recogniser::Histogram {};
}
} // namespace

TEST (RecogniserInputs, LengthClaimsBeyondTheFileEndWithWhatTheFileHolds)
{
    const auto folder = testsupport::makeUniqueTempFolder ("tunehive-recogniser-inputs");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const auto honestWav = histogramOf (write (folder.getChildFile ("honest.wav"), audioFile (wav, true)));
    const auto honestAiff = histogramOf (write (folder.getChildFile ("honest.aif"), audioFile (aiff, true)));
    // Index 9 is pitch class A; this keeps the equality checks below from passing on two empty
    // histograms.
    ASSERT_GT (honestWav[9], 0.0f);

    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock (bool)> make;
        const Recogniser::Histogram& expected;
    };
    const Case cases[] = {
        { "claims4gb.wav", wavClaimingTooMuch, honestWav },
        { "rf64.wav", rf64ClaimingTooMuch, honestWav },
        { "claims.aif", aiffClaimingTooMuch, honestAiff },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A tone: the frames the file holds, as the honest file gives them.
        const auto tone = write (folder.getChildFile (juce::String ("tone-") + c.name), c.make (true));
        // Exact equality: reading must stop where the file's bytes end, giving the honest file's
        // histogram.
        EXPECT_EQ (histogramOf (tone), c.expected);
        {
            Recogniser r;
            Outcome o (r);
            recognise (r, tone);
            EXPECT_EQ (o.finished, 1);
            EXPECT_FALSE (r.busy.get());
        }

        // Silence: nothing found.
        const auto silence = write (folder.getChildFile (juce::String ("silence-") + c.name), c.make (false));
        Recogniser r;
        Outcome o (r);
        recognise (r, silence);
        EXPECT_EQ (o.failed, 1);
        EXPECT_EQ (o.finished, 0);
        EXPECT_TRUE (r.results.empty());
    }

    folder.deleteRecursively();
}

TEST (RecogniserInputs, AFifoIsRefusedWithoutBeingOpened)
{
    const auto folder = testsupport::makeUniqueTempFolder ("tunehive-recogniser-fifo");

    for (const char* name : { "drop.wav", "drop.mid" })
    {
        SCOPED_TRACE (name);
        const auto fifo = folder.getChildFile (name);
        // Nothing writes to this FIFO, so opening it for reading would block; the analysis must
        // still end with one failure.
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

        Recogniser r;
        Outcome o (r);
        recognise (r, fifo);
        EXPECT_EQ (o.failed, 1);
        EXPECT_EQ (o.finished, 0);
    }

    folder.deleteRecursively();
}
} // namespace recogniser_inputs_test
