/*
 * Exercises the sequencer panel against a real model fixture, mostly by calling the panel's own
 * listener callbacks or clicking its buttons and then reading the model, the widgets and the undo
 * history. The SequencerPanel fixture builds the model first, sets the sequencer on with both
 * chord lists empty, and only then builds the panel at 1024x246, so the panel reads that state
 * when it is constructed. Counting undo history entries before and after an act shows how many
 * entries the act recorded. The free helpers build progressions, step lists and synthetic mouse
 * events used across the tests. Free layout, shadow, pitch-class and degree functions are checked
 * directly with worked numbers.
 */
#include "UiHarness.h"

#include "TestChords.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWPalette.h"
#include "ui/performance/BWSequencerMask.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/performance/BWSequencerSteps.h"

#include <gtest/gtest.h>

#include <functional>

namespace sequencer_panel_test
{

// The sequencer panel over the real model: layout, construction, bindings, the arrow repeat,
// on/off, undo grouping, the human-to-robot copy and the marked degree.

namespace
{
using uitest::voicedChord;

// A progression over the given pitch classes, in this order.
BWNoteProgression progressionOf (std::initializer_list<int> pitchClasses, bool randomize)
{
    // Each pitch class sets its bit in the note mask and is appended to the progression in the
    // order given, so progressionOf ({ 0, 4 }, false) has bits 0 and 4 set and the progression [0,
    // 4]; a repeated class would set its bit once but appear twice in the progression.
    BWNoteProgression p;
    for (const int pc : pitchClasses)
    {
        p.notes.set ((std::size_t) pc);
        p.progression.push_back (pc);
    }
    p.randomize = randomize;
    return p;
}

// Keeps list order rather than sorting, so comparisons check both where each chord starts and the
// order the list holds them in, for example the shifted robot list { 31, 7 }.
std::vector<int> firstSteps (const BWChordList& list)
{
    std::vector<int> out;
    for (const auto& c : list)
        out.push_back (c.firstStep);
    return out;
}

// A left-button event at (2, 2) with c as both the event component and the originating component
// and a click count of one; tests hand it straight to the panel's mouseDown and mouseUp, so the
// panel sees the press as coming from c.
juce::MouseEvent eventOn (juce::Component& c)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 2.0f },
                             juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(),
                             { 2.0f, 2.0f }, juce::Time(), 1, false);
}

class SequencerPanel : public ::testing::Test
{
public:
    // The state is written before the panel exists so the panel starts from an enabled sequencer
    // and two empty lists; the tests expect these writes and the construction to leave no undo
    // entry.
    SequencerPanel()
    {
        auto& seq = manager.sequencer;
        seq.enabled.set (true, BWWriteFlags::notify);
        seq.robotChordsState.set ({}, BWWriteFlags::notify);
        seq.humanChordsState.set ({}, BWWriteFlags::notify);
        panel = std::make_unique<BWSequencerPanel> (manager);
        panel->setSize (1024, 246);
    }

    // Tests compare this count before and after an act to learn how many undo entries the act
    // recorded.
    std::size_t entries() const { return manager.undoManager.getNumHistoryEntries(); }
    void click (juce::Button& b)
    {
        // JUCE's triggerClick posts the click as a message, so the queue is flushed to make the
        // button's handler run before the test reads the model.
        b.triggerClick();
        uitest::flushMessages();
    }

    // Members are built in declaration order, so manager and s refer into a model that already
    // exists, and the panel, declared last, is destroyed before the model it listens to.
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    BWSequencerState& s = manager.sequencer;
    std::unique_ptr<BWSequencerPanel> panel;
};
} // namespace

//==============================================================================
TEST (SequencerPanelLayout, ChildrenAt1024x246And820x197)
{
    using R = juce::Rectangle<int>;
    // The arrows flank the range slider and the chord name mask covers the whole panel; the chords
    // count mask is the chords count box grown by one pixel on each side, from (753, 57, 97, 31)
    // to (752, 56, 99, 33).
    const auto a = computeSequencerPanelLayout (1024, 246);
    EXPECT_EQ (a.dice, R (18, 11, 42, 42));
    EXPECT_EQ (a.enabledSwitch, R (175, 10, 95, 31));
    EXPECT_EQ (a.stepsBox, R (65, 57, 95, 31));
    EXPECT_EQ (a.noteLengthBox, R (176, 57, 95, 31));
    EXPECT_EQ (a.progressionSwitch, R (285, 57, 97, 31));
    EXPECT_EQ (a.noteSelector, R (397, 26, 231, 65));
    EXPECT_EQ (a.notePresetsButton, R (631, 61, 24, 24));
    EXPECT_EQ (a.chordLockButton, R (672, 57, 31, 31));
    EXPECT_EQ (a.chordLockIndent, 9);
    EXPECT_EQ (a.lockResetButton, R (702, 57, 36, 31));
    EXPECT_EQ (a.chordsCountBox, R (753, 57, 97, 31));
    EXPECT_EQ (a.chordsCountMask, R (752, 56, 99, 33));
    EXPECT_EQ (a.infinityBox, R (863, 57, 97, 31));
    EXPECT_EQ (a.rhythmicPresetsButton, R (753, 10, 182, 31));
    EXPECT_EQ (a.rangeSlider, R (65, 106, 894, 19));
    EXPECT_EQ (a.stepGrid, R (64, 139, 900, 94));
    EXPECT_EQ (a.left, R (31, 110, 12, 10));
    EXPECT_EQ (a.right, R (981, 110, 12, 10));
    EXPECT_EQ (a.title, R (70, 3, 84, 47));
    EXPECT_EQ (a.chordNameMask, R (0, 0, 1024, 246));

    // At the smaller size the mask keeps the same one-pixel margin around the box, from (603, 45,
    // 78, 25) to (602, 44, 80, 27), and the lock button's edge indent drops from 9 to 7.
    const auto b = computeSequencerPanelLayout (820, 197);
    EXPECT_EQ (b.stepGrid, R (52, 111, 721, 75));
    EXPECT_EQ (b.rangeSlider, R (52, 85, 716, 15));
    EXPECT_EQ (b.dice, R (15, 9, 33, 33));
    EXPECT_EQ (b.chordsCountBox, R (603, 45, 78, 25));
    EXPECT_EQ (b.chordsCountMask, R (602, 44, 80, 27));
    EXPECT_EQ (b.chordLockButton, R (538, 45, 25, 25));
    EXPECT_EQ (b.chordLockIndent, 7);

    // A zero size must give empty rectangles for the children rather than negative sizes.
    const auto none = computeSequencerPanelLayout (0, 0);
    EXPECT_TRUE (none.stepGrid.isEmpty());
    EXPECT_TRUE (none.dice.isEmpty());
}

