#include "engine/BWScaleRecognizer.h"

#include "model/BWChordTables.h"
#include "plugin/BWSafeFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <complex>
#include <exception>
#include <system_error>

namespace
{
constexpr int numBins = 1024; // spectrum bins searched for peaks: about 0..2.7 kHz at 44.1 kHz
constexpr float concertA = 440.0f;
constexpr float semitoneRatio = 1.0594631f;

// Scales with fewer notes fit more files by chance, so their distance is scaled up.
float scaleWeight (int scale) noexcept
{
    if (scale <= 2)
        return 1.0f;
    if (scale <= 4)
        return 1.5f;
    if (scale <= 8)
        return 2.0f;
    if (scale <= 14)
        return 2.5f;
    return 3.0f;
}

// Sum of squares in eight lanes, lane = logical index mod 8. The window is summed in two
// pieces when it wraps around the ring; both pieces start at multiples of the hop, so the
// lanes and their order, and therefore the bits of the sum, match a straight read.
struct SquareSum
{
    double lane[8] {};

    void add (const float* x, int n) noexcept
    {
        for (int i = 0; i + 8 <= n; i += 8)
            for (int l = 0; l < 8; ++l)
                lane[l] += static_cast<double> (x[i + l]) * static_cast<double> (x[i + l]);
    }

    double total() const noexcept
    {
        double s = 0.0;
        for (double v : lane)
            s += v;
        return s;
    }
};

static_assert (BWScaleRecognizer::hopSize % 8 == 0 && BWScaleRecognizer::frameSize % BWScaleRecognizer::hopSize == 0);

struct Peak
{
    float strength;
    float frequency;
};

// Krumhansl and Kessler's key profiles: how well each pitch class, counted in semitones from
// the tonic, was heard to fit a major or a minor key.
constexpr std::array<double, 12> majorKeyProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
constexpr std::array<double, 12> minorKeyProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

bool hasMajorThird (int scale) noexcept
{
    const auto& snap = ScaleTable[static_cast<std::size_t> (scale)].snap;
    return std::find (snap.begin(), snap.end(), std::uint8_t { 4 }) != snap.end();
}

// Pearson correlation of the histogram with a key profile moved up to the given root; 0 for
// a histogram that is the same on every pitch class, which fits no key better than another.
double keyCorrelation (const BWScaleRecognizer::Histogram& h, const std::array<double, 12>& profile, int root) noexcept
{
    double meanH = 0.0, meanP = 0.0;
    for (std::size_t i = 0; i < 12; ++i)
    {
        meanH += h[i];
        meanP += profile[i];
    }
    meanH /= 12.0;
    meanP /= 12.0;

    double products = 0.0, squaresH = 0.0, squaresP = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        const double dh = h[static_cast<std::size_t> (i)] - meanH;
        const double dp = profile[static_cast<std::size_t> ((i - root + 12) % 12)] - meanP;
        products += dh * dp;
        squaresH += dh * dh;
        squaresP += dp * dp;
    }

    return squaresH > 0.0 ? products / std::sqrt (squaresH * squaresP) : 0.0;
}
} // namespace

BWScaleRecognizer::BWScaleRecognizer()
{
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::AiffAudioFormat(), false);
    // In place of the platform's own decoder: the compressed formats JUCE reads itself.
#if JUCE_USE_FLAC
    formatManager.registerFormat (new juce::FlacAudioFormat(), false);
#endif
#if JUCE_USE_OGGVORBIS
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);
#endif

    // Scale 0, the chromatic scale, fits everything and is never proposed.
    for (int s = 1; s < numScales; ++s)
    {
        for (int r = 0; r < 12; ++r)
        {
            std::uint64_t mask = 0;
            for (const auto degree : ScaleTable[static_cast<std::size_t> (s)].snap)
                mask |= std::uint64_t { 1 } << ((degree + r) % 12);

            scaleMasks[mask].push_back ({ s, r, 0.0f });
        }
    }
}

BWScaleRecognizer::~BWScaleRecognizer()
{
    stopRequested.store (true, std::memory_order_release);

    if (analysisThread.joinable())
        analysisThread.join();
}

