#include "engine/BWScaleRecognizer.h"
#include "framework/BWListener.h"
#include "model/BWChordTables.h"

#include "MidiFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace recogniser_test
{

namespace
{
using Recogniser = BWScaleRecognizer;
using Histogram = BWScaleRecognizer::Histogram;

constexpr double twoPi = 6.283185307179586;

// A fresh folder for one test's fixtures, removed afterwards.
struct FixtureFolder
{
    FixtureFolder()
        : folder (testsupport::makeUniqueTempFolder ("tunehive-recogniser"))
    {
    }

    ~FixtureFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

// One note-on (and its note-off) per entry, a quarter note apart, on channel 1.
void writeMidi (const juce::File& file, const std::vector<std::pair<int, int>>& notesAndVelocities)
{
    ASSERT_TRUE (testsupport::writeMidiNotes (file, notesAndVelocities));
}

using SampleFunction = std::function<float (int channel, juce::int64 index)>;

// 16-bit audio in JUCE's WAV or AIFF format.
void writeAudio (const juce::File& file, juce::AudioFormat& format, double sampleRate, int channels,
                 juce::int64 numSamples, const SampleFunction& sample)
{
    file.deleteFile();
    auto* stream = new juce::FileOutputStream (file);
    ASSERT_TRUE (stream->openedOk());

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, sampleRate, static_cast<unsigned int> (channels), 16, {}, 0));
    ASSERT_NE (writer, nullptr);

    juce::AudioBuffer<float> block (channels, 4096);

    for (juce::int64 start = 0; start < numSamples; start += block.getNumSamples())
    {
        const auto count = static_cast<int> (std::min<juce::int64> (block.getNumSamples(), numSamples - start));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < count; ++i)
                block.setSample (c, i, sample (c, start + i));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, count));
    }
}

SampleFunction sine (double frequency, double sampleRate, float amplitude)
{
    return [=] (int, juce::int64 i)
    { return amplitude * static_cast<float> (std::sin (twoPi * frequency * static_cast<double> (i) / sampleRate)); };
}

std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormat& format, const juce::File& file)
{
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.createInputStream().release(), true));
}

// Passes reads through to another reader, counting calls and samples; onRead runs before
// each read with the number of reads so far (this one included).
class CountingReader : public juce::AudioFormatReader
{
public:
    CountingReader (std::unique_ptr<juce::AudioFormatReader> sourceReader, std::atomic<int>& readCount,
                    std::atomic<juce::int64>& sampleCount, std::function<void (int)> onReadToUse = {})
        : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()),
          source (std::move (sourceReader)),
          reads (readCount),
          samples (sampleCount),
          onRead (std::move (onReadToUse))
    {
        sampleRate = source->sampleRate;
        bitsPerSample = source->bitsPerSample;
        lengthInSamples = source->lengthInSamples;
        numChannels = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        const int count = ++reads;
        samples += numSamples;
        if (onRead)
            onRead (count);
        return source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    std::atomic<int>& reads;
    std::atomic<juce::int64>& samples;
    std::function<void (int)> onRead;
};

// A generated sine, with whatever sample rate and channel count a test asks for. Every
// position reads the sine, even past lengthInSamples, so a length of one hop gives exactly
// one frame full of sound.
class SineReader : public juce::AudioFormatReader
{
public:
    SineReader (double sampleRateToUse, unsigned int channels, juce::int64 length, double frequencyToUse)
        : juce::AudioFormatReader (nullptr, "sine"), frequency (frequencyToUse)
    {
        sampleRate = sampleRateToUse;
        bitsPerSample = 32;
        lengthInSamples = length;
        numChannels = channels;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
            for (int i = 0; i < numSamples; ++i)
                dest[i] = static_cast<float> (std::sin (twoPi * frequency * static_cast<double> (startSampleInFile + i) / 44100.0));
        }
        return true;
    }

private:
    double frequency;
};

// Records what the message thread is told, the way the editor's panel would.
struct Observer : BWListener
{
    explicit Observer (Recogniser& r) : recogniser (r)
    {
        bind (r.finished, [this] { ++finished; });
        bind (r.failed, [this] { ++failed; });
        r.hooks.progressWritten = [this] (float v)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            progressWrites.push_back (v);
        };
    }

    // The timers' deliveries of the analysis thread's emits.
    void deliver()
    {
        recogniser.finished.timerCallback();
        recogniser.failed.timerCallback();
    }

    std::vector<float> writes()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return progressWrites;
    }

    Recogniser& recogniser;
    int finished = 0;
    int failed = 0;
    std::mutex mutex;
    std::vector<float> progressWrites;
};

