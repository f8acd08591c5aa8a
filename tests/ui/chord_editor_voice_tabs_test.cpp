/*
 * Tests the velocity, timing and synchronised-timing tabs against a model fixture, and the pure
 * conversions between stored voice ranges and range-slider thumbs. Before each test, the fixture
 * seeds four robot chords, enables every voice and selects Major9. Its helpers build a tab of a
 * chosen kind at its editor size and pick that kind's stored range and per-voice values. Tests
 * move sliders with a direct mouse or call the tab's listener methods themselves, then compare
 * stored values and the undo history count before and after. Many then undo to confirm the earlier
 * state returns.
 */
#include "ChordEditorChords.h"
#include "UiHarness.h"

#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/chord_editor/BWVoiceValueTabs.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWMainView.h"

#include <gtest/gtest.h>

#include <memory>

namespace chord_editor_voice_tabs_test
{

// The velocity, timing and synchronised-timing tabs on the real model: what the voice
// sliders, the range and the frame's buttons store, and in how many undo steps.

namespace
{
using R = juce::Rectangle<int>;
using namespace BWVoiceRangeConversion;

using uitest::chordTypeIndex;

// SetUp passes steps 0, 8, 16 and 24, so robots[1] is the chord built from step 8, the same chord
// playRobotChordOne marks as playing.
BWChord robotChord (int firstStep)
{
    return uitest::fiveVoiceRobotChord (firstStep);
}

// Selects the tab kind; rangeOf and valuesOf map it to the matching stored values.
enum class Which
{
    velocity,
    timing,
    sync
};

// Each enumerator builds its own editor class on the fixture's dice; the trailing return only
// covers a value outside the three enumerators.
std::unique_ptr<BWVoiceValueTab> makeTab (Which which, BWDice& dice)
{
    switch (which)
    {
        case Which::velocity: return std::make_unique<BWVelocityEditor> (dice);
        case Which::timing: return std::make_unique<BWTimingEditor> (dice);
        case Which::sync: return std::make_unique<BWSyncTimingEditor> (dice);
    }
    return nullptr;
}

// Fixture over the real model, where every check reads the manager's stored values and undo
// history.
struct VoiceTabsTest : ::testing::Test
{
    uitest::ModelFixture model;
    // A reference into the fixture's manager, declared after model so model is constructed first.
    BWManager& m = model.manager();

    // Each write uses notify so listeners, tabs included, see the seeded state as a real edit
    // would leave it.
    void SetUp() override
    {
        BWChordList robots;
        for (int i = 0; i < 4; ++i)
            robots.push_back (robotChord (i * 8));
        m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);
        // Every voice sounds: nothing is masked unless a test says so.
        auto inversions = m.dice.adapter.inversions.get();
        for (auto& voice : inversions)
            voice.enabled = true;
        m.dice.adapter.inversions.set (inversions, BWWriteFlags::notify);
        // Major9 masks no voice (see the LayoutAndMasks cases), so every voice row starts usable.
        m.dice.adapter.chord.set (chordTypeIndex ("Major9"), BWWriteFlags::notify);
    }

    // Velocity tabs are 322 by 252 and the other two 348 by 192; LayoutAndMasks derives its
    // expected bounds from the 322 by 252 size.
    std::unique_ptr<BWVoiceValueTab> open (Which which)
    {
        auto tab = makeTab (which, m.dice);
        tab->setSize (which == Which::velocity ? 322 : 348, which == Which::velocity ? 252 : 192);
        return tab;
    }

    // Tests take this count before an action and compare it afterwards to count the undo steps the
    // action added.
    std::size_t entries() const { return m.undoManager.getNumHistoryEntries(); }

    // The tab's range value for the given kind, kept in the dice with the undo manager, so range
    // edits can be undone in the tests.
    BWValue<juce::Range<int>, BWUndoManager>& rangeOf (Which which)
    {
        return which == Which::velocity ? m.dice.velocityRange : which == Which::timing ? m.dice.timingRange : m.dice.syncTimingRange;
    }
    // The per-voice values the given tab shows, read through the chord configuration adapter.
    BWValue<BWVoiceInts, DummyUndoManager>& valuesOf (Which which)
    {
        auto& a = m.dice.adapter;
        return which == Which::velocity ? a.velocities : which == Which::timing ? a.timings : a.syncTimings;
    }

