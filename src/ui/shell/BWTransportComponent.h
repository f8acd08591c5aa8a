#pragma once

#include "framework/BWListener.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/shell/BWBpmSliderLAF.h"
#include "ui/shell/BWSyncButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BWManager;

// Where the transport's children go in a transport W x H.
struct BWTransportLayout
{
    juce::Rectangle<int> play, tempo, sync;
};
BWTransportLayout computeTransportLayout (int width, int height);

// Parses typed tempo text. Text without a digit gives `previous` (the tempo stays); text with
// one is read as the framework reads slider text. Range and interval are applied by the slider.
double parseTypedTempo (const juce::String& text, double previous);

// The header's transport pill: a play toggle, a tempo field that is dragged or typed, and
// SYNC to follow the host's tempo and play state. While synced the play toggle and the tempo
// ignore the mouse but keep showing the renderer's values. None of its edits is undoable.
class BWTransportComponent : public juce::Component,
                             public BWListener,
                             public juce::Slider::Listener,
                             public juce::Button::Listener
{
public:
    // Drags give whole beats per minute; typed values keep their two decimals.
    class BWTransportSlider : public juce::Slider
    {
    public:
        double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;
    };

    explicit BWTransportComponent (BWManager& manager);
    ~BWTransportComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    BWManager& manager;
    BWSyncButtonLAF syncButtonLook;
    BWBpmSliderLAF bpmSliderLook;
    BWDrawableButton playButton { "playButton", juce::DrawableButton::ImageStretched };
    BWTransportSlider tempoSlider;
    juce::TextButton syncButton { "SYNC" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWTransportComponent)
};
