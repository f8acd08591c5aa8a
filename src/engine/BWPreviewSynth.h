#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// A small sine synthesiser for sounding chords inside the plug-in. Nothing plays it yet;
// its sample rate follows the renderer's preparation.
class BWStandaloneSynth : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 40;

    BWStandaloneSynth();
    ~BWStandaloneSynth() override;

    // Voices sounding; the level of each is divided by its square root.
    std::int32_t activeVoices = 0;
    // Semitones a full pitch-wheel deflection bends, each way.
    std::int32_t bendRange = 48;
};

class BWSynthSound : public juce::SynthesiserSound
{
public:
    ~BWSynthSound() override;

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class BWSynthVoice : public juce::SynthesiserVoice
{
public:
    explicit BWSynthVoice (BWStandaloneSynth& owner);
    ~BWSynthVoice() override;

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void channelPressureChanged (int newChannelPressureValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void setCurrentPlaybackSampleRate (double newRate) override;

    // Moves the gain towards t over the ramp; nothing when t is already the target.
    void setGainTarget (float t) noexcept;

    BWStandaloneSynth* synth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    int rampLength = 0;
    float velocityGain = 0.0f;
    float pressure = 1.0f;
    std::int32_t note = 0;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float inverseSampleRate = 1.0f;
    bool tailingOff = false;

private:
    void endNote() noexcept;
};
