#include "ui/chord_editor/BWChordEditorPanel.h"

#include "ui/shell/BWPlaceholderPaint.h"

BWChordEditorPanel::BWChordEditorPanel (BWManager& m)
    : manager (m)
{
}

BWChordEditorPanel::~BWChordEditorPanel() = default;

std::array<juce::Rectangle<float>, 3> BWChordEditorPanel::getTabAreas() const
{
    // Proportions of a 1000 x 400 panel.
    const float sx = (float) getWidth() / 1000.0f, sy = (float) getHeight() / 400.0f;
    const auto scaled = [sx, sy] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (x * sx, y * sy, w * sx, h * sy); };

    return { scaled (13.0f, 130.0f, 322.0f, 252.0f),
             scaled (336.0f, 130.0f, 322.0f, 252.0f),
             scaled (660.0f, 130.0f, 340.0f, 252.0f) };
}

void BWChordEditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette[4]);

    g.setColour (palette[7]);
    for (const auto& area : getTabAreas())
        g.fillRect (area);

    auto label = getLocalBounds().withHeight (juce::roundToInt ((float) getHeight() * 0.3f)).reduced (4);
    if (label.isEmpty())
        return;
    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (juce::jlimit (8.0f, 22.0f, (float) getHeight() * 0.08f)));
    g.drawFittedText ("BWChordEditorPanel", label, juce::Justification::centred, 1);
}
