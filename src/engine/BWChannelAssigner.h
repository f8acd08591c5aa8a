#pragma once

#include <array>
#include <cstdint>

// Hands out the member channels 2..16 of a lower MPE zone to new notes, with the same
// choices as juce::MPEChannelAssigner (a free channel that last played the note, else the
// next free channel after the last one handed out, else the channel with the nearest other
// note), but without touching the heap: JUCE's assigner keeps its notes in growing arrays,
// which the audio thread must not use.
class BWChannelAssigner
{
public:
    static constexpr int firstChannel = 2;
    static constexpr int lastChannel = 16;
    // Notes one channel can hold. A group never holds more than five; beyond this a note is
    // still given a channel but not remembered on it.
    static constexpr int channelCapacity = 32;

    BWChannelAssigner() noexcept;

    int findMidiChannelForNewNote (int noteNumber) noexcept;
    // Channel -1 searches every channel and removes the note from the first one holding it.
    void noteOff (int noteNumber, int midiChannel = -1) noexcept;
    void allNotesOff() noexcept;

    // Notes held on channel 0..16 (for tests).
    int getNumNotes (int midiChannel) const noexcept;

private:
    struct Channel
    {
        std::array<std::int32_t, channelCapacity> notes {};
        int count = 0;
        int lastNotePlayed = -1;

        bool isFree() const noexcept { return count == 0; }
        void add (int note) noexcept;
        bool removeAll (int note) noexcept;
    };

    int findChannelPlayingClosestNonequalNote (int noteNumber) const noexcept;

    std::array<Channel, 17> channels {};
    int lastAssigned = firstChannel - 1;
};
