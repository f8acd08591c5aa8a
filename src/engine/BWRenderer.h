#pragma once

#include "engine/BWChannelAssigner.h"
#include "engine/BWFastSlotQueue.h"
#include "engine/BWMidiAppender.h"
#include "engine/BWPadPost.h"
#include "engine/BWKeyBitset.h"
#include "engine/BWPreviewSynth.h"
#include "framework/BWListener.h"
#include "framework/BWUndoManager.h"
#include "framework/BWValue.h"
#include "model/BWChord.h"
#include "model/BWSequencerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <boost/container/static_vector.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>

class BWManager;

// The MIDI engine. Once per audio block it follows the host's transport (or its own), keeps
// the note-length table for the tempo, merges the on-screen keyboard into the incoming MIDI
// and renders the four voice groups, the players that turn one voiced chord into notes
// sample by sample, into the host's MIDI and the four external-output buffers.
class BWRenderer : public BWListener
{
public:
    // Messages of one note operation (at most one per voice) and of one glide update (a
    // pitch bend and a channel pressure per voice). Fixed capacity: the audio thread never
    // allocates for them.
    using NoteMessages = boost::container::static_vector<juce::MidiMessage, 5>;
    using GlideMessages = boost::container::static_vector<juce::MidiMessage, 10>;

    // One voice's pitch-bend glide under fluid transitions: the voice keeps sounding the note
    // first struck on its own channel and is bent towards targetNote.
    struct Glide
    {
        bool active = false;
        std::int32_t channel = 0;
        std::int32_t note = 0;
        std::int32_t targetNote = 0;
        std::int32_t startTime = 0;
        std::int32_t startBend = 0;
        std::int32_t bend = 0;
        std::int32_t targetBend = 0;
        std::int32_t startPressure = 0;
        std::int32_t pressure = 0;
        std::int32_t targetPressure = 0;
    };

    struct GlideState
    {
        GlideState();

        // Ends every glide without sending anything and gives their channels back.
        void clear() noexcept;

        juce::MPEZoneLayout::Zone zone;
        // The renderer's one assigner, shared by every group, so that no two groups bend
        // each other's notes while a member channel is free.
        BWChannelAssigner* channelAssigner = nullptr;
        std::array<Glide, 5> glides {};
        std::int32_t glideClock = 0;
        std::int32_t lastGlideUpdate = 0;
        std::int32_t glideLength = 0;
    };

    // The player of one chord: the voicing the chord model produced, plus the scheduling
    // state that moves through it.
    struct VoiceGroup : BWChordVoicing
    {
        // Marks a started slot that sent nothing (its voice lies outside MIDI's range), so
        // no note-off is ever sent for it.
        static constexpr std::uint8_t notStruck = 255;

        // 0 when something is due at the current elapsed; otherwise non-zero
        // (2147483647 in the timing modes when nothing is left to strike).
        std::int32_t checkTiming() const noexcept;

        // The note-ons due now; marks their slots started.
        void makeNoteOns (NoteMessages& list) noexcept;
        // Note-offs for every started slot; moves the arpeggio on when anything had started.
        void makeNoteOffs (NoteMessages& list) noexcept;
        // Note-offs that end the chord; the group is silent afterwards.
        void makeReleaseNoteOffs (NoteMessages& list) noexcept;

        // Redirects note-offs of gliding voices to the note and channel the receiver holds,
        // and frees those glides.
        void endGlides (NoteMessages& list) noexcept;
        // Before a new chord: with no glide active the glide state starts afresh; otherwise
        // the coming glides take the given duration.
        void prepareGlides (float fluidTransitionDuration, double sampleRate) noexcept;
        // Gives each new voice of the note-ons a member channel and a glide slot; note-ons
        // of voices that already sound are removed and become glides instead.
        void assignGlides (NoteMessages& list, int bendRange) noexcept;
        // The pitch-bend and channel-pressure steps of the active glides, at most every 33
        // samples.
        void updateGlides (GlideMessages& list) noexcept;
        bool hasActiveGlides() const noexcept;
        // Whether glides carry every note the group sounds, so that a new chord may glide on
        // from them. A note struck before fluid transitions were switched on has no glide,
        // also when the chord's later voices struck after the switch do.
        bool glidesCarryEveryNote() const noexcept;

