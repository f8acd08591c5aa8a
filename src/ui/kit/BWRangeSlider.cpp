/*
 * Handles the range slider's mouse gestures and drawing. A press picks one of two modes: near an
 * end, the base slider drags that end; inside the range, both values move by the whole-step
 * distance the pointer has travelled since lastDragValue. Either mode sends rangeDragStarted on
 * its first drag step and rangeChanged after each step, and mouseUp clears both modes. The slider
 * is its own look, so getSliderLayout and drawLinearSlider work from its own size.
 */
#include "ui/kit/BWRangeSlider.h"

#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"

#include <cmath>

juce::Rectangle<int> rangeSliderArea (int width, int height)
{
    const auto W = (float) juce::jmax (0, width);
    // Insets of W / 120 on both sides: for W = 240 the area starts at 2 and is 236 wide, ending 2
    // short of the right edge.
    return roundedRect (W / 120.0f, 0.0f, W - W / 60.0f, (float) juce::jmax (0, height));
}

juce::Rectangle<float> rangeSliderPill (int width, int height, juce::Range<double> limits, double minValue,
                                        double maxValue, float minSliderPos, float maxSliderPos)
{
    if (width <= 0 || height <= 0)
        return {};

    const auto W = (float) width, H = (float) height;
    // The track and the pill are two thirds of the height and centred: for H = 30 both are 20 high
    // at y = 5.
    const auto th = H / 1.5f;

    // The pill reaches the track's ends when the range does, so a full range fills the track;
    // a single step is one pill's height wide.
    float left;
    if (minValue <= limits.getStart())
        left = 0.0f;
    else if (minValue >= limits.getEnd())
        left = W - th;
    else
        left = minSliderPos - W / 120.0f;

    float right;
    if (maxValue >= limits.getEnd())
        right = W;
    else if (minValue == maxValue)
        right = left + th;
    else
        right = maxSliderPos + W / 140.0f;

    // If the right end comes out left of the left end, the width is 0 and drawLinearSlider paints
    // no pill.
    return { juce::jmin (left, right), (H - th) / 2.0f, juce::jmax (0.0f, right - left), th };
}

BWRangeSlider::BWRangeSlider()
    : juce::Slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox)
{
    setLookAndFeel (this);
}

BWRangeSlider::~BWRangeSlider()
{
    // Before the look base goes, so JUCE never sees a look destroyed while in use.
    setLookAndFeel (nullptr);
}

bool BWRangeSlider::isNearAnEnd (float x) const
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    auto& self = const_cast<BWRangeSlider&> (*this); // JUCE's mapping is not const
    const auto minX = (float) self.valueToProportionOfLength (getMinValue()) * W;
    const auto maxX = (float) self.valueToProportionOfLength (getMaxValue()) * W;
    // An end counts as near when it lies within the slider's height of x: with H = 20 and the
    // lower end at 50, presses from just over 30 to just under 70 qualify.
    return std::abs (minX - x) < H || std::abs (maxX - x) < H;
}

int BWRangeSlider::wholeValueAt (float x) const
{
    const auto W = getWidth();
    const auto proportion = W > 0 ? juce::jlimit (0.0, 1.0, (double) x / (double) W) : 0.0;
    auto& self = const_cast<BWRangeSlider&> (*this);
    // Pointer positions outside the slider are limited to its ends first; the cast then drops the
    // fraction of the mapped value.
    return (int) self.proportionOfLengthToValue (proportion);
}

