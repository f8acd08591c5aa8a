#pragma once

// A pad that sounds, played by a learned note: what the plug-in tests that play pads set up.

#include "plugin/BWManager.h"

namespace plugintest
{
// A chord with all five voices on, in the given mode.
inline BWChord soundingChord (int note, BWChordMode mode)
{
    BWChord chord;
    chord.note = (std::uint8_t) note;
    chord.mode = mode;
    for (auto& inversion : chord.inversions)
        inversion.enabled = 1;
    return chord;
}

// Puts the chord on pad 0 and lets the note trigger it.
inline void learnFirstPad (BWManager& m, const BWChord& chord, int note)
{
    m.sequencer.setPad (0, chord);
    for (int row = 0; row < BWMidiManager::numTargets; ++row)
        if (BWMidiManager::targets[(size_t) row].code == 121) // the first pad's trigger
            m.midiManager.setMapping (row, { 1, BWMidiManager::kindNote, (std::uint8_t) note });
}
} // namespace plugintest