        // Silence: every field of the voicing becomes 0; the glide state stays.
        void reset() noexcept;

        // The arpeggio's step index at the current elapsed, and whether stepLength can
        // place steps at all (a tempo of 0 gives none).
        bool hasValidStepLength() const noexcept;
        std::int32_t stepIndexAt (std::int32_t samples) const noexcept;

        GlideState glideState;

        // Where a stop last found this group silent with nothing to end: the renderer's
        // quietStamp then, and the group's note. Survives reset(); the note tells it apart.
        std::uint64_t quietStamp = 0;
        std::int32_t quietNote = 0;
    };

    explicit BWRenderer (BWManager& owner);
    ~BWRenderer() override;

    // Binds the renderer to the sequencer's chord lists; called once they exist.
    void bind();
    // Removes every binding of the renderer while the values it is bound to still exist.
    void unbindAll();

    // Asks for everything to be silenced at the next block. Any thread.
    void requestAllNotesOff() noexcept;

    // Hands a pad press (gate on: play chord at velocity) or release (gate off) to the next
    // block. Any thread but the audio thread, which writes its own pad fields directly.
    void postPad (const BWChord& chord, int velocity, bool gate) noexcept;

    // One audio block: `midi` holds the host's events and, on return, the plug-in's output.
    // Audio thread only, with notifications deferred.
    void process (juce::MidiBuffer& midi, int numSamples,
                  const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    // The renderer's part of preparing playback: sample rate, buffer room for the announced
    // block size, the preview synthesiser's and the MIDI manager's rates, and an all-notes-off
    // for the next block, which ends whatever still sounds with its own note-offs. Never while
    // a block runs.
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock);

    // True: the block walk visits every sample. False: it jumps from one sample where
    // something is due (an event, a step boundary, a group's next note-on or note-off, a
    // glide update, a pad step, a stop) to the next, moving every clock on by the samples it
    // skips. Both give the same output; the tests compare them.
    bool referenceWalk = false;

    // Bytes of stored MIDI events each output buffer is given for a block of this many
    // samples: the most that one block can put into the host buffer.
    static int midiBufferBytesFor (int blockSamples) noexcept;

    // The group's work for one sample at sample time t of the block: note-ons, arpeggio
    // steps, glide updates.
    void renderVoiceGroup (int t, VoiceGroup& g, juce::MidiBuffer& out);
    // Ends the notes of the current arpeggio step; they are only sent when send is true.
    void releaseVoiceGroup (VoiceGroup& g, int t, juce::MidiBuffer& out, bool send);
    // Ends the chord: note-offs for every sounding note of the group, glides ended, its
    // keys and notes taken out of activeKeys.
    void stopVoiceGroup (VoiceGroup& g, int t, juce::MidiBuffer& out, bool clearPlayingChord);
    // Takes the group's trigger note and pitches out of activeKeys; sends nothing.
    void clearActiveKeys (VoiceGroup& g);
    // Copies a chord list whose dirty flag is set and rebuilds its step table.
    void refreshSequences();
    // The infinity re-roll: every aspect whose Infinity is on and Lock off gets new values
    // for the voices not locked on the dice (notified, not recorded for undo).
    void rollInfinity();

    static constexpr std::uint8_t noChord = 255;
    static constexpr int numSteps = 64;

    // The on-screen keyboard's note states and the key events it queues for the next block.
    juce::MidiKeyboardState keyboardState;

