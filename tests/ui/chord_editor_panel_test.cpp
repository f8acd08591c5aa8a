/*
 * Drives the chord editor panel against a real model built by a fixture. The layout tests compare
 * computeChordEditorLayout with fixed rectangles and with the live children. The behaviour tests
 * feed menu picks, row ticks, Trigger clicks and dice clicks straight into the panel's listener
 * methods. Each then checks which model values moved and how many undo history entries were added,
 * and that one undo restores them. SetUp loads four robot chords (the second locked), the same
 * four as human chords and one pad, and clears the adapter's sources. Table cases call TearDown
 * and SetUp themselves, so every case starts from that same state.
 */
#include "UiHarness.h"
#include "kit_combo_probes.h"

#include "engine/BWThreadRandom.h"
#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/kit/BWPalette.h"

#include <gtest/gtest.h>

#include <functional>

namespace chord_editor_panel_test
{

// The chord editor panel on the real model: what each pick, tick, Trigger and dice writes,
// where, and in how many undo steps.

namespace
{
using R = juce::Rectangle<int>;
using Kind = std::function<void (BWManager&)>;

// Builds a four-step chord at firstStep with root 1, scale 5, chord type 7 and every inversion
// voice enabled. Later checks lean on these numbers: untouched robot chords must still read chord
// 7 and scale 5, and selecting robot chord 0 must show box indices 1, 5 and 7.
BWChord robotChord (int firstStep, bool locked)
{
    BWChord c;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = 4;
    c.note = 60;
    c.root = 1;
    c.scale = 5;
    c.chord = 7;
    c.lock = locked ? 1 : 0;
    for (auto& voice : c.inversions)
        voice.enabled = 1;
    return c;
}

using comboprobe::eventOn;

// Clicks one row's tick toggle the way the open menu would, sending a mouse-up with click count 1
// to the row's trigger button. If the row is missing, the ASSERT returns from this helper only,
// and the calling test goes on.
void clickRowToggle (BWCheckableComboBox& box, int index)
{
    auto* row = box.getRow (index);
    ASSERT_NE (row, nullptr);
    row->resized(); // shows the item's flag, as opening the menu does
    row->mouseUp (eventOn (row->getTriggerButton(), 1));
}

// Replays a real double click in event order: two single clicks, each a tick of its own, then the
// double-click event. So one call adds three undo entries, and the two ticks cancel out before the
// double click acts.
void doubleClickRowToggle (BWCheckableComboBox& box, int index)
{
    clickRowToggle (box, index);
    clickRowToggle (box, index);
    auto* row = box.getRow (index);
    row->mouseDoubleClick (eventOn (row->getTriggerButton(), 2));
}

struct ChordEditorPanelTest : ::testing::Test
{
    uitest::ModelFixture model;
    // Bound in the member initialiser, so model must stay declared above it for the reference to
    // point at a constructed fixture.
    BWManager& m = model.manager();
    // Held by pointer so table cases can destroy and rebuild the panel inside one test.
    std::unique_ptr<BWChordEditorPanel> panel;

    void SetUp() override
    {
        BWChordList robots;
        for (int i = 0; i < 4; ++i)
            robots.push_back (robotChord (i * 4, i == 1));
        // Robot and human lists get the same four chords, so human index 2 and robot index 2 both
        // exist for the kind 2 cases.
        m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);
        m.sequencer.humanChordsState.set (robots, BWWriteFlags::notify);
        BWPadList pads;
        pads.push_back (robotChord (0, false));
        m.sequencer.padsState.set (pads, BWWriteFlags::notify);
        // Table cases start again on the same model: nothing shown but the dice.
        m.dice.adapter.clearSources();
        m.dice.adapter.refresh();

        panel = std::make_unique<BWChordEditorPanel> (m);
        // 1024 x 305 is one of the layout cases, so the children get the bounds that test expects.
        panel->setSize (1024, 305);
    }

    void TearDown() override
    {
        // Order matters when a table case calls TearDown then SetUp: the old panel is destroyed
        // and pending messages are flushed before the next panel is built.
        panel.reset();
        uitest::flushMessages();
    }

