/*
 * Keeps a row's own copy of one chord list, the step count, the active range, the chord selection
 * and the enabled flag in step with the model through listeners, then paints that copy and edits
 * it with the mouse. A press stores the gesture's kind, the grabbed step boundary and a working
 * copy of the dragged chord in dragChord; drags change only that copy and the row's list, and the
 * release writes the result once through writeBack. buttonDown, gestureCancelled and gestureStart
 * let a list or step change arriving between press and release cancel the gesture instead of being
 * overwritten.
 */
#include "ui/performance/BWSequencerRow.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

BWSequencerRow::BWSequencerRow (BWManager& m, juce::Colour c, ChordListValue& list, EnabledValue& enabled, bool robot)
    : manager (m),
      colour (c),
      chordList (list),
      enabledValue (enabled),
      isRobot (robot)
{
    // Read before layoutCells so the first columns match the grid; bind then delivers every bound
    // value at once through TriggerNotification::yes.
    steps = manager.sequencer.steps.get();
    layoutCells();
    bind();
}

BWSequencerRow::~BWSequencerRow()
{
    // A fade still running would otherwise outlive the row in the desktop's animator.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

void BWSequencerRow::bind()
{
    auto& s = manager.sequencer;

    BWListener::bind (
        s.steps,
        [this] (int count)
        {
            if (buttonDown)
                cancelGesture();

            steps = count;

            // A selected chord that starts at or past the new count is off the grid, so the
            // editor's selection is dropped; e.g. a chord at step 20 when the count falls to 16.
            if (selectedIndex >= 0 && selectedIndex < (int) chords.size()
                && (int) chords[(std::size_t) selectedIndex].firstStep >= count)
                manager.dice.adapter.clearChordSelection();

            layoutCells();
            repaint();
        },
        TriggerNotification::yes);

    BWListener::bind (
        s.activeRange,
        [this] (juce::Range<int> range)
        {
            activeRange = range;
            repaint();
        },
        TriggerNotification::yes);

    BWListener::bind (
        chordList,
        [this] (const BWChordList& list)
        {
            // Passing true ends a running fade at its final state, so a new list never stays half
            // transparent.
            juce::Desktop::getInstance().getAnimator().cancelAnimation (this, true);

            if (buttonDown)
                cancelGesture();

            chords = list;
            repaint();
        },
        TriggerNotification::yes);

    BWListener::bind (
        enabledValue,
        [this] (bool enabled)
        {
            setEnabled (enabled);
            setInterceptsMouseClicks (enabled, enabled);
            repaint();
        },
        TriggerNotification::yes);

    BWListener::bind (manager.dice.absoluteChordRoot, [this] { repaint(); }, TriggerNotification::yes);

    BWListener::bind (
        manager.dice.adapter.selector,
        [this] (BWChordConfigurationAdapter::Selector selector)
        {
            // Only a selector of kind 2 naming this row's list, 0 for robot and 1 for human, marks
            // a chord here; any other selector clears the highlight.
            const int ownList = isRobot ? 0 : 1;
            selectedIndex = selector.kind == 2 && selector.list == ownList ? selector.index : -1;
            repaint();
        },
        TriggerNotification::yes);

    if (isRobot)
    {
        // Only the robot row fades, since only its list is rebuilt by the dice.
        BWListener::bind (manager.dice.onsetsChanged, [this] { fadeIn (250); });
        BWListener::bind (manager.dice.chordsChanged, [this] { fadeIn (100); });
    }
}

void BWSequencerRow::fadeIn (int milliseconds)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Cancelling first restarts a fade already running, rather than stacking a second one on the
    // same component.
    animator.cancelAnimation (this, true);
    setAlpha (0.0f);
    setVisible (true);
    // The bounds stay the same, so the animation changes only alpha, from 0 to 1 over the given
    // time.
    animator.animateComponent (this, getBounds(), 1.0f, milliseconds, false, 1.0, 1.0);
}

//==============================================================================
void BWSequencerRow::resized()
{
    layoutCells();
}

void BWSequencerRow::layoutCells()
{
    // Recomputed on every resize and step change, since hit testing, pointer mapping and painting
    // all read these columns.
    cells = computeStepColumns ((float) getWidth(), 0.0f, (float) getHeight(), steps);
}

