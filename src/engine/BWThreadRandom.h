#pragma once

#include <juce_core/juce_core.h>

// The calling thread's random generator: created on the thread's first use, seeded with
// the current time in milliseconds, and gone with the thread. Rolls never share a lock, so
// the audio thread may use it. Tests seed it through this accessor.
juce::Random& threadRandom() noexcept;
