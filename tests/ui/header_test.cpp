/*
 * Tests the header panel on a model fixture's manager: its layout at 1024 by 49, toggles and
 * undo/redo enablement following model values, what each button writes, the panic message count,
 * redo painted as mirrored undo, and RESET as a single undo step. Clicks go through DirectMouse or
 * straight into buttonClicked. Undo and redo enablement changes only after messages are pumped, so
 * tests wait with pumpUntil before they click. The resetCases table pairs every value RESET
 * touches with an own value and a reset value, so one test can set, reset, undo and redo all of
 * them.
 */
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWDefaultLAF.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace header_test
{

// The header: its layout, its four bindings, what each button does, and RESET as one undo step.

namespace
{
// Counts listener calls so a test can show that model writes move toggle states without firing
// clicks.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

// Members are built in declaration order, and that order is needed: manager is taken from model,
// and header is built from manager.
class Header : public ::testing::Test
{
protected:
    Header()
    {
        // Sizing here lays out the children at the size the layout test expects.
        header.setSize (1024, 49);
    }

    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWHeaderPanel header { manager, nullptr };
};

// One value that RESET writes: put to a value of its own, then checked for the reset value
// and, after undo, for its own value again.
struct ResetCase
{
    const char* name;
    std::function<void()> setOwn;
    std::function<bool()> isReset, isOwn;
    // When false, the value is expected to stay at its reset value after undo, as checked in the
    // reset test.
    bool undoable = true;
};

// The lambdas hold the model value by reference, so a case is valid only while the manager lives;
// own and reset are copied into the closures. Writes use the notify flag.
template <typename V, typename T>
ResetCase resetCase (const char* name, V& value, T own, T reset, bool undoable = true)
{
    return { name, [&value, own] { value.set (own, BWWriteFlags::notify); }, [&value, reset] { return value.get() == reset; },
             [&value, own] { return value.get() == own; }, undoable };
}

// A list counts as reset when empty and as its own when its length equals own's length captured
// here, which is 1 for every list in the table.
template <typename V, typename T>
ResetCase listCase (const char* name, V& value, T own)
{
    return { name, [&value, own] { value.set (own, BWWriteFlags::notify); }, [&value] { return value.get().empty(); },
             [&value, n = own.size()] { return value.get().size() == n; }, true };
}

std::vector<ResetCase> resetCases (BWManager& m)
{
    auto& s = m.sequencer;
    auto& d = m.dice;

    // The own progression holds notes 1 and 3 with randomize on, and the reset progression holds
    // 0, 5 and 7. Each calls resetToNotes once its notes are in, so both are compared after the
    // same step.
    BWNoteProgression ownProgression, resetProgression;
    ownProgression.notes.set (1);
    ownProgression.notes.set (3);
    ownProgression.resetToNotes();
    ownProgression.randomize = true;
    for (int pc : { 0, 5, 7 })
        resetProgression.notes.set ((std::size_t) pc);
    resetProgression.resetToNotes();

    // One default entry is enough, because the list cases tell a list apart from the empty reset
    // value by length alone.
    BWChordList chords;
    chords.push_back (BWChord());
    BWPadList pads;
    pads.push_back (BWChord());

    // Only voice 1 is locked, so this differs from the all-false reset value.
    BWVoiceFlags someLocks {};
    someLocks[1] = true;

    // For example, steps goes from 16 to 32 on RESET and back to 16 on undo. padDeleteMode and
    // rhythmicPreset are marked not undoable, so they keep false and 8 after undo.
    return {
        resetCase ("padDeleteMode", m.padDeleteMode, true, false, false),
        resetCase ("enabled", s.enabled, true, false),
        resetCase ("globalOctave", s.globalOctave, 2, 0),
        resetCase ("steps", s.steps, 16, 32),
        resetCase ("noteLength", s.noteLength, BWNoteLength::quarter, BWNoteLength::sixteenth),
        resetCase ("linear", s.linear, true, false),
        resetCase ("rhythmicPreset", s.rhythmicPreset, 2, 8, false),
        resetCase ("noteProgression", s.noteProgression, ownProgression, resetProgression),
        resetCase ("notePreset", s.notePreset, 1, 3),
        resetCase ("chordsCount", s.chordsCount, 7, 4),
        resetCase ("infinityEnabled", s.infinityEnabled, true, false),
        resetCase ("infinityCycles", s.infinityCycles, 3, 1),
        resetCase ("activeRange", s.activeRange, juce::Range<int> (4, 12), juce::Range<int> (0, 31)),
        resetCase ("robotEnabled", s.robotEnabled, false, true),
        resetCase ("humanEnabled", s.humanEnabled, false, true),
        resetCase ("lockPadsToTempo", s.lockPadsToTempo, false, true),
        resetCase ("rootTrigger", d.rootTrigger, true, false),
        resetCase ("rootsTriggered", d.rootsTriggered, BWRootSet (5), BWRootSet().set()),
        resetCase ("scaleTrigger", d.scaleTrigger, true, false),
        resetCase ("scalesTriggered", d.scalesTriggered, BWScaleSet (3), BWScaleSet().set()),
        resetCase ("chordInversionTrigger", d.chordInversionTrigger, true, false),
        resetCase ("chordInversionsTriggered", d.chordInversionsTriggered, BWInversionSet (6), BWInversionSet (1)),
        resetCase ("chordTrigger", d.chordTrigger, true, false),
        resetCase ("chordsTriggered", d.chordsTriggered, BWChordTypeSet (9), BWChordTypeSet().set()),
        resetCase ("locks", d.locks, someLocks, BWVoiceFlags {}),
        resetCase ("inversionsInfinity", d.inversionsInfinity, true, false),
        resetCase ("inversionsLock", d.inversionsLock, true, false),
        resetCase ("velocitiesInfinity", d.velocitiesInfinity, true, false),
        resetCase ("velocitiesLock", d.velocitiesLock, true, false),
        resetCase ("timingsInfinity", d.timingsInfinity, true, false),
        resetCase ("timingsLock", d.timingsLock, true, false),
        resetCase ("root", d.root, 5, 0),
        resetCase ("scale", d.scale, 7, 2),
        resetCase ("chord", d.chord, 9, 4),
        resetCase ("invertChord", d.invertChord, true, false),
        resetCase ("chordInversion", d.chordInversion, 1, 4),
        resetCase ("velocityRange", d.velocityRange, juce::Range<int> (50, 60), juce::Range<int> (20, 100)),
        resetCase ("chordMode", d.chordMode, BWChordMode::syncTiming, BWChordMode::timing),
        resetCase ("timingRange", d.timingRange, juce::Range<int> (10, 20), juce::Range<int> (0, 100)),
        resetCase ("arpeggiatorMode", d.arpeggiatorMode, BWArpeggiatorMode::up, BWArpeggiatorMode::random),
        resetCase ("arpeggiatorModeTriggered", d.arpeggiatorModeTriggered, BWArpeggiatorModeSet (2),
                   BWArpeggiatorModeSet().set()),
        resetCase ("arpeggiatorModeTrigger", d.arpeggiatorModeTrigger, true, false),
        resetCase ("arpeggiatorNoteLength", d.arpeggiatorNoteLength, BWNoteLength::quarter, BWNoteLength::sixteenth),
        resetCase ("arpeggiatorNoteLengthTriggered", d.arpeggiatorNoteLengthTriggered, BWNoteLengthSet (4),
                   BWNoteLengthSet().set()),
        resetCase ("arpeggiatorNoteLengthTrigger", d.arpeggiatorNoteLengthTrigger, true, false),
        resetCase ("arpeggiatorSwing", d.arpeggiatorSwing, 30, 0),
        resetCase ("syncTimingRange", d.syncTimingRange, juce::Range<int> (5, 7), juce::Range<int> (3, 12)),
        // The model keeps the chords of a list in step with the dice, so a list is told
        // apart by its length only.
        listCase ("humanChordsState", s.humanChordsState, chords),
        listCase ("robotChordsState", s.robotChordsState, chords),
        listCase ("padsState", s.padsState, pads),
    };
}
} // namespace

// Both computeHeaderLayout and the children's actual bounds are compared with literal rectangles,
// so a failure names which of the two moved.
TEST_F (Header, ChildrenTakeTheirPlacesAt1024By49)
{
    const auto l = computeHeaderLayout (1024, 49);
    const struct
    {
        const char* name;
        juce::Component& child;
        juce::Rectangle<int> expected, computed;
    } cases[] = {
        { "logo", header.logoButton, { 25, 0, 161, 49 }, l.logo },
        { "transport", header.transport, { 266, 10, 123, 26 }, l.transport },
        { "preset bar", header.presetBar, { 420, 10, 266, 26 }, l.presetBar },
        { "undo", header.undoButton, { 707, 11, 41, 24 }, l.undo },
        { "redo", header.redoButton, { 742, 11, 41, 24 }, l.redo },
        { "reset", header.resetButton, { 794, 4, 51, 39 }, l.reset },
        { "panic", header.panicButton, { 845, 4, 51, 39 }, l.panic },
        { "settings", header.settingsButton, { 922, 4, 31, 39 }, l.settings },
        { "collapse", header.collapseButton, { 963, 4, 31, 39 }, l.collapse },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.computed, c.expected) << c.name;
        EXPECT_EQ (c.child.getBounds(), c.expected) << c.name;
    }
    // The same indent of 9 must reach both buttons.
    EXPECT_EQ (l.undoEdgeIndent, 9);
    EXPECT_EQ (header.undoButton.getEdgeIndent(), 9);
    EXPECT_EQ (header.redoButton.getEdgeIndent(), 9);

    // Redo is mirrored about its own centre: its bounds on screen stay where they were.
    EXPECT_EQ (header.redoButton.getBoundsInParent(), juce::Rectangle<int> (742, 11, 41, 24));
    // Only redo carries a transform; undo is drawn as laid out.
    EXPECT_TRUE (header.undoButton.getTransform().isIdentity());
}

