/*
 * Exercises the plugin's state documents from both sides: what BWManager::writeState puts in host
 * chunks and preset files, and what readState keeps, clamps or replaces when it reads
 * hand-written, damaged, hostile or random documents. The StateDocument fixture gives every test
 * its own data home, fake MIDI devices and processor. Its helpers write the model into a fresh
 * root, cut out one section by a slash path, or parse text and pass it to readState with a load
 * mode and a preset flag. Later tests go through the processor's chunk calls instead. They check
 * load modes, MIDI device and mapping restore, notification threads, and round trips over a
 * thousand seeded random models.
 */
#include "plugin/BWProcessor.h"
#include "plugin/BWStateText.h"

#include "PluginTestHelpers.h"
#include "StateTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace state_document_test
{

namespace
{
// Resolves a fixture file by name under the directory fixed at build time by
// TUNEHIVE_PLUGIN_FIXTURES.
juce::File fixture (const char* name)
{
    return juce::File (TUNEHIVE_PLUGIN_FIXTURES).getChildFile (name);
}

// Members are built in declaration order, so the scoped data home and fake MIDI exist before the
// processor is constructed and outlive it on destruction.
class StateDocument : public ::testing::Test
{
protected:
    plugintest::ScopedDataHome home;
    statetest::ScopedFakeMidi fakeMidi;
    BWProcessor processor;
    // Binding is valid only because processor is declared, and so initialised, above this
    // reference.
    BWManager& m = processor.manager;

    // Writes the whole model into a new root, tagged presetTag in preset mode and
    // BWProcessor::stateTag otherwise; the caller owns the result.
    std::unique_ptr<juce::XmlElement> write (bool presetMode)
    {
        auto root = std::make_unique<juce::XmlElement> (presetMode ? presetTag : juce::String (BWProcessor::stateTag));
        m.writeState (*root, presetMode);
        return root;
    }

    // A section of the model as written, for "did this part change" comparisons.
    juce::String section (const char* path)
    {
        // Writes the full state afresh on every call, so the section reflects the model as it is
        // now rather than a cached document.
        auto root = write (false);
        const juce::XmlElement* e = root.get();

        // Each token goes one child deeper; once a tag is missing the pointer stays null, so a
        // missing section reads as an empty string and two missing sections compare equal.
        for (auto& tag : juce::StringArray::fromTokens (path, "/", ""))
            e = e != nullptr ? e->getChildByName (tag) : nullptr;

        // A single line without the XML header, so comparisons see only content and not layout.
        return e != nullptr ? e->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
    }

    void read (const juce::String& text, int mode = 0, bool fromPreset = false)
    {
        auto xml = juce::parseXML (text);
        // A fatal gtest assertion returns only from this helper, so text that fails to parse skips
        // readState while the test itself carries on.
        ASSERT_NE (xml, nullptr) << text;
        m.readState (xml.get(), mode, fromPreset);
    }

    // A state document holding only the given Sequencer element.
    void readSequencer (const juce::String& attributes, const juce::String& children = {})
    {
        // Load mode 1 reads the Sequencer's attributes and chord lists but not its PadsState, as
        // the load-mode test checks; the root tag name "S" is arbitrary, as is "P" in other tests.
        read ("<S><Sequencer " + attributes + ">" + children + "</Sequencer></S>", 1);
    }
};

// Builds the preset file text compared with the golden, including the XML header that writeTo
// emits.
juce::String presetText (BWManager& m)
{
    juce::XmlElement root (presetTag);
    m.writeState (root, true);
    // These three attributes are forced to 0 before the text is taken, so the golden comparison
    // sees fixed values for them.
    for (auto* tag : { "t0", "t1", "t2" })
        root.setAttribute (tag, 0);
    juce::MemoryOutputStream out;
    root.writeTo (out);
    return out.toString();
}
} // namespace

//==============================================================================
// The whole default model as the host chunk and as a preset file, compared with documents
// checked by hand: element and attribute order, real and bit-set forms, the factory mappings.
TEST_F (StateDocument, DefaultModelMatchesTheGoldens)
{
    const auto chunk = statetest::chunkText (processor);
    const auto preset = presetText (m);

    // With this variable set, both fixtures are overwritten with the current output first, so the
    // two comparisons below then pass by construction.
    if (std::getenv ("TUNEHIVE_WRITE_GOLDENS") != nullptr)
    {
        fixture ("default-state.xml").replaceWithText (chunk);
        // A null line-feed argument writes the text unchanged, keeping the CRLF endings the preset
        // writer produced; the chunk has no line breaks, so the default conversion above has
        // nothing to change.
        fixture ("default-preset.bwp").replaceWithText (preset, false, false, nullptr);
    }

    EXPECT_EQ (chunk, fixture ("default-state.xml").loadFileAsString());
    EXPECT_EQ (preset, fixture ("default-preset.bwp").loadFileAsString());

    // What the goldens were checked for.
    EXPECT_TRUE (chunk.contains ("bpm=\"90.0\"")) << chunk;
    // The duration is held as a float: 0.1f widened to double prints with these digits, the same
    // value the damaged-document test expects back as 0.1f.
    EXPECT_TRUE (chunk.contains ("fluidTransitionDuration=\"0.1000000014901161\""));
    EXPECT_TRUE (chunk.contains ("editorBounds=\"0 0 1024 768\""));
    EXPECT_TRUE (preset.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // containsAnyOf tests each character on its own, so this asserts the chunk has neither a CR
    // nor an LF and is one line.
    EXPECT_FALSE (chunk.containsAnyOf ("\r\n"));
}

TEST_F (StateDocument, WriterForms)
{
    // Preset mode leaves out the current preset; state mode always writes it, even empty.
    EXPECT_FALSE (write (true)->hasAttribute ("loaded-preset"));
    // A fresh processor's current preset is "FINIT"; clearing it must still leave the attribute
    // present, with an empty value.
    EXPECT_EQ (write (false)->getStringAttribute ("loaded-preset"), "FINIT");
    m.presetManager.currentPresetId = {};
    ASSERT_TRUE (write (false)->hasAttribute ("loaded-preset"));
    EXPECT_EQ (write (false)->getStringAttribute ("loaded-preset"), "");

    // Empty lists and progression.
    m.sequencer.robotChordsState.set ({}, BWWriteFlags::notify);
    m.sequencer.noteProgression.set ({}, BWWriteFlags::notify);
    {
        auto root = write (false);
        auto* seq = root->getChildByName ("Sequencer");
        auto* robot = seq->getChildByName ("RobotChordsState");
        EXPECT_EQ (robot->getStringAttribute ("chordsCount"), "0");
        EXPECT_EQ (robot->getNumChildElements(), 0);
        EXPECT_TRUE (seq->hasAttribute ("noteProgression"));
        EXPECT_EQ (seq->getStringAttribute ("noteProgression"), "");
        // With an empty progression, the 12-character triggered-notes bit string is all zeros.
        EXPECT_EQ (seq->getStringAttribute ("notesTriggered"), "000000000000");
    }

    // Bit-set widths of the dice.
    {
        auto root = write (false);
        auto* dice = root->getChildByName ("Dice");
        // Each dice bit set is written as one character per bit, so the string length equals the
        // set's width, e.g. 52 characters for the chord set.
        const std::pair<const char*, int> widths[] = { { "rootsTriggered", 12 },        { "scalesTriggered", 42 },
                                                       { "chordsTriggered", 52 },       { "chordInversionsTriggered", 9 },
                                                       { "arpeggiatorModeTriggered", 6 }, { "arpeggiatorNoteLengthTriggered", 12 } };
        for (auto& [name, width] : widths)
            EXPECT_EQ (dice->getStringAttribute (name).length(), width) << name;
    }

    // Signed octave shifts, unsigned bytes, trimmed reals.
    auto inversions = m.dice.inversions.get();
    // Inversions are written as two numbers per entry, the first member and then the octave: entry
    // 1's octave -1 becomes the fourth number in "1;0;1;-1;...".
    inversions[1].octave = -1;
    m.dice.inversions.set (inversions, BWWriteFlags::notify);
    BWChord chord;
    chord.inversions[0] = { 1, -1 };
    // 200 exceeds a signed byte; it must come out as "200", showing velocities and note are
    // written as unsigned bytes, while untouched velocities keep their default of 100.
    chord.velocities[2] = 200;
    chord.note = 200;
    m.sequencer.humanChordsState.set ({ chord }, BWWriteFlags::notify);
    // Reals are written trimmed but keep one decimal: 120.5 as "120.5", the default tempo as
    // "90.0".
    m.renderer.bpm.set (120.5, BWWriteFlags::notify);
    {
        auto root = write (false);
        EXPECT_EQ (root->getChildByName ("Dice")->getStringAttribute ("inversions"), "1;0;1;-1;1;0;1;0;1;0");
        auto* c = root->getChildByName ("Sequencer")->getChildByName ("HumanChordsState")->getChildElement (0);
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getTagName(), "chord");
        // Every chord element carries exactly 30 attributes, so adding or removing a chord field
        // changes this count.
        EXPECT_EQ (c->getNumAttributes(), 30);
        EXPECT_EQ (c->getStringAttribute ("inversions"), "1;-1;0;0;0;0;0;0;0;0");
        EXPECT_EQ (c->getStringAttribute ("velocities"), "100;100;200;100;100");
        EXPECT_EQ (c->getStringAttribute ("note"), "200");
        EXPECT_EQ (root->getChildByName ("Renderer")->getStringAttribute ("bpm"), "120.5");
    }
}

TEST_F (StateDocument, OpenOutputsAreWrittenBySlotWithTheirDeviceNames)
{
    fakeMidi.addOutput ("Synth A", "id-a");
    fakeMidi.addOutput ("Synth B", "id-b");
    // Outputs can only be opened after this poll has listed the fake devices.
    m.midiManager.timerCallback(); // the poll finds them
    // The first argument is the slot, written back as Type, and the second is the device's index:
    // slot 1 gets Synth A, slot 3 gets Synth B, and they are written in slot order.
    m.midiManager.openOutput (1, 0);
    m.midiManager.openOutput (3, 1);

    auto root = write (false);
    auto* outputs = root->getChildByName ("MidiManager")->getChildByName ("Outputs");
    ASSERT_EQ (outputs->getNumChildElements(), 2);
    EXPECT_EQ (outputs->getChildElement (0)->getStringAttribute ("Type"), "1");
    EXPECT_EQ (outputs->getChildElement (0)->getStringAttribute ("DeviceName"), "Synth A");
    EXPECT_EQ (outputs->getChildElement (1)->getStringAttribute ("Type"), "3");
    EXPECT_EQ (outputs->getChildElement (1)->getStringAttribute ("DeviceName"), "Synth B");
}

//==============================================================================
TEST_F (StateDocument, PresetDocumentsLeaveWindowTempoAndCurrentPresetAlone)
{
    // Every value set here differs from what the preset document below would give, so the
    // expectations show each one was either reset or left alone.
    m.collapsed.set (true, BWWriteFlags::notify);
    m.renderer.fluidTransitionBendRange.set (12, BWWriteFlags::notify);
    m.renderer.syncToHost.set (false, BWWriteFlags::notify);
    m.renderer.bpm.set (133.0, BWWriteFlags::notify);

    // A factory-like preset: no bend range, a window and a tempo of its own.
    read ("<P collapsed=\"0\" editorBounds=\"1 2 3 4\" loaded-preset=\"FINIT\"><Renderer syncToHost=\"1\" bpm=\"60.0\"/></P>", 0, true);

    // The preset has no bend range, so it takes its reading default of 48, while window state,
    // host sync and tempo keep the values set above despite the preset's own.
    EXPECT_EQ (m.renderer.fluidTransitionBendRange.get(), 48);
    EXPECT_TRUE (m.collapsed.get());
    EXPECT_EQ (m.editorBounds.get(), juce::Rectangle<int> (0, 0, 1024, 768));
    EXPECT_FALSE (m.renderer.syncToHost.get());
    EXPECT_EQ (m.renderer.bpm.get(), 133.0);
}

TEST_F (StateDocument, TempoIsTakenOnlyWithoutHostSync)
{
    struct Case
    {
        const char* renderer;
        bool sync;
        double bpm;
    };
    // Each case gives a Renderer's attributes with the expected sync flag and tempo: under host
    // sync the tempo stays 133; without it, a missing, negative, NaN or zero tempo reads as the
    // default 90.
    const Case cases[] = {
        { "syncToHost=\"1\" bpm=\"60.0\"", true, 133.0 },
        { "syncToHost=\"0\" bpm=\"60.0\"", false, 60.0 },
        { "syncToHost=\"0\"", false, 90.0 },
        { "syncToHost=\"0\" bpm=\"-1\"", false, 90.0 },
        { "syncToHost=\"0\" bpm=\"nan\"", false, 90.0 },
        { "syncToHost=\"0\" bpm=\"0\"", false, 90.0 },
    };

    for (const auto& c : cases)
    {
        // Resetting to 133 each time keeps a left-alone tempo distinguishable from the reading
        // default of 90.
        m.renderer.bpm.set (133.0, BWWriteFlags::notify);
        read (juce::String ("<S><Renderer ") + c.renderer + "/></S>");
        EXPECT_EQ (m.renderer.syncToHost.get(), c.sync) << c.renderer;
        EXPECT_EQ (m.renderer.bpm.get(), c.bpm) << c.renderer;
    }
}

TEST_F (StateDocument, RhythmicPresetMustNameAnExistingPreset)
{
    BWRhythmicPreset user;
    user.name = "mine";
    // Two user presets fix the range of valid indices for the cases below.
    m.rhythmicPresetsManager.userPresets.set ({ user, user }, BWWriteFlags::silent);

    // With two user presets, 19 is accepted and 20 is not. Text out of range leaves the previous
    // value, so "20" keeps 5 from the first case and "-1" keeps 19 from the third. "x" reads as 0,
    // which is in range.
    const std::pair<const char*, int> cases[] = { { "5", 5 }, { "20", 5 }, { "19", 19 }, { "-1", 19 }, { "x", 0 } };

    for (auto& [text, expected] : cases)
    {
        readSequencer (juce::String ("rhythmicPreset=\"") + text + "\"");
        EXPECT_EQ (m.sequencer.rhythmicPreset.get(), expected) << text;
    }
}

TEST_F (StateDocument, SequencerAttributeParsing)
{
    // The two booleans parse "true" differently: infinityEnabled reads false and linear reads
    // true. "101" fills the low bits as the std::bitset string form does, and 16 steps without a
    // range give the active range 0 to 15.
    readSequencer ("infinityEnabled=\"true\" linear=\"true\" notesTriggered=\"101\" steps=\"16\"");
    EXPECT_FALSE (m.sequencer.infinityEnabled.get());
    EXPECT_TRUE (m.sequencer.linear.get());
    EXPECT_EQ (m.sequencer.noteProgression.get().notes, std::bitset<12> ("101"));
    EXPECT_EQ (m.sequencer.activeRange.get(), juce::Range<int> (0, 15));

    // Only the first 12 characters of the 13-character string are taken, and a maximum below the
    // minimum collapses the range to the minimum, 8.
    readSequencer ("notesTriggered=\"1000000000011\" activeRangeMin=\"8\" activeRangeMax=\"4\"");
    EXPECT_EQ (m.sequencer.noteProgression.get().notes, std::bitset<12> ("100000000001"));
    EXPECT_EQ (m.sequencer.activeRange.get(), juce::Range<int> (8, 8));

    readSequencer ("notesTriggered=\"10201\"");
    EXPECT_EQ (m.sequencer.noteProgression.get().notes, std::bitset<12>()) << "a foreign character empties the set";

    // Missing attributes take the reading defaults, not the construction defaults.
    readSequencer ("");
    // Each of these is the value a Sequencer element without the attribute reads as, with the
    // range following from the 32 steps.
    EXPECT_EQ (m.sequencer.noteLength.get(), BWNoteLength::quarter);
    EXPECT_EQ (m.sequencer.steps.get(), 32);
    EXPECT_EQ (m.sequencer.activeRange.get(), juce::Range<int> (0, 31));
    EXPECT_EQ (m.sequencer.notePreset.get(), -1);
    EXPECT_EQ (m.sequencer.infinityCycles.get(), 4);
}

TEST_F (StateDocument, ChordListsAreReplacedOnlyWhenTheirElementIsThere)
{
    BWChord chord;
    chord.firstStep = 3;
    m.sequencer.robotChordsState.set ({ chord, chord }, BWWriteFlags::notify);
    m.sequencer.humanChordsState.set ({ chord }, BWWriteFlags::notify);

    // An explicit count of zero empties the robot list, while the absent human list element leaves
    // that list untouched.
    readSequencer ("", "<RobotChordsState chordsCount=\"0\"/>");
    EXPECT_TRUE (m.sequencer.robotChordsState.get().empty());
    EXPECT_EQ (m.sequencer.humanChordsState.get().size(), 1u) << "a missing list element keeps the list";

    // Children are read whatever their tag; missing attributes take the chord's reading
    // defaults; places without a child keep the new-chord record.
    readSequencer ("", "<robotchordsstate chordsCount=\"3\"><x/><chord note=\"60\" root=\"2\"/></robotchordsstate>");
    const auto list = m.sequencer.robotChordsState.get();
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].note, 72);
    EXPECT_EQ (list[0].steps, 1);
    EXPECT_EQ (list[0].velocities[0], 0);
    EXPECT_EQ ((int) list[0].arpeggiatorNoteLength, 7);
    EXPECT_EQ (list[1].firstStep, 1) << "the index when no first step is given";
    EXPECT_EQ (list[1].note, 60);
    EXPECT_EQ (list[1].root, 2);
    EXPECT_EQ (list[2].velocities[0], 100);
    EXPECT_EQ ((int) list[2].arpeggiatorNoteLength, 5);
}