// Runs one whole analysis of the file and delivers its signals.
void recogniseFile (Recogniser& r, Observer& o, const juce::File& file)
{
    r.recognize (juce::URL (file));
    r.waitUntilIdle();
    o.deliver();
    EXPECT_FALSE (r.busy.get());
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

//==============================================================================
struct MidiCase
{
    const char* name;
    std::vector<std::pair<int, int>> notes;
    // Expected leading candidates {scale, root}, all at firstDistance; a count of 0: failed.
    std::vector<std::pair<int, int>> first;
    float firstDistance;
    std::size_t count;
    // Candidates that must not be proposed at all (their mask lost a tie).
    std::vector<std::pair<int, int>> absent;
};

TEST (RecogniserMidi, FilesGiveTheirCandidatesOrFail)
{
    const std::vector<MidiCase> cases {
        // Every mode of the white keys fits exactly; an even spread of them fits the major
        // key's profile best, then its relative minor's, then G mixolydian's and E phrygian's.
        { "white keys", { { 60, 100 }, { 62, 100 }, { 64, 100 }, { 65, 100 }, { 67, 100 }, { 69, 100 }, { 71, 100 } },
          { { 1, 0 }, { 2, 9 }, { 11, 7 }, { 12, 4 } }, 0.0f, 101, {} },
        // F, C and G major tie at 4/49; only F major's mask (the smallest) survives. Of its
        // keys, those whose tonal profile the C major triad fits best come first: C
        // mixolydian, E locrian, A phrygian.
        { "C E G", { { 60, 90 }, { 64, 90 }, { 67, 90 } }, { { 11, 0 }, { 14, 4 }, { 12, 9 } }, 4.0f / 49.0f, 75,
          { { 1, 0 }, { 1, 7 } } },
        { "velocity 0 only", { { 60, 0 }, { 64, 0 }, { 67, 0 } }, {}, 0.0f, 0, {} },
    };

    FixtureFolder fixtures;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixtures.file ("fixture.mid");
        writeMidi (file, c.notes);

        Recogniser r;
        Observer o (r);
        recogniseFile (r, o, file);

        // A MIDI file has no frames: progress goes 0, 1, 0 and nothing between.
        EXPECT_EQ (o.writes(), (std::vector<float> { 0.0f, 1.0f, 0.0f }));

        if (c.count == 0)
        {
            EXPECT_EQ (o.failed, 1);
            EXPECT_EQ (o.finished, 0);
            EXPECT_TRUE (r.results.empty());
            continue;
        }

        EXPECT_EQ (o.finished, 1);
        EXPECT_EQ (o.failed, 0);
        EXPECT_EQ (r.results.size(), c.count);
        ASSERT_GE (r.results.size(), c.first.size());

        for (std::size_t i = 0; i < c.first.size(); ++i)
        {
            EXPECT_EQ (r.results[i].scale, c.first[i].first) << "candidate " << i;
            EXPECT_EQ (r.results[i].root, c.first[i].second) << "candidate " << i;
            EXPECT_TRUE (sameBits (r.results[i].distance, c.firstDistance)) << r.results[i].distance;
        }

        for (const auto& [scale, root] : c.absent)
            for (const auto& d : r.results)
                EXPECT_FALSE (d.scale == scale && d.root == root) << "scale " << scale << " root " << root;

        for (std::size_t i = 1; i < r.results.size(); ++i)
            EXPECT_LE (r.results[i - 1].distance, r.results[i].distance);
    }
}

TEST (RecogniserMidi, UnreadableMidiFailsWithoutException)
{
    FixtureFolder fixtures;
    const auto garbage = fixtures.file ("garbage.mid");
    garbage.replaceWithText ("MThd but not really a MIDI file");
    const auto empty = fixtures.file ("empty.midi");
    empty.create();

    for (const auto& file : { garbage, empty })
    {
        Recogniser r;
        Observer o (r);
        EXPECT_NO_THROW (recogniseFile (r, o, file));
        EXPECT_EQ (o.failed, 1);
        EXPECT_EQ (o.finished, 0);
    }
}