juce::Rectangle<float> BWSequencerRow::getChordBounds (int first, int length) const noexcept
{
    return computeChordBounds (cells, (float) getHeight(), first, length);
}

BWChordHit BWSequencerRow::hitAt (juce::Point<float> position) const noexcept
{
    return hitTestChords (chords, cells, (float) getHeight(), position);
}

BWPointerSteps BWSequencerRow::pointerSteps (juce::Point<float> position) const noexcept
{
    return mapPointerToSteps (position.x, (float) getWidth(), steps);
}

void BWSequencerRow::resetGesture()
{
    dragMode = DragMode::none;
    grabStep = -1;
    dragIndex = -1;
    dragChord = BWChord();
    insertedOnClick = false;
}

void BWSequencerRow::cancelGesture()
{
    resetGesture();
    gestureCancelled = true;
    repaint();
}

void BWSequencerRow::writeBack (const BWChordList& list)
{
    // Skipping an identical list keeps a gesture that ends where it began from adding an empty
    // undo step.
    if (sameChords (list, chordList.get()))
        return;

    try
    {
        chordList.set (list, BWWriteFlags::recordAndNotify);
    }
    catch (...)
    {
        // The undo capture could not allocate: the list is left as it was.
        jassertfalse;
    }
}

//==============================================================================
void BWSequencerRow::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void BWSequencerRow::mouseMove (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    switch (hitAt (e.position).zone)
    {
        // The cursor shows which end of the chord under the pointer a press would resize; body and
        // empty space share the normal cursor.
        case BWChordZone::leftEdge: setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor); break;
        case BWChordZone::rightEdge: setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor); break;
        case BWChordZone::body:
        case BWChordZone::none: setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }
}

void BWSequencerRow::mouseExit (const juce::MouseEvent&)
{
    // During a drag the resize cursor stays until the release.
    if (dragMode == DragMode::none)
        setMouseCursor (juce::MouseCursor::NormalCursor);

    repaint();
}

void BWSequencerRow::mouseDown (const juce::MouseEvent& e)
{
    // Every press starts clean, with buttonDown false while it runs so that a write made here does
    // not cancel this gesture through the list listener.
    resetGesture();
    gestureCancelled = false;
    buttonDown = false;

    if (! isEnabled())
        return;

    const auto hit = hitAt (e.position);

    if (hit.index >= 0)
    {
        const auto& chord = chords[(std::size_t) hit.index];

        // A chord longer than the grid has nowhere to move; its ends still drag.
        if (! (hit.zone == BWChordZone::body && (int) chord.steps > steps))
        {
            // The grab step is the step boundary nearest the press; drags measure their distance
            // from it.
            dragMode = hit.zone == BWChordZone::leftEdge    ? DragMode::resizeLeft
                       : hit.zone == BWChordZone::rightEdge ? DragMode::resizeRight
                                                            : DragMode::move;
            grabStep = pointerSteps (e.position).boundary;
            dragIndex = hit.index;
            dragChord = chord;
            repaint();
        }
    }
    else if (isRobot)
    {
        // An empty spot in the robot row starts no edit; the press still counts, so its release
        // clears the selection.
        repaint();
    }
    else if (e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown())
    {
        const int column = pointerSteps (e.position).cell;
        auto list = chordList.get();

        // A full list takes no more chords: inserting would overflow it.
        if (cells.has (column) && cells.cell (column).contains (e.position) && manager.renderer.chordCaptured.get()
            && list.size() < list.capacity())
        {
            // The inserted chord is the last triggered one, placed one step long in the clicked
            // column and appended at the end of the list.
            auto inserted = manager.renderer.triggeredChord.get().second;
            inserted.firstStep = (std::uint8_t) column;
            inserted.steps = 1;
            list.push_back (inserted);
            writeBack (list);

            if (! chords.empty())
            {
                // Once chords holds the inserted chord at its end, the same press continues as a
                // right-edge drag, so press and drag together insert and stretch it.
                dragMode = DragMode::resizeRight;
                grabStep = column;
                dragIndex = (int) chords.size() - 1;
                dragChord = chords.back();
                insertedOnClick = true;
            }

            repaint();
        }
    }

    // Set last: the insertion's own write above must not cancel the gesture it starts.
    gestureStart = chords;
    buttonDown = true;
}

