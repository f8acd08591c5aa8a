#include "engine/BWPreviewSynth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace synth_test
{

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

double frequencyOf (const BWSynthVoice& voice, double rate)
{
    return voice.phaseIncrement * rate / twoPi;
}

BWSynthVoice& voiceAt (BWStandaloneSynth& synth, int i)
{
    return *dynamic_cast<BWSynthVoice*> (synth.getVoice (i));
}
} // namespace

TEST (PreviewSynth, HoldsFortyVoicesAndOneSound)
{
    BWStandaloneSynth synth;
    EXPECT_EQ (synth.getNumVoices(), 40);
    EXPECT_EQ (synth.getNumSounds(), 1);
    EXPECT_EQ (synth.bendRange, 48);
    EXPECT_EQ (synth.activeVoices, 0);
    // Built before any rate is known: every voice runs at rate 1 with no ramp.
    EXPECT_EQ (voiceAt (synth, 0).rampLength, 0);
    EXPECT_FLOAT_EQ (voiceAt (synth, 39).inverseSampleRate, 1.0f);
}

TEST (PreviewSynth, RampIsAHundredMilliseconds)
{
    struct Case
    {
        double rate;
        int ramp;
    };
    for (const auto& c : { Case { 44100.0, 4410 }, Case { 48000.0, 4800 }, Case { 9.9, 0 }, Case { 0.0, 0 }, Case { -5.0, 0 } })
    {
        BWStandaloneSynth synth;
        synth.setCurrentPlaybackSampleRate (c.rate);
        auto& voice = voiceAt (synth, 0);
        EXPECT_EQ (voice.rampLength, c.ramp) << c.rate;

        // The gain reaches its target after exactly the ramp (or at once without one).
        synth.noteOn (1, 69, 1.0f);
        juce::AudioBuffer<float> buffer (1, 5000);
        buffer.clear();
        voice.renderNextBlock (buffer, 0, std::max (c.ramp - 1, 0));
        if (c.ramp > 1)
        {
            EXPECT_LT (voice.gain.getCurrentValue(), 0.5f) << c.rate;
        }
        voice.renderNextBlock (buffer, 0, 1);
        EXPECT_FLOAT_EQ (voice.gain.getCurrentValue(), 0.5f) << c.rate;
    }
}

TEST (PreviewSynth, PitchAndWheel)
{
    BWStandaloneSynth synth;
    synth.setCurrentPlaybackSampleRate (44100.0);
    synth.noteOn (1, 69, 0.8f);
    auto& voice = voiceAt (synth, 0);
    ASSERT_EQ (voice.getCurrentlyPlayingNote(), 69);
    EXPECT_NEAR (frequencyOf (voice, 44100.0), 440.0, 0.01);

    struct Case
    {
        int wheel;
        double hz;
    };
    for (const auto& c : { Case { 16383, 7040.0 }, Case { 0, 27.5 }, Case { 8192, 440.0 * std::pow (2.0, 48.0 / 16383.0 / 12.0) } })
    {
        synth.handlePitchWheel (1, c.wheel);
        EXPECT_NEAR (frequencyOf (voice, 44100.0) / c.hz, 1.0, 1.0e-5) << c.wheel;
    }

    // The pitch the wheel had when the note started is not used.
    synth.noteOff (1, 69, 0.0f, false);
    synth.handlePitchWheel (1, 16383);
    synth.noteOn (1, 57, 0.8f);
    EXPECT_NEAR (frequencyOf (voiceAt (synth, 0), 44100.0), 220.0, 0.01);
}

TEST (PreviewSynth, VoicesShareTheLevelAndTailOff)
{
    BWStandaloneSynth synth;
    synth.setCurrentPlaybackSampleRate (44100.0);
    juce::MidiBuffer none;
    juce::AudioBuffer<float> buffer (2, 512);

    synth.noteOn (1, 60, 1.0f);
    synth.noteOn (1, 64, 1.0f);
    EXPECT_EQ (synth.activeVoices, 2);
    for (int i = 0; i < 20; ++i)
        synth.renderNextBlock (buffer, none, 0, 512);

    for (int v = 0; v < 2; ++v)
        EXPECT_NEAR (voiceAt (synth, v).gain.getCurrentValue(), 0.5f / std::sqrt (2.0f), 1.0e-6f);

    // Only channel 0 is written.
    buffer.clear();
    synth.renderNextBlock (buffer, none, 0, 512);
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.1f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 512), 0.0f);

    // Channel pressure scales the level.
    synth.handleChannelPressure (1, 0);
    synth.renderNextBlock (buffer, none, 0, 512);
    EXPECT_FLOAT_EQ (voiceAt (synth, 0).pressure, 0.0f);

    // A released note rings for its ramp, then frees its voice.
    synth.noteOff (1, 60, 0.0f, true);
    EXPECT_TRUE (voiceAt (synth, 0).tailingOff);
    for (int i = 0; i < 10; ++i)
        synth.renderNextBlock (buffer, none, 0, 512);
    EXPECT_EQ (voiceAt (synth, 0).getCurrentlyPlayingNote(), -1);
    EXPECT_EQ (synth.activeVoices, 1);

    // Without tail-off the note ends at once; the count never drops below 0.
    synth.noteOff (1, 64, 0.0f, false);
    EXPECT_EQ (synth.activeVoices, 0);
    synth.allNotesOff (0, false);
    EXPECT_EQ (synth.activeVoices, 0);
}

TEST (PreviewSynth, NoCountedVoiceReadsAsOne)
{
    BWStandaloneSynth synth;
    synth.setCurrentPlaybackSampleRate (100.0);
    synth.noteOn (1, 60, 1.0f);
    synth.activeVoices = 0; // a count that ran out of step must not divide by zero

    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    voiceAt (synth, 0).renderNextBlock (buffer, 0, 64);
    EXPECT_FLOAT_EQ (voiceAt (synth, 0).gain.getTargetValue(), 0.5f);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, i)));
}
} // namespace synth_test
