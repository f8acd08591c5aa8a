#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the parts of a fluid-editor slider go, for a slider of W x H whole pixels. Each part is
// cut from what the previous ones left, so a slider too short gives the later parts no height.
struct BWFluidSliderGeometry
{
    juce::Rectangle<float> column;        // the middle strip the arrows and the value share
    juce::Rectangle<float> captionBand;   // the caption's band, above the bottom spacer
    juce::Rectangle<int> captionArea;     // where the caption is drawn: the full width
    juce::Rectangle<float> upArrow, downArrow;
    juce::Rectangle<float> valueBand;     // between the arrows
    juce::Rectangle<float> textArea;      // the value's text before it is turned upright
};
BWFluidSliderGeometry computeFluidSliderGeometry (int width, int height);

// A vertical slider drawn as a small spinner: the caption at the bottom, an up arrow, the value
// written upwards and a down arrow. It is dragged up and down; the arrows are only drawn.
class BWFluidChordEditorSlider : public juce::Slider, public juce::LookAndFeel_V4
{
public:
    BWFluidChordEditorSlider (const juce::String& caption, double minimum, double maximum, double interval);
    ~BWFluidChordEditorSlider() override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    juce::String caption;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWFluidChordEditorSlider)
};

// The capsule at the left edge that holds the settings of fluid chord transitions: the pitch
// bend range and the glide amount. The main view binds the two sliders to the model.
class BWFluidChordEditor : public juce::Component
{
public:
    BWFluidChordEditor();
    ~BWFluidChordEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    BWFluidChordEditorSlider bendRangeSlider { "MPE\nRANGE", 12.0, 48.0, 12.0 };
    BWFluidChordEditorSlider durationSlider { " AMT.", 0.0, 1.0, 0.01 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWFluidChordEditor)
};