//==============================================================================
TEST (RecogniserAudio, SilenceAndSampleRateZeroFailAndASineFinds)
{
    FixtureFolder fixtures;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    struct Format
    {
        juce::AudioFormat* format;
        const char* extension;
    };

    // Two seconds: the last 128 frames run past the end and see a cut-off tone.
    constexpr int toneLength = 2 * 44100;

    for (const auto& f : { Format { &wav, ".wav" }, Format { &aiff, ".aif" } })
    {
        SCOPED_TRACE (f.extension);

        const auto silence = fixtures.file (juce::String ("silence") + f.extension);
        writeAudio (silence, *f.format, 44100.0, 2, 44100, [] (int, juce::int64) { return 0.0f; });

        const auto tone = fixtures.file (juce::String ("tone") + f.extension);
        writeAudio (tone, *f.format, 44100.0, 1, toneLength, sine (440.0, 44100.0, 1.0f));

        {
            Recogniser r;
            Observer o (r);
            recogniseFile (r, o, silence);
            EXPECT_EQ (o.failed, 1);
            EXPECT_EQ (o.finished, 0);
            EXPECT_TRUE (r.results.empty());
        }
        {
            Recogniser r;
            Observer o (r);
            recogniseFile (r, o, tone);
            EXPECT_EQ (o.finished, 1);
            EXPECT_EQ (o.failed, 0);
            ASSERT_FALSE (r.results.empty());
            // Every best candidate holds A.
            const auto& best = r.results.front();
            bool holdsA = false;
            for (auto degree : ScaleTable[static_cast<std::size_t> (best.scale)].snap)
                holdsA = holdsA || (degree + best.root) % 12 == 9;
            EXPECT_TRUE (holdsA);

            // Progress climbs through the frames, then 1, then back to 0.
            const auto writes = o.writes();
            ASSERT_GE (writes.size(), 4u);
            EXPECT_EQ (writes.front(), 0.0f);
            EXPECT_EQ (writes[writes.size() - 2], 1.0f);
            EXPECT_EQ (writes.back(), 0.0f);
            for (std::size_t i = 2; i + 2 < writes.size(); ++i)
                EXPECT_LT (writes[i - 1], writes[i]);
        }

        // The same tone read straight: A (h[9]) gets about 0.95 per frame and ends largest.
        auto reader = openReader (*f.format, tone);
        ASSERT_NE (reader, nullptr);
        Recogniser r;
        const auto h = r.audioHistogram (*reader);
        const auto frames = static_cast<float> ((toneLength + Recogniser::hopSize - 1) / Recogniser::hopSize);
        EXPECT_NEAR (h[9] / frames, 0.95f, 0.02f);
        for (int i = 0; i < 12; ++i)
        {
            if (i != 9)
            {
                EXPECT_LT (h[static_cast<std::size_t> (i)], h[9] / 10.0f) << "pitch class " << i;
            }
        }
    }
}

TEST (RecogniserAudio, OneFrameOfA440TurnsAtBin163Or164)
{
    // One hop of length: exactly one frame, all of it sine.
    SineReader reader (44100.0, 2, Recogniser::hopSize, 440.0);
    Recogniser r;
    const auto h = r.audioHistogram (reader);

    // A turn at bin 163 (438.7 Hz) weighs 0.949, at bin 164 (441.4 Hz) 0.945.
    EXPECT_GT (h[9], 0.94f);
    EXPECT_LT (h[9], 0.955f);
    for (int i = 0; i < 12; ++i)
    {
        if (i != 9)
        {
            EXPECT_EQ (h[static_cast<std::size_t> (i)], 0.0f) << "pitch class " << i;
        }
    }
}

TEST (RecogniserAudio, ReadersThatCannotBeAnalysedGiveNothing)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        unsigned int channels;
    };

    const double nan = std::nan ("");
    for (const auto& c : { Case { "rate 0", 0.0, 2 }, Case { "negative rate", -44100.0, 2 }, Case { "NaN rate", nan, 1 },
                           Case { "infinite rate", HUGE_VAL, 1 }, Case { "no channel", 44100.0, 0 } })
    {
        SCOPED_TRACE (c.name);
        SineReader reader (c.sampleRate, c.channels, 44100, 440.0);
        Recogniser r;
        EXPECT_EQ (r.audioHistogram (reader), Histogram {});
    }
}

// Patches the sample rate (and byte rate) of a WAV file's "fmt " chunk to 0.
void zeroWavSampleRate (const juce::File& file)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    const std::size_t size = bytes.getSize();
    std::size_t fmt = 0;
    for (std::size_t i = 12; i + 16 <= size; ++i)
        if (std::memcmp (data + i, "fmt ", 4) == 0)
        {
            fmt = i;
            break;
        }
    ASSERT_NE (fmt, 0u);
    std::memset (data + fmt + 12, 0, 8); // sample rate, then byte rate
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

