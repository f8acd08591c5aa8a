/*
 * Checks the sequencer's free geometry and edit functions, mostly by tables of cases. It covers
 * step columns across a row, chord areas and pills, and the mapping from pointer to steps. It also
 * covers hit testing into body and edge zones, edge drags, moves that trade places with a
 * neighbour, and committing an edit against the rest of the list. Further tests cover beat sizes,
 * the step marker, the mask shapes, and whether the ruler's columns line up with its two rows and
 * with a flex layout. Most cases use row32, a 900 × 28 row of 32 steps. chordAt builds chords
 * whose fields are single bytes, and layoutOf reads a list back as (first, length, note) triples,
 * so a whole list is compared in one expectation.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/performance/BWSequencerGeometry.h"
#include "ui/performance/BWSequencerSteps.h"

#include <gtest/gtest.h>

namespace sequencer_geometry_test
{

// The step grid's pure geometry and edit rules, by tables of cases.

namespace
{
// The casts to std::uint8_t wrap values above 255, so the tests keep their chord starts and
// lengths within a byte.
BWChord chordAt (int first, int length, int note = 60)
{
    BWChord c;
    c.firstStep = (std::uint8_t) first;
    c.steps = (std::uint8_t) length;
    c.note = (std::uint8_t) note;
    return c;
}

// (first, length, note) of every chord, in list order.
std::vector<std::array<int, 3>> layoutOf (const BWChordList& list)
{
    std::vector<std::array<int, 3>> out;
    for (const auto& c : list)
        out.push_back ({ (int) c.firstStep, (int) c.steps, (int) c.note });
    return out;
}

constexpr float rowW = 900.0f, rowH = 28.0f;
// Computed once and shared by the tests below; the 0.0f is passed through as given.
const BWStepColumns row32 = computeStepColumns (rowW, 0.0f, rowH, 32);
} // namespace

TEST (SequencerGeometry, ColumnsSpanTheRowWithEqualGaps)
{
    // Each column is a seventieth of the width inside the 3-px margins: (900 − 6) / 70 ≈ 12.77 px.
    // The 32 columns run from x 3 to 897, with the rest of the width shared equally among the 31
    // gaps.
    const float width = (900.0f - 6.0f) / 70.0f;
    EXPECT_EQ (row32.count, 32);
    EXPECT_FLOAT_EQ (row32.cell (0).getX(), 3.0f);
    EXPECT_FLOAT_EQ (row32.cell (0).getWidth(), width);
    EXPECT_NEAR (row32.cell (31).getRight(), 897.0f, 1e-3);
    EXPECT_FLOAT_EQ (row32.cell (5).getHeight(), 28.0f);
    // Indices outside 0 … count − 1 give an empty cell rather than a rectangle beyond the row.
    EXPECT_TRUE (row32.cell (32).isEmpty());
    EXPECT_TRUE (row32.cell (-1).isEmpty());

    // One column sits at the left; none at all below one step.
    const auto one = computeStepColumns (rowW, 0.0f, rowH, 1);
    EXPECT_FLOAT_EQ (one.cell (0).getX(), 3.0f);
    EXPECT_EQ (computeStepColumns (rowW, 0.0f, rowH, 0).count, 0);
    EXPECT_EQ (computeStepColumns (rowW, 0.0f, rowH, -3).count, 0);
}

TEST (SequencerGeometry, ChordAreaAndPill)
{
    // A length-1 chord is H / 2 wide, centred on its column.
    const auto single = computeChordBounds (row32, rowH, 7, 1);
    // Half the row height: 28 / 2 = 14 px.
    EXPECT_FLOAT_EQ (single.getWidth(), 14.0f);
    EXPECT_FLOAT_EQ (single.getCentreX(), row32.cell (7).getCentreX());
    EXPECT_FLOAT_EQ (single.getHeight(), rowH);

    const auto pill = computeChordPill (computeChordBounds (row32, rowH, 0, 4));
    // The pill is half the row high, 14 px, centred vertically at 7. It reaches half its height, 7
    // px, beyond the centres of its first and last columns.
    EXPECT_FLOAT_EQ (pill.getY(), 7.0f);
    EXPECT_FLOAT_EQ (pill.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (pill.getX(), row32.cell (0).getCentreX() - 7.0f);
    EXPECT_FLOAT_EQ (pill.getRight(), row32.cell (3).getCentreX() + 7.0f);

    // Running past the end, the pill stops at the last column; int arithmetic, never bytes:
    // a chord at 250 of length 10 ends at 260, not at 4.
    EXPECT_FLOAT_EQ (computeChordBounds (row32, rowH, 30, 10).getRight(), row32.cell (31).getCentreX() + 7.0f);
    EXPECT_FALSE (isChordShown (chordAt (250, 10), 32));
    EXPECT_FALSE (isChordShown (chordAt (3, 0), 32));
    EXPECT_FALSE (isChordShown (chordAt (32, 1), 32));
    // A chord starting inside the grid is shown however long it is; one starting at or past the
    // step count, or of length 0, is hidden.
    EXPECT_TRUE (isChordShown (chordAt (31, 200), 32));
}

TEST (SequencerGeometry, PointerMapsToStepsRoundingHalvesAwayFromZero)
{
    // The cases treat one step as the width divided by the step count. boundary rounds p to the
    // nearest whole, with halves away from zero, so 0.5 gives 1 and −0.5 gives −1. cell is the
    // floor of p, so −0.4 gives −1. end is cell + 1, and none of them is clamped, so 40 stays 40.
    const float pitch = rowW / 32.0f; // 28.125
    const struct
    {
        float p; // pointer in nominal steps
        int boundary, cell, end;
    } cases[] = {
        { 0.0f, 0, 0, 1 },   { 0.4f, 0, 0, 1 },   { 0.5f, 1, 0, 1 }, // p + 0.5 = 1: still cell 0
        { 0.6f, 1, 0, 1 },   { 1.5f, 2, 1, 2 },   { 2.49f, 2, 2, 3 },
        { -0.5f, -1, -1, 0 }, { -0.4f, 0, -1, 0 }, { 31.9f, 32, 31, 32 },
        { 40.0f, 40, 40, 41 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p);
        const auto m = mapPointerToSteps (c.p * pitch, rowW, 32);
        EXPECT_EQ (m.boundary, c.boundary);
        EXPECT_EQ (m.cell, c.cell);
        EXPECT_EQ (m.end, c.end);
    }

    // With no steps every index is 0, whatever the pointer.
    const auto none = mapPointerToSteps (100.0f, rowW, 0);
    EXPECT_EQ (none.boundary, 0);
    EXPECT_EQ (none.end, 0);
}

TEST (SequencerGeometry, HitTestWidensByHalfAColumnAndFindsEdges)
{
    BWChordList chords;
    chords.push_back (chordAt (40, 4));  // beyond the grid: never hit
    chords.push_back (chordAt (2, 0));   // empty: never hit
    chords.push_back (chordAt (0, 16));  // long
    chords.push_back (chordAt (20, 2));  // length 2
    chords.push_back (chordAt (26, 1));  // length 1

    // Hit areas are widened on each side by half a column's width.
    const float widening = row32.cell (0).getWidth() / 2.0f;
    const auto longArea = computeChordBounds (row32, rowH, 0, 16).expanded (widening, 0.0f);
    const auto pairArea = computeChordBounds (row32, rowH, 20, 2).expanded (widening, 0.0f);
    const auto singleArea = computeChordBounds (row32, rowH, 26, 1).expanded (widening, 0.0f);

    const struct
    {
        const char* what;
        juce::Point<float> at;
        int index;
        BWChordZone zone;
    } cases[] = {
        { "middle of a long chord", { longArea.getCentreX(), 14.0f }, 2, BWChordZone::body },
        { "within a row height of the left end", { longArea.getX() + 27.5f, 14.0f }, 2, BWChordZone::leftEdge },
        { "past a row height from the left end", { longArea.getX() + 28.5f, 14.0f }, 2, BWChordZone::body },
        { "within a row height of the right end", { longArea.getRight() - 27.5f, 5.0f }, 2, BWChordZone::rightEdge },
        { "the widened left side", { longArea.getX() + 0.01f, 1.0f }, 2, BWChordZone::leftEdge },
        { "left of the widening", { longArea.getX() - 0.01f, 14.0f }, -1, BWChordZone::none },
        { "below the row", { longArea.getCentreX(), 28.0f }, -1, BWChordZone::none },
        { "length 2: 0.75 row heights", { pairArea.getX() + 20.9f, 14.0f }, 3, BWChordZone::leftEdge },
        { "length 2: wide enough for a body", { pairArea.getCentreX(), 14.0f }, 3, BWChordZone::body },
        { "length 1: left of the middle", { singleArea.getCentreX() - 0.5f, 14.0f }, 4, BWChordZone::leftEdge },
        { "length 1: right of the middle", { singleArea.getCentreX() + 0.5f, 14.0f }, 4, BWChordZone::rightEdge },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto hit = hitTestChords (chords, row32, rowH, c.at);
        EXPECT_EQ (hit.index, c.index);
        EXPECT_EQ (hit.zone, c.zone);
    }

    // A length-1 chord is all edge zone but for its exact middle: 1406 px over two steps gives
    // whole-pixel columns 20 wide, so the middle is exact.
    const auto exact = computeStepColumns (1406.0f, 0.0f, rowH, 2);
    BWChordList lone;
    lone.push_back (chordAt (0, 1));
    EXPECT_EQ (hitTestChords (lone, exact, rowH, { 13.0f, 14.0f }).zone, BWChordZone::body);
    EXPECT_EQ (hitTestChords (lone, exact, rowH, { 12.9f, 14.0f }).zone, BWChordZone::leftEdge);
    EXPECT_EQ (hitTestChords (lone, exact, rowH, { 13.1f, 14.0f }).zone, BWChordZone::rightEdge);

    // Chords past the grid or of no length are never hit where they would lie.
    BWChordList hidden;
    hidden.push_back (chordAt (2, 0));
    hidden.push_back (chordAt (31, 4));
    hidden.push_back (chordAt (40, 4));
    // With 30 columns, step 31 and step 40 both lie past the grid and the length-0 chord has no
    // area, so none of the three is ever hit.
    const auto few = computeStepColumns (rowW, 0.0f, rowH, 30);
    EXPECT_EQ (hitTestChords (hidden, few, rowH, { few.cell (2).getCentreX(), 14.0f }).index, -1);
    EXPECT_EQ (hitTestChords (hidden, few, rowH, { few.cell (29).getCentreX(), 14.0f }).index, -1);

    // With one column there is nothing to widen by; with none nothing is hit.
    BWChordList first;
    first.push_back (chordAt (0, 1));
    const auto one = computeStepColumns (rowW, 0.0f, rowH, 1);
    const auto area = computeChordBounds (one, rowH, 0, 1);
    EXPECT_EQ (hitTestChords (first, one, rowH, { area.getX() - 0.5f, 14.0f }).index, -1);
    // One column leaves no widening: half a pixel outside the chord misses and half a pixel inside
    // hits.
    EXPECT_EQ (hitTestChords (first, one, rowH, { area.getX() + 0.5f, 14.0f }).index, 0);
    EXPECT_EQ (hitTestChords (first, computeStepColumns (rowW, 0.0f, rowH, 0), rowH, { 5.0f, 14.0f }).index, -1);
}

TEST (SequencerGeometry, EdgeDragsStayInsideTheGridAndTheChord)
{
    const struct
    {
        const char* what;
        bool left;
        int first, length, pointer; // boundary for the left end, exclusive end for the right
        int newFirst, newLength;
        bool changed;
    } cases[] = {
        { "left end out", true, 4, 4, 2, 2, 6, true },
        { "left end past zero", true, 4, 4, -3, 0, 8, true },
        { "left end past its own last step", true, 4, 4, 14, 7, 1, true },
        { "left end where it is", true, 4, 4, 4, 4, 4, false },
        { "right end out", false, 4, 4, 10, 4, 6, true },
        { "right end past the last step", false, 28, 2, 40, 28, 4, true },
        { "right end before the first step", false, 4, 4, 2, 4, 1, true },
        { "right end where it is", false, 4, 4, 8, 4, 4, false },
        { "a chord longer than the grid shrinks into it", false, 0, 40, 30, 0, 30, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto entry = chordAt (c.first, c.length);
        auto drag = entry;
        const bool changed = c.left ? dragLeftEdge (drag, entry, c.pointer) : dragRightEdge (drag, entry, c.pointer, 32);
        EXPECT_EQ (changed, c.changed);
        EXPECT_EQ ((int) drag.firstStep, c.newFirst);
        EXPECT_EQ ((int) drag.steps, c.newLength);
    }
}

TEST (SequencerGeometry, MovesSwapPlacesWithACoveredNeighbour)
{
    // A length-2 chord moved right by two steps over a length-2 neighbour.
    BWChordList chords;
    chords.push_back (chordAt (0, 2, 1));
    chords.push_back (chordAt (2, 2, 2));
    auto drag = chords[0];

    // Each call moves the dragged chord one step. At first step 1 it covers only half of the
    // neighbour at 2 … 3, so the list stays as it was.
    moveDraggedChord (chords, 0, drag, +1, 32);
    EXPECT_EQ (layoutOf (chords), (std::vector<std::array<int, 3>> { { 0, 2, 1 }, { 2, 2, 2 } })) << "half covered";
    moveDraggedChord (chords, 0, drag, +1, 32);
    EXPECT_EQ ((int) drag.firstStep, 2);
    // At first step 2 it covers the neighbour entirely, so the neighbour takes the freed place at
    // 0. List order is kept; only the positions trade.
    EXPECT_EQ (layoutOf (chords), (std::vector<std::array<int, 3>> { { 2, 2, 1 }, { 0, 2, 2 } }));

    // And back to the left.
    moveDraggedChord (chords, 0, drag, -1, 32);
    moveDraggedChord (chords, 0, drag, -1, 32);
    EXPECT_EQ ((int) drag.firstStep, 0);
    EXPECT_EQ (layoutOf (chords), (std::vector<std::array<int, 3>> { { 0, 2, 1 }, { 2, 2, 2 } }));

    // Kept inside the grid at both ends.
    auto edge = chordAt (30, 2);
    BWChordList alone { edge };
    moveDraggedChord (alone, 0, edge, +1, 32);
    // Start 30 + length 2 already ends at 32, the step count, so a step to the right is refused.
    EXPECT_EQ ((int) edge.firstStep, 30);
    edge = chordAt (0, 2);
    moveDraggedChord (alone, 0, edge, -1, 32);
    EXPECT_EQ ((int) edge.firstStep, 0);
}

TEST (SequencerGeometry, CommitRemovesAndTrimsWhatTheEditCovers)
{
    using Mode = BWRowDragMode;
    using Layout = std::vector<std::array<int, 3>>;
    const struct
    {
        const char* what;
        std::vector<std::array<int, 3>> before;
        int dragIndex;
        std::array<int, 2> edited;
        Mode mode;
        Layout after;
    } cases[] = {
        { "a move deletes the half-covered neighbour", { { 0, 2, 1 }, { 2, 2, 2 } }, 0, { 1, 2 }, Mode::move, { { 1, 2, 1 } } },
        { "a move keeps what it does not touch; the edited chord goes last",
          { { 0, 2, 1 }, { 4, 2, 2 }, { 8, 2, 3 } }, 0, { 1, 2 }, Mode::move, { { 4, 2, 2 }, { 8, 2, 3 }, { 1, 2, 1 } } },
        { "a right end into a neighbour trims its start", { { 0, 4, 1 }, { 4, 4, 2 } }, 0, { 0, 6 }, Mode::resizeRight,
          { { 6, 2, 2 }, { 0, 6, 1 } } },
        { "covering a neighbour removes it", { { 0, 4, 1 }, { 4, 4, 2 } }, 0, { 0, 8 }, Mode::resizeRight, { { 0, 8, 1 } } },
        { "a left end into a neighbour cuts its end", { { 0, 4, 1 }, { 4, 4, 2 } }, 1, { 2, 6 }, Mode::resizeLeft,
          { { 0, 2, 1 }, { 2, 6, 2 } } },
        { "a chord enclosing the span stays", { { 0, 16, 1 }, { 4, 2, 2 } }, 1, { 4, 3 }, Mode::resizeRight,
          { { 0, 16, 1 }, { 4, 3, 2 } } },
        { "hidden chords stay as they are", { { 40, 4, 1 }, { 3, 0, 2 }, { 0, 2, 3 } }, 2, { 2, 4 }, Mode::move,
          { { 40, 4, 1 }, { 3, 0, 2 }, { 2, 4, 3 } } },
        { "no gesture changes nothing", { { 0, 2, 1 }, { 2, 2, 2 } }, 0, { 1, 2 }, Mode::none, { { 0, 2, 1 }, { 2, 2, 2 } } },
        { "an index outside the list changes nothing", { { 0, 2, 1 } }, 3, { 1, 2 }, Mode::move, { { 0, 2, 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BWChordList list;
        for (const auto& b : c.before)
            list.push_back (chordAt (b[0], b[1], b[2]));
        // For an index outside the list a default chord stands in, so that only the commit's own
        // check on the index is exercised.
        auto edited = c.dragIndex < (int) list.size() ? list[(std::size_t) c.dragIndex] : BWChord();
        edited.firstStep = (std::uint8_t) c.edited[0];
        edited.steps = (std::uint8_t) c.edited[1];
        EXPECT_EQ (layoutOf (commitChordEdit (list, c.dragIndex, edited, c.mode, 32)), c.after);
    }
}

TEST (SequencerGeometry, BeatSizesOverTheTwelveLengths)
{
    // 1/1, 1/2, 1/2T, 1/4, 1/4T, 1/8, 1/8T, 1/16, 1/16T, 1/32, 1/32T, 1/64
    const int expected[] = { 4, 4, 3, 4, 3, 4, 3, 4, 3, 4, 3, 4 };
    for (int i = 0; i < numNoteLengths; ++i)
        EXPECT_EQ (beatSizeFor ((BWNoteLength) i), expected[i]) << i;
}

TEST (SequencerGeometry, MarkerAndItsRepaintArea)
{
    // The ruler's columns for a 900 × 94 ruler of 32 steps, in whole pixels.
    const auto columns = computeRulerColumns (900, 94, 32);
    const auto column = columns.cell (5);
    const auto marker = computeStepMarker (column);
    const float d = 0.5f * column.getHeight();
    EXPECT_FLOAT_EQ (marker.disc.getWidth(), d);
    EXPECT_FLOAT_EQ (marker.disc.getCentreX(), column.getCentreX());
    // The disc's diameter is half the column height and its centre sits at 0.95 of the height, so
    // its lower half reaches below the column. The glow is 2.4 times the disc.
    EXPECT_FLOAT_EQ (marker.disc.getCentreY(), column.getY() + 0.95f * column.getHeight());
    EXPECT_FLOAT_EQ (marker.glow.getWidth(), 2.4f * d);

    // The repaint area holds the whole disc and glow (the old band below 0.7 H did not).
    const auto area = computeMarkerRepaintArea (columns, 5);
    EXPECT_TRUE (area.toFloat().contains (marker.glow));
    EXPECT_TRUE (area.toFloat().contains (marker.disc));
    EXPECT_LT (area.getY(), juce::roundToInt (0.7 * 94));
    // Indices outside the columns give no repaint area.
    EXPECT_TRUE (computeMarkerRepaintArea (columns, 32).isEmpty());
    EXPECT_TRUE (computeMarkerRepaintArea (columns, -1).isEmpty());
}

TEST (SequencerGeometry, MaskShapesAndLayout)
{
    const auto shapes = computeMaskShapes (1024, 246);
    EXPECT_EQ (shapes[0], juce::Rectangle<int> (64, 55, 896, 136));
    EXPECT_EQ (shapes[1], juce::Rectangle<int> (6, 83, 1012, 163));
    EXPECT_EQ (shapes[2], juce::Rectangle<int> (409, 0, 528, 246));

    // A zero-size mask gives only empty shapes.
    for (const auto& shape : computeMaskShapes (0, 0))
        EXPECT_TRUE (shape.isEmpty());

    const auto layout = computeMaskLayout (1024, 246);
    EXPECT_EQ (layout.ring, juce::Rectangle<int> (389, -4, 246, 246));
    EXPECT_EQ (layout.name, juce::Rectangle<int> (438, 69, 148, 100));
}

TEST (SequencerGeometry, RulerAndRowColumnsLineUp)
{
    uitest::ModelFixture model;
    BWSequencerSteps ruler (model.manager());

    for (int steps : { 2, 7, 32, 64 })
    {
        // Sets the step count through the manager with notify, so the ruler and its rows rebuild
        // their columns before the sizes below are tried.
        model.manager().sequencer.steps.set (steps, BWWriteFlags::notify);

        for (int width : { 721, 900, 1800 })
        {
            SCOPED_TRACE (juce::String (steps) + " steps, " + juce::String (width) + " wide");
            ruler.setSize (width, 94);

            // The columns a flex row justified with space between gives.
            juce::FlexBox flex;
            flex.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
            flex.alignItems = juce::FlexBox::AlignItems::stretch;
            for (int i = 0; i < steps; ++i)
                flex.items.add (juce::FlexItem().withWidth ((float) (width - 6) / 70.0f).withFlex (0.0f, 1.0f, 0.0f));
            flex.performLayout (juce::Rectangle<float> (3.0f, 0.0f, (float) width - 6.0f, 10.0f));

            for (int i = 0; i < steps; ++i)
            {
                const auto rulerCell = ruler.getCells().cell (i);
                for (auto* row : { ruler.robotRow.get(), ruler.humanRow.get() })
                {
                    const auto rowCell = row->getCells().cell (i);
                    // Row cells are relative to their row, so the row's x is added before
                    // comparing with the ruler's cell.
                    EXPECT_FLOAT_EQ (rowCell.getX() + (float) row->getX(), rulerCell.getX()) << i;
                    EXPECT_FLOAT_EQ (rowCell.getWidth(), rulerCell.getWidth()) << i;
                }
                EXPECT_NEAR (rulerCell.getX(), flex.items[i].currentBounds.getX(), 1e-3) << i;
                EXPECT_NEAR (rulerCell.getWidth(), flex.items[i].currentBounds.getWidth(), 1e-3) << i;
            }
        }
    }

    ruler.setSize (900, 94);
    // Both rows span the full 900-px width and are 28 high, at y 1 and y 42.
    EXPECT_EQ (ruler.robotRow->getBounds(), juce::Rectangle<int> (0, 1, 900, 28));
    EXPECT_EQ (ruler.humanRow->getBounds(), juce::Rectangle<int> (0, 42, 900, 28));
}
} // namespace sequencer_geometry_test