void BWSequencerRow::mouseDrag (const juce::MouseEvent& e)
{
    if (! buttonDown || ! isEnabled())
        return;

    auto position = e.position;

    // Only moves clamp the pointer to the row, so dragging past either end cannot move a chord
    // past the grid.
    if (dragMode == DragMode::move)
        position = { juce::jlimit (0.0f, (float) getWidth(), position.x), juce::jlimit (0.0f, (float) getHeight(), position.y) };

    const auto pointer = pointerSteps (position);

    // Nothing happens until the pointer crosses to another step boundary.
    if (pointer.boundary == grabStep)
        return;

    if (dragIndex >= 0 && dragIndex < (int) chords.size())
    {
        const auto& entry = chords[(std::size_t) dragIndex];

        switch (dragMode)
        {
            case DragMode::resizeLeft:
                if (dragLeftEdge (dragChord, entry, pointer.boundary))
                    repaint();
                break;

            case DragMode::resizeRight:
                if (dragRightEdge (dragChord, entry, pointer.end, steps))
                    repaint();
                break;

            case DragMode::move:
            {
                // The chord moves one step at a time, so each step can be checked on its own; e.g.
                // grab 3 and pointer at boundary 6 give three single-step moves right.
                const int delta = pointer.boundary - grabStep;

                for (int i = 0; i < std::abs (delta); ++i)
                    moveDraggedChord (chords, dragIndex, dragChord, delta > 0 ? 1 : -1, steps);

                repaint();
                break;
            }

            case DragMode::none: break;
        }
    }

    // The grab follows the pointer, so the next drag measures only the new distance.
    grabStep = pointer.boundary;
}

void BWSequencerRow::mouseUp (const juce::MouseEvent& e)
{
    // The flag is cleared before any write below, so this release's own write cannot cancel it.
    const bool pressed = buttonDown;
    buttonDown = false;

    // A list stored meanwhile (also one not delivered yet) is the newer one: keep it.
    if (pressed && ! sameChords (chordList.get(), gestureStart))
        gestureCancelled = true;

    if (! pressed || gestureCancelled || ! isEnabled())
    {
        resetGesture();
        gestureCancelled = false;
        repaint();
        return;
    }

    auto& adapter = manager.dice.adapter;

    if (e.mouseWasDraggedSinceMouseDown())
    {
        // A drag that began on nothing has nothing to write.
        if (dragMode != DragMode::none)
        {
            adapter.clearChordSelection();
            // The selection is cleared before the edited list is written, so the editor is not
            // left pointing at an index that may have moved.
            writeBack (commitChordEdit (chords, dragIndex, dragChord, dragMode, steps));
        }
    }
    else
    {
        const auto hit = hitAt (e.position);

        // In chord-lock mode a click on a robot chord only flips its lock; it neither selects nor
        // deletes.
        if (manager.chordLockMode.get() && isRobot)
        {
            if (hit.index >= 0)
            {
                auto list = chords;
                auto& chord = list[(std::size_t) hit.index];
                chord.lock = chord.lock != 0 ? 0 : 1;
                writeBack (list);
            }
        }
        else if (e.mods.isRightButtonDown() && hit.index >= 0)
        {
            adapter.clearChordSelection();
            auto list = chords;
            list.erase (list.begin() + hit.index);
            writeBack (list);
        }
        else if (insertedOnClick)
        {
        }
        else if (hit.index < 0 || hit.index == selectedIndex)
        {
            adapter.clearChordSelection();
        }
        else if (isRobot)
        {
            adapter.selectRobotChord (hit.index);
        }
        else
        {
            adapter.selectHumanChord (hit.index);
        }
    }

    resetGesture();
    repaint();
}

void BWSequencerRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto hit = hitAt (e.position);

    if (hit.index < 0)
        return;

    // The selection is cleared before the chord is removed, since the indices of later chords
    // shift down by one.
    manager.dice.adapter.clearChordSelection();
    auto list = chords;
    list.erase (list.begin() + hit.index);
    writeBack (list);
}

