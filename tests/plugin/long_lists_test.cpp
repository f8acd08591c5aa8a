#include "plugin/BWProcessor.h"

#include "PluginTestHelpers.h"
#include "PresetTestHelpers.h"
#include "StateTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace long_lists_test
{

// List attributes far longer than anything they can hold, in every document the plug-in
// reads: a host chunk, a preset file and presets.xml. Reading stops at what the attribute
// holds; a fixed-size list that is longer is refused like any other value out of its domain.

namespace
{
constexpr int longListItems = 100000;

// Built as a std::string: appending to a juce::String measures the whole text every time.
juce::String longList (int value)
{
    std::string text = std::to_string (value);
    for (int i = 1; i < longListItems; ++i)
        text += ";" + std::to_string (value);
    return juce::String (text);
}

// The current state with every dice velocity list and every chord's velocities set to `list`,
// and the note progression to `progression`.
juce::String stateWith (BWProcessor& processor, const juce::String& list, const juce::String& progression)
{
    auto root = juce::parseXML (statetest::chunkText (processor));
    root->getChildByName ("Dice")->setAttribute ("velocities", list);
    auto* sequencer = root->getChildByName ("Sequencer");
    sequencer->setAttribute ("noteProgression", progression);
    for (auto* chord : sequencer->getChildByName ("HumanChordsState")->getChildIterator())
        chord->setAttribute ("velocities", list);
    return root->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

TEST (LongLists, ChunkAndPresetListsAreCappedOrRefused)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    BWChord chord;
    m.sequencer.humanChordsState.set ({ chord }, BWWriteFlags::notify);

    struct Case
    {
        const char* what;
        juce::String velocities, progression;
        int diceVelocity, chordVelocity;
        size_t progressionLength;
    };
    const Case cases[] = {
        { "lists that fit", "7;7;7;7;7", "1;2;3", 7, 7, 3 },
        { "100,000 items", longList (9), longList (1), 0, 0, BWNoteProgression {}.progression.capacity() },
    };

    for (const auto& c : cases)
    {
        const auto text = stateWith (processor, c.velocities, c.progression);
        ASSERT_LT (text.getNumBytesAsUTF8(), 1024u * 1024u) << c.what;

        // Through the host chunk.
        processor.setStateInformation (statetest::frame (text).getData(), (int) statetest::frame (text).getSize());
        EXPECT_EQ (m.dice.velocities.get()[0], c.diceVelocity) << c.what;
        ASSERT_EQ (m.sequencer.humanChordsState.get().size(), 1u) << c.what;
        EXPECT_EQ (m.sequencer.humanChordsState.get()[0].velocities[4], c.chordVelocity) << c.what;
        EXPECT_EQ (m.sequencer.noteProgression.get().progression.size(), c.progressionLength) << c.what;

        // Through a preset file.
        m.dice.velocities.set ({ 50, 50, 50, 50, 50 }, BWWriteFlags::notify);
        auto preset = juce::parseXML (text);
        preset->setTagName (presetTag);
        presettest::writeUserFile (m.presetManager, "Long.bwp", preset->toString());
        m.presetManager.scanUserPresets();
        m.presetManager.loadPreset ("ULong", 0);
        EXPECT_EQ (m.dice.velocities.get()[0], c.diceVelocity) << c.what << " (preset)";
    }
}

TEST (LongLists, RhythmicPresetStepsStopAtWhatAPresetHolds)
{
    plugintest::ScopedDataHome home;
    juce::File presetsFile;
    {
        BWProcessor first;
        presetsFile = first.manager.rhythmicPresetsManager.presetsFile;
    }

    // 200,000 steps of pairs that all fit, then a valid last pair that is never reached.
    std::string steps;
    for (int i = 0; i < 200000; ++i)
        steps += std::to_string (i % 64) + ";1;";
    steps += "5;2";
    presetsFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><RhythmicPresets><Preset name=\"Long\" steps_count=\"64\" steps=\""
                                 + juce::String (steps) + "\"/></RhythmicPresets></Root>");

    BWProcessor processor;
    const auto presets = processor.manager.rhythmicPresetsManager.userPresets.get();
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0].steps.size(), 64u);
    EXPECT_EQ (presets[0].steps.count ({ 5, 2 }), 0u);
}
} // namespace long_lists_test
