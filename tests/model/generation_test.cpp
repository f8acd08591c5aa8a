/*
 * Exercises the rhythmic-preset and note-progression generators through a whole processor. Each
 * test writes sequencer and dice state, runs BWChordListGenerator::applyRhythmicPreset or
 * dice.applyNoteProgression, and reads the robot chord list back. Helpers reduce a list to (first
 * step, length) pairs and build chords, built-in and in-memory user presets and note progressions.
 * SignalCounter counts the dice's onsetsChanged and chordsChanged notifications, so a test can
 * tell whether an apply counted as a new layout or only as a chord change. A seeded threadRandom
 * makes the random cases repeatable, while undo history counts and an allocation counter check
 * undo grouping and allocation-free audio-thread applies.
 */
#include "TestSupport.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "engine/BWThreadRandom.h"
#include "model/BWChordListGenerator.h"
#include "plugin/BWProcessor.h"

namespace generation_test
{

namespace
{
using Layout = std::vector<std::pair<int, int>>; // (first step, length) per chord

// Keeps only the position of each chord, so two lists compare equal when they lie on the same
// steps whatever their notes or locks; an empty list gives an empty layout.
Layout layoutOf (const BWChordList& list)
{
    Layout layout;
    for (const auto& c : list)
        layout.emplace_back (c.firstStep, c.steps);
    return layout;
}

// Every other field keeps its BWChord default, so tests set notes or velocities on the result when
// those matter.
BWChord chordAt (int first, int length, bool locked = false)
{
    BWChord c;
    c.firstStep = (std::uint8_t) first;
    c.steps = (std::uint8_t) length;
    c.lock = locked ? 1 : 0;
    return c;
}

// Indexes builtInRhythmicPresets directly, so number must be a valid built-in index.
BWRhythmicPresetView builtIn (int number)
{
    BWRhythmicPresetView view;
    view.assign (number, builtInRhythmicPresets[(std::size_t) number]);
    return view;
}

// A user preset (number 18) held only in memory.
BWRhythmicPresetView userPreset (int stepsCount, const std::vector<BWRhythmicPreset::Step>& steps)
{
    BWRhythmicPreset preset;
    preset.name = "mine";
    preset.stepsCount = (std::uint8_t) stepsCount;
    for (auto s : steps)
        preset.steps.insert (s);

    BWRhythmicPresetView view;
    // Numbered right after the built-ins, the number the first user preset in the store takes.
    view.assign (numBuiltInRhythmicPresets, preset);
    return view;
}

// Bound in the constructor, so only notifications sent after construction are counted; tests
// create a fresh counter just before the call they measure.
struct SignalCounter : BWListener
{
    explicit SignalCounter (BWDice& dice)
    {
        bind (dice.onsetsChanged, [this] { ++onsets; });
        bind (dice.chordsChanged, [this] { ++chords; });
    }

    int onsets = 0;
    int chords = 0;
};

// notes sets one bit per listed value, while progression keeps the order in which successive
// chords take them.
BWNoteProgression progressionOf (std::initializer_list<int> notes, std::initializer_list<int> order)
{
    BWNoteProgression p;
    for (int n : notes)
        p.notes.set ((std::size_t) n);
    for (int n : order)
        p.progression.push_back (n);
    return p;
}

using testsupport::ScopedDataHome;

class GenerationTest : public ::testing::Test
{
protected:
    // The step count is written with notification before the apply, so the preset is scaled to
    // that length; undoable is passed straight through.
    void apply (const BWRhythmicPresetView& preset, int steps, bool undoable = true)
    {
        sequencer.steps.set (steps, BWWriteFlags::notify);
        BWChordListGenerator::applyRhythmicPreset (manager, preset, undoable);
    }

    void setRobot (const BWChordList& list) { sequencer.robotChordsState.set (list, BWWriteFlags::notify); }
    BWChordList robot() const { return sequencer.robotChordsState.get(); }

