#include "model/BWDice.h"

#include "engine/BWThreadRandom.h"
#include "plugin/BWManager.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{
// A chord field holds each setting in one byte.
std::uint8_t lowByte (int v) noexcept { return static_cast<std::uint8_t> (v); }
std::int8_t octaveByte (int v) noexcept { return static_cast<std::int8_t> (static_cast<std::uint8_t> (v)); }

int clampToInt (std::int64_t v) noexcept
{
    return (int) juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
}

// lo + nextInt(hi - lo) over the whole int range: hi <= lo draws nothing and gives lo, and a
// span wider than nextInt can take is cut to its largest.
int drawBetween (std::int64_t lo, std::int64_t hi) noexcept
{
    if (hi <= lo)
        return clampToInt (lo);

    const auto span = (int) std::min<std::int64_t> (hi - lo, std::numeric_limits<int>::max());
    return clampToInt (lo + threadRandom().nextInt (span));
}

} // namespace

BWDice::BWDice (BWManager& owner)
    : adapter (owner),
      manager (owner)
{
    // The allowed sets start full. The adapter was built while they were still empty; it
    // reads none of them, so filling them now, silently, changes nothing it shows.
    rootsTriggered.set (BWRootSet().set(), BWWriteFlags::silent);
    scalesTriggered.set (BWScaleSet().set(), BWWriteFlags::silent);
    chordsTriggered.set (BWChordTypeSet().set(), BWWriteFlags::silent);
    chordInversionsTriggered.set (BWInversionSet().set(), BWWriteFlags::silent);
    arpeggiatorModeTriggered.set (BWArpeggiatorModeSet().set(), BWWriteFlags::silent);
    arpeggiatorNoteLengthTriggered.set (BWNoteLengthSet().set(), BWWriteFlags::silent);

    auto pointAtUndoManager = [this] (auto&... values) { ((values.undoManager = &manager.undoManager), ...); };
    pointAtUndoManager (root, rootTrigger, rootsTriggered, scale, scaleTrigger, scalesTriggered, chord, chordTrigger,
                        chordsTriggered, invertChord, chordInversion, chordInversionsTriggered, chordInversionTrigger,
                        inversions, locks, inversionsInfinity, inversionsLock, velocityRange, velocities,
                        velocitiesInfinity, velocitiesLock, chordMode, timingRange, timings, timingsInfinity,
                        timingsLock, arpeggiatorMode, arpeggiatorModeTriggered, arpeggiatorModeTrigger,
                        arpeggiatorNoteLength, arpeggiatorNoteLengthTriggered, arpeggiatorNoteLengthTrigger,
                        arpeggiatorSwing, syncTimingRange, syncTimings, syncTimingsInfinity, syncTimingsLock);
}

BWDice::~BWDice() = default;

BWVoiceInversions BWDice::defaultInversions() noexcept
{
    BWVoiceInversions all;
    all.fill (BWVoiceInversion { true, 0 });
    return all;
}

//==============================================================================
int BWDice::pickEnabledBits (std::uint64_t bits, int width) noexcept
{
    std::array<int, 64> enabled;
    int count = 0;

    for (int i = 0; i < width; ++i)
        if (((bits >> i) & 1u) != 0)
            enabled[static_cast<std::size_t> (count++)] = i;

    // An empty set must not consume a random number: the caller's sequence stays as it was.
    if (count == 0)
        return 0;

    return enabled[static_cast<std::size_t> (threadRandom().nextInt (count))];
}

int BWDice::rollFromRange (juce::Range<int> range) noexcept
{
    const int start = range.getStart();
    const int end = range.getEnd();

    if (start == end)
        return start;

    // The editor shows the start on a 0..122 scale; the end is taken as it is. Worked out in
    // 64 bits: no start or end of an int can overflow here.
    const std::int64_t lo = (std::int64_t) start * 127 / 122;
    const std::int64_t hi = std::max<std::int64_t> ((std::int64_t) end + 1, lo);

    // A narrow range near the top (50..51 gives lo = hi = 52) leaves nothing to draw from.
    return drawBetween (lo, hi);
}

int BWDice::rollSyncTiming (juce::Range<int> range) noexcept
{
    const int start = range.getStart();
    const int end = range.getEnd();

    if (start == end)
        return start;

    // A narrow range (-12..-11 gives hi = start) leaves nothing to draw from.
    const std::int64_t hi = std::max<std::int64_t> ((12 * (std::int64_t) end - 12) / 11 + 1, start);
    return drawBetween (start, hi);
}

//==============================================================================
bool BWDice::rollsReachTheModel() const
{
    // The playing chord is only shown: its values are the editor's mirrors alone, which the
    // next refresh sets back, so there is nothing to record for them.
    return adapter.selector.get().kind != BWChordConfigurationAdapter::playingSource;
}

