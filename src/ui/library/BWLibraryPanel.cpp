#include "ui/library/BWLibraryPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"
#include "plugin/BWManager.h"

BWLibraryPanel::BWLibraryPanel (BWManager& m)
    : manager (m),
      presetList (m)
{
    addAndMakeVisible (presetList);
    addAndMakeVisible (closeButton);
    addChildComponent (savePresetPanel);
    savePresetPanel.closeButton.onClick = [this] {
        savePresetPanel.setVisible (false);
        resized();
    };
}

BWLibraryPanel::~BWLibraryPanel() = default;

void BWLibraryPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWLibraryPanel", palette[53]);
}

void BWLibraryPanel::resized()
{
    const int side = juce::jmax (0, juce::jmin (getWidth(), getHeight()) / 14);
    closeButton.setBounds (getWidth() - side - 4, 4, side, side);

    // The list sits where the finished panel will put it: right of the categories, below
    // the search bar.
    const float W = (float) getWidth(), H = (float) getHeight();
    const float T = 0.10f * H, C = 0.37f * W, d = 0.0015f * W;
    auto column = juce::Rectangle<float> (C + 2.0f * d, T, W - C - 2.0f * d, H - T);
    presetList.rowUnit = (int) column.getHeight();

    // The form, when shown, takes the top of the column and the list the rest.
    if (savePresetPanel.isVisible())
        savePresetPanel.setBounds (column.removeFromTop (0.21f * H).toNearestInt());

    presetList.setBounds (column.toNearestInt());
}

void BWLibraryPanel::refresh (bool keepSelection)
{
    refreshCalls.push_back (keepSelection);
    presetList.refresh (keepSelection);
}

void BWLibraryPanel::showSavePresetPanel (bool show)
{
    showSavePresetPanelCalls.push_back (show);

    if (show)
    {
        // A new preset lands among the user presets: show that view before the form, so the
        // saved row appears where the musician is looking.
        auto& presets = manager.presetManager;
        presets.category = 2;
        presets.packIndex = -1;
        presets.selectionChanged.emit();
        savePresetPanel.fillFromCurrentPreset();
    }

    savePresetPanel.setVisible (show);
    resized();
}
