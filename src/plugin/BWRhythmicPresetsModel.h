#pragma once

#include "model/BWConstants.h"
#include "model/BWSequencerState.h"
#include "ui/panels/BWPadItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <set>

class BWManager;
class BWPresetsManager;

// The onsets of the rhythm both chord lists play together: every chord of nonzero length
// starts one, and so does every chord end that falls inside another chord; each lasts up to
// the next chord start or end. Sums are 8-bit, as in the chord record. Onsets that a preset
// file could not hold (first step past the 64-step list, length above 64) are left out, so a
// saved preset reads back as it was stored.
std::set<BWRhythmicPreset::Step> collectRhythmicOnsets (const BWChordList& robot, const BWChordList& human);

// The list of the user's rhythmic presets shown by the rhythmic-presets panel, one BWPadItem
// per user preset, and the selection and deletion of rhythmic presets. Owned by the rhythmic
// preset store; message thread only.
class BWRhythmicPresetsModel : public juce::ListBoxModel,
                               public BWPadItem::Listener
{
public:
    BWRhythmicPresetsModel (BWManager& manager, BWPresetsManager& store);
    ~BWRhythmicPresetsModel() override;

    int getNumRows() override;
    // Rows paint themselves.
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void removeClicked (BWPadItem* item) override;

    // Selects rhythmic preset `index` (0..17 built in, 18 + k user preset k) and rebuilds the
    // robot list from it, as one undo step; the index itself is not undone. An index that
    // names no preset does nothing.
    void applyPreset (int index);
    // Deletes user preset `row` and keeps the selection on the same preset (the random one
    // when the selected preset goes). The robot list is left as it is.
    void deletePreset (int row);

    // Models alive in this process; lets tests check the store's ownership.
    static int getNumLiveInstances() noexcept;

    BWManager& manager;
    BWPresetsManager& store;

private:
    static std::atomic<int> liveInstances;

    JUCE_DECLARE_NON_COPYABLE (BWRhythmicPresetsModel)
};
