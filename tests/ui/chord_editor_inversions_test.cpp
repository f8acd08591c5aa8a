/*
 * Drives the voices tab, BWInversionsEditor, against a real model built by uitest::ModelFixture,
 * calling the tab's handlers directly in place of real clicks. Each test starts from four
 * five-voice robot chords at steps 0, 8, 16 and 24, with the dice set to Major9. The tests check
 * which model value each control writes, which masks show, how the inversion box reads and writes,
 * and how many undo history entries each edit adds. Edits made while robot chord 1 plays must go
 * to that chord and leave the dice alone.
 */
#include "ChordEditorChords.h"
#include "UiHarness.h"

#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWInversionsEditor.h"
#include "ui/kit/BWPalette.h"

#include <gtest/gtest.h>

#include <memory>

namespace chord_editor_inversions_test
{

// The voices tab on the real model: which model index each control writes, what the masks
// cover, the inversion box, and how many undo steps each edit takes.

namespace
{
using uitest::chordTypeIndex;

// Each robot chord is the harness's five-voice chord starting at the given step.
BWChord robotChord (int firstStep)
{
    return uitest::fiveVoiceRobotChord (firstStep);
}

// Builds a fresh model and tab for each test. The tab is made after the model is set, so it starts
// from the robot chords and chord type written in SetUp.
struct InversionsTabTest : ::testing::Test
{
    uitest::ModelFixture model;
    BWManager& m = model.manager();
    std::unique_ptr<BWInversionsEditor> tab;

    void SetUp() override
    {
        BWChordList robots;
        for (int i = 0; i < 4; ++i)
            robots.push_back (robotChord (i * 8));
        m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);
        m.dice.adapter.chord.set (chordTypeIndex ("Major9"), BWWriteFlags::notify);
        tab = std::make_unique<BWInversionsEditor> (m.dice);
        tab->setSize (322, 252);
    }

    // Number of undo history entries; tests compare it before and after an edit to count the steps
    // that edit added.
    std::size_t entries() const { return m.undoManager.getNumHistoryEntries(); }

    // Flips a toggling button as a click would, then reports the click.
    void click (juce::Button& button)
    {
        // buttonClicked is called directly, without Button's own click handling. A toggling
        // button's state is therefore flipped here first, so the handler reads the new state.
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
        tab->buttonClicked (&button);
    }

    void playRobotChordOne()
    {
        // Silent writes set the play position without notifying; setSourceActive then switches the
        // adapter to the playing chord. Step 9 falls inside robot chord 1, which starts at step 8,
        // and the playing copy is that same chord.
        m.renderer.sequencerRunning.set (true, BWWriteFlags::silent);
        m.renderer.currentStep.set (9, BWWriteFlags::silent);
        m.renderer.playingChord.set ({ true, robotChord (8) }, BWWriteFlags::silent);
        m.dice.adapter.setSourceActive (BWChordConfigurationAdapter::playingSource, true);
    }
};
} // namespace

//==============================================================================
TEST_F (InversionsTabTest, EachRowWritesTheVoiceItShowsAndModelChangesOnlyShow)
{
    auto& a = m.dice.adapter;
    for (int k = 0; k < 5; ++k)
    {
        // Rows run top to bottom from the highest voice: row k writes voice index 4 − k.
        const auto v = (std::size_t) (4 - k);
        SCOPED_TRACE (k);
        const auto before = a.inversions.get();

        click (*tab->voiceToggles[(std::size_t) k]);
        EXPECT_EQ (a.inversions.get()[v].enabled, ! before[v].enabled);
        for (std::size_t other = 0; other < 5; ++other)
        {
            if (other != v)
            {
                EXPECT_EQ (a.inversions.get()[other], before[other]);
            }
        }

        click (*tab->voiceLockButtons[(std::size_t) k]);
        EXPECT_TRUE (a.locks.get()[v]);

        // Octave segment j writes j - 1; the enabled flags stay.
        const auto enabled = a.inversions.get();
        // The order 2, 0, 1 ends on the middle segment, octave 0, and makes each write differ from
        // the one before it.
        for (int j : { 2, 0, 1 })
        {
            tab->octaveButtons[(std::size_t) k]->setSelectedIndex (j);
            tab->multiButtonChanged (tab->octaveButtons[(std::size_t) k].get(), j);
            EXPECT_EQ (a.inversions.get()[v].octave, j - 1);
            for (std::size_t i = 0; i < 5; ++i)
                EXPECT_EQ (a.inversions.get()[i].enabled, enabled[i].enabled);
        }
    }

    // A model change reaches every control and writes nothing back.
    BWVoiceInversions shown {};
    BWVoiceFlags locks {};
    for (std::size_t v = 0; v < 5; ++v)
    {
        // Even voices are on and odd voices off; octaves cycle −1, 0, 1 by voice; only voice 1 is
        // locked.
        shown[v] = { v % 2 == 0, (int) v % 3 - 1 };
        locks[v] = v == 1;
    }
    const auto before = entries();
    a.inversions.set (shown, BWWriteFlags::notify);
    a.locks.set (locks, BWWriteFlags::notify);
    // Delivers pending messages, so any update the tab posts asynchronously has arrived before its
    // controls are read.
    uitest::flushMessages();
    for (std::size_t v = 0; v < 5; ++v)
    {
        const auto k = 4 - v;
        EXPECT_EQ (tab->voiceToggles[k]->getToggleState(), shown[v].enabled);
        // Octaves −1, 0 and 1 show as segments 0, 1 and 2.
        EXPECT_EQ (tab->octaveButtons[k]->getSelectedIndex(), shown[v].octave + 1);
        EXPECT_EQ (tab->voiceLockButtons[k]->getToggleState(), locks[v]);
        EXPECT_EQ (tab->voiceMasks[k]->isVisible(), ! shown[v].enabled) << "the lock and octave of a voice off";
    }
    EXPECT_EQ (a.inversions.get(), shown);
    // Showing a model change must add no undo step.
    EXPECT_EQ (entries(), before);
}