    // Declared before processor so it is constructed first and destroyed last, because members
    // follow declaration order.
    ScopedDataHome home;
    BWProcessor processor;
    BWManager& manager = processor.manager;
    BWSequencerState& sequencer = manager.sequencer;
    BWDice& dice = manager.dice;
};
} // namespace

//==============================================================================
TEST_F (GenerationTest, BuiltInPresetsScaleToTheSequenceLength)
{
    struct Case
    {
        int preset;
        int steps;
        Layout expected;
    };

    // POP #2 at 16 steps is exactly half of its 32-step layout, (4, 10) becoming (2, 5) and (30,
    // 2) becoming (15, 1); STRAIGHT 3 at 32 gives two 8-step chords and a 16-step last one.
    const std::vector<Case> cases {
        { 8, 32, { { 0, 4 }, { 4, 10 }, { 14, 6 }, { 20, 10 }, { 30, 2 } } },                 // POP #2
        { 8, 16, { { 0, 2 }, { 2, 5 }, { 7, 3 }, { 10, 5 }, { 15, 1 } } },                    // POP #2
        { 4, 8, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 } } }, // STRAIGHT 16
        { 2, 32, { { 0, 8 }, { 8, 8 }, { 16, 16 } } },                                        // STRAIGHT 3
        { 3, 4, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 } } },                                 // STRAIGHT 4, same length
    };

    for (const auto& c : cases)
    {
        apply (builtIn (c.preset), c.steps);
        EXPECT_EQ (layoutOf (robot()), c.expected) << builtInRhythmicPresets[(std::size_t) c.preset].name << " at " << c.steps;
    }
}