    // The robot chord 1 under the play position of a running sequence, shown as playing.
    void playRobotChordOne (int step)
    {
        // Written silently so no listener reacts to a half-set playback state; step 9 lies one
        // step into the chord that starts at 8.
        m.renderer.sequencerRunning.set (true, BWWriteFlags::silent);
        m.renderer.currentStep.set (step, BWWriteFlags::silent);
        m.renderer.playingChord.set ({ true, robotChord (8) }, BWWriteFlags::silent);
        // Making the playing source active last lets the adapter pick up the chord set just above.
        m.dice.adapter.setSourceActive (BWChordConfigurationAdapter::playingSource, true);
    }
};

// Presses at fromX at mid height, moves in six equal steps, releases, then flushes the message
// queue so asynchronous updates land before the caller checks.
void drag (juce::Slider& slider, float fromX, float toX)
{
    uitest::DirectMouse mouse (slider);
    const float y = (float) slider.getHeight() / 2.0f;
    mouse.press ({ fromX, y });
    for (int i = 1; i <= 6; ++i)
        mouse.dragTo ({ fromX + (toX - fromX) * (float) i / 6.0f, y });
    mouse.release();
    uitest::flushMessages();
}
} // namespace

//==============================================================================
TEST (VoiceRangeConversion, SyncRangesAndTheirThumbs)
{
    // The 0..128 slider scale maps onto the 0..12 synchronised scale: 0..128 becomes 0..12 and
    // 61..67 becomes 6..7.
    EXPECT_EQ (syncRange ({ 0, 128 }), juce::Range<int> (0, 12));
    EXPECT_EQ (syncRange ({ 61, 67 }), juce::Range<int> (6, 7));

    // Synchronised thumbs run the other way: stored 12..12 sits at the left (0..6) and 0..0 at the
    // right (121..127). In 3..12, the end 12 is the lower thumb at 0 and the start 3 the upper at
    // 95.
    struct Case { juce::Range<int> stored; Thumbs thumbs; };
    const Case cases[] = {
        { { 12, 12 }, { 0, 6 } }, { { 0, 0 }, { 121, 127 } }, { { 3, 12 }, { 0, 95 } }, { { 5, 5 }, { 71, 77 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (syncThumbs (c.stored), c.thumbs) << c.stored.getStart() << ".." << c.stored.getEnd();
}

// A stored end shows one step up, so what a press stores is what it shows; an end of 128 (a
// document or a roll can hold one) stays until its thumb moves.
TEST (VoiceRangeConversion, LinearRangesShowWhatTheyStore)
{
    // 20..100 shows as 20..101, and linearRange takes it back to 20..100. An end of 128 shows as
    // 128 and stores 127 once converted.
    EXPECT_EQ (linearThumbs ({ 20, 100 }), (Thumbs { 20, 101 }));
    EXPECT_EQ (linearThumbs ({ 0, 128 }), (Thumbs { 0, 128 }));
    EXPECT_EQ (linearRange ({ 20, 101 }), juce::Range<int> (20, 100));
    EXPECT_EQ (linearRange ({ 0, 128 }), juce::Range<int> (0, 127));
    // Arguments are the synchronised flag, the thumbs at gesture start, the stored range and the
    // current thumbs. In the second case, the lower thumb moved from 20 to 30 and the unmoved
    // upper thumb keeps the stored end 100.
    EXPECT_EQ (rangeDuringGesture (false, { 0, 128 }, { 0, 128 }, { 0, 128 }), juce::Range<int> (0, 128));
    EXPECT_EQ (rangeDuringGesture (false, { 20, 101 }, { 20, 100 }, { 30, 101 }), juce::Range<int> (30, 100));
    // Here the lower thumb moves from 0 to 10 and the stored 3..12 comes back unchanged.
    EXPECT_EQ (rangeDuringGesture (true, { 0, 95 }, { 3, 12 }, { 10, 95 }), juce::Range<int> (3, 12))
        << "the lower thumb of a synchronised range stands for its end";
}

//==============================================================================
TEST_F (VoiceTabsTest, TouchingARangeAndLettingGoChangesNothing)
{
    // Every synchronised range with 0 <= s <= e <= 12 gives 13 * 14 / 2 = 91 cases. Five linear
    // ranges on each of two tabs add 10.
    struct Case { Which which; juce::Range<int> range; };
    std::vector<Case> cases;
    for (int s = 0; s <= 12; ++s)
        for (int e = s; e <= 12; ++e)
            cases.push_back ({ Which::sync, { s, e } });
    for (const auto which : { Which::velocity, Which::timing })
        for (const auto r : { juce::Range<int> (20, 100), juce::Range<int> (0, 100), juce::Range<int> (0, 127),
                              juce::Range<int> (122, 127), juce::Range<int> (60, 128) })
            cases.push_back ({ which, r });
    ASSERT_EQ (cases.size(), 91u + 10u);

    for (const auto& c : cases)
    {
        auto tab = open (c.which);
        rangeOf (c.which).set (c.range, BWWriteFlags::notify);
        const auto before = entries();
        // A drag start followed by a change with no movement must leave the range as stored,
        // 60..128 included, and add no undo entry.
        tab->rangeDragStarted (tab->rangeSlider.get());
        tab->rangeChanged (tab->rangeSlider.get());
        EXPECT_EQ (rangeOf (c.which).get(), c.range) << c.range.getStart() << ".." << c.range.getEnd();
        EXPECT_EQ (entries(), before);
    }

    // Through the slider: a press that grabs nothing.
    auto tab = open (Which::sync);
    m.dice.syncTimingRange.set ({ 3, 12 }, BWWriteFlags::notify);
    uitest::DirectMouse mouse (*tab->rangeSlider);
    // With 3..12 stored, the synchronised thumbs sit at 0 and 95; this press lands near the right
    // end, past the upper thumb.
    mouse.press ({ (float) tab->rangeSlider->getWidth() - 1.0f, 5.0f });
    mouse.dragTo ({ 10.0f, 5.0f });
    mouse.release();
    EXPECT_EQ (m.dice.syncTimingRange.get(), juce::Range<int> (3, 12));
}

TEST_F (VoiceTabsTest, ARangeDragIsOneStepAndAnUnmovedThumbKeepsItsBound)
{
    struct Case
    {
        Which which;
        juce::Range<int> stored;
        bool lowerThumb;
        int toValue; // where the dragged thumb goes on the 0..128 scale
        juce::Range<int> expected;
    };
    // Dragging the upper velocity thumb to 128 stores 127. Dragging the lower synchronised thumb,
    // which stands for the end, to 20 moves the end from 12 to 11 and leaves the start at 3.
    const Case cases[] = {
        { Which::velocity, { 20, 100 }, true, 30, { 30, 100 } },
        { Which::velocity, { 20, 100 }, false, 128, { 20, 127 } },
        { Which::timing, { 0, 100 }, true, 40, { 40, 100 } },
        { Which::sync, { 3, 12 }, true, 20, { 3, 11 } },
    };
    for (const auto& c : cases)
    {
        auto tab = open (c.which);
        auto& slider = *tab->rangeSlider;
        rangeOf (c.which).set (c.stored, BWWriteFlags::notify);
        const auto before = entries();
        const int W = slider.getWidth(), H = slider.getHeight();
        // Pixel centre of the thumb to grab, from the slider's own thumb values and size.
        const float from = BWRangeSliderGeometry::thumbX (c.lowerThumb ? slider.minValue : slider.maxValue, W, H);
        uitest::DirectMouse mouse (slider);
        mouse.press ({ from, 5.0f });
        // A zero-length drag first, then four equal steps to the target; the whole gesture must
        // still be a single undo entry.
        mouse.dragTo ({ from, 5.0f });
        for (int i = 1; i <= 4; ++i)
            mouse.dragTo ({ from + (BWRangeSliderGeometry::thumbX (c.toValue, W, H) - from) * (float) i / 4.0f, 5.0f });
        mouse.release();
        EXPECT_EQ (rangeOf (c.which).get(), c.expected);
        EXPECT_EQ (entries(), before + 1);
        // Undoing that one entry must restore the stored range exactly.
        m.undoManager.undo();
        EXPECT_EQ (rangeOf (c.which).get(), c.stored);
    }
}

// A click jitters by a pixel: a thumb pressed on its centre and moved one pixel must not jump
// away from the pointer, at the editor sizes musicians use.
TEST_F (VoiceTabsTest, AOnePixelNudgeOfAThumbMovesItsEndByOneAtMost)
{
    const juce::Range<int> stored { 20, 100 };
    for (const auto size : { juce::Point<int> (1024, 768), juce::Point<int> (820, 615) })
    {
        BWChordEditorPanel panel (m);
        // The panel is sized to the chord editor area the main-view layout gives for each window
        // size. At 1024 by 768, the velocity range slider is pinned at 238 by 15.
        const auto area = computeMainViewLayout (size.x, size.y, 0, false).chordEditor;
        panel.setSize (area.getWidth(), area.getHeight());
        auto& slider = *panel.velocityEditor.rangeSlider;
        if (size.x == 1024)
        {
            EXPECT_EQ (slider.getLocalBounds(), R (0, 0, 238, 15));
        }

        for (const bool lowerThumb : { true, false })
            for (const int nudge : { -1, 1 })
            {
                SCOPED_TRACE (juce::String (size.x) + (lowerThumb ? " lower " : " upper ") + juce::String (nudge));
                // Restored before every nudge so each run starts from 20..100.
                m.dice.velocityRange.set (stored, BWWriteFlags::notify);
                const int W = slider.getWidth(), H = slider.getHeight();
                const float centre = BWRangeSliderGeometry::thumbX (lowerThumb ? slider.minValue : slider.maxValue, W, H);
                uitest::DirectMouse mouse (slider);
                mouse.press ({ centre, 0.5f * (float) H });
                // A drag to the press point first, so only the following one-pixel move changes
                // anything.
                mouse.dragTo ({ centre, 0.5f * (float) H });
                mouse.dragTo ({ centre + (float) nudge, 0.5f * (float) H });
                mouse.release();

                const auto range = m.dice.velocityRange.get();
                // The grabbed end may shift by at most 1 and the other end must stay exactly as
                // stored.
                EXPECT_LE (std::abs ((lowerThumb ? range.getStart() : range.getEnd())
                                     - (lowerThumb ? stored.getStart() : stored.getEnd())), 1)
                    << range.getStart() << ".." << range.getEnd();
                EXPECT_EQ (lowerThumb ? range.getEnd() : range.getStart(), lowerThumb ? stored.getEnd() : stored.getStart());
            }
    }
}

TEST_F (VoiceTabsTest, ADoubleClickStoresTheTabsRangeOnce)
{
    // Each tab's reset target: velocity 20..100, timing 0..100, synchronised 0..9.
    const std::pair<Which, juce::Range<int>> cases[] = {
        { Which::velocity, { 20, 100 } }, { Which::timing, { 0, 100 } }, { Which::sync, { 0, 9 } },
    };
    for (const auto& [which, range] : cases)
    {
        auto tab = open (which);
        // The starting range differs from the target, 3..12 for the synchronised tab and 5..50 for
        // the others, so the first reset has something to store.
        rangeOf (which).set (range == juce::Range<int> (0, 9) ? juce::Range<int> (3, 12) : juce::Range<int> (5, 50),
                             BWWriteFlags::notify);
        auto before = entries();
        // Called directly, as a double click would call it. The second call finds the range
        // already at its target and must add no entry.
        tab->rangeReset (tab->rangeSlider.get());
        EXPECT_EQ (rangeOf (which).get(), range);
        EXPECT_EQ (entries(), before + 1);
        before = entries();
        tab->rangeReset (tab->rangeSlider.get());
        EXPECT_EQ (entries(), before) << "already there";
    }
}

//==============================================================================
TEST_F (VoiceTabsTest, OneSliderDragIsOneStepAndSyncSlidersRunTheOtherWay)
{
    for (const auto which : { Which::velocity, Which::sync })
    {
        auto tab = open (which);
        // Row k shows voice 5 - k, so row 4 is voice 1 and its value sits at index 0.
        auto& slider = *tab->voiceSliders[4]; // voice 1
        const auto old = valuesOf (which).get();
        const auto before = entries();
        drag (slider, 10.0f, (float) slider.getWidth() - 2.0f);
        const auto now = valuesOf (which).get();
        // The right end stores 127 on the velocity tab but 0 on the synchronised tab, whose
        // sliders run the other way.
        EXPECT_EQ (now[0], which == Which::sync ? 0 : 127) << "the right end";
        EXPECT_EQ (now[1], old[1]);
        EXPECT_EQ (entries(), before + 1);

        // A press that changes nothing adds nothing.
        drag (slider, (float) slider.getWidth() - 2.0f, (float) slider.getWidth() - 1.0f);
        EXPECT_EQ (entries(), before + 1);

        m.undoManager.undo();
        EXPECT_EQ (valuesOf (which).get(), old);
    }

    auto tab = open (Which::velocity);
    const auto before = entries();
    // A single wheel notch on row 0 (voice 5) counts as one undo step.
    uitest::DirectMouse (*tab->voiceSliders[0]).wheel ({ 20.0f, 5.0f }, 0.5f);
    uitest::flushMessages();
    EXPECT_EQ (entries(), before + 1) << "a wheel notch";
}

TEST_F (VoiceTabsTest, SyncLabelsShowTheStoredNoteLength)
{
    auto tab = open (Which::sync);
    // Stored values for voices 1 to 5. The synchronised sliders show 12 minus the stored value: 7
    // shows as 5, 0 as 12 and 12 as 0.
    m.dice.adapter.syncTimings.set ({ 7, 0, 12, 12, 12 }, BWWriteFlags::notify);
    EXPECT_EQ ((int) tab->voiceSliders[4]->getValue(), 5);  // voice 1: "1/16"
    EXPECT_EQ ((int) tab->voiceSliders[3]->getValue(), 12); // voice 2: "1/1", at the right
    EXPECT_EQ ((int) tab->voiceSliders[2]->getValue(), 0);  // no delay, at the left
    EXPECT_EQ (syncLabelText (7), "1/16");
    EXPECT_EQ (syncLabelText (0), "1/1");
    // Values of 12 or below 0 give an empty label.
    EXPECT_EQ (syncLabelText (12), "");
    EXPECT_EQ (syncLabelText (-3), "");

    // Voice 1's label area must contain palette[41], while voice 3's label area, with its empty
    // label, must not inside its inset fill.
    const auto image = uitest::snapshot (*tab);
    const auto label = syncLabelGeometry (tab->voiceSliders[4]->getBounds(), tab->getWidth());
    EXPECT_TRUE (uitest::regionContains (image, label.fill.toNearestInt(), palette[41], 2));
    const auto none = syncLabelGeometry (tab->voiceSliders[2]->getBounds(), tab->getWidth());
    EXPECT_FALSE (uitest::regionContains (image, none.fill.toNearestInt().reduced (2), palette[41], 2));
}

//==============================================================================
TEST_F (VoiceTabsTest, LayoutAndMasks)
{
    auto tab = open (Which::velocity);
    // At 322 by 252, each row is 0.08 * 252, about 20 px, tall. Row k starts near 83 + 32.8 * k
    // (row 4 near 214) at x near 55, and its mask is one pixel larger all round.
    EXPECT_EQ (tab->rangeSlider->getBounds(), R (65, 47, 233, 20));
    const float H = 252.0f;
    for (std::size_t k = 0; k < 5; ++k)
    {
        const auto s = tab->voiceSliders[k]->getBounds();
        EXPECT_NEAR ((float) s.getHeight(), 0.08f * H, 1.0f);
        EXPECT_NEAR ((float) s.getY(), 0.33f * H + (float) k * 0.13f * H, 1.0f);
        EXPECT_NEAR ((float) s.getX(), 0.17f * 322.0f, 1.0f);
        EXPECT_EQ (tab->voiceMasks[k]->getBounds(), s.expanded (1));
    }

    auto sync = open (Which::sync);
    // On the synchronised tab, every mask reaches the tab's right edge.
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ (sync->voiceMasks[k]->getRight(), sync->getWidth());

    // Masks follow the chord type and the voices switched off.
    struct Case { const char* chordType; int voiceOff; std::array<bool, 5> masked; }; // masked[k]: voice 5 - k
    // Minor Scale masks voices 5 and 4, Major6 masks voice 5, and Major9 masks none. Switching off
    // voice 2 (index 1) masks row 3.
    const Case cases[] = {
        { "Minor Scale", -1, { true, true, false, false, false } },
        { "Major6", -1, { true, false, false, false, false } },
        { "Major9", -1, { false, false, false, false, false } },
        { "Major9", 1, { false, false, false, true, false } }, // voice 2 off
    };
    for (const auto& c : cases)
    {
        auto inversions = m.dice.adapter.inversions.get();
        // A voiceOff of -1 matches no index, so every voice is enabled.
        for (std::size_t v = 0; v < 5; ++v)
            inversions[v].enabled = (int) v != c.voiceOff;
        m.dice.adapter.inversions.set (inversions, BWWriteFlags::notify);
        m.dice.adapter.chord.set (chordTypeIndex (c.chordType), BWWriteFlags::notify);
        for (std::size_t k = 0; k < 5; ++k)
        {
            EXPECT_EQ (tab->voiceMasks[k]->isVisible(), c.masked[k]) << c.chordType << " row " << k;
            EXPECT_EQ (sync->voiceMasks[k]->isVisible(), c.masked[k]) << c.chordType << " row " << k;
        }
    }
}

//==============================================================================
TEST_F (VoiceTabsTest, DiceResetAndLockAreOneStepEach)
{
    for (const auto which : { Which::velocity, Which::timing, Which::sync })
    {
        auto tab = open (which);
        // The reset case first stores 1..5 so the reset has values to change.
        for (auto* button : { static_cast<juce::Button*> (tab->diceButton.get()), static_cast<juce::Button*> (tab->resetButton.get()),
                              static_cast<juce::Button*> (tab->lockButton.get()) })
        {
            if (button == tab->resetButton.get())
                valuesOf (which).set ({ 1, 2, 3, 4, 5 }, BWWriteFlags::notify);
            const auto before = entries();
            // Leaves the toggle state a real click would leave before calling buttonClicked
            // directly: flipped for toggling buttons, off for the rest.
            button->setToggleState (button->getClickingTogglesState() && ! button->getToggleState(), juce::dontSendNotification);
            tab->buttonClicked (button);
            EXPECT_EQ (entries(), before + 1);
        }
    }
}

TEST_F (VoiceTabsTest, InfinityOffHandsTheGlobalsToTheRobotChordsThatFollowThem)
{
    auto tab = open (Which::velocity);
    // Global velocities 90..94 with infinity on; the robot chords keep their own values of 50.
    m.dice.velocities.set ({ 90, 91, 92, 93, 94 }, BWWriteFlags::notify);
    m.dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    auto robots = m.sequencer.robotChordsState.get();
    // Robot chord 1 is locked and robot chord 2 has its own infinity, so neither may take the
    // globals.
    robots[1].lock = 1;
    robots[2].velocitiesInfinity = 1;
    m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);
    ASSERT_TRUE (tab->infinityButton->getToggleState());

    // On copies nothing.
    const auto before = entries();
    tab->infinityButton->setToggleState (false, juce::dontSendNotification);
    tab->buttonClicked (tab->infinityButton.get());
    EXPECT_FALSE (m.dice.velocitiesInfinity.get());
    const auto after = m.sequencer.robotChordsState.get();
    // Only robot chord 0 takes the global 90, and the whole change is one undo step.
    EXPECT_EQ (after[0].velocities[0], 90);
    EXPECT_EQ (after[1].velocities[0], 50) << "locked";
    EXPECT_EQ (after[2].velocities[0], 50) << "its own infinity";
    EXPECT_EQ (entries(), before + 1);

    // Undoing that step restores infinity on the dice and robot chord 0's own 50.
    m.undoManager.undo();
    EXPECT_TRUE (m.dice.velocitiesInfinity.get());
    EXPECT_EQ (m.sequencer.robotChordsState.get()[0].velocities[0], 50);

    // Turning infinity on copies nothing into the robot chords.
    m.dice.velocitiesInfinity.set (false, BWWriteFlags::notify);
    tab->infinityButton->setToggleState (true, juce::dontSendNotification);
    tab->buttonClicked (tab->infinityButton.get());
    EXPECT_TRUE (m.dice.velocitiesInfinity.get());
    EXPECT_EQ (m.sequencer.robotChordsState.get()[0].velocities[0], 50);
}

TEST_F (VoiceTabsTest, ADragWhileTheSequencePlaysEditsThePlayingRobotChord)
{
    auto tab = open (Which::velocity);
    auto& slider = *tab->voiceSliders[4];

    // With the sequence at step 9, the drag writes into robots[1] and the selector switches to the
    // selected source, while the dice velocity stays 100.
    playRobotChordOne (9);
    auto before = entries();
    drag (slider, 10.0f, (float) slider.getWidth() - 2.0f);
    EXPECT_EQ (m.dice.adapter.selector.get().kind, BWChordConfigurationAdapter::selectedSource);
    EXPECT_EQ (m.sequencer.robotChordsState.get()[1].velocities[0], 127);
    EXPECT_EQ (m.dice.velocities.get()[0], 100) << "the dice stay";
    EXPECT_EQ (entries(), before + 1);

    // In a gap nothing is recorded.
    m.dice.adapter.clearSources();
    auto robots = m.sequencer.robotChordsState.get();
    robots.erase (robots.begin() + 1);
    m.sequencer.robotChordsState.set (robots, BWWriteFlags::notify);
    playRobotChordOne (9);
    before = entries();
    drag (slider, (float) slider.getWidth() - 2.0f, 10.0f);
    EXPECT_EQ (entries(), before);
    // The dice velocity must also stay at 100.
    EXPECT_EQ (m.dice.velocities.get()[0], 100);
}

TEST_F (VoiceTabsTest, Screenshots)
{
    // Minor Scale masks voices 5 and 4 in the pictures, and each tab has distinct values to draw.
    m.dice.adapter.chord.set (chordTypeIndex ("Minor Scale"), BWWriteFlags::notify);
    m.dice.adapter.velocities.set ({ 20, 50, 80, 110, 127 }, BWWriteFlags::notify);
    m.dice.adapter.timings.set ({ 0, 30, 60, 90, 127 }, BWWriteFlags::notify);
    m.dice.adapter.syncTimings.set ({ 12, 0, 7, 3, 9 }, BWWriteFlags::notify);
    const std::pair<Which, const char*> shots[] = {
        { Which::velocity, "tab_velocity.png" }, { Which::timing, "tab_timing.png" }, { Which::sync, "tab_sync_timing.png" },
    };
    for (const auto& [which, name] : shots)
    {
        auto tab = open (which);
        // A backdrop filled with palette[1] so parts the tab leaves unpainted show a known colour.
        struct Fill : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (palette[1]); }
        } fill;
        fill.setSize (tab->getWidth(), tab->getHeight());
        fill.addAndMakeVisible (*tab);
        EXPECT_TRUE (uitest::writeScreenshot (uitest::snapshot (fill), name).existsAsFile());
        // The tab is detached before the iteration ends, so fill is no longer its parent when
        // either is destroyed.
        fill.removeChildComponent (tab.get());
    }
}
} // namespace chord_editor_voice_tabs_test
