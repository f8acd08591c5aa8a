#pragma once

#include "framework/BWListener.h"
#include "model/BWDice.h"
#include "ui/chord_editor/BWChordConfigurationTabCommon.h"
#include "ui/chord_editor/BWChordEditorRangeSlider.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/kit/BWVolumeSliderLAF.h"

#include <array>
#include <memory>

// Between the range slider's thumbs (0..128) and a stored range, as pure functions.
namespace BWVoiceRangeConversion
{
struct Thumbs
{
    int min = 0, max = 0;
    bool operator== (const Thumbs& o) const noexcept { return min == o.min && max == o.max; }
};

// Velocities and free timings: the top position 128 stores 127, the dice's inclusive upper
// bound, so a stored end shows one step higher (at most 128) and a press stores what it shows.
juce::Range<int> linearRange (Thumbs thumbs);
Thumbs linearThumbs (juce::Range<int> range);

// Synchronised timings: note-length indices, 12 (no delay) at the left end of the slider.
juce::Range<int> syncRange (Thumbs thumbs);
Thumbs syncThumbs (juce::Range<int> range);

// The range a gesture stores: a thumb still where it stood at the gesture's start keeps the
// stored bound it stands for (the two conversions are not inverses, so converting it again
// would drift the range); only a moved thumb is converted.
juce::Range<int> rangeDuringGesture (bool sync, Thumbs atStart, juce::Range<int> storedAtStart, Thumbs now);
} // namespace BWVoiceRangeConversion

// The three tabs that edit one five-voice value each (velocities, free timings, synchronised
// timings): five voice sliders (voice 5 at the top), the allowed range, and the frame's
// dice, infinity, lock and reset. The voice values and flags go through the configuration
// adapter's mirrors, so they edit the dice or the selected chord; the range is always the
// dice's. A voice row is masked when the chord type has no note for it or the voice is off.
class BWVoiceValueTab : public BWChordConfigurationTabCommon,
                        public juce::Button::Listener,
                        public juce::Slider::Listener,
                        public BWChordEditorRangeSlider::Listener,
                        public BWListener
{
public:
    using VoiceMirror = BWValue<BWVoiceInts, DummyUndoManager> BWChordConfigurationAdapter::*;
    using FlagMirror = BWValue<bool, DummyUndoManager> BWChordConfigurationAdapter::*;
    using RangeValue = BWValue<juce::Range<int>, BWUndoManager> BWDice::*;

    // What tells the three apart.
    struct Kind
    {
        const char* title;
        bool sync;                     // 0..12 sliders running the other way, note-length labels
        VoiceMirror values;
        FlagMirror infinity, lock;
        RangeValue range;
        juce::Rectangle<float> rangeBounds, sliderArea; // fractions of the tab
        void (BWDice::*roll)();
        void (BWDice::*reset)();
        juce::Range<int> doubleClickRange;
    };

    ~BWVoiceValueTab() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void rangeDragStarted (BWChordEditorRangeSlider* slider) override;
    void rangeChanged (BWChordEditorRangeSlider* slider) override;
    void rangeReset (BWChordEditorRangeSlider* slider) override;

    BWDice& dice;
    BWVolumeSliderLAF voiceSliderLAF;
    std::unique_ptr<BWChordEditorRangeSlider> rangeSlider;
    // Element k edits voice 5 - k (model index 4 - k).
    std::array<std::unique_ptr<juce::Slider>, numChordVoices> voiceSliders;
    std::array<std::unique_ptr<BWMaskComponent>, numChordVoices> voiceMasks;

protected:
    BWVoiceValueTab (BWDice& dice, const Kind& kind);

private:
    BWVoiceInts readSliders() const;
    void showValues (const BWVoiceInts& values);
    void showRange (juce::Range<int> range);
    void applyVoiceValues();
    void updateVoiceMasks();

    const Kind& kind;
    BWSliderEditUndo sliderUndo;
    // Where the range gesture began.
    BWVoiceRangeConversion::Thumbs gestureThumbs;
    juce::Range<int> gestureRange;
    bool rangeGestureRecorded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWVoiceValueTab)
};

// The velocity tab, "VELOCITY": 0..127 per voice.
class BWVelocityEditor : public BWVoiceValueTab
{
public:
    explicit BWVelocityEditor (BWDice& dice);
};

// Free timing offsets, 0..127 per voice, no title.
class BWTimingEditor : public BWVoiceValueTab
{
public:
    explicit BWTimingEditor (BWDice& dice);
};

// Synchronised timings: a note length (0 = "1/1" .. 11 = "1/64") or 12 (no delay) per voice,
// no delay at the left, with each row's note length as a label.
class BWSyncTimingEditor : public BWVoiceValueTab
{
public:
    explicit BWSyncTimingEditor (BWDice& dice);
};

// Where the label of a synchronised-timing row with slider bounds `slider` goes in a tab
// `width` wide: its box, its fill (the box shrunk by a tenth) and its text rectangle.
struct BWSyncLabelGeometry
{
    juce::Rectangle<float> box, fill;
    juce::Rectangle<int> text;
};
BWSyncLabelGeometry syncLabelGeometry (juce::Rectangle<int> slider, int width);
// The label of a stored synchronised timing: empty for no delay (12) or anything outside the
// note lengths.
juce::String syncLabelText (int storedValue);
