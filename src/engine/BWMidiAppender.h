#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <cstring>

// Adds events to MIDI buffers that are filled in time order. juce::MidiBuffer::addEvent
// looks for the insertion point from the first event on, so a block with thousands of
// events costs quadratic time; an event that belongs at the end is appended here at once.
// Each buffer's last time stamp is remembered together with its storage and size, and is
// read again whenever anything else changed the buffer, so the buffer stays sorted whoever
// else writes to it.
//
// Threads: one thread at a time (the audio thread); never allocates beyond the buffer's own
// growth.
class BWMidiAppender
{
public:
    static constexpr int numCursors = 8;

    void add (juce::MidiBuffer& buffer, const std::uint8_t* data, int numBytes, int sampleNumber) noexcept
    {
        // The common case, kept small enough to inline: a buffer only this appender wrote
        // since its last append, and a short channel message at or after the last time stamp.
        for (auto& c : cursors)
        {
            if (c.buffer != &buffer)
                continue;

            if (c.bytes == buffer.data.size() && c.storage == buffer.data.begin() && sampleNumber >= c.lastTime
                && isShortChannelMessage (data, numBytes))
            {
                append (c, buffer, data, numBytes, sampleNumber);
                return;
            }

            break;
        }

        addChecked (buffer, data, numBytes, sampleNumber);
    }

    void add (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int sampleNumber) noexcept
    {
        add (buffer, message.getRawData(), message.getRawDataSize(), sampleNumber);
    }

private:
    struct Cursor
    {
        const juce::MidiBuffer* buffer = nullptr;
        const std::uint8_t* storage = nullptr;
        int bytes = -1;
        int lastTime = 0;
    };

    // Channel messages are 3 bytes long, program change and channel pressure (0xC0..0xDF) 2.
    static bool isShortChannelMessage (const std::uint8_t* data, int numBytes) noexcept
    {
        return numBytes >= 2 && data[0] >= 0x80 && data[0] < 0xF0 && numBytes == ((data[0] & 0xE0) == 0xC0 ? 2 : 3);
    }

    // Stores the event as juce::MidiBuffer does (time, size, bytes) at the buffer's end.
    static void append (Cursor& c, juce::MidiBuffer& buffer, const std::uint8_t* data, int numBytes, int sampleNumber) noexcept
    {
        constexpr int headerBytes = (int) (sizeof (std::int32_t) + sizeof (std::uint16_t));
        auto& storage = buffer.data;

        // Fixed-size copies: this runs for every event of a busy block.
        std::uint8_t item[headerBytes + 3];
        const auto time = (std::int32_t) sampleNumber;
        const auto size = (std::uint16_t) numBytes;
        std::memcpy (item, &time, sizeof (time));
        std::memcpy (item + sizeof (time), &size, sizeof (size));
        item[headerBytes] = data[0];
        item[headerBytes + 1] = data[1];

        if (numBytes == 3)
        {
            item[headerBytes + 2] = data[2];
            storage.addArray (static_cast<const std::uint8_t*> (item), headerBytes + 3);
        }
        else
        {
            storage.addArray (static_cast<const std::uint8_t*> (item), headerBytes + 2);
        }

        c.lastTime = sampleNumber;
        c.bytes = storage.size();
        c.storage = storage.begin();
    }

    // Every other case: finds the buffer's cursor (or takes one), re-reads the last time
    // stamp of a buffer written elsewhere, and inserts out-of-order or long events through
    // juce::MidiBuffer.
    void addChecked (juce::MidiBuffer& buffer, const std::uint8_t* data, int numBytes, int sampleNumber) noexcept;
    Cursor& cursorFor (const juce::MidiBuffer& buffer) noexcept;

    std::array<Cursor, numCursors> cursors {};
    int nextCursor = 0;
};
