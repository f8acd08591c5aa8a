/*
 * Tests BWPadsPanel on a ModelFixture's BWManager. The layout is checked as arithmetic at 1024 x
 * 238. The fixture tests set sequencer.padsState and renderer.activePad, watch the pad buttons,
 * and click the panel's buttons to check the mode, undo and request values they set. The window
 * tests press pads through the peer and read the renderer's padPost with takePost, draining it
 * after each list change because such a change posts its own release. The last test runs the
 * processor's audio blocks to check that presses allocate nothing and that every note ends.
 */
#include "AudioBlockThread.h"
#include "TestSupport.h"
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"
#include "ui/performance/BWPadsPanel.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

namespace pads_panel_test
{


// The pads panel: where its pads go, what a press and a release do in each mode, its buttons
// and bindings, how pads look, and that a pad it holds is let go.

namespace
{
// Builds a chord for one pad: the pad index goes in firstStep and the root in note, all three
// inversions are enabled, and the mode defaults to timing.
BWChord padChord (int pad, int note, BWChordMode mode = BWChordMode::timing)
{
    BWChord c;
    for (int i = 0; i < 3; ++i)
        c.inversions[(size_t) i].enabled = 1;
    c.firstStep = (std::uint8_t) pad;
    c.note = (std::uint8_t) note;
    c.mode = mode;
    return c;
}

BWPadList padList (std::initializer_list<BWChord> chords)
{
    BWPadList list;
    for (const auto& c : chords)
        list.push_back (c);
    return list;
}

// What the renderer's pad post holds, read the way the audio thread takes it.
struct Post
{
    bool taken = false;
    BWPadPost::Item item;
};

Post takePost (BWManager& m)
{
    Post p;
    // take fills item and reports whether anything was waiting; taken stays false otherwise.
    p.taken = m.renderer.padPost.take (p.item);
    return p;
}
} // namespace

TEST (PadsGeometry, LayoutAt1024By238)
{
    // The main view at 1024 x 768 gives the pads 238 rows, the height every test here uses.
    EXPECT_EQ (computeMainViewLayout (1024, 768, 0, false).pads.getHeight(), 238);
    const auto l = computePadsPanelLayout (1024, 238);
    EXPECT_EQ (l.latch, juce::Rectangle<int> (16, 36, 73, 25));
    EXPECT_EQ (l.edit, juce::Rectangle<int> (932, 98, 74, 24));
    EXPECT_EQ (l.save, juce::Rectangle<int> (932, 131, 74, 24));
    EXPECT_EQ (l.clear, juce::Rectangle<int> (932, 164, 74, 24));
    EXPECT_EQ (l.clearAll, juce::Rectangle<int> (932, 198, 74, 24));
    // The grid spans x 142 to 890 and y 36 to 219, to the left of the buttons at x 932.
    EXPECT_EQ (l.grid, juce::Rectangle<int> (142, 36, 748, 183));
    EXPECT_NEAR (l.gap, 3.67f, 0.01f);

    // Pads 0 to 7 fill columns 1 to 4 of two rows, and pads 8 to 15 fill columns 6 to 9; column 5
    // stays empty between the two groups.
    const struct
    {
        int pad, column, row;
    } cells[] = {
        { 0, 1, 1 }, { 1, 2, 1 }, { 2, 3, 1 }, { 3, 4, 1 }, { 4, 1, 2 }, { 5, 2, 2 }, { 6, 3, 2 }, { 7, 4, 2 },
        { 8, 6, 1 }, { 9, 7, 1 }, { 10, 8, 1 }, { 11, 9, 1 }, { 12, 6, 2 }, { 13, 7, 2 }, { 14, 8, 2 }, { 15, 9, 2 },
    };
    // Eight column widths and eight gaps share the 748: (748 - 8 x 3.67) / 8 ≈ 89.8. Two rows and
    // one gap share the 183: (183 - 3.67) / 2 ≈ 89.7. So every pad is about 90 square.
    const float column = (748.0f - 8.0f * l.gap) / 8.0f, row = (183.0f - l.gap) / 2.0f;
    for (const auto& c : cells)
    {
        EXPECT_EQ (padGridCell (c.pad), juce::Point<int> (c.column, c.row)) << c.pad;
        const auto& r = l.pads[(size_t) c.pad];
        const int gapsBefore = c.column - 1;
        // The empty column 5 adds a gap but no width. Pad 8 in column 6 has five gaps and four
        // columns before it: 142 + 4 x 89.8 + 5 x 3.67 ≈ 519.7, within 1 of the 519 checked below.
        const int fullColumnsBefore = c.column > 5 ? c.column - 2 : c.column - 1;
        EXPECT_NEAR ((float) r.getX(), 142.0f + (float) fullColumnsBefore * column + (float) gapsBefore * l.gap, 1.0f) << c.pad;
        EXPECT_NEAR ((float) r.getY(), 36.0f + (float) (c.row - 1) * (row + l.gap), 1.0f) << c.pad;
        EXPECT_NEAR ((float) r.getWidth(), 90.0f, 1.0f) << c.pad;
        EXPECT_NEAR ((float) r.getHeight(), 90.0f, 1.0f) << c.pad;
    }
    EXPECT_NEAR ((float) l.pads[0].getX(), 142.0f, 1.0f);
    EXPECT_NEAR ((float) l.pads[8].getX(), 519.0f, 1.0f);
}

namespace
{
// Built fresh for each test at the pads area's size; panel is declared after model and manager, so
// it binds to a live manager.
class PadsPanelTest : public ::testing::Test
{
protected:
    PadsPanelTest() { panel.setSize (1024, 238); }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWPadsPanel panel { manager };
};
} // namespace

TEST_F (PadsPanelTest, NumberLabelsAndPaint)
{
    // Pad 0 gets an arpeggiator chord and pad 9 a timing one. The active pad reaches its button
    // through messages, so the test waits until pad 9 lights.
    manager.sequencer.padsState.set (padList ({ padChord (0, 60, BWChordMode::arpeggiator), padChord (9, 64) }),
                                     BWWriteFlags::notify);
    manager.renderer.activePad.set (9, BWWriteFlags::notify);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return panel.pads[9]->active; }));

    auto& pad = *panel.pads[0];
    // The number label fills the pad's top-left 30 % in both directions, and it counts pads from
    // 1.
    EXPECT_EQ (pad.numberLabel.getBounds(), juce::Rectangle<float> (0.3f * (float) pad.getWidth(), 0.3f * (float) pad.getHeight()).toNearestInt());
    EXPECT_EQ (pad.numberLabel.getText(), "1");

    const auto image = uitest::snapshot (panel);
    const auto centre = [&] (int i) { return panel.pads[(size_t) i]->getBounds().getCentre(); };
    // Filled, active and empty pads are told apart by the colour at their centres.
    EXPECT_TRUE (uitest::pixelIs (image, centre (0).x, centre (0).y, palette[21], 10)) << "filled pad 1";
    EXPECT_TRUE (uitest::pixelIs (image, centre (9).x, centre (9).y, palette[23].brighter (0.1f), 10)) << "active pad 10";
    EXPECT_TRUE (uitest::pixelIs (image, centre (3).x, centre (3).y, palette[0], 4)) << "empty pad";

    // The selection's backdrop, gone when the selection moves to a robot chord.
    manager.dice.adapter.selectPad (0);
    ASSERT_TRUE (uitest::flushMessages());
    // One pixel left of pad 0 lies in the gap, where only the selection's backdrop, palette 25, is
    // drawn.
    const auto gapPoint = juce::Point<int> (panel.pads[0]->getX() - 1, centre (0).y);
    EXPECT_TRUE (uitest::pixelIs (uitest::snapshot (panel), gapPoint.x, gapPoint.y, palette[25], 10));
    BWChordList robot;
    robot.push_back (padChord (0, 60));
    manager.sequencer.robotChordsState.set (robot, BWWriteFlags::notify);
    manager.dice.adapter.selectRobotChord (0);
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_FALSE (uitest::pixelIs (uitest::snapshot (panel), gapPoint.x, gapPoint.y, palette[25], 10));

    // Outlines of the text buttons, palette 46 at the left to 45 at the right.
    const auto latch = panel.latchButton.getBounds();
    EXPECT_TRUE (uitest::regionContains (image, latch.withWidth (8), palette[46], 24));
    EXPECT_TRUE (uitest::regionContains (image, latch.withTrimmedLeft (latch.getWidth() - 8), palette[45], 24));
}

