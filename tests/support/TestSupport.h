#pragma once

// Helpers shared by the test executables.

#include "framework/BWValue.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport
{
// Runs f on a worker thread that defers notifications, standing in for the audio thread.
template <typename F>
void onDeferringThread (F&& f)
{
    std::thread worker ([&f] {
        notificationsDeferred = true;
        f();
    });
    worker.join();
}

// A new empty folder in the temporary directory, named prefix plus a unique suffix. mkdtemp
// picks and creates the name in one step: test processes run in parallel, and a name checked
// first and created later can be taken by another process in between (which then deletes
// the folder under the first).
inline juce::File makeUniqueTempFolder (const char* prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (juce::String (prefix) + "-XXXXXX").getFullPathName().toStdString();
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back (0);

    if (mkdtemp (buffer.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder");

    return juce::File (juce::String (buffer.data()));
}

// Points XDG_DATA_HOME at a fresh temporary folder while it lives, so no test reads or
// writes the real home or another test's files (the model prepares its data folder and
// reads the rhythmic presets file when it is built).
class ScopedDataHome
{
public:
    ScopedDataHome()
        : folder (makeUniqueTempFolder ("tunehive-test-data"))
    {
        if (const char* old = std::getenv ("XDG_DATA_HOME"))
            previous = std::string (old);

        setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataHome()
    {
        if (previous)
            setenv ("XDG_DATA_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_DATA_HOME");

        folder.deleteRecursively();
    }

    ScopedDataHome (const ScopedDataHome&) = delete;
    ScopedDataHome& operator= (const ScopedDataHome&) = delete;

    // Where the plug-in keeps its files below this home.
    juce::File appDataFolder() const { return folder.getChildFile ("Brindlewick").getChildFile ("Tunehive"); }

    juce::File folder;

private:
    std::optional<std::string> previous;
};
} // namespace testsupport
