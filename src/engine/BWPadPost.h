#pragma once

#include "model/BWChord.h"

#include <juce_core/juce_core.h>

// The hand-over of a pad press or release from the message thread to the audio thread: one
// slot (chord, velocity, gate) written under a small lock and taken by the audio thread with a
// try-lock once per block. A busy slot is taken at the next block; a newer post replaces one
// not yet taken. Every writer off the audio thread goes through here, so the audio thread's
// own pad fields have one writer only.
class BWPadPost
{
public:
    struct Item
    {
        BWChord chord;
        int velocity = 127;
        bool gate = false;
    };

    // Any thread but the audio thread. Holds the lock only for the copy.
    void post (const Item& item) noexcept
    {
        const juce::SpinLock::ScopedLockType l (lock);
        slot = item;
        full = true;
    }

    // Audio thread: never waits. False when nothing is posted or the slot is being written.
    bool take (Item& item) noexcept
    {
        const juce::SpinLock::ScopedTryLockType l (lock);
        if (! l.isLocked() || ! full)
            return false;
        item = slot;
        full = false;
        return true;
    }

private:
    juce::SpinLock lock;
    Item slot;
    bool full = false;
};