TEST_F (PadsPanelTest, PadsPastFifteenAndTwoChordsForOnePad)
{
    manager.sequencer.padsState.set (padList ({ padChord (2, 60), padChord (16, 61), padChord (2, 62), padChord (20, 63) }),
                                     BWWriteFlags::notify);
    // Pad 2 has chords at list places 0 and 2, and the later one, note 62, is shown; pads 16 and
    // 20 have no button.
    EXPECT_EQ (panel.pads[2]->chord.note, 62) << "the later in list order";
    EXPECT_EQ (panel.pads[2]->chordIndex, 2);

    // They stay in the list, untouched, through a rebuild and a delete of another pad.
    manager.dice.absoluteChordRoot.set (true, BWWriteFlags::notify);
    auto list = manager.sequencer.padsState.get();
    // Erasing place 0 (pad 2, note 60) leaves pads 16, 2 and 20 in that order, so pad 2's chord
    // moves to place 1.
    list.erase (list.begin());
    manager.sequencer.padsState.set (list, BWWriteFlags::notify);
    const auto pads = manager.sequencer.padsState.get();
    ASSERT_EQ (pads.size(), 3u);
    EXPECT_EQ (pads[0].firstStep, 16);
    EXPECT_EQ (pads[2].firstStep, 20);
    EXPECT_EQ (panel.pads[2]->chordIndex, 1);
    // Only pad 2 shows a chord; pads 16 and 20 stay in the list but have no button.
    for (auto& pad : panel.pads)
        EXPECT_TRUE (pad->padIndex == 2 || ! pad->hasChord) << pad->padIndex;
}

