/*
 * Turns sizes and step counts into the step grid's rectangles, and applies chord-row edits to
 * chord lists. computeStepColumns gives the cells that computeChordBounds spans; hitTestChords
 * widens those spans to pick a chord and one of its zones. During a drag, dragLeftEdge,
 * dragRightEdge and moveDraggedChord change a separate dragged chord, and moveDraggedChord can
 * also swap entries in the list; commitChordEdit then builds the final list from that chord. Chord
 * fields are read into int, worked in int and clamped back into a byte only when stored. The ruler
 * and mask functions derive fixed-proportion rectangles from a W x H size.
 */
#include "ui/performance/BWSequencerGeometry.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The largest value a chord's firstStep or steps byte can hold; every position written back to a
// chord is clamped to it.
constexpr int byteMax = 255;

// Widened to int so that sums such as first + length can pass 255 without wrapping, e.g. a chord
// at 200 with 100 steps ends at 300.
int firstOf (const BWChord& c) noexcept { return (int) c.firstStep; }
int lengthOf (const BWChord& c) noexcept { return (int) c.steps; }
int endOf (const BWChord& c) noexcept { return firstOf (c) + lengthOf (c); }

// Clamps before narrowing so out-of-range values saturate instead of wrapping: 300 becomes 255 and
// -2 becomes 0.
std::uint8_t toByte (int value) noexcept { return (std::uint8_t) juce::jlimit (0, byteMax, value); }

// The ruler's columns fill a band of H / 1.2, centred vertically.
double rulerBandHeight (int height) noexcept { return (double) height / 1.2; }
// Half of what the band leaves over: H = 120 gives a band of 100 starting at y = 10.
double rulerBandTop (int height) noexcept { return ((double) height - rulerBandHeight (height)) / 2.0; }
} // namespace

//==============================================================================
juce::Rectangle<float> BWStepColumns::cell (int index) const noexcept
{
    // A column outside 0..count-1, including any index when count is 0, has no cell.
    if (! has (index))
        return {};

    // Worked in double so that index * pitch keeps its precision before the single narrowing to
    // float.
    return { (float) ((double) left + (double) index * (double) pitch), top, width, height };
}

BWStepColumns computeStepColumns (float componentWidth, float top, float height, int steps) noexcept
{
    // The columns come back with count 0 and zero width and pitch for a step count below 1.
    BWStepColumns columns;
    columns.top = top;
    columns.height = juce::jmax (0.0f, height);
    columns.count = juce::jmax (0, steps);

    if (columns.count == 0)
        return columns;

    // Keeps 3 px clear at each side. A component narrower than 6 px gives 0, never a negative
    // width.
    const double available = juce::jmax (0.0, (double) componentWidth - 6.0);
    double width = available / 70.0;

    // More columns than fit would shrink, as a flex row does; the step count never gets there.
    if (width * columns.count > available)
        width = available / columns.count;

    // With one column there is no gap to share, and the division by count - 1 is avoided. Example:
    // width 706 gives available 700 and columns 10 wide; with 16 columns the gap is (700 - 160) /
    // 15 = 36 and the pitch is 46, so the last column spans 693..703, 3 px from the right edge.
    const double gap = columns.count > 1 ? (available - width * columns.count) / (columns.count - 1) : 0.0;
    columns.width = (float) width;
    columns.pitch = (float) (width + gap);
    return columns;
}

//==============================================================================
juce::Rectangle<float> computeChordBounds (const BWStepColumns& columns, float rowHeight, int first, int length) noexcept
{
    // An out-of-range first step yields an empty cell, so the span then starts from x = 0.
    const auto a = columns.cell (first);
    const int last = first + length - 1;
    juce::Rectangle<float> b;

    // Falls back to the grid's last column when the chord runs past the end. Otherwise b stays
    // empty, e.g. for a length below 1 whose last step precedes column 0.
    if (columns.has (last))
        b = columns.cell (last);
    else if (first + length > columns.count && columns.count > 0)
        b = columns.cell (columns.count - 1);

    // The margin is a quarter of the column's height. With pitch 46, width 10 and height 40, first
    // 2 and length 3 give a centre at 100 and a last centre at 192, so the span runs 90..202.
    const float left = a.getCentreX() - a.getHeight() / 4.0f;
    const float right = b.getCentreX() + b.getHeight() / 4.0f;
    // jmin and jmax keep the width non-negative when the right end falls left of the start.
    return { juce::jmin (left, right), 0.0f, juce::jmax (right - left, 0.0f), rowHeight };
}

