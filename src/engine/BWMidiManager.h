#pragma once

#include "engine/BWMidiDevices.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

struct BWMidiLearnTable;

// The plug-in's MIDI settings and its connections to MIDI hardware outside the host: the
// channel learned controllers listen on, the MIDI-learn table, the channel of each chord
// voice and four external output slots fed with the renderer's streams.
//
// Threads: the audio thread reads inputChannel, the learn rows, the two learn tables and the
// voice channels (all relaxed atomics, so a reader may see a row and its table entry from
// different moments but never a torn value) and calls sendToOutput. Everything else runs on
// the message thread or on a thread that restores a state.
class BWMidiManager : private juce::Timer
{
public:
    static constexpr int numTargets = 42;
    static constexpr int numVoices = 5;
    static constexpr int numOutputs = 4;
    static constexpr std::uint8_t noTarget = 255;
    static constexpr std::uint8_t noNumber = 255;
    static constexpr int pollIntervalMs = 3000;

    static constexpr std::uint8_t kindNote = 0;
    static constexpr std::uint8_t kindController = 1;

    // One learn row.
    struct Mapping
    {
        std::uint8_t enabled = 0; // 1 = the row is learned
        std::uint8_t kind = kindController;
        std::uint8_t number = noNumber; // controller or note number 0..127; 255 = none chosen

        bool operator== (const Mapping& other) const noexcept
        {
            return enabled == other.enabled && kind == other.kind && number == other.number;
        }
        bool operator!= (const Mapping& other) const noexcept { return ! operator== (other); }
    };

    // A learn row stored as one word, so the audio thread always reads a whole row.
    class AtomicMapping
    {
    public:
        Mapping load() const noexcept
        {
            const auto w = word.load (std::memory_order_relaxed);
            return { std::uint8_t (w & 0xff), std::uint8_t ((w >> 8) & 0xff), std::uint8_t ((w >> 16) & 0xff) };
        }

        void store (Mapping m) noexcept
        {
            word.store (std::uint32_t (m.enabled) | (std::uint32_t (m.kind) << 8) | (std::uint32_t (m.number) << 16),
                        std::memory_order_relaxed);
        }

    private:
        std::atomic<std::uint32_t> word { 0 };
    };

    // What each learn row drives. The row index is the mapping index.
    struct Target
    {
        std::int64_t code;  // what the renderer acts on
        const char* name;
        std::uint8_t noteAllowed; // 1: the row may learn a note as well as a controller
    };

    static const std::array<Target, numTargets> targets;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void inputsChanged() {}
        virtual void outputsChanged() {}
        virtual void mappingsChanged() {}
        virtual void voiceChannelsChanged() {}
    };

    // Talks to the system's MIDI devices.
    BWMidiManager();
    // Talks to the given devices (a stand-in in tests).
    explicit BWMidiManager (std::unique_ptr<BWMidiDevices> devicesToUse);
    ~BWMidiManager() override;

    // The device poll, every 3000 ms on the message thread.
    void timerCallback() override;

    // Empties every slot whose device is no longer listed, then tells the listeners.
    void closeMissingOutputs();

    // Opens entry deviceIndex of outputDevices into slot (0..3), sharing the connection when
    // another slot already holds that device. Anything invalid or unopenable leaves the slot.
    void openOutput (int slot, int deviceIndex);

    void closeOutput (int slot);

    // Every row disabled (number kept), both tables empty.
    void clearMappings();

    // The default learn table (row i on controller 14 + i) and every voice on channel 1; the
    // input channel and the outputs stay. Tells no listener.
    void resetMappings();

    // Installs a whole learn table (a restored state's): every reverse entry goes straight from
    // its old row to its new one, so a block in between routes each key and controller by the
    // old table or the new, never by none. Tells no listener.
    void setMappings (const BWMidiLearnTable& table);

    // Audio thread: queues one block's events for the device in slot, if any.
    void sendToOutput (int slot, const juce::MidiBuffer& buffer);

    // One row written as it stands, its old reverse entry freed if it still names the row and
    // its new one taken (from any other row), installed like a whole table. A row index outside
    // 0..41 changes nothing.
    void setMapping (int row, Mapping mapping);
    Mapping getMapping (int row) const noexcept;

    // Learn-table look-ups for the audio thread: the row index 0..41, or 255.
    std::uint8_t getControllerTarget (int controller) const noexcept;
    std::uint8_t getNoteTarget (int note) const noexcept;

    // 0 = every channel; a stored value outside 0..16 reads as 0.
    int getInputChannel() const noexcept;
    void setInputChannel (int channel) noexcept;

    // Channel 1..16 of chord voice 0..4; writes are clamped into 1..16.
    int getVoiceChannel (int voice) const noexcept;
    void setVoiceChannel (int voice, int channel) noexcept;

    // Name and identifier of the device open in slot; empty when the slot is closed.
    juce::MidiDeviceInfo getOutputDeviceInfo (int slot) const;

    // Calls every listener's callback on the message thread: at once when called there,
    // otherwise posted. Never call it while holding outputLock.
    void notifyListeners (void (Listener::*callback)());

private:
    // Outputs close before the devices object that opened them goes.
    std::unique_ptr<BWMidiDevices> devices;

public:
    std::atomic<std::uint8_t> inputChannel { 0 };
    double sampleRate = 44100.0;
    juce::Array<juce::MidiDeviceInfo> inputDevices;
    // Written by the poll under outputLock; readers off the message thread take the lock.
    juce::Array<juce::MidiDeviceInfo> outputDevices;
    std::array<std::shared_ptr<BWMidiDevices::Output>, numOutputs> outputs;
    std::array<AtomicMapping, numTargets> mappings;
    std::array<std::atomic<std::uint8_t>, 128> controllerTargets;
    std::array<std::atomic<std::uint8_t>, 128> noteTargets;
    std::array<std::atomic<std::int32_t>, numVoices> voiceChannels;
    juce::ListenerList<Listener> listeners;
    juce::CriticalSection outputLock;

private:
    // Lets a call posted to the message thread find out that the manager has gone.
    struct AliveToken
    {
        std::atomic<BWMidiManager*> owner;
    };

    std::shared_ptr<AliveToken> aliveToken;

    JUCE_DECLARE_NON_COPYABLE (BWMidiManager)
};
