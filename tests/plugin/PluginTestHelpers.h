#pragma once

// Shared by the plug-in tests: a private data folder per test and a stand-in audio thread.

#include "TestSupport.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace plugintest
{
using testsupport::ScopedDataHome;

// Runs f on a thread of its own and waits for it. processBlock marks its thread as deferring
// notifications for good, so blocks never run on the test's (message) thread.
template <typename F>
void onAudioThread (F&& f)
{
    std::thread audio ([&f] { f(); });
    audio.join();
}
} // namespace plugintest
