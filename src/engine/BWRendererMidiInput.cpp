// The renderer's handling of incoming MIDI: learned targets, pads pressed over MIDI, chords
// played from incoming notes, and everything that passes through to the host.

#include "engine/BWRenderer.h"

#include "plugin/BWManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr std::int64_t noCode = -1;

constexpr std::int64_t globalDice = 0;
constexpr std::int64_t infinityOnOff = 1;
constexpr std::int64_t infinitySteps = 2;
constexpr std::int64_t sequencerSteps = 3;
constexpr std::int64_t quantization = 4;
constexpr std::int64_t octaveTranspose = 5;
constexpr std::int64_t inversionsDice = 6;
constexpr std::int64_t velocityDice = 7;
constexpr std::int64_t timingDice = 8;
constexpr std::int64_t sequencerDice = 9;
constexpr std::int64_t firstPresetSlot = 101;
constexpr std::int64_t lastPresetSlot = 116;
constexpr std::int64_t firstPad = 121;
constexpr std::int64_t lastPad = 136;

// The code of a learn-table entry. The tables are written by other threads, so an entry that
// names no row counts as no target.
std::int64_t codeOfRow (std::uint8_t row) noexcept
{
    return row < BWMidiManager::numTargets ? BWMidiManager::targets[row].code : noCode;
}

bool isPresetSlot (std::int64_t code) noexcept { return code >= firstPresetSlot && code <= lastPresetSlot; }
bool isPad (std::int64_t code) noexcept { return code >= firstPad && code <= lastPad; }

// Stores v with notification when it differs; an equal value is neither written nor notified.
template <typename Value, typename T>
void setIfChanged (Value& value, const T& v)
{
    if (value.get() != v)
        value.set (v, BWWriteFlags::notify);
}

// A chord field holds each setting in one byte.
std::uint8_t lowByte (int v) noexcept { return static_cast<std::uint8_t> (v); }
std::int8_t octaveByte (int v) noexcept { return static_cast<std::int8_t> (static_cast<std::uint8_t> (v)); }

// The chord a played note sounds: the dice's current settings on that note. Placement,
// the chord's own lock and its Trigger / Infinity / Lock flags stay 0.
BWChord makePlayedChord (const BWDice& dice, int note)
{
    BWChord c;
    c.lock = 0;
    c.invertChord = dice.invertChord.get() ? 1 : 0;
    c.chordInversion = lowByte (dice.chordInversion.get());

    const auto inversions = dice.inversions.get();
    const auto locks = dice.locks.get();
    const auto velocities = dice.velocities.get();
    const auto timings = dice.timings.get();
    const auto syncTimings = dice.syncTimings.get();

    for (std::size_t v = 0; v < (std::size_t) numChordVoices; ++v)
    {
        c.inversions[v].enabled = inversions[v].enabled ? 1 : 0;
        c.inversions[v].octave = octaveByte (inversions[v].octave);
        c.locks[v] = locks[v] ? 1 : 0;
        c.velocities[v] = lowByte (velocities[v]);
        c.timings[v] = lowByte (timings[v]);
        c.syncTimings[v] = lowByte (syncTimings[v]);
    }

    c.mode = dice.chordMode.get();
    c.arpeggiatorMode = dice.arpeggiatorMode.get();
    c.arpeggiatorNoteLength = dice.arpeggiatorNoteLength.get();
    c.arpeggiatorSwing = lowByte (dice.arpeggiatorSwing.get());
    c.firstStep = 0;
    c.steps = 0;
    c.note = lowByte (note);
    c.root = lowByte (dice.root.get());
    c.scale = lowByte (dice.scale.get());
    c.chord = lowByte (dice.chord.get());
    c.absolute = dice.absoluteChordRoot.get() ? 1 : 0;
    return c;
}

// The glide length in samples for a duration in seconds, rounded to the nearest sample (ties
// to even). A stored duration may be anything; a glide never runs backwards or forever.
std::int32_t glideSamples (float duration, double rate) noexcept
{
    const double seconds = std::isfinite (duration) && duration > 0.0f ? (double) duration : 0.0;
    const double length = std::nearbyint (seconds * rate);
    constexpr double maxLength = (double) std::numeric_limits<std::int32_t>::max();

    return ! (length > 0.0) ? 0 : length >= maxLength ? std::numeric_limits<std::int32_t>::max() : (std::int32_t) length;
}
} // namespace

//==============================================================================
void BWRenderer::handleEvent (const juce::MidiMessageMetadata& event, int t)
{
    const auto* data = event.data;
    const int numBytes = event.numBytes;

    if (numBytes < 1)
        return;

    const int status = data[0];

    // System exclusive has no place in the host's output of this instrument.
    if (status == 0xF0)
        return;

    if (status >= 0x80 && status <= 0xBF && (status & 0xF0) != 0xA0)
    {
        // The block's input was checked for complete messages with 7-bit data bytes before
        // the walk; this guards the indexes below all the same.
        if (numBytes < 3 || data[1] > 127 || data[2] > 127)
            return;

        if (status <= 0x9F)
            handleNoteEvent (status, data[1], data[2], t);
        else
            handleControllerEvent (event, t);

        return;
    }

    passThrough (event, t);
}

