#include "ui/panels/BWRhythmicPresetsPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWRhythmicPresetsPanel::BWRhythmicPresetsPanel (BWManager& m)
    : manager (m)
{
}

BWRhythmicPresetsPanel::~BWRhythmicPresetsPanel() = default;

void BWRhythmicPresetsPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWRhythmicPresetsPanel", palette[20]);
}
