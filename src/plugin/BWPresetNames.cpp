#include "plugin/BWPresetNames.h"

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

        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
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
} // namespace BWPresetNames
