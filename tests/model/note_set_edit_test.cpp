#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <string>
#include <initializer_list>
#include <vector>

#include "model/BWNoteProgression.h"

namespace note_set_edit_test
{

// Changing the note set of a progression: what leaves the set leaves the list, what joins it
// is appended, and a full list makes room from its repeats instead of overflowing.

namespace
{
std::bitset<12> setOf (std::initializer_list<int> pitchClasses)
{
    std::bitset<12> s;
    for (auto pc : pitchClasses)
        s.set (static_cast<std::size_t> (pc));
    return s;
}

std::vector<int> alternating (int a, int b, int count)
{
    std::vector<int> list;
    for (int i = 0; i < count; ++i)
        list.push_back (i % 2 == 0 ? a : b);
    return list;
}

struct SetNotesCase
{
    const char* what;
    std::vector<int> before;
    std::bitset<12> notesBefore;
    std::bitset<12> newNotes;
    std::vector<int> after;
};

std::vector<int> fullListAfterAppends()
{
    // 0, 7 alternating to 32 entries; appending 2, 4 and 9 drops the last three repeats.
    auto expected = alternating (0, 7, 29);
    expected.insert (expected.end(), { 2, 4, 9 });
    return expected;
}

const SetNotesCase setNotesCases[] = {
    { "a note leaves and one joins", { 0, 5, 7 }, setOf ({ 0, 5, 7 }), setOf ({ 0, 4, 7 }), { 0, 7, 4 } },
    { "order and repeats of kept notes stay", { 7, 0, 7 }, setOf ({ 0, 5, 7 }), setOf ({ 0, 7 }), { 7, 0, 7 } },
    { "the empty set empties the list", { 7, 0, 7, 5 }, setOf ({ 0, 5, 7 }), {}, {} },
    { "the same set changes nothing", { 7, 0, 7, 5 }, setOf ({ 0, 5, 7 }), setOf ({ 0, 5, 7 }), { 7, 0, 7, 5 } },
    { "entries outside the old set are removed too", { 3, 0, 11 }, setOf ({ 0 }), setOf ({ 0, 2 }), { 0, 2 } },
    { "joining notes are appended ascending", { 9 }, setOf ({ 9 }), setOf ({ 11, 9, 1 }), { 9, 1, 11 } },
    { "a full list of repeats makes room", alternating (0, 7, 32), setOf ({ 0, 7 }), setOf ({ 0, 7, 2, 4, 9 }), fullListAfterAppends() },
};

class SetNotes : public ::testing::TestWithParam<SetNotesCase>
{
};

TEST_P (SetNotes, KeepsTheListInTheSetAndWithinItsCapacity)
{
    const auto& c = GetParam();
    for (const bool randomize : { false, true })
    {
        BWNoteProgression p;
        p.notes = c.notesBefore;
        p.progression.assign (c.before.begin(), c.before.end());
        p.randomize = randomize;

        BWNoteProgression::setNotes (p, c.newNotes);

        EXPECT_EQ (std::vector<int> (p.progression.begin(), p.progression.end()), c.after);
        EXPECT_EQ (p.notes, c.newNotes);
        EXPECT_EQ (p.randomize, randomize);
        for (auto pc : p.progression)
            EXPECT_TRUE (c.newNotes.test (static_cast<std::size_t> (pc))) << pc;
    }
}

INSTANTIATE_TEST_SUITE_P (NoteProgression, SetNotes, ::testing::ValuesIn (setNotesCases),
                          [] (const auto& testInfo)
                          {
                              std::string name;
                              for (const char* c = testInfo.param.what; *c != 0; ++c)
                                  name += std::isalnum ((unsigned char) *c) ? *c : '_';
                              return name;
                          });

TEST (NoteProgression, SetNotesFillsAFullListWithEveryNewNoteWhateverTheRepeats)
{
    // Worst case: 32 entries of one pitch class, then all twelve at once. Every pitch class
    // must end up present, the list stays at its capacity, and nothing throws.
    BWNoteProgression p;
    p.notes = setOf ({ 5 });
    p.progression.assign (32, 5);

    ASSERT_NO_THROW (BWNoteProgression::setNotes (p, std::bitset<12>().set()));

    ASSERT_EQ (p.progression.size(), 32u);
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_NE (std::find (p.progression.begin(), p.progression.end(), pc), p.progression.end()) << pc;
    // The repeats that made room came off the end: the first 21 entries are the old ones.
    EXPECT_TRUE (std::all_of (p.progression.begin(), p.progression.begin() + 21, [] (int pc) { return pc == 5; }));
}
} // namespace
} // namespace note_set_edit_test
