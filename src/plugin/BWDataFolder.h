#pragma once

#include <juce_core/juce_core.h>

// The folder that holds the user's rhythmic presets and the preset library:
// <user data folder>/Brindlewick/Tunehive. On Linux the user data folder is $XDG_DATA_HOME,
// or ~/.local/share when that is unset, empty or not an absolute path. Only composes the
// path; never creates anything.
juce::File getApplicationDataFolder();
