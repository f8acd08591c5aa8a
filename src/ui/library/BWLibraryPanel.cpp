#include "ui/library/BWLibraryPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWLibraryPanel::BWLibraryPanel (BWManager& m)
    : manager (m),
      presetList (m)
{
    addAndMakeVisible (presetList);
    addAndMakeVisible (closeButton);
    addChildComponent (savePresetPanel);
}

BWLibraryPanel::~BWLibraryPanel() = default;

void BWLibraryPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWLibraryPanel", palette[53]);
}

void BWLibraryPanel::resized()
{
    auto area = getLocalBounds();
    const int side = juce::jmax (0, juce::jmin (getWidth(), getHeight()) / 14);
    closeButton.setBounds (getWidth() - side - 4, 4, side, side);

    auto right = area.removeFromRight (area.getWidth() * 2 / 3).reduced (8);
    if (savePresetPanel.isVisible())
        savePresetPanel.setBounds (right.removeFromTop (right.getHeight() / 5));
    presetList.setBounds (right.withTrimmedTop (side + 8));
}

void BWLibraryPanel::refresh (bool keepSelection)
{
    refreshCalls.push_back (keepSelection);
}

void BWLibraryPanel::showSavePresetPanel (bool show)
{
    showSavePresetPanelCalls.push_back (show);
    savePresetPanel.setVisible (show);
    resized();
}
