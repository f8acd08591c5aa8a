#include "plugin/BWRhythmicPresetsModel.h"

#include "plugin/BWPresetsManager.h"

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

void BWRhythmicPresetsModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    const auto presets = store.copyUserPresets();

    if (rowNumber < 0 || rowNumber >= (int) presets.size())
        return;

    g.setColour (juce::Colours::white);
    g.drawText (presets[(std::size_t) rowNumber].name, 0, 0, width, height, juce::Justification::centredLeft, true);
}

int BWRhythmicPresetsModel::getNumLiveInstances() noexcept
{
    return liveInstances.load();
}
