/*
 * The geometry functions convert between values on the 0..128 scale and pixels along a track inset
 * by half the slider's height at each end, decide what a press reaches, and compute one drag step;
 * the component drives them from its mouse handlers. mouseDown fixes the grab and the starting
 * value, each mouseDrag announces the gesture once, computes the new range and notifies only when
 * it changed, and mouseUp releases the grab. minValue and maxValue are the shared state: paint
 * reads them, while drags and the owner both write them.
 */
#include "ui/chord_editor/BWChordEditorRangeSlider.h"

#include "ui/kit/BWListenerWalk.h"
#include "ui/kit/BWPalette.h"

#include <cmath>

namespace BWRangeSliderGeometry
{
float thumbX (int value, int width, int height)
{
    const auto W = (float) width, H = (float) height;
    // Example: width 140 and height 12 leave a 128 px track, so value 64 is drawn at 6 + 64 * 128
    // / 128 = 70, the centre.
    return H / 2.0f + (float) value * (W - H) / (float) scaleMax;
}

Grab classify (int x, int width, int height, int minValue, int maxValue)
{
    if (width <= 0)
        return Grab::none;

    const auto xMin = thumbX (minValue, width, height), xMax = thumbX (maxValue, width, height);
    const auto dMin = std::abs (xMin - (float) x), dMax = std::abs (xMax - (float) x);
    const auto reach = (float) height;

    // Equal distances to both thumbs pick neither here, so a press midway between them falls
    // through to the band and one outside both falls to none.
    if (dMin <= reach && dMax > dMin)
        return Grab::lower;
    if (dMax <= reach && dMin > dMax)
        return Grab::upper;
    if (xMin < (float) x && (float) x < xMax)
        return Grab::band;
    return Grab::none;
}

int valueAt (int x, int width, int height)
{
    // The inverse of thumbX: reading the whole width instead moved a thumb pressed on its
    // centre by a step or two at the first pixel of a drag.
    const double track = (double) width - (double) height;
    if (track <= 0.0)
        return 0;
    // Example: width 140, height 12, x 70 gives (70 - 6) * 128 / 128 = 64, the value thumbX drew
    // there; x left of the track gives a negative value that the clamp raises to 0.
    const auto v = std::lround (((double) x - (double) height / 2.0) * scaleMax / track);
    return (int) juce::jlimit (0L, (long) scaleMax, v);
}

Range drag (Grab grab, Range r, int v, int lastValue)
{
    switch (grab)
    {
        case Grab::lower:
            // The lower thumb stops at lowerMax so the upper can still sit minGap above it; the
            // upper is pushed up to keep the gap, e.g. max 50 and v 47 give min 47, max 53.
            r.min = juce::jlimit (0, lowerMax, v);
            r.max = r.max < r.min + minGap ? r.min + minGap : juce::jmin (r.max, scaleMax);
            break;
        case Grab::upper:
            // The upper thumb never goes below minGap so the lower can still sit at 0; the lower
            // is pulled down to keep the gap, e.g. min 27 and v 30 give min 24, max 30.
            r.max = juce::jmax (juce::jmin (v, scaleMax), minGap);
            r.min = r.min < 0 ? 0 : juce::jmin (r.min, r.max - minGap);
            break;
        case Grab::band:
        {
            // The band keeps its width against either end.
            const int delta = v - lastValue, width = r.max - r.min;
            // Example: min 100, max 120 (width 20) and delta 10 would end at 130, so the band
            // stops at 108..128.
            if (r.max + delta > scaleMax)
                r = { scaleMax - width, scaleMax };
            else if (r.min + delta <= 0)
                r = { 0, width };
            else
                r = { r.min + delta, r.max + delta };
            break;
        }
        case Grab::none:
            break;
    }
    return r;
}
} // namespace BWRangeSliderGeometry

using namespace BWRangeSliderGeometry;

BWChordEditorRangeSlider::BWChordEditorRangeSlider() = default;

BWChordEditorRangeSlider::~BWChordEditorRangeSlider() = default;

void BWChordEditorRangeSlider::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void BWChordEditorRangeSlider::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

template <typename Callback>
void BWChordEditorRangeSlider::callListeners (Callback&& callback)
{
    callListenersLastToFirst (*this, listeners, std::forward<Callback> (callback));
}

void BWChordEditorRangeSlider::mouseMove (const juce::MouseEvent& e)
{
    switch (classify (e.x, getWidth(), getHeight(), minValue, maxValue))
    {
        case Grab::lower: setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor); break;
        case Grab::upper: setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor); break;
        case Grab::band:
        case Grab::none: setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }
}

void BWChordEditorRangeSlider::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void BWChordEditorRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    grabbed = classify (e.x, getWidth(), getHeight(), minValue, maxValue);
    lastDragValue = valueAt (e.x, getWidth(), getHeight());
    dragStarted = false;
}

void BWChordEditorRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    // A listener may delete the slider while hearing rangeDragStarted; the SafePointer check stops
    // this handler from touching it afterwards.
    juce::Component::SafePointer<BWChordEditorRangeSlider> self (this);

    if (! dragStarted)
    {
        // Even a press that grabbed nothing announces its gesture.
        dragStarted = true;
        callListeners ([this] (Listener& l) { l.rangeDragStarted (this); });
        if (self == nullptr)
            return;
    }

    const int v = valueAt (e.x, getWidth(), getHeight());
    const Range before { minValue, maxValue };
    const auto after = drag (grabbed, before, v, lastDragValue);
    // Only the band moves by a relative delta, so only it needs the previous value; thumbs follow
    // the absolute value v.
    if (grabbed == Grab::band)
        lastDragValue = v;

    // A drag that leaves the range as it was, such as pulling a thumb already at its limit,
    // neither repaints nor notifies.
    if (after == before)
        return;

    minValue = after.min;
    maxValue = after.max;
    repaint();
    callListeners ([this] (Listener& l) { l.rangeChanged (this); });
}

void BWChordEditorRangeSlider::mouseUp (const juce::MouseEvent&)
{
    // dragStarted is left as it is; the next mouseDown resets it.
    grabbed = Grab::none;
}

void BWChordEditorRangeSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto x = (float) e.x;
    // Only a double click strictly between the drawn thumb centres resets; one on a thumb does
    // nothing.
    if (thumbX (minValue, getWidth(), getHeight()) < x && x < thumbX (maxValue, getWidth(), getHeight()))
        callListeners ([this] (Listener& l) { l.rangeReset (this); });
}

void BWChordEditorRangeSlider::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto track = getLocalBounds().toFloat().reduced (0.0046f * W, 0.1f * H);
    if (! track.isEmpty())
    {
        g.setColour (palette[8]);
        g.fillRoundedRectangle (track, track.getHeight() / 2.0f);
    }

    // Thumbs are circles of 60 % of the height centred on thumbX, drawn after the track so they
    // cover it.
    const auto d = 0.6f * H;
    if (d <= 0.0f)
        return;
    g.setColour (palette[25]);
    for (const int v : { minValue, maxValue })
        g.fillEllipse (thumbX (v, getWidth(), getHeight()) - d / 2.0f, H / 2.0f - d / 2.0f, d, d);
}
