#pragma once

// A processor whose renderer is driven block by block on a thread that defers notifications,
// as the host's audio thread is, with helpers to feed incoming MIDI and read what came out.

#include "MidiEvents.h"
#include "engine/BWRenderer.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include <functional>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace midiinput
{
using enginetest::Event;
using enginetest::eventsOf;

// Note-ons with a velocity (note-offs and velocity-0 note-ons left out).
inline std::vector<Event> noteOnsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> result;
    for (const auto& e : eventsOf (buffer, 0x90))
        if (e.data2 > 0)
            result.push_back (e);
    return result;
}

// Default learn rows: controller 14 + row drives row's target.
constexpr int ccGlobalDice = 14;
constexpr int ccInfinityOnOff = 15;
constexpr int ccInfinitySteps = 16;
constexpr int ccSequencerSteps = 17;
constexpr int ccQuantization = 18;
constexpr int ccOctaveTranspose = 19;
constexpr int ccInversionsDice = 20;
constexpr int ccVelocityDice = 21;
constexpr int ccTimingDice = 22;
constexpr int ccSequencerDice = 23;
constexpr int ccLoadPreset1 = 24; // .. 39 for "Load Preset 16"
constexpr int ccTriggerPad1 = 40; // .. 55 for "Trigger Pad #16"

constexpr int rowLoadPreset1 = 10;
constexpr int rowTriggerPad1 = 26;

class MidiInputRig
{
public:
    static constexpr int blockSize = 512;
    static constexpr double sampleRate = 44100.0;

    BWProcessor processor;
    BWManager& m = processor.manager;
    BWRenderer& r = processor.manager.renderer;

    // The host buffer: this block's input before process, the plug-in's output after it.
    juce::MidiBuffer midi;
    // Runs on the audio thread right before each block (for seeding its generator).
    std::function<void()> beforeBlock;
    // Runs on the audio thread right after each block.
    std::function<void()> afterBlock;
    std::thread::id audioThread;

    MidiInputRig()
    {
        r.prepareToPlay (sampleRate, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        // The first block serves the all-notes-off that construction and preparation ask for.
        block();
    }

    void cc (int controller, int value, int position = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), position);
    }

    void noteOn (int note, int velocity, int position = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), position);
    }

    void noteOff (int note, int position = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::noteOff (channel, note), position);
    }

    void learnNote (int row, int note)
    {
        m.midiManager.setMapping (row, { 1, BWMidiManager::kindNote, (std::uint8_t) note });
    }

    // One block with the host stopped, starting at sample `start` of the song. The input is
    // consumed; `midi` then holds the output until the next input is added.
    void block (juce::int64 start = 0)
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (120.0);
        position.setIsPlaying (false);
        position.setTimeInSamples (start);

        std::thread audio ([&]
                           {
                               notificationsDeferred = true;
                               audioThread = std::this_thread::get_id();
                               if (beforeBlock)
                                   beforeBlock();
                               r.process (midi, blockSize, juce::Optional<juce::AudioPlayHead::PositionInfo> (position));
                               if (afterBlock)
                                   afterBlock();
                           });
        audio.join();
        output = midi;
        midi.clear();
    }

    // Every pending event is moved past the block's end: the block handles such events
    // after its walk, at its last sample, so no later step of the walk (the pad step) reacts
    // to what they left behind.
    void eventsOnlyBlock()
    {
        juce::MidiBuffer late;
        for (const auto meta : midi)
            late.addEvent (meta.data, meta.numBytes, blockSize);
        midi.swapWith (late);
        block();
    }

    // A chord sounding in a sequence group, as the clock leaves it after its first strike.
    void startChord (BWRenderer::VoiceGroup& g, juce::MidiBuffer& out, int base)
    {
        g.reset();
        g.note = base;
        g.mode = 1;
        g.voiceCount = 3;
        for (size_t i = 0; i < 3; ++i)
        {
            g.pitches[i] = (std::int16_t) (base + 4 * (int) i);
            g.velocities[i] = 100;
            g.channels[i] = 1;
        }
        r.renderVoiceGroup (0, g, out);
    }

    juce::MidiBuffer output;
};
} // namespace midiinput
