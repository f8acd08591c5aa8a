#include "plugin/BWPresetNames.h"

#include "plugin/BWSafeFiles.h"

namespace BWPresetNames
{
bool isSafeFileName (const juce::String& name, const juce::String& extension)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    if ((int) (name.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8()) > maxFileNameBytes)
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // A name the library's documents could not hold would cost the whole library file
        // (or the song's state) the first time it is written there.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f || ! BWSafeFiles::isStorableCharacter (c))
            return false;
    }

    return true;
}

juce::File childFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    if (folder == juce::File() || ! isSafeFileName (name, extension))
        return {};

    auto file = folder.getChildFile (name + extension);

    // getChildFile gives meaning to some spellings; what comes back must still be a child.
    if (file.getParentDirectory() != folder || file.getFileName() != name + extension)
        return {};

    return file;
}

juce::String numberedName (juce::String base, int n, const juce::String& extension)
{
    const auto suffix = n <= 1 ? juce::String() : " " + juce::String (n);
    const auto bytesOf = [&suffix, &extension] (const juce::String& b)
    { return (int) (b + suffix + extension).getNumBytesAsUTF8(); };

    while (base.isNotEmpty() && bytesOf (base) > maxFileNameBytes)
        base = base.dropLastCharacters (1);

    return base + suffix;
}
} // namespace BWPresetNames
