#pragma once

#include <boost/container/static_vector.hpp>

#include <juce_core/juce_core.h>

#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"
#include "model/BWChord.h"
#include "model/BWConstants.h"
#include "model/BWNoteProgression.h"

// Fixed-capacity chord lists: copies and stores never reach the heap.
constexpr int maxSequenceChords = 64;
constexpr int maxPadChords = 16;
using BWChordList = boost::container::static_vector<BWChord, maxSequenceChords>;
using BWPadList = boost::container::static_vector<BWChord, maxPadChords>;

// Whether two lists hold the same chords, compared bytewise: chord records never compare
// equal through operator==, so this is how a writer tells that a store would change nothing.
bool sameChords (const BWChordList& a, const BWChordList& b) noexcept;

// Sequencer settings, the note progression and the three chord lists (robot, human, pads).
// Every member but rhythmicPreset is undoable once setUndoManager has been called.
class BWSequencerState
{
public:
    BWSequencerState();

    BWSequencerState (const BWSequencerState&) = delete;
    BWSequencerState& operator= (const BWSequencerState&) = delete;

    // Points every undoable member, and undoManager, at the given manager (null records nothing).
    void setUndoManager (BWUndoManager* manager) noexcept;

    // Stores a chord on pad 0..15, replacing that pad's chord if it has one; one undo entry.
    // A pad outside 0..15, or a new pad when all sixteen places are taken, changes nothing and
    // returns false (the caller keeps what it meant to store). Message thread.
    bool setPad (int pad, BWChord chord);

    // Move every chord of both sequences, locked ones included, one step left or right,
    // wrapping around the sequence length. Not recorded for undo. Message thread.
    void shiftLeft();
    void shiftRight();

    BWValue<bool, BWUndoManager> enabled { false };
    BWValue<int, BWUndoManager> globalOctave { 0 };
    BWValue<int, BWUndoManager> steps { 32 };
    BWValue<BWNoteLength, BWUndoManager> noteLength { BWNoteLength::sixteenth };
    BWValue<bool, BWUndoManager> linear { false };
    BWValue<int, DummyUndoManager> rhythmicPreset { 8 };
    BWValue<BWNoteProgression, BWUndoManager> noteProgression;
    BWValue<int, BWUndoManager> notePreset { 3 };
    BWValue<int, BWUndoManager> chordsCount { 4 };
    BWValue<bool, BWUndoManager> infinityEnabled { false };
    BWValue<int, BWUndoManager> infinityCycles { 1 };
    BWValue<juce::Range<int>, BWUndoManager> activeRange { juce::Range<int> (0, 31) };
    BWValue<bool, BWUndoManager> robotEnabled { true };
    BWValue<BWChordList, BWUndoManager> robotChordsState;
    BWValue<bool, BWUndoManager> humanEnabled { true };
    BWValue<BWChordList, BWUndoManager> humanChordsState;
    BWValue<BWPadList, BWUndoManager> padsState;
    BWValue<bool, BWUndoManager> lockPadsToTempo { true };

    BWUndoManager* undoManager = nullptr;

private:
    void shift (int direction);
};
