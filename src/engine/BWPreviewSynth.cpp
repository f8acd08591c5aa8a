/*
 * A forty-voice sine synthesiser whose one sound accepts every note and channel. Each voice counts
 * itself in the owner's activeVoices while it sounds and divides its level by the square root of
 * that count. Gain moves along a linear ramp of 100 ms, and the pitch wheel bends by the owner's
 * bendRange. A voice released with tail-off keeps rendering until its ramp reaches 0, then ends
 * itself.
 */
#include "engine/BWPreviewSynth.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float frequencyOf (float semitonesFromA4) noexcept
{
    // Equal temperament from A4: 12 semitones gives 880 Hz, and note 60 (-9) gives about 261.6 Hz.
    return 440.0f * std::pow (2.0f, semitonesFromA4 / 12.0f);
}
} // namespace

BWStandaloneSynth::BWStandaloneSynth()
{
    for (int i = 0; i < numVoices; ++i)
        addVoice (new BWSynthVoice (*this));

    addSound (new BWSynthSound());
}

BWStandaloneSynth::~BWStandaloneSynth() = default;

BWSynthSound::~BWSynthSound() = default;

BWSynthVoice::BWSynthVoice (BWStandaloneSynth& owner)
    : synth (&owner)
{
    gain.reset (0);
    gain.setCurrentAndTargetValue (0.0f);
}

BWSynthVoice::~BWSynthVoice() = default;

void BWSynthVoice::setCurrentPlaybackSampleRate (double newRate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

    // A non-finite rate, or one below 1, reads as 1, so the division below never uses zero; at
    // 48000 Hz the ramp is 4800 samples.
    const double rate = std::isfinite (newRate) ? std::max (newRate, 1.0) : 1.0;
    // 100 ms of ramp; a rate beyond int range would not fit the step count.
    const double ramp = std::floor (rate * 0.1);
    rampLength = ramp >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) ramp;

    gain.reset (rampLength);
    inverseSampleRate = (float) (1.0 / rate);
}

void BWSynthVoice::setGainTarget (float t) noexcept
{
    // SmoothedValue already ignores an unchanged target and jumps when it has no ramp.
    gain.setTargetValue (t);
}

void BWSynthVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    note = midiNoteNumber;
    // Radians per sample: note 69 at 44100 Hz steps about 0.0627.
    phaseIncrement = frequencyOf ((float) (note - 69)) * twoPi * inverseSampleRate;
    velocityGain = velocity * 0.5f;
    pressure = 1.0f;
    setGainTarget (velocityGain);
    // Undone in endNote, whose guard keeps the count from going below 0.
    ++synth->activeVoices;
    phase = 0.0f;
}

void BWSynthVoice::endNote() noexcept
{
    if (synth->activeVoices > 0)
        --synth->activeVoices;

    clearCurrentNote();
    tailingOff = false;
}

void BWSynthVoice::stopNote (float, bool allowTailOff)
{
    setGainTarget (0.0f);

    if (! allowTailOff)
        endNote();

    tailingOff = allowTailOff;
}

void BWSynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    // Maps 0..16383 onto -1..1, so 16383 with a range of 48 bends four octaves up.
    const float wheel = (float) newPitchWheelValue * 2.0f / 16383.0f - 1.0f;
    phaseIncrement = frequencyOf ((float) synth->bendRange * wheel + (float) (note - 69)) * twoPi * inverseSampleRate;
}

void BWSynthVoice::channelPressureChanged (int newChannelPressureValue)
{
    pressure = (float) newChannelPressureValue / 127.0f;
}

void BWSynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (getCurrentlyPlayingNote() < 0)
        return;

    if (! tailingOff)
    {
        // Keeps the sum of the sounding voices at one level; no voice counted reads as one.
        const float voices = (float) std::max<std::int32_t> (synth->activeVoices, 1);
        // Four voices at full pressure each aim at velocityGain / 2.
        setGainTarget (velocityGain * pressure / std::sqrt (voices));
    }

    auto* out = outputBuffer.getWritePointer (0);

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        // The tail ends once the ramp to 0 has finished.
        if (tailingOff && ! gain.isSmoothing())
        {
            endNote();
            return;
        }

        const float g = gain.getNextValue();
        // The fast sine approximation is meant for -pi..pi, so the upper half of the cycle is
        // shifted down by 2 pi.
        const float p = phase > juce::MathConstants<float>::pi ? phase - twoPi : phase;
        out[i] += juce::dsp::FastMathApproximations::sin (p) * g;

        phase += phaseIncrement;

        if (phase > twoPi)
            phase -= twoPi;
    }
}
