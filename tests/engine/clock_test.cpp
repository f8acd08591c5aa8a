#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "SequencerRig.h"

namespace clock_test
{

using namespace sequencertest;

namespace
{
// 120 BPM at 48 kHz: a 1/16 step is 6000 samples.
constexpr juce::int64 sixteenth = 6000;

// The first pitch struck at each chord start, one per start position.
std::vector<std::pair<juce::int64, int>> startsOf (const std::vector<Event>& events)
{
    std::vector<std::pair<juce::int64, int>> starts;
    for (const auto& e : SequencerRig::noteOns (events))
        if (starts.empty() || starts.back().first != e.position)
            starts.emplace_back (e.position, e.data1);
    return starts;
}
} // namespace

//==============================================================================
TEST (SequencerClock, AStartInTheSongLandsOnTheStepItsPositionImplies)
{
    SequencerRig rig;
    rig.play (1'000'000, 512);

    EXPECT_TRUE (rig.r.sequencerStarted);
    EXPECT_EQ (rig.r.lastStepCount, 166);
    EXPECT_EQ (rig.r.sequenceStep, 6);
    EXPECT_EQ (rig.r.currentStep.get(), 6);
    EXPECT_TRUE (rig.r.sequencerRunning.get());
}

TEST (SequencerClock, APreRollStartsOnTheRangesMinAtPositionZero)
{
    SequencerRig rig;
    rig.m.sequencer.activeRange.set (juce::Range<int> (4, 7), BWWriteFlags::notify);
    rig.setHuman (oneChordPerStep (8));

    rig.play (-100, 512);

    const auto starts = startsOf (rig.host);
    ASSERT_FALSE (starts.empty());
    EXPECT_EQ (starts.front().first, 0) << "block sample 100";
    EXPECT_EQ (rig.r.sequenceStep, 4);
}

TEST (SequencerClock, TheRangeLoopsAndInfinityRegeneratesEveryFewPasses)
{
    SequencerRig rig;
    auto& sequencer = rig.m.sequencer;
    sequencer.activeRange.set (juce::Range<int> (4, 7), BWWriteFlags::notify);
    sequencer.infinityEnabled.set (true, BWWriteFlags::notify);
    sequencer.infinityCycles.set (2, BWWriteFlags::notify);
    sequencer.rhythmicPreset.set (8, BWWriteFlags::notify);
    sequencer.robotEnabled.set (false, BWWriteFlags::notify);
    rig.setHuman (oneChordPerStep (8));

    // (step, passes counted, robot chords) at every step.
    std::vector<std::tuple<int, int, std::size_t>> seen;
    for (juce::int64 p = 0; p < 9 * sixteenth; p += sixteenth)
    {
        rig.play (p, 512);
        seen.emplace_back (rig.r.sequenceStep, rig.r.infinityCycleCount, sequencer.robotChordsState.get().size());
        rig.play (p + 512, sixteenth - 512);
    }

    const std::vector<std::tuple<int, int, std::size_t>> expected {
        { 4, 0, 0 }, { 5, 0, 0 }, { 6, 0, 0 }, { 7, 0, 0 }, { 4, 1, 0 }, // first return: counted only
        { 5, 1, 0 }, { 6, 1, 0 }, { 7, 1, 0 }, { 4, 0, 5 },              // second return: a cycle
    };
    EXPECT_EQ (seen, expected);

    std::vector<int> notes;
    for (const auto& s : startsOf (rig.host))
        notes.push_back (s.second);
    ASSERT_GE (notes.size(), 9u);
    EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + 5), (std::vector<int> { 44, 45, 46, 47, 44 }));
}

TEST (SequencerClock, AStepLeftOutsideAShrunkRangeReturnsToMin)
{
    SequencerRig rig;
    rig.setHuman (oneChordPerStep (16));

    rig.play (0, 10 * sixteenth + 512);
    EXPECT_EQ (rig.r.sequenceStep, 10);

    rig.m.sequencer.activeRange.set (juce::Range<int> (0, 3), BWWriteFlags::notify);
    rig.play (10 * sixteenth + 512, sixteenth);
    EXPECT_EQ (rig.r.sequenceStep, 0);

    // Ends outside the steps are clamped into 0..63.
    rig.m.sequencer.activeRange.set (juce::Range<int> (-5, 500), BWWriteFlags::notify);
    rig.play (11 * sixteenth + 512, sixteenth);
    EXPECT_EQ (rig.r.sequenceStep, 1);
}

TEST (SequencerClock, BadNoteLengthsAndRangesAreClamped)
{
    SequencerRig rig;
    auto& sequencer = rig.m.sequencer;
    sequencer.noteLength.set (static_cast<BWNoteLength> (200), BWWriteFlags::notify);
    sequencer.activeRange.set (juce::Range<int> (90, 120), BWWriteFlags::notify);
    rig.setHuman (oneChordPerStep (64));

    // Note length 200 plays as 1/64 (1500 samples); the range as 63..63, so the chord on
    // step 63 ends and starts again at every boundary.
    rig.play (0, 4 * 1500, 500);
    EXPECT_EQ (rig.r.sequenceStep, 63);

    std::set<juce::int64> starts;
    for (const auto& s : startsOf (rig.host))
        starts.insert (s.first);
    EXPECT_EQ (starts, (std::set<juce::int64> { 0, 1500, 3000, 4500 }));
}

TEST (SequencerClock, AChordEndsAtTheSampleTheNextOneStarts)
{
    SequencerRig rig;
    rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
    rig.setHuman ({ makeChord (0, 4, 60), makeChord (4, 4, 64) });

    rig.play (0, 5 * sixteenth);

    const auto starts = startsOf (rig.host);
    ASSERT_EQ (starts.size(), 2u);
    EXPECT_EQ (starts[1].first, 4 * sixteenth);

    std::set<int> firstChord;
    for (const auto& e : SequencerRig::noteOns (rig.host))
        if (e.position == 0)
            firstChord.insert (e.data1);

    std::set<int> ended;
    for (const auto& e : SequencerRig::noteOffs (rig.host))
    {
        EXPECT_EQ (e.position, 4 * sixteenth) << e;
        ended.insert (e.data1);
    }
    EXPECT_EQ (ended, firstChord);
}

TEST (SequencerClock, LinearModeLetsOnlyTheRobotChordSound)
{
    SequencerRig rig;
    rig.m.sequencer.linear.set (true, BWWriteFlags::notify);
    rig.setHuman ({ makeChord (0, 4, 40) });
    rig.setRobot ({ makeChord (0, 4, 80) });

    rig.play (0, 512);

    const auto robotVoicing = BWChord::computeVoicing (makeChord (0, 4, 80), 48000, 0, 127, {});
    std::set<int> robotPitches (robotVoicing.pitches.begin(), robotVoicing.pitches.begin() + robotVoicing.voiceCount);

    const auto ons = SequencerRig::noteOns (rig.host);
    ASSERT_FALSE (ons.empty());
    for (const auto& e : ons)
        EXPECT_TRUE (robotPitches.count (e.data1) == 1) << e;

    const auto playing = rig.r.playingChord.get();
    EXPECT_TRUE (playing.first);
    EXPECT_EQ (playing.second.note, 80);
}

TEST (SequencerClock, AHostStopEndsBothSequencesAtThatSample)
{
    SequencerRig rig;
    auto& sequencer = rig.m.sequencer;
    sequencer.infinityEnabled.set (true, BWWriteFlags::notify);
    sequencer.infinityCycles.set (8, BWWriteFlags::notify);
    sequencer.activeRange.set (juce::Range<int> (0, 1), BWWriteFlags::notify);
    rig.setHuman ({ makeChord (0, 2, 40) });
    rig.setRobot ({ makeChord (0, 2, 80) });

    const auto stopAt = rig.play (0, 3 * sixteenth);
    EXPECT_EQ (rig.r.infinityCycleCount, 1);
    rig.clear();

    rig.stopped (stopAt);

    const int voices = BWChord::computeVoicing (makeChord (0, 2, 40), 48000, 0, 127, {}).voiceCount;
    const auto offs = SequencerRig::noteOffs (rig.host);
    EXPECT_EQ ((int) offs.size(), 2 * voices);
    for (const auto& e : offs)
        EXPECT_EQ (e.position, stopAt);

    EXPECT_FALSE (rig.r.sequencerRunning.get());
    EXPECT_FALSE (rig.r.sequencerStarted);
    EXPECT_EQ (rig.r.infinityCycleCount, 0);
}

