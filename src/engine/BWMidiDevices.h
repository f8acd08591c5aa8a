#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

// The system's MIDI devices as the MIDI manager sees them. The manager keeps its polling,
// sharing and closing logic above this seam, so it can be driven by an in-memory stand-in
// in tests and by JUCE's MIDI classes (ALSA on Linux) in the plug-in.
class BWMidiDevices
{
public:
    // One open output device. Destroying it stops its sending thread and closes the device.
    class Output
    {
    public:
        virtual ~Output() = default;

        // Name and identifier of the device this output was opened on.
        virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;

        // Starts the thread that delivers queued events; does nothing when it already runs.
        virtual void startSendingThread() = 0;

        // Queues every event of the block for the sending thread, due at
        // startMs + sample position x 1000 / sampleRate milliseconds.
        virtual void sendBlock (const juce::MidiBuffer& buffer, double startMs, double sampleRate) = 0;
    };

    virtual ~BWMidiDevices() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getInputDevices() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getOutputDevices() = 0;

    // Opens the output device with this identifier; null when it cannot be opened.
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier) = 0;

    // The platform's MIDI service through juce::MidiInput and juce::MidiOutput.
    static std::unique_ptr<BWMidiDevices> createSystemDevices();

    // Test seam: while set, createSystemDevices returns what this makes instead, so a whole
    // model can be built on a stand-in MIDI system.
    static std::function<std::unique_ptr<BWMidiDevices>()> systemDevicesOverride;
};
