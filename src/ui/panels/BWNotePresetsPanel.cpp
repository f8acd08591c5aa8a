#include "ui/panels/BWNotePresetsPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWNotePresetsPanel::BWNotePresetsPanel (BWManager& m)
    : manager (m)
{
}

BWNotePresetsPanel::~BWNotePresetsPanel() = default;

void BWNotePresetsPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWNotePresetsPanel", palette[12]);
}