TEST_F (PadsPanelTest, ButtonsAndBindings)
{
    // The toggles follow their values without calling back.
    manager.padEditMode.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel.editButton.getToggleState());
    manager.padDeleteMode.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel.clearButton.getToggleState());
    manager.sequencer.lockPadsToTempo.set (false, BWWriteFlags::notify);
    EXPECT_FALSE (panel.latchButton.getToggleState());
    manager.padEditMode.set (false, BWWriteFlags::notify);
    manager.padDeleteMode.set (false, BWWriteFlags::notify);

    // "Latch" is one undo step.
    uitest::DirectMouse (panel.latchButton).click ({ 5.0f, 5.0f });
    EXPECT_TRUE (manager.sequencer.lockPadsToTempo.get());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 1u);

    // "Edit" and "Clear" switch each other off.
    uitest::DirectMouse (panel.editButton).click ({ 5.0f, 5.0f });
    EXPECT_TRUE (manager.padEditMode.get());
    uitest::DirectMouse (panel.clearButton).click ({ 5.0f, 5.0f });
    EXPECT_TRUE (manager.padDeleteMode.get());
    EXPECT_FALSE (manager.padEditMode.get());
    EXPECT_FALSE (panel.editButton.getToggleState());
    uitest::DirectMouse (panel.editButton).click ({ 5.0f, 5.0f });
    EXPECT_FALSE (manager.padDeleteMode.get());
    EXPECT_TRUE (manager.padEditMode.get());
    EXPECT_EQ (manager.dice.adapter.selector.get().kind, 0) << "no pad was ever active: nothing selected";

    // "Save" asks for the library.
    uitest::DirectMouse (panel.saveButton).click ({ 5.0f, 5.0f });
    EXPECT_TRUE (manager.libraryRequest.get());
}

