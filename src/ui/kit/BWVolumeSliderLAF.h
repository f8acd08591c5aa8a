#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the voice sliders: a dark capsule track with a violet fill growing from the left
// with the value; no thumb and no text box. The slider area is inset by half the height at
// both ends, so the fill never ends left of H/2 (a stub shows at the minimum).
class BWVolumeSliderLAF : public juce::LookAndFeel_V4
{
public:
    BWVolumeSliderLAF() = default;
    ~BWVolumeSliderLAF() override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWVolumeSliderLAF)
};

// The slider area of a voice slider w × h: from h / 2 (integer division) to w − h / 2, full
// height; 0 wide when the slider is narrower than it is high.
juce::Rectangle<int> voiceSliderArea (int w, int h);

// Where the fill ends for the value at `proportion` (0 at the minimum, 1 at the maximum) in a
// slider area starting at areaX and areaWidth wide; an undefined proportion counts as 0.
float voiceSliderFillEnd (int areaX, int areaWidth, double proportion);
