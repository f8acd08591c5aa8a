#pragma once

#include "framework/BWSignal.h"
#include "framework/BWValue.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Proposes the scales and keys that fit a dropped MIDI or audio file. The file's pitch-class
// profile (a 12-bin histogram: note-ons of a MIDI file, spectral peaks of an audio file) is
// compared with the pitch-class set of every scale in every key; the candidates are delivered
// best first. The analysis runs on a thread of its own and reports through busy, progress,
// finished and failed, which deliver on the message thread.
class BWScaleRecognizer
{
public:
    struct DetectedScale
    {
        std::int32_t scale = 0; // index into the scale table, 1..41
        std::int32_t root = 0; // pitch class of the key, 0..11
        float distance = 0.0f; // smaller fits better
    };

    // Weight of each pitch class found in a file.
    using Histogram = std::array<float, 12>;

    // How the audio analysis fetches its frames. Frames overlap by all but one hop, so the
    // analysis keeps the window and reads only the new hop; wholeFrame reads every frame in
    // full from the file and exists to check that both give the same numbers.
    enum class FrameReading
    {
        sliding,
        wholeFrame
    };

    // Points where tests can watch or replace what the analysis
    // uses. Set them before recognize; the analysis thread only reads them.
    struct Hooks
    {
        // Starts the analysis thread. Empty: a std::thread. May throw std::system_error.
        std::function<std::thread (std::function<void()>)> startThread;
        // Called on the analysing thread after each write to progress, with the value.
        std::function<void (float)> progressWritten;
        // Given the reader made for an audio file, returns the reader to analyse.
        std::function<std::unique_ptr<juce::AudioFormatReader> (std::unique_ptr<juce::AudioFormatReader>)> wrapReader;
    };

    // Analysis constants: frame length (an FFT of order 14), hop, RMS level below which a
    // frame is skipped (or half the loudest frame's level, when that is lower, so a quiet
    // recording is heard too), spectral peaks taken per frame.
    static constexpr int fftOrder = 14;
    static constexpr int frameSize = 1 << fftOrder;
    static constexpr int hopSize = 128;
    static constexpr float levelThreshold = 0.1f;
    static constexpr int peaksPerFrame = 5;

    BWScaleRecognizer();

    // Stops a running analysis at its next frame and waits for it.
    ~BWScaleRecognizer();

    // Whether recognize can analyse the file the URL names: an existing local file (not a
    // folder) that one of the audio formats reads by its extension, or a ".mid"/".midi" file.
    bool isSupported (const juce::URL& url) const;

    // Starts an analysis of the file; its end is reported through finished or failed. A
    // previous analysis is first run to its end (this call waits for it); one asked to stop
    // stops first. Never throws: when
    // no thread can be started, busy goes back to false and failed is emitted.
    void recognize (const juce::URL& url);

    // Waits until the last started analysis has ended. Message thread.
    void waitUntilIdle();

    // The histogram step of an analysis: reads the file by its extension. Runs on the
    // calling thread; honours a stop request and reports progress like the analysis.
    Histogram computeHistogram (const juce::URL& url);

    // Counts the note-ons (velocity above 0, any channel) of a Standard MIDI File by pitch
    // class. A stream that is not a readable MIDI file, or one longer than maxMidiFileBytes,
    // gives all zeros. With a stop flag, a raised flag ends the count between tracks and
    // every few thousand events.
    static Histogram midiHistogram (juce::InputStream& stream, const std::atomic<bool>* stop = nullptr);

    // No Standard MIDI File a musician drops is this long; a longer one is not analysed.
    static constexpr juce::int64 maxMidiFileBytes = 16 * 1024 * 1024;

    // Sums the spectral peaks of channel 0 of the reader's audio by pitch class. A reader
    // without a channel or without a finite, positive sample rate gives all zeros.
    Histogram audioHistogram (juce::AudioFormatReader& reader, FrameReading reading = FrameReading::sliding);

    // The candidates for a histogram whose largest entry is at least 1, best first: the masks
    // ordered by distance, one mask per distance (the smaller mask wins a tie), each with all
    // of its (scale, root) pairs: the pair whose key the histogram correlates with best first
    // (Krumhansl and Kessler's major profile for scales with a major third above the root,
    // the minor profile otherwise, moved to the root), then in scale order.
    std::vector<DetectedScale> rankScales (const Histogram& histogram) const;

    bool isStopRequested() const noexcept { return stopRequested.load (std::memory_order_acquire); }

    // Asks a running analysis to end at its next frame; it then reports like any other end.
    void requestStop() noexcept { stopRequested.store (true, std::memory_order_release); }

    // The candidates of the last analysis that emitted finished, copied under a short lock.
    // finished reaches the message thread later, on a timer; by then a new analysis may
    // already be rewriting `results`, so readers on the message thread take this copy.
    std::vector<DetectedScale> publishedResults() const;
    void publishResults (std::vector<DetectedScale> list);

    //==============================================================================
    BWValue<bool, DummyUndoManager> busy { false };
    // 0..1 while an audio file is analysed; 1 after the frames, back to 0 at the end.
    BWValue<float, DummyUndoManager> progress { 0.0f };
    BWGenericSignal<> finished;
    BWGenericSignal<> failed;
    // Candidates of the last analysis, best first. Written only by the analysis thread
    // while busy is true.
    std::vector<DetectedScale> results;

private:
    std::thread analysisThread;
    mutable std::mutex publishedLock;
    std::vector<DetectedScale> published;
    std::atomic<bool> stopRequested { false };
    juce::AudioFormatManager formatManager;
    // Pitch-class mask -> the (scale, root) pairs with exactly those pitch classes, in order
    // of scale, then root.
    std::map<std::uint64_t, std::vector<DetectedScale>> scaleMasks;

public:
    Hooks hooks;

private:
    void analyse (juce::URL url);
    void writeProgress (float value);

    JUCE_DECLARE_NON_COPYABLE (BWScaleRecognizer)
};
