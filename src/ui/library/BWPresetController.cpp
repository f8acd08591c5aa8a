#include "ui/library/BWPresetController.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWPresetController::BWPresetController (BWManager& m, BWPresetList* l)
    : manager (m),
      list (l)
{
    presetButton.setClickingTogglesState (true);
    addAndMakeVisible (presetButton);
    addAndMakeVisible (saveButton);
}

BWPresetController::~BWPresetController() = default;

void BWPresetController::paint (juce::Graphics& g)
{
    g.fillAll (palette[55]);
}

void BWPresetController::resized()
{
    auto area = getLocalBounds().reduced (2);
    saveButton.setBounds (area.removeFromRight (area.getWidth() / 4));
    presetButton.setBounds (area);
}
