#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "AllocationCounter.h"
#include "SequencerRig.h"

using namespace sequencertest;

namespace
{
// 120 BPM at 48 kHz: a 1/16 step is 6000 samples.
constexpr juce::int64 sixteenth = 6000;

// One human chord per step with note 40 + step, so the note-ons spell the steps played.
BWChordList oneChordPerStep (int count)
{
    BWChordList list;
    for (int s = 0; s < count; ++s)
        list.push_back (makeChord (s, 1, 40 + s));
    return list;
}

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
