#pragma once

#include <juce_core/juce_core.h>

// Names that come from outside text (the save panel, the library file, a host chunk, pack
// archives) become file names here and nowhere else, so none of them can leave the folder it
// is meant for.
namespace BWPresetNames
{
// Longest file name, in UTF-8 bytes and extension included, that Linux file systems take.
constexpr int maxFileNameBytes = 255;

// Whether name + extension can be a file directly inside a folder: not empty, not "." or
// "..", no "/", "\", NUL or other control character, at most 255 UTF-8 bytes in all.
bool isSafeFileName (const juce::String& name, const juce::String& extension);

// The file name + extension directly inside folder, or an empty juce::File when the name is
// refused or the composed file would not sit directly inside folder.
juce::File childFile (const juce::File& folder, const juce::String& name, const juce::String& extension);
} // namespace BWPresetNames