TEST_F (Header, BindingsApplyAtOnceAndMoveTogglesWithoutClicks)
{
    // A fresh fixture has no history, so both buttons start disabled.
    EXPECT_FALSE (header.undoButton.isEnabled());
    EXPECT_FALSE (header.redoButton.isEnabled());

    ClickCounter settingsClicks, collapseClicks;
    header.settingsButton.addListener (&settingsClicks);
    header.collapseButton.addListener (&collapseClicks);

    manager.settingsVisible.set (true, BWWriteFlags::notify);
    manager.collapsed.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (header.settingsButton.getToggleState());
    EXPECT_TRUE (header.collapseButton.getToggleState());
    manager.collapsed.set (false, BWWriteFlags::notify);
    EXPECT_FALSE (header.collapseButton.getToggleState());
    EXPECT_EQ (settingsClicks.clicks + collapseClicks.clicks, 0);

    // A header built while the values are set shows them from the start.
    BWHeaderPanel second (manager, nullptr);
    // This header is built after settingsVisible became true and must show it without a write.
    EXPECT_TRUE (second.settingsButton.getToggleState());

    // recordAndNotify adds a history entry. Undo enables only once messages are pumped.
    manager.dice.root.set (3, BWWriteFlags::recordAndNotify);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return header.undoButton.isEnabled(); }));
    EXPECT_FALSE (header.redoButton.isEnabled());

    uitest::DirectMouse (header.undoButton).click ({ 5.0f, 5.0f });
    // Undo restores 0, the root of the fresh fixture.
    EXPECT_EQ (manager.dice.root.get(), 0);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return header.redoButton.isEnabled() && ! header.undoButton.isEnabled(); }));

    uitest::DirectMouse (header.redoButton).click ({ 5.0f, 5.0f });
    EXPECT_EQ (manager.dice.root.get(), 3);

    // The counters are locals that die before the fixture's header, so they are detached first.
    header.settingsButton.removeListener (&settingsClicks);
    header.collapseButton.removeListener (&collapseClicks);
}

