#include "ui/library/BWPresetList.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWPresetList::BWPresetList (BWManager& m)
    : manager (m)
{
}

BWPresetList::~BWPresetList() = default;

void BWPresetList::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWPresetList", palette[54]);
}
