#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace testsupport
{
// A type-0 Standard MIDI File with one note-on (and its note-off) per entry, a quarter note
// apart, on channel 1. False when the file cannot be written.
inline bool writeMidiNotes (const juce::File& file, const std::vector<std::pair<int, int>>& notesAndVelocities)
{
    juce::MidiMessageSequence track;
    double tick = 0.0;
    for (const auto& [note, velocity] : notesAndVelocities)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)), tick);
        track.addEvent (juce::MidiMessage::noteOff (1, note), tick + 480.0);
        tick += 960.0;
    }
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out, 0);
}
} // namespace testsupport
