/*
 * Each channel keeps a fixed array of the notes it holds and the note last released on it.
 * findMidiChannelForNewNote reads both, and noteOff and allNotesOff write lastNotePlayed, so a
 * note struck again after release goes back to its old channel while that channel is free.
 * lastAssigned carries the round-robin position from one new note to the next.
 */
#include "engine/BWChannelAssigner.h"

#include <cstdlib>

BWChannelAssigner::BWChannelAssigner() noexcept = default;

void BWChannelAssigner::Channel::add (int note) noexcept
{
    if (count < channelCapacity)
        notes[(size_t) count++] = note;
}

// Compacts the kept notes to the front in their old order. Every copy of the note goes, and the
// return tells whether any was there.
bool BWChannelAssigner::Channel::removeAll (int note) noexcept
{
    int kept = 0;

    for (int i = 0; i < count; ++i)
        if (notes[(size_t) i] != note)
            notes[(size_t) kept++] = notes[(size_t) i];

    const bool removed = kept != count;
    count = kept;
    return removed;
}

int BWChannelAssigner::findMidiChannelForNewNote (int noteNumber) noexcept
{
    for (int ch = firstChannel; ch <= lastChannel; ++ch)
    {
        auto& c = channels[(size_t) ch];

        if (c.isFree() && c.lastNotePlayed == noteNumber)
        {
            lastAssigned = ch;
            c.add (noteNumber);
            return ch;
        }
    }

    // Starts after the channel handed out last and wraps from 16 to 2, so after channel 16 it
    // tries 2 first. The lastAssigned check comes after the free test, so that channel is tried
    // last before giving up.
    for (int ch = lastAssigned + 1;; ++ch)
    {
        if (ch == lastChannel + 1)
            ch = firstChannel;

        if (channels[(size_t) ch].isFree())
        {
            lastAssigned = ch;
            channels[(size_t) ch].add (noteNumber);
            return ch;
        }

        if (ch == lastAssigned)
            break;
    }

    lastAssigned = findChannelPlayingClosestNonequalNote (noteNumber);
    channels[(size_t) lastAssigned].add (noteNumber);
    return lastAssigned;
}

void BWChannelAssigner::noteOff (int noteNumber, int midiChannel) noexcept
{
    auto remove = [noteNumber] (Channel& c)
    {
        if (! c.removeAll (noteNumber))
            return false;

        // Recorded only when the channel really held the note, so a stray note-off does not change
        // which channel a repeat prefers.
        c.lastNotePlayed = noteNumber;
        return true;
    };

    if (midiChannel >= 0 && midiChannel <= 16)
    {
        remove (channels[(size_t) midiChannel]);
        return;
    }

    for (auto& c : channels)
        if (remove (c))
            return;
}

void BWChannelAssigner::allNotesOff() noexcept
{
    for (auto& c : channels)
    {
        if (c.count > 0)
            c.lastNotePlayed = c.notes[(size_t) c.count - 1];

        c.count = 0;
    }
}

int BWChannelAssigner::getNumNotes (int midiChannel) const noexcept
{
    return midiChannel >= 0 && midiChannel <= 16 ? channels[(size_t) midiChannel].count : 0;
}

int BWChannelAssigner::findChannelPlayingClosestNonequalNote (int noteNumber) const noexcept
{
    int best = firstChannel;
    int bestDistance = 127;

    for (int ch = firstChannel; ch <= lastChannel; ++ch)
    {
        const auto& c = channels[(size_t) ch];

        for (int i = 0; i < c.count; ++i)
        {
            // Equal notes are ignored and ties keep the earlier channel. A new note 60, with 62 on
            // channel 3 and 59 on channel 5, picks channel 5. If no note lies under 127 away,
            // channel 2 is returned.
            const int distance = std::abs (c.notes[(size_t) i] - noteNumber);

            if (distance > 0 && distance < bestDistance)
            {
                bestDistance = distance;
                best = ch;
            }
        }
    }

    return best;
}
