#include "ui/performance/BWKeyboardPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWKeyboardPanel::BWKeyboardPanel (BWManager& m)
    : manager (m)
{
}

BWKeyboardPanel::~BWKeyboardPanel() = default;

void BWKeyboardPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWKeyboardPanel", palette[3]);
}