TEST_F (Header, DisabledUndoAndRedoDoNothing)
{
    manager.dice.root.set (3, BWWriteFlags::recordAndNotify);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return header.undoButton.isEnabled(); }));

    // A click from code reaches the handler even while the button looks disabled.
    header.buttonClicked (&header.redoButton);
    // Redo with nothing to redo leaves the single history entry and the root unchanged.
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 1u);
    EXPECT_EQ (manager.dice.root.get(), 3);

    // canUndo is false while the history still holds an entry, so the root staying at 3 shows the
    // handler follows canUndo and not the history.
    manager.undoManager.canUndo.set (false, BWWriteFlags::silent); // out of step for a moment
    header.buttonClicked (&header.undoButton);
    EXPECT_EQ (manager.dice.root.get(), 3);
}

// Each button flips its value on each click; none of these writes adds history.
TEST_F (Header, LogoSettingsAndCollapseWriteTheirValues)
{
    uitest::DirectMouse logo (header.logoButton);
    logo.click ({ 20.0f, 20.0f });
    EXPECT_TRUE (manager.infoVisible.get());
    logo.click ({ 20.0f, 20.0f });
    EXPECT_FALSE (manager.infoVisible.get());

    uitest::DirectMouse settings (header.settingsButton);
    settings.click ({ 10.0f, 10.0f });
    EXPECT_TRUE (manager.settingsVisible.get());
    settings.click ({ 10.0f, 10.0f });
    EXPECT_FALSE (manager.settingsVisible.get());

    uitest::DirectMouse collapse (header.collapseButton);
    collapse.click ({ 10.0f, 10.0f });
    EXPECT_TRUE (manager.collapsed.get());
    collapse.click ({ 10.0f, 10.0f });
    EXPECT_FALSE (manager.collapsed.get());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 0u) << "interface values record no undo";
}