TEST_F (GenerationTest, CollisionsPushOnsetsOnAndOnlyTheFirstStepsBecomeChords)
{
    // Seeding first makes any random draw inside buildOnsets repeatable.
    threadRandom().setSeed (1);
    const auto onsets = BWChordListGenerator::buildOnsets (builtIn (4), 8, 4, threadRandom());

    std::vector<int> firsts;
    for (int i = 0; i < onsets.size; ++i)
        firsts.push_back (onsets.items[(std::size_t) i].first);

    // Nine consecutive firsts: each onset that would land on a taken step ends up one step past
    // its predecessor.
    EXPECT_EQ (firsts, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST_F (GenerationTest, RandomPresetPlacesTheChordsCountOnDistinctSteps)
{
    // Forty seeds check the rules over many random placements rather than one fixed result.
    for (int seed = 1; seed <= 40; ++seed)
    {
        threadRandom().setSeed (seed);
        sequencer.chordsCount.set (4, BWWriteFlags::notify);
        apply (builtIn (0), 32);

        const auto list = robot();
        ASSERT_EQ (list.size(), 4u);
        EXPECT_EQ (list[0].firstStep, 0);

        std::set<int> starts;
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            starts.insert (list[i].firstStep);
            // Each chord must end exactly where the next one starts, and the last at 32, so the
            // list covers the sequence with no gap or overlap.
            const int next = i + 1 < list.size() ? list[i + 1].firstStep : 32;
            EXPECT_EQ (list[i].firstStep + list[i].steps, next) << "seed " << seed;
        }
        EXPECT_EQ (starts.size(), 4u);
    }

    // With one chord the only possible placement is a single chord over the whole sequence.
    sequencer.chordsCount.set (1, BWWriteFlags::notify);
    apply (builtIn (0), 32);
    EXPECT_EQ (layoutOf (robot()), (Layout { { 0, 32 } }));
}

TEST_F (GenerationTest, UserPresetsKeepLengthsAndNeverOverlap)
{
    // Scaled from 16 to 32 steps: (0, 4) -> (0, 8); (2, 2) would start inside it -> pushed to
    // 8; (12, 0) -> (24, 1), then moved up against its predecessor as every new layout is.
    apply (userPreset (16, { { 0, 4 }, { 2, 2 }, { 12, 0 } }), 32);
    EXPECT_EQ (layoutOf (robot()), (Layout { { 0, 8 }, { 8, 4 }, { 12, 1 } }));
}

TEST_F (GenerationTest, LockedChordsSurviveAndCutTheNewChords)
{
    struct Case
    {
        const char* name;
        std::vector<BWRhythmicPreset::Step> newSteps;
    };

    const std::vector<Case> cases {
        { "split around the locked chord", { { 0, 8 } } },
        { "covered chord removed, later one moved", { { 0, 4 }, { 4, 1 }, { 5, 3 } } },
    };

    for (const auto& c : cases)
    {
        // Note 99 marks the locked chord, so the test can tell it was kept rather than
        // regenerated.
        auto locked = chordAt (4, 2, true);
        locked.note = 99;
        setRobot ({ chordAt (0, 4), locked });

        // Both cases must give the same list. In the first, (0, 8) is split into (0, 4) and (6, 2)
        // around the locked (4, 2). In the second, (4, 1) lies inside the locked chord and is
        // dropped, and (5, 3) is moved to start at 6, still ending at 8.
        apply (userPreset (32, c.newSteps), 32);

        const auto list = robot();
        EXPECT_EQ (layoutOf (list), (Layout { { 0, 4 }, { 4, 2 }, { 6, 2 } })) << c.name;
        ASSERT_EQ (list.size(), 3u);
        EXPECT_EQ (list[1].lock, 1);
        EXPECT_EQ (list[1].note, 99) << "the locked chord is kept unchanged";
        EXPECT_EQ (list[0].lock, 0);
        EXPECT_EQ (list[2].lock, 0);
    }
}

TEST_F (GenerationTest, SameLayoutKeepsPlacesAndLockedAspects)
{
    // Created before the first apply so that this apply's notifications are counted too.
    SignalCounter signals (dice);

    apply (builtIn (8), 32);
    // The first apply replaces the default layout, so it reports moved onsets and no chord change.
    EXPECT_EQ (signals.onsets, 1);
    EXPECT_EQ (signals.chords, 0);

    // The user locks the velocities of chord 1 and the whole of chord 3.
    auto list = robot();
    list[1].velocitiesLock = 1;
    list[1].velocities = { 7, 7, 7, 7, 7 };
    list[3].lock = 1;
    list[3].note = 99;
    setRobot (list);

    // These dice settings change what the next apply writes into unlocked chords; the velocity
    // range is checked on chords 0, 2 and 4 below.
    dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    dice.velocityRange.set (juce::Range<int> (20, 100), BWWriteFlags::notify);
    dice.root.set (3, BWWriteFlags::notify);

    apply (builtIn (8), 32);
    // The same layout again leaves the onsets count at 1 while the chords count rises, so the
    // apply is reported as a chord change only.
    EXPECT_EQ (signals.onsets, 1);
    EXPECT_EQ (signals.chords, 1);

    const auto after = robot();
    EXPECT_EQ (layoutOf (after), layoutOf (list));
    EXPECT_EQ (after[1].velocities, list[1].velocities);
    EXPECT_EQ (after[1].root, 3) << "other aspects of the chord are filled";
    EXPECT_EQ (after[3].note, 99);
    EXPECT_EQ (after[3].root, list[3].root);

    // Chords 1 and 3 carry locks, so only the unlocked ones are checked against the range.
    for (std::size_t k : { 0u, 2u, 4u })
        for (auto v : after[k].velocities)
            EXPECT_TRUE (v >= 20 && v <= 100) << (int) v;

    // "POP #1" split around the locked (20, 10) gives the same list again: no onset moved.
    apply (builtIn (7), 32);
    EXPECT_EQ (signals.onsets, 1);
    EXPECT_EQ (signals.chords, 2);
    EXPECT_EQ (robot()[1].velocities, list[1].velocities);

    // A different layout is reported as moved onsets.
    apply (builtIn (9), 32);
    EXPECT_EQ (signals.onsets, 2);
}

// Re-applying a preset whose merged and gap-closed list lands where the old list lies keeps
// every place and every chord-level Lock: a locked chord that cuts the new layout, or a user
// preset with gaps, must not make every re-apply count as a new layout.
TEST_F (GenerationTest, ReapplyingKeepsLockedAspectsWhenTheMergedLayoutIsUnchanged)
{
    struct Case
    {
        const char* name;
        std::vector<BWRhythmicPreset::Step> steps;
        bool lockSecond; // lock the whole second chord, which cuts the new layout
    };

    const Case cases[] = {
        { "a locked chord cutting the layout", { { 0, 8 } }, true },
        { "a user preset with gaps", { { 0, 4 }, { 8, 4 }, { 20, 2 } }, false },
    };

    dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    dice.velocityRange.set (juce::Range<int> (20, 100), BWWriteFlags::notify);

    for (const auto& c : cases)
    {
        // The locked case builds its list by hand and the gapped case by a first apply; either way
        // list holds the layout every later apply must reproduce.
        if (c.lockSecond)
            setRobot ({ chordAt (0, 4), chordAt (4, 2, true), chordAt (6, 2) });
        else
            apply (userPreset (32, c.steps), 32);

        auto list = robot();
        ASSERT_GE (list.size(), 2u) << c.name;
        list[0].velocitiesLock = 1;
        list[0].velocities = { 7, 7, 7, 7, 7 };
        setRobot (list);

        // Three re-applies show the result is stable: each must report no moved onsets and exactly
        // one chord change.
        for (int again = 0; again < 3; ++again)
        {
            SignalCounter signals (dice);
            apply (userPreset (32, c.steps), 32);

            const auto after = robot();
            EXPECT_EQ (layoutOf (after), layoutOf (list)) << c.name;
            ASSERT_FALSE (after.empty());
            EXPECT_EQ (after[0].velocitiesLock, 1) << c.name;
            EXPECT_EQ (after[0].velocities, list[0].velocities) << c.name << ": the chord's Lock keeps its values";
            EXPECT_EQ (signals.onsets, 0) << c.name;
            EXPECT_EQ (signals.chords, 1) << c.name;
        }
    }
}

TEST_F (GenerationTest, DiceValuesFillTheUnlockedChords)
{
    dice.chordMode.set (BWChordMode::syncTiming, BWWriteFlags::notify);
    dice.arpeggiatorSwing.set (40, BWWriteFlags::notify);
    dice.scale.set (5, BWWriteFlags::notify);
    dice.chord.set (9, BWWriteFlags::notify);
    // Only voice 0 is locked on the dice; timingRange 50..50 leaves 50 as the only value for the
    // four other voices.
    dice.locks.set ({ true, false, false, false, false }, BWWriteFlags::notify);
    dice.timings.set ({ 11, 12, 13, 14, 15 }, BWWriteFlags::notify);
    dice.timingsInfinity.set (true, BWWriteFlags::notify);
    dice.timingRange.set (juce::Range<int> (50, 50), BWWriteFlags::notify);

    apply (builtIn (3), 4);

    for (const auto& c : robot())
    {
        EXPECT_EQ (c.mode, BWChordMode::syncTiming);
        EXPECT_EQ (c.arpeggiatorSwing, 40);
        EXPECT_EQ (c.scale, 5);
        EXPECT_EQ (c.chord, 9);
        // Voice 0 is locked on the dice: copied, not rolled.
        EXPECT_EQ (c.timings, (std::array<std::uint8_t, 5> { 11, 50, 50, 50, 50 }));
    }
}

TEST_F (GenerationTest, NotesFollowTheProgressionForBothOperations)
{
    struct Case
    {
        bool absolute;
        std::vector<int> notes;
    };

    // Relative mode ignores root 2, so degrees 0, 5, 7 over four chords wrap back to 0, giving 60,
    // 65, 67, 60; absolute mode adds the root, giving 62, 67, 69, 62.
    for (const auto& c : { Case { false, { 60, 65, 67, 60 } }, Case { true, { 62, 67, 69, 62 } } })
    {
        dice.absoluteChordRoot.set (c.absolute, BWWriteFlags::notify);
        dice.root.set (2, BWWriteFlags::notify);

        sequencer.noteProgression.set (progressionOf ({ 0, 5, 7 }, { 0, 5, 7 }), BWWriteFlags::notify);
        apply (builtIn (3), 4);

        std::vector<int> notes;
        for (const auto& chord : robot())
        {
            notes.push_back (chord.note);
            EXPECT_EQ (chord.absolute, c.absolute ? 1 : 0);
        }
        EXPECT_EQ (notes, c.notes) << "rhythmic preset, absolute " << c.absolute;

        // The note operation alone, from a progression that gave other notes.
        sequencer.noteProgression.set (progressionOf ({ 0 }, { 0 }), BWWriteFlags::notify);
        // The one-note progression first sets every unlocked note to 60, so the next call must
        // really rewrite the notes to reach the expected ones.
        dice.applyNoteProgression();
        sequencer.noteProgression.set (progressionOf ({ 0, 5, 7 }, { 0, 5, 7 }), BWWriteFlags::notify);
        dice.applyNoteProgression();

        notes.clear();
        for (const auto& chord : robot())
        {
            notes.push_back (chord.note);
            EXPECT_EQ (chord.absolute, c.absolute ? 1 : 0);
        }
        EXPECT_EQ (notes, c.notes) << "note progression, absolute " << c.absolute;
    }
}

TEST_F (GenerationTest, EmptyNoteSetGivesAnyOfTwelveNotes)
{
    dice.absoluteChordRoot.set (true, BWWriteFlags::notify);
    dice.root.set (7, BWWriteFlags::notify);
    sequencer.noteProgression.set (BWNoteProgression(), BWWriteFlags::notify);

    std::set<int> seen;

    // Thirty seeds collect notes from both operations; more than six distinct values shows that
    // the empty set draws from a wide choice of notes.
    for (int seed = 1; seed <= 30; ++seed)
    {
        threadRandom().setSeed (seed);
        apply (builtIn (4), 16);
        for (const auto& c : robot())
            seen.insert (c.note);

        dice.applyNoteProgression();
        for (const auto& c : robot())
            seen.insert (c.note);
    }

    // With absolute on and root 7, every note must still lie in 60..71.
    EXPECT_GE (*seen.begin(), 60);
    EXPECT_LE (*seen.rbegin(), 71) << "the root is not added to the fallback candidates";
    EXPECT_GT (seen.size(), 6u);
}

TEST_F (GenerationTest, LockedChordsKeepTheirNotesUnderTheNoteOperation)
{
    auto locked = chordAt (1, 1, true);
    locked.note = 90;
    setRobot ({ chordAt (0, 1), locked, chordAt (2, 1) });

    dice.applyNoteProgression();

    const auto list = robot();
    // The unlocked chords take progression positions 0 and 2, so the locked chord still uses up
    // position 1 while keeping its own note 90.
    EXPECT_EQ (list[0].note, 60);
    EXPECT_EQ (list[1].note, 90);
    EXPECT_EQ (list[2].note, 67) << "position 2 of the progression 0, 5, 7";
}

TEST_F (GenerationTest, UndoableApplyIsOneStep)
{
    setRobot ({ chordAt (0, 32) });
    const auto before = manager.undoManager.getNumHistoryEntries();

    apply (builtIn (8), 32, true);
    // The whole apply adds one history entry, not one per changed field.
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before + 1);

    manager.undoManager.undo();
    EXPECT_EQ (layoutOf (robot()), (Layout { { 0, 32 } }));

    dice.applyNoteProgression();
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before + 1) << "one step again after the undo";
}