TEST_F (InversionsTabTest, RowMasksFollowTheChordType)
{
    struct Case { const char* chordType; std::array<bool, 5> masked; }; // masked[k]: voice 5 - k
    // Row masks cover the voices a chord type lacks: Minor Scale masks the top two rows, Major6
    // the top row, and Major9 none.
    const Case cases[] = {
        { "Minor Scale", { true, true, false, false, false } },
        { "Major6", { true, false, false, false, false } },
        { "Major9", { false, false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        m.dice.adapter.chord.set (chordTypeIndex (c.chordType), BWWriteFlags::notify);
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ (tab->rowMasks[k]->isVisible(), c.masked[k]) << c.chordType << " row " << k;
    }
}

TEST_F (InversionsTabTest, OneStepPerClickAndNoneForWhatChangesNothing)
{
    const struct
    {
        const char* what;
        juce::Button* button;
    } buttons[] = {
        { "voice toggle", tab->voiceToggles[2].get() }, { "voice lock", tab->voiceLockButtons[0].get() },
        { "INVERT", &tab->invertButton },               { "Trigger", &tab->inversionTriggerButton },
        { "dice", tab->diceButton.get() },              { "lock", tab->lockButton.get() },
    };
    // Each listed button, clicked once, adds exactly one undo step; dice and lock come from the
    // shared frame.
    for (const auto& b : buttons)
    {
        const auto before = entries();
        click (*b.button);
        EXPECT_EQ (entries(), before + 1) << b.what;
    }

    // Reset brings the octaves back, lock or not: one step.
    auto voices = m.dice.inversions.get();
    // Moves voice 2 off octave 0, so the reset has something to change.
    voices[2].octave = 1;
    m.dice.inversions.set (voices, BWWriteFlags::notify);
    auto before = entries();
    click (*tab->resetButton);
    EXPECT_EQ (entries(), before + 1);

    // The lit octave segment clicked again changes nothing and records nothing.
    before = entries();
    // Reports the segment that is already selected.
    tab->multiButtonChanged (tab->octaveButtons[0].get(), tab->octaveButtons[0]->getSelectedIndex());
    EXPECT_EQ (entries(), before);
}

TEST_F (InversionsTabTest, TheInversionBoxChoosesAndTheAllowedSetIsTheDices)
{
    auto& box = tab->inversionBox;
    // Index 4 reads "0", 0 reads "-4" and 8 reads "4": the shown inversion is the index less 4.
    const std::pair<int, const char*> choices[] = { { 4, "0" }, { 0, "-4" }, { 8, "4" } };
    const auto before = entries();
    for (const auto& [index, text] : choices)
    {
        // Sets the selection, then calls the handler as the box would on a pick.
        box.selectedIndex = index;
        tab->checkableSelectionChanged (&box);
        EXPECT_EQ (m.dice.adapter.chordInversion.get(), index);
        EXPECT_EQ (box.getItem (index)->text, text);
    }
    EXPECT_EQ (entries(), before) << "the choice records no step";

    // A row toggle is one step on the set; a double click complements it after its toggles.
    m.dice.chordInversionsTriggered.set (BWInversionSet().set(), BWWriteFlags::notify);
    box.getItem (3)->checked = false;
    tab->checkableItemChanged (&box, 3);
    box.getItem (3)->checked = true;
    tab->checkableItemChanged (&box, 3);
    tab->checkableItemDoubleClicked (&box);
    EXPECT_EQ (entries(), before + 3);
    EXPECT_TRUE (m.dice.chordInversionsTriggered.get().none());
    // One undo reverses only the complement, which brings back the full set.
    m.undoManager.undo();
    EXPECT_TRUE (m.dice.chordInversionsTriggered.get().all());
}

TEST_F (InversionsTabTest, InvertOffCoversTheBoxAndTheTriggerShowsOnlyWithIt)
{
    auto& a = m.dice.adapter;
    // INVERT starts off here, so the mask covers the box.
    EXPECT_TRUE (tab->invertMask->isVisible());
    a.chordInversionTrigger.set (true, BWWriteFlags::notify);
    // The Trigger flag is on in the model, yet the button stays unlit while INVERT is off; the
    // glow still reflects the flag.
    EXPECT_FALSE (tab->inversionTriggerButton.getToggleState());
    EXPECT_EQ (tab->inversionTriggerButton.getComponentEffect(), &tab->titleGlow) << "glows while its flag is on";

    // triggerClick delivers the click asynchronously, hence the flush before the model is read.
    tab->invertButton.triggerClick();
    uitest::flushMessages();
    EXPECT_TRUE (a.invertChord.get());
    EXPECT_FALSE (tab->invertMask->isVisible());
    EXPECT_TRUE (tab->inversionTriggerButton.getToggleState());

    a.chordInversionTrigger.set (false, BWWriteFlags::notify);
    EXPECT_EQ (tab->inversionTriggerButton.getComponentEffect(), nullptr);

    // The mask lies over the box and the Trigger, so they take no clicks while it shows.
    a.invertChord.set (false, BWWriteFlags::notify);
    // getComponentAt finds children only in a visible component, so the tab is made visible for
    // the hit test.
    tab->setVisible (true);
    for (auto* covered : std::initializer_list<juce::Component*> { &tab->inversionBox, &tab->inversionTriggerButton })
        EXPECT_EQ (tab->getComponentAt (covered->getBounds().getCentre()), tab->invertMask.get());
}

TEST_F (InversionsTabTest, EditsWhileTheSequencePlaysGoToThePlayingRobotChord)
{
    // Robot chord 1's voices and inversion switch, as one comparable value.
    const auto robotVoices = [this] {
        const auto list = m.sequencer.robotChordsState.get();
        const auto& c = list[1];
        // invertChord comes first, then enabled and octave for each voice, all as ints.
        std::vector<int> v { c.invertChord };
        for (const auto& voice : c.inversions)
            v.insert (v.end(), { voice.enabled, voice.octave });
        return v;
    };
    const struct
    {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        { "voice toggle", [this] { click (*tab->voiceToggles[4]); } },
        { "octave", [this] {
              tab->octaveButtons[3]->setSelectedIndex (2);
              tab->multiButtonChanged (tab->octaveButtons[3].get(), 2);
          } },
        { "INVERT", [this] { click (tab->invertButton); } },
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.what);
        // Each row starts from cleared sources and then plays robot chord 1 again, so edits from
        // earlier rows leave no selection behind.
        m.dice.adapter.clearSources();
        playRobotChordOne();
        const auto dice = m.dice.inversions.get();
        const auto before = entries();
        const auto voices = robotVoices();
        e.edit();
        // The edit moves the adapter's selector to the selected-source kind.
        EXPECT_EQ (m.dice.adapter.selector.get().kind, BWChordConfigurationAdapter::selectedSource);
        EXPECT_NE (robotVoices(), voices);
        EXPECT_EQ (m.dice.inversions.get(), dice) << "the dice stay";
        EXPECT_EQ (entries(), before + 1);
    }

    // In a gap (no robot chord under the play position) nothing is recorded.
    m.dice.adapter.clearSources();
    auto robots = m.sequencer.robotChordsState.get();
    // Removing robot chord 1 leaves chords at steps 0, 16 and 24, so no stored chord covers step 9
    // while the playing copy still sounds.
    robots.erase (robots.begin() + 1);
    m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);
    for (const auto& e : edits)
    {
        playRobotChordOne();
        const auto before = entries();
        e.edit();
        EXPECT_EQ (entries(), before) << e.what;
    }

    // The flags go to the dice.
    m.dice.adapter.clearSources();
    playRobotChordOne();
    // The lock is a flag of the dice, so it lands there even while a robot chord plays.
    click (*tab->lockButton);
    EXPECT_TRUE (m.dice.inversionsLock.get());
}

