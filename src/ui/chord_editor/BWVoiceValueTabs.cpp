/*
 * Implements the three five-voice value tabs as one BWVoiceValueTab driven by a Kind record of
 * member pointers, together with the pure thumb and range conversions and the sync-label helpers
 * it uses. Model changes arrive through bindings on the adapter's mirrors and on the dice's range,
 * and they are pushed into the controls without sending notifications back. User edits go the
 * other way through buttonClicked, the slider callbacks and the range-slider callbacks, and each
 * edit is wrapped in undo handling. Rows are stored in reverse, so slider k holds model index 4 -
 * k, and synchronised tabs also show a stored value v as 12 - v. A range gesture starts with
 * rangeDragStarted, whose snapshot rangeChanged compares against.
 */
#include "ui/chord_editor/BWVoiceValueTabs.h"

#include "model/BWChordTables.h"
#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"

namespace BWVoiceRangeConversion
{
// Drops the upper thumb by one so the top position 128 stores 127, and jmax keeps the end from
// falling below the start: thumbs {20, 101} give {20, 100}, and thumbs {5, 5} stay {5, 5}.
juce::Range<int> linearRange (Thumbs t)
{
    return { t.min, juce::jmax (t.max - 1, t.min) };
}

Thumbs linearThumbs (juce::Range<int> r)
{
    // The opposite direction: {20, 100} shows as thumbs {20, 101}, and jmin caps the raised end at
    // the scale's top.
    return { r.getStart(), juce::jmin (r.getEnd() + 1, BWRangeSliderGeometry::scaleMax) };
}

juce::Range<int> syncRange (Thumbs t)
{
    // Integer division maps thumbs onto 12..0, with the upper thumb (less one step) giving the
    // start: thumbs {0, 128} give start 12 - 1524 / 127 = 0 and end 12 - 0 = 12, the whole range
    // {0, 12}.
    const int start = 12 - juce::jmax (0, 12 * t.max - 12) / 127;
    const int end = 12 - juce::jmax (0, 12 * t.min) / 127;
    return { start, juce::jmax (end, start) };
}

Thumbs syncThumbs (juce::Range<int> r)
{
    const int s = r.getStart(), e = r.getEnd();
    // A single value at either end would put ±3 thumbs outside the scale, so it gets a six-wide
    // span that stays inside the scale instead.
    if (s == 12 && e == 12)
        return { 0, 6 };
    if (s == 0 && e == 0)
        return { 121, 127 };
    // In the general case the lower thumb comes from the end: {3, 9} gives thumbs {3 * 127 / 12, 9
    // * 127 / 12} = {31, 95}.
    Thumbs t { (12 - e) * 127 / 12, (12 - s) * 127 / 12 };
    // A single note length would put both thumbs on one spot, so they are spread by 3 each way:
    // {5, 5} gives {74, 74}, then {71, 77}.
    if (t.min == t.max)
        t = { t.min - 3, t.max + 3 };
    return t;
}

juce::Range<int> rangeDuringGesture (bool sync, Thumbs atStart, juce::Range<int> stored, Thumbs now)
{
    const auto converted = sync ? syncRange (now) : linearRange (now);
    // The lower thumb stands for the start on a linear slider and for the end on the reversed
    // synchronised one; the upper thumb for the other bound.
    const bool lowerStill = now.min == atStart.min, upperStill = now.max == atStart.max;
    // Linear example: start thumbs {20, 101}, stored {20, 100}, now {30, 101} convert to {30,
    // 100}. The upper thumb has not moved, so the end keeps the stored 100 and only the start
    // becomes 30.
    int start = converted.getStart(), end = converted.getEnd();
    if (sync)
    {
        if (upperStill)
            start = stored.getStart();
        if (lowerStill)
            end = stored.getEnd();
    }
    else
    {
        if (lowerStill)
            start = stored.getStart();
        if (upperStill)
            end = stored.getEnd();
    }
    // A moved bound can cross a kept one, so the end is raised to at least the start.
    return { start, juce::jmax (start, end) };
}
} // namespace BWVoiceRangeConversion

using namespace BWVoiceRangeConversion;

//==============================================================================
BWSyncLabelGeometry syncLabelGeometry (juce::Rectangle<int> slider, int width)
{
    const auto sx = (float) slider.getX(), sy = (float) slider.getY();
    const auto sw = (float) slider.getWidth(), sh = (float) slider.getHeight();
    // The label box begins half a slider height left of the slider's right end and runs to the
    // tab's right edge; a tab too narrow leaves it zero wide rather than negative.
    const auto bx = sx + sw - 0.5f * sh;
    const auto bw = juce::jmax (0.0f, (float) width - bx);

    BWSyncLabelGeometry g;
    g.box = { bx, sy, bw, sh };
    // The fill is inset by a tenth of the box's width and height on each side, and the integer
    // text rectangle shares the fill's top and height.
    g.fill = g.box.reduced (0.1f * bw, 0.1f * sh);
    g.text = roundedRect (bx, sy + 0.1f * sh, bw, g.fill.getHeight());
    return g;
}

