#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stand-in for the fluid-transition editor until its contents are built: a flat strip showing
// its name, with the two sliders the main view listens to.
class BWFluidChordEditor : public juce::Component
{
public:
    BWFluidChordEditor();
    ~BWFluidChordEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider bendRangeSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider durationSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWFluidChordEditor)
};
