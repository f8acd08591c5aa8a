/*
 * Rebuilds the robot chord list from a rhythmic preset, the dice settings and the note
 * progression, using fixed-size storage throughout. buildOnsets picks where chords start, either
 * drawn at random for preset 0 or scaled from the preset's steps. layoutChords turns those onsets
 * into default chords. mergeLockedChords puts the old list's locked chords back over them, and
 * applyRhythmicPreset then fills every unlocked chord from the dice before storing the list and
 * emitting a signal. BWDice::applyNoteProgression re-picks only the notes of the existing list,
 * and BWDice::applyRhythmicPreset fetches the preset view and runs the whole rebuild.
 */
#include "model/BWChordListGenerator.h"

#include "engine/BWThreadRandom.h"
#include "model/BWDice.h"
#include "plugin/BWManager.h"

#include <algorithm>

namespace
{
using Step = BWRhythmicPreset::Step;

// Keeps only the low 8 bits, because every chord field written here is a byte. For example, 260
// becomes 4.
std::uint8_t lowByte (int v) noexcept { return static_cast<std::uint8_t> (v); }
// Takes the low 8 bits as a signed byte, so a negative octave survives the byte field: -1 goes to
// 255 as unsigned and back to -1, while 200 would become -56.
std::int8_t octaveByte (int v) noexcept { return static_cast<std::int8_t> (static_cast<std::uint8_t> (v)); }

// s / stepsCount x steps in double precision, truncated. Inputs are bytes and steps <= 64,
// so the result always fits an int.
int scaleStep (int s, int stepsCount, int steps) noexcept
{
    // Worked case: s = 3, stepsCount = 8, steps = 12 gives 3 / 8 x 12 = 4.5, truncated to 4.
    // Callers rule out stepsCount 0 before calling.
    return static_cast<int> (static_cast<double> (s) / static_cast<double> (stepsCount) * static_cast<double> (steps));
}

// The % operator keeps the sign of v, so a negative remainder is lifted by m. For example, -3 mod
// 24 is 21. m must not be zero.
int positiveMod (int v, int m) noexcept
{
    const int r = v % m;
    return r < 0 ? r + m : r;
}

std::uint8_t endOf (const BWChord& c) noexcept
{
    // End step of a chord, first step plus length, truncated to a byte like every step field.
    return lowByte (c.firstStep + c.steps);
}

// Onsets of the random preset: step 0, then up to chordsCount - 1 distinct free steps.
void randomOnsets (BWChordListGenerator::OnsetSet& onsets, int steps, int chordsCount, juce::Random& random) noexcept
{
    // Step 0 is always an onset, even when chordsCount is 0 or negative, so the list never comes
    // out empty.
    onsets.insert ({ 0, 0 });

    if (steps < 2 || chordsCount < 2)
        return;

    // Candidate steps 1 to steps - 1. buildOnsets has already clamped steps into 1..maxSteps, so
    // they fit the pool.
    std::array<std::uint8_t, BWChordListGenerator::maxSteps> pool {};
    int poolSize = 0;

    for (int s = 1; s < steps; ++s)
        pool[(std::size_t) poolSize++] = lowByte (s);

    // Each draw removes its step from the pool, so no step is picked twice. With steps 4 and
    // chordsCount 10, the pool holds 3 steps and the loop stops at 4 onsets.
    while (poolSize > 0 && onsets.size < chordsCount)
    {
        const int i = random.nextInt (poolSize);
        // Length 0 marks an onset that lasts until the next one (see layoutChords).
        onsets.insert ({ pool[(std::size_t) i], 0 });

        // Closes the hole left by the drawn entry so the first poolSize slots stay valid for the
        // next nextInt.
        for (int j = i; j + 1 < poolSize; ++j)
            pool[(std::size_t) j] = pool[(std::size_t) j + 1];

        --poolSize;
    }
}

// Inserts the onset, pushing it one step later on each collision; a collision at or past
// the last step drops it.
void insertWithCollisions (BWChordListGenerator::OnsetSet& onsets, int t, std::uint8_t length, int steps) noexcept
{
    // Only an exact match of step and length counts as a collision. Each pass either inserts or
    // moves t one step later, so the loop ends. If the set is full, insert fails and the onset is
    // silently dropped.
    for (;;)
    {
        const Step step { lowByte (t), length };

        if (! onsets.contains (step))
        {
            onsets.insert (step);
            return;
        }

        if (t >= steps)
            return;

        ++t;
    }
}
} // namespace

