#pragma once

// What a synthesiser at the far end of the cable holds: a note-on marks (channel, note) as
// sounding; a note-off of it, or controller 123 (all notes off) on its channel, clears it.
// Tests feed it the plug-in's output to check that every note struck has ended. Receiving
// allocates nothing, so it may run on the audio thread.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <string>

namespace testsupport
{
class NoteReceiver
{
public:
    void receive (const std::uint8_t* data, int numBytes)
    {
        if (numBytes < 3 || data[0] >= 0xF0)
            return;

        const int kind = data[0] & 0xF0;
        auto& channel = sounding[(std::size_t) (data[0] & 0x0F)];
        const auto note = (std::size_t) (data[1] & 0x7F);

        if (kind == 0x90)
        {
            // Struck again with no note-off since: the first strike's own note-off is missing.
            if (data[2] > 0 && channel[note])
                ++struckWhileSounding;
            channel[note] = data[2] > 0;
            noteOns += data[2] > 0 ? 1 : 0;
        }
        else if (kind == 0x80)
            channel[note] = false;
        else if (kind == 0xB0 && data[1] == 123 && honoursAllNotesOff)
            channel.fill (false);
    }

    void receive (const juce::MidiBuffer& buffer)
    {
        for (const auto meta : buffer)
            receive (meta.data, meta.numBytes);
    }

    // Channel 1..16.
    bool sounds (int channel, int note) const { return sounding[(std::size_t) (channel - 1)][(std::size_t) note]; }

    bool channelSounds (int channel) const
    {
        for (bool on : sounding[(std::size_t) (channel - 1)])
            if (on)
                return true;
        return false;
    }

    bool silent() const
    {
        for (int ch = 1; ch <= 16; ++ch)
            if (channelSounds (ch))
                return false;
        return true;
    }

    // "ch 1 note 60, ch 2 note 64" for failure messages.
    std::string describe() const
    {
        std::string text;
        for (int ch = 1; ch <= 16; ++ch)
            for (int n = 0; n < 128; ++n)
                if (sounds (ch, n))
                    text += (text.empty() ? "" : ", ") + std::string ("ch ") + std::to_string (ch) + " note " + std::to_string (n);
        return text.empty() ? "nothing" : text;
    }

    void reset()
    {
        sounding = {};
        noteOns = 0;
        struckWhileSounding = 0;
    }

    // Note-ons received (velocity above 0) since construction or reset.
    int noteOns = 0;
    // Note-ons of a note that was still sounding on its channel.
    int struckWhileSounding = 0;

    // False: a receiver (or a recording of the output) that ignores controller 123, so only
    // a note's own note-off ends it.
    bool honoursAllNotesOff = true;

private:
    std::array<std::array<bool, 128>, 16> sounding {};
};
} // namespace testsupport
