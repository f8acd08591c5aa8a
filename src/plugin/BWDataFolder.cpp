#include "plugin/BWDataFolder.h"

#include <cstdlib>

juce::File getApplicationDataFolder()
{
    juce::File base;
    const char* xdg = std::getenv ("XDG_DATA_HOME");
    const auto xdgPath = xdg != nullptr ? juce::String::fromUTF8 (xdg) : juce::String();

    // A relative XDG path is invalid by the XDG rules and would depend on the host's working
    // directory.
    if (xdgPath.isNotEmpty() && juce::File::isAbsolutePath (xdgPath))
        base = juce::File (xdgPath);
    else
        base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local").getChildFile ("share");

    return base.getChildFile ("Brindlewick").getChildFile ("Tunehive");
}
