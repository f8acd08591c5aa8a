#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "ui/performance/BWSequencerSteps.h"

#include <gtest/gtest.h>

namespace sequencer_row_window_test
{

// The step grid in a real window: hovering a chord's ends shows the resize cursors, and a
// gesture sent through the window's peer commits one undo entry.

TEST (SequencerGridWindow, HoverShowsResizeCursorsOverChordEnds)
{
    UITEST_REQUIRE_DISPLAY();
    uitest::ModelFixture model;
    auto& manager = model.manager();
    BWChord chord;
    chord.firstStep = 4;
    chord.steps = 8;
    manager.sequencer.robotChordsState.set ({ chord }, BWWriteFlags::notify);
    manager.sequencer.humanChordsState.set ({}, BWWriteFlags::notify);

    BWSequencerSteps grid (manager);
    grid.setSize (900, 94);
    uitest::HarnessWindow window ("Step grid", grid);
    ASSERT_TRUE (window.waitUntilReady());

    auto& row = *grid.robotRow;
    const auto area = row.getChordBounds (4, 8);
    uitest::PeerInput input (grid);

    const struct
    {
        const char* what;
        float x;
        juce::MouseCursor::StandardCursorType cursor;
    } cases[] = {
        { "left end", area.getX() + 2.0f, juce::MouseCursor::LeftEdgeResizeCursor },
        { "body", area.getCentreX(), juce::MouseCursor::NormalCursor },
        { "right end", area.getRight() - 2.0f, juce::MouseCursor::RightEdgeResizeCursor },
        { "beside the chord", area.getRight() + 100.0f, juce::MouseCursor::NormalCursor },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        input.moveTo (row, { c.x, 14.0f });
        EXPECT_TRUE (row.getMouseCursor() == c.cursor);
    }

    // Leaving the row restores the normal cursor.
    input.moveTo (row, { area.getX() + 2.0f, 14.0f });
    ASSERT_TRUE (row.getMouseCursor() == juce::MouseCursor::LeftEdgeResizeCursor);
    input.moveTo (grid, { 450.0f, 36.0f });
    EXPECT_TRUE (row.getMouseCursor() == juce::MouseCursor::NormalCursor);

    // A drag of the right end through the peer: one entry, the chord two steps longer.
    input.press (row, { area.getRight() - 2.0f, 14.0f });
    input.dragBy (2.0f * 900.0f / 32.0f, 0.0f, 4);
    input.release();
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ ((int) manager.sequencer.robotChordsState.get().front().steps, 10);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 1u);
}
} // namespace sequencer_row_window_test
