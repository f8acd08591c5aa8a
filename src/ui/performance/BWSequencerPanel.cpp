#include "ui/performance/BWSequencerPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWSequencerPanel::BWSequencerPanel (BWManager& m)
    : manager (m)
{
}

BWSequencerPanel::~BWSequencerPanel() = default;

void BWSequencerPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWSequencerPanel", palette[6]);
}
