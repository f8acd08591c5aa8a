/*
 * Drives the arpeggiator/time tab of the chord editor against a real model fixture and checks both
 * the model and the visible widgets after each action. Pure layout functions are checked first at
 * 348 x 192 and at zero size. The ArpTimeTest fixture then builds four timing chords, the second
 * one locked, shows the tab, and clicks its parts through synthetic mouse events. Each test
 * compares undo history counts before and after an action, reads what the adapter selects (the
 * dice, the playing chord, a selected chord or the triggered chord), and uses view() and viewOf()
 * to compare the visible tab, switch segment and SYNC toggle against a mode number.
 */
#include "ChordEditorChords.h"
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWArpTimeEditor.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace chord_editor_arp_test
{

// The arpeggiator/time switch and the arpeggiator tab on the real model: which chord mode a
// click gives and where it lands by selection kind, what the mode buttons, allowed sets, rate
// and swing store, in how many undo steps, and how the looks are laid out.

namespace
{
using R = juce::Rectangle<int>;
using Mode = BWChordMode;

// Robot and human chords in free timing; robot chord 1 is locked.
BWChord timingChord (int firstStep, bool locked = false)
{
    // Starts from the shared five-voice robot chord and overrides only the mode and the lock flag,
    // which is stored as 1 or 0.
    auto c = uitest::fiveVoiceRobotChord (firstStep);
    c.mode = Mode::timing;
    c.lock = locked ? 1 : 0;
    return c;
}

// Every test gets a fresh manager. m and a are references into the fixture's model, so they stay
// valid for as long as the fixture lives. The tab is owned here and rebuilt by SetUp.
struct ArpTimeTest : ::testing::Test
{
    uitest::ModelFixture model;
    BWManager& m = model.manager();
    BWChordConfigurationAdapter& a = m.dice.adapter;
    std::unique_ptr<BWArpTimeEditor> tab;

    void SetUp() override
    {
        BWChordList robots;
        // Chords start at steps 0, 8, 16 and 24; only the one at step 8 (index 1) is locked.
        for (int i = 0; i < 4; ++i)
            robots.push_back (timingChord (i * 8, i == 1));
        // Robot and human lists start out identical, so a test can tell which list a click wrote
        // to by comparing their modes afterwards.
        m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);
        m.sequencer.humanChordsState.set (robots, BWWriteFlags::notify);
        m.dice.chordMode.set (Mode::timing, BWWriteFlags::notify);
        // The adapter drops every active source and rereads the model before the tab is built, so
        // a new tab starts on the dice, which is kind 0 in the cases below.
        a.clearSources();
        a.refresh();
        tab = std::make_unique<BWArpTimeEditor> (m.dice);
        // 348 x 192 is the size whose child bounds the layout tests pin, so live bounds can be
        // compared with those rectangles.
        tab->setSize (348, 192);
    }

    void TearDown() override
    {
        // The tab is destroyed before queued messages are flushed, so nothing left over from one
        // test reaches the next SetUp, which matters when a test calls TearDown and SetUp itself.
        tab.reset();
        uitest::flushMessages();
    }

    BWArpEditor& arp() { return *tab->arpEditor; }
    // Undo steps are counted as the difference between two readings of this history count.
    std::size_t entries() const { return m.undoManager.getNumHistoryEntries(); }
    // By the cases below: 0 the dice, 1 the playing chord, 2 a selected human or robot chord, 3
    // the triggered chord.
    int kind() const { return a.selector.get().kind; }
    BWChordList robots() const { return m.sequencer.robotChordsState.get(); }

    static void click (juce::Component& c) { uitest::DirectMouse (c).click (c.getLocalBounds().getCentre().toFloat()); }
    // Every switch click lands on segment 0. By the transition table, this gives timing from the
    // arpeggiator and the arpeggiator from either timing mode.
    void clickSwitch() { click (tab->arpTimeSwitch->getSegment (0)); }
    void clickSync() { click (*tab->syncSwitch); }
    // A mode button has two parts: modeButton makes its mode the lit one, and triggeredButton adds
    // that mode to or removes it from the allowed set.
    void clickMode (int i) { click (arp().modeButtons[(std::size_t) i]->modeButton); }
    void clickAllowed (int i) { click (arp().modeButtons[(std::size_t) i]->triggeredButton); }

    // Robot chord 1 under the play position of a running sequence, shown as playing.
    void playRobotChordOne()
    {
        // Written silently so that no listener runs part-way through. Step 9 lies after the start
        // of the chord at step 8, and the playing chord is that locked chord 1. Only the final
        // setSourceActive makes the adapter show it, as kind 1.
        m.renderer.sequencerRunning.set (true, BWWriteFlags::silent);
        m.renderer.currentStep.set (9, BWWriteFlags::silent);
        m.renderer.playingChord.set ({ true, robots()[1] }, BWWriteFlags::silent);
        a.setSourceActive (BWChordConfigurationAdapter::playingSource, true);
    }

    void showTriggeredChord()
    {
        // The triggered chord is an unlocked timing chord; activating its source makes the adapter
        // show it as kind 3.
        m.renderer.triggeredChord.set ({ true, timingChord (0) }, BWWriteFlags::silent);
        a.setSourceActive (BWChordConfigurationAdapter::triggeredSource, true);
    }

    // What the switch tab shows, as one comparable value: the visible tab (0 arpeggiator,
    // 1 timing, 2 synchronised, -1 none, 9 more than one), the lit segment, SYNC.
    struct View
    {
        int tab, segment;
        bool syncVisible, syncOn;
        bool operator== (const View& o) const
        {
            return tab == o.tab && segment == o.segment && syncVisible == o.syncVisible && syncOn == o.syncOn;
        }
    };
    View view() const
    {
        // Counting visible tabs lets view() report 9 when more than one tab shows, so a stale tab
        // fails the comparison.
        int shown = -1, count = 0;
        const juce::Component* tabs[] = { tab->arpEditor.get(), tab->timingEditor.get(), tab->syncTimingEditor.get() };
        for (int i = 0; i < 3; ++i)
            if (tabs[i]->isVisible())
            {
                shown = i;
                ++count;
            }
        // The selected index must agree with every segment's toggle state: with index 0 but
        // segment 1 also on, lit becomes 99 and matches no expected view.
        int lit = tab->arpTimeSwitch->getSelectedIndex();
        for (int i = 0; i < 2; ++i)
            if (tab->arpTimeSwitch->getSegment (i).getToggleState() != (lit == i))
                lit = 99;
        return { count > 1 ? 9 : shown, lit, tab->syncSwitch->isVisible(), tab->syncSwitch->getToggleState() };
    }
    // Both timing modes light segment 1 and show SYNC; only mode 2 has it on. Mode 0 hides SYNC.
    // Any value outside 0 to 2 expects no tab, no segment and no SYNC.
    static View viewOf (int mode)
    {
        if (mode < 0 || mode > 2)
            return { -1, -1, false, false };
        return { mode, mode == 0 ? 0 : 1, mode != 0, mode == 2 };
    }
};

// Lets gtest print both sides of a failed View comparison.
std::ostream& operator<< (std::ostream& os, const ArpTimeTest::View& v)
{
    return os << "tab " << v.tab << " segment " << v.segment << " sync " << v.syncVisible << "/" << v.syncOn;
}

// Turns a chord list into its mode numbers so a comparison prints a readable vector.
std::vector<int> modesOf (const BWChordList& list)
{
    std::vector<int> modes;
    for (const auto& c : list)
        modes.push_back ((int) c.mode);
    return modes;
}
} // namespace