TEST (SequencerClock, BoundariesFallWhereTheDivisionPutsThemAcrossJumps)
{
    SequencerRig rig;
    auto& sequencer = rig.m.sequencer;
    sequencer.noteLength.set (BWNoteLength::thirtySecondTriplet, BWWriteFlags::notify);
    sequencer.activeRange.set (juce::Range<int> (0, 63), BWWriteFlags::notify);
    sequencer.robotEnabled.set (false, BWWriteFlags::notify);
    rig.setHuman (oneChordPerStep (64));

    // 133 BPM: a step of 1/32T is 240 / 133 x 48000 / 48 samples, not a whole number.
    const double bpm = 133.0;
    const double stepSamples = 240.0 / bpm * SequencerRig::rate * noteLengthDurations[(std::size_t) BWNoteLength::thirtySecondTriplet];

    // The rule applied to every sample, as a reference.
    std::vector<juce::int64> expected;
    bool started = false;
    int lastCount = 0;
    double lastFraction = 0.0;

    auto run = [&] (juce::int64 start, juce::int64 length)
    {
        for (juce::int64 done = 0; done < length; done += SequencerRig::blockSize)
            for (int i = 0; i < SequencerRig::blockSize; ++i)
            {
                const double x = (double) (start + done + i) / stepSamples;
                const int count = (int) std::floor (x);
                const double fraction = x - std::floor (x);
                if ((! started && x >= 0.0) || (count != lastCount && lastFraction > fraction))
                    expected.push_back (start + done + i);
                started = true;
                lastCount = count;
                lastFraction = fraction;
            }

        rig.play (start, length, SequencerRig::blockSize, bpm);
    };

    run (0, 60000);
    run (20000, 30000);      // the host loops back
    run (1'000'003, 40000);  // and jumps ahead
    run (1'000'003 + 40960 + 1, 20000); // a block that skips one sample

    std::vector<juce::int64> starts;
    for (const auto& s : startsOf (rig.host))
        starts.push_back (s.first);

    EXPECT_GT (expected.size(), 60u);
    EXPECT_EQ (starts, expected);
}

// A new step length keeps the sequence's step and counts the new grid's boundaries from the
// sample it takes effect on, a boundary on that very sample too.
TEST (SequencerClock, ANewStepLengthCountsTheBoundaryOnTheSampleItTakesEffect)
{
    struct Case
    {
        const char* what;
        juce::int64 changeAt;
        std::vector<juce::int64> startsAfter;
    };
    // 1/16 steps of 6000 samples, then 1/32 steps of 3000.
    const Case cases[] = {
        { "on a boundary of both grids", 6 * sixteenth, { 36000, 39000, 42000 } },
        { "on a boundary of the new grid only", 6 * sixteenth + 3000, { 39000, 42000, 45000 } },
        { "in the middle of a step of both", 6 * sixteenth + 1500, { 39000, 42000, 45000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerRig rig;
        rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
        rig.setHuman (oneChordPerStep (32));
        rig.receiver.honoursAllNotesOff = false;

        rig.play (0, c.changeAt, 500);
        const int step = rig.r.sequenceStep;
        rig.m.sequencer.noteLength.set (BWNoteLength::thirtySecond, BWWriteFlags::notify);
        rig.clear();
        rig.stopped (rig.play (c.changeAt, 3 * 3000, 500));

        std::vector<juce::int64> at;
        std::vector<int> notes, expectedNotes;
        for (const auto& s : startsOf (rig.host))
        {
            at.push_back (s.first);
            notes.push_back (s.second);
            expectedNotes.push_back (40 + step + (int) expectedNotes.size() + 1);
        }
        EXPECT_EQ (at, c.startsAfter);
        EXPECT_EQ (notes, expectedNotes) << "the sequence goes on from its step " << step;
        EXPECT_EQ (rig.receiver.struckWhileSounding, 0);
        EXPECT_TRUE (rig.receiver.silent()) << rig.receiver.describe();
    }
}

//==============================================================================
TEST (InfinityReroll, RollsWithinTheRangesAndLeavesLockedVoicesAndOtherAspects)
{
    SequencerRig rig;
    auto& dice = rig.m.dice;

    struct Case
    {
        juce::Range<int> velocityRange, syncRange;
        int lowest, highest;
    };

    for (const auto& c : { Case { { 20, 100 }, { 3, 12 }, 20, 100 }, Case { { 100, 100 }, { 7, 7 }, 100, 100 } })
    {
        dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
        dice.syncTimingsInfinity.set (true, BWWriteFlags::notify);
        dice.velocityRange.set (c.velocityRange, BWWriteFlags::notify);
        dice.syncTimingRange.set (c.syncRange, BWWriteFlags::notify);
        dice.locks.set ({ true, false, false, false, false }, BWWriteFlags::notify);
        dice.velocities.set ({ 1, 1, 1, 1, 1 }, BWWriteFlags::notify);
        dice.syncTimings.set ({ 99, 99, 99, 99, 99 }, BWWriteFlags::notify);

        for (int pass = 0; pass < 50; ++pass)
        {
            rig.onAudioThread ([&] { rig.r.rollInfinity(); });

            const auto velocities = dice.velocities.get();
            const auto sync = dice.syncTimings.get();
            EXPECT_EQ (velocities[0], 1) << "voice 0 is locked";
            EXPECT_EQ (sync[0], 99);

            for (std::size_t v = 1; v < 5; ++v)
            {
                EXPECT_TRUE (velocities[v] >= c.lowest && velocities[v] <= c.highest) << velocities[v];
                EXPECT_TRUE (sync[v] >= c.syncRange.getStart() && sync[v] <= c.syncRange.getEnd()) << sync[v];
            }
        }
    }

    // Aspects that are not rolled are not written at all.
    dice.timingsInfinity.set (false, BWWriteFlags::notify);
    dice.inversionsInfinity.set (true, BWWriteFlags::notify);
    dice.inversionsLock.set (true, BWWriteFlags::notify);
    rig.onAudioThread ([&] { rig.r.rollInfinity(); });
    EXPECT_TRUE (dice.timings.notified.load());
    EXPECT_TRUE (dice.inversions.notified.load());
}

TEST (InfinityReroll, ATopRangeGivesItsStartWithoutDrawing)
{
    SequencerRig rig;
    auto& dice = rig.m.dice;
    dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    dice.velocityRange.set (juce::Range<int> (123, 127), BWWriteFlags::notify);

    int drawnAfter = 0, expectedNext = 0;

    rig.onAudioThread ([&]
                       {
                           threadRandom().setSeed (42);
                           juce::Random twin (42);
                           expectedNext = twin.nextInt (1000);

                           rig.r.rollInfinity();
                           drawnAfter = threadRandom().nextInt (1000);
                       });

    EXPECT_EQ (dice.velocities.get(), (BWVoiceInts { 128, 128, 128, 128, 128 }));
    EXPECT_EQ (drawnAfter, expectedNext) << "no random number was drawn";
}

//==============================================================================
namespace
{
BWChordList robotEdit;

void editRobotList (BWRenderer& r)
{
    r.manager.sequencer.robotChordsState.set (robotEdit, BWWriteFlags::notify);
}
} // namespace

TEST (RobotReroll, StoresTheListOnlyWhenTheRollChangedTheChord)
{
    SequencerRig rig;
    auto& robot = rig.m.sequencer.robotChordsState;
    rig.m.sequencer.activeRange.set (juce::Range<int> (0, 3), BWWriteFlags::notify);
    rig.setRobot ({ makeChord (0, 4, 60) });

    rig.play (0, 512);
    EXPECT_TRUE (robot.notified.load()) << "nothing rolled, nothing stored";
    EXPECT_EQ (robot.get()[0].velocities[1], 100);

    // The chord starts again when the range comes round.
    rig.m.dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    rig.m.dice.velocityRange.set (juce::Range<int> (10, 10), BWWriteFlags::notify);
    rig.play (512, 4 * sixteenth);

    EXPECT_FALSE (robot.notified.load()) << "stored with a deferred notification";
    EXPECT_EQ (robot.get()[0].velocities[1], 10);
    EXPECT_EQ (rig.r.robotChords[0].velocities[1], 10) << "the renderer plays the rolled chord";
}

TEST (RobotReroll, AnEditMadeDuringTheRollWins)
{
    SequencerRig rig;
    auto& robot = rig.m.sequencer.robotChordsState;
    rig.m.dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    rig.m.dice.velocityRange.set (juce::Range<int> (10, 10), BWWriteFlags::notify);
    rig.setRobot ({ makeChord (0, 4, 60) });

    robotEdit = { makeChord (0, 4, 99) };
    rig.r.robotRerollHook = editRobotList;
    rig.play (0, 512);
    rig.r.robotRerollHook = nullptr;

    const auto list = robot.get();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].note, 99);
    EXPECT_EQ (list[0].velocities[1], 100) << "the roll was not stored over the edit";

    // The chord plays as the renderer had copied it.
    EXPECT_EQ (rig.r.playingChord.get().second.note, 60);
}