juce::Rectangle<float> computeChordPill (juce::Rectangle<float> chordBounds) noexcept
{
    // The pill keeps the full width and centre but is only half as tall.
    return chordBounds.withSizeKeepingCentre (chordBounds.getWidth(), chordBounds.getHeight() / 2.0f);
}

int roundHalfAway (double value) noexcept
{
    // NaN and infinities map to 0, since they have no integer.
    if (! std::isfinite (value))
        return 0;

    // Clamping to ±1e9 keeps the cast to int in range. std::round already rounds halves away from
    // zero.
    constexpr double limit = 1.0e9;
    return (int) std::round (juce::jlimit (-limit, limit, value));
}

BWPointerSteps mapPointerToSteps (float x, float rowWidth, int steps) noexcept
{
    // The negated comparison also rejects a NaN width.
    if (steps < 1 || ! (rowWidth > 0.0f))
        return {};

    // p is x measured in steps. Example: rowWidth 160 over 16 steps and x = 23 give p = 2.3,
    // boundary 2, end round(2.8) = 3 and cell 2. x = 25 gives boundary 3 but still end 3 and cell
    // 2.
    const double p = (double) x / ((double) rowWidth / (double) steps);
    BWPointerSteps result;
    result.boundary = roundHalfAway (p);
    result.end = roundHalfAway (p + 0.5);
    // Left of the row, e.g. p = -0.3, end is 0 and cell is -1.
    result.cell = result.end - 1;
    return result;
}

bool isChordShown (const BWChord& chord, int steps) noexcept
{
    return firstOf (chord) < steps && lengthOf (chord) > 0;
}

BWChordHit hitTestChords (const BWChordList& chords, const BWStepColumns& columns, float rowHeight,
                          juce::Point<float> point) noexcept
{
    // All columns share one width, so this is half a column, or 0 when there are fewer than two
    // columns.
    const float widening = columns.count >= 2 ? juce::jmin (columns.cell (0).getWidth(), columns.cell (1).getWidth()) / 2.0f
                                              : 0.0f;

    // Chords are scanned in list order and the first that contains the point wins, so an earlier
    // entry beats a later one where they overlap.
    for (int i = 0; i < (int) chords.size(); ++i)
    {
        const auto& chord = chords[(std::size_t) i];

        if (! isChordShown (chord, columns.count))
            continue;

        auto area = computeChordBounds (columns, rowHeight, firstOf (chord), lengthOf (chord));
        area = { area.getX() - widening, area.getY(), juce::jmax (0.0f, area.getWidth() + 2.0f * widening), area.getHeight() };

        // Half-open test: the right and bottom edges belong to the next area.
        if (! (point.x >= area.getX() && point.y >= area.getY() && point.x < area.getRight() && point.y < area.getBottom()))
            continue;

        // With rowHeight 40 and an area 85..207, x = 100 is 15 from the left edge, under 40, so it
        // is the left edge. x = 150 is 65 and 57 from the edges, both at least 40, so it is the
        // body.
        const float threshold = area.getHeight() * (lengthOf (chord) == 2 ? 0.75f : 1.0f);
        const float toLeft = std::abs (area.getX() - point.x);
        const float toRight = std::abs (area.getRight() - point.x);

        BWChordHit hit;
        hit.index = i;
        hit.area = area;

        // On a narrow chord both distances can be under the threshold; the nearer end then wins.
        if ((toLeft >= threshold && toRight >= threshold) || toLeft == toRight)
            hit.zone = BWChordZone::body;
        else
            hit.zone = toLeft < toRight ? BWChordZone::leftEdge : BWChordZone::rightEdge;

        return hit;
    }

    return {};
}

//==============================================================================
bool dragLeftEdge (BWChord& dragChord, const BWChord& entry, int boundary) noexcept
{
    // The dragged chord's exclusive end stays fixed. Only its first step moves.
    const int end = endOf (dragChord);
    const int entryLast = endOf (entry) - 1;
    // The upper limit comes from the list entry's last step. Example: an entry at 4 with 3 steps
    // has its last step at 6, so boundary 9 gives first 6, while boundary -1 gives 0.
    int first = boundary < 0 ? 0 : juce::jmin (boundary, entryLast);

    // Both fields are bytes: the start stays where the length still fits.
    const int lowest = juce::jmax (0, end - byteMax);
    // The lower bound end - 255 keeps the new length storable in a byte. The outer jmax keeps the
    // range non-empty.
    first = juce::jlimit (lowest, juce::jmax (lowest, juce::jmin (entryLast, byteMax)), first);

    if (first == firstOf (dragChord))
        return false;

    dragChord.firstStep = toByte (first);
    // At least one step is kept, even if first would reach the end.
    dragChord.steps = toByte (juce::jmax (1, end - first));
    return true;
}

