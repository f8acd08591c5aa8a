/*
 * Computes the onsets the robot and human chord lists play together, and serves the user's
 * rhythmic presets to the panel's list box. Row counts and row components are read from a fresh
 * copy of the store's list each time, so they follow the store's changes. A click selects preset
 * numBuiltInRhythmicPresets + row and has the dice rebuild from it. A deletion first shifts the
 * selected index, then has the store remove the preset and save.
 */
#include "plugin/BWRhythmicPresetsModel.h"

#include "plugin/BWManager.h"
#include "plugin/BWPresetsManager.h"

#include <iterator>

// Example: robot chord 0..4 and human chord 2..6 give boundaries {0,2,4,6} and covered steps 0..5,
// hence onsets (0,2), (2,2), (4,2); 6 is covered by no chord and starts nothing.
std::set<BWRhythmicPreset::Step> collectRhythmicOnsets (const BWChordList& robot, const BWChordList& human)
{
    std::set<std::uint8_t> boundaries, covered;
    std::uint8_t maximumEnd = 0;

    for (const auto* list : { &robot, &human })
        for (const auto& chord : *list)
            BWPresetsManager::collectChordSteps (boundaries, covered, maximumEnd, chord);

    std::set<BWRhythmicPreset::Step> onsets;
    for (auto it = boundaries.begin(); it != boundaries.end(); ++it)
    {
        const auto b = *it;
        if (covered.count (b) == 0)
            continue;

        // The last boundary has no successor and runs to the furthest chord end.
        const auto next = std::next (it) != boundaries.end() ? *std::next (it) : maximumEnd;
        const auto length = (std::uint8_t) (next - b);
        if (b >= maxSequenceChords || length > maxSequenceChords)
            continue;

        onsets.insert ({ b, length });
    }
    return onsets;
}

//==============================================================================
std::atomic<int> BWRhythmicPresetsModel::liveInstances { 0 };

BWRhythmicPresetsModel::BWRhythmicPresetsModel (BWManager& owner, BWPresetsManager& presets)
    : manager (owner),
      store (presets)
{
    ++liveInstances;
}

BWRhythmicPresetsModel::~BWRhythmicPresetsModel()
{
    --liveInstances;
}

int BWRhythmicPresetsModel::getNumRows()
{
    return (int) store.copyUserPresets().size();
}

void BWRhythmicPresetsModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

juce::Component* BWRhythmicPresetsModel::refreshComponentForRow (int rowNumber, bool isRowSelected,
                                                                 juce::Component* existing)
{
    const auto presets = store.copyUserPresets();

    // A row past the list gets no component, and any reused one is freed.
    if (! juce::isPositiveAndBelow (rowNumber, (int) presets.size()))
    {
        delete existing;
        return nullptr;
    }

    auto* item = dynamic_cast<BWPadItem*> (existing);
    if (item == nullptr)
    {
        delete existing;
        item = new BWPadItem();
    }

    // The list box hands back components it already built, so the model registers only once per
    // item.
    if (! item->hasListener (this))
        item->addListener (this);

    item->presetName = presets[(size_t) rowNumber].name;
    item->row = rowNumber;
    item->selected = isRowSelected;
    item->repaint();
    return item;
}

void BWRhythmicPresetsModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (juce::isPositiveAndBelow (row, getNumRows()))
        applyPreset (numBuiltInRhythmicPresets + row);
}

void BWRhythmicPresetsModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The click before has applied the preset already.
    if (juce::isPositiveAndBelow (row, getNumRows()))
        manager.rhythmicPresetsVisible.set (false, BWWriteFlags::notify);
}

void BWRhythmicPresetsModel::removeClicked (BWPadItem* item)
{
    // The row is read before the list changes: the store's refresh may destroy the item.
    if (item != nullptr)
        deletePreset (item->row);
}

void BWRhythmicPresetsModel::applyPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, numBuiltInRhythmicPresets + getNumRows()))
        return;

    auto& selected = manager.sequencer.rhythmicPreset;
    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    // Writing only on a change keeps a repeated click from notifying again.
    if (selected.get() != index)
        selected.set (index, BWWriteFlags::notify);
    // Inside the same transaction, so the rebuilt robot list is one undo step.
    manager.dice.applyRhythmicPreset (true);
}

void BWRhythmicPresetsModel::deletePreset (int row)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    auto& selected = manager.sequencer.rhythmicPreset;
    const auto current = selected.get();
    const auto deleted = numBuiltInRhythmicPresets + row;

    // Example: deleting user row 1 while numBuiltInRhythmicPresets + 3 is selected selects
    // numBuiltInRhythmicPresets + 2, the same preset's new number.
    if (current == deleted)
        selected.set (0, BWWriteFlags::notify);
    else if (deleted < current)
        selected.set (current - 1, BWWriteFlags::notify);

    store.removePreset (row);
}

int BWRhythmicPresetsModel::getNumLiveInstances() noexcept
{
    return liveInstances.load();
}