//==============================================================================
TEST_F (StateDocument, LoadModesReadOnlyTheirParts)
{
    // A separate processor randomised with a fixed seed supplies a full state document whose every
    // part differs from this model's.
    BWProcessor other;
    juce::Random random (7);
    statetest::randomiseModel (other.manager, random);
    juce::XmlElement document ("S");
    other.manager.writeState (document, false);

    const char* parts[] = { "Renderer", "Dice", "MidiManager", "Sequencer/PadsState", "Sequencer/RobotChordsState" };

    auto snapshot = [&]
    {
        std::map<juce::String, juce::String> s;
        for (auto* p : parts)
            s[p] = section (p);
        // The root's opening tag alone, up to the first '>', so root attributes are compared
        // without the children already covered by the sections.
        s["root"] = write (false)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).upToFirstOccurrenceOf (">", false, false);
        return s;
    };

    auto before = snapshot();

    // Modes 3 and -1 must change none of the sections or root attributes.
    for (int mode : { 3, -1 })
    {
        m.readState (&document, mode, false);
        EXPECT_EQ (snapshot(), before) << mode;
    }

    // Mode 2 reads only the pads: PadsState changes and everything else stays as before.
    m.readState (&document, 2, false);
    auto after = snapshot();
    EXPECT_NE (after["Sequencer/PadsState"], before["Sequencer/PadsState"]);
    for (auto* p : { "Renderer", "Dice", "MidiManager", "Sequencer/RobotChordsState", "root" })
        EXPECT_EQ (after[p], before[p]) << "mode 2 changed " << p;

    // Kept from after mode 2 so mode 1 can be shown to leave the pads alone while it replaces the
    // robot chords.
    const auto pads = after["Sequencer/PadsState"];
    m.readState (&document, 1, false);
    after = snapshot();
    EXPECT_NE (after["Sequencer/RobotChordsState"], before["Sequencer/RobotChordsState"]);
    EXPECT_EQ (after["Sequencer/PadsState"], pads);
    for (auto* p : { "Renderer", "Dice", "MidiManager", "root" })
        EXPECT_EQ (after[p], before[p]) << "mode 1 changed " << p;
}

