#pragma once

#include "ui/kit/BWWidgetListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A horizontal two-value slider over whole numbers: a dark pill track with the chosen range
// drawn over it as a violet pill. A press within H pixels of either end drags that end; a
// press inside the range, away from the ends, drags the whole range sideways keeping its
// width (pinned at the slider's bounds); a double click asks the owner to reset the range.
//
// Ends never move at the press: only the first drag step moves anything, after
// rangeDragStarted has gone out, so a listener can record the range as it was before the
// gesture. The slider's ordinary listeners are not used; RangeSliderListener tells about the
// gesture and the owner reads getMinValue() and getMaxValue(). The owner sets the range,
// interval and values with the slider's own setters.
//
// The slider is its own look. While it or a parent is disabled it ignores the mouse, except
// that leaving it still restores the normal cursor.
class BWRangeSlider : public juce::Slider,
                      public juce::LookAndFeel_V4
{
public:
    class RangeSliderListener
    {
    public:
        // The first drag step of a gesture, before the values change; once per gesture.
        virtual void rangeDragStarted (BWRangeSlider* slider) = 0;
        // After every drag step.
        virtual void rangeChanged (BWRangeSlider* slider) = 0;
        // The slider was double-clicked.
        virtual void rangeReset (BWRangeSlider* slider) = 0;

    protected:
        ~RangeSliderListener() = default;
    };

    BWRangeSlider();
    ~BWRangeSlider() override;

    void addListener (RangeSliderListener* listener) { rangeListeners.add (listener); }
    void removeListener (RangeSliderListener* listener) { rangeListeners.remove (listener); }

    bool isRangeDragging() const noexcept { return rangeDragging; }
    bool isThumbDragging() const noexcept { return thumbDragging; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

private:
    bool isNearAnEnd (float x) const;
    int wholeValueAt (float x) const;
    void updateCursor (float x);

    bool rangeDragging = false;
    bool thumbDragging = false;
    bool dragStartNotified = false;
    int lastDragValue = 0;
    BWWidgetListeners<RangeSliderListener> rangeListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWRangeSlider)
};

// The part of a W × H range slider its values map onto, in whole pixels.
juce::Rectangle<int> rangeSliderArea (int width, int height);

// The violet pill of a range slider W × H whose values run over `limits`, with the drawing
// positions of its two values as the slider reports them. Empty when there is nothing to draw.
juce::Rectangle<float> rangeSliderPill (int width, int height, juce::Range<double> limits, double minValue,
                                        double maxValue, float minSliderPos, float maxSliderPos);