    BWValue<BWKeyBitset, DummyUndoManager> activeKeys;
    BWValue<int, DummyUndoManager> currentStep { 0 };
    BWValue<bool, DummyUndoManager> syncToHost { true };
    BWValue<double, DummyUndoManager> bpm { 90.0 };
    BWValue<bool, DummyUndoManager> playing { false };
    BWValue<long long, DummyUndoManager> playPosition { 0 };
    BWValue<bool, BWUndoManager> fluidTransitions { false };
    BWValue<int, BWUndoManager> fluidTransitionBendRange { 48 };
    BWValue<float, BWUndoManager> fluidTransitionDuration { 0.1f };
    BWValue<bool, DummyUndoManager> chordCaptured { false };
    BWValue<std::pair<bool, BWChord>, DummyUndoManager> triggeredChord { std::pair<bool, BWChord> { false, BWChord() } };
    BWValue<std::pair<bool, BWChord>, DummyUndoManager> playingChord { std::pair<bool, BWChord> { false, BWChord() } };
    BWValue<bool, DummyUndoManager> sequencerRunning { false };
    BWValue<bool, DummyUndoManager> synthIsEnabled { true };
    BWValue<int, DummyUndoManager> activePad { -1 };

    juce::MidiBuffer robotMidi, humanMidi, padMidi, playedMidi;

    BWManager& manager;

    bool transportPlaying = false;
    // Tempo of this block; only ever a finite tempo above 0, so the table stays usable.
    double transportBpm = 120.0;
    std::int64_t blockStartPosition = 0;
    double wholeNoteSamples = 0.0;
    std::array<double, numNoteLengths> noteLengthSamples {};

    juce::MidiBuffer hostMidi;

    BWChordList robotChords;
    std::array<std::uint8_t, numSteps> robotStepTable;
    BWChordList humanChords;
    std::array<std::uint8_t, numSteps> humanStepTable;

    BWChord padChord;
    int padVelocity = 127;
    // Velocity reference of the key that struck the played chord; its re-voice keeps it.
    int playedVelocityReference = 127;

    // Member channels of the gliding voices of all four groups. Declared before the groups,
    // which point at it.
    BWChannelAssigner channelAssigner;

    VoiceGroup robotGroup, humanGroup, playedGroup, padGroup;

    std::atomic<bool> robotListDirty { false };
    std::atomic<bool> humanListDirty { false };
    std::atomic<bool> triggeredChordChanged { false };
    // Audio thread only: written before padEvent (from a learned pad note, or from padPost at
    // the start of a block), read after padEvent's exchange.
    bool padGate = false;
    bool padPending = false;
    std::atomic<bool> padEvent { false };
    BWPadPost padPost;
    std::atomic<bool> allNotesOffRequested { false };

    // Per note and channel slot (0 = no channel, 1..16): note-ons sent and not yet ended.
    std::uint8_t soundingNotes[128][17] {};

    // Declared after the voice groups so that it goes first.
    BWStandaloneSynth synth;

    double sampleRate = 44100.0;
    int preRoll = 0;
    int walkLength = 0;
    bool sequencerStarted = false;
    int sequenceStep = 0;
    // The whole step count (position / step length, floored) of the boundary the clock counted
    // last, or of the step a start or a jump landed on. The next boundary counted is the one
    // after it: a position that moves back a little never counts one again.
    int lastStepCount = 0;
    int lastPadGridIndex = 0;
    int infinityCycleCount = 0;

    // Learned "Load Preset" controls queue their slot here; the preset is loaded on the
    // message thread.
    BWFastSlotQueue fastSlotQueue;

    // What each key's note-on did, so that its note-off ends that even when a state, a preset
    // or a learn edit changed the key's target while it was held: a key that struck the played
    // chord must end it, and one that pressed a pad must release it. Audio thread only.
    static constexpr std::uint8_t keyUnknown = 0;  // no note-on seen: the table decides
    static constexpr std::uint8_t keyPlayed = 1;   // the played chord
    static constexpr std::uint8_t keyPresetSlot = 2; // a fast-slot load, nothing to end
    static constexpr std::uint8_t keyFirstPad = 3; // keyFirstPad + p: pad p
    std::array<std::uint8_t, 128> keyPresses {};
    // The pad each learned controller pressed (1 + pad, 0 for none) and the channel slot it
    // came on, so that its release finds the pad whatever the table says by then.
    std::array<std::uint8_t, 128> controllerPads {};
    std::array<std::uint8_t, 128> controllerPadChannels {};

