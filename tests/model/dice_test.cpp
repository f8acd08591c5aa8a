/*
 * Tests BWDice inside a full BWProcessor: its defaults, which writes become undo steps, the static
 * pickers and range rolls, how rollChord combines chord and dice flags, voice rolls and resets
 * under locks, pushing voice settings into robot chords, allocation-free rolling on another
 * thread, and single-step undo whatever source the chord editor shows. Random tests seed
 * threadRandom first, so every run draws the same sequence. The fixture's showDice makes the
 * adapter mirror the dice themselves; other tests point it at a selected or triggered chord to
 * check which record a dice action writes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <functional>
#include <vector>
#include <set>
#include <thread>

#include "AllocationCounter.h"
#include "engine/BWThreadRandom.h"
#include "model/BWDice.h"
#include "plugin/BWProcessor.h"

namespace dice_test
{

namespace
{
// Each test gets its own processor. The reference members are declared after it, so they are bound
// once it is constructed and stay valid for the fixture's lifetime.
class DiceTest : public ::testing::Test
{
protected:
    // What the central model's source handlers do once it has bound them: bring the mirrors
    // in line with the dice.
    void showDice() { adapter.clearSources(); }

    BWProcessor processor;
    BWManager& manager = processor.manager;
    BWDice& dice = manager.dice;
    BWChordConfigurationAdapter& adapter = dice.adapter;
};

// Pairs each voice's enabled flag with its octave.
BWVoiceInversions voices (std::array<bool, 5> enabled, std::array<int, 5> octaves)
{
    BWVoiceInversions all;
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = { enabled[k], octaves[k] };
    return all;
}

// Everything the dice buttons and resets may touch, for before/after comparisons.
struct DiceSnapshot
{
    // Reads every value once, so later changes to the dice leave a snapshot as it was.
    // velocityRange is the only range captured, so edits to the timing ranges do not affect
    // snapshot equality.
    explicit DiceSnapshot (const BWDice& d)
        : invertChord (d.invertChord.get()), chordInversion (d.chordInversion.get()), inversions (d.inversions.get()),
          velocities (d.velocities.get()), timings (d.timings.get()), syncTimings (d.syncTimings.get()),
          arpeggiatorMode (d.arpeggiatorMode.get()), velocityRange (d.velocityRange.get()), root (d.root.get()),
          scale (d.scale.get()), chord (d.chord.get()), noteLength (d.arpeggiatorNoteLength.get())
    {
    }

    bool operator== (const DiceSnapshot& o) const
    {
        return invertChord == o.invertChord && chordInversion == o.chordInversion && inversions == o.inversions
               && velocities == o.velocities && timings == o.timings && syncTimings == o.syncTimings
               && arpeggiatorMode == o.arpeggiatorMode && velocityRange == o.velocityRange && root == o.root
               && scale == o.scale && chord == o.chord && noteLength == o.noteLength;
    }

    bool invertChord;
    int chordInversion;
    BWVoiceInversions inversions;
    BWVoiceInts velocities, timings, syncTimings;
    BWArpeggiatorMode arpeggiatorMode;
    juce::Range<int> velocityRange;
    int root, scale, chord;
    BWNoteLength noteLength;
};
} // namespace

//==============================================================================
TEST_F (DiceTest, FreshModelHoldsTheDefaults)
{
    // Pins every default, including the scale of 2, chord 4, inversion 4, sync timings of 12
    // inside 3..12, and every allowed set full.
    EXPECT_EQ (dice.root.get(), 0);
    EXPECT_EQ (dice.scale.get(), 2);
    EXPECT_EQ (dice.chord.get(), 4);
    EXPECT_EQ (dice.chordInversion.get(), 4);
    EXPECT_EQ (dice.inversions.get(), voices ({ true, true, true, true, true }, { 0, 0, 0, 0, 0 }));
    EXPECT_EQ (dice.locks.get(), (BWVoiceFlags {}));
    EXPECT_EQ (dice.velocityRange.get(), juce::Range<int> (20, 100));
    EXPECT_EQ (dice.velocities.get(), (BWVoiceInts { 100, 100, 100, 100, 100 }));
    EXPECT_EQ (dice.chordMode.get(), BWChordMode::timing);
    EXPECT_EQ (dice.timingRange.get(), juce::Range<int> (0, 100));
    EXPECT_EQ (dice.timings.get(), (BWVoiceInts {}));
    EXPECT_EQ (dice.arpeggiatorMode.get(), BWArpeggiatorMode::random);
    EXPECT_EQ (dice.arpeggiatorNoteLength.get(), BWNoteLength::sixteenth);
    EXPECT_EQ (dice.syncTimingRange.get(), juce::Range<int> (3, 12));
    EXPECT_EQ (dice.syncTimings.get(), (BWVoiceInts { 12, 12, 12, 12, 12 }));
    EXPECT_FALSE (dice.absoluteChordRoot.get());
    EXPECT_TRUE (dice.absoluteVelocity.get());

    EXPECT_TRUE (dice.rootsTriggered.get().all());
    EXPECT_TRUE (dice.scalesTriggered.get().all());
    EXPECT_TRUE (dice.chordsTriggered.get().all());
    EXPECT_TRUE (dice.chordInversionsTriggered.get().all());
    EXPECT_TRUE (dice.arpeggiatorModeTriggered.get().all());
    EXPECT_TRUE (dice.arpeggiatorNoteLengthTriggered.get().all());

    // Filled silently: no delivery is pending for any allowed set.
    EXPECT_TRUE (dice.rootsTriggered.notified.load());
    EXPECT_TRUE (dice.scalesTriggered.notified.load());
    EXPECT_TRUE (dice.chordsTriggered.notified.load());
    EXPECT_TRUE (dice.chordInversionsTriggered.notified.load());
    EXPECT_TRUE (dice.arpeggiatorModeTriggered.notified.load());
    EXPECT_TRUE (dice.arpeggiatorNoteLengthTriggered.notified.load());
}

// Each undoable value is written once with recordAndNotify and then undone. The history must go
// from 0 to 1 and back to 0, and the value must return to what it was, so each write is one entry
// and undo removes it from the count.
TEST_F (DiceTest, RecordedWritesGiveOneEntryEachExceptTheTwoSettings)
{
    auto& undo = manager.undoManager;
    int recorded = 0;

    // Each undoable value: a recorded write is one entry, and undoing it puts the default back.
    const auto expectOneEntry = [&] (auto& value, auto changed)
    {
        const auto before = value.get();
        value.set (changed, BWWriteFlags::recordAndNotify);
        EXPECT_EQ (undo.getNumHistoryEntries(), 1u) << "value #" << recorded;
        undo.undo();
        EXPECT_TRUE (value.get() == before) << "value #" << recorded;
        EXPECT_EQ (undo.getNumHistoryEntries(), 0u);
        ++recorded;
    };

    auto flipped = voices ({ true, false, true, true, true }, { 0, 0, 1, 0, 0 });
    expectOneEntry (dice.root, 3);
    expectOneEntry (dice.rootTrigger, true);
    expectOneEntry (dice.rootsTriggered, BWRootSet {});
    expectOneEntry (dice.scale, 5);
    expectOneEntry (dice.scaleTrigger, true);
    expectOneEntry (dice.scalesTriggered, BWScaleSet {});
    expectOneEntry (dice.chord, 9);
    expectOneEntry (dice.chordTrigger, true);
    expectOneEntry (dice.chordsTriggered, BWChordTypeSet {});
    expectOneEntry (dice.invertChord, true);
    expectOneEntry (dice.chordInversion, 7);
    expectOneEntry (dice.chordInversionsTriggered, BWInversionSet {});
    expectOneEntry (dice.chordInversionTrigger, true);
    expectOneEntry (dice.inversions, flipped);
    expectOneEntry (dice.locks, BWVoiceFlags { true, false, false, false, false });
    expectOneEntry (dice.inversionsInfinity, true);
    expectOneEntry (dice.inversionsLock, true);
    expectOneEntry (dice.velocityRange, juce::Range<int> (1, 2));
    expectOneEntry (dice.velocities, BWVoiceInts { 1, 2, 3, 4, 5 });
    expectOneEntry (dice.velocitiesInfinity, true);
    expectOneEntry (dice.velocitiesLock, true);
    expectOneEntry (dice.chordMode, BWChordMode::syncTiming);
    expectOneEntry (dice.timingRange, juce::Range<int> (5, 6));
    expectOneEntry (dice.timings, BWVoiceInts { 1, 2, 3, 4, 5 });
    expectOneEntry (dice.timingsInfinity, true);
    expectOneEntry (dice.timingsLock, true);
    expectOneEntry (dice.arpeggiatorMode, BWArpeggiatorMode::all);
    expectOneEntry (dice.arpeggiatorModeTriggered, BWArpeggiatorModeSet {});
    expectOneEntry (dice.arpeggiatorModeTrigger, true);
    expectOneEntry (dice.arpeggiatorNoteLength, BWNoteLength::whole);
    expectOneEntry (dice.arpeggiatorNoteLengthTriggered, BWNoteLengthSet {});
    expectOneEntry (dice.arpeggiatorNoteLengthTrigger, true);
    expectOneEntry (dice.arpeggiatorSwing, 40);
    expectOneEntry (dice.syncTimingRange, juce::Range<int> (4, 9));
    expectOneEntry (dice.syncTimings, BWVoiceInts { 1, 2, 3, 4, 5 });
    expectOneEntry (dice.syncTimingsInfinity, true);
    expectOneEntry (dice.syncTimingsLock, true);
    EXPECT_EQ (recorded, 37);

    // Both absolute settings change even when asked to record, yet they add no history entry.
    dice.absoluteChordRoot.set (true, BWWriteFlags::recordAndNotify);
    dice.absoluteVelocity.set (false, BWWriteFlags::recordAndNotify);
    EXPECT_EQ (undo.getNumHistoryEntries(), 0u);
    EXPECT_TRUE (dice.absoluteChordRoot.get());
    EXPECT_FALSE (dice.absoluteVelocity.get());
}

//==============================================================================
TEST (DicePick, EmptySetGivesZeroWithoutDrawing)
{
    // An empty set of either width returns 0 and must not consume a draw: a twin generator with
    // the same seed still produces the same next numbers as threadRandom.
    threadRandom().setSeed (1234);
    juce::Random twin (1234);

    EXPECT_EQ (BWDice::pickEnabled (std::bitset<9> {}), 0);
    EXPECT_EQ (BWDice::pickEnabled (std::bitset<52> {}), 0);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (threadRandom().nextInt (1000), twin.nextInt (1000));
}

// Over 300 seeded draws, each case must hit every set bit and no other. Both widths are checked
// because pickEnabled accepts either bitset size.
TEST (DicePick, DrawsOnlyAndAllOfTheSetBits)
{
    struct Case
    {
        const char* name;
        std::set<int> expected;
        int width;
    };
    const Case cases[] = {
        { "{2, 5, 7} of 9 bits", { 2, 5, 7 }, 9 },
        { "single bit 51 of 52", { 51 }, 52 },
        { "bits 0, 30 and 51 of 52", { 0, 30, 51 }, 52 },
    };

    threadRandom().setSeed (99);

    for (const auto& c : cases)
    {
        std::set<int> seen;
        for (int draw = 0; draw < 300; ++draw)
        {
            int picked = -1;
            if (c.width == 9)
            {
                std::bitset<9> set;
                for (int b : c.expected)
                    set.set ((std::size_t) b);
                picked = BWDice::pickEnabled (set);
            }
            else
            {
                std::bitset<52> set;
                for (int b : c.expected)
                    set.set ((std::size_t) b);
                picked = BWDice::pickEnabled (set);
            }
            seen.insert (picked);
        }
        EXPECT_EQ (seen, c.expected) << c.name;
    }
}

// Each case takes the smallest and largest of 3000 draws and expects exactly the listed bounds, so
// both ends must actually occur. Some results fall outside the given range: 122..128 yields only
// 127 and 128, 50..51 always yields 52, and sync 3..6 tops out at 5 while sync 3..12 reaches 12.
TEST (DiceRanges, RollsStayInTheirDocumentedResults)
{
    struct Case
    {
        const char* name;
        bool sync;
        juce::Range<int> range;
        int lowest, highest; // both must be seen, nothing outside
    };
    const Case cases[] = {
        { "velocity 20..100", false, { 20, 100 }, 20, 100 },
        { "velocity 100..100", false, { 100, 100 }, 100, 100 },
        { "velocity 122..128 reaches 128", false, { 122, 128 }, 127, 128 },
        { "timing 0..100", false, { 0, 100 }, 0, 100 },
        { "50..51 rescales past its end", false, { 50, 51 }, 52, 52 },
        { "sync 3..12", true, { 3, 12 }, 3, 12 },
        { "sync 3..6", true, { 3, 6 }, 3, 5 },
        { "sync 7..7", true, { 7, 7 }, 7, 7 },
    };

    threadRandom().setSeed (4711);

    for (const auto& c : cases)
    {
        int low = 1000, high = -1000;
        for (int draw = 0; draw < 3000; ++draw)
        {
            const int v = c.sync ? BWDice::rollSyncTiming (c.range) : BWDice::rollFromRange (c.range);
            low = std::min (low, v);
            high = std::max (high, v);
        }
        EXPECT_EQ (low, c.lowest) << c.name;
        EXPECT_EQ (high, c.highest) << c.name;
    }
}

//==============================================================================
namespace
{
// Values no roll can produce, so a changed field shows that its aspect was rolled.
BWChord sentinelChord()
{
    // Every enabled byte is also set to 1, so a roll that leaves enabled flags alone keeps them at
    // 1.
    BWChord c;
    c.chordInversion = 200;
    for (auto& inversion : c.inversions)
        inversion = { 1, 5 };
    c.velocities.fill (250);
    c.timings.fill (250);
    c.syncTimings.fill (250);
    c.arpeggiatorMode = static_cast<BWArpeggiatorMode> (77);
    c.arpeggiatorNoteLength = static_cast<BWNoteLength> (77);
    return c;
}

// One bit per aspect, so rolledAspects returns a set; all seven together make 127.
enum Aspect
{
    inversionChoice = 1,
    octaves = 2,
    velocityAspect = 4,
    timingAspect = 8,
    syncAspect = 16,
    arpMode = 32,
    noteLength = 64
};

// Only voice 0 of each per-voice array is read, so a rolled array shows here only while voice 0 is
// unlocked.
int rolledAspects (const BWChord& c)
{
    int rolled = 0;
    rolled |= c.chordInversion != 200 ? inversionChoice : 0;
    rolled |= c.inversions[0].octave != 5 ? octaves : 0;
    rolled |= c.velocities[0] != 250 ? velocityAspect : 0;
    rolled |= c.timings[0] != 250 ? timingAspect : 0;
    rolled |= c.syncTimings[0] != 250 ? syncAspect : 0;
    rolled |= c.arpeggiatorMode != static_cast<BWArpeggiatorMode> (77) ? arpMode : 0;
    rolled |= c.arpeggiatorNoteLength != static_cast<BWNoteLength> (77) ? noteLength : 0;
    return rolled;
}
} // namespace

// setDice silently clears all eleven per-aspect flags and then raises only those a case lists, so
// no case leaks into the next. Each case rolls a fresh sentinel chord and checks which aspects
// changed, and that rollChord returns true exactly when something did.
TEST_F (DiceTest, RollChordDecidesEachAspectFromChordAndDice)
{
    using Flags = std::vector<BWValue<bool, BWUndoManager>*>;
    const auto setDice = [this] (const Flags& flags)
    {
        for (auto* v : { &dice.chordInversionTrigger, &dice.inversionsInfinity, &dice.inversionsLock,
                         &dice.velocitiesInfinity, &dice.velocitiesLock, &dice.timingsInfinity, &dice.timingsLock,
                         &dice.syncTimingsInfinity, &dice.syncTimingsLock, &dice.arpeggiatorModeTrigger,
                         &dice.arpeggiatorNoteLengthTrigger })
            v->set (false, BWWriteFlags::silent);
        for (auto* v : flags)
            v->set (true, BWWriteFlags::silent);
    };

    struct Case
    {
        const char* name;
        Flags diceFlags;
        std::function<void (BWChord&)> chordSetup;
        int expected;
    };

    // Every dice-side trigger and infinity flag except the inversion trigger, with no locks.
    const Flags everyDiceFlagButInversion { &dice.inversionsInfinity, &dice.velocitiesInfinity, &dice.timingsInfinity,
                                             &dice.syncTimingsInfinity, &dice.arpeggiatorModeTrigger,
                                             &dice.arpeggiatorNoteLengthTrigger };
    const auto lockChord = [] (BWChord& c) { c.lock = 1; };

    // A locked chord obeys only the dice's inversion trigger and its own flags, while an unlocked
    // chord obeys the dice's flags too. A lock on either side, dice or chord, stops an infinity
    // from either side for that aspect.
    const Case cases[] = {
        { "nothing asked", {}, [] (BWChord&) {}, 0 },
        { "locked chord follows the dice's inversion trigger", { &dice.chordInversionTrigger }, lockChord, inversionChoice },
        { "locked chord ignores every other global flag", everyDiceFlagButInversion, lockChord, 0 },
        { "unlocked chord follows every global flag", everyDiceFlagButInversion, [] (BWChord&) {},
          octaves | velocityAspect | timingAspect | syncAspect | arpMode | noteLength },
        { "chord's own inversion trigger", {}, [] (BWChord& c) { c.chordInversionTrigger = 1; }, inversionChoice },
        { "locked chord's own flags roll", {},
          [] (BWChord& c)
          {
              c.lock = 1;
              c.velocitiesInfinity = 1;
              c.arpeggiatorModeTrigger = 1;
              c.arpeggiatorNoteLengthTrigger = 1;
          },
          velocityAspect | arpMode | noteLength },
        { "dice's lock stops the chord's infinity", { &dice.velocitiesLock },
          [] (BWChord& c) { c.velocitiesInfinity = 1; }, 0 },
        { "chord's lock stops the dice's infinity", { &dice.timingsInfinity }, [] (BWChord& c) { c.timingsLock = 1; }, 0 },
        { "dice's octave lock", { &dice.inversionsInfinity, &dice.inversionsLock }, [] (BWChord&) {}, 0 },
        { "chord's sync lock against its own infinity", {},
          [] (BWChord& c)
          {
              c.syncTimingsInfinity = 1;
              c.syncTimingsLock = 1;
          },
          0 },
    };

    threadRandom().setSeed (17);

    for (const auto& c : cases)
    {
        setDice (c.diceFlags);
        auto chord = sentinelChord();
        c.chordSetup (chord);
        const bool result = dice.rollChord (chord);
        EXPECT_EQ (rolledAspects (chord), c.expected) << c.name;
        EXPECT_EQ (result, c.expected != 0) << c.name;
    }
}

// Voice 1 is locked in the dice and voice 3 in the chord, and both locks hold. Every other voice
// rolls on all four per-voice aspects with octaves inside -1..1. Enabled flags set to 0 stay 0,
// and rolling does not wait on a voice being enabled.
TEST_F (DiceTest, RollChordKeepsLockedVoicesAndIgnoresEnableFlags)
{
    for (auto* v : { &dice.inversionsInfinity, &dice.velocitiesInfinity, &dice.timingsInfinity, &dice.syncTimingsInfinity })
        v->set (true, BWWriteFlags::silent);
    dice.locks.set (BWVoiceFlags { false, true, false, false, false }, BWWriteFlags::silent);

    auto chord = sentinelChord();
    chord.locks[3] = 1;
    for (auto& inversion : chord.inversions)
        inversion.enabled = 0;

    threadRandom().setSeed (5);
    EXPECT_TRUE (dice.rollChord (chord));

    for (std::size_t k = 0; k < 5; ++k)
    {
        const bool locked = k == 1 || k == 3;
        EXPECT_EQ (chord.inversions[k].octave == 5, locked) << "voice " << k;
        EXPECT_EQ (chord.velocities[k] == 250, locked) << "voice " << k;
        EXPECT_EQ (chord.timings[k] == 250, locked) << "voice " << k;
        EXPECT_EQ (chord.syncTimings[k] == 250, locked) << "voice " << k;
        if (! locked)
        {
            EXPECT_GE (chord.inversions[k].octave, -1);
            EXPECT_LE (chord.inversions[k].octave, 1);
            EXPECT_EQ (chord.inversions[k].enabled, 0);
        }
    }
}

//==============================================================================
TEST_F (DiceTest, RollInversionsMovesOnlyEnabledUnlockedVoices)
{
    // Voice 0 is locked and voice 2 disabled; over 60 seeded rolls both keep octave 1, while each
    // enabled, unlocked voice must take every octave -1, 0 and 1. After each roll the adapter,
    // which mirrors the dice, must show the same inversions.
    dice.inversions.set (voices ({ true, true, false, true, true }, { 1, 0, 1, 0, 0 }), BWWriteFlags::silent);
    dice.locks.set (BWVoiceFlags { true, false, false, false, false }, BWWriteFlags::silent);
    showDice();

    std::array<std::set<int>, 5> seen;
    threadRandom().setSeed (8086);
    for (int roll = 0; roll < 60; ++roll)
    {
        dice.rollInversions();
        const auto now = dice.inversions.get();
        EXPECT_EQ (adapter.inversions.get(), now);
        for (std::size_t k = 0; k < 5; ++k)
            seen[k].insert (now[k].octave);
    }

    EXPECT_EQ (seen[0], std::set<int> { 1 }) << "locked voice";
    EXPECT_EQ (seen[2], std::set<int> { 1 }) << "disabled voice";
    for (std::size_t k : { 1u, 3u, 4u })
        EXPECT_EQ (seen[k], (std::set<int> { -1, 0, 1 })) << "voice " << k;

    // With the octaves locked the button does nothing, not even an undo record.
    dice.inversionsLock.set (true, BWWriteFlags::notify);
    const auto before = dice.inversions.get();
    const auto entries = manager.undoManager.getNumHistoryEntries();
    for (int i = 0; i < 20; ++i)
        dice.rollInversions();
    EXPECT_EQ (dice.inversions.get(), before);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), entries);
}

// Root, scale, chord type and note length get non-default values that must survive the roll.
// Velocities of 1 lie below the 20..100 range and timings of 127 above 0..100, so the roll must
// change both. The whole roll is one undo step, and undoing it also restores the adapter's
// mirrored velocities.
TEST_F (DiceTest, RollAllIsOneUndoStepAndLeavesTheKeyAlone)
{
    dice.chordMode.set (BWChordMode::timing, BWWriteFlags::silent);
    dice.root.set (7, BWWriteFlags::silent);
    dice.scale.set (11, BWWriteFlags::silent);
    dice.chord.set (20, BWWriteFlags::silent);
    dice.arpeggiatorNoteLength.set (BWNoteLength::quarter, BWWriteFlags::silent);
    dice.velocities.set (BWVoiceInts { 1, 1, 1, 1, 1 }, BWWriteFlags::silent);
    dice.timings.set (BWVoiceInts { 127, 127, 127, 127, 127 }, BWWriteFlags::silent);
    showDice();

    const DiceSnapshot before (dice);
    threadRandom().setSeed (3);
    dice.rollAll();

    const DiceSnapshot after (dice);
    EXPECT_FALSE (after == before);
    EXPECT_NE (after.velocities, before.velocities);
    EXPECT_NE (after.timings, before.timings);
    EXPECT_EQ (after.root, 7);
    EXPECT_EQ (after.scale, 11);
    EXPECT_EQ (after.chord, 20);
    EXPECT_EQ (after.noteLength, BWNoteLength::quarter);
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 1u);

    manager.undoManager.undo();
    EXPECT_TRUE (DiceSnapshot (dice) == before);
    EXPECT_EQ (adapter.velocities.get(), before.velocities);
}

// In arpeggiator mode with the trigger off, 300 seeds must give five distinct modes and never all.
// With the trigger on and an allowed set holding only bit 5, the roll must pick all, which is
// index 5.
TEST_F (DiceTest, RollAllNeverPicksAllWithoutTheArpeggiatorTrigger)
{
    dice.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::silent);
    showDice();
    ASSERT_FALSE (adapter.arpeggiatorModeTrigger.get());

    std::set<BWArpeggiatorMode> seen;
    for (int seed = 0; seed < 300; ++seed)
    {
        threadRandom().setSeed (seed * 104729 + 1);
        dice.rollAll();
        seen.insert (dice.arpeggiatorMode.get());
    }
    EXPECT_EQ (seen.count (BWArpeggiatorMode::all), 0u);
    EXPECT_EQ (seen.size(), 5u);

    // With the Trigger on, the allowed set decides, "ALL" included.
    dice.arpeggiatorModeTriggered.set (BWArpeggiatorModeSet().set (5), BWWriteFlags::silent);
    dice.arpeggiatorModeTrigger.set (true, BWWriteFlags::notify);
    dice.rollAll();
    EXPECT_EQ (dice.arpeggiatorMode.get(), BWArpeggiatorMode::all);
}

//==============================================================================
TEST_F (DiceTest, VoiceResetsRestoreDefaultsAndTheirRangeInOneStep)
{
    using Voices = BWValue<BWVoiceInts, BWUndoManager> BWDice::*;
    using Range = BWValue<juce::Range<int>, BWUndoManager> BWDice::*;
    // Member pointers let one loop drive the three voice/range pairs. Each pair is edited with
    // notify; the reset must then restore both the per-voice defaults and the default range as a
    // single history entry, and one undo must bring back both edited values.
    struct Case
    {
        const char* name;
        std::function<void (BWDice&)> reset;
        Voices voices;
        Range range;
        int voiceValue;
        juce::Range<int> defaultRange;
    };
    const Case cases[] = {
        { "velocities", [] (BWDice& d) { d.resetVelocities(); }, &BWDice::velocities, &BWDice::velocityRange, 100, { 20, 100 } },
        { "timings", [] (BWDice& d) { d.resetTimings(); }, &BWDice::timings, &BWDice::timingRange, 0, { 0, 100 } },
        { "sync timings", [] (BWDice& d) { d.resetSyncTimings(); }, &BWDice::syncTimings, &BWDice::syncTimingRange, 12, { 3, 12 } },
    };

    for (const auto& c : cases)
    {
        const BWVoiceInts edited { 5, 6, 7, 8, 9 };
        const juce::Range<int> editedRange { 2, 9 };
        (dice.*c.voices).set (edited, BWWriteFlags::notify);
        (dice.*c.range).set (editedRange, BWWriteFlags::notify);
        showDice();
        const auto entries = manager.undoManager.getNumHistoryEntries();

        c.reset (dice);
        BWVoiceInts expected;
        expected.fill (c.voiceValue);
        EXPECT_EQ ((dice.*c.voices).get(), expected) << c.name;
        EXPECT_EQ ((dice.*c.range).get(), c.defaultRange) << c.name;
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), entries + 1) << c.name;

        manager.undoManager.undo();
        EXPECT_EQ ((dice.*c.voices).get(), edited) << c.name;
        EXPECT_EQ ((dice.*c.range).get(), editedRange) << c.name;
    }
}

// With a human chord selected, the reset writes 100 into that chord's velocities and leaves the
// dice's velocity range at 40..60.
TEST_F (DiceTest, ResetVelocitiesOfASelectedChordLeavesTheRange)
{
    BWChordList human;
    BWChord c;
    c.velocities = { 10, 20, 30, 40, 50 };
    human.push_back (c);
    manager.sequencer.humanChordsState.set (human, BWWriteFlags::silent);
    dice.velocityRange.set (juce::Range<int> (40, 60), BWWriteFlags::silent);

    adapter.selectHumanChord (0);
    dice.resetVelocities();

    const std::array<std::uint8_t, 5> hundred { 100, 100, 100, 100, 100 };
    EXPECT_EQ (manager.sequencer.humanChordsState.get()[0].velocities, hundred);
    EXPECT_EQ (dice.velocityRange.get(), juce::Range<int> (40, 60));
}

// Resetting inversions also clears the voice locks in both the dice and its adapter, enables every
// voice at octave 0, and records all of it as one entry.
TEST_F (DiceTest, ResetInversionsClearsLocksAndEnablesEveryVoice)
{
    dice.locks.set (BWVoiceFlags { true, false, true, false, false }, BWWriteFlags::silent);
    dice.inversions.set (voices ({ false, true, false, true, true }, { -1, 1, 0, 0, 1 }), BWWriteFlags::silent);
    showDice();

    dice.resetInversions();

    EXPECT_EQ (adapter.locks.get(), BWVoiceFlags {});
    EXPECT_EQ (dice.locks.get(), BWVoiceFlags {});
    EXPECT_EQ (dice.inversions.get(), voices ({ true, true, true, true, true }, { 0, 0, 0, 0, 0 }));
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 1u);
}

//==============================================================================
TEST_F (DiceTest, VoiceSettingsAndModeReachUnlockedRobotChordsOnly)
{
    // Chord 0 is plain, chord 1 is locked, and chord 2 has its own velocity and sync-timing
    // infinity. The dice's voice settings and mode reach all of chord 0, skip chord 1, and reach
    // chord 2 except for the aspects its infinity flags keep; none of this enters the undo
    // history.
    auto& robot = manager.sequencer.robotChordsState;
    BWChordList list (3);
    list[1].lock = 1;
    list[2].velocitiesInfinity = 1;
    list[2].syncTimingsInfinity = 1;
    robot.set (list, BWWriteFlags::silent);

    dice.inversions.set (voices ({ true, false, true, false, true }, { -1, 0, 1, 0, -1 }), BWWriteFlags::silent);
    dice.velocities.set (BWVoiceInts { 11, 22, 33, 44, 55 }, BWWriteFlags::silent);
    dice.timings.set (BWVoiceInts { 1, 2, 3, 4, 5 }, BWWriteFlags::silent);
    dice.syncTimings.set (BWVoiceInts { 6, 7, 8, 9, 10 }, BWWriteFlags::silent);

    dice.applyVoiceSettingsToRobotChords();
    manager.setRobotChordMode (BWChordMode::syncTiming);

    const auto out = robot.get();
    const BWChord untouched;
    const std::array<std::uint8_t, 5> velocities { 11, 22, 33, 44, 55 }, timings { 1, 2, 3, 4, 5 },
        syncTimings { 6, 7, 8, 9, 10 };

    EXPECT_EQ (out[0].velocities, velocities);
    EXPECT_EQ (out[0].timings, timings);
    EXPECT_EQ (out[0].syncTimings, syncTimings);
    EXPECT_EQ (out[0].inversions[0].octave, -1);
    EXPECT_EQ (out[0].inversions[1].enabled, 0);
    EXPECT_EQ (out[0].mode, BWChordMode::syncTiming);

    EXPECT_EQ (out[1].velocities, untouched.velocities);
    EXPECT_EQ (out[1].timings, untouched.timings);
    EXPECT_EQ (out[1].mode, untouched.mode);

    EXPECT_EQ (out[2].velocities, untouched.velocities) << "its own infinity keeps them";
    EXPECT_EQ (out[2].syncTimings, untouched.syncTimings);
    EXPECT_EQ (out[2].timings, timings);
    EXPECT_EQ (out[2].mode, BWChordMode::syncTiming);

    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 0u);
}

// With no robot chords, both calls leave the list empty, notified stays true so nothing was queued
// for delivery, and no undo entry appears.
TEST_F (DiceTest, EmptyRobotListStaysUnchanged)
{
    auto& robot = manager.sequencer.robotChordsState;
    robot.timerCallback(); // nothing pending from construction

    dice.applyVoiceSettingsToRobotChords();
    manager.setRobotChordMode (BWChordMode::timing);

    EXPECT_TRUE (robot.get().empty());
    EXPECT_TRUE (robot.notified.load());
    EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 0u);
}

//==============================================================================
TEST_F (DiceTest, AudioThreadRollsAllocateNothing)
{
    // All seven rolling flags are raised so rollChord touches every aspect. allocations starts at
    // 1, so the check fails if the thread never stores its count.
    for (auto* v : { &dice.chordInversionTrigger, &dice.inversionsInfinity, &dice.velocitiesInfinity,
                     &dice.timingsInfinity, &dice.syncTimingsInfinity, &dice.arpeggiatorModeTrigger,
                     &dice.arpeggiatorNoteLengthTrigger })
        v->set (true, BWWriteFlags::silent);

    std::size_t allocations = 1;
    bool allRolled = false;
    // Bits 0, 2 and 5 are set, counting from the right of the string.
    const std::bitset<9> someInversions ("000100101");

    std::thread audio ([&]
    {
        notificationsDeferred = true;
        auto chord = sentinelChord();
        const auto work = [&]
        {
            chord = sentinelChord();
            // True only when rollChord reports a change and all seven aspect bits (127) are set.
            allRolled = dice.rollChord (chord) && rolledAspects (chord) == 127;
            BWDice::pickEnabled (dice.chordsTriggered.get());
            BWDice::pickEnabled (someInversions);
            BWDice::rollFromRange (juce::Range<int> (20, 100));
            BWDice::rollSyncTiming (juce::Range<int> (3, 12));
            adapter.clearChordSelection();
        };

        work(); // first use of the thread's generator
        // Counting starts after the warm-up call, and all 100 repetitions, including
        // clearChordSelection, must allocate nothing.
        testsupport::ScopedAllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            work();
        allocations = counter.count();
    });
    audio.join();

    EXPECT_TRUE (allRolled);
    EXPECT_EQ (allocations, 0u);
}

//==============================================================================
// Undo after the chord editor's dice, whatever the editor shows: one step brings back every
// undoable value the roll changed.
namespace
{
// Captures the dice and the robot, human and pad lists by value, so a snapshot taken before a roll
// can be compared after undo.
struct ModelSnapshot
{
    explicit ModelSnapshot (BWManager& m)
        : dice (m.dice), robot (m.sequencer.robotChordsState.get()), human (m.sequencer.humanChordsState.get()),
          pads (m.sequencer.padsState.get())
    {
    }

    // Chord records never compare equal; their bytes do.
    template <typename List>
    static bool sameBytes (const List& a, const List& b)
    {
        // Compares bytes because == on BWChord never holds. Empty lists are treated as equal
        // before memcmp runs, since an empty list's data pointer may be null.
        return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (BWChord)) == 0);
    }

    bool operator== (const ModelSnapshot& o) const
    {
        return dice == o.dice && sameBytes (robot, o.robot) && sameBytes (human, o.human) && sameBytes (pads, o.pads);
    }

    DiceSnapshot dice;
    BWChordList robot, human;
    BWPadList pads;
};

// A four-step chord with every voice enabled, velocities of 1 and timings of 127, away from the
// dice defaults of 100 and 0, so a roll or reset visibly changes it.
BWChord listChord (int firstStep)
{
    BWChord c;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = 4;
    c.note = 60;
    for (auto& inversion : c.inversions)
        inversion.enabled = 1;
    c.velocities = { 1, 1, 1, 1, 1 };
    c.timings = { 127, 127, 127, 127, 127 };
    return c;
}
} // namespace

// For each editor source kind (dice, playing, robot, human, pad, triggered), a fresh processor
// gets two robot chords, one human chord and one pad. Twenty seeded rolls then run with mode,
// invertChord and inversion varied per seed; each roll must add exactly one entry and be fully
// reversed by one undo.
TEST (DiceUndo, RollAllIsUndoneWholeInEveryKind)
{
    struct Case
    {
        const char* name;
        std::function<void (BWManager&)> show;
    };

    const Case cases[] = {
        { "dice", [] (BWManager& m) { m.dice.adapter.clearSources(); } },
        { "playing chord",
          [] (BWManager& m)
          {
              m.renderer.playingChord.set ({ true, listChord (0) }, BWWriteFlags::silent);
              m.dice.adapter.setSourceActive (BWChordConfigurationAdapter::playingSource, true);
          } },
        { "robot chord", [] (BWManager& m) { m.dice.adapter.selectRobotChord (1); } },
        { "human chord", [] (BWManager& m) { m.dice.adapter.selectHumanChord (0); } },
        { "pad", [] (BWManager& m) { m.dice.adapter.selectPad (0); } },
        { "triggered chord",
          [] (BWManager& m)
          {
              m.renderer.triggeredChord.set ({ true, listChord (0) }, BWWriteFlags::silent);
              m.dice.adapter.setSourceActive (BWChordConfigurationAdapter::triggeredSource, true);
          } },
    };

    for (const auto& c : cases)
    {
        BWProcessor processor;
        auto& m = processor.manager;
        m.sequencer.robotChordsState.set ({ listChord (0), listChord (4) }, BWWriteFlags::silent);
        m.sequencer.humanChordsState.set ({ listChord (8) }, BWWriteFlags::silent);
        m.sequencer.padsState.set ({ listChord (0) }, BWWriteFlags::silent);
        c.show (m);

        for (int seed = 1; seed <= 20; ++seed)
        {
            // seed % 3 cycles through the three chord modes, and the inversion settings alternate
            // so rolls run both with and without an inversion.
            m.dice.chordMode.set ((BWChordMode) (seed % 3), BWWriteFlags::notify);
            m.dice.invertChord.set (seed % 2 == 0, BWWriteFlags::notify);
            m.dice.chordInversion.set (seed % 9, BWWriteFlags::notify);

            const ModelSnapshot before (m);
            const auto entries = m.undoManager.getNumHistoryEntries();
            threadRandom().setSeed (seed);
            m.dice.rollAll();
            // The history stops growing at maxHistory, so the expected count is capped there.
            ASSERT_EQ (m.undoManager.getNumHistoryEntries(), std::min<std::size_t> (entries + 1, BWUndoManager::maxHistory)) << c.name;

            m.undoManager.undo();
            EXPECT_TRUE (ModelSnapshot (m) == before) << c.name << ", seed " << seed;
        }
    }
}

// Where a voice tab's dice or reset can change no model value (the playing chord is shown,
// and only its flags edit the dice), nothing is recorded.
TEST_F (DiceTest, MirrorOnlyActionsRecordNothing)
{
    // With the playing chord shown (selector kind 1), none of the eight voice rolls and resets may
    // add history or change any snapshotted dice value.
    manager.renderer.playingChord.set ({ true, listChord (0) }, BWWriteFlags::silent);
    adapter.setSourceActive (BWChordConfigurationAdapter::playingSource, true);
    ASSERT_EQ (adapter.selector.get().kind, 1);

    const std::pair<const char*, std::function<void()>> actions[] = {
        { "rollInversions", [&] { dice.rollInversions(); } },   { "rollVelocities", [&] { dice.rollVelocities(); } },
        { "rollTimings", [&] { dice.rollTimings(); } },         { "rollSyncTimings", [&] { dice.rollSyncTimings(); } },
        { "resetInversions", [&] { dice.resetInversions(); } }, { "resetVelocities", [&] { dice.resetVelocities(); } },
        { "resetTimings", [&] { dice.resetTimings(); } },       { "resetSyncTimings", [&] { dice.resetSyncTimings(); } },
    };

    const DiceSnapshot before (dice);

    for (const auto& [name, action] : actions)
    {
        action();
        EXPECT_EQ (manager.undoManager.getNumHistoryEntries(), 0u) << name;
    }

    EXPECT_TRUE (DiceSnapshot (dice) == before);
}

// The rolls honour the locks the editor shows: the dice's own with no chord shown, the
// selected or triggered chord's otherwise.
TEST_F (DiceTest, RollsHonourTheLocksTheEditorShows)
{
    // The human chord locks voices 0 and 2 and has its velocity Lock on. Over 20 seeds of every
    // roll these stay put, while unlocked voice 1's timing must move off 127.
    BWChord locked = listChord (0);
    locked.locks = { 1, 0, 1, 0, 0 };
    locked.velocitiesLock = 1;
    locked.timingsLock = 0;
    locked.inversionsLock = 0;
    locked.velocities = { 7, 7, 7, 7, 7 };
    locked.timings = { 127, 127, 127, 127, 127 };

    manager.sequencer.humanChordsState.set ({ locked }, BWWriteFlags::silent);
    // Selecting the chord loads its flags into the adapter, so the Lock the editor shows is the
    // chord's.
    adapter.selectHumanChord (0);
    ASSERT_TRUE (adapter.velocitiesLock.get());

    for (int seed = 1; seed <= 20; ++seed)
    {
        threadRandom().setSeed (seed);
        dice.rollVelocities();
        dice.rollTimings();
        dice.rollInversions();
        dice.rollAll();
    }

    const auto after = manager.sequencer.humanChordsState.get()[0];
    EXPECT_EQ (after.velocities, locked.velocities) << "the chord's velocity Lock";
    EXPECT_EQ (after.timings[0], 127) << "voice 1 is locked in the chord";
    EXPECT_EQ (after.timings[2], 127) << "voice 3 is locked in the chord";
    EXPECT_NE (after.timings[1], 127) << "an unlocked voice rolls";
    EXPECT_EQ (after.inversions[0].octave, 0);
    EXPECT_EQ (after.inversions[2].octave, 0);

    // Kind 3: the triggered chord's voice locks stand, the dice's own do not.
    dice.locks.set (BWVoiceFlags { false, false, false, false, true }, BWWriteFlags::silent);
    BWChord triggered = listChord (0);
    triggered.locks = { 0, 1, 0, 0, 0 };
    manager.renderer.triggeredChord.set ({ true, triggered }, BWWriteFlags::silent);
    // With the selection cleared and the triggered source active, the editor shows kind 3, which
    // the assertion below checks.
    adapter.clearChordSelection();
    adapter.setSourceActive (BWChordConfigurationAdapter::triggeredSource, true);
    ASSERT_EQ (adapter.selector.get().kind, 3);

    const BWVoiceInts start { 1, 1, 1, 1, 1 };
    adapter.velocities.set (start, BWWriteFlags::silent);
    // The range 20..100 excludes the starting velocity of 1, so any voice that rolls must change.
    dice.velocityRange.set ({ 20, 100 }, BWWriteFlags::silent);
    dice.rollVelocities();
    const auto rolled = adapter.velocities.get();
    EXPECT_EQ (rolled[1], 1) << "locked in the triggered chord";
    EXPECT_NE (rolled[4], 1) << "locked only in the dice, which the editor does not show";
}

// Narrow ranges still return a value: sync -12..-11 and 0..1 give only their start. A velocity
// start near the top of int that would pass the int range once rescaled comes out as INT_MAX.
TEST (DiceRanges, NarrowAndExtremeRangesNeverDrawFromNothing)
{
    struct Case
    {
        const char* name;
        bool sync;
        juce::Range<int> range;
        int lowest, highest;
    };
    constexpr int top = std::numeric_limits<int>::max();
    const Case cases[] = {
        { "sync -12..-11", true, { -12, -11 }, -12, -12 },
        { "sync 0..1 gives its start only", true, { 0, 1 }, 0, 0 },
        { "velocity start past the int range once rescaled", false, { 2100000000, 2100000001 }, top, top },
    };

    threadRandom().setSeed (99);

    for (const auto& c : cases)
    {
        int low = top, high = std::numeric_limits<int>::min();
        for (int draw = 0; draw < 500; ++draw)
        {
            const int v = c.sync ? BWDice::rollSyncTiming (c.range) : BWDice::rollFromRange (c.range);
            low = std::min (low, v);
            high = std::max (high, v);
        }
        EXPECT_EQ (low, c.lowest) << c.name;
        EXPECT_EQ (high, c.highest) << c.name;
    }

    // Whole-int ranges stay inside them (no overflow on the way).
    for (int draw = 0; draw < 500; ++draw)
    {
        EXPECT_GE (BWDice::rollSyncTiming ({ 0, top }), 0);
        EXPECT_GE (BWDice::rollFromRange ({ std::numeric_limits<int>::min(), top }), std::numeric_limits<int>::min());
    }
}

// A voice reset whose values already are the defaults changes nothing, whatever the editor
// shows: it records no step, so it cannot push a real one out of the short history. The first
// reset, which does change something, is still one step.
TEST (DiceUndo, ResetsAtTheDefaultsRecordNothingInEveryKind)
{
    // Each of the four resets runs in three source kinds, on a fresh processor whose voice values,
    // ranges, locks and inversions all differ from their defaults. The first reset records one
    // entry. The second finds everything already at defaults, so it must leave both the history
    // and the snapshot unchanged, and one undo then restores the state from before the first
    // reset.
    struct Kind
    {
        const char* name;
        std::function<void (BWManager&)> show;
    };
    // Chords whose voice settings all differ from the defaults.
    const auto editedChord = []
    {
        // Octave 1 on voice 0 makes the chord's inversions differ from the defaults as well.
        auto c = listChord (4);
        c.inversions[0].octave = 1;
        return c;
    };
    const Kind kinds[] = {
        { "dice", [] (BWManager& m) { m.dice.adapter.clearSources(); } },
        { "robot chord", [] (BWManager& m) { m.dice.adapter.selectRobotChord (1); } },
        { "triggered chord",
          [editedChord] (BWManager& m)
          {
              m.renderer.triggeredChord.set ({ true, editedChord() }, BWWriteFlags::silent);
              m.dice.adapter.setSourceActive (BWChordConfigurationAdapter::triggeredSource, true);
          } },
    };
    const std::pair<const char*, std::function<void (BWDice&)>> resets[] = {
        { "velocities", [] (BWDice& d) { d.resetVelocities(); } },
        { "timings", [] (BWDice& d) { d.resetTimings(); } },
        { "sync timings", [] (BWDice& d) { d.resetSyncTimings(); } },
        { "inversions", [] (BWDice& d) { d.resetInversions(); } },
    };

    for (const auto& kind : kinds)
    {
        for (const auto& [name, reset] : resets)
        {
            SCOPED_TRACE (std::string (kind.name) + ", " + name);
            BWProcessor processor;
            auto& m = processor.manager;
            m.sequencer.robotChordsState.set ({ listChord (0), editedChord() }, BWWriteFlags::silent);
            m.dice.velocityRange.set ({ 2, 9 }, BWWriteFlags::silent);
            m.dice.timingRange.set ({ 2, 9 }, BWWriteFlags::silent);
            m.dice.syncTimingRange.set ({ 2, 9 }, BWWriteFlags::silent);
            m.dice.velocities.set ({ 5, 6, 7, 8, 9 }, BWWriteFlags::silent);
            m.dice.timings.set ({ 5, 6, 7, 8, 9 }, BWWriteFlags::silent);
            m.dice.syncTimings.set ({ 5, 6, 7, 8, 9 }, BWWriteFlags::silent);
            m.dice.locks.set ({ true, false, false, false, false }, BWWriteFlags::silent);
            m.dice.inversions.set (voices ({ false, true, true, true, true }, { 1, 0, 0, 0, 0 }), BWWriteFlags::silent);
            kind.show (m);

            const ModelSnapshot before (m);
            reset (m.dice);
            ASSERT_EQ (m.undoManager.getNumHistoryEntries(), 1u) << "a real change";

            const ModelSnapshot atDefaults (m);
            reset (m.dice);
            EXPECT_EQ (m.undoManager.getNumHistoryEntries(), 1u) << "nothing to restore";
            EXPECT_TRUE (ModelSnapshot (m) == atDefaults);

            m.undoManager.undo();
            EXPECT_TRUE (ModelSnapshot (m) == before) << "the one step is the real change";
        }
    }
}
} // namespace dice_test
