/*
 * Tests BWMidiManager through fake devices: the default learn table and target list, clearing and
 * setting mappings, channel clamping, output slots that share one connection per device,
 * device-list polling with listener notification, and sending from the audio thread. The fixture
 * starts each test with one input and three outputs, out-a, out-b and out-c. Tests change
 * system->inputs and system->outputs and then call timerCallback to make the manager poll.
 * Listeners are added and removed within each test. A last test runs a default-built manager
 * against the machine's own MIDI devices.
 */
#include "engine/BWMidiManager.h"

#include "AllocationCounter.h"
#include "FakeMidi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace midi_manager_test
{

namespace
{
using testsupport::FakeMidiSystem;
using testsupport::FakeOutput;
using testsupport::FakeDevices;

// Counts each kind of notification. onOutputsChanged lets a test act from inside the callback, as
// an editor would.
struct CountingListener : BWMidiManager::Listener
{
    int inputs = 0, outputs = 0;
    std::function<void()> onOutputsChanged;

    void inputsChanged() override { ++inputs; }
    void outputsChanged() override
    {
        ++outputs;
        if (onOutputsChanged)
            onOutputsChanged();
    }
};

juce::MidiDeviceInfo device (const char* name, const char* id) { return { name, id }; }

class MidiManagerTest : public ::testing::Test
{
protected:
    // The fake system is shared with every manager the test makes, so the test can change device
    // lists and read connection counts while the manager runs.
    std::shared_ptr<FakeMidiSystem> system = std::make_shared<FakeMidiSystem>();

    MidiManagerTest()
    {
        system->inputs = { device ("Keys In", "in-1") };
        system->outputs = { device ("Synth A", "out-a"), device ("Synth B", "out-b"), device ("Synth C", "out-c") };
    }

    std::unique_ptr<BWMidiManager> makeManager()
    {
        return std::make_unique<BWMidiManager> (std::make_unique<FakeDevices> (system));
    }

    // An empty identifier means the slot holds no device.
    static juce::String slotId (BWMidiManager& m, int slot) { return m.getOutputDeviceInfo (slot).identifier; }
};

// Target codes come in three runs: rows 0–9 use the row itself, rows 10–25 start at 101 (row 10
// gives 101, row 25 gives 116), and rows 26 and up start at 121 (row 41 gives 136).
std::int64_t expectedCode (int row)
{
    if (row < 10)
        return row;
    if (row < 26)
        return 101 + (row - 10);
    return 121 + (row - 26);
}

// Row 10 gives "Load Preset 1", row 26 gives "Trigger Pad #1", and row 41 gives "Trigger Pad #16".
juce::String expectedName (int row)
{
    static const char* const dice[] = { "Global Dice",     "Infinity On/Off",  "Infinity Steps", "Sequencer Steps",
                                        "Quantization",    "Octave Transpose", "Inversions Dice", "Velocity Dice",
                                        "Timing Dice",     "Sequencer Dice" };
    if (row < 10)
        return dice[row];
    if (row < 26)
        return "Load Preset " + juce::String (row - 9);
    return "Trigger Pad #" + juce::String (row - 25);
}
} // namespace

TEST_F (MidiManagerTest, FreshManagerHasDefaultLearnTableAndChannels)
{
    auto m = makeManager();

    for (int row = 0; row < BWMidiManager::numTargets; ++row)
    {
        SCOPED_TRACE (row);
        const auto mapping = m->getMapping (row);
        EXPECT_EQ (mapping.enabled, 1);
        EXPECT_EQ (mapping.kind, BWMidiManager::kindController);
        EXPECT_EQ (mapping.number, 14 + row);
        EXPECT_EQ (m->getControllerTarget (14 + row), row);
        EXPECT_EQ (BWMidiManager::targets[(size_t) row].code, expectedCode (row));
        EXPECT_EQ (juce::String (BWMidiManager::targets[(size_t) row].name), expectedName (row));
        // Only rows 10 and up, the presets and pads, accept notes.
        EXPECT_EQ (BWMidiManager::targets[(size_t) row].noteAllowed, row >= 10 ? 1 : 0);
    }

    for (int n = 0; n < 128; ++n)
    {
        EXPECT_EQ (m->getNoteTarget (n), BWMidiManager::noTarget) << n;
        // Controllers 14 to 55 hold the rows; every other controller entry and every note entry is
        // empty.
        if (n < 14 || n > 55)
        {
            EXPECT_EQ (m->getControllerTarget (n), BWMidiManager::noTarget) << n;
        }
    }

    // The spot checks a musician sees in the settings panel.
    EXPECT_STREQ (BWMidiManager::targets[m->getControllerTarget (14)].name, "Global Dice");
    // Controller 24 is row 10, the first preset, and controller 40 is row 26, the first pad.
    EXPECT_EQ (BWMidiManager::targets[m->getControllerTarget (24)].code, 101);
    EXPECT_EQ (BWMidiManager::targets[m->getControllerTarget (40)].code, 121);
    EXPECT_STREQ (BWMidiManager::targets[m->getControllerTarget (55)].name, "Trigger Pad #16");

    for (int v = 0; v < BWMidiManager::numVoices; ++v)
        EXPECT_EQ (m->getVoiceChannel (v), 1);
    EXPECT_EQ (m->getInputChannel(), 0);
    EXPECT_EQ (m->sampleRate, 44100.0);
    EXPECT_EQ (m->inputDevices.size(), 1);
    EXPECT_EQ (m->outputDevices.size(), 3);
    for (int s = 0; s < BWMidiManager::numOutputs; ++s)
        EXPECT_TRUE (slotId (*m, s).isEmpty());
}

TEST_F (MidiManagerTest, ClearMappingsDisablesEveryRowAndEmptiesBothTables)
{
    auto m = makeManager();
    // Row 20 is moved to note 60 before the clear.
    m->setMapping (20, { 1, BWMidiManager::kindNote, 60 });

    m->clearMappings();

    for (int row = 0; row < BWMidiManager::numTargets; ++row)
    {
        const auto mapping = m->getMapping (row);
        EXPECT_EQ (mapping.enabled, 0) << row;
        EXPECT_EQ (mapping.kind, BWMidiManager::kindController) << row;
        // After clear each row is disabled and back on the controller kind, yet keeps its number,
        // so row 20 still holds 60.
        EXPECT_EQ (mapping.number, row == 20 ? 60 : 14 + row) << row;
    }
    for (int n = 0; n < 128; ++n)
    {
        EXPECT_EQ (m->getControllerTarget (n), BWMidiManager::noTarget) << n;
        EXPECT_EQ (m->getNoteTarget (n), BWMidiManager::noTarget) << n;
    }
}

TEST_F (MidiManagerTest, SetMappingKeepsTablesInStepWithRows)
{
    struct Case
    {
        const char* what;
        BWMidiManager::Mapping mapping;
        int controllerEntry; // controller whose entry must now be row 12, or -1
        int noteEntry;       // note whose entry must now be row 12, or -1
    };
    // The last four cases must leave no entry for row 12 at all: disabled, 255, or a number above
    // 127.
    const Case cases[] = {
        { "controller", { 1, BWMidiManager::kindController, 100 }, 100, -1 },
        { "note", { 1, BWMidiManager::kindNote, 61 }, -1, 61 },
        { "disabled", { 0, BWMidiManager::kindController, 100 }, -1, -1 },
        { "none chosen", { 1, BWMidiManager::kindController, 255 }, -1, -1 },
        { "number above 127", { 1, BWMidiManager::kindController, 200 }, -1, -1 },
        { "note above 127", { 1, BWMidiManager::kindNote, 128 }, -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto m = makeManager();
        m->setMapping (12, c.mapping);

        EXPECT_EQ (m->getMapping (12), c.mapping);
        // The row's default controller (26) no longer points at it.
        EXPECT_EQ (m->getControllerTarget (26), c.controllerEntry == 26 ? 12 : BWMidiManager::noTarget);

        for (int n = 0; n < 128; ++n)
        {
            // Reading the atomics directly covers every entry. Each must be a valid row or
            // noTarget, and row 12 must appear at exactly the expected number and nowhere else.
            const auto ce = m->controllerTargets[(size_t) n].load();
            const auto ne = m->noteTargets[(size_t) n].load();
            EXPECT_TRUE (ce < BWMidiManager::numTargets || ce == BWMidiManager::noTarget);
            EXPECT_TRUE (ne < BWMidiManager::numTargets || ne == BWMidiManager::noTarget);
            EXPECT_EQ (ce == 12, n == c.controllerEntry) << n;
            EXPECT_EQ (ne == 12, n == c.noteEntry) << n;
        }
    }

    auto m = makeManager();
    // Rows 42 and -1 are out of range, so controller 3 stays empty.
    m->setMapping (42, { 1, BWMidiManager::kindController, 3 });
    m->setMapping (-1, { 1, BWMidiManager::kindController, 3 });
    EXPECT_EQ (m->getControllerTarget (3), BWMidiManager::noTarget);
}

TEST_F (MidiManagerTest, ChannelsAreKeptInRange)
{
    auto m = makeManager();

    // Voice channels clamp into 1..16: 0 and -5 read as 1, while 17 and 300 read as 16.
    const std::pair<int, int> voiceCases[] = { { 1, 1 }, { 16, 16 }, { 7, 7 }, { 0, 1 }, { -5, 1 }, { 17, 16 }, { 300, 16 } };
    for (auto [written, read] : voiceCases)
    {
        m->setVoiceChannel (2, written);
        EXPECT_EQ (m->getVoiceChannel (2), read) << written;
    }

    // A stored value that never went through the setter still reads as a channel.
    m->voiceChannels[3].store (40);
    // The getter clamps as well, so a raw 40 reads as 16.
    EXPECT_EQ (m->getVoiceChannel (3), 16);

    // For the input channel, 0 is a valid value, and anything outside 0..16 reads as 0 rather than
    // the nearest end.
    const std::pair<int, int> inputCases[] = { { 0, 0 }, { 1, 1 }, { 16, 16 }, { 17, 0 }, { -1, 0 } };
    for (auto [written, read] : inputCases)
    {
        m->setInputChannel (written);
        EXPECT_EQ (m->getInputChannel(), read) << written;
    }
    m->inputChannel.store (200);
    EXPECT_EQ (m->getInputChannel(), 0);
}

TEST_F (MidiManagerTest, SlotsShareOneConnectionPerDevice)
{
    auto m = makeManager();

    // Both slots pick device index 1, which is out-b, so one connection and one sending-thread
    // start serve both.
    m->openOutput (0, 1);
    m->openOutput (2, 1);
    EXPECT_EQ (slotId (*m, 0), "out-b");
    EXPECT_EQ (slotId (*m, 2), "out-b");
    EXPECT_EQ (system->connectionsTo ("out-b"), 1);
    EXPECT_EQ (system->sendingThreadStarts, 1);

    // Closing one slot keeps the connection while slot 2 still uses it; closing its last user
    // drops it.
    m->closeOutput (0);
    EXPECT_TRUE (slotId (*m, 0).isEmpty());
    EXPECT_EQ (system->connectionsTo ("out-b"), 1);

    m->closeOutput (2);
    EXPECT_EQ (system->connectionsTo ("out-b"), 0);

    // Replacing a slot's device closes the one it held.
    m->openOutput (1, 0);
    m->openOutput (1, 2);
    EXPECT_EQ (slotId (*m, 1), "out-c");
    EXPECT_EQ (system->connectionsTo ("out-a"), 0);
    EXPECT_EQ (system->connectionsTo ("out-c"), 1);

    m->openOutput (3, 2);
    // Destroying the manager must close every connection, including the one slot 3 still holds.
    m.reset();
    EXPECT_EQ (system->totalConnections(), 0);
}

TEST_F (MidiManagerTest, InvalidOrUnopenableOutputLeavesSlotAsItWas)
{
    auto m = makeManager();
    // Opening out-c is made to fail before slot 1 gets out-a.
    system->failing.insert ("out-c");
    m->openOutput (1, 0);

    struct Case
    {
        const char* what;
        int slot, deviceIndex;
    };
    // Slots run 0..3 and device indexes 0..2 here. Each case must leave slot 1 on out-a with
    // exactly one connection in total.
    const Case cases[] = {
        { "index one past the list", 1, 3 },
        { "negative index", 1, -1 },
        { "device fails to open", 1, 2 },
        { "slot above 3", 4, 1 },
        { "negative slot", -1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        m->openOutput (c.slot, c.deviceIndex);
        EXPECT_EQ (slotId (*m, 1), "out-a");
        EXPECT_EQ (system->connectionsTo ("out-a"), 1);
        EXPECT_EQ (system->totalConnections(), 1);
    }

    // Closing slots out of range is ignored.
    m->closeOutput (4);
    m->closeOutput (-1);
    EXPECT_EQ (slotId (*m, 1), "out-a");
}

TEST_F (MidiManagerTest, PollEmptiesSlotsOfVanishedDeviceAndTellsListenersOnce)
{
    auto m = makeManager();
    // Slots 1 and 3 share out-b, and slot 0 holds out-a.
    m->openOutput (1, 1);
    m->openOutput (3, 1);
    m->openOutput (0, 0);

    CountingListener listener;
    m->listeners.add (&listener);

    m->timerCallback(); // nothing changed
    EXPECT_EQ (listener.inputs, 0);
    EXPECT_EQ (listener.outputs, 0);

    // Index 1 is out-b. Both slots holding it are emptied and its connection closed, yet listeners
    // get a single outputsChanged call, and slot 0 keeps out-a.
    system->outputs.remove (1);
    m->timerCallback();

    EXPECT_TRUE (slotId (*m, 1).isEmpty());
    EXPECT_TRUE (slotId (*m, 3).isEmpty());
    EXPECT_EQ (slotId (*m, 0), "out-a");
    EXPECT_EQ (system->connectionsTo ("out-b"), 0);
    EXPECT_EQ (listener.outputs, 1);
    EXPECT_EQ (listener.inputs, 0);
    EXPECT_EQ (m->outputDevices.size(), 2);

    m->listeners.remove (&listener);
}

TEST_F (MidiManagerTest, PollTreatsReorderedOrRenamedListsAsChanges)
{
    auto m = makeManager();
    m->openOutput (0, 2);
    CountingListener listener;
    m->listeners.add (&listener);

    // The same three devices in a new order count as a change. Slot 0's out-c is still listed, so
    // it stays open.
    system->outputs = { device ("Synth C", "out-c"), device ("Synth A", "out-a"), device ("Synth B", "out-b") };
    m->timerCallback();
    EXPECT_EQ (m->outputDevices[0].identifier, "out-c");
    EXPECT_EQ (listener.outputs, 1);
    EXPECT_EQ (slotId (*m, 0), "out-c"); // still listed: kept open

    // Same identifier under another name is not the same device any more.
    system->outputs.getReference (0).name = "Synth C (2)";
    // The listed name changed for the same identifier, so slot 0 is closed and listeners hear a
    // second time.
    m->timerCallback();
    EXPECT_EQ (listener.outputs, 2);
    EXPECT_TRUE (slotId (*m, 0).isEmpty());

    // An added input notifies inputsChanged only, so the outputs count stays at 2.
    system->inputs.add (device ("Pads In", "in-2"));
    m->timerCallback();
    EXPECT_EQ (listener.inputs, 1);
    EXPECT_EQ (m->inputDevices.size(), 2);
    EXPECT_EQ (listener.outputs, 2);

    m->listeners.remove (&listener);
}

TEST_F (MidiManagerTest, ListenersRunNewestFirstAndMayChangeSlots)
{
    auto m = makeManager();
    std::vector<int> order;
    CountingListener first, second;
    // Each listener changes a slot from inside its callback.
    first.onOutputsChanged = [&] { order.push_back (1); m->openOutput (2, 0); };
    second.onOutputsChanged = [&] { order.push_back (2); m->closeOutput (0); };
    m->listeners.add (&first);
    m->listeners.add (&second);
    m->openOutput (0, 1);

    // Every device is still listed, yet both listeners are expected to run. The one added last
    // runs first and empties slot 0, then the first listener puts out-a into slot 2.
    m->closeMissingOutputs();

    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
    EXPECT_TRUE (slotId (*m, 0).isEmpty());
    EXPECT_EQ (slotId (*m, 2), "out-a");

    m->listeners.remove (&first);
    m->listeners.remove (&second);
}

TEST_F (MidiManagerTest, ListenersRunWithOutputLockFree)
{
    auto m = makeManager();
    m->openOutput (0, 0);
    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    // Stands for an editor that waits for the audio thread (the processor's callback lock)
    // while it reacts to a device change.
    bool audioThreadGotThrough = false;
    CountingListener listener;
    // The listener sends from another thread and waits up to ten seconds. If the callback ran with
    // outputLock held, the send would block and the wait would time out.
    listener.onOutputsChanged = [&]
    {
        auto done = std::async (std::launch::async, [&] { m->sendToOutput (0, block); });
        audioThreadGotThrough = done.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    };
    m->listeners.add (&listener);

    // Index 2 is out-c, which no slot holds, so slot 0 keeps out-a and the send reaches a device.
    system->outputs.remove (2);
    m->timerCallback();

    EXPECT_TRUE (audioThreadGotThrough);
    EXPECT_EQ (system->sentEvents().size(), 1u);
    m->listeners.remove (&listener);
}

TEST_F (MidiManagerTest, OffThreadCloseDeliversOnMessageThread)
{
    auto m = makeManager();
    m->openOutput (0, 0);

    bool onMessageThread = false;
    CountingListener listener, removed;
    listener.onOutputsChanged = [&] { onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); };
    m->listeners.add (&listener);
    m->listeners.add (&removed);

    // The device is gone from the list; a state restore on a host thread then closes it.
    {
        // The list is edited under the manager's outputLock before the close runs.
        const juce::ScopedLock sl (m->outputLock);
        m->outputDevices.remove (0);
    }
    // closeMissingOutputs runs on a plain thread, not the message thread.
    std::thread closer ([&] { m->closeMissingOutputs(); });
    closer.join();

    EXPECT_TRUE (slotId (*m, 0).isEmpty());
    // The slot is emptied at once, but no listener is called on the closing thread.
    EXPECT_EQ (listener.outputs, 0);

    // This listener is removed before the queued notification runs, and must not be called
    // afterwards.
    m->listeners.remove (&removed);
    // The dispatch loop runs for at most 50 × 20 ms, about one second, until the notification
    // arrives.
    for (int i = 0; i < 50 && listener.outputs == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (listener.outputs, 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (removed.outputs, 0);
    m->listeners.remove (&listener);
}

TEST_F (MidiManagerTest, SendToOutputSchedulesEventsBySamplePosition)
{
    auto m = makeManager();
    // At 48000 Hz, sample 480 is 480 / 48000 s = 10 ms after the block start, the dueMs expected
    // below.
    m->sampleRate = 48000.0;
    m->openOutput (0, 0);
    // Slot 2 also holds out-a, but only slot 0 is sent to, so two events go out, not four.
    m->openOutput (2, 0);

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 480);
    block.addEvent (juce::MidiMessage::noteOff (1, 62), 0);

    m->sendToOutput (0, block);

    const auto events = system->sentEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].device, "out-a");
    // The noteOff at sample 0 comes out first even though it was added second; the buffer orders
    // events by sample position.
    EXPECT_EQ (events[0].bytes, (std::vector<juce::uint8> { 0x80, 62, 0 }));
    EXPECT_DOUBLE_EQ (events[0].dueMs, 0.0);
    EXPECT_EQ (events[1].bytes, (std::vector<juce::uint8> { 0x90, 60, 100 }));
    EXPECT_DOUBLE_EQ (events[1].dueMs, 10.0);

    // Nothing goes out for an empty buffer, an empty slot or a slot that does not exist.
    juce::MidiBuffer empty;
    m->sendToOutput (0, empty);
    m->sendToOutput (1, block);
    m->sendToOutput (4, block);
    m->sendToOutput (-1, block);
    EXPECT_EQ (system->sentEvents().size(), 2u);
}

TEST_F (MidiManagerTest, AudioThreadWorkDoesNotAllocate)
{
    auto m = makeManager();
    m->openOutput (0, 0);
    juce::MidiBuffer empty, block;
    // Space is reserved and the event added before the counter starts, so only the manager's calls
    // are counted.
    block.ensureSize (64);
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);

    int sink = 0;
    testsupport::ScopedAllocationCounter counter;
    // Slot 1 is empty and slot 0 gets an empty buffer: both must return without allocating.
    m->sendToOutput (1, block);
    m->sendToOutput (0, empty);
    for (int n = 0; n < 128; ++n)
        sink += m->getControllerTarget (n) + m->getNoteTarget (n);
    for (int r = 0; r < BWMidiManager::numTargets; ++r)
        sink += m->getMapping (r).number;
    for (int v = 0; v < BWMidiManager::numVoices; ++v)
        sink += m->getVoiceChannel (v);
    sink += m->getInputChannel();
    EXPECT_EQ (counter.count(), 0u);
    // The sum uses every value read, and the default controller numbers make it positive.
    EXPECT_GT (sink, 0);
}

