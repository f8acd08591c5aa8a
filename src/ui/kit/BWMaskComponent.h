#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Covers part of a panel: fills its bounds in one colour (usually translucent) as a rounded
// rectangle with a corner of `cornerPercent` of its height. Like any component it takes the
// clicks over what it covers, so controls that do not apply stay untouched under it.
class BWMaskComponent : public juce::Component
{
public:
    BWMaskComponent (juce::Colour colour, float cornerPercent);
    ~BWMaskComponent() override;

    void paint (juce::Graphics& g) override;

    juce::Colour colour;
    float cornerPercent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWMaskComponent)
};

// An invisible button that catches clicks over its whole bounds (behind overlays, say). It
// never takes the keyboard focus; the owner listens for its clicks.
class BWMaskButton : public juce::Button
{
public:
    BWMaskButton();
    ~BWMaskButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWMaskButton)
};
