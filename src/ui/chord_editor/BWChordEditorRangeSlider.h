#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The slider's geometry and drag rules on its fixed 0..128 scale, as pure functions.
namespace BWRangeSliderGeometry
{
constexpr int scaleMax = 128;
constexpr int minGap = 6;     // the thumbs never come closer than this by dragging
constexpr int lowerMax = scaleMax - minGap;

enum class Grab
{
    none,
    lower,
    upper,
    band
};

// Where value v is drawn in a slider W x H: the track runs from H/2 to W - H/2.
float thumbX (int value, int width, int height);
// What a press (or a hover) at x reaches; a thumb reaches as far as the slider is high.
// A slider without width reaches nothing.
Grab classify (int x, int width, int height, int minValue, int maxValue);
// The 0..128 value under x, read through the drawn track so a thumb stays under the pointer
// that drags it; clamped to the scale (0 for a slider with no track).
int valueAt (int x, int width, int height);

struct Range
{
    int min = 0, max = 0;
    bool operator== (const Range& o) const noexcept { return min == o.min && max == o.max; }
};
// One drag step of a grabbed thumb or of the band; `lastValue` is where the band last stood.
Range drag (Grab grab, Range current, int value, int lastValue);
} // namespace BWRangeSliderGeometry

// A horizontal two-thumb slider on the integer scale 0..128 for an allowed range. It knows
// nothing of the model: owners write minValue and maxValue directly (and repaint), and hear
// of the user's gestures through the listener. Dragging keeps the thumbs at least 6 apart
// and inside the scale; the owner's writes are taken as they are.
class BWChordEditorRangeSlider : public juce::Component
{
public:
    // Called from the last added listener to the first. No virtual destructor: the slider
    // never owns its listeners.
    class Listener
    {
    public:
        // The first drag event of a press, whether or not it grabbed anything.
        virtual void rangeDragStarted (BWChordEditorRangeSlider* slider) = 0;
        // A drag event moved a thumb or the band.
        virtual void rangeChanged (BWChordEditorRangeSlider* slider) = 0;
        // A double click between the thumbs.
        virtual void rangeReset (BWChordEditorRangeSlider* slider) = 0;

    protected:
        ~Listener() = default;
    };

    BWChordEditorRangeSlider();
    ~BWChordEditorRangeSlider() override;

    // Ignores null and listeners already present.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int minValue = 10;
    int maxValue = 110;

private:
    template <typename Callback>
    void callListeners (Callback&& callback);

    BWRangeSliderGeometry::Grab grabbed = BWRangeSliderGeometry::Grab::none;
    bool dragStarted = false;
    int lastDragValue = 0;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWChordEditorRangeSlider)
};
