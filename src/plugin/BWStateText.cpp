/*
 * Turns the fixed arrays of the state document into ";"-joined decimal text and back, and pools
 * the chord attribute names. Every writer goes through joinFive with a lambda that maps one item
 * to an int. Every reader asks readIntList for one item more than its array holds and copies only
 * on an exact count, so short, long or empty text leaves the value-initialised zeros or false.
 */
#include "plugin/BWStateText.h"

#include "plugin/BWTextLists.h"

namespace
{
// Works for any indexable array. Each format result is streamed with juce::String's <<, and every
// caller's lambda returns an int. An empty array gives empty text.
template <typename Array, typename Format>
juce::String joinFive (const Array& items, Format&& format)
{
    juce::String text;

    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text << ";";

        text << format (items[i]);
    }

    return text;
}
} // namespace

namespace chordAttr
{
const std::array<juce::Identifier, count>& names()
{
    // One name per enumerator of chordAttr::Index, in the same order, because writeChord indexes
    // this table by enumerator. The array is sized by count, so a shorter list would still compile
    // and leave the last names empty. The table is built once, on the first call.
    static const std::array<juce::Identifier, count> table { {
        "lock",
        "invertChord",
        "chordInversion",
        "chordInversionTrigger",
        "inversions",
        "locks",
        "inversionsInfinity",
        "inversionsLock",
        "velocities",
        "velocitiesInfinity",
        "velocitiesLock",
        "mode",
        "timings",
        "timingsInfinity",
        "timingsLock",
        "arpeggiatorMode",
        "arpeggiatorModeTrigger",
        "arpeggiatorNoteLength",
        "arpeggiatorNoteLengthTrigger",
        "arpeggiatorSwing",
        "syncTimings",
        "syncTimingsInfinity",
        "syncTimingsLock",
        "firstStep",
        "steps",
        "note",
        "root",
        "scale",
        "chord",
        "absolute",
    } };
    return table;
}
} // namespace chordAttr

juce::String writeBoolArray (const BWVoiceFlags& flags)
{
    return joinFive (flags, [] (bool f) { return f ? 1 : 0; });
}

juce::String writeBoolArray (const std::array<std::uint8_t, 5>& flags)
{
    return joinFive (flags, [] (std::uint8_t f) { return f != 0 ? 1 : 0; });
}

juce::String writeIntArray (const BWVoiceInts& values)
{
    return joinFive (values, [] (int v) { return v; });
}

juce::String writeByteArray (const std::array<std::uint8_t, 5>& bytes)
{
    return joinFive (bytes, [] (std::uint8_t v) { return (int) v; });
}

BWVoiceFlags readBoolArray (const juce::String& text)
{
    BWVoiceFlags flags {};
    // One more than fits, so that an over-long list is refused.
    const auto items = readIntList (text, flags.size() + 1);

    if (items.size() == flags.size())
        for (std::size_t i = 0; i < flags.size(); ++i)
            flags[i] = items[i] != 0;

    return flags;
}

BWVoiceInts readIntArray (const juce::String& text)
{
    BWVoiceInts values {};
    // One more than fits, so that an over-long list is refused.
    const auto items = readIntList (text, values.size() + 1);

    if (items.size() == values.size())
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = items[i];

    return values;
}

std::array<std::uint8_t, 5> readByteArray (const juce::String& text)
{
    std::array<std::uint8_t, 5> bytes {};
    // One more than fits, so that an over-long list is refused.
    const auto items = readIntList (text, bytes.size() + 1);

    if (items.size() == bytes.size())
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (std::uint8_t) (items[i] & 0xff);

    return bytes;
}