TEST (RobotReroll, AListChangedSinceTheLastRefreshIsNotRolled)
{
    SequencerRig rig;
    auto& robot = rig.m.sequencer.robotChordsState;
    rig.m.dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    rig.m.dice.velocityRange.set (juce::Range<int> (10, 10), BWWriteFlags::notify);
    rig.setRobot ({ makeChord (0, 4, 60), makeChord (4, 4, 64), makeChord (8, 4, 67) });
    rig.play (0, 512);

    // Shortened behind the renderer's back: its copy and table still hold three chords.
    robot.set ({ makeChord (0, 2, 50) }, BWWriteFlags::silent);
    rig.play (512, 4 * sixteenth);

    const auto list = robot.get();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].velocities[1], 100);
    EXPECT_EQ (rig.r.playingChord.get().second.note, 64) << "played as copied";
}

//==============================================================================
TEST (SequencerRealTime, ClockInfinityRerollsAndPadsAllocateNothing)
{
    SequencerRig rig;
    auto& m = rig.m;
    auto& sequencer = m.sequencer;

    BWRhythmicPreset mine;
    mine.name = "mine";
    mine.stepsCount = 16;
    mine.steps = { { 0, 2 }, { 4, 2 }, { 8, 0 }, { 12, 0 } };
    m.rhythmicPresetsManager.userPresets.set ({ mine }, BWWriteFlags::notify);
    sequencer.rhythmicPreset.set (18, BWWriteFlags::notify);
    sequencer.steps.set (32, BWWriteFlags::notify);
    sequencer.noteLength.set (BWNoteLength::thirtySecond, BWWriteFlags::notify);
    sequencer.activeRange.set (juce::Range<int> (0, 7), BWWriteFlags::notify);
    sequencer.infinityEnabled.set (true, BWWriteFlags::notify);
    sequencer.infinityCycles.set (1, BWWriteFlags::notify);
    m.dice.velocitiesInfinity.set (true, BWWriteFlags::notify);
    m.dice.inversionsInfinity.set (true, BWWriteFlags::notify);

    BWChordList human;
    for (int s = 0; s < 8; s += 2)
        human.push_back (makeChord (s, 2, 50 + s));
    rig.setHuman (human);
    rig.setRobot ({ makeChord (0, 3, 70), makeChord (3, 5, 72) });
    rig.r.padChord = makeChord (0, 0, 84);

    rig.collect = false;
    std::size_t allocations = 1;

    rig.onAudioThread ([&]
                       {
                           juce::int64 position = 0;
                           auto run = [&] (int blocks)
                           {
                               for (int b = 0; b < blocks; ++b, position += SequencerRig::blockSize)
                                   rig.runBlock (position, SequencerRig::blockSize, true, 120.0);
                           };

                           run (64); // first use of the thread's generator and every path once

                           testsupport::ScopedAllocationCounter counter;
                           run (100);
                           rig.r.padGate = true;
                           rig.r.padEvent.store (true);
                           run (40);
                           rig.r.padGate = false;
                           rig.r.padEvent.store (true);
                           m.sequencer.lockPadsToTempo.set (false, BWWriteFlags::notify);
                           rig.r.padGate = true;
                           rig.r.padEvent.store (true);
                           run (40);
                           rig.r.padGate = false;
                           rig.r.padEvent.store (true);
                           run (20);
                           allocations = counter.count();
                       });

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (sequencer.robotChordsState.get().front().firstStep, 0);
    EXPECT_GT (sequencer.robotChordsState.get().size(), 2u) << "the user preset replaced the list";
}