    // Test seam: runs between the robot re-roll's copy of the list and its conditional
    // store. Null in the plug-in.
    void (*robotRerollHook) (BWRenderer&) = nullptr;

private:
    // One incoming event at sample t of the block.
    void handleEvent (const juce::MidiMessageMetadata& event, int t);
    void passThrough (const juce::MidiMessageMetadata& event, int t);
    void handleNoteEvent (int status, int note, int velocity, int t);
    void handleControllerEvent (const juce::MidiMessageMetadata& event, int t);
    void fireControllerTarget (std::int64_t code, int value, int t);
    // Stops both sequences at t and queues the slot's preset load.
    void loadFastSlot (int slot, int t);
    // Presses or releases pad 0..15 when the pads list holds a chord for it.
    void triggerPad (int pad, bool press);
    // A chord from the dice on an incoming note-on, or the end of it on its note-off.
    void playNote (bool noteOn, int note, int velocity, int t);
    // The dice's Trigger picks made before a played chord.
    void rollTriggers();
    void rollArpeggiatorTriggers();
    // The sequencer clock and the pad step for walk index i (BWRendererClock.cpp).
    void runSequencerClock (int i);
    void runPads (int i);
    // Clock parts: ending the step that plays, an Infinity cycle, a robot chord's re-roll.
    // After a jump into the middle of a step, the chord ends when the new step is not its own.
    void endSequenceStep (VoiceGroup& g, const std::array<std::uint8_t, numSteps>& table, const BWChordList& chords,
                          juce::MidiBuffer& out, int next, int max, int t, bool jumpedMidStep);
    void runInfinityCycle();
    void rerollRobotChord (BWChord& c);
    // Starts chord c in group g with velocity reference r. Without fluid transitions a group
    // that still sounds is stopped first, at t into out: its notes would never end otherwise.
    void startChord (VoiceGroup& g, const BWChord& c, int velocityReference, bool sequenceGroup, int t,
                     juce::MidiBuffer& out);