//==============================================================================
void BWRhythmicPresetView::assign (int presetNumber, const BWRhythmicPreset& preset) noexcept
{
    number = presetNumber;
    stepsCount = preset.stepsCount;
    // Resetting the count lets one view be filled again without stale steps being read.
    numSteps = 0;

    for (const auto& step : preset.steps)
    {
        if (numSteps >= maxSteps)
            break;

        steps[(std::size_t) numSteps++] = step;
    }
}

//==============================================================================
namespace BWChordListGenerator
{
// Candidates are the set bits of the 12-note mask. With absoluteChordRoot they are shifted by the
// key root modulo 24, so root 5 and bit 9 give 14, and root 22 and bit 5 give 3.
NoteChoices makeNoteChoices (const BWNoteProgression& progression, int root, bool absoluteChordRoot) noexcept
{
    NoteChoices choices;

    for (int i = 0; i < 12; ++i)
        if (progression.notes.test ((std::size_t) i))
            choices.candidates[(std::size_t) choices.numCandidates++] = absoluteChordRoot ? positiveMod (root + i, 24) : i;

    // No notes chosen: any pitch class, without the key root.
    if (choices.numCandidates == 0)
    {
        for (int i = 0; i < 12; ++i)
            choices.candidates[(std::size_t) i] = i;

        // After this numCandidates is never zero, which the random pick in chooseNote depends on.
        choices.numCandidates = 12;
    }

    for (const int p : progression.progression)
    {
        // Progression entries past the 32 slots of NoteChoices are ignored.
        if (choices.progressionLength >= (int) choices.progression.size())
            break;

        choices.progression[(std::size_t) choices.progressionLength++] = absoluteChordRoot ? positiveMod (root + p, 24) : p;
    }

    choices.randomize = progression.randomize;
    return choices;
}

// A random candidate is used when asked for, or when there is no progression. Otherwise position k
// cycles through the progression, so with length 3, k = 4 takes entry 1.
int chooseNote (const NoteChoices& choices, int k, juce::Random& random) noexcept
{
    if (choices.randomize || choices.progressionLength == 0)
        return 60 + choices.candidates[(std::size_t) random.nextInt (choices.numCandidates)];

    return 60 + choices.progression[(std::size_t) (k % choices.progressionLength)];
}

OnsetSet buildOnsets (const BWRhythmicPresetView& preset, int steps, int chordsCount, juce::Random& random) noexcept
{
    OnsetSet onsets;
    // Out-of-range step counts are clamped, so 0 is treated as 1 and anything above maxSteps as
    // maxSteps.
    steps = juce::jlimit (1, maxSteps, steps);

    if (preset.number == 0)
    {
        randomOnsets (onsets, steps, chordsCount, random);
        return onsets;
    }

    // Guards against a negative or oversized numSteps in the view.
    const int count = juce::jlimit (0, BWRhythmicPresetView::maxSteps, preset.numSteps);

    // With matching step counts the preset's steps, lengths included, are used unchanged, and
    // duplicates are dropped by the set.
    if (preset.stepsCount == steps)
    {
        for (int i = 0; i < count; ++i)
            onsets.insert (preset.steps[(std::size_t) i]);

        return onsets;
    }

    // A preset without a step count has nothing to scale from.
    if (preset.stepsCount == 0)
        return onsets;

    // Built-in presets keep only scaled start steps and always get length 0, so each chord runs to
    // the next onset. A 16-step onset at 12 scaled to 8 steps lands on 6.
    if (! preset.isUserPreset())
    {
        for (int i = 0; i < count; ++i)
            insertWithCollisions (onsets, scaleStep (preset.steps[(std::size_t) i].first, preset.stepsCount, steps), 0,
                                  steps);

        return onsets;
    }

    // User presets keep their lengths, and an onset never starts inside the previous one.
    std::uint8_t prevEnd = 0;

    // Example: stepsCount 16, steps 8, with onsets (0, length 3) and (2, length 4). The first gets
    // t 0 and length 1, so prevEnd is 1. The second scales to 1, stays at max(1, 1) = 1, and gets
    // length 2.
    for (int i = 0; i < count; ++i)
    {
        const auto& step = preset.steps[(std::size_t) i];
        const std::uint8_t t = lowByte (std::max (scaleStep (step.first, preset.stepsCount, steps), (int) prevEnd));
        std::uint8_t length = lowByte (scaleStep (step.length, preset.stepsCount, steps));

        if (length == 0)
            length = 1;

        insertWithCollisions (onsets, t, length, steps);
        prevEnd = lowByte (t + length);
    }

    return onsets;
}

BWChordList layoutChords (const OnsetSet& onsets, int steps) noexcept
{
    BWChordList chords;
    steps = juce::jlimit (1, maxSteps, steps);
    // At most steps chords are laid out, so the count never exceeds maxSteps, whatever the onset
    // set holds.
    const int n = std::min (onsets.size, steps);

    for (int i = 0; i < n; ++i)
    {
        const auto& onset = onsets.items[(std::size_t) i];
        // Onsets are sorted, so the next item is the next start. The last chord runs to the end of
        // the sequence: onsets 0, 3 and 5 with 8 steps give lengths 3, 2 and 3.
        const int next = i + 1 < onsets.size ? onsets.items[(std::size_t) i + 1].first : steps;

        BWChord chord;
        chord.firstStep = onset.first;
        chord.steps = onset.length != 0 ? onset.length : lowByte (next - onset.first);
        chords.push_back (chord);
    }

    return chords;
}

// Only count, first steps and lengths are compared. Two lists with the same layout but different
// notes or flags count as equal.
bool layoutDiffers (const BWChordList& a, const BWChordList& b) noexcept
{
    if (a.size() != b.size())
        return true;

    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].firstStep != b[i].firstStep || a[i].steps != b[i].steps)
            return true;

    return false;
}

