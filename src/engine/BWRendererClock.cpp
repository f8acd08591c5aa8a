// The sequencer clock and the pad step of the renderer's walk. Audio thread only: nothing
// here allocates, locks for longer than a copy, or throws.

#include "engine/BWRenderer.h"

#include "engine/BWThreadRandom.h"
#include "plugin/BWManager.h"

#include <cmath>
#include <limits>

namespace
{
int clampToInt (double v) noexcept
{
    constexpr double lo = (double) std::numeric_limits<int>::min();
    constexpr double hi = (double) std::numeric_limits<int>::max();
    return v <= lo ? std::numeric_limits<int>::min() : v >= hi ? std::numeric_limits<int>::max() : (int) v;
}

// The first position after `position` whose step count (position / stepSamples, floored)
// exceeds `whole`, found with the same division the clock uses; `position + 1` when it
// cannot be found cheaply.
std::int64_t firstPositionOfNextStep (double whole, double stepSamples, std::int64_t position) noexcept
{
    const double target = whole + 1.0;
    const double guess = std::ceil (target * stepSamples);

    if (! (guess > (double) position && guess < 9.0e18) || whole >= (double) std::numeric_limits<int>::max())
        return position + 1;

    auto q = (std::int64_t) guess;

    for (int n = 0; n < 4 && q - 1 > position && (double) (q - 1) / stepSamples >= target; ++n)
        --q;

    for (int n = 0; n < 4 && (double) q / stepSamples < target; ++n)
        ++q;

    // Not settled in a few steps: check every sample instead.
    if ((double) q / stepSamples < target || (q - 1 > position && (double) (q - 1) / stepSamples >= target))
        return position + 1;

    return q;
}

bool usableLength (double samples) noexcept
{
    return std::isfinite (samples) && samples > 0.0;
}

int stepIndex (int step) noexcept
{
    return juce::jlimit (0, BWRenderer::numSteps - 1, step);
}
} // namespace

//==============================================================================
void BWRenderer::startChord (VoiceGroup& g, const BWChord& c, int velocityReference, bool sequenceGroup, int t,
                             juce::MidiBuffer& out)
{
    const bool fluid = fluidMode();

    // A new voicing forgets which notes the old one struck, so a group that still sounds
    // (the step jumped back into a chord, or a chord starts inside another) is ended here.
    // Under fluid transitions its gliding voices glide on instead and the next stop ends
    // them; notes struck before fluid transitions were switched on have no glide to carry
    // them and end here as well, with any glides beside them.
    if (g.glidesCarryEveryNote() ? ! fluid : g.voiceCount != 0 || g.hasActiveGlides())
        stopVoiceGroup (g, t, out, false);

    BWVoicingContext context;
    context.noteLengths = noteLengthSamples;

    for (int v = 0; v < BWMidiManager::numVoices; ++v)
        context.voiceChannels[(std::size_t) v] = manager.midiManager.getVoiceChannel (v);

    forgetQuietStops();
    BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange keys (activeKeys, BWWriteFlags::notify);

    if (c.note <= 127)
        keys->keys.set ((std::size_t) c.note);

    static_cast<BWChordVoicing&> (g) = BWChord::computeVoicing (c, (int) sampleRate, manager.sequencer.globalOctave.get(),
                                                                velocityReference, context);

    // Gliding voices send no note-on, so their notes are shown from the start. The pad group
    // prepared its glides before the voicing.
    bool showPitchesNow = false;

    if (fluid)
    {
        if (sequenceGroup)
        {
            showPitchesNow = g.hasActiveGlides();
            g.prepareGlides (fluidTransitionDuration.get(), sampleRate);
        }
        else
        {
            showPitchesNow = true;
        }
    }

    if (showPitchesNow)
        for (int i = 0; i < std::min<int> (g.voiceCount, 5); ++i)
            if (g.sounds (i))
                keys->notes.set ((std::size_t) g.pitches[(std::size_t) i]);

    if (g.mode == 0)
        g.stepLength = noteLengthFor (g.arpeggiatorNoteLength);
}

