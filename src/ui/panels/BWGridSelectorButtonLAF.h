#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The look of the eighteen factory-preset buttons of the note presets and rhythmic presets
// panels: a rounded tile with its caption; a lit (toggled or pressed) tile takes the violet
// gradient outline and a brighter caption. The alternate colours suit a lighter background.
class BWGridSelectorButtonLAF : public juce::LookAndFeel_V4
{
public:
    BWGridSelectorButtonLAF (int fontPercent, bool alternateColours);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // The caption is drawn with the background.
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    int fontPercent;
    bool alternateColours;
};

// Places the eighteen preset buttons of a panel in `area` as a grid of 6 rows × 3 columns of
// equal fractions with `gap` between them; `cellOf` gives button i's (column, row), 1-based.
void layoutPresetButtonGrid (std::array<juce::TextButton, 18>& buttons, juce::Rectangle<int> area, float gap,
                             const std::function<juce::Point<int> (int)>& cellOf);
