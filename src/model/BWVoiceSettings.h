#pragma once

#include <array>
#include <bitset>

// Per-voice settings shared by the dice and the chord configuration adapter. Default-built
// values are all zero / false: the adapter's mirrors start that way, the dice give their own
// defaults explicitly.

constexpr int numChordVoices = 5;

// Whether a voice sounds and its octave shift (-1, 0 or +1).
struct BWVoiceInversion
{
    bool enabled = false;
    int octave = 0;

    bool operator== (const BWVoiceInversion& other) const noexcept
    {
        return enabled == other.enabled && octave == other.octave;
    }
    bool operator!= (const BWVoiceInversion& other) const noexcept { return ! (*this == other); }
};

using BWVoiceInversions = std::array<BWVoiceInversion, numChordVoices>;
using BWVoiceFlags = std::array<bool, numChordVoices>;
using BWVoiceInts = std::array<int, numChordVoices>;

// The allowed sets of the dice: bit i set = entry i may be picked.
using BWRootSet = std::bitset<12>;
using BWScaleSet = std::bitset<42>;
using BWChordTypeSet = std::bitset<52>;
using BWInversionSet = std::bitset<9>;
using BWArpeggiatorModeSet = std::bitset<6>;
using BWNoteLengthSet = std::bitset<12>;
