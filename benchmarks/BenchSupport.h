#pragma once

// What every benchmark that builds the plug-in needs: a scratch data folder, so runs never read
// or write the user's presets, and a host play head whose position the benchmark sets.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace bench
{
// Points XDG_DATA_HOME at a fresh folder while it lives. Declare it before the processor that
// uses it, so the processor is gone before the folder is removed.
class ScopedDataHome
{
public:
    explicit ScopedDataHome (const char* name = "tunehive-bench")
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ""))
    {
        folder.createDirectory();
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

    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
    std::optional<std::string> previous;
};

struct HostPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace bench
