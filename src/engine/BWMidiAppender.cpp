#include "engine/BWMidiAppender.h"

#include <cstring>
#include <limits>

BWMidiAppender::Cursor& BWMidiAppender::cursorFor (const juce::MidiBuffer& buffer) noexcept
{
    for (auto& c : cursors)
        if (c.buffer == &buffer)
            return c;

    auto& c = cursors[(size_t) nextCursor];
    nextCursor = (nextCursor + 1) % numCursors;
    c = Cursor { &buffer, nullptr, -1, 0 };
    return c;
}

void BWMidiAppender::addChecked (juce::MidiBuffer& buffer, const std::uint8_t* data, int numBytes, int sampleNumber) noexcept
{
    auto& c = cursorFor (buffer);
    auto& storage = buffer.data;

    // Written by someone else since the last append: find the last time stamp again.
    if (c.bytes != storage.size() || c.storage != storage.begin())
    {
        c.lastTime = std::numeric_limits<int>::min();

        for (const auto event : buffer)
            c.lastTime = event.samplePosition;
    }

    // Only short channel messages take the fast way; they are stored as they are.
    if (! isShortChannelMessage (data, numBytes) || sampleNumber < c.lastTime)
    {
        buffer.addEvent (data, numBytes, sampleNumber);
        c.bytes = -1;
        return;
    }

    append (c, buffer, data, numBytes, sampleNumber);
}
