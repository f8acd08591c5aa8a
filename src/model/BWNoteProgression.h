#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>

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

    // Gives the progression the note set `newNotes`: entries whose pitch class left the set
    // are removed (the rest keep their order and repeats), and each pitch class that joined it
    // is appended, in ascending order. The list holds 32 entries at most; when it is full
    // before an append, the last entry that repeats an earlier pitch class makes room, so no
    // new note is lost and the list never grows past its capacity (at most 12 pitch classes
    // are distinct, so such an entry always exists). The randomise flag is left alone.
    static void setNotes (BWNoteProgression& p, std::bitset<12> newNotes) noexcept
    {
        p.notes = newNotes;

        auto& list = p.progression;
        auto isOutside = [&newNotes] (int pc) { return pc < 0 || pc > 11 || ! newNotes.test (static_cast<std::size_t> (pc)); };
        list.erase (std::remove_if (list.begin(), list.end(), isOutside), list.end());

        for (int pc = 0; pc < 12; ++pc)
        {
            if (! newNotes.test (static_cast<std::size_t> (pc)) || std::find (list.begin(), list.end(), pc) != list.end())
                continue;

            if (list.size() == list.capacity())
            {
                for (auto i = list.size(); i-- > 1;)
                {
                    if (std::find (list.begin(), list.begin() + static_cast<std::ptrdiff_t> (i), list[i]) != list.begin() + static_cast<std::ptrdiff_t> (i))
                    {
                        list.erase (list.begin() + static_cast<std::ptrdiff_t> (i));
                        break;
                    }
                }
            }

            if (list.size() < list.capacity())
                list.push_back (pc);
        }
    }

    bool operator== (const BWNoteProgression& other) const noexcept
    {
        return notes == other.notes && progression == other.progression && randomize == other.randomize;
    }
    bool operator!= (const BWNoteProgression& other) const noexcept { return ! (*this == other); }
};