TEST_F (SequencerPanel, ChildrenStandInOrderWhereTheLayoutPutsThem)
{
    // In JUCE the child list runs from back to front, so this order pins the z-order: the chord
    // name mask sits above the step grid and slider, while the dice, title and on/off switch stay
    // above the mask.
    const std::vector<juce::Component*> expected {
        panel->stepsBox.get(), panel->noteLengthBox.get(), panel->rhythmicPresetsButton.get(), panel->noteSelector.get(),
        panel->notePresetsButton.get(), panel->chordLockButton.get(), panel->lockResetButton.get(),
        panel->chordsCountBox.get(), panel->infinityBox.get(), panel->leftButton.get(), panel->rightButton.get(),
        panel->robotButton.get(), panel->humanButton.get(), panel->dragRobotButton.get(), panel->dragHumanButton.get(),
        panel->deleteRobotButton.get(), panel->deleteHumanButton.get(), panel->rangeSlider.get(), panel->stepGrid.get(),
        panel->chordsCountMask.get(), panel->progressionSwitch.get(), panel->chordNameMask.get(), panel->diceButton.get(),
        panel->titleLabel.get(), panel->enabledSwitch.get()
    };
    std::vector<juce::Component*> children;
    for (auto* child : panel->getChildren())
        children.push_back (child);
    EXPECT_EQ (children, expected);

    // setSize on the panel must place each child exactly where the free layout function puts it,
    // and building the panel must record no undo entry.
    const auto l = computeSequencerPanelLayout (1024, 246);
    EXPECT_EQ (panel->stepGrid->getBounds(), l.stepGrid);
    EXPECT_EQ (panel->chordsCountMask->getBounds(), l.chordsCountMask);
    EXPECT_EQ (panel->chordLockButton->getEdgeIndent(), 9);
    EXPECT_EQ (panel->leftButton->getName(), "left");
    EXPECT_EQ (entries(), 0u);
}

TEST (SequencerPanelState, LoadedStateIsClampedWithoutAnEntry)
{
    uitest::ModelFixture model;
    auto& s = model.manager().sequencer;
    // Silent writes send no notifications, so only the panel's constructor can correct this
    // inconsistent state: 16 chords and a range ending at 31 over just 8 steps.
    s.steps.set (8, BWWriteFlags::silent);
    s.chordsCount.set (16, BWWriteFlags::silent);
    s.activeRange.set ({ 0, 31 }, BWWriteFlags::silent);
    BWSequencerPanel panel (model.manager());

    // The constructor clamps the chords count from 16 to the step count 8 and the range end from
    // 31 to 7, the last step index, and records no undo entry for either correction.
    EXPECT_EQ (panel.stepsBox->getValue(), 8);
    EXPECT_EQ (s.chordsCount.get(), 8);
    EXPECT_EQ (panel.chordsCountBox->getValue(), 8);
    EXPECT_EQ (s.activeRange.get(), juce::Range<int> (0, 7));
    EXPECT_EQ (panel.rangeSlider->getMaximum(), 7.0);
    EXPECT_EQ (panel.rangeSlider->getMaxValue(), 7.0);
    EXPECT_EQ (model.manager().undoManager.getNumHistoryEntries(), 0u);

    // A single step, as a stored state may hold: an empty-free slider range, disabled.
    s.steps.set (1, BWWriteFlags::notify);
    // With one step the slider's only value is 0, so it is disabled and the chords count box
    // allows exactly 1.
    EXPECT_FALSE (panel.rangeSlider->isEnabled());
    EXPECT_EQ (panel.rangeSlider->getMaxValue(), 0.0);
    EXPECT_EQ (panel.chordsCountBox->getRange(), juce::Range<int> (1, 1));
    // Going back to 4 steps gives the slider a real range again and enables it.
    s.steps.set (4, BWWriteFlags::notify);
    EXPECT_TRUE (panel.rangeSlider->isEnabled());
}

