#include "ui/panels/BWRecognizerPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWRecognizerPanel::BWRecognizerPanel (BWManager& m)
    : manager (m)
{
}

BWRecognizerPanel::~BWRecognizerPanel() = default;

void BWRecognizerPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWRecognizerPanel", palette[52]);
}

void BWRecognizerPanel::clearResults()
{
    showingResults = false;
    repaint();
}