//==============================================================================
TEST_F (StateDocument, MidiSettingsThroughTheDeviceList)
{
    fakeMidi.addOutput ("Synth A", "id-a");
    fakeMidi.addOutput ("Synth B", "id-b");
    m.midiManager.timerCallback();
    auto& mm = m.midiManager;

    // Slots 0 and 2 name the same device, slot 1 names a device that is not present, and Type 7
    // names a slot beyond the four that exist.
    read ("<S><MidiManager><Outputs><Output Type=\"0\" DeviceName=\"Synth A\"/><Output Type=\"2\" DeviceName=\"Synth A\"/>"
          "<Output Type=\"1\" DeviceName=\"Gone\"/><Output Type=\"7\" DeviceName=\"Synth B\"/></Outputs></MidiManager></S>");
    EXPECT_EQ (mm.getOutputDeviceInfo (0).name, "Synth A");
    EXPECT_EQ (mm.getOutputDeviceInfo (2).name, "Synth A");
    // Both slots hold the same output object, and the device has a single connection.
    EXPECT_EQ (mm.outputs[0], mm.outputs[2]) << "one device named twice is one shared output";
    EXPECT_EQ (fakeMidi.midi->connectionsTo ("id-a"), 1);
    EXPECT_EQ (mm.outputs[1], nullptr) << "an absent device leaves its slot empty";
    EXPECT_EQ (mm.outputs[3], nullptr);
    EXPECT_EQ (fakeMidi.midi->connectionsTo ("id-b"), 0) << "slot 7 does not exist";

    // A factory-like preset: no outputs, channel 0, voice channels 1, factory mappings.
    mm.setInputChannel (5);
    mm.setVoiceChannel (2, 9);
    mm.setMapping (0, { 1, BWMidiManager::kindNote, 60 });
    // A fresh processor's preset document carries the factory MIDI settings, and reading it with
    // the preset flag must undo every change made above.
    BWProcessor fresh;
    juce::XmlElement factory (presetTag);
    fresh.manager.writeState (factory, true);
    m.readState (&factory, 0, true);

    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ (mm.outputs[(size_t) slot], nullptr);
    EXPECT_EQ (fakeMidi.midi->connectionsTo ("id-a"), 0);
    EXPECT_EQ (mm.getInputChannel(), 0);
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ (mm.getVoiceChannel (v), 1);
    // Factory mappings send controller 14 + row to target row and leave note 60 unmapped.
    for (int row = 0; row < BWMidiManager::numTargets; ++row)
        EXPECT_EQ (mm.getControllerTarget (14 + row), row);
    EXPECT_EQ (mm.getNoteTarget (60), BWMidiManager::noTarget);
}

