/*
 * Tests the keyboard panel's two drag buttons in a real window against a fake file-drag seam. A
 * press exports the chord or the sequence as a MIDI file under the model's temp folder. It hands
 * that file and the pressed button to BWFileDragOut::start and raises manager.midiDragActive. The
 * flag comes down when the seam calls the completion, at once when start refuses, and when the
 * panel is destroyed mid-drag. After that, a late completion must leave the flag alone. SetUp pins
 * the export clock and fills the human chord list and the captured chord so both buttons begin
 * enabled. TearDown restores the clock and the temporary root.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWMidiExport.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/performance/BWKeyboardPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace keyboard_drag_window_test
{

// "DRAG CHORD" and "DRAG SEQ" with a fake drag seam: what a press exports, what it hands the
// drag, and that the drag flag always comes back down.

namespace
{
// Records each drag request together with its completion instead of starting a system drag. start
// returns accept, so a test can make the drag be refused.
struct FakeDragOut : BWFileDragOut
{
    struct Drag
    {
        juce::File file;
        juce::Component* source = nullptr;
        std::function<void()> finished;
    };

    bool start (const juce::File& file, juce::Component& source, std::function<void()> finished) override
    {
        drags.push_back ({ file, &source, std::move (finished) });
        return accept;
    }

    std::vector<Drag> drags;
    bool accept = true;
};

// Records every change of the drag flag.
struct FlagLog : BWListener
{
    // Binds with TriggerNotification::no, so the log starts empty and holds only writes made after
    // it was created.
    explicit FlagLog (BWValue<bool, DummyUndoManager>& v) { bind (v, [this] (bool x) { changes.push_back (x); }, TriggerNotification::no); }
    std::vector<bool> changes;
};

// Builds a chord on the given note with inversion entries 0..2 enabled and timing mode set.
BWChord chordOn (int note)
{
    BWChord c;
    for (int i = 0; i < 3; ++i)
        c.inversions[(size_t) i].enabled = 1;
    c.note = (std::uint8_t) note;
    c.mode = BWChordMode::timing;
    return c;
}

class KeyboardDragWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        // Pins the time the MIDI export reads, so the dragged file and a later direct export can
        // come out byte for byte the same.
        setMidiExportClock ([] { return juce::Time (2026, 11, 13, 6, 30); });
        BWChordList list;
        list.push_back (chordOn (60));
        list.back().steps = 4;
        manager.sequencer.humanChordsState.set (list, BWWriteFlags::notify);
        manager.renderer.triggeredChord.set ({ false, chordOn (62) }, BWWriteFlags::notify);
        // A captured chord is what enables DRAG CHORD, so both buttons can start a drag under this
        // setup.
        manager.renderer.chordCaptured.set (true, BWWriteFlags::notify);

        // The panel gets the fake as its drag seam, so every drag it starts lands in fake.drags.
        panel = std::make_unique<BWKeyboardPanel> (manager, fake);
        panel->setSize (1024, 165);
        // Hosts the panel in a real window with the default look, so PeerInput presses go through
        // a native peer.
        window = std::make_unique<uitest::HarnessWindow> ("Drag", *panel, &look);
        ASSERT_TRUE (window->waitUntilReady());
    }

    void TearDown() override
    {
        window.reset();
        panel.reset();
        // Restores the real clock and the default temporary root, so no later test exports with
        // this test's settings.
        setMidiExportClock (nullptr);
        setMidiExportTemporaryRoot ({});
        uitest::flushMessages();
    }

    // Presses 20 by 10 pixels inside the component's top-left corner, then releases; everything
    // checked afterwards must already have happened by then.
    void pressAndRelease (juce::Component& c)
    {
        uitest::PeerInput input (*panel);
        input.press (c, { 20.0f, 10.0f });
        input.release();
    }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    FakeDragOut fake;
    BWDefaultLAF look;
    std::unique_ptr<BWKeyboardPanel> panel;
    std::unique_ptr<uitest::HarnessWindow> window;
};
} // namespace

TEST_F (KeyboardDragWindow, NothingStartsWhereThereIsNothingToDrag)
{
    FlagLog log (manager.midiDragActive);
    // Each case sets up a state where no drag may start, presses, then undoes that state. The last
    // case puts a plain file where the temporary root's folder must go, so the export cannot be
    // written. In every case no drag may reach the seam, and the flag must not be written even
    // briefly.
    const struct
    {
        const char* what;
        std::function<void()> set, unset;
        std::function<juce::Component&()> target;
    } cases[] = {
        { "a disabled button", [&] { panel->sequenceDragButton.setEnabled (false); },
          [&] { panel->sequenceDragButton.setEnabled (true); }, [&]() -> juce::Component& { return panel->sequenceDragButton; } },
        { "under a disabled parent", [&] { panel->setEnabled (false); }, [&] { panel->setEnabled (true); },
          [&]() -> juce::Component& { return panel->sequenceDragButton; } },
        { "DRAG CHORD without a capture", [&] { manager.renderer.chordCaptured.set (false, BWWriteFlags::notify); },
          [&] { manager.renderer.chordCaptured.set (true, BWWriteFlags::notify); },
          [&]() -> juce::Component& { return panel->chordDragButton; } },
        { "the panel itself", [] {}, [] {}, [&]() -> juce::Component& { return *panel; } },
        { "an export the temporary root refuses",
          [&] { setMidiExportTemporaryRoot (model.tempFolder().getChildFile ("in the way")); model.tempFolder().getChildFile ("in the way").replaceWithText ("x"); },
          [&] { setMidiExportTemporaryRoot ({}); }, [&]() -> juce::Component& { return panel->sequenceDragButton; } },
    };
    for (const auto& c : cases)
    {
        c.set();
        pressAndRelease (c.target());
        c.unset();
        EXPECT_TRUE (fake.drags.empty()) << c.what;
        EXPECT_TRUE (log.changes.empty()) << c.what;
        EXPECT_FALSE (manager.midiDragActive.get()) << c.what;
    }
}

TEST_F (KeyboardDragWindow, PressHandsTheExportedFileToTheDragAndTheCompletionClearsTheFlag)
{
    FlagLog log (manager.midiDragActive);
    // Both buttons run the same round; drags and log are cleared first, so each round's checks see
    // only its own press.
    for (auto* button : { &panel->sequenceDragButton, &panel->chordDragButton })
    {
        fake.drags.clear();
        log.changes.clear();
        pressAndRelease (*button);
        ASSERT_EQ (fake.drags.size(), 1u) << button->getName();
        const auto& drag = fake.drags.front();
        EXPECT_EQ (drag.source, button);
        EXPECT_TRUE (drag.file.existsAsFile());
        EXPECT_TRUE (drag.file.isAChildOf (model.tempFolder())) << drag.file.getFullPathName();

        // Byte for byte what a direct export with the same clock writes.
        juce::MemoryBlock exported;
        drag.file.loadFileAsData (exported);
        // A direct export with the same pinned clock gives the reference bytes, chord or sequence
        // to match the button.
        const auto direct = button == &panel->chordDragButton ? exportChordMidiFile (manager) : exportSequenceMidiFile (manager);
        juce::MemoryBlock written;
        direct.loadFileAsData (written);
        EXPECT_EQ (exported, written) << button->getName();

        EXPECT_TRUE (manager.midiDragActive.get());
        // Calls the completion the seam was given, as the system would once the drag ends.
        fake.drags.front().finished();
        EXPECT_FALSE (manager.midiDragActive.get());
        // Exactly one rise and one fall per drag, with no extra writes in between.
        EXPECT_EQ (log.changes, (std::vector<bool> { true, false }));
    }
}

TEST_F (KeyboardDragWindow, RefusedDragClearsTheFlagAtOnce)
{
    FlagLog log (manager.midiDragActive);
    // With start refusing, no completion will ever come, so the panel itself must lower the flag
    // right after the refused start.
    fake.accept = false;
    pressAndRelease (panel->sequenceDragButton);
    ASSERT_EQ (fake.drags.size(), 1u);
    EXPECT_FALSE (manager.midiDragActive.get());
    EXPECT_EQ (log.changes, (std::vector<bool> { true, false }));
}

TEST_F (KeyboardDragWindow, PanelDestroyedDuringTheDragClearsTheFlagAndTheLateCompletionTouchesNothing)
{
    pressAndRelease (panel->sequenceDragButton);
    ASSERT_EQ (fake.drags.size(), 1u);
    ASSERT_TRUE (manager.midiDragActive.get());
    // The window holds a reference to the panel, so it is destroyed first; destroying the panel
    // must lower the flag.
    window.reset();
    panel.reset();
    EXPECT_FALSE (manager.midiDragActive.get());

    // Raises the flag as if a different drag owned it now; the stale completion from the destroyed
    // panel must not clear it.
    manager.midiDragActive.set (true, BWWriteFlags::notify); // another drag's flag
    fake.drags.front().finished();
    EXPECT_TRUE (manager.midiDragActive.get()) << "the late completion is not this panel's any more";
    // Lowers the flag again, so the fixture tears down from a clean state.
    manager.midiDragActive.set (false, BWWriteFlags::notify);
}
} // namespace keyboard_drag_window_test