// Example: a locked chord on steps 4 to 8 and a new chord on 2 to 10. The new chord is cut to 2 to
// 4, and a piece 8 to 10 is appended. Unlocked chords lying wholly within 4 to 8 are removed.
BWChordList mergeLockedChords (const BWChordList& layout, const BWChordList& old) noexcept
{
    BWChordList w = layout;
    const std::size_t capacity = w.capacity();

    for (const auto& locked : old)
    {
        if (locked.lock == 0)
            continue;

        const int ls = locked.firstStep;
        const int le = endOf (locked);

        // New chords inside the locked span go. Locked chords already placed stay whatever
        // a damaged list says about their spans.
        w.erase (std::remove_if (w.begin(), w.end(),
                                 [ls, le] (const BWChord& x)
                                 { return x.lock == 0 && x.firstStep >= ls && endOf (x) <= le; }),
                 w.end());

        const std::size_t existing = w.size();

        // Only chords present before this pass are visited. Pieces appended here start at le, so
        // they cannot overlap the same locked chord.
        for (std::size_t i = 0; i < existing; ++i)
        {
            auto& x = w[i];

            if (x.lock != 0)
                continue;

            const int xs = x.firstStep;
            const int xe = endOf (x);

            if (xs < ls && xe > le)
            {
                x.steps = lowByte (ls - xs);

                // A full list has no room for the piece after the locked chord.
                if (w.size() < capacity)
                {
                    BWChord rest = x;
                    rest.firstStep = lowByte (le);
                    rest.steps = lowByte (xe - le);
                    w.push_back (rest);
                }
            }
            else if (xs < ls && xe > ls)
            {
                x.steps = lowByte (ls - xs);
            }
            else if (xs < le && xe > le)
            {
                x.firstStep = lowByte (le);
                x.steps = lowByte (xe - le);
            }
        }

        if (w.size() < capacity)
        {
            w.push_back (locked);
            continue;
        }

        // Full: the locked chord takes the place of the last unlocked one. There always is
        // one, since the old list held at most `capacity` locked chords.
        for (std::size_t i = w.size(); i-- > 0;)
        {
            if (w[i].lock == 0)
            {
                w[i] = locked;
                break;
            }
        }
    }

    // Insertion sort by first step: no allocation, and the list is short.
    for (std::size_t i = 1; i < w.size(); ++i)
    {
        const BWChord chord = w[i];
        std::size_t j = i;

        while (j > 0 && w[j - 1].firstStep > chord.firstStep)
        {
            w[j] = w[j - 1];
            --j;
        }

        w[j] = chord;
    }

    // Only unlocked chords are moved, and their length is kept. Chords 0 to 3 and 5 to 8 become 0
    // to 3 and 3 to 6. A locked chord stays put even when the chord before it ends elsewhere.
    for (std::size_t k = 1; k < w.size(); ++k)
    {
        const std::uint8_t expected = endOf (w[k - 1]);

        if (w[k].lock == 0 && w[k].firstStep != expected)
            w[k].firstStep = expected;
    }

    return w;
}

