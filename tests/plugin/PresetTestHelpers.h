#pragma once

// Shared by the preset library tests: recorders for popups and library signals, the key a
// factory preset's name ends in, and the factory presets' texts and names.

#include "plugin/BWProcessor.h"

#include <FactoryPresets.h>

#include <juce_core/juce_core.h>

#include <map>
#include <utility>
#include <vector>

namespace presettest
{
// Every popup raised on the model's popup signal, with its text argument.
struct PopupRecorder : BWListener
{
    explicit PopupRecorder (BWManager& m)
    {
        bind (m.popupSignal, [this] (BWPopupType kind, const juce::String& text, const std::function<void (int)>&)
              { popups.emplace_back (kind, text); });
    }

    std::vector<std::pair<BWPopupType, juce::String>> popups;
};

// The library's current-preset and fast-slot notifications, in the order they arrive.
struct LibraryRecorder : BWListener
{
    explicit LibraryRecorder (BWPresetManager& library)
    {
        bind (library.currentPresetChanged, [this] (const juce::String& id) { events.push_back ("preset " + id); });
        bind (library.currentFastSlotChanged, [this] (std::int8_t slot) { events.push_back ("slot " + juce::String (slot)); });
        bind (library.fastSlotsChanged, [this] (const juce::String& id, int slot)
              { events.push_back ("slots " + id + " " + juce::String (slot)); });
    }

    std::vector<juce::String> events;
};

// The key a factory preset's name ends in: a letter, optionally " sharp", after "- ", "-" or
// a space, and possibly a trailing space.
inline int keyOfName (juce::String name)
{
    name = name.trimEnd();
    int sharp = 0;

    if (name.endsWith (" sharp"))
    {
        sharp = 1;
        name = name.dropLastCharacters (6);
    }

    static const std::map<juce::juce_wchar, int> letters { { 'C', 0 }, { 'D', 2 }, { 'E', 4 }, { 'F', 5 },
                                                            { 'G', 7 }, { 'A', 9 }, { 'B', 11 } };
    const auto found = letters.find (name.getLastCharacter());
    return found == letters.end() ? -1 : (found->second + sharp) % 12;
}

inline juce::String factoryText (int index)
{
    int size = 0;
    const char* data = FactoryPresets::getNamedResource (FactoryPresets::namedResourceList[index], size);
    return data == nullptr ? juce::String() : juce::String::createStringFromData (data, size);
}

inline juce::String factoryName (int index)
{
    return juce::String (juce::CharPointer_UTF8 (FactoryPresets::originalFilenames[index])).dropLastCharacters (4);
}

// A preset file of exactly the given text in the user folder.
inline juce::File writeUserFile (BWPresetManager& library, const juce::String& fileName, const juce::String& text)
{
    auto file = library.userFolder.getChildFile (fileName);
    file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return file;
}

inline juce::String minimalPreset (int t0 = 0, int t1 = 0, int t2 = 0)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + presetTag + " t0=\"" + juce::String (t0) + "\" t1=\""
           + juce::String (t1) + "\" t2=\"" + juce::String (t2) + "\"/>\n";
}
} // namespace presettest
