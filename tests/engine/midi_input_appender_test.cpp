// The renderer's output buffers take their events through BWMidiAppender: whatever order the
// events come in and whoever else writes to the buffer, the result must equal what
// juce::MidiBuffer::addEvent builds.

#include "engine/BWMidiAppender.h"

#include <gtest/gtest.h>

#include <vector>

namespace midi_input_appender_test
{

namespace
{
std::vector<std::vector<int>> contents (const juce::MidiBuffer& buffer)
{
    std::vector<std::vector<int>> result;
    for (const auto e : buffer)
    {
        std::vector<int> item { e.samplePosition };
        for (int i = 0; i < e.numBytes; ++i)
            item.push_back (e.data[i]);
        result.push_back (item);
    }
    return result;
}
} // namespace

TEST (MidiAppender, KeepsTheBufferAsAddEventWouldBuildIt)
{
    BWMidiAppender appender;
    juce::MidiBuffer a, b, expectedA, expectedB, spare;
    a.ensureSize (4096);
    b.ensureSize (4096);

    auto both = [&] (juce::MidiBuffer& buffer, juce::MidiBuffer& expected, const juce::MidiMessage& m, int t)
    {
        appender.add (buffer, m, t);
        expected.addEvent (m, t);
    };

    const auto on = [] (int n) { return juce::MidiMessage::noteOn (1, n, (juce::uint8) 100); };
    const auto off = [] (int n) { return juce::MidiMessage::noteOff (2, n); };

    both (a, expectedA, on (60), 0);
    both (b, expectedB, on (61), 0);
    both (a, expectedA, off (60), 5);
    both (a, expectedA, on (62), 5);
    both (a, expectedA, on (63), 3); // earlier than the last event
    both (a, expectedA, on (64), 5);

    // Another writer adds behind the appender's back.
    a.addEvent (on (70), 9);
    expectedA.addEvent (on (70), 9);
    both (a, expectedA, on (65), 7);
    both (a, expectedA, on (66), 9);

    // Long and system messages go through addEvent.
    both (a, expectedA, juce::MidiMessage::programChange (3, 4), 9);
    const std::uint8_t sysex[] { 0xF0, 0x01, 0x02, 0xF7 };
    appender.add (a, sysex, 4, 9);
    expectedA.addEvent (sysex, 4, 9);
    both (a, expectedA, on (67), 9);

    EXPECT_EQ (contents (a), contents (expectedA));
    EXPECT_EQ (contents (b), contents (expectedB));

    // Cleared, swapped or refilled buffers are read afresh.
    a.clear();
    expectedA.clear();
    both (a, expectedA, on (40), 2);
    spare.addEvent (on (90), 100);
    juce::MidiBuffer spareCopy (spare);
    a.swapWith (spare);
    expectedA.swapWith (spareCopy);
    both (a, expectedA, on (41), 50); // belongs before the swapped-in event
    EXPECT_EQ (contents (a), contents (expectedA));
}
} // namespace midi_input_appender_test