//==============================================================================
void BWSequencerRow::paint (juce::Graphics& g)
{
    const auto font = BWAssets::getSemiBoldFont (0.4f * (float) getHeight());
    const auto textColour = isRobot ? palette[32] : palette[33];
    const bool disabled = ! isEnabled();
    // Only a gesture whose index still lies within chords draws its dragged copy; a stale index
    // paints the list as stored.
    const bool gesture = dragMode != DragMode::none && dragIndex >= 0 && dragIndex < (int) chords.size();
    const int dragFirst = (int) dragChord.firstStep;
    const int dragEnd = dragFirst + (int) dragChord.steps;

    for (int i = 0; i < (int) chords.size(); ++i)
    {
        const auto& chord = chords[(std::size_t) i];

        // The dragged chord is drawn last, over the others, from its working copy.
        if ((gesture && i == dragIndex) || ! isChordShown (chord, steps))
            continue;

        int first = (int) chord.firstStep;
        int length = (int) chord.steps;
        const int end = first + length;

        // A chord that the edited chord covers entirely is not drawn, as the release would remove
        // it.
        if (gesture && first >= dragFirst && end <= dragEnd)
            continue;

        auto base = chord.lock != 0 ? palette[16] : colour;

        // What the release will leave of a chord under the edited one.
        if (gesture && end > dragFirst && first < dragEnd)
        {
            // Overlapped chords are drawn at alpha 0xbf and trimmed; e.g. steps 4..9 under a right
            // edge dragged to end at 7 show only 7..9, and steps 0..4 under a left edge pulled
            // back to 3 show only 0..2.
            base = base.withAlpha ((juce::uint8) 0xbf);

            if (dragMode == DragMode::resizeRight)
            {
                first = dragEnd;
                length = end - dragEnd;
            }
            else if (dragMode == DragMode::resizeLeft)
            {
                length = dragFirst - first;
            }

            if (length <= 0)
                continue;
        }

        if (disabled)
            base = base.darker (0.2f);

        paintChord (g, chord, first, length, base, i == selectedIndex, true, font, textColour);
    }

    // The dragged copy is drawn without range shading, and not at all while its first step is off
    // the grid.
    if (gesture && dragFirst < steps)
        paintChord (g, dragChord, dragFirst, (int) dragChord.steps, dragChord.lock != 0 ? palette[16] : colour,
                    selectedIndex == dragIndex, false, font, textColour);
}

void BWSequencerRow::paintChord (juce::Graphics& g, const BWChord& chord, int first, int length, juce::Colour base,
                                 bool selected, bool rangeShaded, const juce::Font& font, juce::Colour textColour) const
{
    auto pill = computeChordPill (getChordBounds (first, length));
    // The name box keeps clear of the rounded ends by 0.6 of the pill's height on each side.
    const auto textBox = pill.reduced (0.6f * pill.getHeight(), 0.0f);

    const auto fillPill = [&g] (juce::Rectangle<float> area, juce::Colour fill)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (area, 0.5f * area.getHeight());
    };
    const auto shrinkIfSelected = [selected] (juce::Rectangle<float> area)
    { return selected ? area.reduced (0.1f * area.getHeight()) : area; };

    if (selected)
        fillPill (pill, juce::Colours::white.withAlpha (base.getAlpha()));

    pill = shrinkIfSelected (pill);

    const int last = first + length - 1;
    // Both ends of the active range are treated as inclusive steps, just as last is the chord's
    // final step.
    const int rangeFirst = activeRange.getStart(), rangeLast = activeRange.getEnd();

    if (! rangeShaded || (first >= rangeFirst && last <= rangeLast))
    {
        fillPill (pill, base);
    }
    else if (last < rangeFirst || first > rangeLast)
    {
        fillPill (pill, base.darker (0.2f));
    }
    else
    {
        // A chord crossing the range is darkened as a whole and then redrawn in full colour over
        // its steps within the range; e.g. steps 2..9 with range 4..7 leave 4..7 bright.
        fillPill (pill, base.darker (0.2f));
        const int partFirst = juce::jmax (first, rangeFirst);
        const int partLast = juce::jmin (last, rangeLast);
        fillPill (shrinkIfSelected (computeChordPill (getChordBounds (partFirst, partLast - partFirst + 1))), base);
    }

    const auto name = BWChord::getName (chord);

    // A name too wide for its pill is left out rather than clipped.
    if (name.isNotEmpty() && font.getStringWidthFloat (name) <= textBox.getWidth())
    {
        g.setColour (textColour);
        g.setFont (font);
        g.drawText (name, textBox.toNearestInt(), juce::Justification::centredLeft, false);
    }
}