TEST_F (SequencerPanel, ModelChangesReachTheWidgetsSilently)
{
    // Every write below notifies, yet the final check expects the history unchanged:
    // model-to-widget updates must not feed back into undoable edits.
    const auto before = entries();
    manager.notePresetsVisible.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel->notePresetsButton->getToggleState());
    manager.rhythmicPresetsVisible.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel->rhythmicPresetsButton->getToggleState());
    manager.chordLockMode.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel->chordLockButton->getToggleState());
    s.noteLength.set (BWNoteLength::eighthTriplet, BWWriteFlags::notify);
    EXPECT_EQ (panel->noteLengthBox->getSelectedId(), 7);
    s.linear.set (! s.linear.get(), BWWriteFlags::notify);
    EXPECT_EQ (panel->linearToggle->getToggleState(), s.linear.get());

    auto progression = s.noteProgression.get();
    progression.notes = std::bitset<12> (0x091);
    progression.randomize = true;
    s.noteProgression.set (progression, BWWriteFlags::notify);
    // The selector reports the same mask the model holds, and randomize set to true shows as the
    // switch's second index.
    EXPECT_EQ (panel->noteSelector->getNoteMask(), 0x091);
    EXPECT_EQ (panel->progressionSwitch->getSelectedIndex(), 1);

    // Presets 0 and 3 differ in whether the chords count mask is shown; index 500 lies beyond the
    // presets, and the panel falls back to preset 0's name and hides the mask.
    s.rhythmicPreset.set (0, BWWriteFlags::notify);
    EXPECT_EQ (panel->rhythmicPresetsButton->getButtonText(), manager.rhythmicPresetsManager.getPreset (0).name);
    EXPECT_FALSE (panel->chordsCountMask->isVisible());
    s.rhythmicPreset.set (3, BWWriteFlags::notify);
    EXPECT_EQ (panel->rhythmicPresetsButton->getButtonText(), manager.rhythmicPresetsManager.getPreset (3).name);
    EXPECT_TRUE (panel->chordsCountMask->isVisible());
    s.rhythmicPreset.set (500, BWWriteFlags::notify);
    EXPECT_EQ (panel->rhythmicPresetsButton->getButtonText(), manager.rhythmicPresetsManager.getPreset (0).name);
    EXPECT_FALSE (panel->chordsCountMask->isVisible()) << "a preset that no longer exists shows the random one";

    s.chordsCount.set (7, BWWriteFlags::notify);
    EXPECT_EQ (panel->chordsCountBox->getValue(), 7);
    s.infinityEnabled.set (true, BWWriteFlags::notify);
    EXPECT_TRUE (panel->infinityBox->getToggleState());
    s.infinityCycles.set (5, BWWriteFlags::notify);
    EXPECT_EQ (panel->infinityBox->getValue(), 5);
    s.activeRange.set ({ 3, 9 }, BWWriteFlags::notify);
    EXPECT_EQ (panel->rangeSlider->getMinValue(), 3.0);
    EXPECT_EQ (panel->rangeSlider->getMaxValue(), 9.0);
    s.robotEnabled.set (false, BWWriteFlags::notify);
    EXPECT_FALSE (panel->robotButton->getToggleState());
    s.humanEnabled.set (false, BWWriteFlags::notify);
    EXPECT_FALSE (panel->humanButton->getToggleState());
    // The slider's maximum follows the step count minus one, here 20 steps giving 19.
    s.steps.set (20, BWWriteFlags::notify);
    EXPECT_EQ (panel->stepsBox->getValue(), 20);
    EXPECT_EQ (panel->rangeSlider->getMaximum(), 19.0);

    EXPECT_EQ (entries(), before);
}

//==============================================================================
TEST_F (SequencerPanel, ArrowsShiftBothListsAndRepeatWhileHeld)
{
    // Robot chords start at steps 0 and 8 and the human chord at step 2, with the fixture's 32
    // steps.
    s.robotChordsState.set ({ voicedChord (0, 4), voicedChord (8, 4) }, BWWriteFlags::notify);
    s.humanChordsState.set ({ voicedChord (2, 4) }, BWWriteFlags::notify);

    const auto left = eventOn (*panel->leftButton);
    // A press shifts at once, one step left: 0 wraps to 31, 8 becomes 7 and the human 2 becomes 1,
    // with list order kept as { 31, 7 } rather than re-sorted; it also starts the 250 ms repeat
    // timer.
    panel->mouseDown (left);
    EXPECT_EQ (firstSteps (s.robotChordsState.get()), (std::vector<int> { 31, 7 }));
    EXPECT_EQ (firstSteps (s.humanChordsState.get()), (std::vector<int> { 1 }));
    EXPECT_TRUE (panel->isTimerRunning());
    EXPECT_EQ (panel->getTimerInterval(), 250);
    // Each tick shifts once more, taking the human chord from 1 through 0, 31 and 30 to 29.
    for (int tick = 0; tick < 4; ++tick)
        uitest::fireTimer (*panel);
    EXPECT_EQ (firstSteps (s.humanChordsState.get()), (std::vector<int> { 29 })) << "five shifts in all";
    // The mouse-up stops the timer, so the extra tick below must leave the chord at 29.
    panel->mouseUp (left);
    EXPECT_FALSE (panel->isTimerRunning());
    uitest::fireTimer (*panel);
    EXPECT_EQ (firstSteps (s.humanChordsState.get()), (std::vector<int> { 29 }));

    const auto right = eventOn (*panel->rightButton);
    // The right arrow shifts the other way, 29 to 30.
    panel->mouseDown (right);
    EXPECT_EQ (firstSteps (s.humanChordsState.get()), (std::vector<int> { 30 }));
    panel->mouseUp (right);

    // A press elsewhere starts nothing; no shift records an entry.
    panel->mouseDown (eventOn (*panel));
    EXPECT_FALSE (panel->isTimerRunning());
    EXPECT_EQ (entries(), 0u);

    // Hiding the panel (the pads shown) stops a repeat whose mouse-up never comes.
    panel->mouseDown (left);
    // JUCE components start invisible, so the panel is shown first to make the hide a real
    // visibility change; the hide must stop the timer and reset the arrow direction to 0.
    panel->setVisible (true);
    panel->setVisible (false);
    EXPECT_FALSE (panel->isTimerRunning());
    EXPECT_EQ (panel->arrowDirection, 0);
}

