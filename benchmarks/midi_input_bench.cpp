#include "engine/BWRenderer.h"
#include "plugin/BWProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// 512-sample blocks at 48 kHz while the host plays at 120 BPM, each carrying 500 controllers
// that reach learned targets: the five scaled settings (Infinity On/Off, Infinity Steps,
// Sequencer Steps, Quantization, Octave Transpose) with changing values, and pads pressed and
// released by their controllers.
void rendererMappedControllers (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr int controllers = 500;
    constexpr int firstSetting = 15; // "Infinity On/Off" .. "Octave Transpose": 15..19
    constexpr int firstPad = 40;     // "Trigger Pad #1" .. "#16": 40..55

    auto processor = std::make_unique<BWProcessor>();
    auto& m = processor->manager;
    auto& r = m.renderer;
    r.prepareToPlay (48000.0, blockSize);
    m.sequencer.enabled.set (true, BWWriteFlags::notify);

    BWPadList pads;
    for (int p = 0; p < 16; ++p)
    {
        BWChord c;
        c.firstStep = (std::uint8_t) p;
        c.note = (std::uint8_t) (48 + p);
        c.mode = BWChordMode::timing;
        for (auto& inversion : c.inversions)
            inversion.enabled = 1;
        pads.push_back (c);
    }
    m.sequencer.padsState.set (pads, BWWriteFlags::notify);

    juce::MidiBuffer input;
    for (int i = 0; i < controllers; ++i)
    {
        const int t = i % blockSize;

        if (i % 5 == 4)
        {
            const int pad = (i / 5) % 16;
            input.addEvent (juce::MidiMessage::controllerEvent (1, firstPad + pad, (i / 5) % 2 == 0 ? 127 : 0), t);
        }
        else
        {
            input.addEvent (juce::MidiMessage::controllerEvent (1, firstSetting + i % 5, (i * 37) % 128), t);
        }
    }

    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) BWRenderer::midiBufferBytesFor (blockSize));
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    position.setIsPlaying (true);
    juce::int64 samples = 0;

    ScopedNotificationsDeferred audioThread;

    for (auto _ : state)
    {
        // The host's input, copied in without re-sorting it event by event.
        midi.data.clearQuick();
        midi.data.addArray (input.data);

        position.setTimeInSamples (samples);
        r.process (midi, blockSize, position);
        samples += blockSize;
        benchmark::DoNotOptimize (r.hostMidi.data.begin());
    }
}
} // namespace

BENCHMARK (rendererMappedControllers);