bool dragRightEdge (BWChord& dragChord, const BWChord& entry, int pointerEnd, int steps) noexcept
{
    const int first = firstOf (dragChord);
    // A pointer at or before the entry's start still leaves one step. Example: entry at 4 with
    // pointerEnd 3 gives end 5. Otherwise the end is capped at the grid: pointerEnd 20 with 16
    // steps gives 16.
    const int end = firstOf (entry) >= pointerEnd ? firstOf (entry) + 1 : juce::jmin (steps, pointerEnd);
    // This is measured from the dragged chord's own first step, clamped to 1..255.
    const int length = juce::jlimit (1, byteMax, end - first);

    if (length == lengthOf (dragChord))
        return false;

    dragChord.steps = toByte (length);
    return true;
}

void moveDraggedChord (BWChordList& chords, int dragIndex, BWChord& dragChord, int direction, int steps) noexcept
{
    if (dragIndex < 0 || dragIndex >= (int) chords.size() || direction == 0)
        return;

    const int length = lengthOf (dragChord);
    // The chord moves one step whatever the size of direction, and its start is kept where all of
    // its length still fits before steps.
    const int first = juce::jlimit (0, juce::jmax (0, steps - length), firstOf (dragChord) + (direction > 0 ? 1 : -1));
    dragChord.firstStep = toByte (first);

    // The entry in the list is changed here, separately from dragChord.
    auto& entry = chords[(std::size_t) dragIndex];

    for (int j = 0; j < (int) chords.size(); ++j)
    {
        auto& other = chords[(std::size_t) j];

        if (j == dragIndex || ! isChordShown (other, steps))
            continue;

        if (direction > 0)
        {
            // Moving right: a chord whose last step meets the dragged chord's new last step and
            // starts after the entry trades places with it. Example: entry 0..1 and other 2..3;
            // after two moves the dragged chord sits at 2..3, so other becomes 0 and entry becomes
            // 2.
            if (endOf (other) - 1 == first + length - 1 && firstOf (other) > firstOf (entry))
            {
                other.firstStep = toByte (firstOf (other) - lengthOf (entry));
                entry.firstStep = toByte (firstOf (other) + lengthOf (other));
            }
        }
        else if (firstOf (other) == first && firstOf (entry) > firstOf (other))
        {
            entry.firstStep = toByte (first);
            other.firstStep = toByte (first + lengthOf (entry));
        }
    }
}

BWChordList commitChordEdit (BWChordList chords, int dragIndex, const BWChord& dragChord, BWRowDragMode mode,
                             int steps) noexcept
{
    // The list is taken by value, so these early returns hand back the caller's list unchanged.
    if (dragIndex < 0 || dragIndex >= (int) chords.size() || mode == BWRowDragMode::none)
        return chords;

    chords.erase (chords.begin() + dragIndex);

    const int first = firstOf (dragChord);
    const int end = endOf (dragChord);
    BWChordList result;

    for (auto chord : chords)
    {
        if (! isChordShown (chord, steps))
        {
            result.push_back (chord);
            continue;
        }

        const int from = firstOf (chord);
        const int to = endOf (chord);
        // Half-open ranges: 4..8 and 8..10 do not overlap.
        const bool overlaps = to > first && from < end;
        const bool within = from >= first && to <= end;

        // A move drops every overlapping chord, so the trimming below only applies after a resize.
        if (mode == BWRowDragMode::move ? overlaps : within)
            continue;

        if (from >= first && from < end)
        {
            // Starts inside the span: it now starts where the edited chord ends.
            if (end > byteMax)
                continue;

            chord.firstStep = toByte (end);
            chord.steps = toByte (to - end);
        }
        else if (from < first && to > first && to <= end)
        {
            // Cut back to end where the span begins: 2..6 against 4..8 becomes 2 with 2 steps. A
            // chord enclosing the span matches neither branch and stays whole.
            chord.steps = toByte (first - from);
        }

        result.push_back (chord);
    }

    // The edited chord comes last in list order, so hitTestChords reaches it after all others.
    result.push_back (dragChord);
    return result;
}