TEST_F (PadsPanelTest, EditSelectsTheLastActivePadsChordAndOffClears)
{
    manager.sequencer.padsState.set (padList ({ padChord (1, 60), padChord (5, 64) }), BWWriteFlags::notify);
    manager.renderer.activePad.set (5, BWWriteFlags::notify);
    // The remembered pad follows renderer.activePad through messages, so the test waits for it.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return panel.lastSelectedPad == 5; }));
    manager.renderer.activePad.set (-1, BWWriteFlags::notify);
    ASSERT_TRUE (uitest::flushMessages());
    EXPECT_EQ (panel.lastSelectedPad, 5) << "-1 keeps the remembered pad";

    uitest::DirectMouse (panel.editButton).click ({ 5.0f, 5.0f });
    const auto selected = manager.dice.adapter.selector.get();
    // With Edit on, the selector points at pad 5's chord, which is at index 1 in padsState.
    EXPECT_EQ (selected.kind, 2);
    EXPECT_EQ (selected.list, 2);
    EXPECT_EQ (selected.index, 1);

    uitest::DirectMouse (panel.editButton).click ({ 5.0f, 5.0f });
    // A second click turns Edit off and moves the selector off that kind.
    EXPECT_NE (manager.dice.adapter.selector.get().kind, 2);
}

TEST_F (PadsPanelTest, ClearAllEmptiesOnceAndAnEmptyListStaysUntouched)
{
    struct Notes : BWListener
    {
        // TriggerNotification::no keeps the bind from counting at once, and count is zeroed after
        // setup, so only Clear All's notifications are counted.
        explicit Notes (BWManager& m) { bind (m.sequencer.padsState, [this] (const BWPadList&) { ++count; }, TriggerNotification::no); }
        int count = 0;
    } notes (manager);

    manager.sequencer.padsState.set (padList ({ padChord (1, 60) }), BWWriteFlags::notify);
    manager.padDeleteMode.set (true, BWWriteFlags::notify);
    notes.count = 0;
    const auto before = manager.undoManager.getNumHistoryEntries();

    // One click empties the list, leaves both modes, notifies once and adds one undo entry.
    uitest::DirectMouse (panel.clearAllButton).click ({ 5.0f, 5.0f });
    EXPECT_TRUE (manager.sequencer.padsState.get().empty());
    EXPECT_FALSE (manager.padDeleteMode.get());
    EXPECT_FALSE (manager.padEditMode.get());
    EXPECT_EQ (notes.count, 1);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before + 1);

    uitest::DirectMouse (panel.clearAllButton).click ({ 5.0f, 5.0f });
    EXPECT_EQ (notes.count, 1) << "no notification for an empty list";
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before + 1) << "no history entry";
}

TEST_F (PadsPanelTest, ActivePadOutOfRangeLightsNoneAndIsNotRemembered)
{
    manager.sequencer.padsState.set (padList ({ padChord (1, 60) }), BWWriteFlags::notify);
    // 16 is one past the last pad button, 99 is far past it and -7 is below zero.
    for (int v : { 16, 99, -7 })
    {
        panel.setSelectedPad (v);
        for (auto& pad : panel.pads)
            EXPECT_FALSE (pad->active) << v;
        EXPECT_EQ (panel.lastSelectedPad, -1) << v;
    }
}

//==============================================================================
namespace
{
class PadsPanelWindow : public ::testing::Test
{
protected:
    // The display requirement and the ready wait are done in SetUp, so either can stop the test
    // before any input is sent.
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        panel = std::make_unique<BWPadsPanel> (manager);
        panel->setSize (1024, 238);
        window = std::make_unique<uitest::HarnessWindow> ("Pads", *panel, &look);
        ASSERT_TRUE (window->waitUntilReady());
        takePost (manager); // the list binding's own release at start
    }

    void TearDown() override
    {
        // The window is destroyed before the panel it shows, and queued messages run before the
        // model goes.
        window.reset();
        panel.reset();
        uitest::flushMessages();
    }

    BWPadButton& pad (int i) { return *panel->pads[(size_t) i]; }
    // The centre of pad i, in the pad's own coordinates.
    juce::Point<float> middle (int i) { return pad (i).getLocalBounds().getCentre().toFloat(); }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWDefaultLAF look;
    std::unique_ptr<BWPadsPanel> panel;
    std::unique_ptr<uitest::HarnessWindow> window;
};
} // namespace

