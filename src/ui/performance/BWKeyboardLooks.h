#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The keyboard strip's own looks: the row of preset slots, the glide switch and the two drag
// buttons.

// The sixteen slots of a row W x H: each 5.45 % of the width, the first at the left edge, the
// last ending at the right edge, equal gaps between them, the full height.
std::array<juce::Rectangle<int>, 16> computePresetSlotBounds (int width, int height);

// The square a drag button w x h stretches its socket icon into.
juce::Rectangle<float> computeDragButtonIconArea (int width, int height);

// Sixteen preset slot buttons in a row, each drawn as a tab with rounded upper corners: "+" on
// a dark tab when the slot is empty, its number on a lighter one when it holds a preset, the
// accent colour with a glow for the slot of the current preset.
class BWBottomPresetSelector : public juce::Component, public juce::LookAndFeel_V4
{
public:
    static constexpr int numSlots = 16;

    explicit BWBottomPresetSelector (juce::Button::Listener* listener);
    ~BWBottomPresetSelector() override;

    void resized() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    juce::TextButton& slot (int index) { return *slots[(size_t) index]; }

    std::array<std::unique_ptr<juce::TextButton>, numSlots> slots;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWBottomPresetSelector)
};

// The fluid-transition switch: "BEND" and its icon; the track it switches is painted by the
// panel behind it. Its own look.
class BWBendButton : public juce::TextButton, public juce::LookAndFeel_V4
{
public:
    BWBendButton();
    ~BWBendButton() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWBendButton)
};

// "DRAG CHORD" and "DRAG SEQ": a pill with the MIDI-socket icon at its left and the caption
// beside it, veiled while the button or a parent is disabled.
class BWDragButtonLAF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
};
