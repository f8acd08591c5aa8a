#include "ui/shell/BWHeaderPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWHeaderPanel::BWHeaderPanel (BWManager& m, BWPresetList* list)
    : manager (m),
      presetBar (m, list)
{
    addAndMakeVisible (presetBar);
}

BWHeaderPanel::~BWHeaderPanel() = default;

void BWHeaderPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette[29]);

    // The name goes left of the preset bar, which takes the middle third.
    auto area = getLocalBounds().removeFromLeft (getWidth() / 3).reduced (4);
    if (area.isEmpty())
        return;
    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (juce::jlimit (8.0f, 22.0f, (float) getHeight() * 0.35f)));
    g.drawFittedText ("BWHeaderPanel", area, juce::Justification::centred, 1);
}

void BWHeaderPanel::resized()
{
    presetBar.setBounds (getLocalBounds().withTrimmedLeft (getWidth() / 3).withWidth (getWidth() / 3).reduced (0, getHeight() / 6));
}
