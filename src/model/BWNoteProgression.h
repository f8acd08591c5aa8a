#pragma once

#include <bitset>

#include <boost/container/static_vector.hpp>

// The notes generated chords may take and the order in which they take them.
struct BWNoteProgression
{
    std::bitset<12> notes; // pitch classes relative to the key root
    boost::container::static_vector<int, 32> progression;
    bool randomize = false; // take random notes from `notes` instead of following `progression`

    // The progression becomes the set pitch classes of `notes`, ascending.
    void resetToNotes() noexcept
    {
        progression.clear();
        for (int pc = 0; pc < 12; ++pc)
            if (notes.test (static_cast<std::size_t> (pc)))
                progression.push_back (pc);
    }

    bool operator== (const BWNoteProgression& other) const noexcept
    {
        return notes == other.notes && progression == other.progression && randomize == other.randomize;
    }
    bool operator!= (const BWNoteProgression& other) const noexcept { return ! (*this == other); }
};