bool BWScaleRecognizer::isSupported (const juce::URL& url) const
{
    if (! url.isLocalFile())
        return false;

    const auto file = url.getLocalFile();

    if (! file.existsAsFile())
        return false;

    auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".mid" || extension == ".midi")
        return true;

    // Ogg Vorbis audio is also named ".oga"; the reader is chosen by the file's contents.
    if (extension == ".oga")
        extension = ".ogg";

    return extension.isNotEmpty() && formatManager.findFormatForFileExtension (extension) != nullptr;
}

void BWScaleRecognizer::recognize (const juce::URL& url)
{
    // The previous analysis runs to its end first. busy is raised only after it: raised
    // before, the previous analysis's own "busy = false" would land on top of it and leave
    // busy false while this analysis runs. A stop asked of it holds until it has ended.
    if (analysisThread.joinable())
        analysisThread.join();

    stopRequested.store (false, std::memory_order_release);

    busy.set (true, BWWriteFlags::notify);

    try
    {
        std::function<void()> body = [this, copy = url] { analyse (copy); };
        analysisThread = hooks.startThread ? hooks.startThread (std::move (body)) : std::thread (std::move (body));

        if (! analysisThread.joinable())
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    }
    catch (const std::exception&)
    {
        // No thread: end as an analysis that found nothing, so the editor accepts the next drop.
        busy.set (false, BWWriteFlags::notify);
        failed.emit();
    }
}

std::vector<BWScaleRecognizer::DetectedScale> BWScaleRecognizer::publishedResults() const
{
    const std::lock_guard<std::mutex> lock (publishedLock);
    return published;
}

void BWScaleRecognizer::publishResults (std::vector<DetectedScale> list)
{
    const std::lock_guard<std::mutex> lock (publishedLock);
    published.swap (list);
}

void BWScaleRecognizer::waitUntilIdle()
{
    if (analysisThread.joinable())
        analysisThread.join();
}

void BWScaleRecognizer::writeProgress (float value)
{
    progress.set (value, BWWriteFlags::notify);

    if (hooks.progressWritten)
        hooks.progressWritten (value);
}

void BWScaleRecognizer::analyse (juce::URL url)
{
    notificationsDeferred = true;

    writeProgress (0.0f);
    results.clear();

    Histogram h {};

    try
    {
        h = computeHistogram (url);
    }
    catch (const std::exception&)
    {
        h = {}; // out of memory while reading: nothing recognised
    }

    writeProgress (1.0f);

    if (isStopRequested())
    {
        publishResults ({});
        busy.set (false, BWWriteFlags::notify);
        finished.emit();
        return;
    }

    const float m = *std::max_element (h.begin(), h.end());

    std::vector<DetectedScale> ranked;

    if (m >= 1.0f)
    {
        try
        {
            ranked = rankScales (h);
        }
        catch (const std::exception&)
        {
            ranked.clear();
        }
    }

    if (ranked.empty())
    {
        writeProgress (0.0f);
        busy.set (false, BWWriteFlags::notify);
        failed.emit();
        return;
    }

    results = std::move (ranked);
    try
    {
        publishResults (results);
    }
    catch (const std::exception&)
    {
        publishResults ({}); // no memory for the copy: an empty list reads as nothing found
    }
    writeProgress (0.0f);
    busy.set (false, BWWriteFlags::notify);
    finished.emit();
}

BWScaleRecognizer::Histogram BWScaleRecognizer::computeHistogram (const juce::URL& url)
{
    // Only local files: a remote address is never fetched.
    if (! url.isLocalFile())
        return {};

    const auto file = url.getLocalFile();
    const auto extension = file.getFileExtension().toLowerCase();

    // Only a regular file, opened without blocking: a FIFO would hold this thread, and the
    // plug-in's destruction with it, until something wrote into it.
    auto stream = BWSafeFiles::openRegularFile (file);

    if (stream == nullptr)
        return {};

    if (extension == ".mid" || extension == ".midi")
        return midiHistogram (*stream, &stopRequested);

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (std::move (stream)));

    if (reader != nullptr && hooks.wrapReader)
        reader = hooks.wrapReader (std::move (reader));

    if (reader == nullptr)
        return {};

    return audioHistogram (*reader);
}

