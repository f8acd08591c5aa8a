// Built against a renderer that drops every Nth note-off it sends (TUNEHIVE_DROP_NOTE_OFF_EVERY):
// the soak must fail at the very block where the first one went missing. A soak that only
// fails once lost notes pile up, or once one outlasts the last all-notes-off, would let a
// hung note reach a musician.

#include "PluginTestHelpers.h"
#include "SoakInProcess.h"

#include <gtest/gtest.h>

#include <cstdio>

extern long droppingBuildNoteOffsDropped;

TEST (SoakDroppedNoteOff, TheSoakFailsAtTheFirstDroppedNoteOff)
{
    plugintest::ScopedDataHome home;
    constexpr int wanted = 100;
    int scenarios = 0, caught = 0;
    std::string missed;

    // Scenarios in which no note-off was dropped (fewer than N were sent) prove nothing and
    // are not counted. A note-off dropped from an all-notes-off's own stops (a resume, a
    // fluid switch) counts too: the all-notes-off follows at the same sample and would hide
    // it, but a receiver that ignores controller 123, or a recording, keeps the note.
    for (std::uint64_t seed = 1; scenarios < wanted && seed <= 20 * wanted; ++seed)
    {
        int firstDrop = -1;
        droppingBuildNoteOffsDropped = 0;
        const auto result = soaktest::runInProcess (seed, 600, false, nullptr, [&firstDrop] (int block) {
            if (firstDrop < 0 && droppingBuildNoteOffsDropped > 0)
                firstDrop = block;
        });

        if (firstDrop < 0)
        {
            EXPECT_TRUE (result.ok) << "nothing was dropped, yet: " << result.message;
            continue;
        }

        ++scenarios;
        if (! result.ok && result.failedBlock == firstDrop)
            ++caught;
        else
            missed += "\n  seed " + std::to_string (seed) + ": dropped in block " + std::to_string (firstDrop) + ", "
                      + (result.ok ? std::string ("passed") : result.message);
    }

    ASSERT_EQ (scenarios, wanted) << "too few scenarios sent enough note-offs to lose one";
    std::printf ("the first dropped note-off failed the soak at its block in %d of %d scenarios\n", caught, scenarios);
    EXPECT_GE (caught, 95) << "missed:" << missed;
}