//==============================================================================
template <typename Roll>
void BWDice::rollVoiceMirror (BWValue<BWVoiceInts, DummyUndoManager>& mirror, Roll&& roll)
{
    if (rollsReachTheModel())
        adapter.captureUndoState();

    auto values = mirror.get();
    // The locks the editor shows: the dice's, or the chord's it edits.
    const auto voiceLocks = adapter.locks.get();
    bool changed = false;

    for (std::size_t k = 0; k < values.size(); ++k)
    {
        if (voiceLocks[k])
            continue;

        const int v = roll();
        changed = changed || v != values[k];
        values[k] = v;
    }

    if (changed)
        mirror.set (values, BWWriteFlags::notify);
}

void BWDice::rollInversions()
{
    if (adapter.inversionsLock.get())
        return;

    if (rollsReachTheModel())
        adapter.captureUndoState();

    auto values = adapter.inversions.get();
    const auto voiceLocks = adapter.locks.get();
    auto& random = threadRandom();
    bool changed = false;

    for (std::size_t k = 0; k < values.size(); ++k)
    {
        if (voiceLocks[k] || ! values[k].enabled)
            continue;

        const int octave = random.nextInt (3) - 1;
        changed = changed || octave != values[k].octave;
        values[k].octave = octave;
    }

    if (changed)
        adapter.inversions.set (values, BWWriteFlags::notify);
}

void BWDice::rollVelocities()
{
    if (adapter.velocitiesLock.get())
        return;

    const auto range = velocityRange.get();
    rollVoiceMirror (adapter.velocities, [range] { return rollFromRange (range); });
}

void BWDice::rollTimings()
{
    if (adapter.timingsLock.get())
        return;

    const auto range = timingRange.get();
    rollVoiceMirror (adapter.timings, [range] { return rollFromRange (range); });
}

void BWDice::rollSyncTimings()
{
    if (adapter.syncTimingsLock.get())
        return;

    const auto range = syncTimingRange.get();
    rollVoiceMirror (adapter.syncTimings, [range] { return rollSyncTiming (range); });
}

void BWDice::rollAll()
{
    // One undo step on the message thread; on a deferring thread each capture stands alone.
    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    BWChordConfigurationAdapter::ScopedDeferredSnapshot deferredSnapshot (adapter);

    // The chord inversion is a global of the dice, not something the editor's target holds.
    // With a list chord shown the snapshot would hold the lists only, so it is asked for these
    // two as well: the one undo step must bring them back too.
    adapter.captureUndoState (true);

    auto& random = threadRandom();
    invertChord.set (random.nextBool(), BWWriteFlags::notify);
    chordInversion.set (pickEnabled (chordInversionsTriggered.get()), BWWriteFlags::notify);

    if (! adapter.inversionsLock.get())
        rollInversions();

    if (! adapter.velocitiesLock.get())
        rollVelocities();

    switch (adapter.chordMode.get())
    {
        case BWChordMode::syncTiming:
            rollSyncTimings();
            break;
        case BWChordMode::timing:
            rollTimings();
            break;
        case BWChordMode::arpeggiator:
        {
            if (rollsReachTheModel())
                adapter.captureUndoState();
            // Without its Trigger the roll stays among the five moving patterns: never "ALL".
            const int mode = adapter.arpeggiatorModeTrigger.get() ? pickEnabled (arpeggiatorModeTriggered.get())
                                                                  : threadRandom().nextInt (5);
            adapter.arpeggiatorMode.set (static_cast<BWArpeggiatorMode> (mode), BWWriteFlags::notify);
            break;
        }
        default:
            break;
    }
}