TEST (RecogniserAudio, BrokenFilesFailOrAnalyseWhatIsPresent)
{
    FixtureFolder fixtures;
    juce::WavAudioFormat wav;

    const auto rateZero = fixtures.file ("rate0.wav");
    writeAudio (rateZero, wav, 44100.0, 2, 44100, sine (440.0, 44100.0, 1.0f));
    zeroWavSampleRate (rateZero);

    const auto empty = fixtures.file ("empty.wav");
    empty.create();

    const auto headerOnly = fixtures.file ("header.wav");
    writeAudio (headerOnly, wav, 44100.0, 1, 0, sine (440.0, 44100.0, 1.0f));

    const auto truncated = fixtures.file ("truncated.wav");
    writeAudio (truncated, wav, 44100.0, 1, 44100, sine (440.0, 44100.0, 1.0f));
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (truncated.loadFileAsData (bytes));
        ASSERT_TRUE (truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    }

    for (const auto& file : { rateZero, empty, headerOnly })
    {
        SCOPED_TRACE (file.getFileName());
        Recogniser r;
        Observer o (r);
        EXPECT_NO_THROW (recogniseFile (r, o, file));
        EXPECT_EQ (o.failed, 1);
        EXPECT_EQ (o.finished, 0);
    }

    Recogniser r;
    Observer o (r);
    recogniseFile (r, o, truncated);
    EXPECT_EQ (o.finished, 1);
    EXPECT_EQ (o.failed, 0);
}

//==============================================================================
TEST (RecogniserFiles, IsSupportedAcceptsLocalFilesOfKnownKinds)
{
    FixtureFolder fixtures;
    for (const char* name : { "a.wav", "b.aif", "c.MID", "d.midi", "e.txt" })
        fixtures.file (name).replaceWithText ("x");
    fixtures.file ("x.wav").createDirectory();

    struct Case
    {
        juce::URL url;
        bool supported;
    };

    const std::vector<Case> cases {
        { juce::URL (fixtures.file ("a.wav")), true },
        { juce::URL (fixtures.file ("b.aif")), true },
        { juce::URL (fixtures.file ("c.MID")), true },
        { juce::URL (fixtures.file ("d.midi")), true },
        { juce::URL (fixtures.file ("x.wav")), false }, // a folder
        { juce::URL (fixtures.file ("missing.wav")), false },
        { juce::URL ("https://example.com/song.wav"), false },
        { juce::URL (fixtures.file ("e.txt")), false },
    };

    Recogniser r;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url.toString (false).toStdString());
        EXPECT_EQ (r.isSupported (c.url), c.supported);

        if (c.supported)
            continue;

        // Handed over anyway: failed, nothing thrown, nothing fetched.
        Observer o (r);
        EXPECT_NO_THROW (r.recognize (c.url));
        r.waitUntilIdle();
        o.deliver();
        EXPECT_EQ (o.failed, 1);
        EXPECT_FALSE (r.busy.get());
        r.hooks.progressWritten = nullptr;
    }
}

//==============================================================================
TEST (RecogniserLifecycle, AThreadThatCannotStartEndsAsFailed)
{
    FixtureFolder fixtures;
    const auto file = fixtures.file ("ceg.mid");
    writeMidi (file, { { 60, 90 }, { 64, 90 }, { 67, 90 } });

    Recogniser r;
    Observer o (r);
    r.hooks.startThread = [] (std::function<void()>) -> std::thread
    { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); };

    EXPECT_NO_THROW (r.recognize (juce::URL (file)));
    EXPECT_FALSE (r.busy.get());
    EXPECT_EQ (o.failed, 1); // delivered at once: recognize runs on the message thread

    // The next file is analysed as usual.
    r.hooks.startThread = nullptr;
    recogniseFile (r, o, file);
    EXPECT_EQ (o.finished, 1);
    EXPECT_EQ (r.results.size(), 75u);
}