// Following the playing chord shows the stored chord's inversion in the box; the pick made
// before that must still be the one stored.
TEST_F (InversionsTabTest, AnInversionPickedWhileTheSequencePlaysLandsOnTheStoredChord)
{
    const struct
    {
        const char* what;
        int stored, playing, pick;
    } cases[] = {
        { "the stored chord edited since it started", 2, 4, 6 },
        { "a human chord sounding over it", 4, 7, 7 },
        { "back to what the playing copy holds", 1, 4, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        m.dice.adapter.clearSources();
        auto robots = m.sequencer.robotChordsState.get();
        robots[1].chordInversion = (std::uint8_t) c.stored;
        m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);
        playRobotChordOne();
        auto playing = robotChord (8);
        playing.chordInversion = (std::uint8_t) c.playing;
        m.renderer.playingChord.set ({ true, playing }, BWWriteFlags::notify);
        // The box follows the playing copy first; ASSERT ends the row if it does not.
        ASSERT_EQ (m.dice.adapter.chordInversion.get(), c.playing);

        tab->inversionBox.selectedIndex = c.pick;
        tab->checkableSelectionChanged (&tab->inversionBox);
        EXPECT_EQ (m.sequencer.robotChordsState.get()[1].chordInversion, c.pick);
        EXPECT_EQ (tab->inversionBox.selectedIndex, c.pick);
        // 4 is the dice's inversion as the fixture leaves it, which the box reads as "0".
        EXPECT_EQ (m.dice.chordInversion.get(), 4) << "the dice stay";
    }
}