    void updateTransport (int numSamples, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);
    // Places the sequencer clock's block at `beats` quarter notes (from the host's position in
    // quarter notes when fromQuarterNotes, else from its samples), checks it against where the
    // last block ended, and notes a jump for the clock.
    void placeClock (int numSamples, double beats, bool fromQuarterNotes,
                     const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;
    void updateNoteLengths() noexcept;
    void mergeKeyboard (juce::MidiBuffer& midi, int numSamples);
    // Moves a posted pad press or release into the audio thread's pad fields.
    void takePadPost() noexcept;
    void serveAllNotesOff (int t);
    void stopDisabledSequences (int t);
    void revoiceTriggeredChord();
    double noteLengthFor (int index) const noexcept;
    void emitGlideUpdate (VoiceGroup& g, int t, juce::MidiBuffer& out);

    // The fluid-transition mode the walk works under. A block takes the value once, at its
    // start: a state loaded on another thread while the block runs would otherwise strike a
    // note under one mode and end it under the other. A block that finds it changed since the
    // last block first ends every note under the old mode. Outside a block (direct calls) the
    // value itself is read.
    bool fluidMode() const noexcept { return inBlock ? blockFluid : fluidTransitions.get(); }
    bool inBlock = false;
    bool blockFluid = false;

    // Room for the events of one block that survive the keyboard merge's check.
    juce::MidiBuffer validatedMidi;
    // Appends the block's output in time order without searching each buffer.
    BWMidiAppender appender;

    void emitNoteOns (const NoteMessages& list, int t, juce::MidiBuffer& out, bool fluid);
    // Sends a note-off only when it ends the last note-on of its note and channel.
    void endNote (const juce::MidiMessage& noteOff, int t, juce::MidiBuffer& out, BWKeyBitset& keys);
    void emit (const juce::MidiMessage& m, int t, juce::MidiBuffer& out);
    void clearPlayingChordOf (const VoiceGroup& g);
    void renderSoundingVoiceGroup (int t, VoiceGroup& g, juce::MidiBuffer& out, bool fluid);

    // Disabled sequences are stopped on every sample. Once a stop found its silent group with
    // a clear key and a playing chord of another note, the walk skips the stop, and with it
    // the reads of those spin-locked values, until something may have set a key or a playing
    // chord again: the stamp is bumped at each block's start (other threads write between
    // blocks) and wherever the walk sets a key or starts a chord.
    std::uint64_t quietStamp = 1;
    void forgetQuietStops() noexcept { ++quietStamp; }
    // The first sample after t where the walk has something to do, given the next event's
    // sample; t + 1 when it cannot tell (BWRendererWalk.cpp).
    int nextBusySample (int t, int nextEvent) const noexcept;
    // Moves every clock on over the samples from `from` up to `to` (exclusive), where
    // nextBusySample found nothing due, as walking them would have.
    void skipIdleSamples (int from, int to) noexcept;
    // The sequencer's step length in samples; the index of the 1/16 note grid at a position of
    // the sequencer clock (the last one when the grid has no usable length); whether a held
    // pad waits for it.
    double sequencerStepSamples() const noexcept;
    int sequencerLengthIndex() const noexcept;
    int padGridIndexAt (std::int64_t position) const noexcept;
    bool padsLockedToTempo() const noexcept;

    // The sequencer clock's view of the block: position p of the walk stands for
    // clockBlockStart + p, in samples of clockRate times the tempo's length (so that a step is
    // the step length / clockRate of them). clockRate is 1 unless the host's beats run at
    // another pace than the tempo it reports (see placeClock).
    std::int64_t clockBlockStart = 0;
    double clockRate = 1.0;
    // Where the last playing block ended, in quarter notes, and the quarter note's length
    // then: the next block is a continuation or a jump.
    bool clockEndValid = false;
    bool clockFromQuarterNotes = false;
    double clockEndBeats = 0.0;
    std::int64_t clockEndSamples = 0;
    double clockQuarter = 0.0;
    int clockLastSamples = 0;
    // The next clocked sample lands on the host's step (a loop, a seek, a restart, a
    // prepare).
    bool clockResync = true;
    // The step length the clock counts in; a new one keeps the sequence's step.
    int clockLengthIndex = -1;
    // Where the host's loop ends inside this block: from walk sample clockWrapAt on, position
    // clockLoopStart follows, and the loop's end comes again clockLoopLength samples later.
    // INT_MAX: no wrap in this block.
    int clockWrapAt = std::numeric_limits<int>::max();
    std::int64_t clockLoopStart = 0;
    std::int64_t clockLoopLength = 0;
    // A host without quarter notes (and the own transport): the clock's position ahead of the
    // host's samples, in quarter notes, since its tempo last changed.
    double clockBeatOffset = 0.0;
    // The host's beats measured against its reported tempo since the tempo last changed.
    bool clockPaceValid = false;
    double clockPaceBeats = 0.0;
    double clockPaceTempo = 0.0;
    std::int64_t clockPaceSamples = 0;
    double clockPaceRate = 1.0;
    double clockPaceOff = 0.0;

    // The boundary itself: a step advanced to, or the host's step a start or jump lands on
    // (onStart: at that step's first sample, within the host's rounding).
    void enterStep (int t, int stepCount, bool jumped, bool onStart);

    // The clock's shortcut between boundaries: while positions follow on from
    // clockNextPosition with the same step length and stay below clockFastUntil, no boundary
    // can fall.
    std::int64_t clockNextPosition = std::numeric_limits<std::int64_t>::min();
    std::int64_t clockFastUntil = std::numeric_limits<std::int64_t>::min();
    double clockStepSamples = 0.0;

    JUCE_DECLARE_NON_COPYABLE (BWRenderer)
};