TEST (RecogniserLifecycle, ASecondRecognizeWaitsForTheFirstAndBothDeliver)
{
    FixtureFolder fixtures;
    const auto chord = fixtures.file ("ceg.mid");
    writeMidi (chord, { { 60, 90 }, { 64, 90 }, { 67, 90 } });
    const auto silent = fixtures.file ("silent.mid");
    writeMidi (silent, { { 60, 0 } });

    juce::WaitableEvent firstGate, secondGate;
    std::atomic<int> starts { 0 };

    Recogniser r;
    Observer o (r);
    r.hooks.startThread = [&] (std::function<void()> body)
    {
        const int k = ++starts;
        return std::thread ([&, k, body = std::move (body)]
                            {
                                (k == 1 ? firstGate : secondGate).wait (10000);
                                body();
                            });
    };

    r.recognize (juce::URL (chord));
    EXPECT_TRUE (r.busy.get());

    // Let the first analysis go only once the second recognize is waiting for it.
    std::thread opener ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        firstGate.signal();
    });

    r.recognize (juce::URL (silent));
    opener.join();

    // The first has ended with its candidates; the second has not begun, and busy says so.
    EXPECT_EQ (r.results.size(), 75u);
    EXPECT_TRUE (r.busy.get());

    secondGate.signal();
    r.waitUntilIdle();
    o.deliver();

    EXPECT_FALSE (r.busy.get());
    EXPECT_EQ (o.finished, 1);
    EXPECT_EQ (o.failed, 1);
    EXPECT_TRUE (r.results.empty());
    EXPECT_EQ (o.writes(), (std::vector<float> { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f }));
}

TEST (RecogniserLifecycle, DestroyingDuringALongAnalysisStopsWithinAFrame)
{
    FixtureFolder fixtures;
    const auto file = fixtures.file ("long.wav");
    juce::WavAudioFormat wav;
    writeAudio (file, wav, 44100.0, 1, 60 * 44100, sine (440.0, 44100.0, 0.8f));

    constexpr int stopAtFrame = 4;
    std::atomic<int> reads { 0 };
    std::atomic<juce::int64> samples { 0 };
    std::atomic<bool> reached { false };

    auto r = std::make_unique<Recogniser>();
    auto* recogniser = r.get();
    r->hooks.wrapReader = [&] (std::unique_ptr<juce::AudioFormatReader> source) -> std::unique_ptr<juce::AudioFormatReader>
    {
        // Frame stopAtFrame waits inside its read until the destructor has asked to stop,
        // so the count below does not depend on timing.
        return std::make_unique<CountingReader> (std::move (source), reads, samples, [&, recogniser] (int frame)
                                                 {
                                                     if (frame != stopAtFrame)
                                                         return;
                                                     reached = true;
                                                     for (int i = 0; i < 10000 && ! recogniser->isStopRequested(); ++i)
                                                         std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                                 });
    };

    r->recognize (juce::URL (file));

    for (int i = 0; i < 10000 && ! reached; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (reached.load());

    r.reset();

    EXPECT_LE (reads.load(), stopAtFrame + 1);
}

//==============================================================================
TEST (RecogniserSlidingWindow, ReadsEachSampleOnceAndMatchesFrameByFrameReading)
{
    FixtureFolder fixtures;
    const auto file = fixtures.file ("two-tone.wav");
    juce::WavAudioFormat wav;
    constexpr juce::int64 length = 3 * 44100;

    // Half a second of silence (frames skipped), then A and E on channel 0; channel 1
    // carries a different tone that must not count.
    writeAudio (file, wav, 44100.0, 2, length,
                [] (int channel, juce::int64 i)
                {
                    if (i < 22050)
                        return 0.0f;
                    const double t = static_cast<double> (i) / 44100.0;
                    if (channel == 1)
                        return 0.9f * static_cast<float> (std::sin (twoPi * 311.13 * t));
                    return 0.45f * static_cast<float> (std::sin (twoPi * 440.0 * t) + std::sin (twoPi * 659.26 * t));
                });

    std::atomic<int> slidingReads { 0 }, wholeReads { 0 };
    std::atomic<juce::int64> slidingSamples { 0 }, wholeSamples { 0 };

    Recogniser r;
    CountingReader sliding (openReader (wav, file), slidingReads, slidingSamples);
    CountingReader whole (openReader (wav, file), wholeReads, wholeSamples);

    const auto hSliding = r.audioHistogram (sliding, Recogniser::FrameReading::sliding);
    const auto hWhole = r.audioHistogram (whole, Recogniser::FrameReading::wholeFrame);

    constexpr juce::int64 frames = (length + Recogniser::hopSize - 1) / Recogniser::hopSize;
    EXPECT_EQ (slidingSamples.load(), Recogniser::frameSize + (frames - 1) * Recogniser::hopSize);
    EXPECT_EQ (wholeSamples.load(), frames * Recogniser::frameSize);
    EXPECT_EQ (slidingReads.load(), frames);

    ASSERT_GE (hSliding[9], 1.0f);
    EXPECT_GT (hSliding[4], 1.0f);
    EXPECT_LT (hSliding[3], 1.0f); // D sharp, channel 1's tone

    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_TRUE (sameBits (hSliding[i], hWhole[i])) << "pitch class " << i << ": " << hSliding[i] << " vs " << hWhole[i];

    const auto rankedSliding = r.rankScales (hSliding);
    const auto rankedWhole = r.rankScales (hWhole);
    ASSERT_EQ (rankedSliding.size(), rankedWhole.size());
    for (std::size_t i = 0; i < rankedSliding.size(); ++i)
    {
        EXPECT_EQ (rankedSliding[i].scale, rankedWhole[i].scale);
        EXPECT_EQ (rankedSliding[i].root, rankedWhole[i].root);
        EXPECT_TRUE (sameBits (rankedSliding[i].distance, rankedWhole[i].distance));
    }
}
} // namespace

