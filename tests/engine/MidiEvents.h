#pragma once

// The MIDI a test reads back from the renderer's buffers, as plain comparable records.

#include <juce_audio_basics/juce_audio_basics.h>

#include <ostream>
#include <vector>

namespace enginetest
{
struct Event
{
    int t;
    int status;
    int data1;
    int data2;

    bool operator== (const Event& o) const { return t == o.t && status == o.status && data1 == o.data1 && data2 == o.data2; }
};

inline std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << "{t " << e.t << ", 0x" << std::hex << e.status << std::dec << ", " << e.data1 << ", " << e.data2 << "}";
}

// The events of a buffer, optionally only those of one status kind (0x90, 0xB0, ...).
inline std::vector<Event> eventsOf (const juce::MidiBuffer& buffer, int statusKind = 0)
{
    std::vector<Event> result;
    for (const auto meta : buffer)
    {
        Event e { meta.samplePosition, meta.data[0], meta.numBytes > 1 ? meta.data[1] : 0, meta.numBytes > 2 ? meta.data[2] : 0 };
        if (statusKind == 0 || (e.status & 0xF0) == statusKind)
            result.push_back (e);
    }
    return result;
}
} // namespace enginetest
