#pragma once

// What every benchmark that builds the plug-in needs: a scratch data folder, so runs never read
// or write the user's presets, and a host play head whose position the benchmark sets.

#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace bench
{
// The tests' scratch home: XDG_DATA_HOME points at a fresh folder while it lives. Declare it
// before the processor that uses it, so the processor is gone before the folder is removed.
using testsupport::ScopedDataHome;
using testsupport::makeUniqueTempFolder;

struct HostPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace bench