    // Undo history size. Tests take it before an action and expect the difference, e.g. before + 1
    // for one step.
    std::size_t entries() const { return m.undoManager.getNumHistoryEntries(); }
    // The adapter's selection kind. In the setups below, no source gives 0, the playing chord
    // gives 1, a selected human chord, robot chord or pad gives 2, and the triggered chord gives
    // 3.
    int kind() const { return m.dice.adapter.selector.get().kind; }
    BWChordList robots() const { return m.sequencer.robotChordsState.get(); }

    // What a menu pick does: the box's selection moves, then its listeners hear of it.
    void pick (BWCheckableComboBox& box, int index)
    {
        // Sets the index directly and calls the panel's listener, skipping the popup menu.
        box.selectedIndex = index;
        panel->checkableSelectionChanged (&box);
    }

    // For a toggling button the state flips silently first, as a real click would, so the panel's
    // handler reads the new state. A handler may still set it back.
    void click (juce::Button& button)
    {
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
        panel->buttonClicked (&button);
    }

    void showPlayingChord()
    {
        // Stored silently, then the playing source is switched on, which makes the kind 1.
        m.renderer.playingChord.set ({ true, robotChord (0, false) }, BWWriteFlags::silent);
        m.dice.adapter.setSourceActive (BWChordConfigurationAdapter::playingSource, true);
    }

    void showTriggeredChord()
    {
        // Same pattern for the triggered source, which makes the kind 3.
        m.renderer.triggeredChord.set ({ true, robotChord (0, false) }, BWWriteFlags::silent);
        m.dice.adapter.setSourceActive (BWChordConfigurationAdapter::triggeredSource, true);
    }
};
} // namespace

