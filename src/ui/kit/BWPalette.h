#pragma once

#include <juce_graphics/juce_graphics.h>

#include "model/BWConstants.h"

// The interface colours. `palette` (67 entries, addressed by literal index) is defined once,
// with the model's constants; this header only brings it to the views and adds the two popup
// menu colours, which stand apart from it although their values repeat palette entries.

inline const juce::Colour menuHighlightColour { 0xff32305du }; // highlighted row of a popup menu
inline const juce::Colour menuBackgroundColour { 0xff373664u }; // popup-menu background
