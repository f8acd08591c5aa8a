/*
 * Drives one real system drag of DRAG SEQ with injected pointer input, onto an XdndTarget window
 * the test creates, while pumping the message loop and the target's events in turns. SetUp fills
 * the sequence with four eight-step chords, so the export has content. The drop must name exactly
 * one file under the temp folder whose name carries the export prefix and whose data starts with
 * the MIDI header. midiDragActive must rise and fall once per drag, also when the pointer is
 * released over empty screen. A second test moves the temporary root into a folder with a space
 * and a literal "%20" in its name, to check the file URI round trip.
 */
#include "UiHarness.h"
#include "XTestInput.h"
#include "XdndTarget.h"

#include "plugin/BWManager.h"
#include "plugin/BWMidiExport.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/performance/BWKeyboardPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace keyboard_drop_window_test
{

// One real drag of "DRAG SEQ" with the system's drag and drop, onto a drop target window of the
// test's own, driven by real pointer input: the drop names the exported file, and the drag
// flag goes up and comes back down.

namespace
{
struct FlagLog : BWListener
{
    explicit FlagLog (BWValue<bool, DummyUndoManager>& v) { bind (v, [this] (bool x) { changes.push_back (x); }, TriggerNotification::no); }
    std::vector<bool> changes;
};

class KeyboardDropWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        BWChordList list;
        for (int i = 0; i < 4; ++i)
        {
            BWChord c;
            for (int v = 0; v < 3; ++v)
                c.inversions[(size_t) v].enabled = 1;
            c.mode = BWChordMode::timing;
            c.note = (std::uint8_t) (60 + 2 * i);
            // With firstStep 8 * i and 8 steps each, the four chords lie end to end over steps
            // 0..31 on roots 60, 62, 64 and 66.
            c.firstStep = (std::uint8_t) (8 * i);
            c.steps = 8;
            list.push_back (c);
        }
        manager.sequencer.humanChordsState.set (list, BWWriteFlags::notify);

        panel = std::make_unique<BWKeyboardPanel> (manager);
        panel->setSize (1024, 165);
        window = std::make_unique<uitest::HarnessWindow> ("Drop", *panel, &look);
        ASSERT_TRUE (window->waitUntilReady());
        // The test fails here when pointer injection is not available on this display.
        ASSERT_TRUE (input.available());
    }

    void TearDown() override
    {
        window.reset();
        panel.reset();
        setMidiExportTemporaryRoot ({});
        uitest::flushMessages();
    }

    // Runs the message loop and the target's events in turns, never blocking on either.
    bool pumpBoth (XdndTarget& target, const std::function<bool()>& done, int capMs = 10000)
    {
        // pumpUntil polls the lambda, and each poll first handles the target's pending events, so
        // neither side waits on the other.
        return uitest::pumpUntil ([&] { target.pump(); return done(); }, capMs);
    }

    // Presses "DRAG SEQ", moves in ten steps to `to` and lets go there.
    void dragTo (XdndTarget& target, juce::Point<int> to)
    {
        const auto from = panel->sequenceDragButton.getScreenBounds().getCentre();
        input.moveTo (from.x, from.y);
        // A short pump lets the pointer move reach the panel before the button goes down.
        pumpBoth (target, [] { return false; }, 100);
        input.buttonDown();
        // Waits until the panel has raised the drag flag, so the drag has begun before the pointer
        // moves.
        ASSERT_TRUE (pumpBoth (target, [this] { return manager.midiDragActive.get(); }));
        for (int step = 1; step <= 10; ++step)
        {
            // Integer interpolation from the button centre; step 5 is halfway and step 10 lands
            // exactly on `to`.
            const auto p = from + (to - from) * step / 10;
            input.moveTo (p.x, p.y);
            pumpBoth (target, [] { return false; }, 30);
        }
        input.buttonUp();
    }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWDefaultLAF look;
    uitest::XTestInput input;
    std::unique_ptr<BWKeyboardPanel> panel;
    std::unique_ptr<uitest::HarnessWindow> window;
};
} // namespace

TEST_F (KeyboardDropWindow, DragSeqDropsTheExportedFileOnTheTarget)
{
    // Going by its arguments, the target covers screen x 1100..1250 and y 100..250, so (1175, 175)
    // is its centre.
    XdndTarget target (1100, 100, 150, 150);
    ASSERT_TRUE (target.ok());
    FlagLog log (manager.midiDragActive);

    dragTo (target, { 1175, 175 });
    // The drop, the finish and the falling flag arrive as separate events, so the pump waits for
    // all three together.
    ASSERT_TRUE (pumpBoth (target, [&] { return target.drops() == 1 && target.finished() && ! manager.midiDragActive.get(); }));

    ASSERT_EQ (target.droppedUris().size(), 1u);
    ASSERT_EQ (target.droppedUris()[0].size(), 1u);
    const auto path = XdndTarget::decodeFileUri (target.droppedUris()[0][0]);
    const juce::File file (path);
    EXPECT_TRUE (file.existsAsFile()) << path;
    EXPECT_TRUE (file.isAChildOf (model.tempFolder())) << path;
    EXPECT_TRUE (file.getFileName().startsWith ("tunehive_"));
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // "MThd" is the header chunk that every standard MIDI file starts with.
    EXPECT_TRUE (data.getSize() > 4 && std::memcmp (data.getData(), "MThd", 4) == 0);
    EXPECT_EQ (log.changes, (std::vector<bool> { true, false }));

    // Let go over empty screen: no drop, and the flag comes down.
    log.changes.clear();
    dragTo (target, { 1200, 900 });
    ASSERT_TRUE (pumpBoth (target, [&] { return ! manager.midiDragActive.get(); }));
    // An extra 200 ms of pumping gives a late drop time to arrive before the drop count is
    // checked.
    pumpBoth (target, [] { return false; }, 200);
    EXPECT_EQ (target.drops(), 1);
    EXPECT_EQ (log.changes, (std::vector<bool> { true, false }));
}

TEST_F (KeyboardDropWindow, APathWithASpaceArrivesExactly)
{
    // The name holds a space and a literal "%20", so the URI must escape both and decoding must
    // give back the same path.
    const auto root = model.tempFolder().getChildFile ("with space %20");
    ASSERT_TRUE (root.createDirectory());
    setMidiExportTemporaryRoot (root);

    XdndTarget target (1100, 100, 150, 150);
    ASSERT_TRUE (target.ok());
    dragTo (target, { 1175, 175 });
    ASSERT_TRUE (pumpBoth (target, [&] { return target.drops() == 1 && target.finished() && ! manager.midiDragActive.get(); }));

    const auto path = XdndTarget::decodeFileUri (target.droppedUris()[0][0]);
    EXPECT_TRUE (juce::File (path).existsAsFile()) << target.droppedUris()[0][0];
    EXPECT_TRUE (juce::File (path).isAChildOf (root)) << path;
}
} // namespace keyboard_drop_window_test
