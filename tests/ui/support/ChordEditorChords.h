#pragma once

#include "model/BWChord.h"
#include "model/BWChordTables.h"

#include <juce_core/juce_core.h>

// Chords the chord-editor tab tests play and select.
namespace uitest
{
// The index of a chord type by its table name, or -1.
inline int chordTypeIndex (const char* name)
{
    for (int i = 0; i < numChordTypes; ++i)
        if (juce::String (ChordTypeTable[(std::size_t) i].name) == name)
            return i;
    return -1;
}

// A four-step five-note robot chord with every voice on, its velocities at 50.
inline BWChord fiveVoiceRobotChord (int firstStep)
{
    BWChord c;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = 4;
    c.chord = (std::uint8_t) chordTypeIndex ("Major9");
    for (auto& voice : c.inversions)
        voice.enabled = 1;
    c.velocities = { 50, 50, 50, 50, 50 };
    return c;
}
} // namespace uitest
