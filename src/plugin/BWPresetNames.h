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
// "..", no "/", "\", NUL or other control character, no character the library's documents
// cannot hold (BWSafeFiles::isStorableCharacter), at most 255 UTF-8 bytes in all.
bool isSafeFileName (const juce::String& name, const juce::String& extension);

// The file name + extension directly inside folder, or an empty juce::File when the name is
// refused or the composed file would not sit directly inside folder.
juce::File childFile (const juce::File& folder, const juce::String& name, const juce::String& extension);

// How many numbered names a preset arriving under a taken name tries before it gives up.
constexpr int maxNumberedNames = 10000;

// The n-th name (from 1) a preset tries when an earlier one is taken: base, then "base 2",
// "base 3"... with base shortened by whole characters where name and extension would be
// longer than a file name may be.
juce::String numberedName (juce::String base, int n, const juce::String& extension);
} // namespace BWPresetNames