//==============================================================================
TEST (ArpTimeLayout, SwitchSyncAndShadowFollowTheTabSize)
{
    const auto l = computeArpTimeLayout (348, 192);
    EXPECT_EQ (l.arpTimeSwitch, R (184, 2, 122, 26));
    EXPECT_EQ (l.syncSwitch, R (306, 37, 38, 12));
    const auto none = computeArpTimeLayout (0, 0);
    EXPECT_TRUE (none.arpTimeSwitch.isEmpty() && none.syncSwitch.isEmpty());

    // The shadow's x is a fraction of the width that depends on the flag: 0.692 * 348 = 240.8 px
    // or 0.819 * 348 = 285.0 px.
    EXPECT_FLOAT_EQ (arpTimeShadowArea (348, 192, true).getX(), 0.692f * 348.0f);
    EXPECT_FLOAT_EQ (arpTimeShadowArea (348, 192, false).getX(), 0.819f * 348.0f);
    const auto area = arpTimeShadowArea (348, 192, false);
    EXPECT_FLOAT_EQ (area.getY(), 0.074f * 192.0f);
    EXPECT_FLOAT_EQ (area.getWidth(), 0.11f * 348.0f);
    EXPECT_FLOAT_EQ (area.getHeight(), 0.018f * 192.0f);
}

TEST (ArpEditorLayout, ChildrenAt348x192)
{
    const auto l = computeArpEditorLayout (348, 192);
    EXPECT_EQ (l.rateBox, R (71, 112, 80, 28));
    EXPECT_EQ (l.rateTrigger, R (156, 112, 30, 28));
    EXPECT_EQ (l.swing, R (58, 157, 287, 15));

    // The grid fills its area with gaps of 4.8, "RANDOM", "UP", "DOWN" over "UP & DOWN",
    // "DOWN & UP", "ALL".
    const auto grid = juce::Rectangle<float> (0.203f * 348.0f, 0.183f * 192.0f, 0.7612f * 348.0f, 0.3144f * 192.0f);
    auto all = l.modeButtons[0];
    for (const auto& b : l.modeButtons)
        all = all.getUnion (b);
    EXPECT_NEAR ((float) all.getX(), grid.getX(), 1.0f);
    EXPECT_NEAR ((float) all.getY(), grid.getY(), 1.0f);
    EXPECT_NEAR ((float) all.getRight(), grid.getRight(), 1.0f);
    EXPECT_NEAR ((float) all.getBottom(), grid.getBottom(), 1.0f);
    // The buttons form two rows of three. A button not at the start of its row is 4.8 px right of
    // its left neighbour on the same y, and a second-row button is 4.8 px below the button above
    // on the same x.
    for (int i = 0; i < 6; ++i)
    {
        const auto& b = l.modeButtons[(std::size_t) i];
        if (i % 3 != 0)
        {
            EXPECT_NEAR ((float) (b.getX() - l.modeButtons[(std::size_t) i - 1].getRight()), 4.8f, 1.0f) << i;
            EXPECT_EQ (b.getY(), l.modeButtons[(std::size_t) i - 1].getY()) << i;
        }
        if (i >= 3)
        {
            EXPECT_NEAR ((float) (b.getY() - l.modeButtons[(std::size_t) i - 3].getBottom()), 4.8f, 1.0f) << i;
            EXPECT_EQ (b.getX(), l.modeButtons[(std::size_t) i - 3].getX()) << i;
        }
    }

    // The mode Trigger: 0.0864 W x 0.1495 H, centred at 0.1053 W on "RANDOM"'s middle.
    EXPECT_NEAR ((float) l.modeTrigger.getWidth(), 0.0864f * 348.0f, 0.5f);
    EXPECT_NEAR ((float) l.modeTrigger.getHeight(), 0.1495f * 192.0f, 0.5f);
    EXPECT_NEAR (l.modeTrigger.toFloat().getCentreX(), 0.1053f * 348.0f, 1.0f);
    EXPECT_NEAR (l.modeTrigger.toFloat().getCentreY(), l.modeButtons[0].toFloat().getCentreY(), 1.0f);

    // Nothing goes negative at no size.
    const auto zero = computeArpEditorLayout (0, 0);
    for (const auto& b : zero.modeButtons)
        EXPECT_GE (b.getWidth(), 0);
    EXPECT_GE (zero.modeTrigger.getWidth(), 0);
}