TEST_F (GenerationTest, AudioThreadApplyRecordsNothingAndDoesNotAllocate)
{
    sequencer.steps.set (32, BWWriteFlags::notify);
    setRobot ({ chordAt (0, 4), chordAt (4, 2, true) });
    dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    const auto before = manager.undoManager.getNumHistoryEntries();
    const auto preset = userPreset (16, { { 0, 2 }, { 3, 1 }, { 8, 0 } });

    // Starts at 1, so the test fails if the thread never stores a count.
    std::size_t allocations = 1;

    std::thread audio ([&]
                       {
                           notificationsDeferred = true;
                           threadRandom(); // the generator's first use registers its thread-local

                           // Scoped after the warm-up calls, so only the apply itself is counted.
                           testsupport::ScopedAllocationCounter counter;
                           BWChordListGenerator::applyRhythmicPreset (manager, preset, false);
                           allocations = counter.count();
                       });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), before);
    // The merge closes the gap before the last chord.
    EXPECT_EQ (layoutOf (robot()), (Layout { { 0, 4 }, { 4, 2 }, { 6, 2 }, { 8, 1 } }));
}

TEST_F (GenerationTest, DamagedListsAndBadStepCountsNeverThrow)
{
    // 63 locked chords of length 0 under one new chord over the whole sequence: every
    // locked chord splits the new one, far more pieces than the list has room for.
    BWChordList locked;
    // Zero-length locked chords on steps 1 to 63.
    for (int s = 1; s < 64; ++s)
        locked.push_back (chordAt (s, 0, true));

    for (int count : { 63, 64 })
    {
        auto old = locked;
        // At 64 a locked chord on step 0 is added, so the list is made entirely of locked chords
        // and leaves no room for any new piece.
        if (count == 64)
            old.push_back (chordAt (0, 0, true));

        setRobot (old);
        EXPECT_NO_THROW (apply (userPreset (64, { { 0, 64 } }), 64));

        const auto list = robot();
        // The list must never exceed 64 chords, and every locked chord must be kept.
        EXPECT_LE (list.size(), 64u);

        int lockedKept = 0;
        for (const auto& c : list)
            lockedKept += c.lock;
        EXPECT_EQ (lockedKept, count);
    }

    // A user preset without a step count leaves only the locked chords.
    setRobot ({ chordAt (0, 2), chordAt (2, 2, true), chordAt (4, 8) });
    apply (userPreset (0, { { 0, 4 }, { 4, 4 } }), 32);
    // Of the three chords only the locked (2, 2) remains.
    EXPECT_EQ (layoutOf (robot()), (Layout { { 2, 2 } }));
    EXPECT_EQ (robot()[0].lock, 1);

    // Step counts outside 1..64 behave as the nearest end.
    for (auto [bad, good] : { std::pair { 0, 1 }, std::pair { -5, 1 }, std::pair { 200, 64 } })
    {
        setRobot ({});
        // Each bad count is compared with the layout from its nearest valid count, both applied to
        // an empty list so that no old chord plays a part.
        apply (builtIn (8), good);
        const auto expected = layoutOf (robot());

        setRobot ({});
        apply (builtIn (8), bad);
        EXPECT_EQ (layoutOf (robot()), expected) << "S = " << bad;
    }
}