TEST_F (MidiManagerTest, ConcurrentSettingsWritesAndAudioReadsStayInRange)
{
    auto m = makeManager();
    std::atomic<bool> stop { false };
    std::atomic<int> badValues { 0 };
    std::atomic<long> reads { 0 };

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    // The reader loops over every getter and every slot until stopped, counting any value outside
    // its range; 255 is the empty entry.
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            for (int n = 0; n < 128; ++n)
            {
                const auto c = m->getControllerTarget (n);
                const auto k = m->getNoteTarget (n);
                if ((c >= BWMidiManager::numTargets && c != 255) || (k >= BWMidiManager::numTargets && k != 255))
                    ++badValues;
            }
            for (int r = 0; r < BWMidiManager::numTargets; ++r)
                if (m->getMapping (r).kind > 1)
                    ++badValues;
            for (int v = 0; v < BWMidiManager::numVoices; ++v)
                if (m->getVoiceChannel (v) < 1 || m->getVoiceChannel (v) > 16)
                    ++badValues;
            if (m->getInputChannel() > 16)
                ++badValues;
            for (int s = 0; s < BWMidiManager::numOutputs; ++s)
                m->sendToOutput (s, block);
            ++reads;
        }
    });

    juce::Random random (1234);
    // The writer runs at least 3000 rounds and keeps going until the reader has made 100 passes,
    // so the two threads surely overlap.
    for (int i = 0; i < 3000 || reads.load() < 100; ++i)
    {
        const auto kind = (std::uint8_t) random.nextInt (2);
        m->setMapping (random.nextInt (BWMidiManager::numTargets),
                       { (std::uint8_t) random.nextInt (2), kind, (std::uint8_t) random.nextInt (256) });
        // Channel values from -10 to 29 fall outside 1..16 at both ends.
        m->setVoiceChannel (random.nextInt (5), random.nextInt (40) - 10);
        m->setInputChannel (random.nextInt (20));
        if (i % 100 == 0)
            m->clearMappings();
        // Opening and closing slots every 50 and 70 rounds makes sendToOutput meet slot changes.
        if (i % 50 == 0)
            m->openOutput (random.nextInt (4), random.nextInt (3));
        if (i % 70 == 0)
            m->closeOutput (random.nextInt (4));
    }

    stop = true;
    audio.join();
    EXPECT_EQ (badValues.load(), 0);
}

TEST (MidiManagerSystemDevices, ComesUpAndPollsWithoutDevices)
{
    // The default constructor uses the machine's own MIDI devices rather than fakes.
    BWMidiManager m;

    // Build machines have no MIDI hardware; on a machine with an ALSA sequencer there may be.
    if (! juce::File ("/dev/snd/seq").exists())
    {
        EXPECT_TRUE (m.inputDevices.isEmpty());
        EXPECT_TRUE (m.outputDevices.isEmpty());
    }

    m.timerCallback();
    // An index equal to the list size is one past the end, so slot 0 must stay empty whatever
    // devices exist.
    m.openOutput (0, m.outputDevices.size());
    EXPECT_TRUE (m.getOutputDeviceInfo (0).identifier.isEmpty());

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Sending to the empty slot must simply return.
    m.sendToOutput (0, block);
}
} // namespace midi_manager_test