void BWRenderer::passThrough (const juce::MidiMessageMetadata& event, int t)
{
    appender.add (hostMidi, event.data, event.numBytes, t);
    appender.add (playedMidi, event.data, event.numBytes, t);
}

void BWRenderer::handleNoteEvent (int status, int note, int velocity, int t)
{
    const bool noteOn = (status & 0xF0) == 0x90 && velocity > 0;
    auto& pressed = keyPresses[(std::size_t) note];

    // A press goes where the learn table says now; its release goes where the press went. A
    // release with no press seen (one held before the plug-in started) follows the table.
    auto code = noCode;
    auto route = pressed;

    if (noteOn || route == keyUnknown)
    {
        code = codeOfRow (manager.midiManager.getNoteTarget (note));
        route = isPresetSlot (code) ? keyPresetSlot
              : isPad (code)        ? (std::uint8_t) (keyFirstPad + (code - firstPad))
                                    : keyPlayed;
    }

    pressed = noteOn ? route : keyUnknown;

    if (route == keyPlayed)
    {
        playNote (noteOn, note, velocity, t);
        return;
    }

    if (route == keyPresetSlot)
    {
        if (noteOn)
            loadFastSlot ((int) (code - firstPresetSlot), t);
    }
    else
    {
        triggerPad ((int) (route - keyFirstPad), noteOn);
    }

    // A learned key is neither played nor passed through, but the keyboard shows it.
    forgetQuietStops();
    BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange keys (activeKeys, BWWriteFlags::notify);
    keys->keys.set ((std::size_t) note, noteOn);
}

void BWRenderer::handleControllerEvent (const juce::MidiMessageMetadata& event, int t)
{
    const int channel = (event.data[0] & 0x0F) + 1;
    const int controller = event.data[1];
    const int value = event.data[2];

    // A controller that pressed a pad releases it with its next other value on the same
    // channel, whatever the learn table or the input channel says by then.
    if (auto& held = controllerPads[(std::size_t) controller];
        held != 0 && value != 127 && controllerPadChannels[(std::size_t) controller] == channel)
    {
        const int pad = held - 1;
        held = 0;
        triggerPad (pad, false);
        return;
    }

    const int inputChannel = manager.midiManager.getInputChannel();

    if (inputChannel != 0 && channel != inputChannel)
    {
        passThrough (event, t);
        return;
    }

    // Hosts and keyboards send all-notes-off or all-sound-off on stop or as a panic, often in
    // place of the note-offs of the keys they held. The played chord ends as when its last
    // key is released, with its own note-offs; the controller itself goes on as before.
    if (controller == 123 || controller == 120)
        playNote (false, playedGroup.note, 0, t);

    const auto code = codeOfRow (manager.midiManager.getControllerTarget (controller));

    if (code == noCode)
    {
        passThrough (event, t);
        return;
    }

    if (isPad (code) && value == 127)
    {
        controllerPads[(std::size_t) controller] = (std::uint8_t) (1 + (code - firstPad));
        controllerPadChannels[(std::size_t) controller] = (std::uint8_t) channel;
    }

    // A controller that reaches its target is consumed, whatever its value does there. The
    // undo captures of one learned action make one history entry.
    BWUndoManager::ScopedDeferredGroup undoGroup (manager.undoManager);
    fireControllerTarget (code, value, t);
}

void BWRenderer::fireControllerTarget (std::int64_t code, int value, int t)
{
    auto& sequencer = manager.sequencer;
    auto& dice = manager.dice;
    // Single precision throughout, then truncated toward zero: the scaled targets' steps
    // depend on it (Sequencer Steps 117 gives 59).
    const float x = (float) value / 127.0f;
    const bool top = value == 127;

    switch (code)
    {
        case globalDice:
            if (top)
                dice.rollAll();
            return;
        case infinityOnOff:
            setIfChanged (sequencer.infinityEnabled, top);
            return;
        case infinitySteps:
            setIfChanged (sequencer.infinityCycles, (int) (x * 15.0f + 1.0f));
            return;
        case sequencerSteps:
            setIfChanged (sequencer.steps, (int) (x * 63.0f + 1.0f));
            return;
        case quantization:
            setIfChanged (sequencer.noteLength, static_cast<BWNoteLength> ((int) (x * 11.0f)));
            return;
        case octaveTranspose:
            setIfChanged (sequencer.globalOctave, (int) (x * 4.0f - 2.0f));
            return;
        case inversionsDice:
            if (top)
                dice.rollInversions();
            return;
        case velocityDice:
            if (top)
                dice.rollVelocities();
            return;
        case timingDice:
            if (top)
                dice.rollTimings();
            return;
        case sequencerDice:
            if (top)
            {
                dice.applyRhythmicPreset (false);
                // The new list plays from the next sample on, not from the next block.
                robotListDirty.store (true);
                refreshSequences();
            }
            return;
        default:
            break;
    }

    if (isPresetSlot (code))
        loadFastSlot ((int) (code - firstPresetSlot), t);
    else if (isPad (code))
        triggerPad ((int) (code - firstPad), top);
}

