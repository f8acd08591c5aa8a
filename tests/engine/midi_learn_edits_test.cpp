/*
 * Tests the plain learn-table edits (reset, clear, switchKind, chooseNumber) against an invariant
 * checker and against a manager. Each table case starts from the defaults, applies one edit and
 * checks the rule. It then compares every row with the defaults patched by the expected changes,
 * and spot-checks named lookup entries. A random run applies thousands of edits to a plain table
 * and mirrors each onto a manager, either through setMappings or through the manager's own reset
 * and clear. After every step the two must match.
 */
#include "engine/BWMidiLearnEdits.h"

#include "FakeMidi.h"

#include <gtest/gtest.h>

#include <random>
#include <functional>
#include <vector>

namespace midi_learn_edits_test
{

// The learn-table edits of the settings as plain functions, and the manager driven by them.

namespace
{
using Mapping = BWMidiManager::Mapping;
constexpr std::uint8_t cc = BWMidiManager::kindController;
constexpr std::uint8_t note = BWMidiManager::kindNote;
// Used both as a row's number when none is chosen and as the value of an empty entry in either
// lookup table.
constexpr int none = 255;

// Each call builds a fresh default table, so no case sees another case's edits.
BWMidiLearnTable defaults()
{
    BWMidiLearnTable t;
    BWMidiLearnEdits::reset (t);
    return t;
}

// Each number on at most one enabled row per kind, each enabled row's entry pointing at it,
// every other entry empty.
::testing::AssertionResult keepsTheRule (const BWMidiLearnTable& t)
{
    // Rebuilds both lookup tables from the rows alone, then compares them entry by entry. A row
    // counts only when enabled is exactly 1 and its number is at most 127, so disabled rows and
    // rows holding 255 must leave no entry anywhere.
    std::array<int, 128> expectedCc, expectedNote;
    expectedCc.fill (none);
    expectedNote.fill (none);

    for (int row = 0; row < BWMidiManager::numTargets; ++row)
    {
        const auto m = t.rows[(size_t) row];
        if (m.enabled != 1 || m.number > 127)
            continue;
        // Any kind other than note is checked against the controller table.
        auto& expected = m.kind == note ? expectedNote : expectedCc;
        // A second enabled row with the same kind and number fails at once, naming both rows.
        if (expected[m.number] != none)
            return ::testing::AssertionFailure() << "number " << int (m.number) << " on rows " << expected[m.number]
                                                 << " and " << row;
        expected[m.number] = row;
    }

    for (int n = 0; n < 128; ++n)
    {
        if (t.controllerTargets[(size_t) n] != expectedCc[(size_t) n])
            return ::testing::AssertionFailure() << "controller entry " << n << " is " << int (t.controllerTargets[(size_t) n])
                                                 << ", not " << expectedCc[(size_t) n];
        if (t.noteTargets[(size_t) n] != expectedNote[(size_t) n])
            return ::testing::AssertionFailure() << "note entry " << n << " is " << int (t.noteTargets[(size_t) n])
                                                 << ", not " << expectedNote[(size_t) n];
    }

    return ::testing::AssertionSuccess();
}

// The manager runs on fake devices, so no system MIDI is touched.
std::unique_ptr<BWMidiManager> makeManager()
{
    return std::make_unique<BWMidiManager> (
        std::make_unique<testsupport::FakeDevices> (std::make_shared<testsupport::FakeMidiSystem>()));
}
} // namespace

TEST (MidiLearnEdits, EachEditFromTheDefaultsChangesWhatItShouldAndNothingElse)
{
    // changedRows lists only rows that differ from the baseline; the entry lists are spot checks,
    // each pair a number and the row its entry must hold.
    struct Case
    {
        const char* name;
        std::function<void (BWMidiLearnTable&)> edit;
        std::vector<std::pair<int, Mapping>> changedRows;
        std::vector<std::pair<int, int>> controllerEntries, noteEntries; // number, row (255: empty)
        bool rowsOtherwiseCleared = false; // the other rows as Clear leaves them, else the defaults
    };

    // Defaults put row r on controller 14 + r, which gives the numbers below: row 3 holds 17, row
    // 5 holds 19, row 6 holds 20, row 12 holds 26, row 30 holds 44. A row that loses its number to
    // another row stays on it but is disabled.
    const std::vector<Case> cases {
        { "CC20 for row 3 takes it from row 6",
          [] (auto& t) { BWMidiLearnEdits::chooseNumber (t, 3, cc, 20); },
          { { 3, { 1, cc, 20 } }, { 6, { 0, cc, 20 } } },
          { { 20, 3 }, { 17, none } }, {} },
        { "- frees a mapped row and its entry",
          [] (auto& t) { BWMidiLearnEdits::chooseNumber (t, 5, cc, none); },
          { { 5, { 0, cc, none } } },
          { { 19, none } }, {} },
        { "a row's own number changes nothing",
          [] (auto& t) { BWMidiLearnEdits::chooseNumber (t, 7, cc, 21); },
          {}, { { 21, 7 } }, {} },
        { "a note for a controller row moves it to the note table",
          [] (auto& t) { BWMidiLearnEdits::chooseNumber (t, 12, note, 60); },
          { { 12, { 1, note, 60 } } },
          { { 26, none } }, { { 60, 12 } } },
        { "row 10 switched to KEY keeps 24 as a note",
          [] (auto& t) { BWMidiLearnEdits::switchKind (t, 10, note); },
          { { 10, { 1, note, 24 } } },
          { { 24, none } }, { { 24, 10 } } },
        { "a switch onto a taken note frees this row and leaves the other",
          [] (auto& t) {
              BWMidiLearnEdits::chooseNumber (t, 30, note, 25); // row 11 is on controller 25
              // Note 25 is now held by row 30, so row 11 ends disabled with no number, row 30
              // keeps its entry, and controllers 25 and 44 are both freed.
              BWMidiLearnEdits::switchKind (t, 11, note);
          },
          { { 30, { 1, note, 25 } }, { 11, { 0, note, none } } },
          { { 25, none }, { 44, none } }, { { 25, 30 } } },
        { "clear disables every row and keeps its number",
          [] (auto& t) { BWMidiLearnEdits::clear (t); },
          {}, { { 14, none }, { 55, none } }, {}, true },
        { "switching a cleared row drops its number",
          [] (auto& t) {
              BWMidiLearnEdits::clear (t);
              // After clear no row is enabled, so the switch keeps no number and row 20 ends as
              // {0, note, 255}.
              BWMidiLearnEdits::switchKind (t, 20, note);
          },
          { { 20, { 0, note, none } } }, { { 34, none } }, {}, true },
        { "rows, kinds and numbers out of range change nothing",
          [] (auto& t) {
              // Each call is out of range in one way: row 42 is past the last row, -1 is negative,
              // kinds 7 and 9 are neither kind, and 128 is above 127. Controller 17 must still
              // point at row 3.
              BWMidiLearnEdits::chooseNumber (t, 42, cc, 3);
              BWMidiLearnEdits::chooseNumber (t, -1, cc, 3);
              BWMidiLearnEdits::chooseNumber (t, 3, 7, 3);
              BWMidiLearnEdits::chooseNumber (t, 3, cc, 128);
              BWMidiLearnEdits::switchKind (t, 42, note);
              BWMidiLearnEdits::switchKind (t, 3, 9);
          },
          {}, { { 3, none }, { 17, 3 } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto t = defaults();
        c.edit (t);
        EXPECT_TRUE (keepsTheRule (t));

        // Rows not listed in changedRows must equal the defaults, or the defaults after clear.
        auto expected = defaults();
        if (c.rowsOtherwiseCleared)
            BWMidiLearnEdits::clear (expected);
        for (const auto& [row, m] : c.changedRows)
            expected.rows[(size_t) row] = m;
        // The whole rows array is compared, so any stray change to an unlisted row fails.
        EXPECT_EQ (t.rows, expected.rows);

        for (const auto& [number, row] : c.controllerEntries)
            EXPECT_EQ (t.controllerTargets[(size_t) number], row) << "controller " << number;
        for (const auto& [number, row] : c.noteEntries)
            EXPECT_EQ (t.noteTargets[(size_t) number], row) << "note " << number;
    }
}

TEST (MidiLearnEdits, AnEnabledRowWithoutANumberIsNeverUsedAsAnIndex)
{
    // A restored state may hold mapped="1" trigger="255".
    auto t = defaults();
    // Freeing row 4's number first empties controller 19's entry. Writing the row directly
    // afterwards then gives a table that still keeps the rule but has an enabled row with number
    // 255.
    BWMidiLearnEdits::chooseNumber (t, 4, cc, none);
    t.rows[4] = { 1, cc, none };
    const auto entries = t.controllerTargets;

    auto switched = t;
    // switchKind must not index with 255: the row ends disabled with no number, and no controller
    // entry changes.
    BWMidiLearnEdits::switchKind (switched, 4, note);
    EXPECT_EQ (switched.rows[4], (Mapping { 0, note, none }));
    EXPECT_EQ (switched.controllerTargets, entries);

    auto chosen = t;
    // Choosing a real number enables row 4 on controller 99 and fills that entry.
    BWMidiLearnEdits::chooseNumber (chosen, 4, cc, 99);
    EXPECT_EQ (chosen.rows[4], (Mapping { 1, cc, 99 }));
    EXPECT_EQ (chosen.controllerTargets[99], 4);
    EXPECT_TRUE (keepsTheRule (chosen));
}

TEST (MidiLearnEdits, ResetIsWhatANewManagerHoldsAndBringsBackTheVoiceChannels)
{
    auto manager = makeManager();
    EXPECT_EQ (BWMidiLearnTable::readFrom (*manager), defaults());

    // After a clear, a note mapping and a changed voice channel, reset must bring back the default
    // table and set every voice channel to 1. The input channel set to 5 is expected to stay.
    manager->clearMappings();
    manager->setMapping (3, { 1, note, 60 });
    manager->setVoiceChannel (2, 9);
    manager->setInputChannel (5);
    manager->resetMappings();

    EXPECT_EQ (BWMidiLearnTable::readFrom (*manager), defaults());
    for (int v = 0; v < BWMidiManager::numVoices; ++v)
        EXPECT_EQ (manager->getVoiceChannel (v), 1) << v;
    EXPECT_EQ (manager->getInputChannel(), 5);
}

// Thousands of random edits of every kind: the plain table keeps its rule at every step, and a
// manager that has each edited table installed, or resets or clears its own, holds the same.
TEST (MidiLearnEdits, ARandomRunKeepsTheRuleAndTheManagerInStep)
{
    auto manager = makeManager();
    // The table starts as the manager's own, so both begin identical.
    auto table = BWMidiLearnTable::readFrom (*manager);
    // A fixed seed makes a failing step reproducible.
    std::mt19937 random (20261213);

    for (int step = 0; step < 6000; ++step)
    {
        // what 0–1 resets (2%), 2–3 clears (2%), 4–39 switches kind (36%), and 40–99 chooses a
        // number (60%).
        const int what = (int) (random() % 100);
        const int row = (int) (random() % 42);
        const auto kind = (std::uint8_t) (random() % 2);
        // About one draw in eight asks for 255, and then the second random() call is skipped. The
        // draw sequence depends on that outcome but stays fixed for the seed.
        const int number = random() % 8 == 0 ? none : (int) (random() % 128);

        if (what < 2)
        {
            BWMidiLearnEdits::reset (table);
            manager->resetMappings();
        }
        else if (what < 4)
        {
            BWMidiLearnEdits::clear (table);
            manager->clearMappings();
        }
        else
        {
            if (what < 40)
                BWMidiLearnEdits::switchKind (table, row, kind);
            else
                BWMidiLearnEdits::chooseNumber (table, row, kind, number);
            // Every other edit is made on the plain table first and then installed into the
            // manager as a whole.
            manager->setMappings (table);
        }

        // ASSERT stops at the first failure, so the reported step is the edit that broke the rule
        // or the match.
        ASSERT_TRUE (keepsTheRule (table)) << "step " << step;
        ASSERT_EQ (BWMidiLearnTable::readFrom (*manager), table) << "step " << step;
    }
}
} // namespace midi_learn_edits_test
