#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE's message manager must exist for timers, values and signals. Tests never run the
// message loop: they call timerCallback() themselves, so every delivery is deterministic.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
