// A host restoring the state on its own thread while the plug-in's message thread still has
// deliveries pending from the blocks before: a chord triggered by a key and learned dice
// rolls. Whatever order the timers then run in, the restored state is what stays.

#include "plugin/BWProcessor.h"

#include "NoteReceiver.h"
#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace restore_pending_test
{

namespace
{
// Learned by default: controller 14 rolls every die, 20 the inversions.
constexpr int ccGlobalDice = 14;
constexpr int ccInversionsDice = 20;

class RestorePending : public ::testing::Test
{
public:
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;
    juce::AudioBuffer<float> audio { 2, 512 };
    testsupport::NoteReceiver receiver;

    RestorePending() { processor.prepareToPlay (48000.0, 512); }

    // One block on a thread of its own, as the host's audio thread runs it.
    void block (juce::MidiBuffer midi)
    {
        plugintest::onAudioThread ([&] { processor.processBlock (audio, midi); });
        receiver.receive (midi);
    }

    std::vector<juce::uint8> save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto* data = static_cast<const juce::uint8*> (block.getData());
        return std::vector<juce::uint8> (data, data + block.getSize());
    }

    // The document text of a chunk, from a little before where it parts from `other`.
    static std::string partFrom (const std::vector<juce::uint8>& chunk, const std::vector<juce::uint8>& other)
    {
        std::size_t at = 8; // past the frame's magic and length
        while (at < chunk.size() && at < other.size() && chunk[at] == other[at])
            ++at;
        const std::size_t from = at > 80 ? at - 80 : 0;
        return std::string (chunk.begin() + (long) std::min (from, chunk.size()),
                            chunk.begin() + (long) std::min (from + 200, chunk.size()));
    }

    // The host restores on a thread that is not the message thread.
    void restoreOnHostThread (const std::vector<juce::uint8>& chunk)
    {
        std::thread host ([&] { processor.setStateInformation (chunk.data(), (int) chunk.size()); });
        host.join();
    }

    // What the message thread's timers deliver, the values first or the adapter first.
    void deliverValues()
    {
        auto& a = m.dice.adapter;
        auto& d = m.dice;
        const auto deliver = [] (auto&... values) { (values.timerCallback(), ...); };
        deliver (m.renderer.triggeredChord, m.renderer.playingChord, m.renderer.activeKeys);
        deliver (a.root, a.scale, a.chord, a.lock, a.invertChord, a.chordInversion, a.chordInversionTrigger, a.inversions,
                 a.locks, a.inversionsInfinity, a.inversionsLock, a.velocities, a.velocitiesInfinity, a.velocitiesLock,
                 a.chordMode, a.timings, a.timingsInfinity, a.timingsLock, a.arpeggiatorMode, a.arpeggiatorModeTrigger,
                 a.arpeggiatorNoteLength, a.arpeggiatorNoteLengthTrigger, a.arpeggiatorSwing, a.syncTimings,
                 a.syncTimingsInfinity, a.syncTimingsLock, a.selector);
        deliver (d.root, d.scale, d.chord, d.invertChord, d.chordInversion, d.inversions, d.velocities, d.timings,
                 d.syncTimings, d.arpeggiatorMode, d.inversionsInfinity);
        deliver (m.sequencer.robotChordsState, m.sequencer.humanChordsState, m.sequencer.padsState);
    }

    void deliverAdapterRequests() { m.dice.adapter.handlePendingRequests(); }
};
} // namespace

TEST_F (RestorePending, DeliveriesFromBeforeARestoreDoNotOverrideIt)
{
    struct Case
    {
        const char* order;
        std::function<void (RestorePending&)> serve;
    };

    const Case cases[] {
        { "values first", [] (RestorePending& t) { t.deliverValues(); t.deliverAdapterRequests(); t.deliverValues(); } },
        { "adapter first", [] (RestorePending& t) { t.deliverAdapterRequests(); t.deliverValues(); t.deliverAdapterRequests(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        auto& d = m.dice;

        const auto setDice = [&d] (int scale, int chord, int inversion, int octave, bool infinity)
        {
            d.scale.set (scale, BWWriteFlags::notify);
            d.chord.set (chord, BWWriteFlags::notify);
            d.chordInversion.set (inversion, BWWriteFlags::notify);
            BWVoiceInversions inversions;
            inversions.fill ({ true, octave });
            d.inversions.set (inversions, BWWriteFlags::notify);
            d.inversionsInfinity.set (infinity, BWWriteFlags::notify);
        };

        // The state the host saved: dice away from their defaults.
        setDice (5, 9, 2, 1, true);
        deliverValues();
        deliverAdapterRequests();
        const auto saved = save();

        // Then other settings, a key that triggers a chord from them and learned rolls, whose
        // deliveries are still pending when the host restores.
        setDice (2, 4, 4, 0, false);
        juce::MidiBuffer keys;
        keys.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
        keys.addEvent (juce::MidiMessage::controllerEvent (1, ccInversionsDice, 127), 20);
        keys.addEvent (juce::MidiMessage::controllerEvent (1, ccGlobalDice, 127), 30);
        block (keys);

        restoreOnHostThread (saved);
        c.serve (*this);
        const auto restored = save();
        EXPECT_TRUE (restored == saved) << "saved: ..." << partFrom (saved, restored) << "...\nafter: ..."
                                        << partFrom (restored, saved) << "...";

        juce::MidiBuffer release;
        release.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        block (release);
        deliverValues();
        deliverAdapterRequests();
    }

    EXPECT_GT (receiver.noteOns, 0);
    EXPECT_TRUE (receiver.silent()) << receiver.describe();
}
} // namespace restore_pending_test
