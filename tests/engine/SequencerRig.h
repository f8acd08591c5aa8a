#pragma once

// A processor whose renderer plays the sequencer: blocks run on a thread that defers
// notifications, as the host's audio thread does, at host positions the test chooses, and
// every event that comes out is kept with its absolute position.

#include "NoteReceiver.h"
#include "TestSupport.h"
#include "engine/BWRenderer.h"
#include "engine/BWThreadRandom.h"
#include "plugin/BWProcessor.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace sequencertest
{
struct Event
{
    juce::int64 position; // absolute sample position
    int status;
    int data1;
    int data2;

    bool isNoteOn() const { return (status & 0xF0) == 0x90 && data2 > 0; }
    bool isNoteOff() const { return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && data2 == 0); }
};

inline std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << "{" << e.position << ", 0x" << std::hex << e.status << std::dec << ", " << e.data1 << ", " << e.data2 << "}";
}

// A chord in timing mode with every voice on and no delays, so all its voices strike at the
// sample the chord starts.
inline BWChord makeChord (int firstStep, int steps, int note)
{
    BWChord c;
    c.firstStep = (std::uint8_t) firstStep;
    c.steps = (std::uint8_t) steps;
    c.note = (std::uint8_t) note;
    c.mode = BWChordMode::timing;
    for (auto& inversion : c.inversions)
        inversion.enabled = 1;
    c.chord = 0;
    return c;
}

// One chord per step with note 40 + step, so the note-ons spell the steps played.
inline BWChordList oneChordPerStep (int count)
{
    BWChordList list;
    for (int s = 0; s < count; ++s)
        list.push_back (makeChord (s, 1, 40 + s));
    return list;
}

using testsupport::ScopedDataHome;

struct SequencerRig
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    SequencerRig()
    {
        r.prepareToPlay (rate, blockSize);
        midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
        m.sequencer.enabled.set (true, BWWriteFlags::notify);
        m.sequencer.activeRange.set (juce::Range<int> (0, 31), BWWriteFlags::notify);
        // Serves the all-notes-off that construction and preparation ask for.
        stopped (0);
        clear();
    }

    static juce::AudioPlayHead::PositionInfo position (double bpm, bool playing, juce::int64 samples)
    {
        juce::AudioPlayHead::PositionInfo p;
        p.setBpm (bpm);
        p.setIsPlaying (playing);
        p.setTimeInSamples (samples);
        return p;
    }

    // Blocks from `start` until at least `numSamples` samples have run, transport playing.
    // Returns the position after the last block.
    juce::int64 play (juce::int64 start, juce::int64 numSamples, int block = blockSize, double bpm = 120.0)
    {
        juce::int64 done = 0;
        onAudioThread ([&]
                       {
                           for (; done < numSamples; done += block)
                               runBlock (start + done, block, true, bpm);
                       });
        return start + done;
    }

    void stopped (juce::int64 start, int block = blockSize)
    {
        onAudioThread ([&] { runBlock (start, block, false, 120.0); });
    }

    void onAudioThread (const std::function<void()>& work)
    {
        std::thread audio ([&]
                           {
                               notificationsDeferred = true;
                               work();
                           });
        audio.join();
    }

    void runBlock (juce::int64 start, int block, bool playing, double bpm)
    {
        auto p = position (bpm, playing, start);
        if (ppq)
            p.setPpqPosition (ppqTicks > 0 ? std::round (*ppq * ppqTicks) / ppqTicks : *ppq);
        runBlock (start, block, p);
        if (ppq && playing)
            *ppq += block / (60.0 / bpm * rate);
    }

    // One block at host sample `start` with the position the host reports as it is.
    void runBlock (juce::int64 start, int block, const juce::AudioPlayHead::PositionInfo& p)
    {
        midi.clear();
        r.process (midi, block, juce::Optional<juce::AudioPlayHead::PositionInfo> (p));
        receiver.receive (midi);

        if (! collect)
            return;

        for (const auto meta : midi)
            host.push_back ({ start + meta.samplePosition, meta.data[0], meta.numBytes > 1 ? meta.data[1] : 0,
                              meta.numBytes > 2 ? meta.data[2] : 0 });

        for (const auto meta : r.padMidi)
            pads.push_back ({ start + meta.samplePosition, meta.data[0], meta.numBytes > 1 ? meta.data[1] : 0,
                              meta.numBytes > 2 ? meta.data[2] : 0 });
    }

    void clear()
    {
        host.clear();
        pads.clear();
    }

    static std::vector<Event> noteOns (const std::vector<Event>& events)
    {
        std::vector<Event> result;
        for (const auto& e : events)
            if (e.isNoteOn())
                result.push_back (e);
        return result;
    }

    static std::vector<Event> noteOffs (const std::vector<Event>& events)
    {
        std::vector<Event> result;
        for (const auto& e : events)
            if (e.isNoteOff())
                result.push_back (e);
        return result;
    }

    void setHuman (const BWChordList& list) { m.sequencer.humanChordsState.set (list, BWWriteFlags::notify); }
    void setRobot (const BWChordList& list) { m.sequencer.robotChordsState.set (list, BWWriteFlags::notify); }

    ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;
    BWRenderer& r = processor.manager.renderer;
    juce::MidiBuffer midi;
    // When set, the host also gives its song position in quarter notes, advanced here.
    std::optional<double> ppq;
    // Above 0: the host reports that position rounded to its tick, 1 / ppqTicks of a beat.
    int ppqTicks = 0;
    // Every block's output, as the receiving synthesiser holds it.
    testsupport::NoteReceiver receiver;
    bool collect = true;
    std::vector<Event> host, pads;
};
} // namespace sequencertest
