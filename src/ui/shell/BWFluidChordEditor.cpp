/*
 * Lays out and draws the two spinner sliders of the fluid chord capsule.
 * computeFluidSliderGeometry turns a slider's pixel size into the rectangles that drawLinearSlider
 * paints into, so all drawing follows one calculation. Each slider serves as its own
 * look-and-feel. The capsule stacks the two sliders and gives each its value-to-text function.
 */
#include "ui/shell/BWFluidChordEditor.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"

#include <algorithm>

//==============================================================================
BWFluidSliderGeometry computeFluidSliderGeometry (int W, int H)
{
    BWFluidSliderGeometry g;
    const float w = (float) std::max (0, W);
    // The top and bottom margin is a tenth of the width. For W 100 and H 400 it is 10, so the
    // column starts at (38, 10) and is 24 wide and 380 tall.
    const float d = (float) (W * 10) / 100.0f;

    auto c = juce::Rectangle<float> (0.38f * w, d, std::max (0.0f, 0.24f * w), std::max (0.0f, (float) H - 2.0f * d));
    g.column = c;

    // A spacer a quarter of the width tall is cut off and discarded. In the example that is 25,
    // leaving 355; the caption band then takes the next 25, at y 340.
    c.removeFromBottom (std::min (c.getHeight(), 0.25f * w));
    g.captionBand = c.removeFromBottom (std::min (c.getHeight(), 0.25f * w));
    g.captionArea = { juce::roundToInt (0.0f), juce::roundToInt (g.captionBand.getY()), juce::roundToInt (w),
                      juce::roundToInt (g.captionBand.getHeight()) };
    // Each arrow is at most half the width tall. In the example the up arrow spans y 10 to 60, the
    // down arrow 290 to 340, and the value band 60 to 290.
    g.upArrow = c.removeFromTop (std::min (c.getHeight(), 0.5f * w));
    g.downArrow = c.removeFromBottom (std::min (c.getHeight(), 0.5f * w));
    g.valueBand = c;
    // The text area spans the full width, not the column's width. After the quarter turn in
    // drawLinearSlider, that width becomes the vertical run the text may fill.
    g.textArea = { (float) (W * 3) / 100.0f, c.getY(), w, c.getHeight() };
    return g;
}

//==============================================================================
BWFluidChordEditorSlider::BWFluidChordEditorSlider (const juce::String& c, double minimum, double maximum, double interval)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
      caption (c)
{
    setRange (minimum, maximum, interval);
    setSliderSnapsToMousePosition (false);
    setLookAndFeel (this);
}

BWFluidChordEditorSlider::~BWFluidChordEditorSlider()
{
    // The LookAndFeel_V4 part is destroyed before the Slider part, so the slider must stop
    // pointing at itself here, while both parts still exist.
    setLookAndFeel (nullptr);
}

void BWFluidChordEditorSlider::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                                 juce::Slider::SliderStyle, juce::Slider& slider)
{
    const int W = slider.getWidth(), H = slider.getHeight();
    const float w = (float) std::max (0, W);
    const auto geometry = computeFluidSliderGeometry (W, H);

    g.setColour (palette[47]);
    g.setFont (BWAssets::getBoldFont (0.2f * w));
    // The caption is skipped when the slider is too short to have a caption band. It gets as many
    // lines as it contains, so the bend range caption keeps its break.
    if (geometry.captionArea.getHeight() > 0)
        g.drawFittedText (caption, geometry.captionArea, juce::Justification::centredTop,
                          std::max (1, juce::StringArray::fromLines (caption).size()), 1.0f);

    drawDrawableWithin (g, BWAssets::getArrowFillUpIcon (false), geometry.upArrow);
    drawDrawableWithin (g, BWAssets::getArrowFillDownIcon (false), geometry.downArrow);

    {
        juce::Graphics::ScopedSaveState state (g);
        const auto t = geometry.textArea;
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, t.getCentreX(),
                                                         t.getCentreY()));
        g.setColour (palette[32]);
        g.setFont (BWAssets::getBoldFont (0.27f * w));
        // The slider's own text function is used where it is set.
        const auto text = slider.textFromValueFunction != nullptr ? slider.textFromValueFunction (slider.getValue())
                                                                  : slider.getTextFromValue (slider.getValue());
        g.drawFittedText (text, t.toNearestInt(), juce::Justification::centred, 1, 1.0f);
    }

    if (! slider.isEnabled())
    {
        g.setColour (palette[11].withAlpha ((juce::uint8) 0x80));
        g.fillAll();
    }
}

//==============================================================================
BWFluidChordEditor::BWFluidChordEditor()
{
    addAndMakeVisible (bendRangeSlider);
    bendRangeSlider.textFromValueFunction = [] (double v) { return juce::String (v); };
    addAndMakeVisible (durationSlider);
    // The value is stored from 0 to 1 and shown times 100 with a percent sign, so 0.25 reads as
    // 25%.
    durationSlider.textFromValueFunction = [] (double v) { return juce::String (v * 100.0) + "%"; };
}

BWFluidChordEditor::~BWFluidChordEditor() = default;

void BWFluidChordEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (palette[0]);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.5f * w);

    // The one-pixel inset leaves a rim in the outer colour. The max keeps a panel under 2 px from
    // getting negative sizes.
    const float iw = std::max (0.0f, w - 2.0f), ih = std::max (0.0f, h - 2.0f);
    g.setColour (palette[41]);
    g.fillRoundedRectangle (1.0f, 1.0f, iw, ih, 0.5f * iw);
}

void BWFluidChordEditor::resized()
{
    bendRangeSlider.setBoundsRelative (0.0f, 0.0f, 1.0f, 0.45f);
    durationSlider.setBoundsRelative (0.0f, 0.45f, 1.0f, 0.55f);
}
