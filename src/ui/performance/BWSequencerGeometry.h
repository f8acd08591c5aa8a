#pragma once

// The step grid's geometry and its edit rules, kept apart from the components so tables of
// cases can check them: the step columns, where a chord sits, what the pointer is over, and
// what a finished gesture does to a chord list. All of it is arithmetic on ints and floats:
// nothing here allocates, so a drag step can run it freely.

#include "model/BWSequencerState.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

//==============================================================================
// The step columns of a row or of the ruler: `count` narrow columns, each (W - 6) / 70 wide,
// spread from 3 px inside the left edge to 3 px inside the right edge with equal gaps between
// them (a flex row justified with space between). A single column sits at the left.
struct BWStepColumns
{
    float left = 3.0f, top = 0.0f, width = 0.0f, height = 0.0f, pitch = 0.0f;
    int count = 0;

    bool has (int index) const noexcept { return index >= 0 && index < count; }
    // Column `index`; an empty rectangle when there is no such column.
    juce::Rectangle<float> cell (int index) const noexcept;
};

// The columns of a component `componentWidth` wide, in the band top .. top + height. A step
// count below 1 gives no columns.
BWStepColumns computeStepColumns (float componentWidth, float top, float height, int steps) noexcept;

//==============================================================================
// A chord row: where chords sit and what the pointer is over.

// The area a chord covers in a row of height `rowHeight`: from a quarter of the row height
// left of its first column's centre to a quarter right of its last column's centre (the last
// column of the grid when it runs past the end). A length-1 chord is rowHeight / 2 wide.
// Arithmetic in int, never in the record's bytes.
juce::Rectangle<float> computeChordBounds (const BWStepColumns& columns, float rowHeight, int first, int length) noexcept;

// The drawn pill: the chord's area at half its height about its centre.
juce::Rectangle<float> computeChordPill (juce::Rectangle<float> chordBounds) noexcept;

// Rounds halves away from zero.
int roundHalfAway (double value) noexcept;

// Where a pointer at x lies on a row `rowWidth` wide over `steps` steps: the nearest step
// boundary, the step under it and the exclusive end under it. All 0 when there are no steps.
struct BWPointerSteps
{
    int boundary = 0, cell = 0, end = 0;
};
BWPointerSteps mapPointerToSteps (float x, float rowWidth, int steps) noexcept;

// A chord is shown, and can be hit, when it starts inside the grid and covers a step.
bool isChordShown (const BWChord& chord, int steps) noexcept;

enum class BWChordZone
{
    none,
    body,
    leftEdge,
    rightEdge
};

struct BWChordHit
{
    int index = -1;
    BWChordZone zone = BWChordZone::none;
    juce::Rectangle<float> area; // the widened rectangle that was hit
};

// The first shown chord whose area, widened by half a column on both sides when there are
// two columns or more, contains the point; and which zone of it: within one row height of an
// end (0.75 row heights for a length-2 chord) is that end, the rest is the body, and a point
// exactly midway is the body.
BWChordHit hitTestChords (const BWChordList& chords, const BWStepColumns& columns, float rowHeight,
                          juce::Point<float> point) noexcept;

//==============================================================================
// Chord-row gestures on the row's working copy.

enum class BWRowDragMode
{
    resizeLeft = 0,
    resizeRight = 1,
    move = 2,
    none = 3
};

// The left end of the dragged chord follows boundary s: its first step becomes s (0 below 0,
// at most the entry's last step), its end stays. True when the first step changed.
bool dragLeftEdge (BWChord& dragChord, const BWChord& entry, int boundary) noexcept;

// The right end follows the exclusive end e under the pointer: the new end is e, within the
// grid, and always past the first step. True when the end changed.
bool dragRightEdge (BWChord& dragChord, const BWChord& entry, int pointerEnd, int steps) noexcept;

// One step of a move to the right (+1) or the left (-1), kept inside the grid. A neighbour the
// dragged chord now covers entirely changes places with the entry the chord left, so a move
// across a chord swaps the two.
void moveDraggedChord (BWChordList& chords, int dragIndex, BWChord& dragChord, int direction, int steps) noexcept;

// What a finished gesture makes of the working copy: the dragged entry goes, chords under the
// edited chord's span go (a move clears everything it overlaps, a resize only what it covers
// whole), what still overlaps is trimmed to the span's edges (a chord enclosing the span
// stays), and the edited chord is appended last. Chords the grid does not show are left as
// they are. An index outside the list leaves the list unchanged.
BWChordList commitChordEdit (BWChordList chords, int dragIndex, const BWChord& dragChord, BWRowDragMode mode,
                             int steps) noexcept;

//==============================================================================
// The step ruler.

// How many steps make one beat at a step length: triplet lengths group in threes, the others
// in fours.
int beatSizeFor (BWNoteLength length) noexcept;

// Where the two rows lie over a ruler W x H.
struct BWRulerRows
{
    juce::Rectangle<int> robot, human;
};
BWRulerRows computeRulerRows (int width, int height) noexcept;

// The ruler's columns for a ruler W x H: a band of H / 1.2 centred vertically.
BWStepColumns computeRulerColumns (int width, int height, int steps) noexcept;

// The play marker on a column: a disc half the column's height across, low on the column,
// and the glow drawn over the disc's square grown by 0.7 of its diameter on every side.
struct BWStepMarker
{
    juce::Rectangle<float> disc, glow;
};
BWStepMarker computeStepMarker (juce::Rectangle<float> column) noexcept;

// The area to repaint for the marker on `step`: the glow's square in whole pixels, or empty
// when the step has no column.
juce::Rectangle<int> computeMarkerRepaintArea (const BWStepColumns& columns, int step) noexcept;

//==============================================================================
// The chord-name mask.

// The three rectangles the mask fills, leaving its top-left corner open for the title, the
// dice and the on/off switch.
std::array<juce::Rectangle<int>, 3> computeMaskShapes (int width, int height) noexcept;

struct BWMaskLayout
{
    juce::Rectangle<int> ring, name;
};
BWMaskLayout computeMaskLayout (int width, int height) noexcept;
