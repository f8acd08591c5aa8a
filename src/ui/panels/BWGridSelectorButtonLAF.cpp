/*
 * Draws the preset tiles and places them in a grid. drawButtonBackground paints the tile and its
 * caption together, while drawButtonText does nothing. layoutPresetButtonGrid sets up a 6 × 3
 * juce::Grid and lets it size and place the buttons.
 */
#include "ui/panels/BWGridSelectorButtonLAF.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

BWGridSelectorButtonLAF::BWGridSelectorButtonLAF (int percent, bool alternate)
    : fontPercent (percent),
      alternateColours (alternate)
{
}

void BWGridSelectorButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool, bool shouldDrawButtonAsDown)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // A pressed tile looks exactly like a toggled one.
    const bool on = button.getToggleState() || shouldDrawButtonAsDown;

    if (on)
    {
        g.setColour (alternateColours ? palette[11] : palette[43]);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.155f * h);

        // The outline's rectangle first grows by t = 4 % of h on each side, then shrinks by 5 % of
        // the grown height. For h = 50: t is 2, h2 is 54, the net inset is 0.7 px, the corner 5.4
        // and the stroke 1.62.
        const auto t = 0.04f * h, h2 = h + 2.0f * t;
        g.setGradientFill (juce::ColourGradient (palette[46], -t, 0.0f, palette[45], w + t, 0.0f, false));
        g.drawRoundedRectangle (juce::Rectangle<float> (-t, -t, w + 2.0f * t, h2).reduced (0.05f * h2),
                                0.1f * h2, 0.03f * h2);
    }
    else
    {
        g.setColour (alternateColours ? palette[43] : palette[4]);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.155f * h);
    }

    g.setColour (on ? palette[32] : palette[33]);
    // Caption height is fontPercent % of the tile's height: 40 on a 50 px tile gives 20.
    g.setFont (BWAssets::getBoldFont ((float) fontPercent * h / 100.0f));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

void layoutPresetButtonGrid (std::array<juce::TextButton, 18>& buttons, juce::Rectangle<int> area, float gap,
                             const std::function<juce::Point<int> (int)>& cellOf)
{
    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    for (int r = 0; r < 6; ++r)
        grid.templateRows.add (Track (juce::Grid::Fr (1)));
    for (int c = 0; c < 3; ++c)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));
    grid.rowGap = grid.columnGap = juce::Grid::Px (gap);
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignItems = juce::Grid::AlignItems::stretch;

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto cell = cellOf ((int) i);
        // withArea takes (row, column), hence cell.y first; grid lines are 1-based.
        grid.items.add (juce::GridItem (buttons[i]).withArea (cell.y, cell.x));
    }

    grid.performLayout (area);
}