//==============================================================================
namespace
{
// A type 0 file whose one track strikes note 60 and then strikes it again `repeats` times,
// one tick apart, in running status, and never ends it.
juce::MemoryBlock noteOffFreeMidi (int repeats)
{
    juce::MemoryOutputStream track;
    track.writeByte (0);
    track.writeByte ((char) 0x90);
    track.writeByte (60);
    track.writeByte (100);
    for (int i = 0; i < repeats; ++i)
    {
        track.writeByte (1);
        track.writeByte (60);
        track.writeByte (100);
    }
    for (const int b : { 0, 0xff, 0x2f, 0 })
        track.writeByte ((char) b);

    juce::MemoryOutputStream file;
    file.write ("MThd", 4);
    file.writeIntBigEndian (6);
    file.writeShortBigEndian (0);
    file.writeShortBigEndian (1);
    file.writeShortBigEndian (960);
    file.write ("MTrk", 4);
    file.writeIntBigEndian ((int) track.getDataSize());
    file.write (track.getData(), track.getDataSize());
    return file.getMemoryBlock();
}
} // namespace

// Files a musician may drop that once hung the analysis, were refused or were misnamed.
TEST (RecogniserMidi, NoteOffFreeOversizedAndStoppedFiles)
{
    const int repeats = 300000;
    const auto noteOffFree = noteOffFreeMidi (repeats);

    // Every strike is counted, and the file reads without pairing the strikes with ends.
    {
        juce::MemoryInputStream stream (noteOffFree, false);
        const auto h = Recogniser::midiHistogram (stream);
        EXPECT_EQ (h[0], (float) (repeats + 1));
    }

    // A stop asked for meanwhile ends the count: nothing is reported from it.
    {
        std::atomic<bool> stop { true };
        juce::MemoryInputStream stream (noteOffFree, false);
        EXPECT_EQ (Recogniser::midiHistogram (stream, &stop), Histogram {});
    }

    // Over the size cap, however well formed, the file is not read at all.
    {
        juce::MemoryBlock oversized (noteOffFreeMidi (10));
        oversized.setSize ((size_t) Recogniser::maxMidiFileBytes + 1, true);
        juce::MemoryInputStream stream (oversized, false);
        EXPECT_EQ (Recogniser::midiHistogram (stream), Histogram {});
    }

    // Through the recogniser: the note-off-free file is analysed, the oversized one fails.
    FixtureFolder fixtures;
    const auto file = fixtures.file ("held.mid");
    ASSERT_TRUE (file.replaceWithData (noteOffFree.getData(), noteOffFree.getSize()));
    const auto big = fixtures.file ("big.mid");
    {
        auto data = noteOffFreeMidi (10);
        data.setSize ((size_t) Recogniser::maxMidiFileBytes + 1, true);
        ASSERT_TRUE (big.replaceWithData (data.getData(), data.getSize()));
    }

    Recogniser r;
    Observer o (r);
    recogniseFile (r, o, file);
    EXPECT_EQ (o.finished, 1);
    EXPECT_FALSE (r.results.empty());
    recogniseFile (r, o, big);
    EXPECT_EQ (o.failed, 1);
}