void BWRenderer::endSequenceStep (VoiceGroup& g, const std::array<std::uint8_t, numSteps>& table, const BWChordList& chords,
                                  juce::MidiBuffer& out, int next, int max, int t, bool jumpedMidStep)
{
    const int k = table[(std::size_t) stepIndex (sequenceStep)];

    if (fluidMode())
    {
        // The voices keep sounding and glide into the next chord.
        if (table[(std::size_t) stepIndex (next)] == noChord || table[(std::size_t) stepIndex (next)] != k)
            clearActiveKeys (g);

        return;
    }

    bool ends = k == noChord || sequenceStep == max;

    if (! ends && k < (int) chords.size())
        ends = sequenceStep == chords[(std::size_t) k].firstStep + chords[(std::size_t) k].steps - 1;

    // Into the middle of a step the chord goes on only where the new step is still its own.
    if (jumpedMidStep)
        ends = k == noChord || table[(std::size_t) stepIndex (next)] != k;

    if (ends)
        stopVoiceGroup (g, t, out, true);
}

void BWRenderer::rollInfinity()
{
    auto& dice = manager.dice;
    const auto voiceLocks = dice.locks.get();
    auto& random = threadRandom();

    if (dice.inversionsInfinity.get() && ! dice.inversionsLock.get())
    {
        auto values = dice.inversions.get();

        for (std::size_t v = 0; v < values.size(); ++v)
            if (! voiceLocks[v])
                values[v].octave = random.nextInt (3) - 1;

        dice.inversions.set (values, BWWriteFlags::notify);
    }

    // Synchronised timings take the range rule here too. The range roll never draws from an
    // empty range (123..127 gives 128).
    auto rollRange = [&voiceLocks] (BWValue<BWVoiceInts, BWUndoManager>& value, juce::Range<int> range)
    {
        auto values = value.get();

        for (std::size_t v = 0; v < values.size(); ++v)
            if (! voiceLocks[v])
                values[v] = BWDice::rollFromRange (range);

        value.set (values, BWWriteFlags::notify);
    };

    if (dice.velocitiesInfinity.get() && ! dice.velocitiesLock.get())
        rollRange (dice.velocities, dice.velocityRange.get());

    if (dice.timingsInfinity.get() && ! dice.timingsLock.get())
        rollRange (dice.timings, dice.timingRange.get());

    if (dice.syncTimingsInfinity.get() && ! dice.syncTimingsLock.get())
        rollRange (dice.syncTimings, dice.syncTimingRange.get());
}

void BWRenderer::runInfinityCycle()
{
    rollInfinity();
    manager.dice.applyRhythmicPreset (false);
    // Marked even when nothing changed: the refresh then copies the same chords.
    robotListDirty.store (true);
    refreshSequences();
    infinityCycleCount = 0;
}

void BWRenderer::rerollRobotChord (BWChord& c)
{
    const int k = c.firstStep < numSteps ? robotStepTable[c.firstStep] : noChord;

    if (k == noChord)
        return;

    auto& list = manager.sequencer.robotChordsState;
    auto copy = list.get();

    // Only a list that still is the renderer's own copy is rolled: k came from that copy's
    // table. An edit not yet refreshed wins and arrives with its dirty flag.
    if (! sameChords (copy, robotChords) || k >= (int) copy.size())
        return;

    if (! manager.dice.rollChord (copy[(std::size_t) k]))
        return;

    if (robotRerollHook != nullptr)
        robotRerollHook (*this);

    // Stored only when no edit landed since the copy was taken.
    bool stored = false;
    {
        const juce::SpinLock::ScopedLockType sl (list.lock);

        if (sameChords (list.contents, robotChords))
        {
            list.contents = copy;
            stored = true;
        }
    }

    if (! stored)
        return;

    // The notification of a notifying write (no undo).
    list.notified.exchange (false, std::memory_order_acq_rel);

    if (! notificationsDeferred)
        list.timerCallback();

    robotListDirty.store (true);
    refreshSequences();

    const int current = robotStepTable[(std::size_t) stepIndex (sequenceStep)];

    if (current != noChord && current < (int) robotChords.size())
        c = robotChords[(std::size_t) current];
}