void applyRhythmicPreset (BWManager& manager, const BWRhythmicPresetView& preset, bool undoable)
{
    auto& dice = manager.dice;
    auto& sequencer = manager.sequencer;

    // The editor must not keep showing a chord of the list being replaced.
    dice.adapter.clearChordSelection();

    const int steps = juce::jlimit (1, maxSteps, sequencer.steps.get());
    // Not clamped here: randomOnsets returns only step 0 for counts below 2.
    const int chordsCount = sequencer.chordsCount.get();
    const auto choices = makeNoteChoices (sequencer.noteProgression.get(), dice.root.get(), dice.absoluteChordRoot.get());

    // Every dice value is read once before the loop, so all chords of one rebuild start from the
    // same settings.
    const bool invertChord = dice.invertChord.get();
    const bool inversionTrigger = dice.chordInversionTrigger.get();
    const auto inversionSet = dice.chordInversionsTriggered.get();
    const int chordInversion = dice.chordInversion.get();
    const auto inversions = dice.inversions.get();
    const auto voiceLocks = dice.locks.get();
    const bool inversionsRoll = dice.inversionsInfinity.get() && ! dice.inversionsLock.get();
    const auto velocityRange = dice.velocityRange.get();
    const auto velocities = dice.velocities.get();
    const bool velocitiesRoll = dice.velocitiesInfinity.get() && ! dice.velocitiesLock.get();
    const auto timingRange = dice.timingRange.get();
    const auto timings = dice.timings.get();
    const bool timingsRoll = dice.timingsInfinity.get() && ! dice.timingsLock.get();
    const auto syncTimingRange = dice.syncTimingRange.get();
    const auto syncTimings = dice.syncTimings.get();
    const bool syncTimingsRoll = dice.syncTimingsInfinity.get() && ! dice.syncTimingsLock.get();
    const auto chordMode = dice.chordMode.get();
    const bool arpeggiatorModeTrigger = dice.arpeggiatorModeTrigger.get();
    const auto arpeggiatorModeSet = dice.arpeggiatorModeTriggered.get();
    const auto arpeggiatorMode = dice.arpeggiatorMode.get();
    const bool noteLengthTrigger = dice.arpeggiatorNoteLengthTrigger.get();
    const auto noteLengthSet = dice.arpeggiatorNoteLengthTriggered.get();
    const auto noteLength = dice.arpeggiatorNoteLength.get();
    const int swing = dice.arpeggiatorSwing.get();
    const int root = dice.root.get();
    const int scale = dice.scale.get();
    const int chordType = dice.chord.get();
    const bool absolute = dice.absoluteChordRoot.get();

    // One undo step on the message thread; nothing is opened on the audio thread.
    BWUndoManager::ScopedTransaction transaction (manager.undoManager);

    const BWChordList old = sequencer.robotChordsState.get();
    auto& random = threadRandom();

    const auto onsets = buildOnsets (preset, steps, chordsCount, random);
    const auto layout = layoutChords (onsets, steps);
    // Judged on the list the merge and the gap closing give, not on the raw layout: a
    // locked chord that cuts the layout, or a preset with gaps, must not make every re-apply
    // count as a new layout and wipe the chords' own Lock flags.
    BWChordList chords = mergeLockedChords (layout, old);
    // When the merged layout matches the old one, the old chords are kept as the base, so each
    // chord's own per-field locks still hold.
    const bool layoutChanged = layoutDiffers (chords, old);

    if (! layoutChanged)
        chords = old;

    for (std::size_t k = 0; k < chords.size(); ++k)
    {
        auto& c = chords[k];

        // A locked chord keeps every field, notes included.
        if (c.lock != 0)
            continue;

        c.invertChord = invertChord ? 1 : 0;
        // With the trigger on, each chord draws its own inversion from the enabled set; otherwise
        // all share the dice's inversion.
        c.chordInversion = lowByte (inversionTrigger ? BWDice::pickEnabled (inversionSet) : chordInversion);

        for (std::size_t l = 0; l < (std::size_t) numChordVoices; ++l)
        {
            const bool voiceFree = ! voiceLocks[l];

            // After a layout change every voice field is written, but rolling still needs the
            // chord's field lock to be clear. With the same layout, a locked field is left as it
            // was.
            if (layoutChanged || c.inversionsLock == 0)
            {
                // A locked voice is never rolled, but it still takes the dice's fixed value.
                const bool roll = c.inversionsLock == 0 && inversionsRoll && voiceFree;
                c.inversions[l].enabled = inversions[l].enabled ? 1 : 0;
                // nextInt(3) - 1 gives an octave of -1, 0 or 1.
                c.inversions[l].octave = octaveByte (roll ? random.nextInt (3) - 1 : inversions[l].octave);
            }

            if (layoutChanged || c.velocitiesLock == 0)
            {
                const bool roll = c.velocitiesLock == 0 && velocitiesRoll && voiceFree;
                c.velocities[l] = lowByte (roll ? BWDice::rollFromRange (velocityRange) : velocities[l]);
            }

            if (layoutChanged || c.timingsLock == 0)
            {
                const bool roll = c.timingsLock == 0 && timingsRoll && voiceFree;
                c.timings[l] = lowByte (roll ? BWDice::rollFromRange (timingRange) : timings[l]);
            }

            if (layoutChanged || c.syncTimingsLock == 0)
            {
                const bool roll = c.syncTimingsLock == 0 && syncTimingsRoll && voiceFree;
                c.syncTimings[l] = lowByte (roll ? BWDice::rollSyncTiming (syncTimingRange) : syncTimings[l]);
            }
        }

        c.mode = chordMode;
        c.arpeggiatorMode = arpeggiatorModeTrigger ? static_cast<BWArpeggiatorMode> (BWDice::pickEnabled (arpeggiatorModeSet))
                                                   : arpeggiatorMode;
        c.arpeggiatorNoteLength = noteLengthTrigger ? static_cast<BWNoteLength> (BWDice::pickEnabled (noteLengthSet))
                                                    : noteLength;
        c.arpeggiatorSwing = lowByte (swing);
        // k is the position in the whole list, so locked chords still use up a progression entry.
        c.note = lowByte (chooseNote (choices, (int) k, random));
        c.root = lowByte (root);
        c.scale = lowByte (scale);
        c.chord = lowByte (chordType);
        c.absolute = absolute ? 1 : 0;
    }

    // A roll that gives the list it replaces (a fixed rhythmic preset with the notes following
    // the progression and nothing rolled) records no undo step that restores nothing.
    if (undoable && sameChords (chords, old))
        return;

    sequencer.robotChordsState.set (chords, undoable ? BWWriteFlags::recordAndNotify : BWWriteFlags::notify);

    // Listeners learn whether the chord positions moved or only chord contents changed.
    if (layoutChanged)
        dice.onsetsChanged.emit();
    else
        dice.chordsChanged.emit();
}
} // namespace BWChordListGenerator