// Keys that share their notes with another come in the order of how much the file dwells on
// their tonic: a progression in A minor is named A minor, not C major.
TEST (RecogniserMidi, TiedKeysComeByTheWeightOfTheirTonic)
{
    FixtureFolder fixtures;
    const auto file = fixtures.file ("a-minor.mid");
    // Am, Dm, Em, Am, with the tonic in the bass and on top.
    writeMidi (file, { { 57, 90 }, { 60, 90 }, { 64, 90 }, { 69, 90 }, { 62, 90 }, { 65, 90 }, { 69, 90 },
                       { 64, 90 }, { 67, 90 }, { 71, 90 }, { 57, 90 }, { 60, 90 }, { 64, 90 }, { 69, 90 } });

    Recogniser r;
    Observer o (r);
    recogniseFile (r, o, file);
    ASSERT_EQ (o.finished, 1);
    ASSERT_FALSE (r.results.empty());
    EXPECT_EQ (r.results[0].root, 9);
    EXPECT_TRUE (r.results[0].scale == 2 || r.results[0].scale == 3) << r.results[0].scale;

    // Only the order within a tie changes: distances still never decrease.
    for (std::size_t i = 1; i < r.results.size(); ++i)
        EXPECT_LE (r.results[i - 1].distance, r.results[i].distance);
}

#if JUCE_USE_OGGVORBIS
// Ogg Vorbis audio is also named ".oga": accepted, and analysed like ".ogg".
TEST (RecogniserFiles, OgaFilesAreAcceptedAndAnalysed)
{
    FixtureFolder fixtures;
    const auto file = fixtures.file ("tone.oga");
    juce::OggVorbisAudioFormat ogg;
    writeAudio (file, ogg, 44100.0, 1, 44100, sine (440.0, 44100.0, 0.8f));

    Recogniser r;
    EXPECT_TRUE (r.isSupported (juce::URL (file)));
    Observer o (r);
    recogniseFile (r, o, file);
    EXPECT_EQ (o.finished, 1);
    EXPECT_FALSE (r.results.empty());
}
#endif

// A quiet recording is analysed by its own loudest frames; digital silence still fails, and a
// loud file is judged by the fixed level as before (the sliding-window test pins its numbers).
TEST (RecogniserAudio, QuietRecordingsAreHeard)
{
    FixtureFolder fixtures;
    juce::WavAudioFormat wav;
    constexpr double sampleRate = 44100.0;

    // C, F, G and C major triads, half a second each, at about -26 dBFS (a frame level near
    // 0.03, far below the fixed threshold).
    const std::vector<std::vector<double>> chords { { 261.63, 329.63, 392.0 }, { 349.23, 440.0, 523.25 },
                                                    { 392.0, 493.88, 587.33 }, { 261.63, 329.63, 392.0 } };
    const auto quiet = fixtures.file ("quiet.wav");
    writeAudio (quiet, wav, sampleRate, 1, 4 * 22050, [&chords] (int, juce::int64 i)
                {
                    const auto& chord = chords[(std::size_t) std::min<juce::int64> (i / 22050, 3)];
                    double v = 0.0;
                    for (const double f : chord)
                        v += std::sin (twoPi * f * (double) i / sampleRate);
                    return (float) (0.017 * v);
                });

    Recogniser r;
    Observer o (r);
    recogniseFile (r, o, quiet);
    ASSERT_EQ (o.finished, 1);
    ASSERT_GE (r.results.size(), 3u);
    bool cMajorAmongFirstThree = false;
    for (std::size_t i = 0; i < 3; ++i)
        cMajorAmongFirstThree = cMajorAmongFirstThree || (r.results[i].scale == 1 && r.results[i].root == 0);
    EXPECT_TRUE (cMajorAmongFirstThree);
}