juce::String syncLabelText (int stored)
{
    // Any value outside 0..numNoteLengths - 1, including 12 for no delay, gives an empty label,
    // which paint skips.
    return juce::isPositiveAndBelow (stored, numNoteLengths) ? juce::String (noteLengthLabels[(std::size_t) stored])
                                                             : juce::String();
}

//==============================================================================
BWVoiceValueTab::BWVoiceValueTab (BWDice& d, const Kind& k)
    : BWChordConfigurationTabCommon (k.title), dice (d), kind (k)
{
    rangeSlider = std::make_unique<BWChordEditorRangeSlider>();
    rangeSlider->addListener (this);
    addAndMakeVisible (*rangeSlider);

    for (auto& slider : voiceSliders)
    {
        slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        // Sync sliders hold positions 0..12 (position = 12 - stored) and linear ones 0..127, both
        // in whole steps.
        slider->setRange (0.0, kind.sync ? 12.0 : 127.0, 1.0);
        slider->setLookAndFeel (&voiceSliderLAF);
        slider->addListener (this);
        addAndMakeVisible (*slider);
    }

    for (auto& mask : voiceMasks)
    {
        // Each voice row gets a translucent mask that updateVoiceMasks shows or hides.
        mask = std::make_unique<BWMaskComponent> (palette[0].withAlpha ((juce::uint8) 0xbf), 50.0f);
        addAndMakeVisible (*mask);
    }

    // The dice, infinity, lock and reset buttons belong to the common frame; this tab only listens
    // to them.
    for (auto* button : std::initializer_list<juce::Button*> { diceButton.get(), infinityButton.get(), lockButton.get(),
                                                               resetButton.get() })
        button->addListener (this);

    auto& adapter = dice.adapter;
    const auto yes = TriggerNotification::yes;
    // Each binding writes a model value into the view without notifying the controls, so showing a
    // value never comes back as a user edit. Chord and inversions both feed the masks because
    // either one can hide a voice.
    bind (adapter.*kind.infinity, [this] (bool v) { infinityButton->setToggleState (v, juce::dontSendNotification); }, yes);
    bind (adapter.*kind.lock, [this] (bool v) { lockButton->setToggleState (v, juce::dontSendNotification); }, yes);
    bind (dice.*kind.range, [this] (juce::Range<int> r) { showRange (r); }, yes);
    bind (adapter.*kind.values, [this] (BWVoiceInts v) { showValues (v); }, yes);
    bind (adapter.chord, [this] { updateVoiceMasks(); }, yes);
    bind (adapter.inversions, [this] { updateVoiceMasks(); }, yes);
}

BWVoiceValueTab::~BWVoiceValueTab()
{
    // Clears each slider's look-and-feel so no slider still refers to voiceSliderLAF while the
    // members are torn down.
    for (auto& slider : voiceSliders)
        slider->setLookAndFeel (nullptr);
}

void BWVoiceValueTab::showValues (const BWVoiceInts& values)
{
    for (int k = 0; k < numChordVoices; ++k)
    {
        // Row k shows model voice 4 - k. A sync row reverses the value, so a stored 12 (no delay)
        // sits at position 0, the left end.
        const int v = values[(std::size_t) (4 - k)];
        voiceSliders[(std::size_t) k]->setValue (kind.sync ? 12 - v : v, juce::dontSendNotification);
    }
    // The tab paints the sync labels from the slider positions, so new values need a repaint.
    if (kind.sync)
        repaint();
}

void BWVoiceValueTab::showRange (juce::Range<int> range)
{
    const auto t = kind.sync ? syncThumbs (range) : linearThumbs (range);
    // The thumbs are written straight into the slider's fields, then it is repainted.
    rangeSlider->minValue = t.min;
    rangeSlider->maxValue = t.max;
    rangeSlider->repaint();
}

void BWVoiceValueTab::updateVoiceMasks()
{
    // Model voice i needs a chord type of at least i + 1 notes. With a triad (3 notes), voices i =
    // 3 and 4 are masked, which are rows 1 and 0 at the top. A voice that is switched off in the
    // inversions is masked too.
    const int notes = chordTypeAt (dice.adapter.chord.get()).noteCount;
    const auto inversions = dice.adapter.inversions.get();
    for (int i = 0; i < numChordVoices; ++i)
        voiceMasks[(std::size_t) (4 - i)]->setVisible (notes < i + 1 || ! inversions[(std::size_t) i].enabled);
}

