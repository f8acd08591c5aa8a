/*
 * Lays out and paints a voice slider. getSliderLayout takes its area from voiceSliderArea, and
 * JUCE hands that area to drawLinearSlider as x, y, width and height. There voiceSliderFillEnd
 * turns the value into the fill's right edge.
 */
#include "ui/kit/BWVolumeSliderLAF.h"

#include "ui/kit/BWPalette.h"

#include <cmath>

juce::Rectangle<int> voiceSliderArea (int w, int h)
{
    const int half = h / 2;
    // Example: w = 200 and h = 21 give half = 10 and an area from 10 to 190, 180 wide.
    return { half, 0, juce::jmax (0, w - 2 * half), juce::jmax (0, h) };
}

float voiceSliderFillEnd (int areaX, int areaWidth, double proportion)
{
    const auto p = std::isfinite (proportion) ? (float) proportion : 0.0f;
    return (float) areaX + juce::jmax (0.0f, (float) areaWidth * p);
}

BWVolumeSliderLAF::~BWVolumeSliderLAF() = default;

juce::Slider::SliderLayout BWVolumeSliderLAF::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = voiceSliderArea (slider.getWidth(), slider.getHeight());
    return layout;
}

void BWVolumeSliderLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                          float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto W = (float) slider.getWidth(), H = (float) slider.getHeight();
    if (! (W > 0.0f && H > 0.0f))
        return;

    // Everything is drawn inside the track's capsule.
    juce::Path track;
    const auto trackLeft = 0.0424f * W, trackTop = 0.0962f * H;
    track.addRoundedRectangle (trackLeft, trackTop, juce::jmax (0.0f, 0.965f * W - trackLeft),
                               juce::jmax (0.0f, 0.873f * H - trackTop), 0.4f * H);
    // The capsule runs from 4.24 % to 96.5 % of the width and from 9.62 % to 87.3 % of the height;
    // the background and the fill are both clipped to it.
    g.reduceClipRegion (track);

    g.setColour (palette[8]);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.5f * H);

    const auto end = voiceSliderFillEnd (x, width, slider.valueToProportionOfLength (slider.getValue()));
    // The end is never left of 0, so the fill runs from x = 0 to the end and shows from the
    // capsule's left edge.
    const auto from = juce::jmin (end, 0.0f), to = juce::jmax (end, 0.0f);
    g.setColour (palette[25]);
    g.fillRoundedRectangle (from, (float) y, to - from, (float) height, 0.75f * H);
}