//==============================================================================
namespace
{
// The committed renders: piano progressions made once by fixtures/recogniser/make_renders.sh,
// kept as FLAC beside the MIDI files they were played from.
juce::File committedFixture (const juce::String& name)
{
    return juce::File (TUNEHIVE_ENGINE_FIXTURES).getChildFile ("recogniser").getChildFile (name);
}

struct RenderVariant
{
    const char* name;
    const char* extension; // of the file analysed; ".flac" and ".mid" are the committed files
    float peakDecibels; // the copy's peak; 0: the samples as committed
};

// Writes the committed FLAC render to a copy in another format or at another level.
void copyRender (const juce::File& source, const juce::File& dest, const RenderVariant& variant)
{
    juce::FlacAudioFormat flac;
    auto reader = openReader (flac, source);
    ASSERT_NE (reader, nullptr);

    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> samples (static_cast<int> (reader->numChannels), length);
    ASSERT_TRUE (reader->read (&samples, 0, length, 0, true, true));

    if (variant.peakDecibels != 0.0f)
        samples.applyGain (juce::Decibels::decibelsToGain (variant.peakDecibels) / samples.getMagnitude (0, length));

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormat& format = juce::String (variant.extension) == ".aif" ? static_cast<juce::AudioFormat&> (aiff) : wav;
    writeAudio (dest, format, reader->sampleRate, samples.getNumChannels(), length,
                [&samples] (int channel, juce::int64 i) { return samples.getSample (channel, static_cast<int> (i)); });
}

using Candidates = std::vector<std::pair<int, int>>; // {scale, root}, best first

struct ProgressionCase
{
    const char* fixture;
    // The keys a musician would name it by; one of them comes first.
    Candidates keys;
    // The first three proposals for the MIDI file and for its render.
    Candidates midiFirstThree;
    Candidates audioFirstThree;
};
} // namespace

// Recordings and sketches of plain progressions are named by their key: the keys that share
// the progression's notes come in the order of how well the file fits each key's tonal
// profile, so overtones and voicing weighing on other roots do not push the key away.
TEST (RecogniserRenders, PlainProgressionsAreNamedByTheirKey)
{
    // Scales: 1 Major, 2 Minor, 3 Harmonic Minor, 4 Melodic Minor, 10 Dorian, 12 Phrygian,
    // 13 Lydian. Roots: 0 C, 2 D, 4 E, 5 F, 6 F sharp, 9 A.
    const std::vector<ProgressionCase> cases {
        // C, Am, F, G: C major, though its relative minor shares every note.
        { "c-major-i-vi-iv-v", { { 1, 0 } }, { { 1, 0 }, { 2, 9 }, { 13, 5 } }, { { 1, 0 }, { 2, 9 }, { 13, 5 } } },
        // F#m, Bm, C#m, F#m: the render's overtones make C sharp the heaviest pitch class,
        // which used to put C sharp phrygian first.
        { "f-sharp-minor-i-iv-v-i", { { 2, 6 }, { 3, 6 }, { 4, 6 } }, { { 2, 6 }, { 12, 1 }, { 1, 9 } },
          { { 2, 6 }, { 12, 1 }, { 1, 9 } } },
        // Am, Dm, Em, Am.
        { "a-minor-i-iv-v-i", { { 2, 9 }, { 3, 9 }, { 4, 9 } }, { { 2, 9 }, { 12, 4 }, { 1, 0 } },
          { { 2, 9 }, { 10, 2 }, { 1, 0 } } },
    };
    const std::vector<RenderVariant> variants {
        { "MIDI", ".mid", 0.0f },  { "FLAC", ".flac", 0.0f }, { "WAV", ".wav", 0.0f },
        { "AIFF", ".aif", 0.0f }, { "WAV at -9 dBFS", ".wav", -9.0f },
    };

    FixtureFolder copies;

    for (const auto& c : cases)
    {
        for (const auto& v : variants)
        {
            SCOPED_TRACE (juce::String (c.fixture) + ", " + v.name);
            auto file = committedFixture (juce::String (c.fixture) + v.extension);

            if (juce::String (v.extension) != ".mid" && juce::String (v.extension) != ".flac")
            {
                const auto copy = copies.file (juce::String (c.fixture) + v.extension);
                copyRender (committedFixture (juce::String (c.fixture) + ".flac"), copy, v);
                file = copy;
            }
            ASSERT_TRUE (file.existsAsFile());

            Recogniser r;
            Observer o (r);
            recogniseFile (r, o, file);
            ASSERT_EQ (o.finished, 1);
            ASSERT_GE (r.results.size(), 3u);

            Candidates firstThree;
            for (std::size_t i = 0; i < 3; ++i)
                firstThree.push_back ({ r.results[i].scale, r.results[i].root });

            EXPECT_NE (std::find (c.keys.begin(), c.keys.end(), firstThree.front()), c.keys.end());
            EXPECT_EQ (firstThree, juce::String (v.extension) == ".mid" ? c.midiFirstThree : c.audioFirstThree);

            for (std::size_t i = 1; i < r.results.size(); ++i)
                EXPECT_LE (r.results[i - 1].distance, r.results[i].distance);
        }
    }
}
} // namespace recogniser_test