TEST_F (SequencerPanel, SwitchingOffShowsTheMaskAndClosesTheNotePresets)
{
    manager.notePresetsVisible.set (true, BWWriteFlags::notify);
    panel->enabledSwitch->setVisible (true);
    // Index 0 switches off: one undo entry for the enabled flag, with the note presets closed
    // inside that same entry, the dice disabled, the chord name mask shown with its ring and name
    // visualizer enabled, and no title glow.
    panel->multiButtonChanged (panel->enabledSwitch.get(), 0);

    EXPECT_FALSE (s.enabled.get());
    EXPECT_FALSE (manager.notePresetsVisible.get());
    EXPECT_FALSE (panel->diceButton->isEnabled());
    EXPECT_TRUE (panel->chordNameMask->isVisible());
    EXPECT_TRUE (panel->chordNameMask->ring->isEnabled());
    EXPECT_TRUE (panel->chordNameMask->nameVisualizer->isEnabled());
    EXPECT_EQ (panel->getTitleGlowColour().getAlpha(), 0);
    EXPECT_EQ (panel->enabledSwitch->getSelectedIndex(), 0);
    EXPECT_EQ (entries(), 1u);

    // Switching back on hides the mask, disables its ring and brings the title glow back at alpha
    // 0x33.
    panel->multiButtonChanged (panel->enabledSwitch.get(), 1);
    EXPECT_FALSE (panel->chordNameMask->isVisible());
    EXPECT_FALSE (panel->chordNameMask->ring->isEnabled());
    EXPECT_EQ (panel->getTitleGlowColour().getAlpha(), 0x33);

    // One undo reverts only the last switch, so the sequencer is off again and the mask reappears.
    manager.undoManager.undo();
    EXPECT_FALSE (s.enabled.get());
    EXPECT_TRUE (panel->chordNameMask->isVisible());
}