BWScaleRecognizer::Histogram BWScaleRecognizer::midiHistogram (juce::InputStream& stream, const std::atomic<bool>* stop)
{
    Histogram h {};
    juce::MidiFile midiFile;
    const auto stopped = [stop] { return stop != nullptr && stop->load (std::memory_order_acquire); };

    const auto length = stream.getTotalLength();
    if (length < 0 || length > maxMidiFileBytes)
        return h;

    // Only note-ons are counted, so note-offs are not paired with them: the pairing takes
    // time quadratic in the notes struck again without an end, and a file can hold millions.
    if (! midiFile.readFrom (stream, false))
        return h;

    constexpr int eventsBetweenStopChecks = 4096;
    int sinceCheck = 0;

    for (int t = 0; t < midiFile.getNumTracks() && ! stopped(); ++t)
    {
        if (const auto* track = midiFile.getTrack (t))
        {
            for (const auto* event : *track)
            {
                if (++sinceCheck == eventsBetweenStopChecks)
                {
                    sinceCheck = 0;
                    if (stopped())
                        return {};
                }

                if (event->message.isNoteOn (false)) // a note-on of velocity 0 is a note-off
                    h[static_cast<std::size_t> (event->message.getNoteNumber() % 12)] += 1.0f;
            }
        }
    }

    return h;
}

namespace
{
// Uncompressed audio, read straight from its file without any buffering of its own.
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

// The most samples the reader's file can really hold. A header may claim any length (an RF64
// file 2^60 samples), and readers give silence past the end of their data rather than fail.
// Uncompressed audio holds one frame per numChannels samples of bitsPerSample; no compressed
// format read here codes more than 8192 samples in one byte.
juce::int64 holdableSamples (const juce::AudioFormatReader& reader)
{
    const juce::int64 claimed = reader.lengthInSamples;
    const juce::int64 bytes = reader.input != nullptr ? reader.input->getTotalLength() : -1;

    if (bytes < 0)
        return claimed;

    if (isUncompressed (reader))
    {
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (((juce::int64) reader.bitsPerSample + 7) / 8);
        return bytesPerFrame > 0 ? std::min (claimed, bytes / bytesPerFrame) : 0;
    }

    constexpr juce::int64 maxSamplesPerByte = 8192;
    return bytes > claimed / maxSamplesPerByte ? claimed : bytes * maxSamplesPerByte;
}

// Whether an uncompressed file has been read to its end: every frame from then on is silence
// the reader makes up, however long the header says the audio is.
bool readPastTheEnd (const juce::AudioFormatReader& reader)
{
    return reader.input != nullptr && isUncompressed (reader) && reader.input->isExhausted();
}
} // namespace