BWVoiceInts BWVoiceValueTab::readSliders() const
{
    BWVoiceInts values {};
    for (int i = 0; i < numChordVoices; ++i)
    {
        // The reverse of showValues: row 4 - i feeds model index i, and a sync position p stores
        // 12 - p.
        const int position = (int) voiceSliders[(std::size_t) (4 - i)]->getValue();
        values[(std::size_t) i] = kind.sync ? 12 - position : position;
    }
    return values;
}

//==============================================================================
void BWVoiceValueTab::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto& rb = kind.rangeBounds;
    // rangeBounds and sliderArea are fractions of the tab, scaled by its current width and height.
    rangeSlider->setBounds (roundedRect (rb.getX() * W, rb.getY() * H, rb.getWidth() * W, rb.getHeight() * H));

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    // Five rows, each 8% of the tab's height, are spread over sliderArea with equal gaps between
    // them.
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    for (auto& slider : voiceSliders)
        box.items.add (juce::FlexItem (*slider).withHeight (0.08f * H));
    const auto& a = kind.sliderArea;
    box.performLayout (juce::Rectangle<float> (a.getX() * W, a.getY() * H, a.getWidth() * W, a.getHeight() * H));

    for (std::size_t k = 0; k < voiceMasks.size(); ++k)
    {
        const auto s = voiceSliders[k]->getBounds();
        // A sync mask runs to the tab's right edge so it also covers the note-length label painted
        // beyond the slider; a linear mask only overlaps its slider by one pixel.
        voiceMasks[k]->setBounds (kind.sync ? juce::Rectangle<int> (s.getX(), s.getY(), juce::jmax (0, getWidth() - s.getX()), s.getHeight())
                                            : s.expanded (1));
    }

    // The frame's common controls are laid out last, over the whole tab.
    layoutCommonControls (getLocalBounds().toFloat());
}

void BWVoiceValueTab::paint (juce::Graphics& g)
{
    // The frame is painted first; sync tabs then add a pill-shaped label per row, derived from
    // that slider's current position.
    BWChordConfigurationTabCommon::paint (g);
    if (! kind.sync)
        return;

    for (auto& slider : voiceSliders)
    {
        const auto geometry = syncLabelGeometry (slider->getBounds(), getWidth());
        const auto text = syncLabelText (12 - (int) slider->getValue());
        // No delay has no label, and a fill with no area cannot be drawn.
        if (text.isEmpty() || geometry.fill.isEmpty())
            continue;
        g.setColour (palette[41]);
        g.fillRoundedRectangle (geometry.fill, geometry.fill.getHeight() / 2.0f);
        g.setColour (palette[32]);
        g.setFont (BWAssets::getExtraBoldFont (0.7f * geometry.fill.getHeight()));
        g.drawFittedText (text, geometry.text, juce::Justification::centred, 1, 1.0f);
    }
}

//==============================================================================
void BWVoiceValueTab::buttonClicked (juce::Button* button)
{
    try
    {
        auto& adapter = dice.adapter;
        if (button == diceButton.get())
        {
            (dice.*kind.roll)();
        }
        else if (button == resetButton.get())
        {
            (dice.*kind.reset)();
        }
        else if (button == infinityButton.get() || button == lockButton.get())
        {
            // Both flags share this path; only the chosen mirror differs.
            auto& mirror = adapter.*(button == infinityButton.get() ? kind.infinity : kind.lock);
            const bool on = button->getToggleState();
            // An unchanged toggle returns before a transaction opens, so no empty undo step is
            // recorded.
            if (mirror.get() == on)
                return;
            BWUndoManager::ScopedTransaction step (dice.manager.undoManager);
            // The state is captured before the write so that undo restores the previous flag.
            adapter.captureUndoState();
            mirror.set (on, BWWriteFlags::notify);
            // Leaving infinity hands the global settings to the robot chords that follow them.
            if (button == infinityButton.get() && ! on)
                dice.applyVoiceSettingsToRobotChords();
        }
    }
    catch (...)
    {
        // Nothing may unwind into the framework's click handling.
        jassertfalse;
    }
}

