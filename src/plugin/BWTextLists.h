#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Text forms of integer lists in stored XML: decimal items joined by ";".

// Every entry as a signed decimal, joined by ";". An empty list gives empty text.
juce::String writeIntList (const std::vector<int>& values);

// The text split at ";" (an empty item between two separators counts, as 0), each item read
// as an integer. Empty text gives an empty list. At most maxItems items are read, in one pass
// over the text: what follows them is not looked at, so a caller that passes its capacity
// plus one sees an over-long list as too long, whatever its length.
std::vector<int> readIntList (const juce::String& text, std::size_t maxItems);

// An integer as C's atoi reads it: leading white space, an optional sign, then decimal
// digits up to the first other character; no digits give 0. Values beyond the int range
// saturate instead of overflowing.
int readInt (juce::StringRef text) noexcept;
