/*
 * Tests for the sequencer's step ruler, its chord-name mask and the panel that places them, each
 * built over a model fixture and checked through snapshots, timers fired by hand and the model's
 * state values. State is always written with notify, and each check runs right after the write
 * with no message loop in between, so the tests depend on the components reacting to those writes
 * at once. Pixel checks sample points taken from the ruler's own cell geometry, so they follow the
 * layout rather than fixed coordinates. The last test draws contact sheets of the rows, the ruler
 * and the mask and writes them as screenshots.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWPalette.h"
#include "ui/performance/BWSequencerMask.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/performance/BWSequencerSteps.h"

#include <gtest/gtest.h>

namespace sequencer_ruler_mask_test
{

// The step ruler with its beats and play marker, the chord-name mask with its ring and fading
// name, the panel that holds them for now, and pictures of all three.

namespace
{
// Builds a chord starting at step `first` and lasting `length` steps, with inversion slots 0 to 3
// enabled. Each argument is cast to uint8 with no range check, so callers must keep values within
// 0 to 255. With the defaults (note 60, type 2, scale 1) BWChord::getName gives "Cmaj7", which the
// mask test asserts before relying on it.
BWChord namedChord (int first, int length, int note = 60, int type = 2, bool locked = false)
{
    BWChord c;
    c.firstStep = (std::uint8_t) first;
    c.steps = (std::uint8_t) length;
    c.note = (std::uint8_t) note;
    c.scale = 1;
    c.chord = (std::uint8_t) type;
    c.lock = locked ? 1 : 0;
    for (int v = 0; v < 4; ++v)
        c.inversions[(std::size_t) v].enabled = 1;
    return c;
}

class SequencerRuler : public ::testing::Test
{
protected:
    // Both chord rows are emptied before the ruler is built, so every ruler test starts with no
    // chords in the grid.
    SequencerRuler()
    {
        manager.sequencer.robotChordsState.set ({}, BWWriteFlags::notify);
        manager.sequencer.humanChordsState.set ({}, BWWriteFlags::notify);
        ruler = std::make_unique<BWSequencerSteps> (manager);
        ruler->setSize (900, 94);
    }

    // Turns a step and a float y into the integer pixel at that step's cell centre. Subtracting
    // 0.5 before rounding picks the pixel whose centre lies nearest the float coordinate: a centre
    // x of 45.7 becomes 45.2 and rounds to pixel 45.
    juce::Point<int> at (int step, float y) const
    {
        return { juce::roundToInt (ruler->getCells().cell (step).getCentreX() - 0.5f), juce::roundToInt (y - 0.5f) };
    }

    // Declared before `manager`, which is bound to model.manager(); members are initialised in
    // declaration order, so swapping them would bind the reference to an unbuilt fixture.
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    std::unique_ptr<BWSequencerSteps> ruler;
};

class SequencerMask : public ::testing::Test
{
protected:
    SequencerMask() { mask.setSize (1024, 246); }

    // Publishes a triggered chord with notify. A present flag of true shows the chord's name,
    // false starts the fade. The default chord is namedChord (0, 1), which names as "Cmaj7".
    void trigger (bool present, const BWChord& chord = namedChord (0, 1))
    {
        manager.renderer.triggeredChord.set ({ present, chord }, BWWriteFlags::notify);
    }

    // The fade is read as the alpha of the label's text colour, from 0 (hidden) to 255 (fully
    // shown).
    int nameAlpha() const { return mask.nameVisualizer->getLabel().findColour (juce::Label::textColourId).getAlpha(); }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    // Built from `manager`, so it must stay declared after `model` and `manager`.
    BWSequencerMask mask { manager };
};
} // namespace

//==============================================================================
TEST_F (SequencerRuler, BeatStartsCarryABackdropAndDarkDots)
{
    // Sample points for the beat dots lie 10% and 62% of the way down a cell. The distance is
    // measured from the first pixel centre (y + 0.5) over height minus one. For example, a cell at
    // y 0 that is 41 high gives 0.5 + 4 = 4.5 for the top point.
    const auto dotTop = [&] (int step)
    {
        const auto c = ruler->getCells().cell (step);
        return c.getY() + 0.5f + 0.1f * (c.getHeight() - 1.0f);
    };
    const auto dotLow = [&] (int step)
    {
        const auto c = ruler->getCells().cell (step);
        return c.getY() + 0.5f + 0.62f * (c.getHeight() - 1.0f);
    };

    // Each note length sets which steps start a beat: 0, 4, 8 and 12 for sixteenths and whole
    // notes, 0, 3 and 6 for eighth triplets. `others` lists steps that must show neither the
    // backdrop nor the dots.
    const struct
    {
        BWNoteLength length;
        std::vector<int> beatStarts, others;
    } cases[] = {
        { BWNoteLength::sixteenth, { 0, 4, 8 }, { 1, 3, 6 } },
        { BWNoteLength::eighthTriplet, { 0, 3, 6 }, { 1, 4, 8 } },
        { BWNoteLength::whole, { 0, 4, 8, 12 }, { 2, 5, 9 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.length);
        manager.sequencer.noteLength.set (c.length, BWWriteFlags::notify);
        // Step 40 lies beyond what the marker test treats as outside (32 and up), so no play
        // marker covers the sampled cells.
        manager.renderer.currentStep.set (40, BWWriteFlags::notify);
        const auto image = uitest::snapshot (*ruler);

        for (int step : c.beatStarts)
        {
            SCOPED_TRACE (step);
            EXPECT_TRUE (uitest::pixelIs (image, at (step, 35.0f).x, at (step, 35.0f).y, palette[19], 2));
            EXPECT_TRUE (uitest::pixelIs (image, at (step, dotTop (step)).x, at (step, dotTop (step)).y, palette[11], 4));
            EXPECT_TRUE (uitest::pixelIs (image, at (step, dotLow (step)).x, at (step, dotLow (step)).y, palette[11], 4));
        }
        for (int step : c.others)
        {
            SCOPED_TRACE (step);
            // A non-beat step is fully transparent at y 35, and at its top dot point it shows the
            // same colour that a beat start's backdrop shows at y 35.
            EXPECT_EQ (image.getPixelAt (at (step, 35.0f).x, at (step, 35.0f).y).getAlpha(), 0);
            EXPECT_TRUE (uitest::pixelIs (image, at (step, dotTop (step)).x, at (step, dotTop (step)).y, palette[19], 4));
        }
    }
}

TEST_F (SequencerRuler, MarkerSitsOnTheCurrentStepOnly)
{
    // The marker disc is sampled 95% of the way down the step's cell, in its centre column.
    const auto discCentre = [&] (int step)
    {
        const auto c = ruler->getCells().cell (step);
        return at (step, c.getY() + 0.95f * c.getHeight());
    };

    manager.renderer.currentStep.set (5, BWWriteFlags::notify);
    auto image = uitest::snapshot (*ruler);
    EXPECT_TRUE (uitest::pixelIs (image, discCentre (5).x, discCentre (5).y, palette[32], 24));
    EXPECT_EQ (image.getPixelAt (discCentre (9).x, discCentre (9).y).getAlpha(), 0);

    manager.renderer.currentStep.set (9, BWWriteFlags::notify);
    image = uitest::snapshot (*ruler);
    EXPECT_TRUE (uitest::pixelIs (image, discCentre (9).x, discCentre (9).y, palette[32], 24));
    EXPECT_EQ (image.getPixelAt (discCentre (5).x, discCentre (5).y).getAlpha(), 0);

    // With the marker step past either end, the bottom band from y 70 to 93 must not contain the
    // marker colour anywhere across the full width.
    for (int outside : { 32, -1 })
    {
        manager.renderer.currentStep.set (outside, BWWriteFlags::notify);
        image = uitest::snapshot (*ruler);
        EXPECT_FALSE (uitest::regionContains (image, { 0, 70, 900, 24 }, palette[32], 24)) << outside;
    }
}

TEST_F (SequencerRuler, StepCountRelaysTheRulerAndBothRowsAndOneStepGivesOneColumn)
{
    // With one step the single cell starts at x 3. With 64 steps the last cell ends at 897, so the
    // cells keep a 3-pixel inset on each side of the 900-wide ruler, whatever the step count.
    manager.sequencer.steps.set (1, BWWriteFlags::notify);
    EXPECT_EQ (ruler->getCells().count, 1);
    EXPECT_EQ (ruler->robotRow->getCells().count, 1);
    EXPECT_EQ (ruler->humanRow->getCells().count, 1);
    EXPECT_FLOAT_EQ (ruler->getCells().cell (0).getX(), 3.0f);

    manager.sequencer.steps.set (64, BWWriteFlags::notify);
    EXPECT_EQ (ruler->getCells().count, 64);
    EXPECT_EQ (ruler->humanRow->getCells().count, 64);
    EXPECT_NEAR (ruler->humanRow->getCells().cell (63).getRight(), 897.0f, 1e-3);
}

// Destroys the ruler while both a fade and a drag are under way, then drains messages and
// animations. The test passes only if nothing pending still reaches the freed rows.
TEST_F (SequencerRuler, DestroyedDuringAFadeAndAGesture)
{
    manager.sequencer.robotChordsState.set ({ namedChord (0, 4) }, BWWriteFlags::notify);
    manager.dice.onsetsChanged.emit();
    const float x = ruler->robotRow->getChordBounds (0, 4).getCentreX();
    // DirectMouse sends the press and the drag straight to the robot row, without going through a
    // window peer, so this test needs no display.
    uitest::DirectMouse (*ruler->robotRow).press ({ x, 14.0f });
    uitest::DirectMouse (*ruler->robotRow).dragTo ({ x + 40.0f, 14.0f });
    ruler.reset();
    EXPECT_TRUE (uitest::flushMessages());
    uitest::finishAnimations();
}

//==============================================================================
TEST_F (SequencerMask, ShapesLeaveTheTopLeftCornerOpen)
{
    // Points inside the mask's shapes show its colour, while (30, 60) and (200, 30) in the
    // top-left stay fully transparent.
    const auto image = uitest::snapshot (mask);
    EXPECT_TRUE (uitest::pixelIs (image, 500, 30, palette[11], 2));
    EXPECT_TRUE (uitest::pixelIs (image, 30, 150, palette[11], 0));
    EXPECT_EQ (image.getPixelAt (30, 60).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (200, 30).getAlpha(), 0);
}

TEST_F (SequencerMask, RingTurnsOnlyWhileEnabled)
{
    auto& ring = *mask.ring;
    // The ring's timer is already running when the mask is built, at 66 ms per tick. Two snapshots
    // later its frame counter must be above zero.
    EXPECT_TRUE (ring.isTimerRunning());
    EXPECT_EQ (ring.getTimerInterval(), 66);

    uitest::snapshot (mask);
    uitest::snapshot (mask);
    EXPECT_GT (ring.getFrameCounter(), 0);

    // A disabled parent stops it; enabling again restarts it from the first frame.
    mask.setEnabled (false);
    EXPECT_FALSE (ring.isTimerRunning());
    mask.setEnabled (true);
    EXPECT_TRUE (ring.isTimerRunning());
    EXPECT_EQ (ring.getFrameCounter(), 0);

    // Disabling the two children stops both animations.
    mask.ring->setEnabled (false);
    mask.nameVisualizer->setEnabled (false);
    EXPECT_FALSE (mask.ring->isTimerRunning());
    EXPECT_FALSE (mask.nameVisualizer->isTimerRunning());
}

TEST_F (SequencerMask, NameShowsAtOnceAndFadesOutInTwelveTicks)
{
    // The label starts with the text "CHORD" and a 100 ms timer, but its alpha stays at 0 until a
    // chord is triggered.
    auto& name = *mask.nameVisualizer;
    EXPECT_EQ (name.getLabel().getText(), "CHORD");
    EXPECT_TRUE (name.isTimerRunning());
    EXPECT_EQ (name.getTimerInterval(), 100);
    uitest::fireTimer (name);
    EXPECT_EQ (nameAlpha(), 0) << "transparent until the first chord";

    const auto chord = namedChord (0, 1);
    ASSERT_EQ (BWChord::getName (chord), "Cmaj7");
    trigger (true, chord);
    EXPECT_EQ (name.getLabel().getText(), "Cmaj7");
    uitest::fireTimer (name);
    EXPECT_EQ (nameAlpha(), 255);

    trigger (false);
    // After release the alpha falls over exactly twelve ticks. It stays above zero through tick
    // 11, is 0 at tick 12, and further ticks keep it at 0.
    for (int tick = 1; tick <= 12; ++tick)
    {
        uitest::fireTimer (name);
        if (tick < 12)
        {
            EXPECT_GT (nameAlpha(), 0) << tick;
        }
    }
    EXPECT_EQ (nameAlpha(), 0) << "exactly transparent at the twelfth tick";
    uitest::fireTimer (name);
    EXPECT_EQ (nameAlpha(), 0);

    // Half-way through a fade a new chord jumps back to full opacity.
    trigger (true, chord);
    uitest::fireTimer (name);
    trigger (false);
    // Six of the twelve fade ticks give 255 × 6 / 12 = 127.5, hence the check for 128 within 1.
    for (int tick = 0; tick < 6; ++tick)
        uitest::fireTimer (name);
    EXPECT_NEAR (nameAlpha(), 128, 1);
    // A different chord (note 62, type 7) arriving mid-fade both resets the alpha to 255 and
    // replaces the text.
    trigger (true, namedChord (0, 1, 62, 7));
    uitest::fireTimer (name);
    EXPECT_EQ (nameAlpha(), 255);
    EXPECT_EQ (name.getLabel().getText(), BWChord::getName (namedChord (0, 1, 62, 7)));

    // A chord with no voice shows an empty name; the playing chord's changes read the
    // triggered one.
    BWChord silent;
    // A default-constructed BWChord gives an empty name.
    trigger (true, silent);
    EXPECT_EQ (name.getLabel().getText(), "");
    manager.renderer.playingChord.set ({ true, chord }, BWWriteFlags::notify);
    EXPECT_EQ (name.getLabel().getText(), "");
}

//==============================================================================
TEST (SequencerStubPanel, GridInPlaceAndMaskWhileTheSequencerIsOff)
{
    uitest::ModelFixture model;
    auto& manager = model.manager();
    // With the sequencer enabled, the mask is hidden, its ring is disabled and the name timer is
    // stopped. Turning the sequencer off shows the mask and starts both animations, and neither
    // change adds an undo entry.
    manager.sequencer.enabled.set (true, BWWriteFlags::notify);
    BWSequencerPanel panel (manager);
    panel.setSize (1024, 246);

    // The 900 by 94 grid sits at (64, 139) in the 1024 by 246 panel. That leaves 64 px on the
    // left, 60 on the right (64 + 900 + 60 = 1024) and 13 below (139 + 94 = 233).
    EXPECT_EQ (panel.stepGrid->getBounds(), juce::Rectangle<int> (64, 139, 900, 94));
    EXPECT_EQ (panel.chordNameMask->getBounds(), juce::Rectangle<int> (0, 0, 1024, 246));
    EXPECT_FALSE (panel.chordNameMask->isVisible());
    EXPECT_FALSE (panel.chordNameMask->ring->isEnabled());
    EXPECT_FALSE (panel.chordNameMask->nameVisualizer->isTimerRunning());

    manager.sequencer.enabled.set (false, BWWriteFlags::notify);
    EXPECT_TRUE (panel.chordNameMask->isVisible());
    EXPECT_TRUE (panel.chordNameMask->ring->isEnabled());
    EXPECT_TRUE (panel.chordNameMask->ring->isTimerRunning());
    EXPECT_TRUE (panel.chordNameMask->nameVisualizer->isTimerRunning());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 0u);
}

//==============================================================================
TEST (SequencerScreenshots, RowsRulerAndMask)
{
    uitest::ModelFixture model;
    auto& manager = model.manager();
    auto& s = manager.sequencer;
    // The active range runs from step 4 to 23. The chord comments below describe each chord's
    // place relative to this range.
    s.activeRange.set ({ 4, 23 }, BWWriteFlags::notify);

    BWChordList robot;
    robot.push_back (namedChord (0, 2, 60, 2, true));  // locked, outside the range
    robot.push_back (namedChord (5, 4, 62, 7));        // inside
    robot.push_back (namedChord (10, 3, 64, 4));       // selected
    robot.push_back (namedChord (14, 4, 65, 2));       // the neighbour trimmed by the preview
    robot.push_back (namedChord (21, 6, 67, 0));       // straddles the range's end
    robot.push_back (namedChord (28, 1, 69, 3));       // a name too long to fit
    s.robotChordsState.set (robot, BWWriteFlags::notify);
    BWChordList human;
    human.push_back (namedChord (2, 6, 57, 7));
    human.push_back (namedChord (12, 8, 60, 0));
    human.push_back (namedChord (24, 2, 55, 2));
    s.humanChordsState.set (human, BWWriteFlags::notify);
    // Index 2 is the chord at step 10 that is three steps long, which the drag below resizes.
    manager.dice.adapter.selectRobotChord (2);

    BWSequencerSteps grid (manager);
    grid.setSize (900, 94);
    auto& robotRow = *grid.robotRow;

    uitest::ContactSheet rows (palette[6], 1);
    rows.add ("robot row", uitest::snapshot (robotRow));

    // Mid-gesture: the selected chord's right end dragged into its neighbour.
    uitest::DirectMouse mouse (robotRow);
    const auto selected = robotRow.getChordBounds (10, 3);
    mouse.press ({ selected.getRight() + 2.0f, 14.0f });
    // At 900 / 32 = 28.125 px per step, 15.6 steps is 438.75 px. That drags the selected chord's
    // right end into its neighbour, which covers steps 14 to 17.
    mouse.dragTo ({ 15.6f * 900.0f / 32.0f, 14.0f });
    const auto preview = uitest::snapshot (robotRow);
    // The neighbour's remainder after the release would cover steps 16 and 17. The right side of
    // its pill is sampled 4 px in from the edge.
    const auto trimmed = computeChordPill (robotRow.getChordBounds (16, 2));
    EXPECT_NEAR (preview.getPixelAt (juce::roundToInt (trimmed.getRight() - 4.0f), 18).getAlpha(), 0xbf, 2)
        << "what the release leaves of the neighbour is drawn at alpha 0xbf";
    rows.add ("robot row: right end dragged into the next chord", preview);
    mouse.release();

    // The human row is disabled only for its own snapshot and enabled again before the ruler
    // shots.
    s.humanEnabled.set (false, BWWriteFlags::notify);
    rows.add ("human row, disabled", uitest::snapshot (*grid.humanRow));
    s.humanEnabled.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (uitest::writeScreenshot (rows.render(), "seq_rows.png").existsAsFile());

    // The ruler over 16 steps in 1/16 and in 1/8T, the marker on step 5.
    s.robotChordsState.set ({}, BWWriteFlags::notify);
    s.humanChordsState.set ({}, BWWriteFlags::notify);
    s.steps.set (16, BWWriteFlags::notify);
    manager.renderer.currentStep.set (5, BWWriteFlags::notify);
    uitest::ContactSheet ruler (palette[6], 1);
    s.noteLength.set (BWNoteLength::sixteenth, BWWriteFlags::notify);
    ruler.add ("1/16", uitest::snapshot (grid));
    s.noteLength.set (BWNoteLength::eighthTriplet, BWWriteFlags::notify);
    ruler.add ("1/8T", uitest::snapshot (grid));
    EXPECT_TRUE (uitest::writeScreenshot (ruler.render(), "seq_ruler.png").existsAsFile());

    // The mask with "Cmaj7" at full opacity and half-way through its fade.
    BWSequencerMask mask (manager);
    mask.setSize (1024, 246);
    manager.renderer.triggeredChord.set ({ true, namedChord (0, 1) }, BWWriteFlags::notify);
    // One timer tick makes the triggered name visible before the first snapshot. After release,
    // six further ticks bring it halfway through its fade.
    uitest::fireTimer (*mask.nameVisualizer);
    uitest::ContactSheet masks (palette[6], 1);
    masks.add ("Cmaj7", uitest::snapshot (mask));
    manager.renderer.triggeredChord.set ({ false, BWChord() }, BWWriteFlags::notify);
    for (int tick = 0; tick < 6; ++tick)
        uitest::fireTimer (*mask.nameVisualizer);
    masks.add ("half-way through the fade", uitest::snapshot (mask));
    EXPECT_TRUE (uitest::writeScreenshot (masks.render(), "seq_mask.png").existsAsFile());
}
} // namespace sequencer_ruler_mask_test
