#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stand-in for the kit's font getters until the embedded faces land: the same names and
// signatures, drawing with JUCE's default sans.
namespace BWAssets
{
juce::Font getBoldFont (float height);
juce::Font getSemiBoldFont (float height);
juce::Font getExtraBoldFont (float height);
} // namespace BWAssets