//==============================================================================
TEST_F (SequencerPanel, EachControlIsOneEntryAndUndoRestoresIt)
{
    // setup runs after the per-row reset and must leave zero entries; act drives one control and
    // may check the result; entries is how many undo entries act must record; afterUndo checks the
    // state after one undo and runs only when entries is above zero.
    struct Case
    {
        const char* what;
        std::function<void()> setup;
        std::function<void()> act;
        std::size_t entries;
        std::function<void()> afterUndo;
    };

    const auto robotList = [this] { return s.robotChordsState.get(); };
    // Captured once so every row starts from the same progression, with randomize forced off in
    // the reset.
    const auto initialProgression = s.noteProgression.get();
    const Case cases[] = {
        { "a step count below the chords count and the range end clamps both",
          [&] {
              // Twenty chords and a range ending at 30 both exceed what 16 steps allow, so one
              // steps edit must clamp three values.
              s.chordsCount.set (20, BWWriteFlags::notify);
              s.activeRange.set ({ 2, 30 }, BWWriteFlags::notify);
          },
          [&] {
              // Steps 16 clamps the chords count to 16 and the range end to 15, all in one entry,
              // and that undo restores 32, 20 and (2, 30) together.
              panel->stepsBox->setValue (16);
              panel->valueCommitted (panel->stepsBox.get());
              EXPECT_EQ (s.steps.get(), 16);
              EXPECT_EQ (s.chordsCount.get(), 16);
              EXPECT_EQ (s.activeRange.get(), juce::Range<int> (2, 15));
          },
          1,
          [&] {
              EXPECT_EQ (s.steps.get(), 32);
              EXPECT_EQ (s.chordsCount.get(), 20);
              EXPECT_EQ (s.activeRange.get(), juce::Range<int> (2, 30));
          } },
        { "a steps-box drag", [] {},
          [&] {
              panel->valueCommitted (panel->stepsBox.get()); // the first step commits the old value
              // The three live values record nothing of their own; the single entry holds the
              // value from before the drag, so undo goes back to 32, not to 30 or 24.
              for (int v : { 30, 24, 12 })
              {
                  panel->stepsBox->setValue (v);
                  panel->valueChanging (panel->stepsBox.get());
              }
              EXPECT_EQ (s.steps.get(), 12);
          },
          1, [&] { EXPECT_EQ (s.steps.get(), 32); } },
        { "chords count", [] {},
          [&] {
              // The reset sets 4 chords, so undo of the commit to 6 goes back to 4.
              panel->chordsCountBox->setValue (6);
              panel->valueCommitted (panel->chordsCountBox.get());
          },
          1, [&] { EXPECT_EQ (s.chordsCount.get(), 4); } },
        { "infinity toggle", [] {},
          [&] {
              panel->infinityBox->setToggleState (true);
              panel->toggleChanged (panel->infinityBox.get());
          },
          1, [&] { EXPECT_FALSE (s.infinityEnabled.get()); } },
        { "infinity cycles", [] {},
          [&] {
              panel->infinityBox->setValue (9);
              panel->valueCommitted (panel->infinityBox.get());
          },
          1, [&] { EXPECT_EQ (s.infinityCycles.get(), 1); } },
        { "note length", [] {}, [&] { panel->noteLengthBox->setSelectedId (4, juce::sendNotificationSync); }, 1,
          [&] { EXPECT_EQ (s.noteLength.get(), BWNoteLength::sixteenth); } },
        { "a range drag records the range from before it", [] {},
          [&] {
              // The intermediate values 20 and 12 leave no entries of their own; the one entry
              // reaches back to the range before the drag began, (0, 31).
              panel->rangeDragStarted (panel->rangeSlider.get());
              for (int hi : { 20, 12, 9 })
              {
                  panel->rangeSlider->setMinAndMaxValues (2, hi, juce::dontSendNotification);
                  panel->rangeChanged (panel->rangeSlider.get());
              }
              EXPECT_EQ (s.activeRange.get(), juce::Range<int> (2, 9));
          },
          1, [&] { EXPECT_EQ (s.activeRange.get(), juce::Range<int> (0, 31)); } },
        { "a range drag that never changes the range", [] {},
          [&] {
              // A drag that starts and reports the unchanged range must record nothing.
              panel->rangeDragStarted (panel->rangeSlider.get());
              panel->rangeChanged (panel->rangeSlider.get());
          },
          0, [] {} },
        { "a range reset", [&] { s.activeRange.set ({ 4, 9 }, BWWriteFlags::notify); },
          [&] {
              // The reset is to the full range of the 32 steps, (0, 31), undone back to (4, 9).
              panel->rangeReset (panel->rangeSlider.get());
              EXPECT_EQ (s.activeRange.get(), juce::Range<int> (0, 31));
          },
          1, [&] { EXPECT_EQ (s.activeRange.get(), juce::Range<int> (4, 9)); } },
        { "the progression switch", [] {}, [&] { panel->multiButtonChanged (panel->progressionSwitch.get(), 1); }, 1,
          [&] { EXPECT_FALSE (s.noteProgression.get().randomize); } },
        { "a note selection", [&] { s.notePreset.set (3, BWWriteFlags::notify); },
          [&] {
              // One click both clears the chosen note preset to -1 and adds pitch class 2, and a
              // single undo must restore both.
              click (panel->noteSelector->getNoteButton (2));
              EXPECT_EQ (s.notePreset.get(), -1);
              EXPECT_TRUE (s.noteProgression.get().notes.test (2));
          },
          1,
          [&] {
              EXPECT_EQ (s.notePreset.get(), 3);
              EXPECT_FALSE (s.noteProgression.get().notes.test (2));
          } },
        { "the dice", [] {}, [&] { click (*panel->diceButton); }, 1, [] {} },
        { "the dice again with a fixed rhythmic preset and PROG", [&] { manager.dice.applyRhythmicPreset (false); },
          [&] {
              // After the setup's applyRhythmicPreset call, with the reset's PROG progression, a
              // roll must give the same chords again and record no entry.
              const auto rolled = robotList();
              ASSERT_FALSE (rolled.empty());
              click (*panel->diceButton);
              EXPECT_TRUE (sameChords (robotList(), rolled));
          },
          0, [] {} },
        { "PROG clicked on the lit PROG", [] {}, [&] { panel->multiButtonChanged (panel->progressionSwitch.get(), 0); }, 0,
          [] {} },
        { "RAND clicked on the lit RAND with one note to choose from",
          [&] {
              // With a single note to pick from, choosing RAND again cannot change a note: the
              // second chord stays at 60 and no entry is recorded.
              s.noteProgression.set (progressionOf ({ 0 }, true), BWWriteFlags::notify);
              s.robotChordsState.set ({ voicedChord (0, 4, 60), voicedChord (4, 4, 60) }, BWWriteFlags::notify);
          },
          [&] {
              panel->multiButtonChanged (panel->progressionSwitch.get(), 1);
              EXPECT_EQ (robotList()[1].note, 60);
          },
          0, [] {} },
        { "a lock reset", [&] { s.robotChordsState.set ({ voicedChord (0, 4, 60, true) }, BWWriteFlags::notify); },
          [&] {
              // Clearing the one locked chord records an entry and undo locks it again; the next
              // row shows that with nothing locked there is no entry.
              click (*panel->lockResetButton);
              EXPECT_EQ (robotList()[0].lock, 0);
          },
          1, [&] { EXPECT_EQ (robotList()[0].lock, 1); } },
        { "a lock reset with nothing locked", [&] { s.robotChordsState.set ({ voicedChord (0, 4) }, BWWriteFlags::notify); },
          [&] { click (*panel->lockResetButton); }, 0, [] {} },
        { "robot", [] {}, [&] { click (*panel->robotButton); }, 1, [&] { EXPECT_TRUE (s.robotEnabled.get()); } },
        { "human", [] {}, [&] { click (*panel->humanButton); }, 1, [&] { EXPECT_TRUE (s.humanEnabled.get()); } },
        { "dragRobot clears the locks", [&] { s.robotChordsState.set ({ voicedChord (0, 4, 60, true) }, BWWriteFlags::notify); },
          [&] {
              // The copy into the human list clears each lock, and undo empties the human list
              // again.
              click (*panel->dragRobotButton);
              EXPECT_EQ (s.humanChordsState.get().size(), 1u);
              EXPECT_EQ (s.humanChordsState.get()[0].lock, 0);
          },
          1, [&] { EXPECT_TRUE (s.humanChordsState.get().empty()); } },
        { "dragRobot onto the same list", [&] { s.humanChordsState.set ({ voicedChord (0, 4) }, BWWriteFlags::notify); s.robotChordsState.set ({ voicedChord (0, 4) }, BWWriteFlags::notify); },
          [&] { click (*panel->dragRobotButton); }, 0, [] {} },
        { "dragHuman restores the robot list and the progression",
          [&] {
              // The human list is given out of step order, the chord at 4 before the chord at 0.
              s.humanChordsState.set ({ voicedChord (4, 4, 64), voicedChord (0, 4, 62) }, BWWriteFlags::notify);
              s.robotChordsState.set ({ voicedChord (0, 8, 60) }, BWWriteFlags::notify);
          },
          [&] { click (*panel->dragHumanButton); }, 1,
          [&] {
              // Undo restores the robot list to its single chord at step 0 and the note mask to
              // the pinned value, so the progression dragHuman writes is undone in the same entry
              // as the list.
              EXPECT_EQ (firstSteps (robotList()), (std::vector<int> { 0 }));
              EXPECT_EQ (s.noteProgression.get().notes, std::bitset<12> (0x0a1));
          } },
        { "a delete", [&] { s.humanChordsState.set ({ voicedChord (0, 4) }, BWWriteFlags::notify); },
          [&] { click (*panel->deleteHumanButton); }, 1, [&] { EXPECT_EQ (s.humanChordsState.get().size(), 1u); } },
        { "a delete of an empty list still clears the selection",
          [&] {
              // The robot chord is selected and then the list is emptied under the selection, so
              // delete meets an empty list that still has a selection.
              s.robotChordsState.set ({ voicedChord (0, 4) }, BWWriteFlags::notify);
              manager.dice.adapter.selectRobotChord (0);
              s.robotChordsState.set ({}, BWWriteFlags::notify);
          },
          [&] {
              // Deleting nothing records no entry but must still move the selector off the kind
              // the tests treat as a selected robot chord.
              click (*panel->deleteRobotButton);
              EXPECT_NE (manager.dice.adapter.selector.get().kind, 2);
          },
          0, [] {} },
        { "note presets, rhythmic presets and lock write no entry",
          [&] { s.robotChordsState.set ({ voicedChord (0, 4) }, BWWriteFlags::notify); manager.dice.adapter.selectRobotChord (0); },
          [&] {
              // These three buttons change manager flags only, so none records an entry; the lock
              // button also clears the selection made in setup.
              click (*panel->notePresetsButton);
              click (*panel->rhythmicPresetsButton);
              click (*panel->chordLockButton);
              EXPECT_TRUE (manager.chordLockMode.get());
              EXPECT_NE (manager.dice.adapter.selector.get().kind, 2) << "the lock button clears the selection";
          },
          0, [] {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh model state for every row.
        panel.reset();
        // Undoing every entry reverts the previous rows and leaves an empty history, which the
        // zero-entry assertion after setup relies on.
        while (manager.undoManager.getNumHistoryEntries() > 0)
            manager.undoManager.undo();
        s.steps.set (32, BWWriteFlags::notify);
        s.chordsCount.set (4, BWWriteFlags::notify);
        s.activeRange.set ({ 0, 31 }, BWWriteFlags::notify);
        s.noteLength.set (BWNoteLength::sixteenth, BWWriteFlags::notify);
        s.infinityEnabled.set (false, BWWriteFlags::notify);
        s.infinityCycles.set (1, BWWriteFlags::notify);
        s.robotEnabled.set (true, BWWriteFlags::notify);
        s.humanEnabled.set (true, BWWriteFlags::notify);
        s.robotChordsState.set ({}, BWWriteFlags::notify);
        s.humanChordsState.set ({}, BWWriteFlags::notify);
        auto progression = initialProgression;
        progression.randomize = false;
        s.noteProgression.set (progression, BWWriteFlags::notify);
        manager.chordLockMode.set (false, BWWriteFlags::notify);
        manager.notePresetsVisible.set (false, BWWriteFlags::notify);
        manager.rhythmicPresetsVisible.set (false, BWWriteFlags::notify);
        panel = std::make_unique<BWSequencerPanel> (manager);
        panel->setSize (1024, 246);
        c.setup();
        ASSERT_EQ (entries(), 0u);

        c.act();
        EXPECT_EQ (entries(), c.entries);
        // Rows that should record nothing are not undone, since an undo would revert an earlier
        // edit instead.
        if (c.entries > 0)
        {
            manager.undoManager.undo();
            c.afterUndo();
        }
    }
}

// A new note set, or the progression followed again, chooses the notes of the unlocked robot
// chords anew; a locked chord keeps its note.
TEST_F (SequencerPanel, NoteChangesChooseTheUnlockedRobotNotesAnew)
{
    const struct
    {
        const char* what;
        BWNoteProgression before;
        std::function<void()> act;
    } cases[] = {
        { "a note added to the set", progressionOf ({ 0 }, false), [this] { click (panel->noteSelector->getNoteButton (4)); } },
        { "PROG after RAND", progressionOf ({ 0, 4 }, true),
          [this] { panel->multiButtonChanged (panel->progressionSwitch.get(), 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Root 0 with a relative chord root makes pitch class and note line up, so classes 0 and 4
        // become notes 60 and 64.
        manager.dice.root.set (0, BWWriteFlags::notify);
        manager.dice.absoluteChordRoot.set (false, BWWriteFlags::notify);
        s.noteProgression.set (c.before, BWWriteFlags::notify);
        // All three chords sound 67 and only the third is locked, so any note that moves shows a
        // fresh choice.
        s.robotChordsState.set ({ voicedChord (0, 4, 67), voicedChord (4, 4, 67), voicedChord (8, 4, 67, true) },
                                BWWriteFlags::notify);
        const auto before = entries();

        c.act();
        std::vector<int> notes;
        for (const auto& chord : s.robotChordsState.get())
            notes.push_back (chord.note);
        // The unlocked chords take the progression's classes in order, 0 then 4, giving 60 and 64,
        // while the locked chord keeps 67, all in one entry that undo reverts.
        EXPECT_EQ (notes, (std::vector<int> { 60, 64, 67 })) << "the progression C, E in order; the locked chord stays";
        EXPECT_EQ (entries(), before + 1);
        manager.undoManager.undo();
        EXPECT_EQ (s.robotChordsState.get()[0].note, 67);
        EXPECT_EQ (s.robotChordsState.get()[1].note, 67);
    }
}

//==============================================================================
TEST (SequencerPanelRules, PitchClassesAndTheMarkedDegree)
{
    // With the absolute flag the chord root is subtracted and wrapped into 0..11, for example 5 -
    // 8 = -3 giving 9 and 0 - 11 = -11 giving 1; without it the class is the note modulo 12, so
    // 127 gives 7.
    const struct
    {
        int note, root;
        bool absoluteRoot;
        int pitchClass;
    } classes[] = {
        { 5, 8, true, 9 }, { 64, 4, true, 0 }, { 64, 4, false, 4 }, { 0, 11, true, 1 }, { 127, 0, false, 7 },
    };
    for (const auto& c : classes)
    {
        auto chord = voicedChord (0, 1, c.note);
        chord.root = (std::uint8_t) c.root;
        EXPECT_EQ (pitchClassForProgression (chord, c.absoluteRoot), c.pitchClass) << c.note << " " << c.root;
    }

    // The absolute chord with note 5 under dice root 7 gives degree (5 - 7) mod 12 = 10; the
    // relative chord with root 2 gives 0.
    auto absoluteChord = voicedChord (0, 1, 5);
    auto relativeChord = voicedChord (0, 1, 5);
    relativeChord.absolute = 0;
    relativeChord.root = 2;
    const std::pair<bool, BWChord> none { false, BWChord() };
    // With neither chord present no degree is marked, shown as -1; the first argument takes
    // precedence when both are present.
    EXPECT_EQ (degreeOfChord (none, none, 7), -1);
    EXPECT_EQ (degreeOfChord ({ true, absoluteChord }, none, 7), 10);
    EXPECT_EQ (degreeOfChord (none, { true, absoluteChord }, 7), 10);
    EXPECT_EQ (degreeOfChord ({ true, relativeChord }, none, 7), 0);
    EXPECT_EQ (degreeOfChord ({ true, relativeChord }, { true, absoluteChord }, 7), 0) << "the triggered chord wins";
}

TEST_F (SequencerPanel, DragHumanDerivesTheProgression)
{
    // An empty human list empties the robot list, the mask and the progression.
    s.robotChordsState.set ({ voicedChord (0, 4) }, BWWriteFlags::notify);
    // Dragging an empty human list empties the robot list, the note mask and the progression.
    click (*panel->dragHumanButton);
    EXPECT_TRUE (s.robotChordsState.get().empty());
    EXPECT_EQ (s.noteProgression.get().notes.to_ulong(), 0u);
    EXPECT_TRUE (s.noteProgression.get().progression.empty());

    // Forty chords: 32 entries, every pitch class that occurs, sorted by first step, locks
    // kept, notes as they were.
    BWChordList human;
    // Forty chords are pushed in descending step order with notes cycling 60, 62, 64, 66, 68, and
    // only the chord at step 3 locked.
    for (int i = 39; i >= 0; --i)
        human.push_back (voicedChord (i, 1, 60 + (i % 5) * 2, i == 3));
    s.humanChordsState.set (human, BWWriteFlags::notify);
    // A relative chord root makes each pitch class the note modulo 12, so the five notes give
    // classes 0, 2, 4, 6 and 8.
    manager.dice.absoluteChordRoot.set (false, BWWriteFlags::notify);
    click (*panel->dragHumanButton);

    const auto robot = s.robotChordsState.get();
    // All forty chords are kept and sorted by first step, each keeping its note and lock, while
    // the progression is capped at 32 entries.
    ASSERT_EQ (robot.size(), 40u);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ ((int) robot[(std::size_t) i].firstStep, i);
        EXPECT_EQ ((int) robot[(std::size_t) i].note, 60 + (i % 5) * 2);
        EXPECT_EQ (robot[(std::size_t) i].lock, i == 3 ? 1 : 0);
    }
    const auto progression = s.noteProgression.get();
    EXPECT_EQ (progression.progression.size(), 32u);
    // The chord at step 4 has note 68, so the fifth progression entry is pitch class 8.
    EXPECT_EQ (progression.progression[4], 8);
    EXPECT_EQ (progression.notes, std::bitset<12> ((1 << 0) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 8)));
}

TEST_F (SequencerPanel, TheSoundingDegreeIsMarked)
{
    auto& selector = *panel->noteSelector;
    // The marked degree shows as a disabled note button; this returns the highest disabled index,
    // or -1 when none is disabled.
    const auto marked = [&]
    {
        int found = -1;
        for (int i = 0; i < 12; ++i)
            if (! selector.getNoteButton (i).isEnabled())
                found = i;
        return found;
    };

    EXPECT_EQ (marked(), -1);
    manager.dice.root.set (7, BWWriteFlags::notify);
    // Root 7 with the playing note 5 marks (5 - 7) mod 12 = 10.
    manager.renderer.playingChord.set ({ true, voicedChord (0, 1, 5) }, BWWriteFlags::notify);
    EXPECT_EQ (marked(), 10);
    // Changing the root to 5 re-marks with no change to the chord: (5 - 5) mod 12 = 0.
    manager.dice.root.set (5, BWWriteFlags::notify);
    EXPECT_EQ (marked(), 0) << "a change of the dice root re-marks";
    // A triggered chord takes precedence over the playing one: note 9 over root 5 marks 4;
    // clearing both chords marks nothing.
    manager.renderer.triggeredChord.set ({ true, voicedChord (0, 1, 9) }, BWWriteFlags::notify);
    EXPECT_EQ (marked(), 4);
    manager.renderer.triggeredChord.set ({ false, BWChord() }, BWWriteFlags::notify);
    manager.renderer.playingChord.set ({ false, BWChord() }, BWWriteFlags::notify);
    EXPECT_EQ (marked(), -1);
}

//==============================================================================
TEST_F (SequencerPanel, PaintProbesAndShadows)
{
    // Two pixel probes on a snapshot against palette entries, each with a tolerance of 8.
    auto image = uitest::snapshot (*panel);
    EXPECT_TRUE (uitest::pixelIs (image, 39, 10, palette[34], 8));
    EXPECT_TRUE (uitest::pixelIs (image, 735, 72, palette[14], 8));

    // Height 246, then the title, dice, progression switch with index 1 and on/off switch with
    // index 0; index 1 shades the right half, 285 + 97 / 2 = 333.5 wide 48.5, and index 0 the left
    // half, 95 / 2 = 47.5.
    const auto shadows = computeSequencerPanelShadows (246, { 70, 3, 84, 47 }, { 18, 11, 42, 42 }, { 285, 57, 97, 31 }, 1,
                                                       { 175, 10, 95, 31 }, 0);
    EXPECT_EQ (shadows.progressionHalf, juce::Rectangle<float> (333.5f, 57.0f, 48.5f, 31.0f));
    EXPECT_EQ (shadows.enabledHalf, juce::Rectangle<float> (175.0f, 10.0f, 47.5f, 31.0f));
    // The dice backdrop widens by 4.5% of the dice width on each side, and the title shadow drops
    // by 5.4% of the height, 3 + 13.284.
    EXPECT_FLOAT_EQ (shadows.diceBackdrop.getWidth(), 42.0f + 2.0f * 0.045f * 42.0f);
    EXPECT_FLOAT_EQ (shadows.title.getY(), 3.0f + 0.054f * 246.0f);
}

TEST (SequencerPanelScreenshots, OnOffAndCollapsed)
{
    uitest::ModelFixture model;
    auto& manager = model.manager();
    auto& s = manager.sequencer;
    s.enabled.set (true, BWWriteFlags::notify);
    s.activeRange.set ({ 4, 27 }, BWWriteFlags::notify);
    s.robotChordsState.set ({ voicedChord (0, 4, 60, true), voicedChord (4, 4, 62), voicedChord (8, 8, 65), voicedChord (16, 8, 67),
                              voicedChord (24, 8, 69) },
                            BWWriteFlags::notify);
    s.humanChordsState.set ({ voicedChord (0, 8, 57), voicedChord (12, 4, 64), voicedChord (20, 6, 60) }, BWWriteFlags::notify);
    auto progression = s.noteProgression.get();
    progression.notes = std::bitset<12> (0x091);
    s.noteProgression.set (progression, BWWriteFlags::notify);
    s.infinityEnabled.set (true, BWWriteFlags::notify);
    s.rhythmicPreset.set (7, BWWriteFlags::notify); // "POP #1"
    manager.renderer.playingChord.set ({ true, voicedChord (0, 1, 64) }, BWWriteFlags::notify);

    BWSequencerPanel panel (manager);
    panel.setSize (1024, 246);
    ASSERT_EQ (panel.rhythmicPresetsButton->getButtonText(), "POP #1");
    // A selected robot chord is made so the screenshot includes the selection drawing.
    manager.dice.adapter.selectRobotChord (2);
    uitest::writeScreenshot (uitest::snapshot (panel), "seq_panel_on.png");

    s.enabled.set (false, BWWriteFlags::notify);
    manager.renderer.triggeredChord.set ({ true, voicedChord (0, 1, 64) }, BWWriteFlags::notify);
    // The name visualizer updates on its timer, so one tick lets it show the triggered chord
    // before the snapshot.
    uitest::fireTimer (*panel.chordNameMask->nameVisualizer);
    const auto off = uitest::snapshot (panel);
    // With the sequencer off, a point inside the step grid area, under the mask, must match a
    // palette entry exactly.
    EXPECT_TRUE (uitest::pixelIs (off, 30, 150, palette[11], 0));
    uitest::writeScreenshot (off, "seq_panel_off.png");

    s.enabled.set (true, BWWriteFlags::notify);
    // The resize lays the children out again at the smaller size for the collapsed screenshot.
    panel.setSize (820, 197);
    uitest::writeScreenshot (uitest::snapshot (panel), "seq_panel_820x197.png");
}

TEST_F (SequencerPanel, DestroyedWhileAnArrowRepeatsAndABoxDrags)
{
    // Both an arrow repeat timer and a steps box drag are left running when the panel is
    // destroyed.
    panel->mouseDown (eventOn (*panel->leftButton));
    uitest::DirectMouse (*panel->stepsBox).press ({ 20.0f, 15.0f });
    uitest::DirectMouse (*panel->stepsBox).dragTo ({ 20.0f, 5.0f });
    panel.reset();
    // Flushing the queue after destruction runs any message still posted on the panel's behalf.
    EXPECT_TRUE (uitest::flushMessages());
}
} // namespace sequencer_panel_test