BWScaleRecognizer::Histogram BWScaleRecognizer::audioHistogram (juce::AudioFormatReader& reader, FrameReading reading)
{
    Histogram h {};

    const double sampleRate = reader.sampleRate;
    const juce::int64 length = holdableSamples (reader);

    if (! (std::isfinite (sampleRate) && sampleRate > 0.0) || reader.numChannels == 0 || length <= 0)
        return h;

    constexpr int n = frameSize;
    const auto fs = static_cast<float> (sampleRate);

    // Blackman-Harris, scaled so that its values sum to n.
    std::vector<float> window (static_cast<std::size_t> (n));
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), static_cast<std::size_t> (n),
                                                              juce::dsp::WindowingFunction<float>::blackmanHarris,
                                                              true);

    juce::dsp::FFT fft (fftOrder);

    // The frame's samples as a ring: the oldest sample sits at ringStart.
    std::vector<float> ring (static_cast<std::size_t> (n), 0.0f);
    std::vector<float> spectrum (static_cast<std::size_t> (2 * n), 0.0f);
    std::vector<float> magnitude (static_cast<std::size_t> (numBins + 1), 0.0f);
    std::vector<float> slope (static_cast<std::size_t> (numBins), 0.0f);
    int ringStart = 0;
    bool haveFrame = false;

    // The level threshold depends on the loudest frame, known only at the end: each frame's
    // peaks are kept with its level and summed afterwards, in frame order, so a loud file
    // sums exactly the frames and values it always did.
    struct FramePeaks
    {
        double level;
        int count;
        std::array<std::uint8_t, peaksPerFrame> pitchClass;
        std::array<float, peaksPerFrame> weight;
    };
    std::vector<FramePeaks> frames;
    frames.reserve (static_cast<std::size_t> (std::min<juce::int64> (length / hopSize + 1, 1 << 20)));
    double loudest = 0.0;

    for (juce::int64 pos = 0; pos < length && ! isStopRequested(); pos += hopSize)
    {
        writeProgress (static_cast<float> (pos) / static_cast<float> (length));

        // Channel 0 only: it is the only channel analysed. Samples past the end read as 0.
        bool readOk;

        if (reading == FrameReading::wholeFrame || ! haveFrame)
        {
            float* dest[] = { ring.data() };
            readOk = reader.read (dest, 1, pos, n);
            ringStart = 0;
            haveFrame = true;
        }
        else
        {
            // The oldest hop leaves the window; the hop after the window's end takes its place.
            float* dest[] = { ring.data() + ringStart };
            readOk = reader.read (dest, 1, pos + n - hopSize, hopSize);
            ringStart = (ringStart + hopSize) % n;
        }

        if (! readOk)
            break; // a read error: keep what the frames before it found

        const int tail = n - ringStart; // samples from ringStart to the end of the ring

        SquareSum squares;
        squares.add (ring.data() + ringStart, tail);
        squares.add (ring.data(), ringStart);

        const double level = std::sqrt (squares.total() / n);

        // Louder than the fixed threshold or not, a frame of silence holds nothing. Once an
        // uncompressed file has been read to its last byte, a silent frame ends the audio:
        // only made-up silence follows, however long the header says it is.
        if (! (level > 0.0))
        {
            if (readPastTheEnd (reader))
                break;

            continue;
        }

        loudest = std::max (loudest, level);

        juce::FloatVectorOperations::multiply (spectrum.data(), ring.data() + ringStart, window.data(), tail);
        juce::FloatVectorOperations::multiply (spectrum.data() + tail, ring.data(), window.data() + tail, ringStart);

        // Only the lowest bins are searched, so only their magnitudes are taken; they are the
        // same values the frequency-only transform gives.
        fft.performRealOnlyForwardTransform (spectrum.data(), true);
        const auto* bins = reinterpret_cast<const std::complex<float>*> (spectrum.data());

        for (int c = 0; c <= numBins; ++c)
            magnitude[static_cast<std::size_t> (c)] = std::abs (bins[c]);

        float mean = 0.0f;

        for (int c = 0; c < numBins; ++c)
        {
            slope[static_cast<std::size_t> (c)] = magnitude[static_cast<std::size_t> (c + 1)] - magnitude[static_cast<std::size_t> (c)];
            mean += magnitude[static_cast<std::size_t> (c + 1)];
        }

        mean /= static_cast<float> (numBins);

        // The strongest turns of the spectrum, strongest first; of several turns of one
        // strength only the lowest counts.
        std::array<Peak, peaksPerFrame> peaks {};
        int numPeaks = 0;

        for (int r = 0; r + 1 < numBins; ++r)
        {
            const float strength = magnitude[static_cast<std::size_t> (r)];

            if (! (slope[static_cast<std::size_t> (r)] * slope[static_cast<std::size_t> (r + 1)] < 0.0f && strength > mean))
                continue;

            int at = 0;
            bool duplicate = false;

            for (; at < numPeaks; ++at)
            {
                if (peaks[static_cast<std::size_t> (at)].strength == strength)
                    duplicate = true;
                if (peaks[static_cast<std::size_t> (at)].strength <= strength)
                    break;
            }

            if (duplicate || at >= peaksPerFrame)
                continue;

            for (int k = std::min (numPeaks, peaksPerFrame - 1); k > at; --k)
                peaks[static_cast<std::size_t> (k)] = peaks[static_cast<std::size_t> (k - 1)];

            peaks[static_cast<std::size_t> (at)] = { strength, static_cast<float> (r + 1) * fs / static_cast<float> (n) };
            numPeaks = std::min (numPeaks + 1, peaksPerFrame);
        }

        FramePeaks frame { level, 0, {}, {} };

        for (int p = 0; p < numPeaks; ++p)
        {
            const float f = peaks[static_cast<std::size_t> (p)].frequency;
            const float note = std::round (12.0f * std::log2 (f / concertA) + 69.0f);

            if (! (note >= 0.0f && note <= 127.0f))
                continue;

            const float fn = concertA * std::pow (2.0f, (note - 69.0f) / 12.0f);
            const float g = f > fn ? fn * semitoneRatio : fn / semitoneRatio;
            const auto k = static_cast<std::size_t> (frame.count++);
            frame.pitchClass[k] = static_cast<std::uint8_t> (static_cast<int> (note) % 12);
            frame.weight[k] = std::abs ((g - f) / (g - fn));
        }

        frames.push_back (frame);
    }

    const double threshold = std::min (static_cast<double> (levelThreshold), 0.5 * loudest);

    for (const auto& frame : frames)
        if (! (frame.level < threshold))
            for (int p = 0; p < frame.count; ++p)
                h[frame.pitchClass[static_cast<std::size_t> (p)]] += frame.weight[static_cast<std::size_t> (p)];

    return h;
}