void BWRangeSlider::updateCursor (float x)
{
    setMouseCursor (isNearAnEnd (x) ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void BWRangeSlider::mouseMove (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    updateCursor (e.position.x);
    juce::Slider::mouseMove (e);
}

void BWRangeSlider::mouseExit (const juce::MouseEvent& e)
{
    // Not checked against isEnabled, so the cursor that updateCursor set is reset whenever the
    // pointer leaves.
    setMouseCursor (juce::MouseCursor::NormalCursor);
    juce::Slider::mouseExit (e);
}

void BWRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // A press outside the range and away from both ends leaves both modes off, so the drag and
    // release that follow do nothing.
    rangeDragging = thumbDragging = false;

    if (isNearAnEnd (e.position.x))
    {
        thumbDragging = true;
        dragStartNotified = false;

        // The base slider picks the end to drag, but it also runs a drag step inside its own
        // press, moving that end to the pointer before anyone was told a drag began. Put the
        // values back: the end follows the pointer from the first real drag step on.
        const auto minBefore = getMinValue(), maxBefore = getMaxValue();
        juce::Slider::mouseDown (e);
        setMinAndMaxValues (minBefore, maxBefore, juce::dontSendNotification);
        return;
    }

    const auto v = wholeValueAt (e.position.x);
    if (v >= (int) getMinValue() && v <= (int) getMaxValue())
    {
        rangeDragging = true;
        dragStartNotified = false;
        // Later drag steps move the range by the difference from this value, not from the press
        // position.
        lastDragValue = v;
    }
}

void BWRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (thumbDragging)
    {
        if (! dragStartNotified)
        {
            dragStartNotified = true;
            // A false result means a listener deleted the slider, so nothing of it is touched
            // afterwards.
            if (! rangeListeners.call (*this, [this] (RangeSliderListener& l) { l.rangeDragStarted (this); }))
                return;
        }

        juce::Slider::mouseDrag (e);
        rangeListeners.call (*this, [this] (RangeSliderListener& l) { l.rangeChanged (this); });
        return;
    }

    if (! rangeDragging)
        return;

    const auto lowest = (int) getMinimum(), highest = (int) getMaximum();
    const auto min = (int) getMinValue(), max = (int) getMaxValue();
    if (min == lowest && max >= highest)
        return; // the range covers every step: there is nowhere to move it

    const auto v = wholeValueAt (e.position.x);
    const auto d = v - lastDragValue;
    const auto width = max - min;

    // Pinning keeps the width: with steps 0 to 10 and a range of 2 to 5, a step of +7 gives 9 to
    // 12, pinned to 7 to 10; a step of −4 gives −2 to 1, pinned to 0 to 3.
    auto newMin = min + d, newMax = max + d;
    if (newMin < lowest)
    {
        newMin = lowest;
        newMax = lowest + width;
    }
    if (newMax >= highest)
    {
        newMin = highest - width;
        newMax = highest;
    }
    newMin = juce::jmax (lowest, newMin);

    if (! dragStartNotified)
    {
        dragStartNotified = true;
        if (! rangeListeners.call (*this, [this] (RangeSliderListener& l) { l.rangeDragStarted (this); }))
            return;
    }

    // The values change without slider notifications; owners learn of the step through
    // rangeChanged.
    setMinAndMaxValues (newMin, newMax, juce::dontSendNotification);
    // Updated only after the move, so the next step measures from the value the range was moved
    // to.
    lastDragValue = v;
    rangeListeners.call (*this, [this] (RangeSliderListener& l) { l.rangeChanged (this); });
}

void BWRangeSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (thumbDragging)
        juce::Slider::mouseUp (e);

    rangeDragging = thumbDragging = false;
}

void BWRangeSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    juce::Component::SafePointer<BWRangeSlider> alive (this);
    // The listener may delete the slider; the cursor is refreshed only if the slider still exists.
    if (! rangeListeners.call (*this, [this] (RangeSliderListener& l) { l.rangeReset (this); }) || alive == nullptr)
        return;

    updateCursor (e.position.x);
}

juce::Slider::SliderLayout BWRangeSlider::getSliderLayout (juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = rangeSliderArea (getWidth(), getHeight());
    return layout;
}

void BWRangeSlider::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float minSliderPos,
                                      float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&)
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;

    const auto th = (float) H / 1.5f;
    g.setColour (palette[14]);
    // The track spans the full width, with a corner radius of half its height so that its ends are
    // round.
    g.fillRoundedRectangle (0.0f, ((float) H - th) / 2.0f, (float) W, th, th / 2.0f);

    const auto pill = rangeSliderPill (W, H, getRange(), getMinValue(), getMaxValue(), minSliderPos, maxSliderPos);
    if (pill.getWidth() <= 0.0f)
        return;

    g.setColour (palette[25]);
    g.fillRoundedRectangle (pill, th / 2.0f);
}