// Two panic clicks land before any block is processed; across three blocks, each of the 16
// channels must see exactly one All Notes Off.
TEST_F (Header, TwoPanicClicksBeforeABlockGiveOneAllNotesOffPerChannel)
{
    constexpr int blockSize = 256;
    auto& processor = model.processor();
    // 48 kHz with 256-sample blocks, the size used for the buffer below.
    processor.prepareToPlay (48000.0, blockSize);

    uitest::DirectMouse panic (header.panicButton);
    panic.click ({ 5.0f, 5.0f });
    panic.click ({ 5.0f, 5.0f });

    std::array<int, 16> allNotesOff {};
    // Blocks run on their own thread, as a host's audio thread would run them.
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < 3; ++block)
        {
            processor.processBlock (audio, midi);
            for (const auto meta : midi)
            {
                const auto message = meta.getMessage();
                // Controller 123 is the MIDI All Notes Off message. Channels run from 1 to 16,
                // hence the minus one for the index.
                if (message.isController() && message.getControllerNumber() == 123)
                    ++allNotesOff[(std::size_t) message.getChannel() - 1];
            }
            // Clearing after each block means each message is counted once.
            midi.clear();
        }
    });
    audioThread.join();
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ (allNotesOff[(std::size_t) channel], 1) << "channel " << channel + 1;
    processor.releaseResources();
}

// The undo and redo buttons are moved onto a white component and painted, normal and pressed.
// Undo's pixel at (x, y) is compared with redo's pixel at (right - 1 - x, y), with a tolerance of
// 24. At most a twentieth of the inked pixels may differ; for example, 400 inked pixels allow 20
// differing ones.
TEST_F (Header, RedoShowsTheUndoIconsMirrored)
{
    // Both buttons on a plain background, with their transforms, painted in one run.
    struct Plain : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    } plain;
    plain.setSize (1024, 49);
    // Both are enabled so they paint in the same state.
    header.undoButton.setEnabled (true);
    header.redoButton.setEnabled (true);
    plain.addAndMakeVisible (header.undoButton);
    plain.addAndMakeVisible (header.redoButton);

    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonDown })
    {
        SCOPED_TRACE (state == juce::Button::buttonDown ? "pressed" : "normal");
        header.undoButton.setState (state);
        header.redoButton.setState (state);
        const auto image = uitest::snapshot (plain);

        const auto u = header.undoButton.getBoundsInParent(), r = header.redoButton.getBoundsInParent();
        // Equal widths keep the mirrored index inside redo's bounds.
        ASSERT_EQ (u.getWidth(), r.getWidth());
        int differing = 0, inked = 0;
        for (int y = 0; y < u.getHeight(); ++y)
            for (int x = 0; x < u.getWidth(); ++x)
            {
                const auto a = image.getPixelAt (u.getX() + x, u.getY() + y);
                const auto b = image.getPixelAt (r.getRight() - 1 - x, r.getY() + y);
                inked += a != juce::Colours::white ? 1 : 0;
                differing += uitest::coloursClose (a, b, 24) ? 0 : 1;
            }
        EXPECT_GT (inked, 20) << "the icon is drawn";
        EXPECT_LE (differing, inked / 20) << "redo is undo mirrored left to right";
    }
    // Adding them to plain took them out of the header, and this puts them back.
    header.addAndMakeVisible (header.undoButton);
    header.addAndMakeVisible (header.redoButton);
}