TEST (ArpEditorLooks, ModeButtonPartsAndRateBoxAreas)
{
    struct Case { int w, h; R mode, triggered; float icon; };
    // With 100 x 30, the mode part is 70 px, a 2 px separator follows, and the allowed toggle
    // takes the last 28 px with a 12 px icon centred at (86, 15). With 2 x 10 or 0 x 0, widths
    // drop to 1 or 0 instead of going negative, while the separator still starts where the mode
    // part ends.
    const Case cases[] = {
        { 100, 30, R (0, 0, 70, 30), R (72, 0, 28, 30), 12.0f },
        { 2, 10, R (0, 0, 1, 10), R (3, 0, 0, 10), 4.0f },
        { 0, 0, R (0, 0, 0, 0), R (2, 0, 0, 0), 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto g = arpModeButtonGeometry (c.w, c.h);
        EXPECT_EQ (g.modePart, c.mode) << c.w;
        EXPECT_EQ (g.triggeredPart, c.triggered) << c.w;
        EXPECT_FLOAT_EQ (g.icon.getWidth(), c.icon) << c.w;
        EXPECT_EQ (g.separator.getX(), c.mode.getRight());
        EXPECT_EQ (g.separator.getRight(), c.triggered.getX());
    }
    EXPECT_EQ (arpModeButtonGeometry (100, 30).icon.getCentre(), juce::Point<float> (86.0f, 15.0f));

    const auto text = arpRateBoxTextArea (80, 28);
    EXPECT_FLOAT_EQ (text.getX(), 12.6f);
    EXPECT_FLOAT_EQ (text.getWidth(), 33.8f);
    EXPECT_FLOAT_EQ (text.getHeight(), 28.0f);
    const auto arrow = arpRateBoxArrowArea (80, 28);
    EXPECT_NEAR (arrow.getX(), 59.0f, 1.0e-4f);
    EXPECT_NEAR (arrow.getY(), 11.76f, 1.0e-4f);
    EXPECT_NEAR (arrow.getWidth(), 7.0f, 1.0e-4f);
    EXPECT_NEAR (arrow.getHeight(), 4.48f, 1.0e-4f);
    // A rate box too narrow for its margins must still give areas with no negative width.
    EXPECT_GE (arpRateBoxTextArea (5, 28).getWidth(), 0.0f);
    EXPECT_GE (arpRateBoxArrowArea (0, 28).getWidth(), 0.0f);
}

//==============================================================================
TEST_F (ArpTimeTest, TheLiveChildrenFollowTheLayout)
{
    // The switch and SYNC bounds equal the layout results, and all three tabs cover the whole 348
    // x 192 area.
    EXPECT_EQ (tab->arpTimeSwitch->getBounds(), R (184, 2, 122, 26));
    EXPECT_EQ (tab->syncSwitch->getBounds(), R (306, 37, 38, 12));
    for (auto* t : std::initializer_list<juce::Component*> { tab->arpEditor.get(), tab->timingEditor.get(), tab->syncTimingEditor.get() })
        EXPECT_EQ (t->getBounds(), R (0, 0, 348, 192));
    const auto l = computeArpEditorLayout (348, 192);
    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (arp().modeButtons[i]->getBounds(), l.modeButtons[i]);
        EXPECT_EQ (arp().modeButtons[i]->text, arpeggiatorModeLabels[i]);
    }
    EXPECT_EQ (arp().modeTriggerButton->getBounds(), l.modeTrigger);
    EXPECT_EQ (arp().rateComboBox->getBounds(), l.rateBox);
    EXPECT_EQ (arp().rateTriggerButton->getBounds(), l.rateTrigger);
    EXPECT_EQ (arp().swingSlider->getBounds(), l.swing);

    // The switch and the toggle lie over the tabs and take their clicks.
    tab->setVisible (true);
    EXPECT_EQ (tab->getComponentAt (tab->syncSwitch->getBounds().getCentre()), tab->syncSwitch.get());
    // 0 x 0 and 3 x 2 are the degenerate sizes; each mode is laid out and painted at every size so
    // no size breaks any tab.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (3, 2), juce::Point<int> (348, 192) })
    {
        tab->setSize (size.x, size.y);
        for (const auto mode : { 0, 1, 2 })
        {
            a.chordMode.set ((Mode) mode, BWWriteFlags::notify);
            uitest::snapshot (*tab); // lays out and paints at every size
        }
    }
}