TEST_F (InversionsTabTest, InfinityOffHandsTheGlobalsToTheRobotChordsThatFollowThem)
{
    // Voice 0's dice octave becomes 1 while infinity is on, and robot chord 1 is locked.
    auto inversions = m.dice.inversions.get();
    inversions[0].octave = 1;
    m.dice.inversions.set (inversions, BWWriteFlags::notify);
    m.dice.inversionsInfinity.set (true, BWWriteFlags::notify);
    auto robots = m.sequencer.robotChordsState.get();
    robots[1].lock = 1;
    m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);

    const auto before = entries();
    // Turning infinity off copies the dice voices into each robot chord that is not locked, in one
    // undo step.
    click (*tab->infinityButton);
    EXPECT_FALSE (m.dice.inversionsInfinity.get());
    EXPECT_EQ (m.sequencer.robotChordsState.get()[0].inversions[0].octave, 1);
    EXPECT_EQ (m.sequencer.robotChordsState.get()[1].inversions[0].octave, 0) << "locked";
    EXPECT_EQ (entries(), before + 1);
    // One undo restores both the flag and the copied octave.
    m.undoManager.undo();
    EXPECT_TRUE (m.dice.inversionsInfinity.get());
    EXPECT_EQ (m.sequencer.robotChordsState.get()[0].inversions[0].octave, 0);
}

// The lit Trigger lies over the inversion box's left end: only its icon may show there, or
// the chosen inversion is hidden behind a filled square.
TEST_F (InversionsTabTest, TheLitTriggerLeavesTheChosenInversionReadable)
{
    auto& a = m.dice.adapter;
    // Inversion 6 with INVERT on, at the size used for screenshots, so the box holds a chosen
    // value under the Trigger.
    a.chordInversion.set (6, BWWriteFlags::notify);
    a.invertChord.set (true, BWWriteFlags::notify);
    tab->setSize (330, 192);
    for (const bool trigger : { false, true })
    {
        a.chordInversionTrigger.set (trigger, BWWriteFlags::notify);
        ASSERT_EQ (tab->inversionTriggerButton.getToggleState(), trigger);
        const auto image = uitest::snapshot (*tab);
        const auto t = tab->inversionTriggerButton.getBounds();
        // Beside the icon, at the button's left and right ends: the header pill.
        EXPECT_TRUE (uitest::pixelIs (image, t.getX() + 2, t.getCentreY(), palette[5], 6)) << trigger;
        EXPECT_TRUE (uitest::pixelIs (image, t.getRight() - 2, t.getY() + 3, palette[5], 6)) << trigger;
        // Palette 32 must still appear somewhere in the box's bounds.
        EXPECT_TRUE (uitest::regionContains (image, tab->inversionBox.getBounds(), palette[32], 24)) << trigger;
    }
}

