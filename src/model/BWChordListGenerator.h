#pragma once

#include "model/BWConstants.h"
#include "model/BWNoteProgression.h"
#include "model/BWSequencerState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

class BWManager;

// A rhythmic preset as the generator reads it: the step count and the onsets in fixed
// storage, so that it can be filled and read on the audio thread without touching the heap.
struct BWRhythmicPresetView
{
    static constexpr int maxSteps = 256;

    // The preset number this view was filled from (0 = the random preset).
    int number = 0;
    std::uint8_t stepsCount = 0;
    int numSteps = 0;
    // Ascending (first step, then length), as in BWRhythmicPreset::steps.
    std::array<BWRhythmicPreset::Step, maxSteps> steps {};

    // Copies the preset's onsets; anything past maxSteps is left out.
    void assign (int presetNumber, const BWRhythmicPreset& preset) noexcept;

    bool isUserPreset() const noexcept { return number >= numBuiltInRhythmicPresets; }
};

// A sorted set of onsets with fixed room. Keeps the order of BWRhythmicPreset::Step.
template <int Capacity>
struct BWStepSet
{
    std::array<BWRhythmicPreset::Step, static_cast<std::size_t> (Capacity)> items {};
    int size = 0;

    bool contains (BWRhythmicPreset::Step step) const noexcept
    {
        for (std::size_t i = 0; i < (std::size_t) size; ++i)
            if (items[i] == step)
                return true;
        return false;
    }

    // False when the step is already there or there is no room.
    bool insert (BWRhythmicPreset::Step step) noexcept
    {
        if (size >= Capacity || contains (step))
            return false;

        auto at = (std::size_t) size;
        while (at > 0 && step < items[at - 1])
        {
            items[at] = items[at - 1];
            --at;
        }

        items[at] = step;
        ++size;
        return true;
    }
};

// Builds the robot chord list from a rhythmic preset, the dice and the note progression.
// Everything here is allocation-free and never throws, so the renderer can run it on the
// audio thread (at the end of an Infinity cycle).
namespace BWChordListGenerator
{
// The longest sequence the lists can hold; the step count S is clamped into 1..maxSteps.
constexpr int maxSteps = maxSequenceChords;

using OnsetSet = BWStepSet<BWRhythmicPresetView::maxSteps>;

// The notes chords may take: candidate pitch classes (a random pick) and the progression
// (followed in order), both already shifted by the key root when chords carry it.
struct NoteChoices
{
    std::array<int, 12> candidates {};
    int numCandidates = 0;
    std::array<int, 32> progression {};
    int progressionLength = 0;
    bool randomize = false;
};

NoteChoices makeNoteChoices (const BWNoteProgression& progression, int root, bool absoluteChordRoot) noexcept;

// 60 + a random candidate, or the progression entry for chord position k.
int chooseNote (const NoteChoices& choices, int k, juce::Random& random) noexcept;

// Where chords start: the onsets of the preset scaled to `steps` (or drawn at random for
// preset 0, `chordsCount` of them).
OnsetSet buildOnsets (const BWRhythmicPresetView& preset, int steps, int chordsCount, juce::Random& random) noexcept;

// One default chord per onset, at most `steps` of them, each lasting until the next onset
// unless the onset gives its own length.
BWChordList layoutChords (const OnsetSet& onsets, int steps) noexcept;

// True when the two lists differ in count or in any chord's first step or length.
bool layoutDiffers (const BWChordList& a, const BWChordList& b) noexcept;

// Puts the locked chords of `old` back into `layout`, cutting or removing the new chords
// they cover, then sorts by first step and closes gaps before unlocked chords. The result
// never exceeds the list's capacity: every locked chord is kept, and when the list is full a
// split-off piece is not added and a locked chord replaces the last unlocked one.
BWChordList mergeLockedChords (const BWChordList& layout, const BWChordList& old) noexcept;

// The whole rebuild of the robot list from `preset` (see BWDice::applyRhythmicPreset).
void applyRhythmicPreset (BWManager& manager, const BWRhythmicPresetView& preset, bool undoable);
} // namespace BWChordListGenerator