void BWVoiceValueTab::sliderDragStarted (juce::Slider*)
{
    try
    {
        // A drag while the sequence plays edits the robot chord under the play position.
        followPlayingChord (dice.adapter);
        // Opens a gesture so that a whole drag can become one undo step, closed again in
        // sliderDragEnded.
        sliderUndo.gestureStarted();
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWVoiceValueTab::sliderDragEnded (juce::Slider*)
{
    sliderUndo.gestureEnded();
}

void BWVoiceValueTab::sliderValueChanged (juce::Slider*)
{
    try
    {
        applyVoiceValues();
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWVoiceValueTab::applyVoiceValues()
{
    // Repaints even when the values match, since the labels follow the slider position.
    if (kind.sync)
        repaint();

    auto& mirror = dice.adapter.*kind.values;
    const auto values = readSliders();
    // Repeated callbacks with the same values record nothing.
    if (values == mirror.get())
        return;

    // The write runs inside sliderUndo's handling for the open gesture and notifies the mirror's
    // listeners.
    sliderUndo.change (dice, [&] { mirror.set (values, BWWriteFlags::notify); });
}

//==============================================================================
void BWVoiceValueTab::rangeDragStarted (BWChordEditorRangeSlider*)
{
    // rangeChanged compares every later thumb position with this snapshot, and the cleared flag
    // lets the gesture record its first undo action.
    gestureThumbs = { rangeSlider->minValue, rangeSlider->maxValue };
    gestureRange = (dice.*kind.range).get();
    rangeGestureRecorded = false;
}

void BWVoiceValueTab::rangeChanged (BWChordEditorRangeSlider*)
{
    try
    {
        auto& range = dice.*kind.range;
        const auto stored = rangeDuringGesture (kind.sync, gestureThumbs, gestureRange,
                                                { rangeSlider->minValue, rangeSlider->maxValue });
        if (kind.sync)
            repaint();
        if (stored == range.get())
            return;
        // Only the first real change of a gesture records the range from before it, so a single
        // undo reverts the whole drag.
        if (! rangeGestureRecorded)
        {
            dice.manager.undoManager.captureUndoableAction (&range, range.get());
            rangeGestureRecorded = true;
        }
        // The slider shows it already.
        range.set (stored, BWWriteFlags::silent);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWVoiceValueTab::rangeReset (BWChordEditorRangeSlider*)
{
    try
    {
        auto& range = dice.*kind.range;
        // A double-click resets to kind.doubleClickRange; this is skipped when the range is
        // already there, so no empty undo action is recorded.
        if (range.get() == kind.doubleClickRange)
            return;
        dice.manager.undoManager.captureUndoableAction (&range, range.get());
        // Notifying lets the range binding run showRange, which moves the thumbs to match.
        range.set (kind.doubleClickRange, BWWriteFlags::notify);
    }
    catch (...)
    {
        jassertfalse;
    }
}

//==============================================================================
namespace
{
using A = BWChordConfigurationAdapter;

// Each Kind gives the title, sync flag, value and flag mirrors, range, range-slider bounds and
// slider area as tab fractions, roll and reset actions, and double-click range. The tab keeps only
// a reference to its Kind, so these objects have static storage duration.
const BWVoiceValueTab::Kind velocityKind { "VELOCITY", false, &A::velocities, &A::velocitiesInfinity, &A::velocitiesLock,
                                           &BWDice::velocityRange, { 0.2025f, 0.185f, 0.7244f, 0.08f },
                                           { 0.17f, 0.33f, 0.785f, 0.6f }, &BWDice::rollVelocities,
                                           &BWDice::resetVelocities, { 20, 100 } };
const BWVoiceValueTab::Kind timingKind { "", false, &A::timings, &A::timingsInfinity, &A::timingsLock,
                                         &BWDice::timingRange, { 0.1965f, 0.185f, 0.68f, 0.08f },
                                         { 0.17f, 0.33f, 0.73f, 0.6f }, &BWDice::rollTimings, &BWDice::resetTimings,
                                         { 0, 100 } };
// The only sync kind: no title, 0..12 sliders and a double-click range of {0, 9}.
const BWVoiceValueTab::Kind syncTimingKind { "", true, &A::syncTimings, &A::syncTimingsInfinity, &A::syncTimingsLock,
                                             &BWDice::syncTimingRange, { 0.1965f, 0.185f, 0.68f, 0.08f },
                                             { 0.17f, 0.33f, 0.73f, 0.6f }, &BWDice::rollSyncTimings,
                                             &BWDice::resetSyncTimings, { 0, 9 } };
} // namespace

// Each concrete tab only chooses its Kind; all behaviour lives in BWVoiceValueTab.
BWVelocityEditor::BWVelocityEditor (BWDice& d) : BWVoiceValueTab (d, velocityKind) {}
BWTimingEditor::BWTimingEditor (BWDice& d) : BWVoiceValueTab (d, timingKind) {}
BWSyncTimingEditor::BWSyncTimingEditor (BWDice& d) : BWVoiceValueTab (d, syncTimingKind) {}