//==============================================================================
// A group restarted while it still sounds ends its notes first: otherwise they hang, and a
// host stop cannot end them either.
TEST (SequencerClock, EveryNoteEndsWhenASoundingChordIsStartedAgain)
{
    struct Case
    {
        const char* what;
        BWChordList chords;
        std::function<void (SequencerRig&)> play;
    };

    const Case cases[] = {
        { "range shrunk to 0..3 at step 5 of a chord over 0..7", { makeChord (0, 8, 48) },
          [] (SequencerRig& rig)
          {
              rig.play (0, 5 * sixteenth + 512);
              rig.m.sequencer.activeRange.set (juce::Range<int> (0, 3), BWWriteFlags::notify);
              rig.play (5 * sixteenth + 512, 2 * sixteenth);
          } },
        { "a chord over 4..7 inside one over 0..7, stopped at step 6", { makeChord (0, 8, 48), makeChord (4, 4, 55) },
          [] (SequencerRig& rig) { rig.play (0, 6 * sixteenth + 512); } },
        { "relocated to -200000 while a chord sounds", { makeChord (0, 8, 48) },
          [] (SequencerRig& rig)
          {
              rig.play (0, 2 * sixteenth);
              rig.play (-200000, 2048);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerRig rig;
        rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
        rig.setHuman (c.chords);
        c.play (rig);
        ASSERT_FALSE (rig.receiver.silent()) << "a chord sounds before the stop";

        rig.stopped (-190000);
        EXPECT_TRUE (rig.receiver.silent()) << rig.receiver.describe();
        for (int n = 0; n < 128; ++n)
            for (int ch = 0; ch < 17; ++ch)
                EXPECT_EQ (rig.r.soundingNotes[n][ch], 0) << n << " " << ch;
    }
}

TEST (SequencerClock, TheStepGridFollowsTheHostsBeatsAcrossATempoChange)
{
    // Two quarter notes at 120 BPM (48000 samples), then 100 BPM, where a 1/16 is 7200
    // samples: the steps fall on the host's beats from sample 48000 on, not on multiples of
    // 7200 samples counted from 0.
    SequencerRig rig;
    rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
    rig.setHuman (oneChordPerStep (32));
    rig.ppq = 0.0;

    rig.play (0, 48000, 500, 120.0);
    rig.clear();
    rig.play (48000, 4 * 7200, 480, 100.0);

    std::vector<juce::int64> starts;
    for (const auto& s : startsOf (rig.host))
        starts.push_back (s.first);
    EXPECT_EQ (starts, (std::vector<juce::int64> { 48000, 55200, 62400, 69600 }));
}

TEST (SequencerClock, AtAConstantTempoQuarterNotesAndSamplesGiveTheSameSteps)
{
    auto startsWith = [] (bool quarterNotes)
    {
        SequencerRig rig;
        rig.setHuman (oneChordPerStep (32));
        if (quarterNotes)
            rig.ppq = 0.0;
        // An odd block size puts block starts between the sample grid's round numbers.
        rig.play (0, 20 * sixteenth, 317, 120.0);
        return startsOf (rig.host);
    };

    const auto fromSamples = startsWith (false);
    EXPECT_GE (fromSamples.size(), 20u);
    EXPECT_EQ (startsWith (true), fromSamples);
}

//==============================================================================
namespace
{
// Some hosts count their song position in ticks and report it in quarter notes rounded to the
// tick, 1/1920 of a beat: a block's reported start then lies up to half a tick before or
// after where the previous block ended.
constexpr int hostTicks = 1920;

// Every note-on and note-off of the musical test state played for a minute with the host's
// position in quarter notes, exact or rounded to ticks, and then stopped. The robot chords
// re-roll with the audio thread's own dice, seeded so that two runs roll the same.
struct MinutePlayed
{
    std::vector<Event> notes;
    int noteOns = 0;
    int struckWhileSounding = 0;
    std::string leftSounding;
};

MinutePlayed playAMinute (double bpm, int block, BWNoteLength length, int ticks)
{
    SequencerRig rig;
    rig.m.sequencer.noteLength.set (length, BWWriteFlags::notify);
    rig.m.sequencer.activeRange.set (juce::Range<int> (0, 15), BWWriteFlags::notify);
    rig.setHuman ({ makeChord (0, 4, 48), makeChord (4, 2, 53), makeChord (6, 6, 55), makeChord (12, 4, 50) });
    rig.setRobot ({ makeChord (0, 8, 60), makeChord (8, 3, 62), makeChord (11, 5, 57) });
    rig.ppq = 0.0;
    rig.ppqTicks = ticks;
    rig.receiver.honoursAllNotesOff = false;

    const auto minute = (juce::int64) (60.0 * SequencerRig::rate);
    rig.onAudioThread ([&]
                       {
                           threadRandom().setSeed (62);
                           juce::int64 done = 0;
                           for (; done < minute; done += block)
                               rig.runBlock (done, block, true, bpm);
                           rig.runBlock (done, block, false, bpm);
                       });

    MinutePlayed played;
    for (const auto& e : rig.host)
        if (e.isNoteOn() || e.isNoteOff())
            played.notes.push_back (e);
    played.noteOns = rig.receiver.noteOns;
    played.struckWhileSounding = rig.receiver.struckWhileSounding;
    played.leftSounding = rig.receiver.silent() ? "" : rig.receiver.describe();
    return played;
}
} // namespace

TEST (SequencerClock, AHostThatRoundsItsBeatPositionToTicksPlaysTheSameStepsAsAnExactOne)
{
    for (const double bpm : { 97.3, 130.0, 140.0 })
    {
        // Samples of one tick at this tempo: the rounding the block starts may carry.
        const double tickSamples = 60.0 / bpm * SequencerRig::rate / hostTicks;

        for (const int block : { 256, 512, 1024, 8192 })
        {
            for (const auto length : { BWNoteLength::sixteenth, BWNoteLength::thirtySecond })
            {
                SCOPED_TRACE (testing::Message() << bpm << " BPM, blocks of " << block << ", step length " << (int) length);
                const auto exact = playAMinute (bpm, block, length, 0);
                const auto rounded = playAMinute (bpm, block, length, hostTicks);

                for (const auto* run : { &exact, &rounded })
                {
                    EXPECT_GT (run->noteOns, 300);
                    EXPECT_EQ (run->struckWhileSounding, 0);
                    EXPECT_EQ (run->leftSounding, "") << "notes without their own note-off";
                }

                // The same notes in the same order, each within a tick of its exact place.
                ASSERT_EQ (rounded.notes.size(), exact.notes.size());
                int apart = 0;
                for (size_t i = 0; i < exact.notes.size(); ++i)
                {
                    const auto& a = exact.notes[i];
                    const auto& b = rounded.notes[i];
                    const bool same = a.status == b.status && a.data1 == b.data1
                                      && (double) std::abs (a.position - b.position) <= tickSamples;
                    if (! same && apart++ < 3)
                        ADD_FAILURE() << "note event " << i << ": exact " << a << ", rounded " << b;
                }
                EXPECT_EQ (apart, 0) << "of " << exact.notes.size() << " note events";
            }
        }
    }
}

// A loop back by about a bar, a seek ahead by about three bars and a tempo change, each made
// in the first half of a step by a host that rounds its position to ticks: the chords after
// it start on the host's steps again, each step's own chord. The moves land half a step
// further on, so that the sequence moves on by a step only where the host's steps do.
TEST (SequencerClock, LoopsSeeksAndTempoChangesOfATickRoundingHostLandOnItsSteps)
{
    struct Case
    {
        const char* what;
        double beatsMoved;
        double bpmAfter;
    };
    const Case cases[] = { { "loop back", -3.875, 130.0 }, { "seek ahead", 12.125, 130.0 },
                           { "tempo change", 0.0, 140.0 } };

    constexpr int block = 1024;
    constexpr double bpmBefore = 130.0;
    const auto quarterAt = [] (double bpm) { return 60.0 / bpm * SequencerRig::rate; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerRig rig;
        rig.m.sequencer.activeRange.set (juce::Range<int> (0, 15), BWWriteFlags::notify);
        rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
        rig.setHuman (oneChordPerStep (16));
        rig.ppq = 0.0;
        rig.ppqTicks = hostTicks;
        rig.receiver.honoursAllNotesOff = false;

        // The host's own timeline: its sample count follows its beats at each tempo.
        juce::int64 sample = 0;
        double beatsAtMove = 0.0;
        juce::int64 sampleAtMove = 0;

        rig.onAudioThread ([&]
                           {
                               // Six beats and then on to the first half of a step.
                               for (;;)
                               {
                                   const double steps = *rig.ppq * 4.0;
                                   if (*rig.ppq >= 6.0 && steps - std::floor (steps) > 0.2 && steps - std::floor (steps) < 0.4)
                                       break;
                                   rig.runBlock (sample, block, true, bpmBefore);
                                   sample += block;
                               }

                               *rig.ppq += c.beatsMoved;
                               sample += (juce::int64) std::llround (c.beatsMoved * quarterAt (bpmBefore));
                               beatsAtMove = *rig.ppq;
                               sampleAtMove = sample;
                               rig.clear();

                               for (int i = 0; i < 40; ++i, sample += block)
                                   rig.runBlock (sample, block, true, c.bpmAfter);
                               rig.runBlock (sample, block, false, c.bpmAfter);
                           });

        // The step boundaries after the move, on the host's timeline, and the chord of each.
        std::vector<std::pair<juce::int64, int>> expected;
        for (int step = (int) std::ceil (beatsAtMove * 4.0); expected.size() < 6; ++step)
            expected.emplace_back ((juce::int64) std::llround ((double) sampleAtMove + (step / 4.0 - beatsAtMove) * quarterAt (c.bpmAfter)),
                                   40 + step % 16);

        const auto starts = startsOf (rig.host);
        ASSERT_GE (starts.size(), expected.size());
        const double tickSamples = quarterAt (c.bpmAfter) / hostTicks;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (starts[i].second, expected[i].second) << "start " << i;
            EXPECT_LE ((double) std::abs (starts[i].first - expected[i].first), tickSamples)
                << "start " << i << " at " << starts[i].first << ", the host's step at " << expected[i].first;
        }

        EXPECT_EQ (rig.receiver.struckWhileSounding, 0);
        EXPECT_TRUE (rig.receiver.silent()) << "notes without their own note-off: " << rig.receiver.describe();
    }
}

//==============================================================================
namespace
{
// A host that knows the exact beat of every sample, and so the sample at which each 1/16 step
// of its grid begins, while what it tells the plug-in each block may differ: a tempo that moves
// from block to block or inside one, a tempo that stays stale while its beats follow a ramp, a
// beat clock that runs slow against its sample count, and a block's start in quarter notes
// rounded, truncated or jittered.
struct HostGrid
{
    const char* what;
    double seconds;
    std::function<int (juce::Random&)> blockSize;
    // The true tempo at a time and beat. Held over each block when perBlock (the host
    // automates its tempo a block at a time); otherwise it moves inside blocks too.
    std::function<double (double seconds, double beats)> tempo;
    bool perBlock;
    // The tempo the host reports at a block's start, from the true one there; null: that one.
    std::function<double (double trueTempo)> reportedTempo;
    // The block's start it reports in quarter notes, from the exact one; null: exact.
    std::function<double (double beats, double trueTempo, juce::Random&)> reportedBeats;
    // How far before and after its step's first sample a strike may fall.
    double early, late;
    // A host without a beat position: it tells its sample count and its tempo only.
    bool noBeats = false;
    // A loop between two beats, reported with its points, the cycle active. The host plays on
    // from the loop's start at the first sample whose beat reaches its end from inside the
    // loop; it cuts its block there when cutsAtLoopEnd, and otherwise lets the block run on
    // past it. A position that lies after the loop, or jumps over its end, plays on.
    std::optional<std::pair<double, double>> loop = std::nullopt;
    bool cutsAtLoopEnd = false;
    // The beat the host starts at.
    double startBeats = 0.0;
    // The steps of the sequence, one chord each.
    int sequenceSteps = 16;
    // The host reports its cycle but plays straight through the loop's end.
    bool playsStraight = false;
    // Where the host moves its position at a block's start (a click on the ruler, a key that
    // moves by bars), from the block's start and the last block's start in seconds and its
    // beat there; null: it never moves.
    std::function<double (double seconds, double lastSeconds, double beats)> jump = nullptr;
};

int fixedBlocks (int n)
{
    return n;
}

constexpr double gridRate = SequencerRig::rate;

// Samples of one tick (1/1920 of a beat) at a tempo, plus the sample the rounding adds.
double tickAndSample (double bpm)
{
    return 60.0 / bpm * gridRate / hostTicks + 1.0;
}

std::function<double (double, double, juce::Random&)> roundedTo (int ticks)
{
    return [ticks] (double beats, double, juce::Random&) { return std::round (beats * ticks) / ticks; };
}

struct GridPlayed
{
    // Every step the host begins as (sample, step), in order; the strikes as (sample, note).
    std::vector<std::pair<juce::int64, int>> steps;
    std::vector<std::pair<juce::int64, int>> strikes;
    int struckWhileSounding = 0;
    std::string leftSounding;
};

// The host's true clock, sample by sample. It runs for hundreds of millions of samples over
// the cases below, so its state is copied into locals for each block: in the sanitizer builds
// every access through a reference is checked, which made this loop, not the plug-in, most of
// the test's time there. The arithmetic is the same operations in the same order either way.
struct HostClock
{
    explicit HostClock (const HostGrid& grid)
        : c (grid), beats (grid.startBeats), lastBeats (beats), nextStep ((int) std::floor (beats * 4.0))
    {
    }

    // The host plays on from the loop's start at the first sample whose beat reaches its end
    // from inside it; the step under the loop's start begins on the wrap's sample.
    static void wrap (bool loops, double from, double to, double& beats, double& lastBeats, int& nextStep)
    {
        if (loops && beats >= to && lastBeats >= from && lastBeats < to)
        {
            beats -= to - from;
            lastBeats = beats;
            nextStep = (int) std::floor (from * 4.0);
        }
    }

    void wrapAtLoopEnd() { wrap (loops(), loopFrom(), loopTo(), beats, lastBeats, nextStep); }

    // The n samples of a block from `sample` on, whose start has the tempo `startTempo`: each
    // step the host begins goes to `steps` as (sample, step).
    void run (juce::int64 sample, int n, double startTempo, std::vector<std::pair<juce::int64, int>>& steps)
    {
        const bool loopsHere = loops();
        const double from = loopFrom(), to = loopTo();
        const bool perBlock = c.perBlock;
        const double perBlockAdvance = startTempo / 60.0 / gridRate;
        double b = beats, last = lastBeats;
        int next = nextStep;
        for (const auto end = sample + n; sample < end; ++sample)
        {
            wrap (loopsHere, from, to, b, last, next);

            // Step k begins at the first sample whose beat is k / 4 or more.
            for (; b >= next / 4.0; ++next)
                steps.emplace_back (sample, next);
            last = b;
            b += perBlock ? perBlockAdvance : c.tempo ((double) sample / gridRate, b) / 60.0 / gridRate;
        }
        beats = b;
        lastBeats = last;
        nextStep = next;
    }

    bool loops() const { return c.loop && ! c.playsStraight; }
    double loopFrom() const { return c.loop ? c.loop->first : 0.0; }
    double loopTo() const { return c.loop ? c.loop->second : 0.0; }

    const HostGrid& c;
    double beats;
    // The beat of the sample before, where the host's position comes from.
    double lastBeats;
    // The step the host begins next: the one under its start first.
    int nextStep;
};

GridPlayed playTheGrid (const HostGrid& c)
{
    SequencerRig rig;
    rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
    rig.m.sequencer.activeRange.set (juce::Range<int> (0, c.sequenceSteps - 1), BWWriteFlags::notify);
    rig.setHuman (oneChordPerStep (c.sequenceSteps));
    rig.receiver.honoursAllNotesOff = false;

    GridPlayed played;
    juce::Random random (65);
    const auto end = (juce::int64) (c.seconds * gridRate);
    juce::int64 sample = 0;
    HostClock clock (c);
    double& beats = clock.beats;
    int& nextStep = clock.nextStep;
    double lastSeconds = 0.0;
    const auto jump = [&]
    {
        const double seconds = (double) sample / gridRate;
        const double to = c.jump ? c.jump (seconds, lastSeconds, beats) : beats;
        lastSeconds = seconds;

        // The step under the new position begins here, unless the host stays in its step.
        if (to != beats && (int) std::floor (to * 4.0) != nextStep - 1)
            nextStep = (int) std::floor (to * 4.0);
        beats = clock.lastBeats = to;
    };

    rig.onAudioThread ([&]
                       {
                           while (sample < end)
                           {
                               clock.wrapAtLoopEnd();
                               jump();
                               int n = c.blockSize (random);
                               const double startTempo = c.tempo ((double) sample / gridRate, beats);
                               auto p = SequencerRig::position (c.reportedTempo ? c.reportedTempo (startTempo) : startTempo, true, sample);
                               if (! c.noBeats)
                                   p.setPpqPosition (c.reportedBeats ? c.reportedBeats (beats, startTempo, random) : beats);
                               if (c.loop)
                               {
                                   p.setIsLooping (true);
                                   p.setLoopPoints (juce::AudioPlayHead::LoopPoints { c.loop->first, c.loop->second });

                                   // The samples left before the loop's end, at this block's tempo.
                                   if (c.cutsAtLoopEnd && beats < c.loop->second)
                                       n = std::max (1, std::min (n, (int) std::ceil ((c.loop->second - beats) * 60.0 / startTempo * gridRate - 1.0e-6)));
                               }
                               rig.runBlock (sample, n, p);
                               clock.run (sample, n, startTempo, played.steps);
                               sample += n;
                           }

                           rig.runBlock (sample, 512, SequencerRig::position (120.0, false, sample));
                       });

    played.strikes = startsOf (rig.host);
    played.struckWhileSounding = rig.receiver.struckWhileSounding;
    played.leftSounding = rig.receiver.silent() ? "" : rig.receiver.describe();
    return played;
}
} // namespace

namespace
{
// The hosts' grids: tempos that move, positions rounded, truncated or jittered, loops, cycles
// and jumps. Each is a test of its own, so that the shards spread them: together they are
// hundreds of millions of host samples.
std::vector<HostGrid> hostGrids()
{
    const auto ramp = [] (double from, double to, double seconds)
    {
        // From one tempo to the other and back, again and again.
        return [=] (double t, double)
        {
            const double phase = std::fmod (t / seconds, 2.0);
            return from + (to - from) * (phase < 1.0 ? phase : 2.0 - phase);
        };
    };
    const auto randomBlocks = [] (juce::Random& r) { return 1 + r.nextInt (1024); };
    const auto jitter = [] (double samples)
    {
        return [samples] (double beats, double tempo, juce::Random& r)
        { return beats + (r.nextInt ((int) (2 * samples) + 1) - samples) * tempo / 60.0 / gridRate; };
    };
    const double exactSample = 1.0;
    const auto flicker = [] (double t, double)
    { return 120.0 * (1.0 + (std::sin (t * gridRate * 0.7) > 0.0 ? 1.0e-9 : -1.0e-9)); };
    const auto loopOfBeats = [] (double from, double to) { return std::optional<std::pair<double, double>> ({ from, to }); };
    // A move of the host's position by some beats at the first block of every stretch of
    // seconds.
    const auto every = [] (double seconds, double beatsMoved)
    {
        return [=] (double t, double lastT, double beats)
        { return std::floor (t / seconds) != std::floor (lastT / seconds) ? beats + beatsMoved : beats; };
    };
    // On every other pass of the loop of beats 8 to 14, a jump from just before its end to
    // where landing puts it, past the end; after the loop, a jump back into it.
    const auto overTheEnd = [] (std::function<double (double)> landing)
    {
        return [=] (double t, double, double beats)
        {
            if (std::fmod (t, 20.0) < 10.0 && beats >= 13.85 && beats < 14.0)
                return landing (beats);
            return beats >= 20.0 && beats < 20.5 ? 9.1 : beats;
        };
    };
    const auto fixed512 = [] (juce::Random&) { return fixedBlocks (512); };
    const auto steady120 = [] (double, double) { return 120.0; };
    // Beats of a number of samples at 120 BPM.
    const auto samplesAt120 = [] (double samples) { return samples / 24000.0; };

    return {
        // A new tempo every block, the position exact.
        { "ramp 120 -> 110 BPM over 30 s and back, blocks of 1", 90.0, [] (juce::Random&) { return fixedBlocks (1); },
          ramp (120.0, 110.0, 30.0), true, nullptr, nullptr, exactSample, exactSample },
        { "ramp 120 -> 110 BPM over 30 s and back, blocks of 64", 180.0, [] (juce::Random&) { return fixedBlocks (64); },
          ramp (120.0, 110.0, 30.0), true, nullptr, nullptr, exactSample, exactSample },
        { "120 BPM flickering by 1e-9, blocks of 256", 300.0, [] (juce::Random&) { return fixedBlocks (256); },
          [] (double t, double) { return 120.0 * (1.0 + (std::fmod (t * 1000.0, 2.0) < 1.0 ? 1.0e-9 : -1.0e-9)); },
          true, nullptr, nullptr, exactSample, exactSample },
        { "120 BPM +-5 in a wave of 30 s, blocks of 512", 600.0, [] (juce::Random&) { return fixedBlocks (512); },
          [] (double t, double) { return 120.0 + 5.0 * std::sin (t * juce::MathConstants<double>::twoPi / 30.0); },
          true, nullptr, nullptr, exactSample, exactSample },
        // The position rounded, truncated or jittered by more than a tick.
        { "97.3 BPM, position rounded to 1/480 beat, blocks of 1 to 1024", 300.0, randomBlocks,
          [] (double, double) { return 97.3; }, true, nullptr, roundedTo (480), 2 * tickAndSample (97.3), 2 * tickAndSample (97.3) },
        { "97.3 BPM, position truncated to 1/960 beat, blocks of 1 to 1024", 300.0, randomBlocks,
          [] (double, double) { return 97.3; }, true, nullptr,
          [] (double beats, double, juce::Random&) { return std::floor (beats * 960.0) / 960.0; }, exactSample, 2 * tickAndSample (97.3) },
        { "97.3 BPM, position jittered by +-20 samples, blocks of 1 to 1024", 300.0, randomBlocks,
          [] (double, double) { return 97.3; }, true, nullptr, jitter (20.0), 21.0, 21.0 },
        // All of it at once: a new tempo every block, the position rounded to 1/480 beat and
        // then jittered by a few samples.
        { "ramp 120 -> 110 BPM, rounded to 1/480 beat, jittered by +-5 samples, blocks of 1 to 1024", 300.0, randomBlocks,
          ramp (120.0, 110.0, 30.0), true, nullptr,
          [] (double beats, double tempo, juce::Random& r)
          { return std::round (beats * 480.0) / 480.0 + (r.nextInt (11) - 5) * tempo / 60.0 / gridRate; },
          2 * tickAndSample (110.0) + 5.0, 2 * tickAndSample (110.0) + 5.0 },
        // The tempo halves inside a block, which reports it from the next block on: the rest
        // of that block runs ahead of the host, up to a block's length at the end. (It comes
        // back at a block's start.)
        { "140 -> 70 BPM inside blocks of 8192", 300.0, [] (juce::Random&) { return fixedBlocks (8192); },
          [] (double t, double) { return std::fmod (std::round (t * gridRate), 20.0 * 8192.0) < 10.3 * 8192.0 ? 140.0 : 70.0; },
          false, nullptr, nullptr, 8192.0, exactSample },
        // The host's beats follow a ramp while its tempo stays at the ramp's start.
        { "ramp 140 -> 70 BPM over 120 beats and back reported as 140, blocks of 1024", 300.0,
          [] (juce::Random&) { return fixedBlocks (1024); },
          [] (double, double b)
          {
              const double phase = std::fmod (b / 120.0, 2.0);
              return 140.0 - 70.0 * (phase < 1.0 ? phase : 2.0 - phase);
          },
          false, [] (double) { return 140.0; }, nullptr, 2 * tickAndSample (70.0), 2 * tickAndSample (70.0) },
        { "ramp 140 -> 100 BPM over 600 beats reported as 140, blocks of 8192", 300.0,
          [] (juce::Random&) { return fixedBlocks (8192); },
          [] (double, double b) { return 140.0 - 40.0 * std::min (1.0, b / 600.0); },
          false, [] (double) { return 140.0; }, nullptr, 2 * tickAndSample (100.0), 2 * tickAndSample (100.0) },
        // The host's beat clock runs 0.1 % slow against its sample count: the blocks run ahead
        // of it until they are a tick ahead, and then follow its position again.
        { "120 BPM reported, beats 0.1 % slow, blocks of 512", 300.0, [] (juce::Random&) { return fixedBlocks (512); },
          [] (double, double) { return 120.0 * 0.999; }, true, [] (double) { return 120.0; }, nullptr,
          tickAndSample (120.0) + 512 * 0.001 + 1.0, exactSample },
        // A host that rounds to ticks (as before).
        { "130 BPM, position rounded to ticks, blocks of 1024", 300.0, [] (juce::Random&) { return fixedBlocks (1024); },
          [] (double, double) { return 130.0; }, true, nullptr, roundedTo (hostTicks), tickAndSample (130.0), tickAndSample (130.0) },
        { "97.3 BPM, position rounded to ticks, blocks of 1 to 1024", 300.0, randomBlocks,
          [] (double, double) { return 97.3; }, true, nullptr, roundedTo (hostTicks), tickAndSample (97.3), tickAndSample (97.3) },
        // The tempo moves inside blocks too; each block's start is told exactly, with the
        // tempo there.
        { "ramp 140 -> 70 BPM over 20 s and back, moving inside blocks of 1 to 1024", 300.0, randomBlocks,
          ramp (140.0, 70.0, 20.0), false, nullptr, nullptr, exactSample, exactSample },
        // A host without a beat position whose tempo moves: its steps are its beats, which its
        // tempo moves on block by block.
        { "120 BPM flickering by 1e-9 every few samples, no beat position, blocks of 1", 90.0, [] (juce::Random&) { return fixedBlocks (1); },
          flicker, true, nullptr, nullptr, exactSample, exactSample, true },
        { "120 BPM flickering by 1e-9, no beat position, blocks of 64", 120.0, [] (juce::Random&) { return fixedBlocks (64); },
          flicker, true, nullptr, nullptr, exactSample, exactSample, true },
        { "120 BPM flickering by 1e-9, no beat position, blocks of 512", 300.0, [] (juce::Random&) { return fixedBlocks (512); },
          flicker, true, nullptr, nullptr, exactSample, exactSample, true },
        { "ramp 120 -> 110 BPM over 30 s and back, no beat position, blocks of 64", 180.0, [] (juce::Random&) { return fixedBlocks (64); },
          ramp (120.0, 110.0, 30.0), true, nullptr, nullptr, exactSample, exactSample, true },
        // A loop of 24 steps, so that the step after its end is not its first step. Blocks of
        // 640 run on past its end (the block with the end starts 384 samples before it).
        { "loop of beats 8 to 14, blocks of 640 running on past its end", 120.0, [] (juce::Random&) { return fixedBlocks (640); },
          [] (double, double) { return 120.0; }, true, nullptr, nullptr, exactSample, exactSample, false, loopOfBeats (8.0, 14.0), false,
          6.0 + 256.0 / 24000.0 },
        { "loop of beats 8 to 14, blocks of 640 running on past its end, position jittered by +-20 samples", 120.0,
          [] (juce::Random&) { return fixedBlocks (640); }, [] (double, double) { return 120.0; }, true, nullptr, jitter (20.0), 21.0,
          21.0, false, loopOfBeats (8.0, 14.0), false, 6.0 + 256.0 / 24000.0 },
        { "loop of beats 8 to 14, blocks of 640 running on past its end, position rounded to 1/480 beat", 120.0,
          [] (juce::Random&) { return fixedBlocks (640); }, [] (double, double) { return 120.0; }, true, nullptr, roundedTo (480),
          2 * tickAndSample (120.0), 2 * tickAndSample (120.0), false, loopOfBeats (8.0, 14.0), false, 6.0 + 256.0 / 24000.0 },
        // Positions ahead of the true one in the last block of a pass, which ends at the loop's
        // end, reach the loop end's step before the host wraps.
        { "loop of beats 8 to 12, blocks of 1 to 1024 cut at its end, position jittered by +-20 samples", 120.0, randomBlocks,
          [] (double, double) { return 120.0; }, true, nullptr, jitter (20.0), 21.0, 21.0, false, loopOfBeats (8.0, 12.0), true },
        { "loop of beats 8 to 12, blocks of 1 to 1024 cut at its end, position rounded to 1/480 beat", 120.0, randomBlocks,
          [] (double, double) { return 120.0; }, true, nullptr, roundedTo (480), 2 * tickAndSample (120.0), 2 * tickAndSample (120.0),
          false, loopOfBeats (8.0, 12.0), true },
        { "loop of beats 8 to 12 in a ramp 140 -> 70 BPM over 20 s and back, blocks of 64 cut at its end", 120.0,
          [] (juce::Random&) { return fixedBlocks (64); }, ramp (140.0, 70.0, 20.0), true, nullptr, nullptr, exactSample, exactSample,
          false, loopOfBeats (8.0, 12.0), true },
        // Hosts that report their cycle whenever their loop switch is on, and play on where
        // the position lies outside the loop: jumps of about a loop length are followed.
        { "cycle of beats 8 to 14 while playing after it, a jump ahead by one loop length every 7 s, blocks of 512", 90.0,
          fixed512, steady120, true, nullptr, nullptr, exactSample, exactSample, false, loopOfBeats (8.0, 14.0), false, 16.3, 16,
          false, every (7.0, 6.0) },
        { "cycle of beats 8 to 14 while playing after it, a jump ahead by one loop length and 0.1 beat every 7 s, blocks of 512", 90.0,
          fixed512, steady120, true, nullptr, nullptr, exactSample, exactSample, false, loopOfBeats (8.0, 14.0), false, 16.3, 16,
          false, every (7.0, 6.1) },
        { "cycle of one bar, beats 0 to 4, while playing after it, a sequence of two bars, a jump ahead by a bar every 5 s, blocks of 512",
          90.0, fixed512, steady120, true, nullptr, nullptr, exactSample, exactSample, false, loopOfBeats (0.0, 4.0), false, 4.3, 32,
          false, every (5.0, 4.0) },
        // The host's position leaves the loop: a jump over its end by less than a step on every
        // other pass, and later a jump back into the loop.
        { "cycle of beats 8 to 14, a jump over its end by 0.2 beat, blocks of 512", 90.0, fixed512, steady120, true, nullptr,
          nullptr, exactSample, exactSample, false, loopOfBeats (8.0, 14.0), false, 6.0 + 256.0 / 24000.0, 16, false,
          overTheEnd ([] (double beats) { return beats + 0.2; }) },
        // Just past the host's rounding (a tick and a sample) beyond the loop's end the
        // position is the host's own, not a rounded one before the wrap.
        { "cycle of beats 8 to 14, a jump over its end landing two ticks past it, blocks of 512", 90.0, fixed512, steady120, true,
          nullptr, nullptr, exactSample, exactSample, false, loopOfBeats (8.0, 14.0), false, 6.0 + 256.0 / 24000.0, 16, false,
          overTheEnd ([] (double) { return 14.0 + 2.0 / hostTicks; }) },
        // Cycle points closer together than a host's rounding: no loop.
        { "cycle points 0.24 samples apart, played through, blocks of 512", 90.0, fixed512, steady120, true, nullptr, nullptr,
          exactSample, exactSample, false, loopOfBeats (8.0 + samplesAt120 (0.3), 8.0 + samplesAt120 (0.54)), false,
          6.0 + 256.0 / 24000.0, 16, true },
        { "cycle points 2.4 samples apart, played through, blocks of 512", 90.0, fixed512, steady120, true, nullptr, nullptr,
          exactSample, exactSample, false, loopOfBeats (8.0 + samplesAt120 (0.3), 8.0 + samplesAt120 (2.7)), false,
          6.0 + 256.0 / 24000.0, 16, true },
    };
}

// A grid's description as a test name: its letters and digits, every other run of characters
// one underscore.
std::string gridName (const ::testing::TestParamInfo<size_t>& info)
{
    std::string name;
    for (const char* p = hostGrids()[info.param].what; *p != 0; ++p)
    {
        if (std::isalnum ((unsigned char) *p))
            name += *p;
        else if (! name.empty() && name.back() != '_')
            name += '_';
    }
    while (! name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

class EachStepOfTheHostsGrid : public ::testing::TestWithParam<size_t>
{
};
} // namespace

// Whatever the host does with its tempo and however it rounds its position, the k-th chord
// struck is the chord of step k and falls where the host's step k begins: no step is counted
// twice (which puts every later chord a step early) and none is left out.
TEST_P (EachStepOfTheHostsGrid, IsPlayedOnce)
{
    const HostGrid c = hostGrids()[GetParam()];
    SCOPED_TRACE (c.what);
    const auto played = playTheGrid (c);
    const auto& steps = played.steps;
    const auto& strikes = played.strikes;

    EXPECT_GT (steps.size(), 600u);
    // The last step may begin too close to the end for its chord to be struck.
    EXPECT_LE (std::abs ((long) strikes.size() - (long) steps.size()), 1L)
        << strikes.size() << " chords struck for " << steps.size() << " steps";

    int misplaced = 0;
    for (size_t k = 0; k < std::min (strikes.size(), steps.size()); ++k)
    {
        const auto [at, note] = strikes[k];
        const auto [begins, step] = steps[k];
        const double off = (double) (at - begins);
        if (note == 40 + step % c.sequenceSteps && off >= -c.early && off <= c.late)
            continue;
        if (misplaced++ < 3)
            ADD_FAILURE() << "chord " << k << ": step " << note - 40 << " struck at " << at << ", step " << step % c.sequenceSteps
                          << " begins at " << begins;
    }
    EXPECT_EQ (misplaced, 0) << "of " << strikes.size() << " chords";
    EXPECT_EQ (played.struckWhileSounding, 0);
    EXPECT_EQ (played.leftSounding, "") << "notes without their own note-off";
}

INSTANTIATE_TEST_SUITE_P (HostGrids, EachStepOfTheHostsGrid, ::testing::Range<size_t> (0, hostGrids().size()), gridName);

// A host that reports its cycle but plays straight on through the loop's end. The block that
// runs over the end cannot tell it from a host that wraps there and plays the loop's first
// step at the end; from the next block on the host's position is followed: no extra pass of
// the loop, every later step struck once, on its sample.
TEST (SequencerClock, ACycleTheHostPlaysStraightThroughCostsNoMoreThanTheBlockOverItsEnd)
{
    constexpr int block = 512;
    constexpr double startBeats = 6.0 + 256.0 / 24000.0;
    HostGrid straight { "cycle of beats 8 to 14 played straight through, blocks of 512", 90.0,
                        [] (juce::Random&) { return fixedBlocks (block); }, [] (double, double) { return 120.0; }, true,
                        nullptr, nullptr, 1.0, 1.0, false, std::pair<double, double> { 8.0, 14.0 } };
    straight.startBeats = startBeats;
    straight.playsStraight = true;
    const auto played = playTheGrid (straight);

    // The block over the loop's end, up to the next block's start.
    const auto loopEnd = (juce::int64) std::llround ((14.0 - startBeats) * 24000.0);
    const auto nextBlock = (loopEnd / block + 1) * block;
    const auto outside = [&] (const std::vector<std::pair<juce::int64, int>>& list)
    {
        std::vector<std::pair<juce::int64, int>> kept;
        for (const auto& e : list)
            if (e.first < loopEnd || e.first > nextBlock)
                kept.push_back (e);
        return kept;
    };
    const auto steps = outside (played.steps);
    const auto strikes = outside (played.strikes);

    EXPECT_GT (steps.size(), 600u);
    EXPECT_EQ (strikes.size(), steps.size());
    int misplaced = 0;
    for (size_t k = 0; k < std::min (strikes.size(), steps.size()); ++k)
    {
        const auto [at, note] = strikes[k];
        const auto [begins, step] = steps[k];
        if (note == 40 + step % 16 && std::abs (at - begins) <= 1)
            continue;
        if (misplaced++ < 3)
            ADD_FAILURE() << "chord " << k << ": step " << note - 40 << " struck at " << at << ", step " << step % 16
                          << " begins at " << begins;
    }
    EXPECT_EQ (misplaced, 0) << "of " << strikes.size() << " chords";
    EXPECT_EQ (played.struckWhileSounding, 0);
    EXPECT_EQ (played.leftSounding, "") << "notes without their own note-off";
}

// A host suspends and resumes (a prepare) while the sequence plays. The prepare ends every
// note with its own note-off at the next block's start, and from that block on the chord of
// the step under the position sounds again, in the middle of a step as on its first sample.
TEST (SequencerClock, APrepareWhilePlayingStartsTheChordUnderThePositionAgain)
{
    struct Case
    {
        const char* what;
        BWChordList chords;
        std::optional<int> ticks; // the host's beat position rounded to 1 / ticks; none: no beats
        juce::int64 at;           // where the prepare falls
        int step;                 // the step under it
    };
    const BWChordList fourStepChords { makeChord (0, 4, 48), makeChord (4, 4, 55), makeChord (8, 8, 60) };

    const Case cases[] = {
        { "in the middle of a step, exact beats", oneChordPerStep (16), 0, 5 * sixteenth + 2500, 5 },
        { "in the middle of a step, beats rounded to ticks", oneChordPerStep (16), hostTicks, 5 * sixteenth + 2500, 5 },
        { "in the middle of a step, no beat position", oneChordPerStep (16), std::nullopt, 5 * sixteenth + 2500, 5 },
        { "in the third step of a chord of four steps", fourStepChords, 0, 6 * sixteenth + 100, 6 },
        { "in the range's first step, with Infinity counting passes", oneChordPerStep (16), 0, 16 * sixteenth + 3000, 0 },
        { "on a step's first sample", oneChordPerStep (16), 0, 5 * sixteenth, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerRig rig;
        rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
        rig.m.sequencer.activeRange.set (juce::Range<int> (0, 15), BWWriteFlags::notify);
        rig.m.sequencer.infinityEnabled.set (true, BWWriteFlags::notify);
        rig.m.sequencer.infinityCycles.set (8, BWWriteFlags::notify);
        rig.setHuman (c.chords);
        rig.receiver.honoursAllNotesOff = false;
        if (c.ticks)
        {
            rig.ppq = 0.0;
            rig.ppqTicks = *c.ticks;
        }

        rig.play (0, c.at, 100);
        const int passes = rig.r.infinityCycleCount;
        ASSERT_FALSE (rig.receiver.silent());

        rig.processor.prepareToPlay (SequencerRig::rate, SequencerRig::blockSize);
        rig.clear();
        rig.play (c.at, SequencerRig::blockSize);

        std::set<int> expected;
        for (const auto& chord : c.chords)
            if (chord.firstStep <= c.step && c.step < chord.firstStep + chord.steps)
            {
                const auto voicing = BWChord::computeVoicing (chord, 48000, 0, 127, {});
                expected.insert (voicing.pitches.begin(), voicing.pitches.begin() + voicing.voiceCount);
            }
        std::set<int> struck;
        for (const auto& e : SequencerRig::noteOns (rig.host))
        {
            EXPECT_EQ (e.position, c.at) << e;
            struck.insert (e.data1);
        }
        EXPECT_EQ (struck, expected);
        EXPECT_EQ (rig.r.infinityCycleCount, passes) << "a prepare is no pass through the range";

        rig.play (c.at + SequencerRig::blockSize, 2 * sixteenth);
        rig.stopped (c.at + SequencerRig::blockSize + 2 * sixteenth);
        EXPECT_EQ (rig.receiver.struckWhileSounding, 0);
        EXPECT_TRUE (rig.receiver.silent()) << "notes without their own note-off: " << rig.receiver.describe();
    }
}

namespace
{
// A host at 120 BPM that reports its position rounded to ticks, loops (reporting its loop
// points, and starting a block at the loop's start), seeks and restarts. It notes where the
// plug-in must start a chord: at each step it begins while playing forward past the last step
// begun, where a loop wraps, and where its transport starts.
struct MovingHost
{
    static constexpr juce::int64 step = sixteenth;
    static constexpr juce::int64 quarter = 4 * step;

    explicit MovingHost (SequencerRig& r, int span) : rig (r), steps (span) {}

    void runBlock (juce::int64 n, bool playing)
    {
        auto p = SequencerRig::position (120.0, playing, sample);
        p.setPpqPosition (std::round ((double) at / (double) quarter * hostTicks) / hostTicks);
        if (loop)
        {
            p.setIsLooping (true);
            p.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) loop->first / quarter, (double) loop->second / quarter });
        }
        rig.runBlock (sample, (int) n, p);
        sample += n;
        if (playing)
            at += n;
    }

    void play (juce::int64 samples)
    {
        while (samples > 0)
        {
            if (loop && at >= loop->second)
            {
                at = loop->first;
                begun = (at + step - 1) / step - 1;
            }

            juce::int64 n = std::min<juce::int64> (512, samples);
            if (loop)
                n = std::min (n, loop->second - at);

            for (juce::int64 k = (at + step - 1) / step; k * step < at + n; ++k)
                if (k > begun)
                    expect (sample + k * step - at, k);

            runBlock (n, true);
            samples -= n;
        }
    }

    void expect (juce::int64 where, juce::int64 k)
    {
        expected.emplace_back (where, 40 + (int) (k % steps));
        begun = k;
    }

    SequencerRig& rig;
    int steps;
    juce::int64 sample = 0; // the host's sample count
    juce::int64 at = 0;     // its song position, in samples at 120 BPM
    juce::int64 begun = -1; // the last step begun
    std::optional<std::pair<juce::int64, juce::int64>> loop;
    std::vector<std::pair<juce::int64, int>> expected;
};
} // namespace

// Loops, seeks and restarts: the chords after them start where the host's steps do, each
// the chord of the host's step, and a host that moves back by less than a step does not
// hear a step it has heard already once more.
TEST (SequencerClock, LoopsSeeksAndRestartsLandOnTheHostsStep)
{
    struct Case
    {
        const char* what;
        int steps;
        std::function<void (MovingHost&)> play;
    };
    constexpr auto step = MovingHost::step;

    const Case cases[] = {
        { "a loop of one step, six times round", 16,
          [] (MovingHost& host)
          {
              host.loop = { 5 * step, 6 * step };
              host.play (11 * step);
              host.loop.reset();
              host.play (6 * step);
          } },
        { "a loop of a bar, three times round, in a range of two bars", 32,
          [] (MovingHost& host)
          {
              host.loop = { 0, 16 * step };
              host.play (48 * step);
              host.loop.reset();
              host.play (8 * step);
          } },
        { "a seek back by half a step, over a step's start", 16,
          [] (MovingHost& host)
          {
              host.play (6 * step + step / 4);
              host.at -= step / 2;
              host.play (6 * step);
          } },
        { "a stop and a start in the middle of an earlier step", 16,
          [] (MovingHost& host)
          {
              host.play (9 * step + step / 3);
              host.runBlock (512, false);
              host.at = 3 * step + step / 3;
              host.expect (host.sample, 3);
              host.play (5 * step);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerRig rig;
        rig.m.sequencer.robotEnabled.set (false, BWWriteFlags::notify);
        rig.m.sequencer.activeRange.set (juce::Range<int> (0, c.steps - 1), BWWriteFlags::notify);
        rig.setHuman (oneChordPerStep (c.steps));
        rig.receiver.honoursAllNotesOff = false;

        MovingHost host (rig, c.steps);
        rig.onAudioThread ([&]
                           {
                               c.play (host);
                               host.runBlock (512, false);
                           });

        const auto strikes = startsOf (rig.host);
        const auto& expected = host.expected;
        EXPECT_EQ (strikes.size(), expected.size());
        int misplaced = 0;
        for (size_t i = 0; i < std::min (strikes.size(), expected.size()); ++i)
        {
            const auto [at, note] = strikes[i];
            if (note == expected[i].second && (double) std::abs (at - expected[i].first) <= tickAndSample (120.0))
                continue;
            if (misplaced++ < 3)
                ADD_FAILURE() << "chord " << i << ": step " << note - 40 << " struck at " << at << ", the host's step "
                              << expected[i].second - 40 << " begins at " << expected[i].first;
        }
        EXPECT_EQ (misplaced, 0) << "of " << strikes.size() << " chords";

        EXPECT_EQ (rig.receiver.struckWhileSounding, 0);
        EXPECT_TRUE (rig.receiver.silent()) << "notes without their own note-off: " << rig.receiver.describe();
    }
}
} // namespace clock_test
