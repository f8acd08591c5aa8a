#pragma once

#include "engine/BWRenderer.h"
#include "model/BWConstants.h"
#include "model/BWSequencerState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class BWManager;

// Dragging music out of the editor as a standard MIDI file: the captured chord, or the robot
// and human sequences over the active step range. Both are rendered offline with the same
// voice-group records and note operations the renderer uses live, advanced tick by tick, and
// written as a type-0 file with 960 ticks per quarter note and one tempo event. Message
// thread only; nothing here touches the audio thread's state or throws.

constexpr int midiExportTicksPerQuarter = 960;
// A whole note: the unit the note-length fractions are taken of.
constexpr int midiExportWholeNoteTicks = 4 * midiExportTicksPerQuarter;

using BWMidiExportNoteCounters = std::array<std::uint8_t, 128>;
using BWMidiExportStepTable = std::array<std::uint8_t, BWRenderer::numSteps>;

// The state one sequence export shares between its step and tick functions.
struct BWMidiExportContext
{
    int activeRangeStart = 0;
    // The step being rendered, counted from 0 at the range start.
    int step = 0;
    // Per note number: note-ons written and not yet ended, so that the two lists nest.
    BWMidiExportNoteCounters noteCounters {};
    juce::MidiMessageSequence sequence;
    double stepStartTick = 0.0;
    BWManager& manager;
    std::array<double, numNoteLengths> noteLengths {};
    int globalOctave = 0;
};

// The tempo the export writes: the renderer's tempo when it is finite and above 0, else 120.
double midiExportBpm (double bpm) noexcept;
// Microseconds per quarter note for the tempo event: round (60000000 / bpm) of the guarded
// tempo, held within the event's 24 bits (1 .. 0xFFFFFF) instead of wrapping.
int midiExportTempo (double bpm) noexcept;

// The file both exports write: "tunehive_%Y-%m-%d_%H-%M.mid" (local time) inside the private
// folder "tunehive-<uid>" of the temporary folder, created with mode 0700 when missing. Two
// exports in the same minute share the name. When that folder is not a real folder owned by
// this user with mode 0700 (a link, someone else's, opened up), the file goes into a private
// folder of an unguessable name made by mkdtemp beside it instead. An empty File only when
// neither can be had: the export then gives up rather than write where others can reach.
juce::File getMidiExportFile();

// The chord changes at the start of the context's step for one list: the chord that ended
// with the previous step is released, and a chord starting here is rolled and voiced into
// the group.
void renderExportStep (BWMidiExportContext& context, const BWChordList& chords,
                       const BWMidiExportStepTable& table, BWRenderer::VoiceGroup& group);

// The group's work for one tick: note-ons due now (and in arpeggiator mode the previous
// step's note-offs), written at `tick`, with the counters keeping shared notes nested.
void flushExportNotes (BWMidiExportNoteCounters& counters, juce::MidiMessageSequence& sequence,
                       BWRenderer::VoiceGroup& group, int tick);

// The rendered events of each export, as they go into the file (times in ticks), closed by
// an end-of-track event at the export's end tick. The chord export has nothing to render
// without a captured chord.
juce::MidiMessageSequence renderSequenceExport (BWManager& manager);
std::optional<juce::MidiMessageSequence> renderChordExport (BWManager& manager);

// Render and write; the file written, or an empty File when there is nothing to export or
// the file could not be written (the caller then starts no drag).
juce::File exportChordMidiFile (BWManager& manager);
juce::File exportSequenceMidiFile (BWManager& manager);

// Test seams. The folder in which the private export folder is made (an empty File: the
// system's temporary folder), and the clock that names the file (null: the current time).
void setMidiExportTemporaryRoot (const juce::File& root);
void setMidiExportClock (std::function<juce::Time()> clock);
