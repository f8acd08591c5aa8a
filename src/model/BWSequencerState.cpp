/*
 * Builds the sequencer state with its default note progression and points every undoable value at
 * one undo manager. It also edits the chord lists: setPad rewrites a copy of the pad list and
 * stores it back once, and shift renumbers the steps of copies of both sequences and stores them
 * with notification only.
 */
#include "model/BWSequencerState.h"

#include <algorithm>
#include <cstring>

namespace
{
BWNoteProgression defaultNoteProgression()
{
    // The default set holds pitch classes 0, 5 and 7, so resetToNotes makes the progression {0, 5,
    // 7}.
    BWNoteProgression progression;
    progression.notes.set (0);
    progression.notes.set (5);
    progression.notes.set (7);
    progression.resetToNotes();
    return progression;
}
} // namespace

bool sameChords (const BWChordList& a, const BWChordList& b) noexcept
{
    // Sizes are compared first, so memcmp reads only chords that both lists hold, and two empty
    // lists compare equal without reading any.
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (BWChord)) == 0);
}

BWSequencerState::BWSequencerState()
    : noteProgression (defaultNoteProgression())
{
}

void BWSequencerState::setUndoManager (BWUndoManager* manager) noexcept
{
    enabled.undoManager = manager;
    globalOctave.undoManager = manager;
    steps.undoManager = manager;
    noteLength.undoManager = manager;
    linear.undoManager = manager;
    noteProgression.undoManager = manager;
    notePreset.undoManager = manager;
    chordsCount.undoManager = manager;
    infinityEnabled.undoManager = manager;
    infinityCycles.undoManager = manager;
    activeRange.undoManager = manager;
    robotEnabled.undoManager = manager;
    robotChordsState.undoManager = manager;
    humanEnabled.undoManager = manager;
    humanChordsState.undoManager = manager;
    padsState.undoManager = manager;
    lockPadsToTempo.undoManager = manager;
    undoManager = manager;
}

bool BWSequencerState::setPad (int pad, BWChord chord)
{
    // An exception out of here would reach the host through an editor callback, so a full
    // list and a bad index are refused up front.
    if (pad < 0 || pad >= maxPadChords)
        return false;

    auto pads = padsState.get();
    // The pad index is kept in firstStep, which is how the search below finds a pad's existing
    // chord.
    chord.firstStep = static_cast<std::uint8_t> (pad);

    auto existing = std::find_if (pads.begin(), pads.end(),
                                  [pad] (const BWChord& c) { return c.firstStep == pad; });

    if (existing != pads.end())
        *existing = chord;
    else if (pads.size() < pads.capacity())
        pads.push_back (chord);
    else
        return false;

    // The whole edited list is stored in one set, giving a single undo entry.
    padsState.set (pads, BWWriteFlags::recordAndNotify);
    return true;
}

void BWSequencerState::shiftLeft()
{
    shift (-1);
}

void BWSequencerState::shiftRight()
{
    shift (1);
}

void BWSequencerState::shift (int direction)
{
    int length = steps.get();
    if (length <= 0)
        return;
    length = std::min (length, maxSequenceChords);

    auto robot = robotChordsState.get();
    auto human = humanChordsState.get();

    const auto move = [length, direction] (BWChordList& list)
    {
        for (auto& chord : list)
            chord.firstStep = static_cast<std::uint8_t> ((chord.firstStep + length + direction) % length);
    };

    move (robot);
    move (human);

    humanChordsState.set (human, BWWriteFlags::notify);
    robotChordsState.set (robot, BWWriteFlags::notify);
}