//==============================================================================
void BWRenderer::runSequencerClock (int i)
{
    // The host's loop ends inside this block: from its end on the clock plays from the loop's
    // start and lands on the host's step there.
    while (i + preRoll >= clockWrapAt)
    {
        clockBlockStart = clockLoopStart - clockWrapAt;
        const std::int64_t next = clockWrapAt + clockLoopLength;
        clockWrapAt = next < std::numeric_limits<int>::max() ? (int) next : std::numeric_limits<int>::max();
        clockResync = true;
    }

    const double stepSamples = sequencerStepSamples() / clockRate;

    if (! usableLength (stepSamples))
        return;

    const std::int64_t position = clockBlockStart + i + preRoll;

    if (sequencerStarted && ! clockResync && position == clockNextPosition && stepSamples == clockStepSamples
        && position < clockFastUntil)
    {
        clockNextPosition = position + 1;
        return;
    }

    clockNextPosition = position + 1;
    clockStepSamples = stepSamples;

    const double x = (double) position / stepSamples;
    const double whole = std::floor (x);
    const int lengthIndex = sequencerLengthIndex();

    if (! sequencerStarted || clockResync)
    {
        // A start or a jump waits for position 0.
        if (x < 0.0)
        {
            clockFastUntil = position;
            return;
        }

        // It lands on the host's step. A position within a tick and a sample before a step's
        // start is taken for that start: hosts round their position by that much.
        const double tolerance = (noteLengthSamples[3] / 1920.0 + 1.0) / stepSamples;
        const double landing = std::floor (x + tolerance);

        clockResync = false;
        clockLengthIndex = lengthIndex;
        enterStep (i + preRoll, clampToInt (landing), true, x + tolerance - landing <= 2.0 * tolerance);
        lastStepCount = clampToInt (landing);
    }
    else
    {
        if (lengthIndex != clockLengthIndex)
        {
            // A new step length: the sequence keeps its step and counts the new grid's
            // boundaries from here on, one on this very sample too.
            clockLengthIndex = lengthIndex;
            const bool begins = std::floor ((double) (position - 1) / stepSamples) < whole;
            lastStepCount = clampToInt (whole - (begins ? 1.0 : 0.0));
        }

        if (whole > (double) lastStepCount + 1.0)
        {
            // A whole step passed by between two samples: the host moved ahead.
            enterStep (i + preRoll, clampToInt (whole), true, false);
            lastStepCount = clampToInt (whole);
        }
        else if (whole == (double) lastStepCount + 1.0)
        {
            enterStep (i + preRoll, clampToInt (whole), false, true);
            lastStepCount = clampToInt (whole);
        }
    }

    clockFastUntil = firstPositionOfNextStep ((double) lastStepCount, stepSamples, position);
}

void BWRenderer::enterStep (int t, int stepCount, bool jumped, bool onStart)
{
    auto& sequencer = manager.sequencer;

    const auto range = sequencer.activeRange.get();
    const int min = stepIndex (range.getStart());
    const int max = std::max (min, stepIndex (range.getEnd()));

    int next = sequenceStep < max && sequenceStep + 1 >= min ? sequenceStep + 1 : min;

    if (jumped)
    {
        // The host's step: its position's step count within the active range.
        const int span = max - min + 1;
        const int offset = stepCount % span;
        next = min + (offset < 0 ? offset + span : offset);
    }

    // A jump into the middle of the step that plays changes nothing while the step sounds.
    // Where nothing of it sounds (a prepare ended every note), its chords start again.
    const bool midStep = jumped && sequencerStarted && ! onStart;
    const bool stays = midStep && next == sequenceStep;

    if (stays && (robotGroup.voiceCount != 0 || humanGroup.voiceCount != 0))
        return;

    // A boundary may start chords, re-roll and regenerate lists.
    forgetQuietStops();

    const int humanBefore = humanStepTable[(std::size_t) stepIndex (sequenceStep)];
    const int robotBefore = robotStepTable[(std::size_t) stepIndex (sequenceStep)];

    endSequenceStep (robotGroup, robotStepTable, robotChords, robotMidi, next, max, t, midStep);
    endSequenceStep (humanGroup, humanStepTable, humanChords, humanMidi, next, max, t, midStep);

    if (sequencerStarted && next == min && ! stays && sequencer.infinityEnabled.get())
    {
        ++infinityCycleCount;

        if (infinityCycleCount >= sequencer.infinityCycles.get())
            runInfinityCycle();
    }

    sequenceStep = next;
    sequencerStarted = true;

    if (! sequencerRunning.get())
        sequencerRunning.set (true, BWWriteFlags::notify);

    const bool linear = sequencer.linear.get();

    // A chord starts on its first step, in a silent group (which so picks up the chord under
    // the step in its middle), and where a jump into the middle of a step changed the chord.
    const auto starts = [this, midStep] (const VoiceGroup& g, const BWChord& chord, int k, int before)
    {
        return sequenceStep == chord.firstStep || g.voiceCount == 0 || (midStep && k != before);
    };

    // The human chord first, so that the robot chord wins playingChord on a shared step.
    if (sequencer.humanEnabled.get())
    {
        const int k = humanStepTable[(std::size_t) sequenceStep];

        if (k != noChord && k < (int) humanChords.size())
        {
            const auto c = humanChords[(std::size_t) k];

            if (starts (humanGroup, c, k, humanBefore))
            {
                if (linear)
                {
                    stopVoiceGroup (robotGroup, t, robotMidi, true);
                    stopVoiceGroup (humanGroup, t, humanMidi, true);
                }

                startChord (humanGroup, c, 127, true, t, humanMidi);
                playingChord.set ({ true, c }, BWWriteFlags::notify);
            }
        }
    }

    if (sequencer.robotEnabled.get())
    {
        const int k = robotStepTable[(std::size_t) sequenceStep];

        if (k != noChord && k < (int) robotChords.size())
        {
            auto c = robotChords[(std::size_t) k];

            if (starts (robotGroup, c, k, robotBefore))
            {
                rerollRobotChord (c);

                if (linear)
                {
                    stopVoiceGroup (robotGroup, t, robotMidi, true);
                    stopVoiceGroup (humanGroup, t, humanMidi, true);
                }

                startChord (robotGroup, c, 127, true, t, robotMidi);
                playingChord.set ({ true, c }, BWWriteFlags::notify);
            }
        }
    }
}

