// A musician holds a key and switches presets (from the browser, a learned key or controller,
// the host's own restore, or the settings panel): whatever the key is learned for afterwards,
// letting go of it must end what pressing it started. Nothing may be left sounding.

#include "plugin/BWProcessor.h"
#include "ui/panels/BWSettingsPanel.h"

#include "NoteReceiver.h"
#include "PadTestHelpers.h"
#include "PluginTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

namespace held_key_loads_test
{

namespace
{
constexpr int heldKey = 36;
constexpr int loadKey = 40; // "Load Preset 1" in every table here
constexpr int blockSize = 256;
const juce::String presetB = "UKeyB";

int rowOfTarget (const char* name)
{
    for (int row = 0; row < BWMidiManager::numTargets; ++row)
        if (juce::String (BWMidiManager::targets[(size_t) row].name) == name)
            return row;
    ADD_FAILURE() << name;
    return 0;
}

// What the held key is learned for.
enum class KeyUse
{
    played,     // nothing: it plays a chord
    pad,        // "Trigger Pad #1", which holds a chord
    loadPreset, // "Load Preset 2", an empty fast slot
};

// How the table under the held key changes.
enum class Load
{
    hostRestore,     // the host restores a state on its own thread
    browser,         // the library's load on the message thread
    learnedKey,      // a key learned on "Load Preset 1"
    learnedController, // the controller "Load Preset 3" listens to
    settingsPanel,   // the key's row edited in the settings panel
};

const char* nameOf (KeyUse use)
{
    return use == KeyUse::played ? "Played" : use == KeyUse::pad ? "Pad" : "LoadPreset";
}

const char* nameOf (Load load)
{
    switch (load)
    {
        case Load::hostRestore: return "HostRestore";
        case Load::browser: return "Browser";
        case Load::learnedKey: return "LearnedKey";
        case Load::learnedController: return "LearnedController";
        case Load::settingsPanel: return "SettingsPanel";
    }
    return "";
}

const char* targetOf (KeyUse use)
{
    return use == KeyUse::pad ? "Trigger Pad #1" : use == KeyUse::loadPreset ? "Load Preset 2" : nullptr;
}

struct Case
{
    KeyUse before, after;
    Load load;
};

class HeldKeyAcrossLoads : public ::testing::TestWithParam<Case>
{
protected:
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    BWManager& m = processor.manager;
    testsupport::NoteReceiver receiver;
    juce::AudioBuffer<float> audio { 2, blockSize };
    const int loadPreset1 = rowOfTarget ("Load Preset 1");
    const int loadPreset3 = rowOfTarget ("Load Preset 3");

    HeldKeyAcrossLoads()
    {
        processor.prepareToPlay (48000.0, blockSize);
        receiver.honoursAllNotesOff = false;
        // Both tables hold the same pads; the two fast slots used here load the second one.
        m.sequencer.setPad (0, plugintest::soundingChord (55, BWChordMode::timing));
        m.presetManager.fastSlots[0] = presetB;
        m.presetManager.fastSlots[2] = presetB;
    }

    // The default table with the load key and the held key's use.
    void learn (KeyUse use)
    {
        auto& midi = m.midiManager;
        midi.resetMappings();
        midi.setMapping (loadPreset1, { 1, BWMidiManager::kindNote, (std::uint8_t) loadKey });
        if (const auto* target = targetOf (use))
            midi.setMapping (rowOfTarget (target), { 1, BWMidiManager::kindNote, (std::uint8_t) heldKey });
    }

    // One block with the given events, on a thread of its own (blocks never run on the
    // message thread); what the plug-in sends goes to the receiver.
    void block (std::initializer_list<juce::MidiMessage> events = {})
    {
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        int t = 0;
        for (const auto& e : events)
            midi.addEvent (e, t += 8);
        plugintest::onAudioThread ([&] { processor.processBlock (audio, midi); });
        receiver.receive (midi);
    }