TEST_F (GenerationTest, TheSelectedPresetComesFromTheStore)
{
    BWRhythmicPreset mine;
    mine.name = "mine";
    mine.stepsCount = 8;
    mine.steps = { { 0, 2 }, { 2, 6 } };
    manager.rhythmicPresetsManager.userPresets.set ({ mine }, BWWriteFlags::notify);
    sequencer.steps.set (8, BWWriteFlags::notify);

    sequencer.rhythmicPreset.set (18, BWWriteFlags::notify);
    // Applied through the dice with the stored number rather than a view built by the test.
    dice.applyRhythmicPreset (true);
    EXPECT_EQ (layoutOf (robot()), (Layout { { 0, 2 }, { 2, 6 } }));

    // A number left behind by a removed preset plays the random preset.
    sequencer.chordsCount.set (1, BWWriteFlags::notify);
    sequencer.rhythmicPreset.set (19, BWWriteFlags::notify);
    dice.applyRhythmicPreset (true);
    // With chordsCount 1, the random preset gives a single chord over all 8 steps.
    EXPECT_EQ (layoutOf (robot()), (Layout { { 0, 8 } }));
}

// The note operation that lands on the notes the chords already have changes nothing: it
// must leave no undo step that restores nothing, and no row flashing as if it had changed.
TEST_F (GenerationTest, NoteOperationThatChangesNoNoteRecordsNothing)
{
    sequencer.noteProgression.set (progressionOf ({ 0, 5, 7 }, { 0, 5, 7 }), BWWriteFlags::notify);

    struct Case
    {
        const char* what;
        BWChordList list;
    };
    const Case cases[] = {
        { "an empty list", {} },
        { "every chord locked", { chordAt (0, 2, true), chordAt (2, 2, true) } },
        { "the notes the progression gives", { chordAt (0, 2), chordAt (2, 2), chordAt (4, 2) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setRobot (c.list);
        // The first call brings the chords to the progression's notes; the second one is measured
        // and must add no history entry and send no chordsChanged.
        dice.applyNoteProgression(); // the progression's notes, recorded if any changed
        const auto entries = manager.undoManager.getNumHistoryEntries();

        SignalCounter signals (dice);
        dice.applyNoteProgression();
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), entries);
        EXPECT_EQ (signals.chords, 0);
    }

    // A real change is still one step, and undoes.
    sequencer.noteProgression.set (progressionOf ({ 0 }, { 0 }), BWWriteFlags::notify);
    const auto entries = manager.undoManager.getNumHistoryEntries();
    SignalCounter signals (dice);
    // The last loop case left three chords with notes 60, 65 and 67; the one-note progression
    // turns chord 1 into 60.
    dice.applyNoteProgression();
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), entries + 1);
    EXPECT_EQ (signals.chords, 1);
    manager.undoManager.undo();
    // Undo restores chord 1 from 60 to the 65 it held before.
    EXPECT_EQ (robot()[1].note, 65);
}
} // namespace generation_test
