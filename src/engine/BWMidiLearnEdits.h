#pragma once

#include "engine/BWMidiManager.h"

#include <array>
#include <cstdint>

// The MIDI-learn table as plain data (the 42 rows and both reverse tables) and the edits the
// settings make to it. Each edit keeps the table's rule: an enabled row with a number 0..127
// is the entry of its kind's reverse table at that number, every other entry is 255, and a
// number belongs to at most one row per kind. The functions have no view and no manager, so
// the rule can be checked on them directly; the panel then installs the edited table whole.
struct BWMidiLearnTable
{
    using Mapping = BWMidiManager::Mapping;

    std::array<Mapping, BWMidiManager::numTargets> rows {};
    std::array<std::uint8_t, 128> controllerTargets {};
    std::array<std::uint8_t, 128> noteTargets {};

    BWMidiLearnTable();

    // The manager's rows and tables as they stand (message thread).
    static BWMidiLearnTable readFrom (const BWMidiManager& manager);

    bool operator== (const BWMidiLearnTable& other) const noexcept
    {
        return rows == other.rows && controllerTargets == other.controllerTargets && noteTargets == other.noteTargets;
    }
    bool operator!= (const BWMidiLearnTable& other) const noexcept { return ! operator== (other); }
};

namespace BWMidiLearnEdits
{
// `number` 0..127 gives the row that number of `kind`, taking it from whichever row had it;
// 255 frees the row. Out-of-range rows, kinds and numbers change nothing.
void chooseNumber (BWMidiLearnTable& table, int row, std::uint8_t kind, int number);

// Moves the row to `kind`, keeping its number when that number is free in the new kind and
// freeing the row otherwise; never takes a number from another row.
void switchKind (BWMidiLearnTable& table, int row, std::uint8_t kind);

// The default table: row i on controller 14 + i.
void reset (BWMidiLearnTable& table);

// Every row disabled and on controllers, its number kept; both reverse tables empty.
void clear (BWMidiLearnTable& table);

} // namespace BWMidiLearnEdits
