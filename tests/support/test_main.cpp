#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// JUCE's message manager must exist for timers, values and signals. Tests never run the
// message loop: they call timerCallback() themselves, so every delivery is deterministic.
//
// The plug-in keeps its files in the XDG data folder. Every test process gets a fresh one,
// so no test reads or writes the real home, and no test sees files another run left behind.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char folderTemplate[] = "/tmp/tunehive-test-XXXXXX";
    const char* dataHome = mkdtemp (folderTemplate);
    if (dataHome == nullptr)
        return 1;
    setenv ("XDG_DATA_HOME", dataHome, 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    juce::File (dataHome).deleteRecursively();
    return result;
}
