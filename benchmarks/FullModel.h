#pragma once

// The model the state and preset benchmarks measure: the largest document a musician can make.

#include "plugin/BWManager.h"

namespace benchfixture
{
// A full model: 64 robot chords, 64 human chords and 16 pads, every field set.
inline void fillModel (BWManager& m)
{
    BWChordList list;
    for (int i = 0; i < maxSequenceChords; ++i)
    {
        BWChord chord;
        chord.firstStep = (std::uint8_t) i;
        chord.steps = 1;
        chord.note = (std::uint8_t) (48 + i % 24);
        chord.root = (std::uint8_t) (i % 12);
        chord.scale = (std::uint8_t) (i % 42);
        chord.chord = (std::uint8_t) (i % 52);
        for (auto& inversion : chord.inversions)
            inversion = { 1, (std::int8_t) (i % 3 - 1) };
        chord.syncTimings = { 12, 7, 5, 3, 12 };
        list.push_back (chord);
    }

    BWPadList pads;
    for (int i = 0; i < maxPadChords; ++i)
    {
        auto chord = list[(std::size_t) i];
        chord.firstStep = (std::uint8_t) i;
        pads.push_back (chord);
    }

    m.sequencer.robotChordsState.set (list, BWWriteFlags::silent);
    m.sequencer.humanChordsState.set (list, BWWriteFlags::silent);
    m.sequencer.padsState.set (pads, BWWriteFlags::silent);
}
} // namespace benchfixture