namespace
{
// Counts each listener callback by name and records whether any call arrived off the message
// thread.
struct RecordingListener : BWMidiManager::Listener
{
    std::map<std::string, int> calls;
    bool offMessageThread = false;

    void note (const char* what)
    {
        ++calls[what];
        // The |= keeps the flag set once any single call has come from another thread.
        offMessageThread |= ! juce::MessageManager::existsAndIsCurrentThread();
    }

    void inputsChanged() override { note ("inputs"); }
    void outputsChanged() override { note ("outputs"); }
    void mappingsChanged() override { note ("mappings"); }
    void voiceChannelsChanged() override { note ("channels"); }
};

// Rows with cc 0 map notes and cc 1 map controllers. Note 60 goes to target 3. Trigger 255 is
// stored but not learned. Target 42 does not exist. Targets 5 and 6 both claim controller 20.
// Trigger 300 is impossible. Voice 1's channel 99 is out of range, and voice 9 does not exist.
const char* mappingDocument = "<S><MidiManager><Inputs channel=\"3\"/><Outputs/><Mappings>"
                              "<Mapping cid=\"3\" mapped=\"1\" cc=\"0\" trigger=\"60\"/>"
                              "<Mapping cid=\"4\" mapped=\"1\" cc=\"0\" trigger=\"255\"/>"
                              "<Mapping cid=\"42\" mapped=\"1\" cc=\"1\" trigger=\"70\"/>"
                              "<Mapping cid=\"5\" mapped=\"1\" cc=\"1\" trigger=\"20\"/>"
                              "<Mapping cid=\"6\" mapped=\"1\" cc=\"1\" trigger=\"20\"/>"
                              "<Mapping cid=\"7\" mapped=\"1\" cc=\"1\" trigger=\"300\"/>"
                              "</Mappings><Channels><Channel Voice=\"1\" Channel=\"99\"/><Channel Voice=\"2\" Channel=\"4\"/>"
                              "<Channel Voice=\"9\" Channel=\"4\"/></Channels></MidiManager></S>";
} // namespace

