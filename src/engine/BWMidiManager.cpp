/*
 * Holds the MIDI-learn routing as atomics (rows plus controller and note reverse tables), the
 * input channel, per-voice output channels, and numOutputs output slots whose shared_ptrs let
 * several slots share one open device. A message-thread timer polls the device lists every
 * pollIntervalMs, tells listeners when inputs change and closes slots whose device left the output
 * list. Slots change only under outputLock, while devices are opened and destroyed outside it, so
 * sendToOutput, which takes the same lock, never waits for a device to open or close. Listener
 * calls from other threads are posted to the message thread through a token the destructor clears.
 */
#include "engine/BWMidiManager.h"

#include "engine/BWMidiLearnEdits.h"

#include <algorithm>

// The position in this list is the row number used by the mappings and reverse tables. Reset
// therefore puts row 0, Global Dice, on controller 14 and row 41, Trigger Pad #16, on controller
// 55.
const std::array<BWMidiManager::Target, BWMidiManager::numTargets> BWMidiManager::targets { {
    { 0, "Global Dice", 0 },
    { 1, "Infinity On/Off", 0 },
    { 2, "Infinity Steps", 0 },
    { 3, "Sequencer Steps", 0 },
    { 4, "Quantization", 0 },
    { 5, "Octave Transpose", 0 },
    { 6, "Inversions Dice", 0 },
    { 7, "Velocity Dice", 0 },
    { 8, "Timing Dice", 0 },
    { 9, "Sequencer Dice", 0 },
    { 101, "Load Preset 1", 1 },
    { 102, "Load Preset 2", 1 },
    { 103, "Load Preset 3", 1 },
    { 104, "Load Preset 4", 1 },
    { 105, "Load Preset 5", 1 },
    { 106, "Load Preset 6", 1 },
    { 107, "Load Preset 7", 1 },
    { 108, "Load Preset 8", 1 },
    { 109, "Load Preset 9", 1 },
    { 110, "Load Preset 10", 1 },
    { 111, "Load Preset 11", 1 },
    { 112, "Load Preset 12", 1 },
    { 113, "Load Preset 13", 1 },
    { 114, "Load Preset 14", 1 },
    { 115, "Load Preset 15", 1 },
    { 116, "Load Preset 16", 1 },
    { 121, "Trigger Pad #1", 1 },
    { 122, "Trigger Pad #2", 1 },
    { 123, "Trigger Pad #3", 1 },
    { 124, "Trigger Pad #4", 1 },
    { 125, "Trigger Pad #5", 1 },
    { 126, "Trigger Pad #6", 1 },
    { 127, "Trigger Pad #7", 1 },
    { 128, "Trigger Pad #8", 1 },
    { 129, "Trigger Pad #9", 1 },
    { 130, "Trigger Pad #10", 1 },
    { 131, "Trigger Pad #11", 1 },
    { 132, "Trigger Pad #12", 1 },
    { 133, "Trigger Pad #13", 1 },
    { 134, "Trigger Pad #14", 1 },
    { 135, "Trigger Pad #15", 1 },
    { 136, "Trigger Pad #16", 1 },
} };

namespace
{
// Compares name and identifier position by position, so the same devices in another order count as
// a change and notify listeners.
bool sameDevices (const juce::Array<juce::MidiDeviceInfo>& a, const juce::Array<juce::MidiDeviceInfo>& b)
{
    if (a.size() != b.size())
        return false;

    for (int i = 0; i < a.size(); ++i)
        if (a.getReference (i).name != b.getReference (i).name
            || a.getReference (i).identifier != b.getReference (i).identifier)
            return false;

    return true;
}

bool isValidSlot (int slot) noexcept
{
    return slot >= 0 && slot < BWMidiManager::numOutputs;
}
} // namespace

BWMidiManager::BWMidiManager()
    : BWMidiManager (BWMidiDevices::createSystemDevices())
{
}

BWMidiManager::BWMidiManager (std::unique_ptr<BWMidiDevices> devicesToUse)
    : devices (std::move (devicesToUse)),
      aliveToken (std::make_shared<AliveToken>())
{
    // The async listener calls in notifyListeners reach this object only through this pointer.
    aliveToken->owner.store (this);

    inputDevices = devices->getInputDevices();
    outputDevices = devices->getOutputDevices();
    closeMissingOutputs();
    startTimer (pollIntervalMs);

    resetMappings();
}

BWMidiManager::~BWMidiManager()
{
    // The timer stops first so no poll runs during teardown. Clearing owner makes already posted
    // listener calls do nothing.
    stopTimer();
    aliveToken->owner.store (nullptr);

    // Release the devices outside the lock: closing one waits for its sending thread.
    std::array<std::shared_ptr<BWMidiDevices::Output>, numOutputs> released;
    {
        const juce::ScopedLock sl (outputLock);
        for (size_t i = 0; i < outputs.size(); ++i)
            released[i] = std::move (outputs[i]);
    }
}