TEST_F (InversionsTabTest, LayoutAndLooks)
{
    // The grid's area; its own rounding may put a cell's edge one pixel further.
    const juce::Rectangle<int> grid (64, 3, 232, 233);
    EXPECT_TRUE (grid.contains (tab->headerArea.toNearestInt()));
    for (std::size_t k = 0; k < 5; ++k)
    {
        for (auto* c : std::initializer_list<juce::Component*> { tab->voiceToggles[k].get(), tab->voiceLockButtons[k].get(),
                                                                 tab->octaveButtons[k].get() })
            EXPECT_TRUE (grid.contains (c->getBounds())) << k << " " << c->getBounds().toString();
        const auto lock = tab->voiceLockButtons[k]->getBounds();
        // Each voice mask spans from the lock button to the right end of the octave buttons, one
        // pixel larger on every side. The row mask spans the same way from the toggle.
        EXPECT_EQ (tab->voiceMasks[k]->getBounds(), lock.withRight (tab->octaveButtons[k]->getRight()).expanded (1));
        const auto toggle = tab->voiceToggles[k]->getBounds();
        EXPECT_EQ (tab->rowMasks[k]->getBounds(), toggle.withRight (tab->octaveButtons[k]->getRight()).expanded (1));
    }

    // The toggle: track palette 6, knob palette 25 at the right when on, palette 0 at the left when off.
    juce::ToggleButton toggle ("1");
    toggle.setLookAndFeel (&tab->toggleLAF);
    toggle.setSize (60, 20);
    for (const bool on : { true, false })
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = uitest::snapshot (toggle);
        // At 60 by 20, the knob is sampled 10 px in from the end it sits at, and the track at y 3
        // near the opposite end.
        const int knobX = on ? 60 - 10 : 10;
        EXPECT_TRUE (uitest::coloursClose (image.getPixelAt (knobX, 10), palette[on ? 25 : 0], 12)) << on;
        EXPECT_TRUE (uitest::coloursClose (image.getPixelAt (on ? 6 : 54, 3), palette[6], 12)) << on;
    }
    toggle.setLookAndFeel (nullptr);

    // The header button's text: palette 32 on, palette 30 off.
    BWChordEditorHeaderButton header;
    header.setButtonText ("INVERT");
    header.setSize (120, 30);
    for (const bool on : { true, false })
    {
        header.setToggleState (on, juce::dontSendNotification);
        // regionContains searches the whole button with tolerance 10.
        EXPECT_TRUE (uitest::regionContains (uitest::snapshot (header), header.getLocalBounds(), palette[on ? 32 : 30], 10)) << on;
    }
}

TEST_F (InversionsTabTest, Screenshots)
{
    auto& a = m.dice.adapter;
    BWVoiceInversions voices {};
    for (std::size_t v = 0; v < 5; ++v)
        voices[v] = { v != 1, (int) v % 3 - 1 }; // voice 2 off; octaves -12, 0, +12
    a.inversions.set (voices, BWWriteFlags::notify);
    // Voices 0 and 3 are locked.
    a.locks.set ({ true, false, false, true, false }, BWWriteFlags::notify);
    a.chordInversion.set (2, BWWriteFlags::notify);
    a.chordInversionTrigger.set (true, BWWriteFlags::notify);

    uitest::ContactSheet sheet (palette[1], 3);
    const std::tuple<const char*, bool, const char*> shots[] = {
        { "Minor Scale", false, "three notes, INVERT off" },
        { "Major6", true, "four notes, INVERT on" },
        { "Major9", true, "five notes" },
    };
    for (const auto& [type, invert, label] : shots)
    {
        a.chord.set (chordTypeIndex (type), BWWriteFlags::notify);
        a.invertChord.set (invert, BWWriteFlags::notify);
        tab->setSize (330, 192);
        // Paints palette 1 behind the tab, so each snapshot has an opaque background.
        struct Fill : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (palette[1]); }
        } fill;
        fill.setSize (tab->getWidth(), tab->getHeight());
        fill.addAndMakeVisible (*tab);
        sheet.add (label, uitest::snapshot (fill));
        // Takes the tab back out before fill goes out of scope at the end of the iteration, so the
        // fixture's tab never stays attached to a destroyed parent.
        fill.removeChildComponent (tab.get());
    }
    // The three snapshots are written to tab_voices.png.
    EXPECT_TRUE (uitest::writeScreenshot (sheet.render(), "tab_voices.png").existsAsFile());
}
} // namespace chord_editor_inversions_test
