#pragma once

// What each factory preset is made of, decided apart from the model so that the generator and
// the tests agree on what every preset is meant to play: its key and scale, its chords (root
// and type) with their lengths, the grid, the arpeggiator and the genre tags. Everything
// random is seeded from the preset's name, never from the clock.

#include "model/BWChord.h"
#include "model/BWConstants.h"

#include <juce_core/juce_core.h>

#include <array>
#include <set>
#include <string>
#include <vector>

struct FactoryChordPlan
{
    int tone = 0;   // semitones of the chord's root above the key, 0..11
    int type = 0;   // index into ChordTypeTable
    int length = 0; // sequencer steps
    std::array<int, 5> velocities {};
    std::array<int, 5> timings {};
    bool lowestVoiceDown = false; // the lowest voice an octave down
};

struct FactoryPresetPlan
{
    int key = 0;
    int scale = 0;
    std::vector<FactoryChordPlan> chords;
    BWNoteLength grid = BWNoteLength::quarter;
    BWChordMode mode = BWChordMode::timing;
    BWArpeggiatorMode arpeggiatorMode = BWArpeggiatorMode::up;
    int swing = 0;
    bool fluid = false;
    std::array<int, 3> tags {};
};

// Plans the presets one after another, in the order they are listed: a preset whose chords,
// rhythm and grid would repeat an earlier one's is drawn again until it differs.
class FactoryPresetPlanner
{
public:
    FactoryPresetPlan plan (const juce::String& name);

private:
    std::set<std::string> taken;
};