void BWMidiManager::timerCallback()
{
    auto inputs = devices->getInputDevices();

    if (! sameDevices (inputs, inputDevices))
    {
        inputDevices = std::move (inputs);
        notifyListeners (&Listener::inputsChanged);
    }

    auto outs = devices->getOutputDevices();

    if (! sameDevices (outs, outputDevices))
    {
        {
            const juce::ScopedLock sl (outputLock);
            // openOutput and closeMissingOutputs read outputDevices under outputLock, so only the
            // swap is locked.
            outputDevices.swapWith (outs);
        }
        // The old list dies here, outside the lock.
        outs.clear();
        // Output changes reach listeners through closeMissingOutputs, which notifies
        // outputsChanged at its end.
        closeMissingOutputs();
    }
}

void BWMidiManager::closeMissingOutputs()
{
    std::array<std::shared_ptr<BWMidiDevices::Output>, numOutputs> released;

    {
        const juce::ScopedLock sl (outputLock);

        for (size_t slot = 0; slot < outputs.size(); ++slot)
        {
            if (outputs[slot] == nullptr)
                continue;

            const auto info = outputs[slot]->getDeviceInfo();
            bool listed = false;

            // A slot stays open only while a listed device matches both the name and the
            // identifier of its own device.
            for (const auto& device : outputDevices)
                if (device.name == info.name && device.identifier == info.identifier)
                    listed = true;

            // Slots sharing one connection all move their references out, so the device closes
            // once, when the array is reset.
            if (! listed)
                released[slot] = std::move (outputs[slot]);
        }
    }

    // A device closes here, when its last slot has let it go, with outputLock free.
    for (auto& output : released)
        output.reset();

    // Sent on every call, even when no slot was closed.
    notifyListeners (&Listener::outputsChanged);
}

void BWMidiManager::openOutput (int slot, int deviceIndex)
{
    if (! isValidSlot (slot))
        return;

    juce::String identifier;
    std::shared_ptr<BWMidiDevices::Output> shared;
    std::shared_ptr<BWMidiDevices::Output> released;

    {
        const juce::ScopedLock sl (outputLock);

        // deviceIndex indexes the current output list. A bad index or an empty identifier leaves
        // the slot as it was.
        if (deviceIndex < 0 || deviceIndex >= outputDevices.size())
            return;

        identifier = outputDevices.getReference (deviceIndex).identifier;

        if (identifier.isEmpty())
            return;

        // Reuses an open connection: if slot 2 already holds device X, opening X on slot 0 makes
        // both slots share it. If the slot itself holds X, it is replaced by itself and nothing
        // closes.
        for (auto& output : outputs)
        {
            if (output != nullptr && output->getDeviceInfo().identifier == identifier)
            {
                shared = output;
                break;
            }
        }

        if (shared != nullptr)
        {
            released = std::move (outputs[(size_t) slot]);
            outputs[(size_t) slot] = shared;
        }
    }

    if (shared != nullptr)
    {
        shared->startSendingThread();
        return;
    }

    // Opening a device can take a while: the audio thread must not wait for it.
    std::shared_ptr<BWMidiDevices::Output> opened = devices->openOutput (identifier);

    if (opened == nullptr)
        return;

    opened->startSendingThread();

    {
        const juce::ScopedLock sl (outputLock);

        // Another thread may have opened the same device meanwhile; keep one connection.
        for (auto& output : outputs)
        {
            if (output != nullptr && output->getDeviceInfo().identifier == identifier)
            {
                shared = output;
                break;
            }
        }

        // If another slot got the device meanwhile, this slot takes that connection and the one
        // just opened closes below.
        released = std::move (outputs[(size_t) slot]);
        outputs[(size_t) slot] = shared != nullptr ? shared : opened;
    }

    // Whatever the slot held before, and a surplus connection, close here outside the lock.
    released.reset();
    opened.reset();
}

void BWMidiManager::closeOutput (int slot)
{
    if (! isValidSlot (slot))
        return;

    std::shared_ptr<BWMidiDevices::Output> released;

    {
        const juce::ScopedLock sl (outputLock);
        // The reference leaves the slot under the lock. The device closes when released goes out
        // of scope, and only if no other slot shares it.
        released = std::move (outputs[(size_t) slot]);
    }
}

void BWMidiManager::resetMappings()
{
    BWMidiLearnTable table;
    BWMidiLearnEdits::reset (table);
    setMappings (table);

    // Voice channels go back to 1 too; clearMappings does not touch them.
    for (auto& channel : voiceChannels)
        channel.store (1, std::memory_order_relaxed);
}

void BWMidiManager::setMappings (const BWMidiLearnTable& table)
{
    // Entries first, then rows, so a block in between routes by the new table or the old.
    for (size_t n = 0; n < 128; ++n)
    {
        controllerTargets[n].store (table.controllerTargets[n], std::memory_order_relaxed);
        noteTargets[n].store (table.noteTargets[n], std::memory_order_relaxed);
    }

    for (size_t i = 0; i < mappings.size(); ++i)
        mappings[i].store (table.rows[i]);
}

