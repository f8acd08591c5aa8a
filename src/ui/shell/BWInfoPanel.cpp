#include "ui/shell/BWInfoPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWInfoPanel::BWInfoPanel()
{
    addAndMakeVisible (closeButton);
}

BWInfoPanel::~BWInfoPanel() = default;

void BWInfoPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWInfoPanel", palette[2]);
}

void BWInfoPanel::resized()
{
    const int side = juce::jmax (0, juce::jmin (getWidth(), getHeight()) / 12);
    closeButton.setBounds (getWidth() - side - 4, 4, side, side);
}