TEST_F (StateDocument, MappingsKeepOneTargetPerControllerOrNote)
{
    auto& mm = m.midiManager;
    RecordingListener listener;
    mm.listeners.add (&listener);

    // From a host thread: nothing reaches the listeners there.
    std::thread host ([&] { read (mappingDocument); });
    host.join();
    EXPECT_TRUE (listener.calls.empty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    mm.listeners.remove (&listener);

    const std::map<std::string, int> once { { "inputs", 1 }, { "outputs", 1 }, { "mappings", 1 }, { "channels", 1 } };
    // Several changes of each kind must reach each listener as one call, all on the message
    // thread.
    EXPECT_EQ (listener.calls, once);
    EXPECT_FALSE (listener.offMessageThread);

    EXPECT_EQ (mm.getNoteTarget (60), 3);
    EXPECT_EQ (mm.getMapping (4).number, 255);
    EXPECT_EQ (mm.getMapping (4).enabled, 0) << "a row with no number is not learned";
    EXPECT_EQ (mm.getControllerTarget (70), BWMidiManager::noTarget) << "target 42 does not exist";
    EXPECT_EQ (mm.getControllerTarget (20), 6) << "the later row wins";
    EXPECT_EQ (mm.getMapping (5).enabled, 0) << "the earlier row is disabled";
    EXPECT_EQ (mm.getMapping (7).enabled, 0) << "an impossible number is not taken";
    EXPECT_EQ (mm.getInputChannel(), 3);
    EXPECT_EQ (mm.getVoiceChannel (1), 1) << "channel 99 reads as the default";
    EXPECT_EQ (mm.getVoiceChannel (2), 4);
    // An empty string from the helper means no value in the model lies outside its domain.
    EXPECT_EQ (statetest::domainViolations (m), "");
}

//==============================================================================
// Damaged and hostile documents: every value ends inside its domain, every list within
// capacity, and the next blocks render (under the sanitizers: without a report).
TEST_F (StateDocument, DamagedDocumentsLeaveOnlyValuesInTheirDomains)
{
    // 70 chords, more than the 64-entry robot list holds, with notes 0 to 69 so the kept entries
    // can be identified.
    juce::String many;
    for (int i = 0; i < 70; ++i)
        many << "<chord note=\"" << i << "\"/>";
    // 40 pitch classes cycling 0 to 11, more than the 32 entries the progression keeps.
    juce::String progression;
    for (int i = 0; i < 40; ++i)
        progression << (i > 0 ? ";" : "") << i % 12;

    const char* cases[] = {
        "<S><Sequencer><RobotChordsState chordsCount=\"1000\">@</RobotChordsState><PadsState chordsCount=\"1000\">@</PadsState></Sequencer></S>",
        "<S><Sequencer><HumanChordsState chordsCount=\"-5\"><chord/></HumanChordsState></Sequencer></S>",
        "<S><Sequencer><RobotChordsState chordsCount=\"20\"><chord/></RobotChordsState></Sequencer></S>",
        "<S><Sequencer noteProgression=\"#\" steps=\"10x1\" noteLength=\"40\" activeRangeMin=\"0\" activeRangeMax=\"200\""
        " chordsCount=\"0\" infinityCycles=\"-3\" globalOctave=\"9\"/></S>",
        "<S><Sequencer steps=\"1000\" activeRangeMin=\"-4\"/></S>",
        "<S><Sequencer><PadsState chordsCount=\"2\"><chord firstStep=\"40\" scale=\"99\" chord=\"200\" root=\"12\""
        " chordInversion=\"9\" arpeggiatorMode=\"6\" arpeggiatorNoteLength=\"12\" mode=\"3\" syncTimings=\"0;1;13;0;0\""
        " note=\"128\"/><chord scale=\"-1\" syncTimings=\"268;0;0;0;0\"/></PadsState></Sequencer></S>",
        "<S><Renderer fluidTransitionBendRange=\"0\" fluidTransitionDuration=\"nan\" syncToHost=\"0\" bpm=\"-1\"/></S>",
        "<S><Renderer fluidTransitionDuration=\"-2\" syncToHost=\"false\" bpm=\"inf\"/></S>",
        "<S><Dice root=\"12\" scale=\"99\" chord=\"52\" chordInversion=\"-1\" arpeggiatorMode=\"7\" arpeggiatorNoteLength=\"40\""
        " chordMode=\"3\" syncTimings=\"13;0;0;0;0\" syncTimingRangeMin=\"5\" syncTimingRangeMax=\"40\""
        " velocityRangeMin=\"90\" velocityRangeMax=\"10\" timingRangeMin=\"10x1\" rootsTriggered=\"2\"/></S>",
        "<S><MidiManager><Inputs channel=\"99\"/><Outputs><Output Type=\"7\" DeviceName=\"x\"/></Outputs>"
        "<Channels><Channel Voice=\"0\" Channel=\"99\"/></Channels></MidiManager></S>",
    };

    for (const auto* raw : cases)
    {
        // "@" and "#" are placeholders for the oversized chord list and progression built above.
        auto text = juce::String (raw).replace ("@", many).replace ("#", progression);
        read (text);
        EXPECT_EQ (statetest::domainViolations (m), "") << raw;
        // Whatever the counts say, the robot list holds at most 64 chords and the pads at most 16.
        EXPECT_LE (m.sequencer.robotChordsState.get().size(), 64u);
        EXPECT_LE (m.sequencer.padsState.get().size(), 16u);
        // Each damaged case must still leave a model that renders a block with the helper's count
        // at zero.
        EXPECT_EQ (statetest::renderOneBlock (processor), 0u) << raw;
    }

    // The cases above in numbers.
    read ("<S><Sequencer><RobotChordsState chordsCount=\"1000\">" + many + "</RobotChordsState><PadsState chordsCount=\"-5\"/></Sequencer></S>");
    EXPECT_EQ (m.sequencer.robotChordsState.get().size(), 64u);
    EXPECT_EQ (m.sequencer.robotChordsState.get()[63].note, 63);
    EXPECT_TRUE (m.sequencer.padsState.get().empty());
    // 40 entries keep the first 32, the last being 31 % 12 = 7. "10x1" reads as 10 steps. Note
    // length 40 is invalid and becomes quarter. A maximum of 200 is bounded by the ten steps to a
    // range of 0 to 9.
    readSequencer ("noteProgression=\"" + progression + "\" steps=\"10x1\" noteLength=\"40\" activeRangeMax=\"200\"");
    EXPECT_EQ (m.sequencer.noteProgression.get().progression.size(), 32u);
    EXPECT_EQ (m.sequencer.noteProgression.get().progression.back(), 31 % 12);
    EXPECT_EQ (m.sequencer.steps.get(), 10) << "atoi stops at the first other character";
    EXPECT_EQ (m.sequencer.noteLength.get(), BWNoteLength::quarter);
    EXPECT_EQ (m.sequencer.activeRange.get(), juce::Range<int> (0, 9));
    // A zero bend range and a NaN duration both fall back to their reading defaults, 48 and 0.1f.
    read ("<S><Renderer fluidTransitionBendRange=\"0\" fluidTransitionDuration=\"nan\"/></S>");
    EXPECT_EQ (m.renderer.fluidTransitionBendRange.get(), 48);
    EXPECT_FLOAT_EQ (m.renderer.fluidTransitionDuration.get(), 0.1f);
}

// Values the model holds only within a domain: text outside it takes the reading default
// (a range or a five-voice list as a whole), and the model then saves the same at once and
// after a played note has carried the dice through a chord and the message thread has run.
TEST_F (StateDocument, ValuesOutsideTheirDomainsTakeTheReadingDefault)
{
    struct Case
    {
        const char* element;
        const char* attribute;
        const char* text;
        const char* expected;
    };

    // Each case gives an element path, an attribute, the text read and the text expected back. A
    // value outside its domain resets the field, or the whole five-voice or inversion list, to its
    // default: "129" in one velocity zeroes all five, and a velocity range maximum of 129 reads as
    // 100.
    const Case cases[] = {
        { "Dice", "arpeggiatorSwing", "127", "127" },
        { "Dice", "arpeggiatorSwing", "128", "0" },
        { "Dice", "arpeggiatorSwing", "99999999999", "0" },
        { "Dice", "arpeggiatorSwing", "-1", "0" },
        { "Dice", "velocities", "128;0;127;1;64", "128;0;127;1;64" },
        { "Dice", "velocities", "100;100;100;100;129", "0;0;0;0;0" },
        { "Dice", "velocities", "-1;100;100;100;100", "0;0;0;0;0" },
        { "Dice", "timings", "0;0;0;0;256", "0;0;0;0;0" },
        { "Dice", "timings", "-2147483649;0;0;0;0", "0;0;0;0;0" },
        { "Dice", "velocityRangeMin", "122", "122" },
        { "Dice", "velocityRangeMin", "123", "0" },
        { "Dice", "velocityRangeMax", "128", "128" },
        { "Dice", "velocityRangeMax", "129", "100" },
        { "Dice", "timingRangeMin", "-2147483648", "0" },
        { "Dice", "timingRangeMax", "99999999999", "0" },
        { "Dice", "inversions", "1;1;0;-1;1;0;1;0;1;0", "1;1;0;-1;1;0;1;0;1;0" },
        { "Dice", "inversions", "1;2;1;0;1;0;1;0;1;0", "1;0;1;0;1;0;1;0;1;0" },
        { "Dice", "inversions", "1;0;1;0;1;0;1;0;1;-2147483648", "1;0;1;0;1;0;1;0;1;0" },
        { "Sequencer", "noteProgression", "0;11;5;0", "0;11;5;0" },
        { "Sequencer", "noteProgression", "0;12;5", "" },
        { "Sequencer", "noteProgression", "-1;5", "" },
        { "Sequencer", "noteProgression", "2147483647", "" },
        { "Sequencer/PadsState/chord", "velocities", "128;0;127;1;64", "128;0;127;1;64" },
        { "Sequencer/PadsState/chord", "velocities", "300;100;100;100;100", "0;0;0;0;0" },
        { "Sequencer/PadsState/chord", "timings", "0;0;0;0;-1", "0;0;0;0;0" },
        { "Sequencer/PadsState/chord", "arpeggiatorSwing", "200", "0" },
        { "Sequencer/PadsState/chord", "inversions", "1;-1;1;1;1;0;1;0;1;0", "1;-1;1;1;1;0;1;0;1;0" },
        { "Sequencer/PadsState/chord", "inversions", "1;0;1;0;1;0;1;0;1;255", "1;0;1;0;1;0;1;0;1;0" },
    };

    for (const auto& c : cases)
    {
        const auto where = juce::String (c.element) + " " + c.attribute + "=\"" + c.text + "\"";
        const auto path = juce::StringArray::fromTokens (c.element, "/", "");
        juce::XmlElement document ("S");
        auto* element = &document;
        // Builds the nested elements along the path; the element holding a chord gets chordsCount
        // 1 so the list has one entry to read.
        for (const auto& tag : path)
        {
            if (tag == "chord")
                element->setAttribute ("chordsCount", 1);
            element = element->createNewChildElement (tag);
        }
        element->setAttribute (c.attribute, c.text);
        m.readState (&document, 0, false);

        auto written = write (false);
        const juce::XmlElement* back = written.get();
        // Follows the same path in the written document, taking the first child of each tag.
        for (const auto& tag : path)
            back = back->getChildByName (tag);
        ASSERT_NE (back, nullptr) << where;
        EXPECT_EQ (back->getStringAttribute (c.attribute), juce::String (c.expected)) << where;

        // Taken right after the read, then compared again after rendering a block and running the
        // message loop for 80 ms, so neither may move the state.
        const auto once = statetest::chunkText (processor);
        EXPECT_EQ (statetest::renderOneBlock (processor), 0u) << where;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
        EXPECT_EQ (statetest::chunkText (processor), once) << where;

        // Generation adds the entries to a note: with none left, every chord takes a random
        // pitch class of the (empty, so full) note set.
        if (juce::String (c.expected).isEmpty())
        {
            m.dice.applyRhythmicPreset (false);
            for (const auto& chord : m.sequencer.robotChordsState.get())
                EXPECT_TRUE (chord.note >= 60 && chord.note <= 71) << where << ": note " << (int) chord.note;
        }
    }
}

TEST_F (StateDocument, HostileChunksAreRefusedWholeAndChangeNothing)
{
    // The saved bytes before both hostile attempts, and a valid document that differs from the
    // model only in padsVisible.
    const auto before = statetest::saveChunk (processor);
    auto valid = statetest::chunkText (processor).replace ("padsVisible=\"0\"", "padsVisible=\"1\"");

    // The valid document behind a DOCTYPE whose entity b expands to four copies of a, placed where
    // the preset id was.
    const juce::String entity = "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                + valid.fromFirstOccurrenceOf ("?>", false, false).replace ("FINIT", "&b;");
    // The valid document with a Pad element of a 2 MiB attribute inserted before the Renderer.
    auto big = valid.replace ("<Renderer", "<Pad x=\"" + juce::String::repeatedString ("y", 2 * 1024 * 1024) + "\"/><Renderer");

    for (const auto& text : { entity, big })
    {
        const auto chunk = statetest::frame (text);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        // Each hostile chunk must be refused whole: the saved bytes stay equal to before, so
        // padsVisible did not change either.
        EXPECT_EQ (statetest::saveChunk (processor), before) << text.substring (0, 120);
    }

    // The same document without the hostile parts is taken.
    const auto chunk = statetest::frame (valid);
    // The same framing and content without the hostile parts is read, which shows the refusals
    // above came from those parts.
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (m.padsVisible.get());
}

//==============================================================================
// A thousand random models, a hundred to a test so that the shards spread them.
class StateDocumentRandomModels : public StateDocument, public ::testing::WithParamInterface<int>
{
};

TEST_P (StateDocumentRandomModels, ReadBackEqualFieldByFieldAndWriteTheSameText)
{
    // Parameters 0 to 9 give the seed blocks 1–100, 101–200 and so on up to 901–1000.
    const int firstSeed = GetParam() * 100 + 1;
    for (int seed = firstSeed; seed < firstSeed + 100; ++seed)
    {
        juce::Random random (seed);
        statetest::randomiseModel (m, random);

        juce::XmlElement first ("S");
        m.writeState (first, false);
        const auto text = first.toString();

        BWProcessor fresh;
        // A fresh processor reads the document, and its model must match field by field before its
        // own writing is compared.
        fresh.manager.readState (&first, 0, false);
        // Field by field: a value the writer leaves out and the reader skips would still give
        // the same text twice, from the fresh model's defaults.
        const auto differences = statetest::FieldComparison (m, fresh.manager).differences;
        ASSERT_EQ (differences, "") << "seed " << seed << ", written / read back";
        juce::XmlElement second ("S");
        fresh.manager.writeState (second, false);
        ASSERT_EQ (second.toString(), text) << "seed " << seed;

        // The same through the host's chunk calls, every tenth model.
        if (seed % 10 == 0)
        {
            BWProcessor host;
            // This chunk comes from the fixture's processor, whose manager m holds the current
            // random model.
            const auto chunk = statetest::saveChunk (processor);
            host.setStateInformation (chunk.data(), (int) chunk.size());
            ASSERT_EQ (statetest::saveChunk (host), chunk) << "seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Seeds, StateDocumentRandomModels, ::testing::Range (0, 10));

TEST_F (StateDocument, SavingIsStableAndRestoringOwnChunksGivesThemBack)
{
    fakeMidi.addOutput ("Synth A", "id-a");
    m.midiManager.timerCallback();
    juce::Random random (99);
    statetest::randomiseModel (m, random);
    m.midiManager.openOutput (2, 0);

    // Two saves in a row must give identical bytes, including the output opened on slot 2.
    const auto chunk = statetest::saveChunk (processor);
    EXPECT_EQ (statetest::saveChunk (processor), chunk);

    BWProcessor other;
    other.setStateInformation (chunk.data(), (int) chunk.size());
    // Restoring the chunk into another processor and saving again must give back the same bytes.
    EXPECT_EQ (statetest::saveChunk (other), chunk);
}

//==============================================================================
TEST_F (StateDocument, CurrentPresetIsRestoredOnlyWhenItStillOpens)
{
    auto& presets = m.presetManager;
    std::vector<juce::String> changed;
    std::vector<int> slots;
    BWListener listener;
    listener.bind (presets.currentPresetChanged, [&] (const juce::String& id) { changed.push_back (id); });
    listener.bind (presets.currentFastSlotChanged, [&] (std::int8_t slot) { slots.push_back (slot); });

    // A preset id that does not open leaves the current preset at "FINIT" and emits no change.
    read ("<S loaded-preset=\"UDeleted\"/>");
    EXPECT_EQ (presets.currentPresetId, "FINIT");
    EXPECT_TRUE (changed.empty());

    // Fast slot 4 holds the preset and the tags are non-zero, so the read below shows both the
    // slot signal and the reset of the tags.
    presets.fastSlots[4] = "FINIT";
    presets.currentTags = { 1, 2, 3 };
    read ("<S loaded-preset=\"FINIT\"/>");
    EXPECT_EQ (presets.currentPresetId, "FINIT");
    EXPECT_EQ (changed, std::vector<juce::String> { "FINIT" }) << "emitted even when nothing changed";
    EXPECT_EQ (slots, std::vector<int> { 4 });
    EXPECT_EQ (presets.currentTags, (std::array<std::uint8_t, 3> {})) << "the INIT preset's tags";

    // From a preset document, the current preset is the library's business.
    read ("<S loaded-preset=\"FINIT\"/>", 0, true);
    EXPECT_EQ (changed.size(), 1u);
}

TEST_F (StateDocument, ChunkRestoredOffTheMessageThreadNotifiesThere)
{
    bool onMessageThread = true;
    int calls = 0;
    BWListener listener;
    // Binding with TriggerNotification::no keeps the bind itself from calling the handler, so
    // calls counts only notifications from the restore.
    listener.bind (m.padsVisible, [&] (bool)
                   {
                       ++calls;
                       onMessageThread &= juce::MessageManager::existsAndIsCurrentThread();
                   },
                   TriggerNotification::no);

    const auto chunk = statetest::frame (statetest::chunkText (processor).replace ("padsVisible=\"0\"", "padsVisible=\"1\""));
    bool flagAfter = true;

    std::thread host ([&] {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        // Read on the host thread after the restore, to show the deferral flag is back to its
        // earlier value there.
        flagAfter = notificationsDeferred;
    });
    host.join();

    EXPECT_FALSE (flagAfter) << "the host thread's flag is as it was";
    EXPECT_EQ (calls, 0);
    // The deferred notification arrives only through the value's own timer callback, run here on
    // the message thread.
    m.padsVisible.timerCallback();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_TRUE (m.padsVisible.get());
}

TEST_F (StateDocument, ChunkFramesTheHostMayHandUs)
{
    const auto text = statetest::chunkText (processor).replace ("padsVisible=\"0\"", "padsVisible=\"1\"");

    // The root tag in other letter case.
    auto lower = statetest::frame (text.replace ("BrindlewickChords_state", "brindlewickchords_STATE"));
    processor.setStateInformation (lower.getData(), (int) lower.getSize());
    EXPECT_TRUE (m.padsVisible.get());

    // A length field beyond the data: the bytes present are read.
    m.padsVisible.set (false, BWWriteFlags::notify);
    auto longer = statetest::frame (text);
    // Bytes 4 to 7 of the frame hold the length; this writes a length far beyond the data, and one
    // byte less is passed, yet the bytes present are still read.
    const juce::uint32 huge = 0x7fffff00;
    longer.copyFrom (&huge, 4, 4);
    processor.setStateInformation (longer.getData(), (int) longer.getSize() - 1);
    EXPECT_TRUE (m.padsVisible.get());
}

TEST (StateText, FixedArraysAndBitSets)
{
    // Fixed-size voice arrays are written as semicolon-separated values, booleans as 1 and 0.
    EXPECT_EQ (writeBoolArray (BWVoiceFlags { true, false, true, false, false }), "1;0;1;0;0");
    EXPECT_EQ (writeIntArray (BWVoiceInts { -1, 0, 128, 3, 4 }), "-1;0;128;3;4");
    // Four entries for a five-voice array read as all zeros, while an empty field inside a full
    // list reads as 0.
    EXPECT_EQ (readIntArray ("1;2;3;4"), BWVoiceInts {});
    EXPECT_EQ (readIntArray ("1;2;;4;5"), (BWVoiceInts { 1, 2, 0, 4, 5 }));
    // Byte values wrap modulo 256: 256 becomes 0, 257 becomes 1 and -1 becomes 255. Any non-zero
    // number reads as true.
    EXPECT_EQ (readByteArray ("256;257;-1;0;1"), (std::array<std::uint8_t, 5> { 0, 1, 255, 0, 1 }));
    EXPECT_EQ (readBoolArray ("0;2;0;0;0"), (BWVoiceFlags { false, true, false, false, false }));
    EXPECT_EQ (readBitSet<12> (""), std::bitset<12>());
    // A bit set survives a write and read at a width other than 12.
    EXPECT_EQ (readBitSet<9> (writeBitSet (std::bitset<9> (0x155))), std::bitset<9> (0x155));
}
} // namespace state_document_test