void BWMidiManager::clearMappings()
{
    // Starts from the current rows so that clear can keep each row's number while disabling it.
    auto table = BWMidiLearnTable::readFrom (*this);
    BWMidiLearnEdits::clear (table);
    setMappings (table);
}

void BWMidiManager::sendToOutput (int slot, const juce::MidiBuffer& buffer)
{
    if (buffer.isEmpty() || ! isValidSlot (slot))
        return;

    // The lock keeps the slot's output from being swapped or closed while the block is queued on
    // it.
    const juce::ScopedLock sl (outputLock);

    // Used in place, never copied: the last reference to a device is never dropped here.
    if (auto& output = outputs[(size_t) slot])
        output->sendBlock (buffer, (double) juce::Time::getMillisecondCounter(), sampleRate);
}

void BWMidiManager::setMapping (int row, Mapping mapping)
{
    if (row < 0 || row >= numTargets)
        return;

    auto table = BWMidiLearnTable::readFrom (*this);
    // Returns null for a disabled row, a number above 127 or an unknown kind, so such mappings own
    // no entry.
    const auto entryOf = [&table] (Mapping m) -> std::uint8_t* {
        if (m.enabled != 1 || m.number > 127)
            return nullptr;
        if (m.kind == kindController)
            return &table.controllerTargets[m.number];
        if (m.kind == kindNote)
            return &table.noteTargets[m.number];
        return nullptr;
    };

    const auto index = std::uint8_t (row);

    // The old entry is cleared only while it still names this row, so another row's claim on that
    // number survives.
    if (auto* old = entryOf (table.rows[(size_t) row]); old != nullptr && *old == index)
        *old = noTarget;

    table.rows[(size_t) row] = mapping;

    if (auto* entry = entryOf (mapping))
        *entry = index;

    setMappings (table);
}

BWMidiManager::Mapping BWMidiManager::getMapping (int row) const noexcept
{
    // Out-of-range rows read as a disabled controller mapping with noNumber.
    if (row < 0 || row >= numTargets)
        return { 0, kindController, noNumber };

    return mappings[(size_t) row].load();
}

std::uint8_t BWMidiManager::getControllerTarget (int controller) const noexcept
{
    if (controller < 0 || controller > 127)
        return noTarget;

    return controllerTargets[(size_t) controller].load (std::memory_order_relaxed);
}

std::uint8_t BWMidiManager::getNoteTarget (int note) const noexcept
{
    if (note < 0 || note > 127)
        return noTarget;

    return noteTargets[(size_t) note].load (std::memory_order_relaxed);
}

int BWMidiManager::getInputChannel() const noexcept
{
    const int channel = inputChannel.load (std::memory_order_relaxed);
    // A stored value above 16 reads as 0, the same value setInputChannel stores for an
    // out-of-range channel.
    return channel <= 16 ? channel : 0;
}

void BWMidiManager::setInputChannel (int channel) noexcept
{
    inputChannel.store (std::uint8_t (channel >= 0 && channel <= 16 ? channel : 0), std::memory_order_relaxed);
}

int BWMidiManager::getVoiceChannel (int voice) const noexcept
{
    if (voice < 0 || voice >= numVoices)
        return 1;

    // Clamped on read as well as on write, and a voice outside the range reads as channel 1.
    return juce::jlimit (1, 16, (int) voiceChannels[(size_t) voice].load (std::memory_order_relaxed));
}

void BWMidiManager::setVoiceChannel (int voice, int channel) noexcept
{
    if (voice < 0 || voice >= numVoices)
        return;

    // Out-of-range channels are clamped, not refused: 0 stores 1 and 20 stores 16.
    voiceChannels[(size_t) voice].store (juce::jlimit (1, 16, channel), std::memory_order_relaxed);
}

juce::MidiDeviceInfo BWMidiManager::getOutputDeviceInfo (int slot) const
{
    if (! isValidSlot (slot))
        return {};

    const juce::ScopedLock sl (outputLock);

    if (auto& output = outputs[(size_t) slot])
        return output->getDeviceInfo();

    return {};
}

// GCC 12 takes the iterator of JUCE's ListenerList::call, which links itself into the list
// only while the call runs, for a dangling pointer wherever the call is inlined.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
void BWMidiManager::notifyListeners (void (Listener::*callback)())
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        listeners.call (callback);
        return;
    }

    // Listeners belong to the message thread. The posted call walks the list as it stands
    // when it runs, so a listener removed in between is not called.
    juce::MessageManager::callAsync ([token = aliveToken, callback]
    {
        // The lambda keeps its own copy of the token, so the token outlives the manager; only
        // owner says whether the manager is still there.
        if (auto* self = token->owner.load())
            self->listeners.call (callback);
    });
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
