#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the transport's tempo field: the bar itself is invisible, only its value shows,
// in the bold face over the transport's pill. Its value box is the whole field: a click opens
// the editor, a drag moves the value, the mouse wheel does nothing.
class BWBpmSliderLAF : public juce::LookAndFeel_V4
{
public:
    class DiceSliderTextBox : public juce::Label
    {
    public:
        DiceSliderTextBox();
        ~DiceSliderTextBox() override;

        // A wheel over the tempo must never change it, nor reach the slider underneath.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
        void resized() override;

    protected:
        juce::TextEditor* createEditorComponent() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceSliderTextBox)
    };

    BWBpmSliderLAF() = default;
    ~BWBpmSliderLAF() override;

    juce::Font getLabelFont (juce::Label& label) override;
    void drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle,
                           juce::Slider&) override
    {
    }
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWBpmSliderLAF)
};
