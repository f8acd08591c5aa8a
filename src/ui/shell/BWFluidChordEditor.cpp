#include "ui/shell/BWFluidChordEditor.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWFluidChordEditor::BWFluidChordEditor()
{
    bendRangeSlider.setRange (12.0, 48.0, 12.0);
    bendRangeSlider.setValue (48.0, juce::dontSendNotification);
    durationSlider.setRange (0.0, 1.0, 0.01);
    durationSlider.setValue (0.1, juce::dontSendNotification);
    addAndMakeVisible (bendRangeSlider);
    addAndMakeVisible (durationSlider);
}

BWFluidChordEditor::~BWFluidChordEditor() = default;

void BWFluidChordEditor::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "BWFluidChordEditor", palette[9]);
}

void BWFluidChordEditor::resized()
{
    auto area = getLocalBounds();
    bendRangeSlider.setBounds (area.removeFromTop (area.getHeight() / 2));
    durationSlider.setBounds (area);
}