void BWRenderer::loadFastSlot (int slot, int t)
{
    // The sequences stop where the load was asked for; the preset itself is loaded on the
    // message thread, in the order the requests arrived.
    stopVoiceGroup (robotGroup, t, robotMidi, true);
    stopVoiceGroup (humanGroup, t, humanMidi, true);
    fastSlotQueue.push (slot);
}

void BWRenderer::triggerPad (int pad, bool press)
{
    // Copied under the list's lock, which is released before the pad is touched.
    const auto pads = manager.sequencer.padsState.get();
    const auto chord = std::find_if (pads.begin(), pads.end(), [pad] (const BWChord& c) { return c.firstStep == pad; });

    if (chord == pads.end())
        return;

    if (press)
    {
        padChord = *chord;

        if (activePad.get() != pad)
            activePad.set (pad, BWWriteFlags::notify);

        padVelocity = 127;
        padGate = true;
        padEvent.store (true);
        return;
    }

    // Only the pad that is held can be released.
    if (activePad.get() != pad)
        return;

    activePad.set (-1, BWWriteFlags::notify);
    padGate = false;
    padEvent.store (true);
}

void BWRenderer::playNote (bool noteOn, int note, int velocity, int t)
{
    auto& g = playedGroup;

    // Legato: releasing a key other than the one that started the sounding chord changes
    // nothing.
    if (! noteOn && note != g.note)
        return;

    const bool fluid = fluidMode();

    if (fluid && noteOn && g.glidesCarryEveryNote())
    {
        // No note-off: the sounding voices glide into the new chord.
        clearActiveKeys (g);
    }
    else
    {
        // Under fluid transitions the stop also takes the chord's pitches out of the notes
        // shown. Notes struck before fluid transitions were switched on have no glide to
        // carry them into the new chord: they end here too.
        stopVoiceGroup (g, t, playedMidi, false);
    }

    if (fluid && noteOn)
        g.glideState.glideLength = glideSamples (fluidTransitionDuration.get(), sampleRate);

    if (! noteOn)
    {
        const auto held = triggeredChord.get();

        if (held.first && held.second.note == note)
            triggeredChord.set ({ false, held.second }, BWWriteFlags::notify);

        return;
    }

    rollTriggers();
    rollInfinity();
    rollArpeggiatorTriggers();

    const auto& dice = manager.dice;
    const auto chord = makePlayedChord (dice, note);

    forgetQuietStops();
    BWValue<BWKeyBitset, DummyUndoManager>::ScopedChange keys (activeKeys, BWWriteFlags::notify);
    keys->keys.set ((std::size_t) note);

    if (! chordCaptured.get())
        chordCaptured.set (true, BWWriteFlags::notify);

    triggeredChord.set ({ true, chord }, BWWriteFlags::notify);

    BWVoicingContext context;
    context.noteLengths = noteLengthSamples;

    for (int v = 0; v < BWMidiManager::numVoices; ++v)
        context.voiceChannels[(std::size_t) v] = manager.midiManager.getVoiceChannel (v);

    const int velocityReference = dice.absoluteVelocity.get() ? 127 : velocity;
    playedVelocityReference = velocityReference;
    static_cast<BWChordVoicing&> (g) = BWChord::computeVoicing (chord, (int) sampleRate, manager.sequencer.globalOctave.get(),
                                                                velocityReference, context);

    if (fluid)
    {
        g.prepareGlides (fluidTransitionDuration.get(), sampleRate);

        // Gliding voices send no note-on, so their notes are shown from now on.
        for (int i = 0; i < g.voiceCount; ++i)
            if (g.sounds (i))
                keys->notes.set ((std::size_t) g.pitches[(std::size_t) i]);
    }

    if (g.mode == 0)
        g.stepLength = noteLengthFor (g.arpeggiatorNoteLength);
}

void BWRenderer::rollTriggers()
{
    auto& dice = manager.dice;

    if (dice.rootTrigger.get())
        setIfChanged (dice.root, BWDice::pickEnabled (dice.rootsTriggered.get()));

    if (dice.scaleTrigger.get())
        setIfChanged (dice.scale, BWDice::pickEnabled (dice.scalesTriggered.get()));

    if (dice.chordTrigger.get())
        setIfChanged (dice.chord, BWDice::pickEnabled (dice.chordsTriggered.get()));

    if (dice.chordInversionTrigger.get())
        setIfChanged (dice.chordInversion, BWDice::pickEnabled (dice.chordInversionsTriggered.get()));
}

void BWRenderer::rollArpeggiatorTriggers()
{
    auto& dice = manager.dice;

    if (dice.arpeggiatorModeTrigger.get())
        setIfChanged (dice.arpeggiatorMode, static_cast<BWArpeggiatorMode> (BWDice::pickEnabled (dice.arpeggiatorModeTriggered.get())));

    if (dice.arpeggiatorNoteLengthTrigger.get())
        setIfChanged (dice.arpeggiatorNoteLength,
                      static_cast<BWNoteLength> (BWDice::pickEnabled (dice.arpeggiatorNoteLengthTriggered.get())));
}
