/*
 * Binds BWMidiDevices to JUCE's MIDI classes. Device lists come straight from juce::MidiInput and
 * juce::MidiOutput, and each opened juce::MidiOutput is wrapped in an Output that owns it.
 * createSystemDevices hands out the override's product instead while one is set.
 */
#include "engine/BWMidiDevices.h"

namespace
{
class SystemOutput final : public BWMidiDevices::Output
{
public:
    explicit SystemOutput (std::unique_ptr<juce::MidiOutput> deviceToUse)
        : device (std::move (deviceToUse))
    {
    }

    // juce::MidiOutput's destructor stops the sending thread before closing the device.
    ~SystemOutput() override = default;

    juce::MidiDeviceInfo getDeviceInfo() const override { return device->getDeviceInfo(); }

    void startSendingThread() override
    {
        // The manager calls this again for each slot that comes to share an already open device,
        // so a running thread is left as it is.
        if (! device->isBackgroundThreadRunning())
            device->startBackgroundThread();
    }

    void sendBlock (const juce::MidiBuffer& buffer, double startMs, double sampleRate) override
    {
        device->sendBlockOfMessages (buffer, startMs, sampleRate);
    }

private:
    std::unique_ptr<juce::MidiOutput> device;
};

class SystemDevices final : public BWMidiDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override
    {
        return juce::MidiInput::getAvailableDevices();
    }

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override
    {
        return juce::MidiOutput::getAvailableDevices();
    }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        auto device = juce::MidiOutput::openDevice (identifier);

        // A device that cannot be opened yields an empty pointer, which the caller takes as
        // failure.
        if (device == nullptr)
            return {};

        return std::make_unique<SystemOutput> (std::move (device));
    }
};
} // namespace

std::function<std::unique_ptr<BWMidiDevices>()> BWMidiDevices::systemDevicesOverride;

std::unique_ptr<BWMidiDevices> BWMidiDevices::createSystemDevices()
{
    if (systemDevicesOverride)
        return systemDevicesOverride();

    return std::make_unique<SystemDevices>();
}
