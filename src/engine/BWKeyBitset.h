#pragma once

#include <bitset>

// The on-screen keyboard's highlight state: keys held or triggered, and the notes the
// renderer is sounding. Indexed by MIDI note 0..127.
struct BWKeyBitset
{
    std::bitset<128> keys;
    std::bitset<128> notes;

    bool operator== (const BWKeyBitset& other) const noexcept { return keys == other.keys && notes == other.notes; }
    bool operator!= (const BWKeyBitset& other) const noexcept { return ! operator== (other); }
};
