/*
 * The edits work on a copy of the learn table: readFrom fills it from the manager's rows and
 * reverse tables, and the edit functions change rows and entries together through clearEntryOf and
 * tableOf. The result is handed back whole. An entry is removed only while it still names the row
 * being changed, so one row's edit never clears another row's claim.
 */
#include "engine/BWMidiLearnEdits.h"

namespace
{
constexpr std::uint8_t none = BWMidiManager::noTarget;

bool validRow (int row) noexcept { return row >= 0 && row < BWMidiManager::numTargets; }

bool validKind (std::uint8_t kind) noexcept
{
    return kind == BWMidiManager::kindController || kind == BWMidiManager::kindNote;
}

std::array<std::uint8_t, 128>& tableOf (BWMidiLearnTable& table, std::uint8_t kind) noexcept
{
    return kind == BWMidiManager::kindNote ? table.noteTargets : table.controllerTargets;
}

// Clears the reverse entry of an enabled row. A restored row may be enabled without a number
// (255), which has no entry: it is never used as an index.
void clearEntryOf (BWMidiLearnTable& table, int row) noexcept
{
    const auto& m = table.rows[(size_t) row];

    if (m.enabled != 1 || m.number > 127 || ! validKind (m.kind))
        return;

    auto& entries = tableOf (table, m.kind);

    if (entries[m.number] == (std::uint8_t) row)
        entries[m.number] = none;
}
} // namespace

BWMidiLearnTable::BWMidiLearnTable()
{
    controllerTargets.fill (none);
    noteTargets.fill (none);
}

BWMidiLearnTable BWMidiLearnTable::readFrom (const BWMidiManager& manager)
{
    BWMidiLearnTable table;

    for (int i = 0; i < BWMidiManager::numTargets; ++i)
        table.rows[(size_t) i] = manager.getMapping (i);

    for (int n = 0; n < 128; ++n)
    {
        table.controllerTargets[(size_t) n] = manager.getControllerTarget (n);
        table.noteTargets[(size_t) n] = manager.getNoteTarget (n);
    }

    return table;
}

namespace BWMidiLearnEdits
{
void chooseNumber (BWMidiLearnTable& table, int row, std::uint8_t kind, int number)
{
    if (! validRow (row) || ! validKind (kind) || ! ((number >= 0 && number <= 127) || number == none))
        return;

    auto& entries = tableOf (table, kind);

    if (number != none)
    {
        // Whoever had the number loses it, this row included; its kind and number stay.
        if (const auto holder = entries[(size_t) number]; validRow (holder))
        {
            table.rows[holder].enabled = 0;
            entries[(size_t) number] = none;
        }
    }

    clearEntryOf (table, row);
    // Number 255 leaves the row disabled with number 255, which clearEntryOf later skips.
    table.rows[(size_t) row] = { std::uint8_t (number != none ? 1 : 0), kind, std::uint8_t (number) };

    if (number != none)
        entries[(size_t) number] = (std::uint8_t) row;
}

void switchKind (BWMidiLearnTable& table, int row, std::uint8_t kind)
{
    if (! validRow (row) || ! validKind (kind))
        return;

    auto& m = table.rows[(size_t) row];

    // A row that was disabled or had no number has nothing to carry over, so it takes the new kind
    // disabled with number 255.
    if (m.enabled != 1 || m.number > 127)
    {
        clearEntryOf (table, row);
        m = { 0, kind, none };
        return;
    }

    const auto number = m.number;
    auto& entries = tableOf (table, kind);
    // Tested before this row's own entry is cleared. An entry that already names this row counts
    // as free, which is the case when the kind does not change.
    const bool free = entries[number] == none || entries[number] == (std::uint8_t) row;

    clearEntryOf (table, row);

    if (free)
    {
        m = { 1, kind, number };
        entries[number] = (std::uint8_t) row;
    }
    else
    {
        m = { 0, kind, none };
    }
}

void reset (BWMidiLearnTable& table)
{
    table.controllerTargets.fill (none);
    table.noteTargets.fill (none);

    for (int i = 0; i < BWMidiManager::numTargets; ++i)
    {
        // Rows 0..41 land on controllers 14..55, so no two rows share a number.
        table.rows[(size_t) i] = { 1, BWMidiManager::kindController, std::uint8_t (14 + i) };
        table.controllerTargets[(size_t) (14 + i)] = (std::uint8_t) i;
    }
}

void clear (BWMidiLearnTable& table)
{
    table.controllerTargets.fill (none);
    table.noteTargets.fill (none);

    for (auto& m : table.rows)
    {
        m.enabled = 0;
        m.kind = BWMidiManager::kindController;
    }
}

} // namespace BWMidiLearnEdits