//==============================================================================
TEST_F (ArpTimeTest, SwitchAndSyncGiveTheModesOfTheTransitionTable)
{
    enum Action { switchClick, syncClick };
    // Each case starts at a mode and lists clicks with the mode expected after each one. Every
    // click must be exactly one undo step and must leave the dice, the adapter and the view in
    // agreement.
    struct Case { int before; std::vector<Action> actions; std::vector<int> after; };
    const Case cases[] = {
        { 0, { switchClick }, { 1 } },
        { 1, { switchClick }, { 0 } },
        { 1, { syncClick }, { 2 } },
        { 2, { switchClick }, { 0 } },
        { 2, { syncClick }, { 1 } },
        { 2, { switchClick, switchClick }, { 0, 1 } }, // leaving through "ARP" forgets SYNC
        { 1, { syncClick, syncClick }, { 2, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("from " + std::to_string (c.before));
        m.dice.chordMode.set ((Mode) c.before, BWWriteFlags::notify);
        // Writing the dice and then refreshing puts the adapter on the case's starting mode before
        // the first click.
        a.refresh();
        ASSERT_EQ (view(), viewOf (c.before));
        for (std::size_t i = 0; i < c.actions.size(); ++i)
        {
            const auto before = entries();
            c.actions[i] == switchClick ? clickSwitch() : clickSync();
            EXPECT_EQ ((int) m.dice.chordMode.get(), c.after[i]) << i;
            EXPECT_EQ ((int) a.chordMode.get(), c.after[i]) << i;
            EXPECT_EQ (view(), viewOf (c.after[i])) << i;
            EXPECT_EQ (entries(), before + 1) << i;
        }
    }
}

TEST_F (ArpTimeTest, EachKindTakesTheModeWhereItBelongsInOneUndoStep)
{
    struct Case
    {
        const char* name;
        std::function<void (ArpTimeTest&)> show;
        int kind;
        bool diceChange, robotsChange;
    };
    const Case cases[] = {
        { "dice", [] (ArpTimeTest&) {}, 0, true, true },
        { "playing chord", [] (ArpTimeTest& t) { t.playRobotChordOne(); }, 1, false, true },
        { "human chord", [] (ArpTimeTest& t) { t.a.selectHumanChord (2); }, 2, false, false },
        { "robot chord", [] (ArpTimeTest& t) { t.a.selectRobotChord (2); }, 2, false, false },
        { "triggered chord", [] (ArpTimeTest& t) { t.showTriggeredChord(); }, 3, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A TEST_F runs SetUp once, so each case tears down and rebuilds the fixture itself to
        // start from the same model.
        TearDown();
        SetUp();
        c.show (*this);
        ASSERT_EQ (kind(), c.kind);
        ASSERT_EQ (a.chordMode.get(), Mode::timing);

        int robotNotifications = 0;
        BWListener counter;
        // Counts robot list notifications from the click onward, so a case that must leave the
        // robots alone can show that not even an unchanged write was sent.
        counter.bind (m.sequencer.robotChordsState, [&] (const BWChordList&) { ++robotNotifications; }, TriggerNotification::no);

        const auto robotsBefore = robots();
        const auto humanBefore = m.sequencer.humanChordsState.get();
        const auto before = entries();
        clickSwitch();
        EXPECT_EQ (entries(), before + 1);
        EXPECT_EQ (a.chordMode.get(), Mode::arpeggiator);
        EXPECT_EQ (view(), viewOf (0));
        EXPECT_EQ (m.dice.chordMode.get(), c.diceChange ? Mode::arpeggiator : Mode::timing);

        const auto after = robots();
        if (c.robotsChange)
        {
            // Unlocked chords 0, 2 and 3 become arpeggiator (0), while the locked chord 1 keeps
            // timing (1).
            EXPECT_EQ (modesOf (after), (std::vector<int> { 0, 1, 0, 0 })) << "the locked chord keeps its mode";
        }
        if (c.name == std::string ("robot chord"))
        {
            // Only index 2 changes; the others stay timing (1). This case has robotsChange false,
            // so the else branch below is skipped for it.
            EXPECT_EQ (modesOf (after), (std::vector<int> { 1, 1, 0, 1 })) << "only the selected chord";
        }
        else if (! c.robotsChange)
        {
            EXPECT_EQ (modesOf (after), modesOf (robotsBefore));
            EXPECT_EQ (robotNotifications, 0) << "the robot list is left alone";
        }
        if (c.kind == 2 && c.name == std::string ("human chord"))
        {
            EXPECT_EQ (m.sequencer.humanChordsState.get()[2].mode, Mode::arpeggiator);
        }
        if (c.kind == 3)
        {
            EXPECT_EQ (m.renderer.triggeredChord.get().second.mode, Mode::arpeggiator);
        }

        // One undo must restore the dice and both lists at once; messages are flushed so listeners
        // catch up before the reads.
        m.undoManager.undo();
        uitest::flushMessages();
        EXPECT_EQ (m.dice.chordMode.get(), Mode::timing);
        EXPECT_EQ (modesOf (robots()), modesOf (robotsBefore));
        EXPECT_EQ (modesOf (m.sequencer.humanChordsState.get()), modesOf (humanBefore));

        m.undoManager.redo();
        uitest::flushMessages();
        EXPECT_EQ (m.dice.chordMode.get(), c.diceChange ? Mode::arpeggiator : Mode::timing);
        EXPECT_EQ (modesOf (robots()), modesOf (after));
    }
}

// All unlocked robots already arpeggiate, and the playing chord is the locked chord 1, so the
// click finds nothing to change. It must add no undo step and leave the dice alone, yet the tab
// still shows the arpeggiator.
TEST_F (ArpTimeTest, WhileThePlayingChordShowsAClickThatChangesNoRobotChordRecordsNothing)
{
    auto list = robots();
    for (auto& c : list)
        c.mode = Mode::arpeggiator;
    list[1].mode = Mode::timing; // locked: stays as it is
    m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    playRobotChordOne();
    ASSERT_EQ (a.chordMode.get(), Mode::timing);

    const auto before = entries();
    clickSwitch();
    EXPECT_EQ (entries(), before);
    EXPECT_EQ (view(), viewOf (0)) << "the mirror shows the click";
    EXPECT_EQ (m.dice.chordMode.get(), Mode::timing);
}

TEST_F (ArpTimeTest, TheViewFollowsTheModelAndWritesNothingBack)
{
    // From timing, SYNC gives 2 and the switch gives 0, which is two history entries.
    clickSync(); // 1 -> 2
    clickSwitch(); // 2 -> 0
    ASSERT_EQ (view(), viewOf (0));

    const auto check = [this] (int mode, const char* what) {
        uitest::flushMessages();
        EXPECT_EQ (view(), viewOf (mode)) << what;
    };
    const auto entriesBefore = entries();
    // Undo, undo, redo walks the view through 2, 1, 2. The view following the model must add no
    // entry of its own, so the count ends one below where it was.
    m.undoManager.undo();
    check (2, "undo");
    m.undoManager.undo();
    check (1, "undo again");
    m.undoManager.redo();
    check (2, "redo");
    EXPECT_EQ (entries(), entriesBefore - 1) << "nothing recorded on the way";

    // A chord of another mode selected, then the dice again.
    auto humans = m.sequencer.humanChordsState.get();
    humans[3].mode = Mode::arpeggiator;
    m.sequencer.humanChordsState.set (humans, BWWriteFlags::notify);
    a.selectHumanChord (3);
    check (0, "a selected arpeggiated chord");
    a.clearChordSelection();
    check (2, "the dice");
    EXPECT_EQ (m.sequencer.humanChordsState.get()[3].mode, Mode::arpeggiator);

    // A restored state.
    juce::MemoryBlock saved;
    m.dice.chordMode.set (Mode::arpeggiator, BWWriteFlags::notify);
    model.processor().getStateInformation (saved);
    m.dice.chordMode.set (Mode::syncTiming, BWWriteFlags::notify);
    check (2, "before the restore");
    model.processor().setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (uitest::pumpUntil ([&] { return view() == viewOf (0); }));
    EXPECT_EQ (m.dice.chordMode.get(), Mode::arpeggiator);
}

TEST_F (ArpTimeTest, AChordModeOutsideTheThreeShowsNothingUntilTheSwitchIsClicked)
{
    // Mode 5 is outside the three the tab knows: no tab shows, the value is left as it is, and a
    // paint at this mode must still succeed.
    m.dice.chordMode.set ((Mode) 5, BWWriteFlags::notify);
    const auto before = entries();
    uitest::flushMessages();
    EXPECT_EQ (view(), viewOf (-1));
    EXPECT_EQ ((int) m.dice.chordMode.get(), 5) << "nothing written";
    EXPECT_EQ (entries(), before);
    uitest::snapshot (*tab);

    clickSwitch();
    EXPECT_EQ (a.chordMode.get(), Mode::arpeggiator);
    EXPECT_EQ (view(), viewOf (0));
}

//==============================================================================
TEST_F (ArpTimeTest, ModeButtonsSelectAnyModeInOneStepAndTheLitOneAddsNone)
{
    // In the set's string the rightmost character is mode 0, so "000011" allows modes 0 and 1
    // only. Modes 3 and 5 are still selectable, since the allowed set does not limit the lit mode.
    m.dice.chordMode.set (Mode::arpeggiator, BWWriteFlags::notify);
    m.dice.arpeggiatorModeTriggered.set (BWArpeggiatorModeSet ("000011"), BWWriteFlags::notify);

    for (int i : { 3, 5, 0 })
    {
        const auto before = entries();
        clickMode (i);
        EXPECT_EQ ((int) m.dice.arpeggiatorMode.get(), i) << "allowed or not";
        EXPECT_EQ (entries(), before + 1);
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ (arp().modeButtons[(std::size_t) j]->modeButton.getToggleState(), j == i);
        clickMode (i);
        EXPECT_EQ (entries(), before + 1) << "the lit one again";
    }
    EXPECT_EQ (m.dice.arpeggiatorModeTriggered.get(), BWArpeggiatorModeSet ("000011")) << "independent of the lit mode";
    // The last step chose mode 0, so one undo goes back to 5.
    m.undoManager.undo();
    EXPECT_EQ ((int) m.dice.arpeggiatorMode.get(), 5);
}

TEST_F (ArpTimeTest, AllowedModesAndTheModeTrigger)
{
    auto& allowed = m.dice.arpeggiatorModeTriggered;
    // The test assumes a fresh model allows every mode and has the mode Trigger off.
    ASSERT_TRUE (allowed.get().all());
    ASSERT_FALSE (arp().modeTriggerButton->getToggleState());

    // Off: the toggles are dimmed and take no click.
    for (const auto& button : arp().modeButtons)
    {
        EXPECT_FALSE (button->triggerOn);
        EXPECT_FALSE (button->triggeredButton.isEnabled());
    }
    auto before = entries();
    // With the Trigger off the toggle is disabled, so its click changes nothing and records
    // nothing.
    clickAllowed (2);
    EXPECT_TRUE (allowed.get().all());
    EXPECT_EQ (entries(), before);

    // A Trigger click is one step and enables them at once.
    click (*arp().modeTriggerButton);
    EXPECT_TRUE (m.dice.arpeggiatorModeTrigger.get());
    EXPECT_EQ (entries(), before + 1);
    for (const auto& button : arp().modeButtons)
        EXPECT_TRUE (button->triggerOn && button->triggeredButton.isEnabled());

    // Each toggle is one step on the six-bit set; the last allowed mode stays.
    before = entries();
    // Clearing five of the six bits leaves only mode 3 ("001000"). A click on the last allowed
    // mode is refused and adds no step.
    for (int i : { 0, 1, 2, 4, 5 })
        clickAllowed (i);
    EXPECT_EQ (allowed.get(), BWArpeggiatorModeSet ("001000"));
    EXPECT_EQ (entries(), before + 5);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (arp().modeButtons[(std::size_t) i]->triggeredButton.getToggleState(), i == 3);
    clickAllowed (3);
    EXPECT_EQ (allowed.get(), BWArpeggiatorModeSet ("001000"));
    EXPECT_EQ (entries(), before + 5);

    // Undoing the last clear gives back mode 5, which makes "101000".
    m.undoManager.undo();
    EXPECT_EQ (allowed.get(), BWArpeggiatorModeSet ("101000"));

    before = entries();
    // Turning the mode Trigger off disables the toggles again, and the rate Trigger is a separate
    // flag; each click is its own step.
    click (*arp().modeTriggerButton);
    EXPECT_FALSE (m.dice.arpeggiatorModeTrigger.get());
    EXPECT_FALSE (arp().modeButtons[0]->triggeredButton.isEnabled());
    click (*arp().rateTriggerButton);
    EXPECT_TRUE (m.dice.arpeggiatorNoteLengthTrigger.get());
    EXPECT_EQ (entries(), before + 2);
}

TEST_F (ArpTimeTest, RateChoiceAndAllowedLengths)
{
    auto& box = *arp().rateComboBox;
    // The rate box lists the twelve note lengths in noteLengthLabels order.
    ASSERT_EQ (box.getNumItems(), 12);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (box.getItem (k)->text, noteLengthLabels[(std::size_t) k]);

    const auto before = entries();
    for (int k : { 9, 7 })
    {
        // Setting selectedIndex and calling the listener stands in for picking a row. The dice's
        // note length takes the index, and index 7 is labelled "1/16". No undo entry is recorded
        // for a rate choice.
        box.selectedIndex = k;
        arp().checkableSelectionChanged (&box);
        EXPECT_EQ ((int) m.dice.arpeggiatorNoteLength.get(), k);
    }
    EXPECT_EQ (entries(), before) << "a rate choice records nothing";
    EXPECT_EQ (box.getItem (box.selectedIndex)->text, "1/16");

    // Unticking every row leaves no length allowed, whatever the rate Trigger: a step each.
    auto& allowed = m.dice.arpeggiatorNoteLengthTriggered;
    m.dice.arpeggiatorNoteLengthTrigger.set (true, BWWriteFlags::notify);
    // Each untick removes one length, so the count falls from 11 to 0 in twelve steps. Undoing the
    // last one brings back length 11 alone, and the Trigger stays on throughout.
    for (int k = 0; k < 12; ++k)
    {
        box.getItem (k)->checked = false;
        arp().checkableItemChanged (&box, k);
        EXPECT_EQ (allowed.get().count(), (std::size_t) (11 - k));
    }
    EXPECT_TRUE (m.dice.arpeggiatorNoteLengthTrigger.get()) << "the Trigger stays";
    m.undoManager.undo();
    EXPECT_EQ (allowed.get(), BWNoteLengthSet().set (11));

    // A double click on a row's toggle with all twelve allowed: two flips, then the
    // complement, three steps.
    allowed.set (BWNoteLengthSet().set(), BWWriteFlags::notify);
    box.getItem (4)->checked = false;
    arp().checkableItemChanged (&box, 4);
    box.getItem (4)->checked = true;
    arp().checkableItemChanged (&box, 4);
    arp().checkableItemDoubleClicked (&box);
    EXPECT_TRUE (allowed.get().none());
    for (int k = 0; k < 12; ++k)
        EXPECT_FALSE (box.getItem (k)->checked);
    for (const auto expected : { BWNoteLengthSet().set(), BWNoteLengthSet().set().reset (4), BWNoteLengthSet().set() })
    {
        m.undoManager.undo();
        EXPECT_EQ (allowed.get(), expected);
    }
}

TEST_F (ArpTimeTest, ASwingDragIsOneStepAndStoresTheSlidersValue)
{
    auto& slider = *arp().swingSlider;
    m.dice.chordMode.set (Mode::arpeggiator, BWWriteFlags::notify);
    const auto before = entries();
    // The drag crosses the slider in eight moves. The adapter's swing must track the slider's
    // value at every move, the release at the right end stores 127, and the whole drag is a single
    // step.
    uitest::DirectMouse mouse (slider);
    const float y = (float) slider.getHeight() / 2.0f;
    mouse.press ({ 1.0f, y });
    for (int i = 1; i <= 8; ++i)
    {
        mouse.dragTo ({ (float) slider.getWidth() * (float) i / 8.0f, y });
        EXPECT_EQ (a.arpeggiatorSwing.get(), (int) slider.getValue());
    }
    mouse.release();
    EXPECT_EQ (m.dice.arpeggiatorSwing.get(), 127);
    EXPECT_EQ (entries(), before + 1);

    // A press that moves nothing records nothing; a wheel notch is one step.
    mouse.press ({ (float) slider.getWidth() - 1.0f, y });
    mouse.release();
    EXPECT_EQ (entries(), before + 1);
    uitest::DirectMouse (slider).wheel ({ 100.0f, y }, -0.5f);
    uitest::flushMessages();
    EXPECT_LT (m.dice.arpeggiatorSwing.get(), 127);
    EXPECT_EQ (entries(), before + 2);

    // Two undos undo the wheel notch and then the drag, back to 0.
    m.undoManager.undo();
    m.undoManager.undo();
    EXPECT_EQ (m.dice.arpeggiatorSwing.get(), 0);
    EXPECT_EQ (slider.getValue(), 0.0);
}

TEST_F (ArpTimeTest, WhileTheSequencePlaysValueEditsGoToThePlayingRobotChord)
{
    // While robot chord 1 plays, each value edit is written to that chord and switches the adapter
    // to the selected source. The dice's mode is not touched, and a rate change records no step,
    // as it does for the dice.
    const struct
    {
        const char* what;
        std::function<void (ArpTimeTest&)> edit;
        std::function<int (const BWChord&)> read;
        int expected;
    } edits[] = {
        { "mode", [] (ArpTimeTest& t) { t.clickMode (4); }, [] (const BWChord& c) { return (int) c.arpeggiatorMode; }, 4 },
        { "rate", [] (ArpTimeTest& t) {
              t.arp().rateComboBox->selectedIndex = 10;
              t.arp().checkableSelectionChanged (t.arp().rateComboBox.get());
          }, [] (const BWChord& c) { return (int) c.arpeggiatorNoteLength; }, 10 },
        { "swing", [] (ArpTimeTest& t) {
              auto& s = *t.arp().swingSlider;
              uitest::DirectMouse mouse (s);
              // The drag ends at the slider's right edge, which the test expects to store 127.
              mouse.press ({ 1.0f, 5.0f });
              mouse.dragTo ({ (float) s.getWidth() / 2.0f, 5.0f });
              mouse.dragTo ({ (float) s.getWidth(), 5.0f });
              mouse.release();
          }, [] (const BWChord& c) { return (int) c.arpeggiatorSwing; }, 127 },
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.what);
        a.clearSources();
        playRobotChordOne();
        const auto before = entries();
        const auto diceMode = m.dice.arpeggiatorMode.get();
        e.edit (*this);
        EXPECT_EQ (kind(), BWChordConfigurationAdapter::selectedSource);
        EXPECT_EQ (e.read (robots()[1]), e.expected);
        EXPECT_EQ (m.dice.arpeggiatorMode.get(), diceMode) << "the dice stay";
        EXPECT_EQ (entries(), before + (e.what == std::string ("rate") ? 0 : 1));
    }

    // Triggers and allowed sets select nothing.
    a.clearSources();
    playRobotChordOne();
    click (*arp().modeTriggerButton);
    clickAllowed (1);
    arp().rateComboBox->getItem (3)->checked = false;
    arp().checkableItemChanged (arp().rateComboBox.get(), 3);
    EXPECT_EQ (kind(), BWChordConfigurationAdapter::playingSource);
    EXPECT_TRUE (m.dice.arpeggiatorModeTrigger.get()) << "a flag goes to the dice";
    EXPECT_FALSE (m.dice.arpeggiatorModeTriggered.get()[1]);

    // In a gap (no robot chord under the play position) nothing is recorded.
    a.clearSources();
    // Without the chord at step 8 the robot list has chords at steps 0, 16 and 24. The test
    // expects play step 9 to fall under none of them, so each edit records nothing and the kind
    // stays playing.
    auto list = robots();
    list.erase (list.begin() + 1);
    m.sequencer.robotChordsState.set (list, BWWriteFlags::notify);
    for (const auto& e : edits)
    {
        playRobotChordOne();
        const auto before = entries();
        e.edit (*this);
        EXPECT_EQ (entries(), before) << e.what;
        EXPECT_EQ (kind(), BWChordConfigurationAdapter::playingSource) << e.what;
    }
}

TEST_F (ArpTimeTest, ValuesOutsideTheirRangesShowNothingAndWriteNothing)
{
    m.dice.chordMode.set (Mode::arpeggiator, BWWriteFlags::notify);
    // Mode 9 and note length 14 are outside the six modes and twelve lengths.
    m.dice.arpeggiatorMode.set ((BWArpeggiatorMode) 9, BWWriteFlags::notify);
    m.dice.arpeggiatorNoteLength.set ((BWNoteLength) 14, BWWriteFlags::notify);
    const auto before = entries();
    uitest::flushMessages();
    for (const auto& button : arp().modeButtons)
        EXPECT_FALSE (button->modeButton.getToggleState());
    auto& box = *arp().rateComboBox;
    // The box keeps the index 14 but draws no text for it. Some arrow-area pixels must still
    // differ from the box colour, palette 38, so the arrow shows.
    EXPECT_EQ (box.selectedIndex, 14);
    const auto image = uitest::snapshot (box);
    EXPECT_FALSE (uitest::regionContains (image, arpRateBoxTextArea (box.getWidth(), box.getHeight()).toNearestInt(), palette[32], 40))
        << "no text";
    EXPECT_GT (1.0f - uitest::regionShare (image, arpRateBoxArrowArea (box.getWidth(), box.getHeight()).toNearestInt(), palette[38], 8),
               0.0f)
        << "the arrow still shows";
    EXPECT_EQ (entries(), before);
    EXPECT_EQ ((int) m.dice.arpeggiatorMode.get(), 9);
    EXPECT_EQ ((int) m.dice.arpeggiatorNoteLength.get(), 14);

    // A click then selects as usual.
    clickMode (2);
    EXPECT_EQ ((int) m.dice.arpeggiatorMode.get(), 2);
}

//==============================================================================
TEST_F (ArpTimeTest, LooksByProbes)
{
    // A mode button: the lit fill stops at the mode part, the separator, the dimmed icon.
    BWArpEditor::ArpModeButton button ("UP");
    button.setSize (100, 30);
    button.modeButton.setToggleState (true, juce::dontSendNotification);
    button.triggeredButton.setToggleState (true, juce::dontSendNotification);
    button.triggerOn = true;
    const auto lit = uitest::snapshot (button);
    EXPECT_TRUE (uitest::pixelIs (lit, 66, 4, palette[25], 6));
    EXPECT_TRUE (uitest::pixelIs (lit, 71, 15, palette[0], 6)) << "the separator";
    EXPECT_TRUE (uitest::pixelIs (lit, 95, 4, palette[34], 6)) << "no fill past the mode part";
    EXPECT_TRUE (uitest::pixelIs (lit, 3, 15, palette[25], 6));

    button.modeButton.setToggleState (false, juce::dontSendNotification);
    button.triggerOn = false;
    const auto dimmed = uitest::snapshot (button);
    EXPECT_TRUE (uitest::pixelIs (dimmed, 66, 4, palette[34], 6)) << "not selected";
    // Every icon pixel that is not the palette-34 background in the lit image must, in the dimmed
    // image, equal that pixel overlaid with palette 34 at alpha 0xbf, within 4. compared makes
    // sure at least one icon pixel was checked.
    const auto icon = arpModeButtonGeometry (100, 30).icon.toNearestInt();
    int compared = 0;
    for (int y = icon.getY(); y < icon.getBottom(); ++y)
        for (int x = icon.getX(); x < icon.getRight(); ++x)
        {
            const auto litPixel = lit.getPixelAt (x, y);
            if (uitest::coloursClose (litPixel, palette[34], 30))
                continue;
            ++compared;
            EXPECT_TRUE (uitest::coloursClose (dimmed.getPixelAt (x, y), litPixel.overlaidWith (palette[34].withAlpha ((juce::uint8) 0xbf)), 4))
                << x << "," << y;
        }
    EXPECT_GT (compared, 0) << "the icon shows";

    // SYNC: a palette-9 pill when on, palette 41 when off, probed at its right end.
    a.chordMode.set (Mode::timing, BWWriteFlags::notify);
    auto& sync = *tab->syncSwitch;
    for (const bool on : { false, true })
    {
        sync.setToggleState (on, juce::dontSendNotification);
        const auto image = uitest::snapshot (sync);
        EXPECT_TRUE (uitest::pixelIs (image, sync.getWidth() - 4, sync.getHeight() / 2, palette[on ? 9 : 41], 4)) << on;
        EXPECT_TRUE (uitest::regionContains (image, sync.getLocalBounds(), palette[on ? 10 : 47], 40)) << on;
    }

    // The rate box: a palette-38 box with its text.
    a.arpeggiatorNoteLength.set (BWNoteLength::sixteenth, BWWriteFlags::notify);
    auto& box = *arp().rateComboBox;
    const auto image = uitest::snapshot (box);
    EXPECT_TRUE (uitest::pixelIs (image, 6, 14, palette[38], 4));
    EXPECT_TRUE (uitest::regionContains (image, arpRateBoxTextArea (box.getWidth(), box.getHeight()).toNearestInt(), palette[32], 40));
}

TEST_F (ArpTimeTest, Screenshots)
{
    // Fill paints the palette-0 background behind the tab. shot() parents the tab into it only for
    // the snapshot and removes it before Fill goes out of scope, so the fixture keeps the tab
    // without a parent.
    struct Fill : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (palette[0]); }
    };
    // The tab on the view's background, as the editor shows it.
    const auto shot = [this] {
        Fill fill;
        fill.setSize (tab->getWidth(), tab->getHeight());
        fill.addAndMakeVisible (*tab);
        auto image = uitest::snapshot (fill);
        fill.removeChildComponent (tab.get());
        return image;
    };

    // The arpeggiator tab: "UP & DOWN", two modes not allowed, "1/16"; Trigger off and swing
    // 0, then Trigger on and swing 64.
    m.dice.chordMode.set (Mode::arpeggiator, BWWriteFlags::notify);
    a.arpeggiatorMode.set (BWArpeggiatorMode (3), BWWriteFlags::notify);
    // Rightmost character is mode 0, so "101101" leaves modes 1 and 4 not allowed, while the lit
    // mode 3 is allowed.
    m.dice.arpeggiatorModeTriggered.set (BWArpeggiatorModeSet ("101101"), BWWriteFlags::notify);
    a.arpeggiatorNoteLength.set (BWNoteLength::sixteenth, BWWriteFlags::notify);
    uitest::ContactSheet arpSheet (palette[1], 2);
    // The same tab is captured twice; only the mode Trigger and swing change between the shots.
    for (const auto& [trigger, swing, label] : { std::make_tuple (false, 0, "mode Trigger off, swing 0"),
                                                 std::make_tuple (true, 64, "mode Trigger on, swing 64") })
    {
        a.arpeggiatorModeTrigger.set (trigger, BWWriteFlags::notify);
        a.arpeggiatorSwing.set (swing, BWWriteFlags::notify);
        arpSheet.add (label, shot());
    }
    EXPECT_TRUE (uitest::writeScreenshot (arpSheet.render(), "tab_arp.png").existsAsFile());

    uitest::ContactSheet modes (palette[1], 3);
    // One shot per chord mode, written as the adapter's mode so the switch and SYNC follow it.
    for (const auto& [mode, label] : { std::make_pair (Mode::arpeggiator, "ARP"), std::make_pair (Mode::timing, "TIME"),
                                       std::make_pair (Mode::syncTiming, "TIME, SYNC") })
    {
        a.chordMode.set (mode, BWWriteFlags::notify);
        modes.add (label, shot());
    }
    EXPECT_TRUE (uitest::writeScreenshot (modes.render(), "tab_time_free_sync.png").existsAsFile());
}
} // namespace chord_editor_arp_test