TEST_F (PadsPanelWindow, PlayModePostsAndLightsTheHeldPad)
{
    manager.sequencer.padsState.set (padList ({ padChord (4, 67) }), BWWriteFlags::notify);
    // Drains the release posted by the list change, so only the press is seen.
    takePost (manager);
    uitest::PeerInput input (*panel);

    // The press posts a gate-on at full velocity, 127, with the pad's chord, and it lights the
    // pad.
    input.press (pad (4), middle (4));
    auto post = takePost (manager);
    ASSERT_TRUE (post.taken);
    EXPECT_TRUE (post.item.gate);
    EXPECT_EQ (post.item.velocity, 127);
    EXPECT_EQ (post.item.chord.note, 67);
    EXPECT_EQ (manager.renderer.activePad.get(), 4);
    EXPECT_TRUE (pad (4).active);

    input.release();
    post = takePost (manager);
    ASSERT_TRUE (post.taken);
    EXPECT_FALSE (post.item.gate);
    EXPECT_EQ (manager.renderer.activePad.get(), -1);

    // An empty pad with no capture, a number label and the panel itself do nothing.
    const auto history = manager.undoManager.getNumHistoryEntries();
    input.click (pad (2), middle (2));
    input.click (pad (4).numberLabel, { 3.0f, 3.0f });
    // y 230 is below the grid's bottom edge at 219, on the panel itself.
    input.click (*panel, { 5.0f, 230.0f });
    EXPECT_FALSE (takePost (manager).taken);
    EXPECT_EQ (manager.renderer.activePad.get(), -1);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history);
    EXPECT_EQ (manager.sequencer.padsState.get().size(), 1u);
}

TEST_F (PadsPanelWindow, CapturedChordIsStoredOnAnEmptyPadUnlessTheListIsFull)
{
    auto& r = manager.renderer;
    // A captured chord is waiting in the renderer, so the next click on an empty pad stores it
    // there instead of playing it.
    r.triggeredChord.set ({ false, padChord (0, 71) }, BWWriteFlags::notify);
    r.chordCaptured.set (true, BWWriteFlags::notify);
    const auto history = manager.undoManager.getNumHistoryEntries();
    uitest::PeerInput input (*panel);

    input.click (pad (6), middle (6));
    auto pads = manager.sequencer.padsState.get();
    ASSERT_EQ (pads.size(), 1u);
    EXPECT_EQ (pads[0].firstStep, 6);
    EXPECT_EQ (pads[0].note, 71);
    EXPECT_FALSE (r.chordCaptured.get());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history + 1);
    EXPECT_FALSE (takePost (manager).item.gate) << "the capture press auditions nothing";
    EXPECT_EQ (r.activePad.get(), -1);
    EXPECT_TRUE (pad (6).hasChord);

    // Sixteen chords, two of them on pads past 15: pad 9 is free but the list is full.
    BWPadList full;
    // Fourteen chords on pads 0 to 8 and 10 to 14, skipping pad 9, plus pads 16 and 20, make
    // sixteen in all.
    for (int i = 0; i < 14; ++i)
        full.push_back (padChord (i < 9 ? i : i + 1, 50 + i));
    full.push_back (padChord (16, 40));
    full.push_back (padChord (20, 41));
    manager.sequencer.padsState.set (full, BWWriteFlags::notify);
    ASSERT_FALSE (pad (9).hasChord);
    r.chordCaptured.set (true, BWWriteFlags::notify);
    const auto before = manager.undoManager.getNumHistoryEntries();
    // The click on free pad 9 is refused: the list stays at sixteen, the capture waits for later
    // and no undo entry is added.
    input.click (pad (9), middle (9));
    EXPECT_EQ (manager.sequencer.padsState.get().size(), 16u);
    EXPECT_TRUE (r.chordCaptured.get()) << "the capture is kept";
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before);
}

