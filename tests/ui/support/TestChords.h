#pragma once

// A chord record for the sequencer's view tests: placed on the steps, with a note, a lock,
// and all five voices on, so it sounds and has a name.

#include "model/BWChord.h"

#include <cstdint>

namespace uitest
{
inline BWChord voicedChord (int first, int length, int note = 60, bool locked = false)
{
    BWChord c;
    c.firstStep = (std::uint8_t) first;
    c.steps = (std::uint8_t) length;
    c.note = (std::uint8_t) note;
    c.lock = locked ? 1 : 0;
    for (auto& voice : c.inversions)
        voice.enabled = 1;
    return c;
}
} // namespace uitest