//==============================================================================
bool BWDice::rollChord (BWChord& c) const noexcept
{
    const bool unlocked = c.lock == 0;

    // An aspect rolls when the chord asks for it, or the dice ask for it and the chord is not
    // locked, and neither side locks the aspect.
    auto rolls = [unlocked] (std::uint8_t chordInfinity, bool diceInfinity, std::uint8_t chordLock, bool diceLock)
    { return (chordInfinity != 0 || (diceInfinity && unlocked)) && chordLock == 0 && ! diceLock; };

    // A locked chord still follows the dice's inversion Trigger.
    const bool rollInversionChoice = c.chordInversionTrigger != 0 || chordInversionTrigger.get();
    const bool rollOctaves = rolls (c.inversionsInfinity, inversionsInfinity.get(), c.inversionsLock, inversionsLock.get());
    const bool rollVelocity = rolls (c.velocitiesInfinity, velocitiesInfinity.get(), c.velocitiesLock, velocitiesLock.get());
    const bool rollTiming = rolls (c.timingsInfinity, timingsInfinity.get(), c.timingsLock, timingsLock.get());
    const bool rollSync = rolls (c.syncTimingsInfinity, syncTimingsInfinity.get(), c.syncTimingsLock, syncTimingsLock.get());
    const bool rollArpMode = c.arpeggiatorModeTrigger != 0 || (arpeggiatorModeTrigger.get() && unlocked);
    const bool rollNoteLength = c.arpeggiatorNoteLengthTrigger != 0 || (arpeggiatorNoteLengthTrigger.get() && unlocked);

    if (rollInversionChoice)
        c.chordInversion = lowByte (pickEnabled (chordInversionsTriggered.get()));

    if (rollOctaves || rollVelocity || rollTiming || rollSync)
    {
        const auto diceLocks = locks.get();
        const auto velocityFrom = velocityRange.get();
        const auto timingFrom = timingRange.get();
        const auto syncFrom = syncTimingRange.get();
        auto& random = threadRandom();

        for (std::size_t k = 0; k < static_cast<std::size_t> (numChordVoices); ++k)
        {
            if (diceLocks[k] || c.locks[k] != 0)
                continue;

            // The enable flag is not consulted: a voice switched on later has its octave ready.
            if (rollOctaves)
                c.inversions[k].octave = octaveByte (random.nextInt (3) - 1);
            if (rollVelocity)
                c.velocities[k] = lowByte (rollFromRange (velocityFrom));
            if (rollTiming)
                c.timings[k] = lowByte (rollFromRange (timingFrom));
            if (rollSync)
                c.syncTimings[k] = lowByte (rollSyncTiming (syncFrom));
        }
    }

    if (rollArpMode)
        c.arpeggiatorMode = static_cast<BWArpeggiatorMode> (pickEnabled (arpeggiatorModeTriggered.get()));

    if (rollNoteLength)
        c.arpeggiatorNoteLength = static_cast<BWNoteLength> (pickEnabled (arpeggiatorNoteLengthTriggered.get()));

    return rollInversionChoice || rollOctaves || rollVelocity || rollTiming || rollSync || rollArpMode
           || rollNoteLength;
}

//==============================================================================
void BWDice::resetInversions()
{
    // Already reset: an undo step here would restore nothing.
    if (adapter.locks.get() == BWVoiceFlags {} && adapter.inversions.get() == defaultInversions())
        return;

    if (rollsReachTheModel())
        adapter.captureUndoState();

    adapter.locks.set (BWVoiceFlags {}, BWWriteFlags::notify);
    adapter.inversions.set (defaultInversions(), BWWriteFlags::notify);
}

void BWDice::resetVoiceMirror (BWValue<BWVoiceInts, DummyUndoManager>& mirror, int voiceValue,
                               BWValue<juce::Range<int>, BWUndoManager>& range, juce::Range<int> defaultRange)
{
    BWVoiceInts values;
    values.fill (voiceValue);

    // The range belongs to the dice: reset only while the editor shows the dice.
    const bool resetsRange = adapter.selector.get().kind == 0;

    // Already reset: an undo step here would restore nothing.
    if (mirror.get() == values && ! (resetsRange && range.get() != defaultRange))
        return;

    // Nothing to record, and no redo to drop, when only the editor's mirror changes.
    if (! rollsReachTheModel())
    {
        mirror.set (values, BWWriteFlags::notify);
        return;
    }

    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    adapter.captureUndoState();
    mirror.set (values, BWWriteFlags::notify);

    if (resetsRange)
        range.set (defaultRange, BWWriteFlags::recordAndNotify);
}

void BWDice::resetVelocities()
{
    resetVoiceMirror (adapter.velocities, 100, velocityRange, juce::Range<int> (20, 100));
}

void BWDice::resetTimings()
{
    resetVoiceMirror (adapter.timings, 0, timingRange, juce::Range<int> (0, 100));
}

void BWDice::resetSyncTimings()
{
    resetVoiceMirror (adapter.syncTimings, syncTimingNoDelay, syncTimingRange, juce::Range<int> (3, 12));
}

//==============================================================================
void BWDice::applyVoiceSettingsToRobotChords()
{
    auto& robot = manager.sequencer.robotChordsState;
    auto list = robot.get();

    const auto diceInversions = inversions.get();
    const auto diceVelocities = velocities.get();
    const auto diceTimings = timings.get();
    const auto diceSyncTimings = syncTimings.get();

    for (auto& c : list)
    {
        if (c.lock != 0)
            continue;

        for (std::size_t k = 0; k < static_cast<std::size_t> (numChordVoices); ++k)
        {
            // An aspect the chord re-rolls itself keeps its own values.
            if (c.inversionsInfinity == 0)
            {
                c.inversions[k].enabled = diceInversions[k].enabled ? 1 : 0;
                c.inversions[k].octave = octaveByte (diceInversions[k].octave);
            }
            if (c.velocitiesInfinity == 0)
                c.velocities[k] = lowByte (diceVelocities[k]);
            if (c.timingsInfinity == 0)
                c.timings[k] = lowByte (diceTimings[k]);
            if (c.syncTimingsInfinity == 0)
                c.syncTimings[k] = lowByte (diceSyncTimings[k]);
        }
    }

    robot.set (list, BWWriteFlags::notify);
}
