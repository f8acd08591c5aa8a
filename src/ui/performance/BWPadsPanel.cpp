#include "ui/performance/BWPadsPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWPadsPanel::BWPadsPanel (BWManager& m)
    : manager (m)
{
}

BWPadsPanel::~BWPadsPanel() = default;

void BWPadsPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWPadsPanel", palette[8]);
}