//==============================================================================
TEST (ChordEditorLayout, ChildrenAndPaintedPartsFollowThePanelSize)
{
    struct Case
    {
        int w, h;
        R inversions, velocity, arpTime, dice, box;
        bool scaleBox; // which box the case checks: the scale box, else the root box
    };
    // The 0 x 0 case expects every rectangle to be empty.
    const Case cases[] = {
        { 1000, 400, R (13, 130, 322, 252), R (336, 130, 322, 252), R (660, 130, 340, 252), R (470, 36, 70, 70),
          R (55, 7, 73, 40), false },
        { 1024, 305, R (13, 99, 330, 192), R (344, 99, 329, 192), R (676, 99, 348, 192), R (481, 27, 61, 61),
          R (287, 5, 105, 30), true },
        { 0, 0, R(), R(), R(), R(), R(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const auto l = computeChordEditorLayout (c.w, c.h);
        EXPECT_EQ (l.inversions, c.inversions);
        EXPECT_EQ (l.velocity, c.velocity);
        EXPECT_EQ (l.arpTime, c.arpTime);
        EXPECT_EQ (l.dice, c.dice);
        EXPECT_EQ (c.scaleBox ? l.scaleBox : l.rootBox, c.box);
        // Pills are float rectangles; even at 0 x 0 their width must not go negative.
        for (const auto& pill : l.pills)
            EXPECT_GE (pill.getWidth(), 0.0f);
    }

    // The painted parts at 1000 x 400.
    const auto l = computeChordEditorLayout (1000, 400);
    EXPECT_NEAR (l.pills[1].getX(), 210.0f, 1.0e-3f);
    EXPECT_NEAR (l.pills[1].getY(), 5.6f, 1.0e-3f);
    EXPECT_NEAR (l.pills[1].getWidth(), 178.0f, 1.0e-3f);
    EXPECT_NEAR (l.pills[1].getHeight(), 42.0f, 1.0e-3f);
    EXPECT_EQ (l.labels[3], R (732, 7, 70, 42));
    EXPECT_FLOAT_EQ (l.labelFontHeight, 11.2f);
    // The ring is the dice square grown by 2.8 px on each side around the same centre: 470 - 2.8 =
    // 467.2 and 70 + 5.6 = 75.6.
    EXPECT_EQ (chordEditorDiceRing (l.dice), (juce::Rectangle<float> (467.2f, 33.2f, 75.6f, 75.6f)));
    EXPECT_TRUE (chordEditorDiceRing ({}).isEmpty());
}

TEST_F (ChordEditorPanelTest, LiveChildrenAndTabAreasFollowTheLayout)
{
    // The same three sizes as the layout test, including 0 x 0.
    for (const auto size : { juce::Point<int> (1000, 400), juce::Point<int> (1024, 305), juce::Point<int> (0, 0) })
    {
        panel->setSize (size.x, size.y);
        const auto l = computeChordEditorLayout (size.x, size.y);
        EXPECT_EQ (panel->rootComboBox.getBounds(), l.rootBox);
        EXPECT_EQ (panel->scaleComboBox.getBounds(), l.scaleBox);
        EXPECT_EQ (panel->chordComboBox.getBounds(), l.chordBox);
        EXPECT_EQ (panel->octaveComboBox.getBounds(), l.octaveBox);
        EXPECT_EQ (panel->scaleTriggerButton.getBounds(), l.scaleTrigger);
        EXPECT_EQ (panel->recognizerButton.getBounds(), l.recognizer);
        EXPECT_EQ (panel->diceButton.getBounds(), l.dice);
        const auto areas = panel->getTabAreas();
        EXPECT_EQ (areas[0], l.inversions.toFloat());
        EXPECT_EQ (areas[1], l.velocity.toFloat());
        EXPECT_EQ (areas[2], l.arpTime.toFloat());
        uitest::snapshot (*panel); // paints at every size, none included
    }

    // A tab that slides reports where it is drawn.
    panel->setSize (1000, 400);
    // getTabAreas reports the transformed bounds: the velocity tab at (336, 130) moved by (5, -30)
    // gives (341, 100).
    panel->velocityEditor.setTransform (juce::AffineTransform::translation (5.0f, -30.0f));
    EXPECT_EQ (panel->getTabAreas()[1], (juce::Rectangle<float> (341, 100, 322, 252)));
}

//==============================================================================
TEST_F (ChordEditorPanelTest, APickGoesWhereTheSelectionKindSays)
{
    struct Case
    {
        const char* name;
        int kind;
        // A function rather than a pointer, because SetUp rebuilds the panel each case and a
        // pointer taken earlier would outlive its panel.
        BWCheckableComboBox* (*box) (BWChordEditorPanel&);
        int index;
        std::function<void (ChordEditorPanelTest&)> check;
    };

    const auto rootBox = [] (BWChordEditorPanel& p) -> BWCheckableComboBox* { return &p.rootComboBox; };
    const auto scaleBox = [] (BWChordEditorPanel& p) -> BWCheckableComboBox* { return &p.scaleComboBox; };
    const auto chordBox = [] (BWChordEditorPanel& p) -> BWCheckableComboBox* { return &p.chordComboBox; };

    const Case cases[] = {
        { "k0 root D#", 0, rootBox, 3,
          [] (ChordEditorPanelTest& t)
          {
              EXPECT_EQ (t.m.dice.root.get(), 3);
              for (const auto& c : t.robots())
                  EXPECT_EQ (c.root, 3) << "locked ones too";
          } },
        { "k1 root D#", 1, rootBox, 3,
          [] (ChordEditorPanelTest& t)
          {
              EXPECT_EQ (t.m.dice.root.get(), 3);
              for (const auto& c : t.robots())
                  EXPECT_EQ (c.root, 3);
          } },
        { "k2 human chord type", 2, chordBox, 11,
          [] (ChordEditorPanelTest& t)
          {
              EXPECT_EQ (t.m.sequencer.humanChordsState.get()[2].chord, 11);
              EXPECT_EQ (t.m.sequencer.humanChordsState.get()[1].chord, 7);
              EXPECT_EQ (t.m.dice.chord.get(), 4);
              for (const auto& c : t.robots())
                  EXPECT_EQ (c.chord, 7);
          } },
        { "k2 pad chord type", -2, chordBox, 11,
          [] (ChordEditorPanelTest& t)
          {
              EXPECT_EQ (t.m.sequencer.padsState.get()[0].chord, 11);
              EXPECT_EQ (t.m.dice.chord.get(), 4);
              for (const auto& c : t.robots())
                  EXPECT_EQ (c.chord, 7);
          } },
        { "k3 scale", 3, scaleBox, 9,
          [] (ChordEditorPanelTest& t)
          {
              EXPECT_EQ (t.m.dice.scale.get(), 9);
              EXPECT_EQ (t.m.renderer.triggeredChord.get().second.scale, 9);
              for (const auto& c : t.robots())
                  EXPECT_EQ (c.scale, 5) << "the robot chords stay";
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Rebuilds the fixture so each case starts from SetUp's lists, with no selection left over
        // from the previous case.
        TearDown();
        SetUp();
        switch (c.kind)
        {
            case 1: showPlayingChord(); break;
            case 2: m.dice.adapter.selectHumanChord (2); break;
            case -2: m.dice.adapter.selectPad (0); break;
            case 3: showTriggeredChord(); break;
            default: break;
        }
        ASSERT_EQ (kind(), std::abs (c.kind));

        const auto before = entries();
        const auto robotsBefore = robots();
        // The dice values, robot fields, human chord 2 and pad 0 are captured so one undo can be
        // checked to restore all of them.
        const auto diceBefore = std::make_tuple (m.dice.root.get(), m.dice.scale.get(), m.dice.chord.get());
        const auto humanBefore = m.sequencer.humanChordsState.get();
        const auto padsBefore = m.sequencer.padsState.get();

        pick (*c.box (*panel), c.index);
        c.check (*this);
        // One entry per pick, even when a pick writes the dice and the whole robot list together.
        EXPECT_EQ (entries(), before + 1);

        m.undoManager.undo();
        EXPECT_EQ (std::make_tuple (m.dice.root.get(), m.dice.scale.get(), m.dice.chord.get()), diceBefore);
        for (std::size_t i = 0; i < robotsBefore.size(); ++i)
            EXPECT_EQ (std::make_tuple (robots()[i].root, robots()[i].scale, robots()[i].chord),
                       std::make_tuple (robotsBefore[i].root, robotsBefore[i].scale, robotsBefore[i].chord));
        EXPECT_EQ (m.sequencer.humanChordsState.get()[2].chord, humanBefore[2].chord);
        EXPECT_EQ (m.sequencer.padsState.get()[0].chord, padsBefore[0].chord);
    }
}

// With the playing chord shown, a second identical root pick adds no entry.
TEST_F (ChordEditorPanelTest, AKindOnePickThatChangesNothingRecordsNothing)
{
    showPlayingChord();
    pick (panel->rootComboBox, 3);
    const auto after = entries();

    // The dice already hold 3 and every robot chord has it: only the mirror would move.
    pick (panel->rootComboBox, 3);
    EXPECT_EQ (entries(), after);
}

TEST_F (ChordEditorPanelTest, TheOctaveIsGlobalInEveryKind)
{
    // Three selections; each is applied on top of the previous one before the octave pick.
    const Kind kinds[] = {
        [] (BWManager&) {},
        [] (BWManager& mm) { mm.dice.adapter.selectRobotChord (2); },
        [] (BWManager& mm) { mm.dice.adapter.selectPad (0); },
    };
    for (const auto& show : kinds)
    {
        show (m);
        m.sequencer.globalOctave.set (0, BWWriteFlags::notify);
        const auto before = entries();
        // Box index and octave differ by 2: index 1 gives -1, index 2 gives 0, and octave 1 shows
        // index 3.
        pick (panel->octaveComboBox, 1); // "-12"
        EXPECT_EQ (m.sequencer.globalOctave.get(), -1);
        EXPECT_EQ (entries(), before + 1);
        m.undoManager.undo();
        EXPECT_EQ (m.sequencer.globalOctave.get(), 0);
    }

    // A model write moves the box, not the reverse: octave 2 selects index 4, whose text is "24".
    m.sequencer.globalOctave.set (2, BWWriteFlags::notify);
    ASSERT_NE (panel->octaveComboBox.getItem (panel->octaveComboBox.selectedIndex), nullptr);
    EXPECT_EQ (panel->octaveComboBox.getItem (panel->octaveComboBox.selectedIndex)->text, "24");
}

//==============================================================================
TEST_F (ChordEditorPanelTest, TheBoxesShowTheSelectionWhileTriggersTicksAndOctaveShowTheGlobals)
{
    // Counts every listener callback. Model pushes into the boxes must fire none of them.
    struct Counter : BWCheckableComboBox::Listener
    {
        int calls = 0;
        void checkableItemChanged (BWCheckableComboBox*, int) override { ++calls; }
        void checkableSelectionChanged (BWCheckableComboBox*) override { ++calls; }
        void checkableItemDoubleClicked (BWCheckableComboBox*) override { ++calls; }
    } counter;
    for (auto* box : { &panel->rootComboBox, static_cast<BWCheckableComboBox*> (&panel->scaleComboBox),
                       static_cast<BWCheckableComboBox*> (&panel->chordComboBox), &panel->octaveComboBox })
        box->addListener (&counter);

    // Root Trigger on with root 4 removed from the allowed set, so the root box's ticks must
    // mirror that set.
    m.dice.rootTrigger.set (true, BWWriteFlags::notify);
    auto roots = m.dice.rootsTriggered.get();
    roots.reset (4);
    m.dice.rootsTriggered.set (roots, BWWriteFlags::notify);
    m.sequencer.globalOctave.set (1, BWWriteFlags::notify);
    const auto before = entries();

    // Selecting robot chord 0 shows its root 1, scale 5 and chord 7. The ticks and the octave
    // still show the globals.
    m.dice.adapter.selectRobotChord (0);
    EXPECT_EQ (panel->rootComboBox.selectedIndex, 1);
    EXPECT_EQ (panel->scaleComboBox.selectedIndex, 5);
    EXPECT_EQ (panel->chordComboBox.selectedIndex, 7);
    EXPECT_TRUE (panel->rootTriggerButton.getToggleState());
    EXPECT_FALSE (panel->rootComboBox.getItem (4)->checked);
    EXPECT_TRUE (panel->rootComboBox.getItem (5)->checked);
    EXPECT_EQ (panel->octaveComboBox.selectedIndex, 3);

    // With no selection, the boxes fall back to the dice values.
    m.dice.adapter.clearChordSelection();
    EXPECT_EQ (panel->rootComboBox.selectedIndex, m.dice.root.get());
    EXPECT_EQ (panel->scaleComboBox.selectedIndex, m.dice.scale.get());
    EXPECT_EQ (panel->chordComboBox.selectedIndex, m.dice.chord.get());

    EXPECT_EQ (counter.calls, 0) << "a model push is no user edit";
    EXPECT_EQ (entries(), before);
}

// Scale 60 and octave 7 are outside their lists, so getItem returns null for the selected index.
TEST_F (ChordEditorPanelTest, AValueOutsideItsListShowsNoTextAndALaterPickStillWorks)
{
    m.dice.adapter.scale.set (60, BWWriteFlags::notify);
    m.sequencer.globalOctave.set (7, BWWriteFlags::notify);
    EXPECT_EQ (panel->scaleComboBox.getItem (panel->scaleComboBox.selectedIndex), nullptr);
    EXPECT_EQ (panel->octaveComboBox.getItem (panel->octaveComboBox.selectedIndex), nullptr);
    uitest::snapshot (*panel);
    EXPECT_EQ (m.sequencer.globalOctave.get(), 7) << "nothing is written back";

    // The right arrow goes to the first scale; a pick sets the octave again.
    panel->scaleComboBox.buttonClicked (&panel->scaleComboBox.getRightArrowButton());
    EXPECT_EQ (m.dice.scale.get(), 0);
    pick (panel->octaveComboBox, 2);
    EXPECT_EQ (m.sequencer.globalOctave.get(), 0);
}

TEST_F (ChordEditorPanelTest, TheRobotRewriteCopesWithAnEmptyAndAFullList)
{
    // An empty robot list: the pick changes only the dice scale.
    m.sequencer.robotChordsState.set (BWChordList {}, BWWriteFlags::notify);
    pick (panel->scaleComboBox, 8);
    EXPECT_TRUE (robots().empty());
    EXPECT_EQ (m.dice.scale.get(), 8);

    BWChordList full;
    // A full list with every third chord locked, so the rewrite must reach locked chords too.
    for (int i = 0; i < maxSequenceChords; ++i)
        full.push_back (robotChord (i, i % 3 == 0));
    m.sequencer.robotChordsState.set (full, BWWriteFlags::notify);
    pick (panel->chordComboBox, 20);
    ASSERT_EQ ((int) robots().size(), maxSequenceChords);
    for (const auto& c : robots())
        EXPECT_EQ (std::make_tuple (c.root, c.scale, c.chord), std::make_tuple (m.dice.root.get(), 8, 20));
}

//==============================================================================
TEST_F (ChordEditorPanelTest, UntickingTheLastAllowedRootTurnsItsTriggerOffInTheSameStep)
{
    // Only root 6 is allowed and its Trigger is on, so unticking 6 leaves the set empty.
    m.dice.rootsTriggered.set (BWRootSet().set (6), BWWriteFlags::notify);
    m.dice.rootTrigger.set (true, BWWriteFlags::notify);
    const auto before = entries();

    clickRowToggle (panel->rootComboBox, 6);
    EXPECT_TRUE (m.dice.rootsTriggered.get().none());
    EXPECT_FALSE (m.dice.rootTrigger.get());
    EXPECT_FALSE (panel->rootTriggerButton.getToggleState());
    EXPECT_EQ (entries(), before + 1);

    // A single undo brings back both the set and the Trigger, proving both were written in one
    // step.
    m.undoManager.undo();
    EXPECT_EQ (m.dice.rootsTriggered.get(), BWRootSet().set (6));
    EXPECT_TRUE (m.dice.rootTrigger.get());
    EXPECT_TRUE (panel->rootComboBox.getItem (6)->checked);
}

TEST_F (ChordEditorPanelTest, ATickIsOneStepOnTheWholeSet)
{
    struct Case
    {
        BWCheckableComboBox* box;
        std::function<std::string()> bits;
        int index;
    };
    const Case cases[] = {
        { &panel->rootComboBox, [this] { return m.dice.rootsTriggered.get().to_string(); }, 11 },
        { &panel->scaleComboBox, [this] { return m.dice.scalesTriggered.get().to_string(); }, 41 },
        { &panel->chordComboBox, [this] { return m.dice.chordsTriggered.get().to_string(); }, 30 },
    };
    for (const auto& c : cases)
    {
        const auto old = c.bits();
        const auto before = entries();
        clickRowToggle (*c.box, c.index);
        auto expected = old;
        // bitset::to_string puts bit 0 last, so bit i sits at position size - 1 - i. The expected
        // string is the old one with that character flipped.
        expected[expected.size() - 1 - (std::size_t) c.index] = old[old.size() - 1 - (std::size_t) c.index] == '1' ? '0' : '1';
        EXPECT_EQ (c.bits(), expected);
        EXPECT_EQ (entries(), before + 1);
        m.undoManager.undo();
        EXPECT_EQ (c.bits(), old);
    }
}

TEST_F (ChordEditorPanelTest, ADoubleClickOnARowToggleEmptiesOrFillsTheSetAndLeavesTheTrigger)
{
    // Starts with scales 3 and 9 allowed. The two single clicks on row 20 tick and untick it,
    // leaving {3, 9} when the double click lands.
    m.dice.scalesTriggered.set (BWScaleSet().set (3).set (9), BWWriteFlags::notify);
    m.dice.scaleTrigger.set (true, BWWriteFlags::notify);
    const auto before = entries();

    doubleClickRowToggle (panel->scaleComboBox, 20);
    EXPECT_TRUE (m.dice.scalesTriggered.get().none());
    EXPECT_TRUE (m.dice.scaleTrigger.get()) << "the Trigger stays as it is";
    // Three entries: the two single ticks and the double click.
    EXPECT_EQ (entries(), before + 3);

    // On the now empty set, the same gesture fills every entry.
    doubleClickRowToggle (panel->scaleComboBox, 20);
    EXPECT_TRUE (m.dice.scalesTriggered.get().all());
    EXPECT_TRUE (panel->scaleComboBox.getItem (0)->checked);
}

// A Trigger left on over an empty set (a double click empties the set and keeps it) forces
// entry 0 on every played note; the musician must be able to switch it off, while switching
// one on over nothing stays refused.
TEST_F (ChordEditorPanelTest, ATriggerOverAnEmptySetCanBeSwitchedOffButNotOn)
{
    struct Case
    {
        juce::Button* button;
        BWValue<bool, BWUndoManager>* trigger;
        std::function<void()> empty;
    };
    const Case cases[] = {
        { &panel->rootTriggerButton, &m.dice.rootTrigger, [this] { m.dice.rootsTriggered.set ({}, BWWriteFlags::notify); } },
        { &panel->scaleTriggerButton, &m.dice.scaleTrigger, [this] { m.dice.scalesTriggered.set ({}, BWWriteFlags::notify); } },
        { &panel->chordTriggerButton, &m.dice.chordTrigger, [this] { m.dice.chordsTriggered.set ({}, BWWriteFlags::notify); } },
    };
    for (const auto& c : cases)
    {
        // The Trigger is switched on before its set is emptied, so the button starts on over an
        // empty set.
        c.trigger->set (true, BWWriteFlags::notify);
        c.empty();
        ASSERT_TRUE (c.button->getToggleState());

        auto before = entries();
        click (*c.button);
        EXPECT_FALSE (c.trigger->get());
        EXPECT_FALSE (c.button->getToggleState());
        EXPECT_EQ (entries(), before + 1);

        before = entries();
        // click() flips the button on before the handler runs, so a false state afterwards shows
        // the panel turned it back off without writing.
        click (*c.button);
        EXPECT_FALSE (c.trigger->get()) << "refused over an empty set";
        EXPECT_FALSE (c.button->getToggleState());
        EXPECT_EQ (entries(), before);
    }

    // With something allowed, a click is one step each way.
    m.dice.rootsTriggered.set (BWRootSet().set (2), BWWriteFlags::notify);
    const auto before = entries();
    click (panel->rootTriggerButton);
    EXPECT_TRUE (m.dice.rootTrigger.get());
    EXPECT_EQ (entries(), before + 1);
}

//==============================================================================
TEST_F (ChordEditorPanelTest, TheSmallDiceDrawOverEveryEntryAndReachWhatTheKindSays)
{
    struct Case
    {
        const char* name;
        int kind;
        bool scaleDice;
    };
    const Case cases[] = {
        { "scale k0", 0, true }, { "scale k2", 2, true }, { "scale k3", 3, true },
        { "chord k0", 0, false }, { "chord k2", 2, false }, { "chord k3", 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TearDown();
        SetUp();
        // Nothing allowed: the dice ignore the allowed set.
        m.dice.scalesTriggered.set ({}, BWWriteFlags::notify);
        m.dice.chordsTriggered.set ({}, BWWriteFlags::notify);
        if (c.kind == 2)
            m.dice.adapter.selectRobotChord (2);
        else if (c.kind == 3)
            showTriggeredChord();
        ASSERT_EQ (kind(), c.kind);

        const int count = c.scaleDice ? numScales : numChordTypes;
        // Seeds the shared generator and draws the expected value from a second juce::Random with
        // the same seed. The check holds only if the dice take a single nextInt (count) from it.
        threadRandom().setSeed (1234);
        const int expected = juce::Random (1234).nextInt (count);
        const auto diceBefore = c.scaleDice ? m.dice.scale.get() : m.dice.chord.get();
        const auto robotsBefore = robots();
        const auto before = entries();

        click (c.scaleDice ? panel->scaleDiceButton : panel->chordDiceButton);

        // Reads the field this case's dice write, scale or chord type.
        const auto byte = [&] (const BWChord& chord) { return (int) (c.scaleDice ? chord.scale : chord.chord); };
        EXPECT_EQ (c.scaleDice ? m.dice.adapter.scale.get() : m.dice.adapter.chord.get(), expected);
        EXPECT_EQ (entries(), before + 1);
        // Kind 2: only the selected robot chord 2 changes. The dice value stays as it was.
        if (c.kind == 2)
        {
            EXPECT_EQ (c.scaleDice ? m.dice.scale.get() : m.dice.chord.get(), diceBefore);
            for (std::size_t i = 0; i < robotsBefore.size(); ++i)
                EXPECT_EQ (byte (robots()[i]), i == 2 ? expected : byte (robotsBefore[i])) << i;
        }
        else
        {
            // Kinds 0 and 3 set the dice value and every robot chord, the locked one too. Kind 3
            // also updates the triggered chord.
            EXPECT_EQ (c.scaleDice ? m.dice.scale.get() : m.dice.chord.get(), expected);
            for (const auto& chord : robots())
                EXPECT_EQ (byte (chord), expected);
            if (c.kind == 3)
            {
                EXPECT_EQ (byte (m.renderer.triggeredChord.get().second), expected);
            }
        }
        // After one undo, robot chord 2 has its scale and chord back in every kind.
        m.undoManager.undo();
        EXPECT_EQ (robots()[2].scale, robotsBefore[2].scale);
        EXPECT_EQ (robots()[2].chord, robotsBefore[2].chord);
    }
}

TEST_F (ChordEditorPanelTest, TheBigDiceRollsEverythingInOneStep)
{
    const auto before = entries();
    // The big dice write everything together, yet add only one undo entry.
    click (panel->diceButton);
    EXPECT_EQ (entries(), before + 1);
}

TEST_F (ChordEditorPanelTest, TheRecogniserButtonOpensItWithoutUndo)
{
    int writes = 0;
    struct Counter : BWListener
    {
    } counter;
    // TriggerNotification::no keeps the bind itself from counting as a write.
    counter.bind (m.recognizerVisible, [&writes] { ++writes; }, TriggerNotification::no);

    click (panel->recognizerButton);
    EXPECT_TRUE (m.recognizerVisible.get());
    click (panel->recognizerButton);
    // Only one write is heard across both clicks, and no undo entry is recorded.
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (entries(), 0u);
}

//==============================================================================
TEST_F (ChordEditorPanelTest, PillsLabelsAndTheDiceRingInTheirColours)
{
    panel->setSize (1000, 400);
    const auto image = uitest::snapshot (*panel);
    const auto l = computeChordEditorLayout (1000, 400);

    // Inside each pill, left of its label's text and its box.
    for (const auto& pill : l.pills)
        EXPECT_TRUE (uitest::pixelIs (image, (int) pill.getX() + 3, (int) pill.getCentreY(), palette[55], 2));
    for (const auto& label : l.labels)
        EXPECT_TRUE (uitest::regionContains (image, label, palette[33], 24));

    const auto dice = l.dice.toFloat();
    // One pixel above the dice square lies on the ring, which reaches 2.8 px beyond the square.
    EXPECT_TRUE (uitest::pixelIs (image, (int) dice.getCentreX(), (int) (dice.getY() - 1.0f), palette[34], 4));

    uitest::writeScreenshot (image, "chord_editor_panel_1000x400.png");
}

TEST_F (ChordEditorPanelTest, Screenshot)
{
    m.dice.rootTrigger.set (true, BWWriteFlags::notify);
    m.dice.scaleTrigger.set (true, BWWriteFlags::notify);
    m.sequencer.globalOctave.set (-1, BWWriteFlags::notify);
    m.dice.adapter.selectRobotChord (1);

    // Paints a palette[1] background behind the panel, so the screenshot shows it on a filled
    // ground.
    struct Fill : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (palette[1]); }
    } fill;
    fill.setSize (1024, 305);
    fill.addAndMakeVisible (*panel);
    panel->setBounds (0, 0, 1024, 305);
    EXPECT_TRUE (uitest::writeScreenshot (uitest::snapshot (fill), "chord_editor_panel.png").existsAsFile());
    // The panel is owned by the fixture and outlives the stack-allocated fill, so it is detached
    // before fill is destroyed.
    fill.removeChildComponent (panel.get());
}

// The selector row at the two working sizes with the longest scale names and chord types
// chosen, one strip each, so a cut or crowded name shows at a glance.
TEST_F (ChordEditorPanelTest, LongestNamesScreenshot)
{
    // Linear search by name. An unknown name fails the test and falls back to index 0.
    const auto indexOf = [] (const auto& table, const char* name) {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (juce::String (table[i].name) == name)
                return (int) i;
        ADD_FAILURE() << name;
        return 0;
    };
    const std::pair<const char*, const char*> names[] = { { "Six Tone Symetrical", "mMaj7add13#Suspended" },
                                                          { "Eight Tone Spanish", "HalfDiminished7(m7b5)" },
                                                          { "Pentatonic Neutral", "AugmentedMajor9" } };
    const juce::Point<int> sizes[] = { { 1024, 305 }, { 820, 244 } };

    // Two sizes times three name pairs give six strips, each 44 px tall.
    juce::Image sheet (juce::Image::RGB, 1024, 6 * 44, true);
    juce::Graphics g (sheet);
    g.fillAll (palette[1]);
    int y = 0;
    for (const auto size : sizes)
        for (const auto& [scale, chord] : names)
        {
            panel->setSize (size.x, size.y);
            // The indices are set without calling the listener, so nothing reaches the model. Only
            // the painted box text changes.
            panel->scaleComboBox.selectedIndex = indexOf (ScaleTable, scale);
            panel->chordComboBox.selectedIndex = indexOf (ChordTypeTable, chord);
            const auto strip = uitest::snapshot (*panel).getClippedImage ({ 0, 0, size.x, 44 });
            g.drawImageAt (strip, 0, y);
            y += 44;
        }
    EXPECT_TRUE (uitest::writeScreenshot (sheet, "chord_editor_longest_names.png").existsAsFile());
}
} // namespace chord_editor_panel_test