    void changeTableUnderTheKey (const Case& c, const juce::MemoryBlock& stateB)
    {
        switch (c.load)
        {
            case Load::hostRestore:
                plugintest::onAudioThread ([&] { processor.setStateInformation (stateB.getData(), (int) stateB.getSize()); });
                m.presetManager.deliverJobResults();
                return;
            case Load::browser:
                m.presetManager.loadPreset (presetB, 0);
                return;
            case Load::learnedKey:
                block ({ juce::MidiMessage::noteOn (1, loadKey, (juce::uint8) 100), juce::MidiMessage::noteOff (1, loadKey) });
                m.renderer.fastSlotQueue.timerCallback();
                return;
            case Load::learnedController:
                block ({ juce::MidiMessage::controllerEvent (1, 14 + loadPreset3, 127) });
                m.renderer.fastSlotQueue.timerCallback();
                return;
            case Load::settingsPanel:
            {
                BWSettingsPanel panel (m);
                juce::ComboBox row;
                row.addItemList (panel.mappingsModel->ccItems, 1);
                const auto edit = [&] (const char* target, int itemIndex) {
                    row.setSelectedItemIndex (itemIndex, juce::dontSendNotification);
                    row.setComponentID ("KEY" + juce::String (rowOfTarget (target)));
                    panel.comboBoxChanged (&row);
                };
                if (const auto* target = targetOf (c.after))
                    edit (target, heldKey + 1);
                else
                    edit (targetOf (c.before), 0); // "-"
                return;
            }
        }
    }
};
} // namespace

TEST_P (HeldKeyAcrossLoads, TheKeysReleaseEndsWhatItsPressStarted)
{
    const auto c = GetParam();
    ASSERT_NE (c.before, c.after);

    // The second table, as a state and as a user preset; then the first one, in place.
    learn (c.after);
    juce::MemoryBlock stateB;
    processor.getStateInformation (stateB);
    ASSERT_TRUE (m.presetManager.savePreset (presetB, { 1, 2, 3 }));
    learn (c.before);
    block();

    block ({ juce::MidiMessage::noteOn (1, heldKey, (juce::uint8) 100) });
    for (int i = 0; i < 8; ++i)
        block();
    if (c.before != KeyUse::loadPreset)
        ASSERT_FALSE (receiver.silent()) << "the key sounds something while held";

    changeTableUnderTheKey (c, stateB);
    const auto* target = targetOf (c.after);
    ASSERT_EQ (m.midiManager.getNoteTarget (heldKey), target != nullptr ? rowOfTarget (target) : BWMidiManager::noTarget)
        << "the key's new use is in place before its release";

    block ({ juce::MidiMessage::noteOff (1, heldKey) });
    for (int i = 0; i < 8; ++i)
        block();
    EXPECT_TRUE (receiver.silent()) << "left sounding after the release: " << receiver.describe();
    EXPECT_FALSE (m.renderer.activeKeys.get().keys[(size_t) heldKey]) << "the keyboard still shows the key held";
}

INSTANTIATE_TEST_SUITE_P (
    Loads, HeldKeyAcrossLoads,
    ::testing::ValuesIn ([] {
        std::vector<Case> cases;
        for (const auto load : { Load::hostRestore, Load::browser, Load::learnedKey, Load::learnedController, Load::settingsPanel })
            for (const auto& [before, after] : { std::pair (KeyUse::played, KeyUse::pad), std::pair (KeyUse::played, KeyUse::loadPreset),
                                                 std::pair (KeyUse::pad, KeyUse::played) })
                cases.push_back ({ before, after, load });
        return cases;
    }()),
    [] (const ::testing::TestParamInfo<Case>& param) {
        return std::string (nameOf (param.param.load)) + "_" + nameOf (param.param.before) + "To" + nameOf (param.param.after);
    });

} // namespace held_key_loads_test
