/*
 * FakeMidiSystem holds all shared state behind one mutex. FakeDevices, installed through
 * ScopedFakeMidi's override, reads the device lists and opens FakeOutput objects. Each FakeOutput
 * holds the system by shared_ptr, counts as one connection to its device while it is alive, and
 * appends whatever sendBlock receives to the event log. Tests edit the lists, the failing set and
 * the onOpen hook before the code under test opens devices, then read counts and events through
 * the locking accessors.
 */
#pragma once

// An in-memory MIDI system for tests: output devices that can come and go or refuse to open,
// a count of open connections per device, and a log of every event sent with its due time
// relative to the send's start.

#include "engine/BWMidiDevices.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace testsupport
{
struct FakeMidiSystem
{
    struct Event
    {
        juce::String device;
        std::vector<juce::uint8> bytes;
        double dueMs;
    };

    std::mutex lock;
    juce::Array<juce::MidiDeviceInfo> inputs;
    juce::Array<juce::MidiDeviceInfo> outputs;
    // connectionsTo uses operator[], which inserts a zero entry, so asking about a device that was
    // never opened gives 0.
    std::map<juce::String, int> connections;
    // Identifiers whose open returns a null output even when they are listed.
    std::set<juce::String> failing;
    std::vector<Event> events;
    // Counts outputs on their first startSendingThread call; repeated calls on the same output add
    // nothing.
    int sendingThreadStarts = 0;
    // Run at the start of every open, outside the system's lock (set it before opening).
    std::function<void (const juce::String& identifier)> onOpen;

    int connectionsTo (const juce::String& id)
    {
        std::lock_guard<std::mutex> l (lock);
        return connections[id];
    }

    int totalConnections()
    {
        std::lock_guard<std::mutex> l (lock);
        int total = 0;
        for (auto& c : connections)
            total += c.second;
        return total;
    }

    // Returns a copy taken under the lock, so the caller can inspect it while outputs keep
    // sending.
    std::vector<Event> sentEvents()
    {
        std::lock_guard<std::mutex> l (lock);
        return events;
    }
};

class FakeOutput final : public BWMidiDevices::Output
{
public:
    FakeOutput (std::shared_ptr<FakeMidiSystem> s, juce::MidiDeviceInfo i)
        : system (std::move (s)), info (std::move (i))
    {
        // Paired with the decrement in the destructor, so connections holds the number of outputs
        // currently alive per device.
        std::lock_guard<std::mutex> l (system->lock);
        ++system->connections[info.identifier];
    }

    ~FakeOutput() override
    {
        std::lock_guard<std::mutex> l (system->lock);
        --system->connections[info.identifier];
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void startSendingThread() override
    {
        std::lock_guard<std::mutex> l (system->lock);
        if (! running)
            ++system->sendingThreadStarts;
        running = true;
    }

    void sendBlock (const juce::MidiBuffer& buffer, double, double sampleRate) override
    {
        std::lock_guard<std::mutex> l (system->lock);
        // dueMs turns the sample position into milliseconds: position 480 at 48000 Hz gives 10 ms.
        // The second argument is not used.
        for (const auto meta : buffer)
            system->events.push_back ({ info.identifier,
                                        std::vector<juce::uint8> (meta.data, meta.data + meta.numBytes),
                                        meta.samplePosition * 1000.0 / sampleRate });
    }

private:
    std::shared_ptr<FakeMidiSystem> system;
    juce::MidiDeviceInfo info;
    bool running = false;
};

class FakeDevices final : public BWMidiDevices
{
public:
    explicit FakeDevices (std::shared_ptr<FakeMidiSystem> s) : system (std::move (s)) {}

    juce::Array<juce::MidiDeviceInfo> getInputDevices() override
    {
        std::lock_guard<std::mutex> l (system->lock);
        return system->inputs;
    }

    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override
    {
        std::lock_guard<std::mutex> l (system->lock);
        return system->outputs;
    }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        // The hook runs before the lock is taken, so it can lock the system itself, for example to
        // add or fail the device being opened, without deadlocking.
        if (system->onOpen)
            system->onOpen (identifier);

        juce::MidiDeviceInfo info;
        {
            std::lock_guard<std::mutex> l (system->lock);
            if (system->failing.count (identifier) != 0)
                return {};
            bool found = false;
            // The loop has no break, so if identifiers repeat, the last matching entry's info is
            // used.
            for (auto& d : system->outputs)
                if (d.identifier == identifier)
                {
                    info = d;
                    found = true;
                }
            if (! found)
                return {};
        }
        // The output is built after the lock is released because FakeOutput's constructor locks
        // the same mutex.
        return std::make_unique<FakeOutput> (system, info);
    }

private:
    std::shared_ptr<FakeMidiSystem> system;
};

// While it lives, every model built gets its MIDI devices from `midi`. Declare it before
// whatever builds the processor.
class ScopedFakeMidi
{
public:
    ScopedFakeMidi()
    {
        // The lambda holds a copy of the shared_ptr, so devices created through it keep the system
        // alive after this object is gone.
        BWMidiDevices::systemDevicesOverride = [s = midi] { return std::make_unique<FakeDevices> (s); };
    }

    ~ScopedFakeMidi() { BWMidiDevices::systemDevicesOverride = nullptr; }

    ScopedFakeMidi (const ScopedFakeMidi&) = delete;
    ScopedFakeMidi& operator= (const ScopedFakeMidi&) = delete;

    void addOutput (const juce::String& name, const juce::String& id)
    {
        std::lock_guard<std::mutex> l (midi->lock);
        midi->outputs.add (juce::MidiDeviceInfo (name, id));
    }

    std::shared_ptr<FakeMidiSystem> midi = std::make_shared<FakeMidiSystem>();
};
} // namespace testsupport
