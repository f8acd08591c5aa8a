#include "engine/BWThreadRandom.h"

juce::Random& threadRandom() noexcept
{
    // juce::Random holds only its seed: making it allocates nothing, even on the audio thread.
    thread_local juce::Random generator (juce::Time::currentTimeMillis());
    return generator;
}
