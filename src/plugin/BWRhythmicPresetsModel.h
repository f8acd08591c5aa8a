#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class BWManager;
class BWPresetsManager;

// The list of the user's rhythmic presets shown by the rhythmic-presets panel: one row per
// user preset, showing its name. Owned by the rhythmic preset store.
class BWRhythmicPresetsModel : public juce::ListBoxModel
{
public:
    BWRhythmicPresetsModel (BWManager& manager, BWPresetsManager& store);
    ~BWRhythmicPresetsModel() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    // Models alive in this process; lets tests check the store's ownership.
    static int getNumLiveInstances() noexcept;

    BWManager& manager;
    BWPresetsManager& store;

private:
    static std::atomic<int> liveInstances;

    JUCE_DECLARE_NON_COPYABLE (BWRhythmicPresetsModel)
};
