#include "ui/panels/BWSettingsPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWSettingsPanel::BWSettingsPanel (BWManager& m)
    : manager (m)
{
    addAndMakeVisible (closeButton);
}

BWSettingsPanel::~BWSettingsPanel() = default;

void BWSettingsPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWSettingsPanel", palette[50]);
}

void BWSettingsPanel::resized()
{
    const int side = juce::jmax (0, juce::jmin (getWidth(), getHeight()) / 12);
    closeButton.setBounds (getWidth() - side - 4, 4, side, side);
}