TEST_F (PadsPanelWindow, EditAndDeleteActOnRelease)
{
    manager.sequencer.padsState.set (padList ({ padChord (1, 60), padChord (3, 62), padChord (5, 64) }), BWWriteFlags::notify);
    takePost (manager); // the list's own release
    uitest::PeerInput input (*panel);

    manager.padEditMode.set (true, BWWriteFlags::notify);
    // Edit acts on release only. The press leaves the selector alone, and the release selects pad
    // 3's chord, at index 1, without posting a gate-on.
    input.press (pad (3), middle (3));
    EXPECT_NE (manager.dice.adapter.selector.get().kind, 2) << "nothing on the press";
    input.release();
    auto selected = manager.dice.adapter.selector.get();
    EXPECT_EQ (selected.kind, 2);
    EXPECT_EQ (selected.list, 2);
    EXPECT_EQ (selected.index, 1);
    const auto post = takePost (manager);
    EXPECT_FALSE (post.taken && post.item.gate) << "no audition in edit mode";

    manager.padEditMode.set (false, BWWriteFlags::notify);
    manager.padDeleteMode.set (true, BWWriteFlags::notify);
    const auto history = manager.undoManager.getNumHistoryEntries();
    input.press (pad (3), middle (3));
    EXPECT_EQ (manager.sequencer.padsState.get().size(), 3u) << "nothing on the press";
    // The release deletes pad 3's chord as one undo step; pad 5 keeps note 64, so deleting does
    // not shift chords onto other pads.
    input.release();
    auto list = manager.sequencer.padsState.get();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), history + 1);
    // The others stay on their pads.
    EXPECT_TRUE (pad (1).hasChord);
    EXPECT_TRUE (pad (5).hasChord);
    EXPECT_EQ (pad (5).chord.note, 64);
    EXPECT_FALSE (pad (3).hasChord);

    input.click (pad (3), middle (3)); // empty: nothing
    EXPECT_EQ (manager.sequencer.padsState.get().size(), 2u);

    // Deleting the last chord ends delete mode and also turns the Clear button off.
    input.click (pad (1), middle (1));
    input.click (pad (5), middle (5));
    EXPECT_TRUE (manager.sequencer.padsState.get().empty());
    EXPECT_FALSE (manager.padDeleteMode.get()) << "the last delete leaves delete mode";
    EXPECT_FALSE (panel->clearButton.getToggleState());
}

TEST_F (PadsPanelWindow, HidingOrDestroyingThePanelReleasesItsPad)
{
    manager.sequencer.padsState.set (padList ({ padChord (0, 60) }), BWWriteFlags::notify);
    takePost (manager);
    uitest::PeerInput input (*panel);

    input.press (pad (0), middle (0));
    ASSERT_TRUE (takePost (manager).item.gate);
    // Hiding the panel while pad 0 is held posts the gate-off and clears activePad without waiting
    // for the mouse release.
    panel->setVisible (false);
    auto post = takePost (manager);
    ASSERT_TRUE (post.taken);
    EXPECT_FALSE (post.item.gate);
    EXPECT_EQ (manager.renderer.activePad.get(), -1);
    input.release();
    panel->setVisible (true);

    input.press (pad (0), middle (0));
    ASSERT_TRUE (takePost (manager).item.gate);
    // Destroying the window and panel in the middle of a press releases the pad the same way.
    window.reset();
    panel.reset();
    post = takePost (manager);
    ASSERT_TRUE (post.taken);
    EXPECT_FALSE (post.item.gate);
    EXPECT_EQ (manager.renderer.activePad.get(), -1);
}

// A learned "Trigger Pad" note lights its pad from the audio thread; that chord belongs to
// the controller and ends with its own note-off, not when the panel goes.
TEST_F (PadsPanelWindow, APadHeldFromTheControllerOutlivesHidingAndDestroyingThePanel)
{
    manager.sequencer.padsState.set (padList ({ padChord (0, 60), padChord (2, 64) }), BWWriteFlags::notify);
    takePost (manager);
    uitest::PeerInput input (*panel);
    // Sets activePad from another thread, as a learned note would, and then waits until the pad
    // lights.
    const auto controllerPresses = [this] (int which)
    {
        testsupport::onDeferringThread ([&] { manager.renderer.activePad.set (which, BWWriteFlags::notify); });
        return uitest::pumpUntil ([&] { return pad (which).active; });
    };
    const auto expectStillHeld = [this] (const char* what)
    {
        EXPECT_FALSE (takePost (manager).taken) << what;
        EXPECT_EQ (manager.renderer.activePad.get(), 2) << what;
    };

    ASSERT_TRUE (controllerPresses (2));
    panel->setVisible (false);
    expectStillHeld ("hidden");
    panel->setVisible (true);

    // The panel's own press, taken over by the controller before the panel goes.
    input.press (pad (0), middle (0));
    ASSERT_TRUE (takePost (manager).item.gate);
    ASSERT_TRUE (controllerPresses (2));
    panel->setVisible (false);
    expectStillHeld ("hidden after the panel's own press");
    input.release();
    expectStillHeld ("the panel's own release");
    panel->setVisible (true);

    window.reset();
    panel.reset();
    expectStillHeld ("destroyed");
}