TEST_F (Header, ResetWritesFactoryValuesAsOneUndoStep)
{
    // Building the table and writing every own value means each RESET write below has something to
    // change.
    auto cases = resetCases (manager);
    for (auto& c : cases)
        c.setOwn();
    for (auto& c : cases)
        ASSERT_TRUE (c.isOwn()) << c.name << " takes its own value";
    // Counted after the own values are written, so only RESET's entry is measured.
    const auto historyBefore = manager.undoManager.getNumHistoryEntries();

    uitest::DirectMouse (header.resetButton).click ({ 5.0f, 5.0f });
    for (auto& c : cases)
        EXPECT_TRUE (c.isReset()) << c.name << " after RESET";
    // The reset value BWInversionSet (1) must leave exactly one inversion selected.
    EXPECT_EQ (manager.dice.chordInversionsTriggered.get().count(), 1u) << "entry 0 alone";
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), historyBefore + 1) << "one undo step";

    ASSERT_TRUE (uitest::pumpUntil ([&] { return header.undoButton.isEnabled(); }));
    // The undo of the RESET entry must restore every undoable value together.
    uitest::DirectMouse (header.undoButton).click ({ 5.0f, 5.0f });
    for (auto& c : cases)
    {
        if (c.undoable)
        {
            EXPECT_TRUE (c.isOwn()) << c.name << " after undo";
        }
        else
        {
            EXPECT_TRUE (c.isReset()) << c.name << " is not undoable";
        }
    }

    ASSERT_TRUE (uitest::pumpUntil ([&] { return header.redoButton.isEnabled(); }));
    uitest::DirectMouse (header.redoButton).click ({ 5.0f, 5.0f });
    for (auto& c : cases)
        EXPECT_TRUE (c.isReset()) << c.name << " after redo";
}

// resetToFactorySettings is called directly here. Values outside the reset table, set away from
// their defaults, must survive it.
TEST_F (Header, ResetLeavesTheOtherValuesAlone)
{
    auto& r = manager.renderer;
    auto& d = manager.dice;
    r.bpm.set (133.0, BWWriteFlags::notify);
    r.syncToHost.set (false, BWWriteFlags::notify);
    r.fluidTransitions.set (true, BWWriteFlags::notify);
    r.fluidTransitionBendRange.set (12, BWWriteFlags::notify);
    r.fluidTransitionDuration.set (0.5f, BWWriteFlags::notify);
    d.absoluteChordRoot.set (true, BWWriteFlags::notify);
    d.absoluteVelocity.set (false, BWWriteFlags::notify);
    d.syncTimingsInfinity.set (true, BWWriteFlags::notify);
    d.syncTimingsLock.set (true, BWWriteFlags::notify);
    manager.padsVisible.set (true, BWWriteFlags::notify);
    manager.keyboardRangeStart.set (48, BWWriteFlags::notify);

    resetToFactorySettings (manager);

    EXPECT_EQ (r.bpm.get(), 133.0);
    EXPECT_FALSE (r.syncToHost.get());
    EXPECT_TRUE (r.fluidTransitions.get());
    EXPECT_EQ (r.fluidTransitionBendRange.get(), 12);
    EXPECT_EQ (r.fluidTransitionDuration.get(), 0.5f);
    EXPECT_TRUE (d.absoluteChordRoot.get());
    EXPECT_FALSE (d.absoluteVelocity.get());
    EXPECT_TRUE (d.syncTimingsInfinity.get());
    EXPECT_TRUE (d.syncTimingsLock.get());
    EXPECT_TRUE (manager.padsVisible.get());
    EXPECT_EQ (manager.keyboardRangeStart.get(), 48);
}