//==============================================================================
void BWRenderer::runPads (int i)
{
    // Most samples: no pad held and nothing pending.
    if (! padGate && ! padEvent.load (std::memory_order_relaxed))
        return;

    const int t = preRoll + i;
    const bool fluid = fluidMode();
    auto& g = padGroup;

    // A release ends the held flag of the triggered chord when that chord is the pad's.
    auto releaseTriggeredChord = [this, &g]
    {
        const auto held = triggeredChord.get();

        if ((std::int32_t) held.second.note == g.note)
            triggeredChord.set ({ false, held.second }, BWWriteFlags::notify);
    };

    auto startPad = [this, &g, t]
    {
        startChord (g, padChord, padVelocity, false, t, padMidi);
        triggeredChord.set ({ true, padChord }, BWWriteFlags::notify);
    };

    const bool tempoLocked = padsLockedToTempo();

    if (! tempoLocked)
    {
        if (padEvent.exchange (false))
        {
            if (padGate && fluid)
            {
                // No note-off: the sounding pad glides into the new chord.
                if (g.hasActiveGlides())
                    clearActiveKeys (g);

                g.prepareGlides (fluidTransitionDuration.get(), sampleRate);
            }
            else
            {
                stopVoiceGroup (g, t, padMidi, false);
            }

            if (padGate)
                startPad();
            else
                releaseTriggeredChord();
        }

        if (padGate)
            renderVoiceGroup (t, g, padMidi);

        return;
    }

    // Tempo-locked: a pressed pad starts at the next 1/16 note of the running sequence, on the
    // sequence's own grid: the clock's position, which after a tempo change without quarter
    // notes keeps the sequence's beat rather than the host's samples, and which follows a
    // loop's wrap. The grid index is only needed while a pad is held; a press takes the
    // previous sample's.
    const juce::int64 position = clockBlockStart + i + preRoll;
    const auto gridIndexAt = [this] (juce::int64 p) { return padGridIndexAt (p); };

    if (padEvent.exchange (false))
    {
        stopVoiceGroup (g, t, padMidi, false);

        if (padGate)
        {
            padPending = false;
            lastPadGridIndex = gridIndexAt (position - 1);
        }
        else
        {
            releaseTriggeredChord();
        }
    }

    if (padGate)
    {
        const int gridIndex = gridIndexAt (position);

        if (gridIndex != lastPadGridIndex && ! padPending)
        {
            startPad();
            padPending = true;
        }

        renderVoiceGroup (t, g, padMidi);
        lastPadGridIndex = gridIndex;
    }
}
