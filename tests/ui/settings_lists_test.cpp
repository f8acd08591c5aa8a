/*
 * Tests for the settings panel's two MIDI lists, run over a real model whose MIDI devices come
 * from a fake that the tests can add to, remove from, make fail and slow down. The fixture creates
 * the fake before the model and then builds a BWSettingsPanel at 404 by 690. Edits go through the
 * rows' combos and switches with synchronous notification, or straight into comboBoxChanged with a
 * stray combo whose component ID names the control and row. After each edit the tests read the
 * manager back, both its per-row mappings and its reverse controller and note tables, and compare
 * what every row shows. Device lists are refreshed by calling the manager's timerCallback
 * directly. Two tests add a second thread to check that choosing a device does not hold the audio
 * callback lock, and that look-ups made during edits always find a row.
 */
#include "UiHarness.h"
#include "kit_combo_probes.h"

#include "FakeMidi.h"
#include "engine/BWMidiLearnEdits.h"
#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/panels/BWSettingsPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace settings_lists_test
{

// The settings panel's two MIDI lists over a real model whose MIDI devices are a fake: the
// mapping rows and their edits, the output rows and their devices, the panel's layout and the
// looks of the lists' combos and switches.

namespace
{
using Mapping = BWMidiManager::Mapping;
using Item = BWSettingsPanel::MidiMappingsListItem;
using OutputItem = BWSettingsPanel::MidiOutputsListItem;
// The kind bytes stored in a Mapping. Rows show "CC" plus the number for the first kind and a note
// name for the second.
constexpr std::uint8_t cc = BWMidiManager::kindController;
constexpr std::uint8_t note = BWMidiManager::kindNote;

// Counts each listener callback, so a test can check how many notifications of each kind an edit
// sends.
struct CountingListener : BWMidiManager::Listener
{
    int mappings = 0, voices = 0, outputs = 0;
    void mappingsChanged() override { ++mappings; }
    void voiceChannelsChanged() override { ++voices; }
    void outputsChanged() override { ++outputs; }
};

juce::String shown (juce::ComboBox& box)
{
    const int i = box.getSelectedItemIndex();
    return i >= 0 ? box.getItemText (i) : juce::String ("<none>");
}

class SettingsLists : public ::testing::Test
{
protected:
    testsupport::ScopedFakeMidi fake; // before the model, whose processor opens the devices
    uitest::ModelFixture model;
    // Bound to the model's manager, so it must stay declared after `model`.
    BWMidiManager& midi = model.manager().midiManager;
    std::unique_ptr<BWSettingsPanel> panel;

    void SetUp() override { makePanel (404, 690); }

    void makePanel (int w, int h)
    {
        panel = std::make_unique<BWSettingsPanel> (model.manager());
        panel->setSize (w, h);
    }

    // The row component the list shows for `row`, scrolled into view.
    Item& row (int r)
    {
        // The list only holds components for rows on screen, so the row is scrolled into view
        // before its component is looked up.
        panel->mappingsList->scrollToEnsureRowIsOnscreen (r);
        auto* item = dynamic_cast<Item*> (panel->mappingsList->getComponentForRowNumber (r));
        EXPECT_NE (item, nullptr) << "row " << r;
        // When the row is missing, the failure is recorded and a shared static dummy is returned,
        // so the caller can go on without dereferencing null.
        static Item dummy;
        return item != nullptr ? *item : dummy;
    }

    OutputItem& output (int slot)
    {
        auto* item = dynamic_cast<OutputItem*> (panel->outputsList->getComponentForRowNumber (slot));
        EXPECT_NE (item, nullptr) << "slot " << slot;
        static OutputItem dummy;
        return item != nullptr ? *item : dummy;
    }

    // Item 0 is "-", so index n + 1 selects number n; for example, 21 selects CC20.
    void choose (int r, int itemIndex) { row (r).numberCombo.setSelectedItemIndex (itemIndex, juce::sendNotificationSync); }
    void clickSwitch (int r)
    {
        auto& s = row (r).kindSwitch;
        // Clicks the centre of the switch through DirectMouse, as a user's click would.
        uitest::DirectMouse (s).click (s.getLocalBounds().getCentre().toFloat());
    }
    void chooseOutput (int slot, int itemIndex)
    {
        output (slot).deviceCombo.setSelectedItemIndex (itemIndex, juce::sendNotificationSync);
    }

    // What every row shows and what the manager holds agree: the text, the switch, the ID.
    void expectRowsShowTheTable()
    {
        for (int r = 0; r < BWMidiManager::numTargets; ++r)
        {
            const auto m = midi.getMapping (r);
            auto& item = row (r);
            // A disabled row shows "-". An enabled row shows "CC" plus its number, or the note
            // name, according to its kind. The component ID takes the prefix of the kind, whether
            // the row is enabled or not.
            const juce::String expected = m.enabled != 1 ? "-"
                                          : m.kind == cc  ? "CC" + juce::String (m.number)
                                                          : learnNoteName (m.number);
            EXPECT_EQ (shown (item.numberCombo), expected) << "row " << r;
            EXPECT_EQ (item.kindSwitch.getToggleState(), m.kind == note) << "row " << r;
            EXPECT_EQ (item.numberCombo.getComponentID(), (m.kind == cc ? "CC" : "KEY") + juce::String (r));
        }
    }
};
} // namespace

//==============================================================================
TEST (SettingsLayout, EveryItemStandsWhereTheColumnPutsIt)
{
    using R = juce::Rectangle<int>;
    // At 400 by 600 each region sits in one column. The labels and lists use 12 px side margins
    // (12 + 376 + 12 = 400), and the channel box is centred (40 + 320 + 40).
    const auto l = computeSettingsPanelLayout (400, 600);
    const std::vector<std::pair<const char*, std::pair<R, R>>> items {
        { "title", { l.title, R (0, 12, 400, 15) } },
        { "channel label", { l.channelLabel, R (0, 33, 400, 12) } },
        { "channel box", { l.channelCombo, R (40, 48, 320, 30) } },
        { "outputs label", { l.outputsLabel, R (12, 84, 376, 12) } },
        { "outputs list", { l.outputsList, R (12, 99, 376, 84) } },
        { "mappings label", { l.mappingsLabel, R (12, 195, 376, 12) } },
        { "mappings list", { l.mappingsList, R (12, 210, 376, 270) } },
        { "voices", { l.voices, R (12, 486, 376, 30) } },
        { "keyboard mode", { l.keyboardMode, R (12, 522, 376, 30) } },
        { "velocity mode", { l.velocityMode, R (12, 558, 376, 30) } },
        { "close", { l.close, R (367, 9, 21, 21) } },
        { "reset", { l.reset, R (248, 189, 64, 24) } },
        { "clear", { l.clear, R (324, 189, 64, 24) } },
    };
    for (const auto& [name, rects] : items)
        EXPECT_EQ (rects.first, rects.second) << name;
    EXPECT_EQ (l.outputsRowHeight, 21);
    EXPECT_EQ (l.mappingsRowHeight, 30);

    // At the editor's size of 404 by 690 both lists and their row heights grow.
    const auto editor = computeSettingsPanelLayout (404, 690);
    EXPECT_EQ (editor.mappingsList, R (12, 241, 379, 311));
    EXPECT_EQ (editor.outputsList, R (12, 113, 379, 97));
    EXPECT_EQ (editor.mappingsRowHeight, 34);
    EXPECT_EQ (editor.outputsRowHeight, 24);

    // Sizes smaller than the fixed margins must still give rectangles with no negative width or
    // height and row heights of at least 1. At 20 by 20 both heights come out as exactly 1.
    for (const auto& size : { std::pair (20, 20), std::pair (0, 0), std::pair (101, 172) })
    {
        const auto tiny = computeSettingsPanelLayout (size.first, size.second);
        for (const auto& r : { tiny.title, tiny.channelLabel, tiny.channelCombo, tiny.outputsLabel, tiny.outputsList,
                               tiny.mappingsLabel, tiny.mappingsList, tiny.voices, tiny.keyboardMode,
                               tiny.velocityMode, tiny.close, tiny.reset, tiny.clear })
        {
            EXPECT_GE (r.getWidth(), 0) << size.first;
            EXPECT_GE (r.getHeight(), 0) << size.first;
        }
        EXPECT_GE (tiny.outputsRowHeight, 1);
        EXPECT_GE (tiny.mappingsRowHeight, 1);
    }
    EXPECT_EQ (computeSettingsPanelLayout (20, 20).mappingsRowHeight, 1);
    EXPECT_EQ (computeSettingsPanelLayout (20, 20).outputsRowHeight, 1);
}

TEST (SettingsLayout, RowNumbersComeFromTheEndOfTheId)
{
    // The trailing digits give the row. No digits, or a number too large for an int, gives -1. A
    // minus sign is not read as part of the number, so "KEY-1" gives 1.
    const std::vector<std::pair<const char*, int>> cases {
        { "CC3", 3 }, { "KEY41", 41 }, { "SWITCH10", 10 }, { "OD0", 0 }, { "CC", -1 }, { "", -1 },
        { "CC99999999999", -1 }, { "KEY-1", 1 },
    };
    for (const auto& [id, number] : cases)
        EXPECT_EQ (trailingRowNumber (id), number) << id;
}

//==============================================================================
TEST_F (SettingsLists, RowsNameEveryTargetAndHoldTheirItemLists)
{
    auto& rows = *panel->mappingsModel;
    // There are 42 rows, and each list has 129 items: "-" followed by numbers 0 to 127. Note names
    // number octaves from C-1 at note 0, so note 60 is C4.
    EXPECT_EQ (rows.getNumRows(), 42);
    ASSERT_EQ (rows.ccItems.size(), 129);
    ASSERT_EQ (rows.keyItems.size(), 129);
    EXPECT_EQ (rows.ccItems[0], "-");
    EXPECT_EQ (rows.ccItems[1], "CC0");
    EXPECT_EQ (rows.ccItems[128], "CC127");
    const std::vector<std::pair<int, const char*>> notes { { 0, "C-1" }, { 24, "C1" }, { 60, "C4" }, { 61, "C#4" }, { 127, "G9" } };
    EXPECT_EQ (rows.keyItems[0], "-");
    for (const auto& [n, name] : notes)
        EXPECT_EQ (rows.keyItems[n + 1], name) << n;

    for (int r = 0; r < 42; ++r)
    {
        auto& item = row (r);
        EXPECT_EQ (item.nameLabel.getText(), BWMidiManager::targets[(size_t) r].name);
        // Only rows 10 and up show the kind switch.
        EXPECT_EQ (item.kindSwitch.isVisible(), r >= 10) << r;
        EXPECT_EQ (item.numberCombo.getNumItems(), 129);
        EXPECT_EQ (item.numberCombo.getItemId (0), 1);
        EXPECT_EQ (item.numberCombo.getItemId (128), 129);
        EXPECT_EQ (item.numberCombo.getX(), row (0).numberCombo.getX()) << "one column, row " << r;
    }
    EXPECT_EQ (row (0).nameLabel.getText(), "Global Dice");
    EXPECT_EQ (row (41).nameLabel.getText(), "Trigger Pad #16");
    // The defaults shown across these tests put row r on controller 14 + r: row 0 on 14, row 5 on
    // 19, row 6 on 20, row 41 on 55. The reverse table maps 14 back to row 0.
    EXPECT_EQ (shown (row (0).numberCombo), "CC14");
    EXPECT_EQ (shown (row (41).numberCombo), "CC55");
    EXPECT_EQ (midi.getControllerTarget (14), 0);
}

TEST_F (SettingsLists, EditsThroughTheRowsRewriteTheTableAndEveryRowShowsIt)
{
    // Each case's edit and check run after the manager's mappings have been reset and the list
    // refreshed, so no case depends on the one before.
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::function<void()> check;
    };

    const std::vector<Case> cases {
        { "defaults", [] {}, [&] {
              EXPECT_EQ (midi.getMapping (0), (Mapping { 1, cc, 14 }));
              EXPECT_EQ (midi.getControllerTarget (14), 0);
          } },
        { "CC20 for row 3", [&] { choose (3, 21); }, [&] {
              EXPECT_EQ (shown (row (6).numberCombo), "-");
              EXPECT_EQ (midi.getMapping (6), (Mapping { 0, cc, 20 }));
              EXPECT_EQ (midi.getControllerTarget (20), 3);
              EXPECT_EQ (midi.getControllerTarget (17), 255);
          } },
        { "- for row 5", [&] { choose (5, 0); }, [&] {
              EXPECT_EQ (midi.getMapping (5).enabled, 0);
              EXPECT_EQ (midi.getControllerTarget (19), 255);
              auto expected = BWMidiLearnTable();
              BWMidiLearnEdits::reset (expected);
              BWMidiLearnEdits::chooseNumber (expected, 5, cc, 255);
              EXPECT_EQ (BWMidiLearnTable::readFrom (midi), expected);
          } },
        { "row 7's own number", [&] { choose (7, 22); }, [&] {
              auto expected = BWMidiLearnTable();
              BWMidiLearnEdits::reset (expected);
              EXPECT_EQ (BWMidiLearnTable::readFrom (midi), expected);
          } },
        { "row 10 switched to KEY", [&] { clickSwitch (10); }, [&] {
              EXPECT_EQ (shown (row (10).numberCombo), "C1");
              EXPECT_EQ (midi.getNoteTarget (24), 10);
              EXPECT_EQ (midi.getControllerTarget (24), 255);
          } },
        { "switched onto another row's note", [&] {
              clickSwitch (10);   // row 10 on note 24
              clickSwitch (11);   // row 11 on note 25
              choose (11, 25);    // row 11 takes note 24 from row 10
              clickSwitch (10);   // row 10 back on controllers, number freed
              choose (10, 25);    // and on controller 24 again
              clickSwitch (10);   // note 24 is row 11's
          }, [&] {
              // A row switched onto a note another row already holds does not take it. It ends up
              // disabled, with number 255.
              EXPECT_EQ (midi.getMapping (11), (Mapping { 1, note, 24 }));
              EXPECT_EQ (midi.getMapping (10), (Mapping { 0, note, 255 }));
              EXPECT_EQ (midi.getNoteTarget (24), 11);
              EXPECT_EQ (shown (row (10).numberCombo), "-");
          } },
        { "Clear", [&] { panel->clearMappings(); }, [&] {
              for (int r = 0; r < 42; ++r)
              {
                  EXPECT_EQ (shown (row (r).numberCombo), "-") << r;
                  EXPECT_FALSE (row (r).kindSwitch.getToggleState()) << r;
              }
              clickSwitch (20);
              EXPECT_EQ (midi.getMapping (20), (Mapping { 0, note, 255 }));
          } },
        { "Reset after edits", [&] {
              choose (3, 21);
              clickSwitch (12);
              midi.setVoiceChannel (3, 7);
              midi.setInputChannel (9);
              fake.addOutput ("B", "b");
              // The poll runs before openOutput, so that device index 0 is the newly added "B".
              midi.timerCallback();
              midi.openOutput (2, 0);
              panel->resetMappings();
          }, [&] {
              auto expected = BWMidiLearnTable();
              BWMidiLearnEdits::reset (expected);
              EXPECT_EQ (BWMidiLearnTable::readFrom (midi), expected);
              for (int v = 0; v < 5; ++v)
                  EXPECT_EQ (midi.getVoiceChannel (v), 1);
              EXPECT_EQ (midi.getInputChannel(), 9);
              EXPECT_EQ (midi.getOutputDeviceInfo (2).identifier, "b");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        midi.resetMappings();
        panel->mappingsList->updateContent();
        c.edit();
        c.check();
        expectRowsShowTheTable();
        // The expected reverse tables are rebuilt from the rows. Each enabled row whose number is
        // under 128 claims that number in the table for its kind, and every other entry stays 255.
        EXPECT_EQ (BWMidiLearnTable::readFrom (midi), [&] {
            // The manager's reverse tables follow its rows.
            auto t = BWMidiLearnTable::readFrom (midi);
            t.controllerTargets.fill (255);
            t.noteTargets.fill (255);
            for (int r = 0; r < 42; ++r)
                if (const auto m = t.rows[(size_t) r]; m.enabled == 1 && m.number < 128)
                    (m.kind == cc ? t.controllerTargets : t.noteTargets)[m.number] = (std::uint8_t) r;
            return t;
        }());
    }
}

TEST_F (SettingsLists, RowComponentsCarryTheirIdsAndAreReusedOrDeleted)
{
    choose (3, 21);
    clickSwitch (10);
    EXPECT_EQ (row (3).numberCombo.getComponentID(), "CC3");
    EXPECT_EQ (row (10).numberCombo.getComponentID(), "KEY10");
    EXPECT_EQ (row (10).kindSwitch.getComponentID(), "SWITCH10");

    auto& rows = *panel->mappingsModel;
    // Passing nullptr makes a new Item. Passing that Item back for row 10 returns the same object,
    // refilled with the note list because row 10 is now on the note kind.
    auto* made = rows.refreshComponentForRow (3, false, nullptr);
    ASSERT_NE (dynamic_cast<Item*> (made), nullptr);
    auto* reused = rows.refreshComponentForRow (10, false, made);
    EXPECT_EQ (reused, made);
    auto& item = *static_cast<Item*> (reused);
    EXPECT_EQ (item.numberCombo.getItemText (1), "C-1") << "the reused row holds the note list";
    EXPECT_EQ (item.listKind, note);

    // Beyond the last row there is none, and the component handed in is deleted.
    juce::Component::SafePointer<juce::Component> watch (reused);
    // A row past 41 gets no component, and the one handed in is deleted, which the SafePointer
    // shows by going null. Output slot 4 is past the four slots and also returns nullptr.
    EXPECT_EQ (rows.refreshComponentForRow (42, false, reused), nullptr);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (panel->outputsModel->refreshComponentForRow (4, false, new OutputItem()), nullptr);

    // A component of another kind is not reused but deleted.
    auto* stranger = new juce::Label();
    juce::Component::SafePointer<juce::Component> strangerWatch (stranger);
    // A component of another type is deleted and a new Item is returned, which the unique_ptr then
    // owns.
    std::unique_ptr<juce::Component> fresh (rows.refreshComponentForRow (0, false, stranger));
    EXPECT_EQ (strangerWatch.getComponent(), nullptr);
    EXPECT_NE (dynamic_cast<Item*> (fresh.get()), nullptr);
}

TEST_F (SettingsLists, ARowLaysOutNameSwitchAndComboInOneLine)
{
    for (const int r : { 12, 2 })
    {
        std::unique_ptr<juce::Component> c (panel->mappingsModel->refreshComponentForRow (r, false, nullptr));
        auto& item = *static_cast<Item*> (c.get());
        // In a row of 400 by 40, the name, switch and combo sit at x 12–166, 182–302 and 318–388.
        // That leaves 16 px gaps between them, 12 px at the ends, and 10 px above and below a 20
        // px height. Row 2 has no visible switch, but the bounds are the same.
        item.setSize (400, 40);
        EXPECT_EQ (item.nameLabel.getBounds(), juce::Rectangle<int> (12, 10, 154, 20)) << r;
        EXPECT_EQ (item.kindSwitch.getBounds(), juce::Rectangle<int> (182, 10, 120, 20)) << r;
        EXPECT_EQ (item.numberCombo.getBounds(), juce::Rectangle<int> (318, 10, 70, 20)) << r;
        EXPECT_FLOAT_EQ (item.nameLabel.getFont().getHeight(), 17.0f);
        EXPECT_EQ (item.nameLabel.getFont().getTypefaceName(), BWAssets::getBoldFont (17.0f).getTypefaceName());
    }
}

TEST_F (SettingsLists, HandlersTellTheControlsApartAndEveryEditNotifiesOnceWithoutUndo)
{
    CountingListener counter;
    midi.listeners.add (&counter);
    const auto undoBefore = model.manager().undoManager.getNumHistoryEntries();

    // "CC" before "KEY" before "OD"; IDs without a row, or with one out of range, do nothing.
    juce::ComboBox stray;
    stray.addItemList (panel->mappingsModel->ccItems, 1);
    // Index 31 stands for number 30, which the KEY3 and CC3 edits below write.
    stray.setSelectedItemIndex (31, juce::dontSendNotification);
    const auto before = BWMidiLearnTable::readFrom (midi);
    // "CC" and "KEY-" have no digits, "CC42" names a row past 41, "ODX" has no digits, "XX3" has
    // an unknown prefix and "OD4" names a slot past 3. None of these changes the table or
    // notifies.
    for (const auto* id : { "CC", "CC42", "KEY-", "ODX", "XX3", "OD4" })
    {
        stray.setComponentID (id);
        panel->comboBoxChanged (&stray);
    }
    EXPECT_EQ (BWMidiLearnTable::readFrom (midi), before);
    EXPECT_EQ (counter.mappings, 0);

    stray.setComponentID ("KEY3");
    panel->comboBoxChanged (&stray);
    EXPECT_EQ (midi.getMapping (3), (Mapping { 1, note, 30 }));
    stray.setComponentID ("CC3");
    panel->comboBoxChanged (&stray);
    EXPECT_EQ (midi.getMapping (3), (Mapping { 1, cc, 30 }));
    EXPECT_EQ (counter.mappings, 2);

    // An index outside the list writes nothing.
    stray.setSelectedId (0, juce::dontSendNotification);
    panel->comboBoxChanged (&stray);
    EXPECT_EQ (midi.getMapping (3), (Mapping { 1, cc, 30 }));

    counter.mappings = counter.voices = counter.outputs = 0;
    choose (4, 40);
    clickSwitch (15);
    panel->resetMappings();
    panel->clearMappings();
    // Choosing, switching, resetting and clearing send one mapping notification each, four in all.
    // Only the reset touches the voice channels, and none of the edits adds an undo entry.
    EXPECT_EQ (counter.mappings, 4);
    EXPECT_EQ (counter.voices, 1);
    EXPECT_EQ (model.manager().undoManager.getNumHistoryEntries(), undoBefore);

    // A click on a row's name reaches no control: the name lets it through to the list's row.
    auto& item = row (12);
    const auto namePoint = item.nameLabel.getBounds().getCentre();
    auto* hit = item.getComponentAt (namePoint);
    // The name label intercepts no clicks, so the hit test finds either nothing or the row item
    // itself.
    EXPECT_TRUE (hit == nullptr || hit == &item) << (hit != nullptr ? hit->getName() : "");
    bool self = true, children = true;
    item.nameLabel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    midi.listeners.remove (&counter);
}

TEST_F (SettingsLists, AnEnabledRowWithoutANumberShowsNothingAndItsNextEditWritesAProperRow)
{
    // An enabled row with number 255 has no selected item, and an empty combo text is filled with
    // palette[25]. Choosing index 11 then writes a complete row: enabled, controller 10,
    // reverse-mapped to row 4.
    midi.setMapping (4, { 1, cc, 255 });
    panel->mappingsList->updateContent();
    EXPECT_EQ (row (4).numberCombo.getSelectedItemIndex(), -1);
    EXPECT_EQ (mappingComboFill (""), palette[25]);

    choose (4, 11);
    EXPECT_EQ (midi.getMapping (4), (Mapping { 1, cc, 10 }));
    EXPECT_EQ (midi.getControllerTarget (10), 4);
}

//==============================================================================
TEST_F (SettingsLists, OutputRowsOfferTheDevicesAndShowWhatEachSlotHolds)
{
    for (int slot = 0; slot < 4; ++slot)
    {
        // Each slot starts with only "-", and its ID is "OD" plus the slot number.
        EXPECT_EQ (output (slot).deviceCombo.getNumItems(), 1) << slot;
        EXPECT_EQ (shown (output (slot).deviceCombo), "-");
        EXPECT_EQ (output (slot).deviceCombo.getComponentID(), "OD" + juce::String (slot));
    }

    fake.addOutput ("A", "a");
    fake.addOutput ("B", "b");
    midi.timerCallback(); // the poll finds them and the list refreshes
    EXPECT_EQ (output (0).deviceCombo.getNumItems(), 3);
    EXPECT_EQ (output (0).deviceCombo.getItemText (2), "B");

    chooseOutput (1, 2);
    chooseOutput (3, 2);
    // Two slots on the same device share one connection, which stays open until the last slot lets
    // go of it.
    EXPECT_EQ (fake.midi->connectionsTo ("b"), 1);
    EXPECT_EQ (shown (output (1).deviceCombo), "B");
    EXPECT_EQ (shown (output (3).deviceCombo), "B");
    chooseOutput (1, 0);
    EXPECT_EQ (fake.midi->connectionsTo ("b"), 1) << "still open for slot 3";
    chooseOutput (3, 0);
    EXPECT_EQ (fake.midi->connectionsTo ("b"), 0);

    chooseOutput (1, 2);
    chooseOutput (3, 2);
    {
        // The fake's device list is edited under its lock. Index 1 is "B", so both slots holding
        // it fall back to "-", and the list shrinks to "-" and "A".
        std::lock_guard<std::mutex> l (fake.midi->lock);
        fake.midi->outputs.remove (1);
    }
    midi.timerCallback();
    for (const int slot : { 1, 3 })
    {
        EXPECT_EQ (shown (output (slot).deviceCombo), "-") << slot;
        EXPECT_EQ (output (slot).deviceCombo.getNumItems(), 2);
    }

    // A device that refuses to open: the row shows at once what the slot still holds.
    chooseOutput (2, 1);
    fake.addOutput ("Broken", "broken");
    fake.midi->failing.insert ("broken");
    // The poll lists "Broken" at index 2. Opening it fails, so slot 2 keeps "A", and the row shows
    // that straight away.
    midi.timerCallback();
    chooseOutput (2, 2);
    EXPECT_EQ (midi.getOutputDeviceInfo (2).identifier, "a");
    EXPECT_EQ (shown (output (2).deviceCombo), "A");

    // An index beyond the devices writes nothing.
    auto& combo = output (2).deviceCombo;
    // The ghost item's index lies past every listed device, so comboBoxChanged ignores it.
    combo.addItem ("ghost", 99);
    combo.setSelectedId (99, juce::dontSendNotification);
    panel->comboBoxChanged (&combo);
    EXPECT_EQ (midi.getOutputDeviceInfo (2).identifier, "a");
}

TEST_F (SettingsLists, DevicesWithoutANameOrSharingAnIdentifierKeepTheIndicesRight)
{
    fake.addOutput ("", "port-7");
    fake.addOutput ("Twin", "twin");
    fake.addOutput ("Twin again", "twin");
    fake.addOutput ("Last", "last");
    midi.timerCallback();

    auto& combo = output (0).deviceCombo;
    ASSERT_EQ (combo.getNumItems(), 5);
    // A device without a name is listed under its identifier.
    EXPECT_EQ (combo.getItemText (1), "port-7");
    chooseOutput (0, 4);
    EXPECT_EQ (midi.getOutputDeviceInfo (0).identifier, "last");
    // Index 2 is "Twin", but it shares its identifier with "Twin again". The row shows the later
    // of the two devices with that identifier.
    chooseOutput (0, 2);
    EXPECT_EQ (shown (output (0).deviceCombo), "Twin again") << "the later of two with one identifier";
}

TEST_F (SettingsLists, OutputRowsDrawTheirIconBesideTheCombo)
{
    auto& rows = *panel->outputsModel;
    std::unique_ptr<juce::Component> c (rows.refreshComponentForRow (0, false, nullptr));
    c->setSize (400, 40);
    // The combo leaves 6 px on the right and above and below: 166 + 228 = 394 of 400, and 6 + 28 =
    // 34 of 40.
    EXPECT_EQ (static_cast<OutputItem&> (*c).deviceCombo.getBounds(), juce::Rectangle<int> (166, 6, 228, 28));

    // The icons for slots 0 to 3: robot, human, keyboard, pads.
    const juce::Drawable* icons[] = { BWAssets::getRobotIcon (true), BWAssets::getHumanIcon (true),
                                      BWAssets::getKeyboardIcon(), BWAssets::getPadsSettingsIcon() };
    for (int r = 0; r < 4; ++r)
    {
        juce::Image drawn (juce::Image::ARGB, 400, 40, true);
        {
            juce::Graphics g (drawn);
            rows.paintListBoxItem (r, g, 400, 40, false);
        }
        juce::Image expected (juce::Image::ARGB, 400, 40, true);
        {
            juce::Graphics g (expected);
            icons[r]->drawWithin (g, { 26.0f, 6.0f, 28.0f, 28.0f }, juce::RectanglePlacement::centred, 1.0f);
        }
        // The painted row must match the icon drawn alone in the box at (26, 6, 28, 28), and that
        // box must not be empty.
        EXPECT_FALSE (comboprobe::differ (drawn, expected, drawn.getBounds())) << "row " << r;
        EXPECT_TRUE (comboprobe::differ (drawn, juce::Image (juce::Image::ARGB, 400, 40, true), { 26, 6, 28, 28 }));
    }
}

// The choice opens the device without the processor's callback lock: the open waits until a
// block has run under that lock on another thread, which could not happen while it was held.
TEST_F (SettingsLists, ChoosingADeviceNeverHoldsTheAudioCallbackLock)
{
    fake.addOutput ("Slow", "slow");
    midi.timerCallback();

    auto& processor = model.processor();
    // The processor is prepared here, because the audio thread below calls processBlock.
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> opening { false }, blockDone { false };
    bool blockRanDuringOpen = false;

    // The open waits up to 10 s for the block to finish. If the choice held the callback lock, the
    // audio thread could not take it, blockDone would stay false, and the wait would end at the
    // time limit instead of hanging.
    fake.midi->onOpen = [&] (const juce::String&)
    {
        opening = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! blockDone.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        blockRanDuringOpen = blockDone.load();
    };

    std::thread audio ([&]
    {
        // The audio thread takes the callback lock only once the open has begun, so the block can
        // only finish while the open is in progress.
        while (! opening.load())
            std::this_thread::yield();
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer events;
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.processBlock (buffer, events);
        blockDone = true;
    });

    chooseOutput (0, 1);
    audio.join();
    // The hook captures this test's locals, so it is cleared before they go out of scope.
    fake.midi->onOpen = nullptr;

    EXPECT_TRUE (blockRanDuringOpen);
    EXPECT_EQ (midi.getOutputDeviceInfo (0).identifier, "slow");
    processor.releaseResources();
}

TEST_F (SettingsLists, PollsAfterThePanelIsGoneReachNothingOfItAndASecondRegistrationIsIgnored)
{
    CountingListener counter;
    midi.listeners.add (&counter);
    // Adding the panel a second time leaves the count at 2: the panel and the counter.
    midi.listeners.add (panel.get()); // already there: ignored
    EXPECT_EQ (midi.listeners.size(), 2);

    panel.reset();
    // Destroying the panel takes it off the listener list, so the later poll reaches only the
    // counter.
    EXPECT_EQ (midi.listeners.size(), 1);
    fake.addOutput ("A", "a");
    midi.timerCallback();
    EXPECT_EQ (counter.outputs, 1);
    midi.listeners.remove (&counter);
}
// The panel's edits while blocks run: a key or controller moved to a later row is routed by the
// table before the edit or the one after, never by none. A pad's key found unlearned for a
// moment would play as a note, and its note-off, once the key is learned again, would go to
// the pad and leave that note's chord sounding.
TEST_F (SettingsLists, AKeyOrControllerMovedToALaterRowIsNeverUnroutedWhileBlocksLookItUp)
{
    // Looks up a row by its target name. An unknown name records a failure and returns row 0.
    const auto rowNamed = [] (const char* name) {
        for (int r = 0; r < BWMidiManager::numTargets; ++r)
            if (juce::String (BWMidiManager::targets[(size_t) r].name) == name)
                return r;
        ADD_FAILURE() << name;
        return 0;
    };
    const int firstPad = rowNamed ("Trigger Pad #1"), laterPad = rowNamed ("Trigger Pad #5");
    constexpr int key = 36, controller = 20;
    const int firstRow = 2, laterRow = 9;

    juce::ComboBox stray;
    stray.addItemList (panel->mappingsModel->ccItems, 1);
    // The number is selected at index number + 1 and the ID names the row, so a single combo can
    // edit any row.
    const auto edit = [&] (const juce::String& id, int number) {
        stray.setSelectedItemIndex (number + 1, juce::dontSendNotification);
        stray.setComponentID (id);
        panel->comboBoxChanged (&stray);
    };
    edit ("KEY" + juce::String (firstPad), key);
    edit ("CC" + juce::String (firstRow), controller);
    ASSERT_EQ (midi.getNoteTarget (key), firstPad);
    ASSERT_EQ (midi.getControllerTarget (controller), firstRow);

    // What the audio thread looks up for the key and the controller, as often as it can.
    std::atomic<bool> editing { true };
    std::atomic<int> lookups { 0 }, misrouted { 0 };
    // Loops without a pause, counting every look-up where the key or the controller routes to
    // neither the old row nor the new one.
    std::thread audio ([&] {
        while (editing.load (std::memory_order_relaxed))
        {
            const auto n = midi.getNoteTarget (key);
            const auto c = midi.getControllerTarget (controller);
            misrouted += (n != firstPad && n != laterPad) || (c != firstRow && c != laterRow) ? 1 : 0;
            lookups.fetch_add (1, std::memory_order_relaxed);
        }
    });

    // Forth to the later row (where a row-by-row writer frees the number first), back to the
    // earlier one (where it does not).
    while (lookups.load() == 0)
        std::this_thread::yield();
    // 5000 round trips, each moving the key and the controller forward and then back, so the
    // number is repeatedly freed from one row and taken by another while the audio thread reads.
    for (int i = 0; i < 5000; ++i)
    {
        edit ("KEY" + juce::String (laterPad), key);
        edit ("CC" + juce::String (laterRow), controller);
        edit ("KEY" + juce::String (firstPad), key);
        edit ("CC" + juce::String (firstRow), controller);
    }
    editing.store (false);
    audio.join();

    EXPECT_EQ (misrouted.load(), 0) << "look-ups that found the key or the controller unlearned, of " << lookups.load();
    EXPECT_EQ (midi.getNoteTarget (key), firstPad);
    // After the last move back, the later pad's row is left disabled.
    EXPECT_EQ (midi.getMapping (laterPad).enabled, 0);
}
} // namespace settings_lists_test
