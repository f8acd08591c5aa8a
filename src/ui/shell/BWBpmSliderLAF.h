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
        void mouseUp (const juce::MouseEvent& event) override;
        void focusGained (FocusChangeType cause) override;

    protected:
        juce::TextEditor* createEditorComponent() override;
        void editorShown (juce::TextEditor* shown) override;
        void editorAboutToBeHidden (juce::TextEditor* hiding) override;

    private:
        // A label holds the process-wide modal state while its editor is open. The plug-in
        // wrapper only defers closing an editor that has a modal component, and then deletes
        // it after the host has destroyed its window (X errors, the message thread held by
        // the host until the next open). So the field gives the modal state up at once and
        // watches for clicks elsewhere itself, which end the edit as the modal state would.
        void leaveModalState();
        void clickedSomewhere (const juce::MouseEvent& event);

        struct ClickWatcher : public juce::MouseListener
        {
            explicit ClickWatcher (DiceSliderTextBox& b) : box (b) {}
            void mouseDown (const juce::MouseEvent& event) override { box.clickedSomewhere (event); }
            DiceSliderTextBox& box;
        };
        ClickWatcher clickWatcher { *this };
        bool watchingClicks = false;
        bool contextMenuShown = false;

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
