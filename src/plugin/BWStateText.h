#pragma once

#include "model/BWChord.h"
#include "model/BWVoiceSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

// Text forms of the fixed arrays and bit sets in the state document. Writers join items by
// ";"; readers split at ";" and fall back to a fixed value when the item count is not exact.

// The 30 attributes of a "chord" element, in the order they are written.
namespace chordAttr
{
enum Index
{
    lock,
    invertChord,
    chordInversion,
    chordInversionTrigger,
    inversions,
    locks,
    inversionsInfinity,
    inversionsLock,
    velocities,
    velocitiesInfinity,
    velocitiesLock,
    mode,
    timings,
    timingsInfinity,
    timingsLock,
    arpeggiatorMode,
    arpeggiatorModeTrigger,
    arpeggiatorNoteLength,
    arpeggiatorNoteLengthTrigger,
    arpeggiatorSwing,
    syncTimings,
    syncTimingsInfinity,
    syncTimingsLock,
    firstStep,
    steps,
    note,
    root,
    scale,
    chord,
    absolute,
    count
};

// Their names, pooled once (a model holds up to 144 chords).
const std::array<juce::Identifier, count>& names();
} // namespace chordAttr

// Five flags as "0" / "1" joined by ";".
juce::String writeBoolArray (const BWVoiceFlags& flags);
juce::String writeBoolArray (const std::array<std::uint8_t, 5>& flags);

// Five signed decimals joined by ";".
juce::String writeIntArray (const BWVoiceInts& values);

// Five bytes as unsigned decimals joined by ";".
juce::String writeByteArray (const std::array<std::uint8_t, 5>& bytes);

// Exactly five items, each non-zero = true; any other count gives five false.
BWVoiceFlags readBoolArray (const juce::String& text);

// Exactly five items; any other count gives five zeros.
BWVoiceInts readIntArray (const juce::String& text);

// Exactly five items, each kept in its low 8 bits; any other count gives five zeros.
std::array<std::uint8_t, 5> readByteArray (const juce::String& text);

// A bit set written highest bit first, exactly N characters.
template <std::size_t N>
juce::String writeBitSet (const std::bitset<N>& bits)
{
    return juce::String (bits.to_string());
}

// The first min(length, N) characters, the last of them bit 0. A text holding anything other
// than "0" and "1" is the empty set, as is an empty text.
template <std::size_t N>
std::bitset<N> readBitSet (const juce::String& text)
{
    std::bitset<N> bits;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p != '0' && *p != '1')
            return bits;

    const int used = juce::jmin (text.length(), (int) N);

    for (int i = 0; i < used; ++i)
        if (text[i] == '1')
            bits.set ((std::size_t) (used - 1 - i));

    return bits;
}