TEST_F (Header, ResetWithARobotChordSelectedWritesTheDice)
{
    auto& d = manager.dice;
    BWChordList chords;
    chords.push_back (BWChord());
    manager.sequencer.robotChordsState.set (chords, BWWriteFlags::notify);
    d.root.set (5, BWWriteFlags::notify);
    d.scale.set (7, BWWriteFlags::notify);
    d.chordMode.set (BWChordMode::syncTiming, BWWriteFlags::notify);
    // Selecting robot chord 0 sets the selector kind to 2, which the reset must clear to 0 while
    // still writing the dice values from the reset table: root 0, scale 2 and timing mode.
    d.adapter.selectRobotChord (0);
    ASSERT_EQ (d.adapter.selector.get().kind, 2);

    resetToFactorySettings (manager);

    EXPECT_EQ (d.adapter.selector.get().kind, 0);
    EXPECT_EQ (d.root.get(), 0);
    EXPECT_EQ (d.scale.get(), 2);
    EXPECT_EQ (d.chordMode.get(), BWChordMode::timing);
}

TEST_F (Header, Screenshot)
{
    // Sets the global default look for its lifetime and clears it in the destructor, so the
    // default never points at this member after it is gone.
    struct DefaultLook
    {
        DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        BWDefaultLAF look;
    } defaultLook;
    uitest::ContactSheet sheet (juce::Colour (0xff202030), 1);

    auto& r = manager.renderer;
    r.syncToHost.set (false, BWWriteFlags::notify);
    r.playing.set (false, BWWriteFlags::notify);
    // First frame: not synced, stopped, with no history.
    sheet.add ("free, stopped, nothing to undo or redo", uitest::snapshot (header));

    // Recording a root change gives undo something to do; the transport values change the pill.
    manager.dice.root.set (3, BWWriteFlags::recordAndNotify);
    r.syncToHost.set (true, BWWriteFlags::notify);
    r.playing.set (true, BWWriteFlags::notify);
    r.bpm.set (128.5, BWWriteFlags::notify);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return header.undoButton.isEnabled(); }));
    // RESET is held down only for its snapshot, then released.
    header.resetButton.setState (juce::Button::buttonDown);
    sheet.add ("synced, playing at 128.50, undo enabled, RESET pressed", uitest::snapshot (header));
    header.resetButton.setState (juce::Button::buttonNormal);

    // After undo, redo becomes enabled and undo disabled for the third frame.
    uitest::DirectMouse (header.undoButton).click ({ 5.0f, 5.0f });
    ASSERT_TRUE (uitest::pumpUntil ([&] { return header.redoButton.isEnabled(); }));
    sheet.add ("redo enabled (mirrored), undo disabled", uitest::snapshot (header));

    // The pixel checks use a fresh snapshot of the final state.
    const auto image = uitest::snapshot (header);
    EXPECT_TRUE (uitest::pixelIs (image, 2, 2, palette[1])) << "header background";
    EXPECT_TRUE (uitest::regionContains (image, header.transport.getBounds(), palette[55])) << "transport pill";
    EXPECT_TRUE (uitest::regionContains (image, header.transport.getBounds(), palette[45])) << "SYNC on";
    const auto pill = header.undoButton.getBounds().getUnion (header.redoButton.getBounds());
    EXPECT_TRUE (uitest::regionContains (image, pill, palette[55])) << "undo/redo pill";

    uitest::writeScreenshot (sheet.render(), "header_1024.png");
}

// Uses a full editor instead of a bare header: collapsing starts the desktop animator on the
// editor, which ends at 820 wide once animations are finished.
TEST (HeaderInTheEditor, CollapseStartsTheWindowsSlideAndLogoTogglesTheAboutFlag)
{
    uitest::ModelFixture model;
    auto& manager = model.manager();
    auto editor = std::make_unique<BWEditor> (model.processor());
    auto& header = *editor->mainView->headerPanel;
    auto& animator = juce::Desktop::getInstance().getAnimator();

    uitest::DirectMouse (header.collapseButton).click ({ 10.0f, 10.0f });
    EXPECT_TRUE (manager.collapsed.get());
    EXPECT_TRUE (animator.isAnimating (editor.get()));
    uitest::finishAnimations();
    EXPECT_EQ (editor->getWidth(), 820);

    uitest::DirectMouse (header.logoButton).click ({ 20.0f, 20.0f });
    EXPECT_TRUE (manager.infoVisible.get());
    uitest::DirectMouse (header.logoButton).click ({ 20.0f, 20.0f });
    EXPECT_FALSE (manager.infoVisible.get());

    // The editor is destroyed and its messages flushed while the model still lives.
    editor.reset();
    uitest::flushMessages();
}
} // namespace header_test
