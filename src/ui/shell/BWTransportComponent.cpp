/*
 * Builds the transport strip from a play toggle, a tempo slider and a sync toggle, placed by
 * computeTransportLayout. Each control mirrors a renderer value through a bind callback, and user
 * edits flow back through the listener callbacks. While sync is on, those callbacks restore the
 * renderer's values instead of writing them.
 */
#include "ui/shell/BWTransportComponent.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"

#include <cmath>

// For example, W 200 and H 40 give m 2 and play (2,2,36,36). The split falls at 130, so tempo is
// (40,0,90,40), and n 2 gives sync (132,2,66,36).
BWTransportLayout computeTransportLayout (int W, int H)
{
    BWTransportLayout l;
    const double h = H, w = W;

    const double m = std::round (h * 6.0 / 100.0);
    const double side = std::max (0.0, h - 2.0 * m);
    l.play = roundedRect ((float) m, (float) m, (float) side, (float) side);

    const double split = w * 65.0 / 100.0;
    // Tempo starts at x = H, just past the square play area, and ends at 65% of the width.
    // std::max keeps its width from going negative on very wide, short strips.
    l.tempo = roundedRect ((float) h, 0.0f, (float) std::max (0.0, split - h), (float) h);

    const double n = std::round (h * 5.0 / 100.0);
    l.sync = roundedRect ((float) (split + n), (float) n, (float) std::max (0.0, (w - split) - 2.0 * n),
                          (float) std::max (0.0, h - 2.0 * n));
    return l;
}

double parseTypedTempo (const juce::String& text, double previous)
{
    // Text with no digit at all, including empty text, leaves the tempo unchanged.
    if (! text.containsAnyOf ("0123456789"))
        return previous;

    auto t = text.trimStart();
    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();
    return t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
}

double BWTransportComponent::BWTransportSlider::snapValue (double attemptedValue, juce::Slider::DragMode dragMode)
{
    // Values that are set or typed pass through unchanged, so they keep their two decimals.
    if (dragMode == juce::Slider::notDragging)
        return attemptedValue;
    // A drag to 120.5 gives 120 and a drag to 121.5 gives 122.
    return std::nearbyint (attemptedValue); // the default rounding mode: halves to even
}

BWTransportComponent::BWTransportComponent (BWManager& m)
    : manager (m)
{
    playButton.setClickingTogglesState (true);
    playButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    playButton.imageInsetPercent = 0;
    if (BWAssets::getPlayIcon() != nullptr && BWAssets::getStopIcon() != nullptr)
        playButton.setImages (BWAssets::getPlayIcon(), nullptr, nullptr, nullptr, BWAssets::getStopIcon());

    tempoSlider.setSliderStyle (juce::Slider::LinearBar);
    tempoSlider.setRange (10.0, 999.0, 0.01);
    tempoSlider.setSliderSnapsToMousePosition (false);
    // The full 10 to 999 range spans 3000 pixels, about three pixels per beat per minute.
    tempoSlider.setMouseDragSensitivity (3000);
    tempoSlider.setScrollWheelEnabled (false);
    tempoSlider.setLookAndFeel (&bpmSliderLook);
    // A typed entry without digits falls back to the slider's current value.
    tempoSlider.valueFromTextFunction = [this] (const juce::String& text)
    { return parseTypedTempo (text, tempoSlider.getValue()); };

    syncButton.setClickingTogglesState (true);
    syncButton.setLookAndFeel (&syncButtonLook);

    addAndMakeVisible (playButton);
    addAndMakeVisible (tempoSlider);
    addAndMakeVisible (syncButton);

    syncButton.addListener (this);
    playButton.addListener (this);
    tempoSlider.addListener (this);

    auto& renderer = manager.renderer;
    // The value is set without notification so that sliderValueChanged does not write it straight
    // back to the renderer.
    tempoSlider.setValue (renderer.bpm.get(), juce::dontSendNotification);

    bind (renderer.bpm, [this] (double bpm) { tempoSlider.setValue (bpm, juce::dontSendNotification); },
          TriggerNotification::no);
    // Turning sync on also stops tempo and play from taking mouse clicks.
    bind (renderer.syncToHost,
          [this] (bool synced)
          {
              syncButton.setToggleState (synced, juce::dontSendNotification);
              tempoSlider.setInterceptsMouseClicks (! synced, ! synced);
              playButton.setInterceptsMouseClicks (! synced, ! synced);
          },
          TriggerNotification::yes);
    bind (renderer.playing, [this] (bool playing) { playButton.setToggleState (playing, juce::dontSendNotification); },
          TriggerNotification::yes);
}

BWTransportComponent::~BWTransportComponent()
{
    // The children are detached from the member look-and-feels before the members are destroyed.
    tempoSlider.setLookAndFeel (nullptr);
    syncButton.setLookAndFeel (nullptr);
}

void BWTransportComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette[55]);
    g.fillRoundedRectangle (bounds, bounds.getHeight() * 0.5f);
}

void BWTransportComponent::resized()
{
    const auto l = computeTransportLayout (getWidth(), getHeight());
    playButton.setBounds (l.play);
    tempoSlider.setBounds (l.tempo);
    syncButton.setBounds (l.sync);
}

void BWTransportComponent::sliderValueChanged (juce::Slider* slider)
{
    auto& renderer = manager.renderer;
    if (slider != &tempoSlider)
        return;

    // While synced the field only shows the host's tempo.
    if (renderer.syncToHost.get())
    {
        tempoSlider.setValue (renderer.bpm.get(), juce::dontSendNotification);
        return;
    }

    // The audio thread reads the tempo on its next block; nobody needs telling.
    const double value = tempoSlider.getValue();
    // The tempo is written only when it differs, which avoids redundant writes when the value
    // comes back from the bpm binding.
    if (value != renderer.bpm.get())
        renderer.bpm.set (value, BWWriteFlags::silent);
}

void BWTransportComponent::buttonClicked (juce::Button* button)
{
    auto& renderer = manager.renderer;
    if (button == &syncButton)
    {
        const bool on = syncButton.getToggleState();
        // An unchanged value is not written, so no needless notification goes out.
        if (renderer.syncToHost.get() != on)
            renderer.syncToHost.set (on, BWWriteFlags::notify);
    }
    else if (button == &playButton)
    {
        // The click has already toggled the button, so while synced it is set back to the
        // renderer's play state.
        if (renderer.syncToHost.get())
        {
            playButton.setToggleState (renderer.playing.get(), juce::dontSendNotification);
            return;
        }
        const bool on = playButton.getToggleState();
        if (renderer.playing.get() != on)
            renderer.playing.set (on, BWWriteFlags::notify);
    }
}