//==============================================================================
int beatSizeFor (BWNoteLength length) noexcept
{
    const int index = (int) length;

    // Depends on the enum's order: values from halfTriplet to thirtySecondTriplet give 3 when even
    // and 4 when odd. Every value outside that range gives 4.
    if (index >= (int) BWNoteLength::halfTriplet && index <= (int) BWNoteLength::thirtySecondTriplet)
        return index % 2 == 0 ? 3 : 4;

    return 4;
}

BWRulerRows computeRulerRows (int width, int height) noexcept
{
    const double h = rulerBandHeight (height);
    const double t = rulerBandTop (height);
    // Example: H = 120 gives a band of 100 from y = 10, so both rows are 36 tall. The robot row
    // starts at y = 1, above the band, and the human row at y = 53.
    const int rowHeight = juce::jmax (0, juce::roundToInt (0.36 * h));
    const int w = juce::jmax (0, width);
    return { { 0, juce::roundToInt (t - 0.09 * h), w, rowHeight }, { 0, juce::roundToInt (t + 0.43 * h), w, rowHeight } };
}

BWStepColumns computeRulerColumns (int width, int height, int steps) noexcept
{
    // Uses the same band as rulerBandTop and rulerBandHeight, so these columns line up with the
    // rows.
    return computeStepColumns ((float) width, (float) rulerBandTop (height), (float) rulerBandHeight (height), steps);
}

BWStepMarker computeStepMarker (juce::Rectangle<float> column) noexcept
{
    const float height = column.getHeight();
    const float diameter = 0.5f * height;
    // The centre sits at 0.95 of the column height with a radius of a quarter height, so the disc
    // reaches 0.2 of a height below the column. A 40-high column gives a 20 px disc and a 48 px
    // glow square.
    const auto disc = juce::Rectangle<float> (diameter, diameter)
                          .withCentre ({ column.getCentreX(), column.getY() + 0.95f * height });
    return { disc, disc.expanded (0.7f * diameter) };
}

juce::Rectangle<int> computeMarkerRepaintArea (const BWStepColumns& columns, int step) noexcept
{
    if (! columns.has (step))
        return {};

    // getSmallestIntegerContainer rounds outward, so fractional glow edges stay inside the
    // repainted area.
    return computeStepMarker (columns.cell (step)).glow.getSmallestIntegerContainer();
}

//==============================================================================
std::array<juce::Rectangle<int>, 3> computeMaskShapes (int width, int height) noexcept
{
    // A size below 1 becomes 0, so small components get empty rectangles rather than negative
    // sizes.
    const auto size = [] (int value) { return value < 1 ? 0 : value; };
    const double W = (double) width, H = (double) height;

    const int x1 = (int) (0.0626 * W), y1 = (int) (0.226 * H);
    const int x2 = (int) (0.006 * W), y2 = (int) (0.338 * H);
    const int x3 = (int) (0.4 * W);

    // Example: 1000 x 200 gives 62,45 876x110; then 6,67 988x133 down to the bottom; then 400,0
    // 516x200. Above y = 45 and left of x = 400 nothing is filled.
    return { juce::Rectangle<int> (x1, y1, size (width - 2 * x1), size (height - 2 * y1)),
             juce::Rectangle<int> (x2, y2, size (width - 2 * x2), size (height - y2)),
             juce::Rectangle<int> (x3, 0, size ((int) (W - 0.484 * W)), size (height)) };
}

BWMaskLayout computeMaskLayout (int width, int height) noexcept
{
    const int side = juce::jmax (0, height);
    // The ring is a square of the height's side, centred horizontally and raised by 2% of its
    // side.
    const juce::Rectangle<int> ring ((int) ((double) (width - side) / 2.0), (int) (-0.02 * (double) side), side, side);
    const int insetX = (int) (0.2 * (double) side), insetY = (int) (0.3 * (double) side);
    // Example: 300 x 100 gives a ring at 100,-2 of 100x100 and a name area at 120,28 of 60x40.
    return { ring, { ring.getX() + insetX, ring.getY() + insetY, juce::jmax (0, side - 2 * insetX),
                     juce::jmax (0, side - 2 * insetY) } };
}