//==============================================================================
void BWDice::applyNoteProgression()
{
    // Notes are re-picked only for unlocked chords. Their step layout and all other fields stay as
    // they are.
    adapter.clearChordSelection();

    auto& robot = manager.sequencer.robotChordsState;
    const auto choices = BWChordListGenerator::makeNoteChoices (manager.sequencer.noteProgression.get(), root.get(),
                                                                absoluteChordRoot.get());
    auto chords = robot.get();
    auto& random = threadRandom();
    bool changed = false;

    for (std::size_t k = 0; k < chords.size(); ++k)
    {
        if (chords[k].lock != 0)
            continue;

        // As in applyRhythmicPreset, k counts locked chords too, so each chord keeps its place in
        // the progression.
        const auto note = lowByte (BWChordListGenerator::chooseNote (choices, (int) k, random));
        // A random pick can repeat the old note, so changed can stay false even with randomize on.
        changed = changed || note != chords[k].note;
        chords[k].note = note;
    }

    // The same notes again: no undo step that restores nothing, and no row shown as changed.
    if (! changed)
        return;

    robot.set (chords, BWWriteFlags::recordAndNotify);
    chordsChanged.emit();
}

void BWDice::applyRhythmicPreset (bool undoable)
{
    // The view is filled on the stack from the sequencer's current preset number, then handed to
    // the generator as an undoable rebuild.
    BWRhythmicPresetView preset;
    manager.rhythmicPresetsManager.getPresetView (manager.sequencer.rhythmicPreset.get(), preset);
    BWChordListGenerator::applyRhythmicPreset (manager, preset, undoable);
}