std::vector<BWScaleRecognizer::DetectedScale> BWScaleRecognizer::rankScales (const Histogram& histogram) const
{
    const float m = *std::max_element (histogram.begin(), histogram.end());

    if (! (m >= 1.0f))
        return {};

    Histogram h = histogram;
    for (auto& v : h)
        v /= m;

    // Ordered by distance; a mask whose distance equals, bit for bit, one already taken is
    // dropped, so of masks that tie only the smallest contributes.
    std::map<float, std::uint64_t> byDistance;

    for (const auto& [mask, entries] : scaleMasks)
    {
        float weight = 3.0f;
        for (const auto& e : entries)
            weight = std::min (weight, scaleWeight (e.scale));

        const auto count = static_cast<float> (std::bitset<12> (mask).count());
        float sum = 0.0f;

        for (int i = 0; i < 12; ++i)
        {
            const float b = ((mask >> i) & 1u) != 0 ? 1.0f : 0.0f;
            sum += std::abs (h[static_cast<std::size_t> (i)] - b);
        }

        const float distance = sum / (count * count) * weight;
        byDistance.emplace (distance, mask);
    }

    // How well the file fits each key's tonal profile, by root: major keys, then minor keys.
    std::array<std::array<double, 12>, 2> fit {};
    for (int root = 0; root < 12; ++root)
    {
        fit[0][static_cast<std::size_t> (root)] = keyCorrelation (h, majorKeyProfile, root);
        fit[1][static_cast<std::size_t> (root)] = keyCorrelation (h, minorKeyProfile, root);
    }

    const auto fitOf = [&fit] (const DetectedScale& d)
    { return fit[hasMajorThird (d.scale) ? 0u : 1u][static_cast<std::size_t> (d.root)]; };

    std::vector<DetectedScale> ranked;

    for (const auto& [distance, mask] : byDistance)
    {
        // The pairs of one mask share their notes and their distance: the one whose key the
        // file fits best comes first, so a progression is named by its key (the relative
        // minor of a major key, or a mode of it, only when the file leans that way). Overtones
        // and voicing weigh on single pitch classes; the profile weighs the whole histogram.
        // The stable sort keeps scale order among equal fits.
        const auto first = ranked.size();
        for (const auto& e : scaleMasks.at (mask))
            ranked.push_back ({ e.scale, e.root, distance });

        std::stable_sort (ranked.begin() + static_cast<std::ptrdiff_t> (first), ranked.end(),
                          [&fitOf] (const DetectedScale& a, const DetectedScale& b) { return fitOf (a) > fitOf (b); });
    }

    return ranked;
}
