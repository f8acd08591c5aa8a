#pragma once

#include "framework/BWSignal.h"
#include "framework/BWValue.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// Proposes the scales and keys that fit a dropped MIDI or audio file. This build recognises
// no file yet: isSupported refuses every file and recognize ends at once with `failed`, so
// the editor's paths through busy, progress, finished and failed can already be exercised.
class BWScaleRecognizer
{
public:
    struct DetectedScale
    {
        std::int32_t scale = 0;
        std::int32_t root = 0;
        float distance = 0.0f;
    };

    BWScaleRecognizer() = default;
    ~BWScaleRecognizer() = default;

    // Whether recognize can analyse the file the URL names.
    bool isSupported (const juce::URL& url) const;

    // Starts an analysis of the file; its end is reported through finished or failed.
    void recognize (const juce::URL& url);

    BWValue<bool, DummyUndoManager> busy { false };
    BWValue<float, DummyUndoManager> progress { 0.0f };
    BWGenericSignal<> finished;
    BWGenericSignal<> failed;
    // Candidates of the last analysis, best first.
    std::vector<DetectedScale> results;

private:
    JUCE_DECLARE_NON_COPYABLE (BWScaleRecognizer)
};
