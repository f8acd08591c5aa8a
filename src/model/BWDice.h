#pragma once

#include "framework/BWSignal.h"
#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"
#include "model/BWChord.h"
#include "model/BWChordConfigurationAdapter.h"
#include "model/BWConstants.h"
#include "model/BWVoiceSettings.h"

#include <juce_core/juce_core.h>

#include <bitset>
#include <cstdint>

class BWManager;

// The random side of the model: the global value of every chord aspect, the set or range the
// dice may pick each aspect from, and the Trigger / Infinity / Lock flags. The per-aspect
// rolls and the resets work through the configuration adapter's mirrors, so they change
// whatever the chord editor currently shows (the dice themselves or one chord).
//
// Threads: the buttons' rolls and resets run on the message thread; rollChord and pickEnabled
// run on the audio thread too, and so do rollAll and the per-aspect rolls when a learned MIDI
// control fires. Random numbers come from the calling thread's own generator (threadRandom).
class BWDice
{
public:
    // Members up to `manager` are built in declaration order; the body then fills the allowed
    // sets (silently) and points the undoable values at the model's undo manager.
    explicit BWDice (BWManager& owner);
    ~BWDice();

    BWDice (const BWDice&) = delete;
    BWDice& operator= (const BWDice&) = delete;

    // A random index among the set bits, or 0 without drawing when none is set.
    template <std::size_t N>
    static int pickEnabled (const std::bitset<N>& set) noexcept
    {
        static_assert (N <= 52, "allowed sets are at most 52 bits wide");
        return pickEnabledBits (static_cast<std::uint64_t> (set.to_ullong()), static_cast<int> (N));
    }

    // A velocity or free timing from a range given on the editor's 0..122 scale (only the
    // start is rescaled; an end of 128 can come out as 128).
    static int rollFromRange (juce::Range<int> range) noexcept;
    // A synchronised timing (note-length index, 12 = no delay) from its range.
    static int rollSyncTiming (juce::Range<int> range) noexcept;

    // The dice button of the chord editor: one undo step on the message thread.
    void rollAll();
    // The dice buttons of the voice tabs.
    void rollInversions();
    void rollVelocities();
    void rollTimings();
    void rollSyncTimings();

    // Re-rolls a chord that is about to play, in place. True when any aspect was rolled.
    // Reads the dice only; allocation-free.
    bool rollChord (BWChord& chord) const noexcept;

    // The reset buttons of the voice tabs.
    void resetInversions();
    void resetVelocities();
    void resetTimings();
    void resetSyncTimings();

    // False while the editor shows the playing chord: then an edit of the value mirrors (the
    // voice rolls and resets, the editor's own value edits) changes only the mirrors, and
    // nothing is to be recorded.
    bool rollsReachTheModel() const;

    // Copies the dice's voice settings into every unlocked robot chord (no undo record).
    void applyVoiceSettingsToRobotChords();

    // Rebuilds the robot list from the selected rhythmic preset; locked chords survive. The
    // interface passes true (one undo step), the renderer false. Allocation-free on the
    // audio thread. Defined with the generator (BWChordListGenerator.cpp).
    void applyRhythmicPreset (bool undoable);
    // Gives the unlocked robot chords new notes from the note progression.
    void applyNoteProgression();

    //==============================================================================
    BWValue<int, BWUndoManager> root { 0 };
    BWValue<bool, BWUndoManager> rootTrigger { false };
    BWValue<BWRootSet, BWUndoManager> rootsTriggered;
    BWValue<int, BWUndoManager> scale { 2 };
    BWValue<bool, BWUndoManager> scaleTrigger { false };
    BWValue<BWScaleSet, BWUndoManager> scalesTriggered;
    BWValue<int, BWUndoManager> chord { 4 };
    BWValue<bool, BWUndoManager> chordTrigger { false };
    BWValue<BWChordTypeSet, BWUndoManager> chordsTriggered;
    BWValue<bool, BWUndoManager> invertChord { false };
    BWValue<int, BWUndoManager> chordInversion { 4 };
    BWValue<BWInversionSet, BWUndoManager> chordInversionsTriggered;
    BWValue<bool, BWUndoManager> chordInversionTrigger { false };
    BWValue<BWVoiceInversions, BWUndoManager> inversions { defaultInversions() };
    BWValue<BWVoiceFlags, BWUndoManager> locks;
    BWValue<bool, BWUndoManager> inversionsInfinity { false };
    BWValue<bool, BWUndoManager> inversionsLock { false };
    BWValue<juce::Range<int>, BWUndoManager> velocityRange { juce::Range<int> (20, 100) };
    BWValue<BWVoiceInts, BWUndoManager> velocities { BWVoiceInts { 100, 100, 100, 100, 100 } };
    BWValue<bool, BWUndoManager> velocitiesInfinity { false };
    BWValue<bool, BWUndoManager> velocitiesLock { false };
    BWValue<BWChordMode, BWUndoManager> chordMode { BWChordMode::timing };
    BWValue<juce::Range<int>, BWUndoManager> timingRange { juce::Range<int> (0, 100) };
    BWValue<BWVoiceInts, BWUndoManager> timings;
    BWValue<bool, BWUndoManager> timingsInfinity { false };
    BWValue<bool, BWUndoManager> timingsLock { false };
    BWValue<BWArpeggiatorMode, BWUndoManager> arpeggiatorMode { BWArpeggiatorMode::random };
    BWValue<BWArpeggiatorModeSet, BWUndoManager> arpeggiatorModeTriggered;
    BWValue<bool, BWUndoManager> arpeggiatorModeTrigger { false };
    BWValue<BWNoteLength, BWUndoManager> arpeggiatorNoteLength { BWNoteLength::sixteenth };
    BWValue<BWNoteLengthSet, BWUndoManager> arpeggiatorNoteLengthTriggered;
    BWValue<bool, BWUndoManager> arpeggiatorNoteLengthTrigger { false };
    BWValue<int, BWUndoManager> arpeggiatorSwing { 0 };
    BWValue<juce::Range<int>, BWUndoManager> syncTimingRange { juce::Range<int> (3, 12) };
    BWValue<BWVoiceInts, BWUndoManager> syncTimings { BWVoiceInts { 12, 12, 12, 12, 12 } };
    BWValue<bool, BWUndoManager> syncTimingsInfinity { false };
    BWValue<bool, BWUndoManager> syncTimingsLock { false };
    // Settings, not edits: never recorded for undo.
    BWValue<bool, DummyUndoManager> absoluteChordRoot { false };
    BWValue<bool, DummyUndoManager> absoluteVelocity { true };

    BWChordConfigurationAdapter adapter;

    // The robot list's chords moved (onsets) or only their contents changed.
    BWGenericSignal<> onsetsChanged;
    BWGenericSignal<> chordsChanged;

    BWManager& manager;

private:
    static BWVoiceInversions defaultInversions() noexcept;
    static int pickEnabledBits (std::uint64_t bits, int width) noexcept;

    // Body of the four per-voice rolls: snapshot, copy the mirror, roll the voices the editor
    // shows unlocked, store when anything changed.
    template <typename Roll>
    void rollVoiceMirror (BWValue<BWVoiceInts, DummyUndoManager>& mirror, Roll&& roll);

    // Body of the velocity / timing / synchronised-timing resets.
    void resetVoiceMirror (BWValue<BWVoiceInts, DummyUndoManager>& mirror, int voiceValue,
                           BWValue<juce::Range<int>, BWUndoManager>& range, juce::Range<int> defaultRange);
};