TEST_F (PadsPanelWindow, PadPressesReachTheAudioThreadWithoutAllocatingAndEveryNoteEnds)
{
    constexpr int blockSize = 256;
    auto& processor = model.processor();
    manager.sequencer.lockPadsToTempo.set (false, BWWriteFlags::notify);
    manager.sequencer.padsState.set (padList ({ padChord (0, 60), padChord (1, 65), padChord (9, 70) }), BWWriteFlags::notify);
    // Pad 2 is learned on note 40: the audio thread presses it itself, between the posts.
    constexpr int trigger = 40;
    // Finds the MIDI target named "Trigger Pad #2" and maps it to note 40, so the audio thread
    // presses that pad on its own.
    for (int row = 0; row < BWMidiManager::numTargets; ++row)
        if (juce::String (BWMidiManager::targets[(size_t) row].name) == "Trigger Pad #2")
            manager.midiManager.setMapping (row, { 1, BWMidiManager::kindNote, (std::uint8_t) trigger });

    // For block n, the note-on goes at n = 3, 19, 35 and so on, and the note-off at n = 9, 25, 41
    // and so on; a negative n gets only a note-off.
    uitest::AudioBlockThread blocks (processor, blockSize, [] (juce::MidiBuffer& midi, int n)
    {
        if (n >= 0 && n % 16 == 3)
            midi.addEvent (juce::MidiMessage::noteOn (1, trigger, (juce::uint8) 100), 0);
        if (n < 0 || n % 16 == 9)
            midi.addEvent (juce::MidiMessage::noteOff (1, trigger), 0);
    });

    uitest::PeerInput input (*panel);
    bool ok = blocks.afterBlocks (2);
    // The presses are spaced by block counts, so the learned note on 40 comes and goes among them.
    // Once a wait fails, ok stays false and && skips every later wait.
    for (int round = 0; round < 4; ++round)
        for (int i : { 0, 9 })
        {
            input.press (pad (i), middle (i));
            ok = ok && blocks.afterBlocks (3);
            input.release();
            ok = ok && blocks.afterBlocks (3);
        }
    blocks.stop();
    ASSERT_TRUE (ok) << "the audio thread stalled";

    // Presses must reach the audio side without allocating, some note-ons must have been heard,
    // and nothing may still sound at the end.
    EXPECT_EQ (blocks.allocations, 0u);
    EXPECT_GT (blocks.receiver.noteOns, 0);
    EXPECT_TRUE (blocks.receiver.silent()) << blocks.receiver.describe() << " still sounds";
}

TEST_F (PadsPanelTest, Screenshot)
{
    manager.sequencer.padsState.set (padList ({ padChord (0, 60, BWChordMode::arpeggiator), padChord (2, 64),
                                                padChord (5, 67, BWChordMode::syncTiming), padChord (9, 69),
                                                padChord (14, 62, BWChordMode::arpeggiator) }),
                                     BWWriteFlags::notify);
    // The active pad and the selection both arrive through messages, so both are waited for before
    // the snapshot.
    manager.renderer.activePad.set (9, BWWriteFlags::notify);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return panel.pads[9]->active; }));
    manager.padEditMode.set (true, BWWriteFlags::notify);
    manager.dice.adapter.selectPad (1);
    ASSERT_TRUE (uitest::flushMessages());

    uitest::ContactSheet sheet (palette[2], 1);
    sheet.add ("pads 1, 3, 6 (left group), 10 active, 15; pad 3 selected; Edit on", uitest::snapshot (panel));
    uitest::writeScreenshot (sheet.render(), "pads.png");
}
} // namespace pads_panel_test
