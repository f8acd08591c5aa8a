/*
 * Runs the whole editor through thirty states, each built from flags and an optional setup, at six
 * host sizes, and holds every view against the layout rules of ReviewLayoutData.h. For each state
 * and size it checks named children against their rule rectangles and against each other. It
 * probes anchor pixels in one snapshot of the editor, walks the component tree for negative sizes
 * and stray children, and tries every visible, enabled control for a click. Each problem becomes
 * one line in a shared Review. Those lines are reduced to keys and compared both ways with the
 * list in review_known_findings.inc, and written to a markdown report and picture sheets. Two more
 * tests check that overlay slides end on their targets and that collapsing with the settings open
 * keeps them in their collapsed place.
 */
#include "ReviewLayoutData.h"
#include "ReviewSheet.h"
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWArpEditor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/chord_editor/BWVoiceValueTabs.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/library/BWLibraryPanel.h"
#include "ui/library/BWPresetList.h"
#include "ui/library/BWSavePresetPanel.h"
#include "ui/library/BWSearchBox.h"
#include "ui/panels/BWNotePresetsPanel.h"
#include "ui/panels/BWRecognizerPanel.h"
#include "ui/panels/BWRhythmicPresetsPanel.h"
#include "ui/panels/BWSettingsPanel.h"
#include "ui/performance/BWKeyboardPanel.h"
#include "ui/performance/BWPadsPanel.h"
#include "ui/performance/BWSequencerMask.h"
#include "ui/performance/BWSequencerPanel.h"
#include "ui/performance/BWSequencerSteps.h"
#include "ui/shell/BWEditor.h"
#include "ui/shell/BWFluidChordEditor.h"
#include "ui/shell/BWHeaderPanel.h"
#include "ui/shell/BWInfoPanel.h"
#include "ui/library/BWPresetController.h"
#include "ui/shell/BWMainView.h"
#include "ui/shell/BWPopupType.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace review_bounds_test
{

// The whole editor at the sizes a host may give it, in the states a musician reaches, held
// against the layout rules written down on their own (ReviewLayoutData.h): every named child
// where its rule puts it, no two siblings crossing where the rules keep them apart, no visible
// child outside its parent, no negative size anywhere in the tree.

namespace
{
using R = juce::Rectangle<int>;

// A width and height, used both to size the editor and to name the size in each finding line.
struct Size
{
    int w, h;
};

// All six keep a 4:3 ratio. One editor visits them in this order, so each layout is reached by a
// resize from the size before it. The collapsed state ignores this list and is checked at 820x615
// only.
const Size sizes[] = { { 1024, 768 }, { 820, 615 }, { 256, 192 }, { 2048, 1536 }, { 900, 675 }, { 3072, 2304 } };

using review::Overlay;

// What the recogniser shows: waiting for a file, analysing one, the failure, the results.
enum class Recognition
{
    ready,
    analysing,
    noScale,
    // Only this value adds checks: the results view and its entries are judged by their own rules,
    // and only when the recogniser overlay is also open.
    results
};

// The states are aggregate-initialised by position in makeStates. A brace list therefore fills
// name, then pads, fluidEditor, slots, overlay, sequencerOn and popups in this order, and
// reordering these fields would silently change every state. The later fields are always set by
// name after construction.
struct State
{
    // Appears in every finding and trace, names the picture sheets, and is matched for the
    // substring "robot chord" to trigger the selector check.
    const char* name;
    // pads shows the pads panel, whose controls then replace the sequencer's in the click check.
    // fluidEditor writes bendSettingsVisible. slots toggles the keyboard's presets button.
    bool pads = false, fluidEditor = false, slots = false;
    // Opened through open() only when byRequest is set. It also picks the main view's rule variant
    // and the subtrees whose controls must answer clicks.
    Overlay overlay = Overlay::none;
    // Writes sequencer.enabled with notify before any overlay opens.
    bool sequencerOn = false;
    // Emits three popups of different kinds before the overlay opens. The click check then covers
    // only the top popup.
    bool popups = false;
    // Further model values and handler calls that reach the state, after the flags above.
    std::function<void (BWManager&, BWMainView&)> setup {};
    // Also chooses the library rule variant, and the library's save form must be visible exactly
    // when this is true.
    bool savePanel = true;   // the library with its save form (opened by its request)
    // analysing and noScale only change what the recogniser panel shows. results also asks for the
    // results view to exist.
    Recognition recognition = Recognition::ready;
    // Each size moves currentStep on by three, and at widths of 820 and up the step grid must
    // change between two snapshots.
    bool playing = false;    // the host transport runs: the step marker moves between sizes
    // The editor starts at 1024x768 and must be 820x615 after the header click.
    bool collapsed = false;  // reached by the header's collapse click, at the collapsed size only
    // False for the library states whose setup clicks the preset name instead of writing
    // libraryRequest.
    bool byRequest = true;   // the overlay opens through its model value (else the setup opens it)
    // Must equal the pack header's visibility, and the category tree must then list at least one
    // pack row.
    bool packShown = false;  // the library shows a pack (its header above the list)
    // Exactly one non-factory row must then report itself open at every size.
    bool userRowOpen = false; // the library lists the user presets, one of them open
    // Exactly one row's rename field must then be visible at every size.
    bool renaming = false;    // that row's name is being edited
};

// The keyboard with learned keys (the first three mapping rows) and lit keys (one held, two
// generated, one of them also learned).
void learnAndLightKeys (BWManager& m)
{
    // Mapping rows 0 to 2 learn keys 62, 64 and 61 as note mappings.
    m.midiManager.setMapping (0, { 1, BWMidiManager::kindNote, (std::uint8_t) 62 });
    m.midiManager.setMapping (1, { 1, BWMidiManager::kindNote, (std::uint8_t) 64 });
    m.midiManager.setMapping (2, { 1, BWMidiManager::kindNote, (std::uint8_t) 61 });
    // Key 60 is the held one. Notes 64 and 67 are generated, and 64 is also learned above, so one
    // key carries both marks.
    BWKeyBitset k;
    k.keys.set (60);
    k.notes.set (64);
    k.notes.set (67);
    // Written with notify so the keyboard's listeners see the lit keys before the snapshot.
    m.renderer.activeKeys.set (k, BWWriteFlags::notify);
}

// The third chord-editor tab in one of its modes, for the global dice or for the third robot
// chord selected in its row.
// Every visible component of type T anywhere under `root` (rows a list or tree made).
template <typename T>
std::vector<T*> visibleOfType (juce::Component& root)
{
    std::vector<T*> found;
    for (auto* child : root.getChildren())
    {
        // A match needs only its own visible flag. The recursion below enters every child, visible
        // or not, so a visible row inside a hidden parent is still returned.
        if (auto* t = dynamic_cast<T*> (child); t != nullptr && t->isVisible())
            found.push_back (t);
        // The result is in depth-first pre-order: a match comes before any matches inside it.
        const auto below = visibleOfType<T> (*child);
        found.insert (found.end(), below.begin(), below.end());
    }
    return found;
}

// Builds a state whose only change is the chord mode. When robotChord is set, robot chord 2 is
// selected first, and the main test then expects the dice selector's kind to read 2 for any state
// named with "robot chord".
State chordModeState (const char* name, BWChordMode mode, bool robotChord)
{
    State st { name };
    // Captures mode and robotChord by copy, since the lambda runs long after this call returns.
    st.setup = [=] (BWManager& m, BWMainView&) {
        // The robot chord is selected before the mode is written, so the mode write happens with
        // that chord already selected.
        if (robotChord)
            m.dice.adapter.selectRobotChord (2);
        m.dice.adapter.chordMode.set (mode, BWWriteFlags::notify);
    };
    return st;
}

// Builds all thirty states in the order the main test visits them. The first twelve come from
// positional brace lists, and the rest are copied from a base and changed by name.
std::vector<State> makeStates()
{
    std::vector<State> list = {
        { "sequencer" },
        { "pads", true },
        { "fluid editor", false, true },
        { "keyboard slots", false, false, true },
        { "settings", false, false, false, Overlay::settings },
        { "library", false, false, false, Overlay::library },
        { "about box", false, false, false, Overlay::info },
        { "recogniser", false, false, false, Overlay::recogniser },
        { "note presets", false, false, false, Overlay::notePresets },
        { "rhythmic presets", false, false, false, Overlay::rhythmicPresets },
        { "sequencer on", false, false, false, Overlay::none, true },
        { "three popups", false, false, false, Overlay::none, false, true },
    };
    // Index 3 is the keyboard slots entry, so adding or moving an entry above it would give these
    // keys to another state. It receives the same learned and lit keys as the separate state
    // further down.
    list[3].setup = [] (BWManager& m, BWMainView&) { learnAndLightKeys (m); };

    // The same flags as "sequencer on", plus the host transport running.
    State playing { "sequencer playing", false, false, false, Overlay::none, true };
    playing.playing = true;
    list.push_back (playing);

    State keys { "learned and lit keys" };
    keys.setup = [] (BWManager& m, BWMainView&) { learnAndLightKeys (m); };
    list.push_back (keys);

    // Six states: three chord modes for the global dice, then the same three for the selected
    // robot chord.
    list.push_back (chordModeState ("ARP dice", BWChordMode::arpeggiator, false));
    list.push_back (chordModeState ("TIME dice", BWChordMode::timing, false));
    list.push_back (chordModeState ("SYNC dice", BWChordMode::syncTiming, false));
    list.push_back (chordModeState ("ARP robot chord", BWChordMode::arpeggiator, true));
    list.push_back (chordModeState ("TIME robot chord", BWChordMode::timing, true));
    list.push_back (chordModeState ("SYNC robot chord", BWChordMode::syncTiming, true));

    // Every Trigger on: the selector row's, the inversion's and the arpeggiator's two.
    State triggers { "Triggers on" };
    // Turns on all six triggers. It then switches to the arpeggiator mode so that its tab, with
    // its two triggers, is the visible one.
    triggers.setup = [] (BWManager& m, BWMainView&) {
        auto& d = m.dice;
        d.rootTrigger.set (true, BWWriteFlags::notify);
        d.scaleTrigger.set (true, BWWriteFlags::notify);
        d.chordTrigger.set (true, BWWriteFlags::notify);
        d.chordInversionTrigger.set (true, BWWriteFlags::notify);
        d.arpeggiatorModeTrigger.set (true, BWWriteFlags::notify);
        d.arpeggiatorNoteLengthTrigger.set (true, BWWriteFlags::notify);
        d.adapter.chordMode.set (BWChordMode::arpeggiator, BWWriteFlags::notify);
    };
    list.push_back (triggers);

    // The library as the preset bar's name opens it: no save form.
    State fromName { "library from the preset name", false, false, false, Overlay::library };
    // With byRequest false, open() is never called, so the click in setup is the only thing that
    // opens the library. It opens without the save form.
    fromName.savePanel = false;
    fromName.byRequest = false;
    fromName.setup = [] (BWManager&, BWMainView& v) { v.headerPanel->presetBar.presetButton.triggerClick(); };
    list.push_back (fromName);

    // A pack shown in the library (opened from the preset name): one with a cover, author
    // and description, and the form of a new pack.
    for (const auto& [name, index] : { std::pair { "library pack with a cover", 0 }, std::pair { "library new pack form", -1 } })
    {
        // Built from a copy-initialised brace list like the first twelve, so the library overlay
        // fills the overlay field.
        State pack { name, false, false, false, Overlay::library };
        pack.savePanel = false;
        pack.byRequest = false;
        pack.packShown = true;
        // index is copied into its own capture because a structured binding cannot be captured by
        // a lambda before C++20.
        pack.setup = [index = index] (BWManager& m, BWMainView& v) {
            auto& library = m.presetManager;
            // A pack with all three texts and a 40x30 orange cover, appended to the library's
            // packs.
            auto made = std::make_unique<BWPresetManager::Pack>();
            made->name = "Night Drive";
            made->author = "Ada";
            made->description = "Slow minor chords for late sets";
            made->image = juce::Image (juce::Image::ARGB, 40, 30, true);
            made->image.clear (made->image.getBounds(), juce::Colours::orange);
            library.packs.push_back (std::move (made));
            // The library is opened by the preset name and messages are flushed before the
            // selection changes, so the change reaches an open panel.
            v.headerPanel->presetBar.presetButton.triggerClick();
            uitest::flushMessages();
            // packIndex 0 selects the first pack and -1 the new-pack form, as the loop's names
            // say. The category is written first, then selectionChanged tells the views, and the
            // pack items are rebuilt explicitly afterwards.
            library.category = 5;
            library.packIndex = (std::int16_t) index;
            library.selectionChanged.emit();
            v.libraryPanel->rebuildPackItems();
        };
        list.push_back (pack);
    }

    // A user preset listed with the user presets and opened: its tags and its three buttons.
    State userRow { "library user preset open", false, false, false, Overlay::library };
    userRow.savePanel = false;
    userRow.byRequest = false;
    userRow.userRowOpen = true;
    // Writes one user preset file, rescans, opens the library by its name, and selects the user
    // presets with no pack. It then opens the preset's row.
    userRow.setup = [] (BWManager& m, BWMainView& v) {
        auto& library = m.presetManager;
        library.userFolder.createDirectory();
        // The file holds only a root element named by presetTag, with three tag attributes. That
        // is enough for the row to show its tags.
        library.userFolder.getChildFile ("Night Drive.bwp")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + presetTag + " t0=\"3\" t1=\"5\" t2=\"7\"/>\r\n");
        // The scan runs before the library opens, so the list already holds the preset when it is
        // first built.
        library.scanUserPresets();
        v.headerPanel->presetBar.presetButton.triggerClick();
        uitest::flushMessages();
        library.category = 2;
        library.packIndex = -1;
        library.selectionChanged.emit();
        uitest::flushMessages();
        // If the row is missing, the ASSERT returns from this lambda only. The failure is
        // recorded, and the main test goes on with the row left closed.
        auto* row = v.libraryPanel->presetList.findRow ("UNight Drive");
        ASSERT_NE (row, nullptr) << "the user preset is listed";
        // Opening runs on the row's timer. Firing it until it stops finishes the opening at once,
        // so every size sees the fully open row.
        row->setOpen (true);
        while (row->isTimerRunning())
            uitest::fireTimer (*row);
    };
    list.push_back (userRow);

    // The same row being renamed: its rename field shows.
    State renaming = userRow;
    renaming.name = "library renaming a user preset";
    // The earlier setup is copied in as open and runs first. Then the rename button of each
    // visible non-factory row is clicked.
    renaming.setup = [open = userRow.setup] (BWManager& m, BWMainView& v) {
        open (m, v);
        uitest::flushMessages();
        for (auto* row : visibleOfType<BWPresetList::PresetItem::PresetComponent> (v.libraryPanel->presetList))
            if (! row->item.isFactory)
                row->renameButton.triggerClick();
        uitest::flushMessages();
    };
    renaming.renaming = true;
    list.push_back (renaming);

    State analysing { "recogniser analysing", false, false, false, Overlay::recogniser };
    analysing.recognition = Recognition::analysing;
    // Both values are written with notify, the same writes that put the recogniser panel into its
    // analysing look in the panel test.
    analysing.setup = [] (BWManager& m, BWMainView&) {
        m.scaleRecognizer.busy.set (true, BWWriteFlags::notify);
        m.scaleRecognizer.progress.set (0.5f, BWWriteFlags::notify);
    };
    list.push_back (analysing);

    State noScale { "recogniser no scale", false, false, false, Overlay::recogniser };
    noScale.recognition = Recognition::noScale;
    // failed alone leads the panel into its no-scale line.
    noScale.setup = [] (BWManager& m, BWMainView&) { m.scaleRecognizer.failed.emit(); };
    list.push_back (noScale);

    State results { "recogniser results", false, false, false, Overlay::recogniser };
    results.recognition = Recognition::results;
    results.setup = [] (BWManager& m, BWMainView&) {
        // Three results are published before finished is emitted. Three is the count the panel
        // needs before it shows a results view rather than the no-scale line.
        m.scaleRecognizer.publishResults ({ { 1, 0, 0.1f }, { 2, 9, 0.1f }, { 10, 2, 0.2f } });
        m.scaleRecognizer.finished.emit();
    };
    list.push_back (results);

    State collapsed { "collapsed" };
    collapsed.collapsed = true;
    list.push_back (collapsed);
    return list;
}

// Built once during static initialisation. Both state-driven tests walk the same list.
const std::vector<State> states = makeStates();

// Opens an overlay the way the views do: through the model value that shows it.
void open (BWManager& manager, Overlay overlay)
{
    // Each overlay is opened by writing its model value with notify, as the views do. The library
    // alone goes through libraryRequest rather than a visible flag.
    switch (overlay)
    {
        // No overlay means nothing to write.
        case Overlay::none: break;
        case Overlay::settings: manager.settingsVisible.set (true, BWWriteFlags::notify); break;
        case Overlay::library: manager.libraryRequest.set (true, BWWriteFlags::notify); break;
        case Overlay::info: manager.infoVisible.set (true, BWWriteFlags::notify); break;
        case Overlay::recogniser: manager.recognizerVisible.set (true, BWWriteFlags::notify); break;
        case Overlay::notePresets: manager.notePresetsVisible.set (true, BWWriteFlags::notify); break;
        case Overlay::rhythmicPresets: manager.rhythmicPresetsVisible.set (true, BWWriteFlags::notify); break;
    }
}

// A named child of a view, bound to the live component.
using Binding = std::map<std::string, juce::Component*>;

// Maps each view name to its named children's live pointers. Each inner key must match a rule's
// child name in ReviewLayoutData.h, because checkRules looks every rule up here and reports one it
// cannot find. The pointers are only good while the editor lives.
std::map<std::string, Binding> bindViews (BWMainView& v)
{
    std::map<std::string, Binding> b;
    b["main view"] = {
        { "header", v.headerPanel.get() },
        { "chord editor", v.chordEditorPanel.get() },
        { "sequencer", v.sequencerPanel.get() },
        { "pads", v.padsPanel.get() },
        { "keyboard", v.keyboardPanel.get() },
        { "library", v.libraryPanel.get() },
        { "info", v.infoPanel.get() },
        { "settings", v.settingsPanel.get() },
        { "recogniser", v.recognizerPanel.get() },
        { "popup layer", &v.popupController },
        { "note presets", v.notePresetsPanel.get() },
        { "rhythmic presets", v.rhythmicPresetsPanel.get() },
        { "fluid editor", v.fluidChordEditor.get() },
        { "pads button", v.padsButton.get() },
        { "mask button", &v.maskButton },
        { "top mask", &v.topMask },
    };
    // The header's children, and below them the transport and the preset bar, each under its own
    // view name.
    auto& h = *v.headerPanel;
    b["header"] = {
        { "logo", &h.logoButton }, { "transport", &h.transport },        { "preset bar", &h.presetBar },
        { "Undo", &h.undoButton }, { "Redo", &h.redoButton },            { "RESET", &h.resetButton },
        { "PANIC", &h.panicButton }, { "settings", &h.settingsButton }, { "collapse", &h.collapseButton },
    };
    auto& tr = h.transport;
    // Transport and preset bar get views of their own, so their rules are placed inside the
    // header's rules through Review::ruled.
    b["transport"] = { { "play", &tr.playButton }, { "tempo", &tr.tempoSlider }, { "SYNC", &tr.syncButton } };
    auto& pb = h.presetBar;
    b["preset bar"] = { { "save", &pb.saveButton },         { "load", &pb.loadButton }, { "name", &pb.presetButton },
                        { "previous", &pb.previousButton }, { "next", &pb.nextButton } };
    auto& s = *v.sequencerPanel;
    b["sequencer panel"] = {
        { "title", s.titleLabel.get() },
        { "dice", s.diceButton.get() },
        { "on/off switch", s.enabledSwitch.get() },
        { "steps", s.stepsBox.get() },
        { "note length", s.noteLengthBox.get() },
        { "chords count", s.chordsCountBox.get() },
        { "infinity", s.infinityBox.get() },
        { "rhythmic presets", s.rhythmicPresetsButton.get() },
        { "note selector", s.noteSelector.get() },
        { "note presets", s.notePresetsButton.get() },
        { "chord lock", s.chordLockButton.get() },
        { "lock reset", s.lockResetButton.get() },
        { "robot", s.robotButton.get() },
        { "human", s.humanButton.get() },
        { "drag robot", s.dragRobotButton.get() },
        { "drag human", s.dragHumanButton.get() },
        { "delete robot", s.deleteRobotButton.get() },
        { "delete human", s.deleteHumanButton.get() },
        { "range", s.rangeSlider.get() },
        { "steps grid", s.stepGrid.get() },
        { "left", s.leftButton.get() },
        { "right", s.rightButton.get() },
        { "progression switch", s.progressionSwitch.get() },
        { "chord-name mask", s.chordNameMask.get() },
        { "chords-count mask", s.chordsCountMask.get() },
    };
    auto& e = *v.chordEditorPanel;
    b["chord editor"] = {
        { "dice", &e.diceButton },
        { "root Trigger", &e.rootTriggerButton },
        { "recogniser", &e.recognizerButton },
        { "scale dice", &e.scaleDiceButton },
        { "chord dice", &e.chordDiceButton },
        { "chord Trigger", &e.chordTriggerButton },
        { "scale Trigger", &e.scaleTriggerButton },
        { "root", &e.rootComboBox },
        { "scale", &e.scaleComboBox },
        { "chord", &e.chordComboBox },
        { "octave", &e.octaveComboBox },
        { "inversions tab", &e.inversionsEditor },
        { "velocity tab", &e.velocityEditor },
        { "arpeggiator/time tab", &e.arpTimeEditor },
    };
    auto& t = *v.settingsPanel;
    b["settings panel"] = {
        { "title", t.titleLabel.get() },
        { "channel caption", t.channelLabel.get() },
        { "channel", t.channelCombo.get() },
        { "outputs caption", t.outputsLabel.get() },
        { "outputs", t.outputsList.get() },
        { "mappings caption", t.mappingsLabel.get() },
        { "mappings", t.mappingsList.get() },
        { "voice distribution", t.voicingDistribution.get() },
        { "keyboard mode", t.keyboardModeToggle.get() },
        { "velocity mode", t.velocityModeToggle.get() },
        { "close", &t.closeButton },
        { "Reset", t.resetButton.get() },
        { "Clear", t.clearButton.get() },
    };
    // Created empty so the loop can add the five selectors by name.
    b["voice distribution"] = {};
    for (size_t k = 0; k < 5; ++k)
        b["voice distribution"]["voice " + std::to_string (k + 1)] = &t.voicingDistribution->selectors[k];
    auto& g = *v.recognizerPanel;
    b["recogniser panel"] = { { "close", &g.closeButton }, { "open", g.openButton.get() }, { "progress", g.progressBar.get() } };
    b["fluid editor"] = { { "bend range", &v.fluidChordEditor->bendRangeSlider }, { "amount", &v.fluidChordEditor->durationSlider } };
    b["about box"] = { { "close", &v.infoPanel->closeButton }, { "link", &v.infoPanel->linkButton } };
    b["note presets panel"] = { { "entries", &v.notePresetsPanel->getContainer() }, { "mask", &v.notePresetsPanel->getMask() } };
    auto& rp = *v.rhythmicPresetsPanel;
    b["rhythmic presets panel"] = { { "name", rp.nameEditor.get() }, { "SAVE", rp.saveButton.get() }, { "user presets", rp.presetList.get() } };
    // Both preset panels have eighteen buttons. Their names come from review::presetButtonName, so
    // they match the rule names. The note presets grid map is created by its first operator[].
    for (size_t i = 0; i < 18; ++i)
    {
        b["rhythmic presets panel"][review::presetButtonName ((int) i)] = &rp.presetButtons[i];
        b["note presets grid"][review::presetButtonName ((int) i)] = &v.notePresetsPanel->presetButtons[i];
    }
    // The parts every configuration tab shares through BWChordConfigurationTabCommon. The same
    // binding is reused for the VOICES, VELOCITY, timing and synchronised timing views.
    const auto frame = [] (BWChordConfigurationTabCommon& tab) {
        return Binding { { "infinity", tab.infinityButton.get() }, { "lock", tab.lockButton.get() },
                         { "reset", tab.resetButton.get() },       { "dice", tab.diceButton.get() },
                         { "title", tab.titleLabel.get() } };
    };
    auto& a = e.arpTimeEditor;
    b["arpeggiator/time tab"] = {
        { "ARP/TIME", a.arpTimeSwitch.get() },           { "SYNC", a.syncSwitch.get() },
        { "arpeggiator", a.arpEditor.get() },            { "timing", a.timingEditor.get() },
        { "synchronised timing", a.syncTimingEditor.get() },
    };
    auto& inv = e.inversionsEditor;
    b["VOICES tab"] = {
        { "INVERT", &inv.invertButton },
        { "inversion", &inv.inversionBox },
        { "inversion Trigger", &inv.inversionTriggerButton },
    };
    for (size_t k = 0; k < 5; ++k)
    {
        const auto voice = "voice " + std::to_string (k + 1);
        b["VOICES tab"][voice + " toggle"] = inv.voiceToggles[k].get();
        b["VOICES tab"][voice + " lock"] = inv.voiceLockButtons[k].get();
        b["VOICES tab"][voice + " octave"] = inv.octaveButtons[k].get();
    }
    // The range slider plus five slider rows and five masks. For example, voiceSliders[0] becomes
    // "row 1" and voiceMasks[0] becomes "mask 1".
    const auto voiceRows = [] (BWVoiceValueTab& tab) {
        Binding rows { { "range", tab.rangeSlider.get() } };
        for (size_t k = 0; k < 5; ++k)
        {
            rows["row " + std::to_string (k + 1)] = tab.voiceSliders[k].get();
            rows["mask " + std::to_string (k + 1)] = tab.voiceMasks[k].get();
        }
        return rows;
    };
    b["VELOCITY tab"] = voiceRows (e.velocityEditor);
    b["timing tab"] = voiceRows (*a.timingEditor);
    b["synchronised timing tab"] = voiceRows (*a.syncTimingEditor);
    b["timing frame"] = frame (*a.timingEditor);
    b["synchronised timing frame"] = frame (*a.syncTimingEditor);
    auto& arp = *a.arpEditor;
    // The mode names are given to modeButtons in index order, so modes[0] names modeButtons[0].
    static const char* modes[] = { "RANDOM", "UP", "DOWN", "UP & DOWN", "DOWN & UP", "ALL" };
    b["arpeggiator tab"] = { { "mode Trigger", arp.modeTriggerButton.get() },
                             { "rate", arp.rateComboBox.get() },
                             { "rate Trigger", arp.rateTriggerButton.get() },
                             { "swing", arp.swingSlider.get() } };
    // Six buttons, one per name above.
    for (size_t i = 0; i < 6; ++i)
        b["arpeggiator tab"][modes[i]] = arp.modeButtons[i].get();
    // The VOICES and VELOCITY frames are bound under view names of their own. Their rules come
    // from tabFrame with the same title.
    b["VOICES"] = frame (e.inversionsEditor);
    b["VELOCITY"] = frame (e.velocityEditor);
    auto& l = *v.libraryPanel;
    b["library panel"] = {
        { "search", &l.searchBox },     { "genre", &l.genreBox },           { "progress", &l.progressBar },
        { "close", &l.closeButton },    { "categories", &l.concertina },    { "presets", &l.presetList },
        { "save form", &l.savePresetPanel }, { "pack header", &l.packHeader },
    };
    auto& m = *s.chordNameMask;
    b["chord-name mask"] = { { "ring", m.ring.get() }, { "chord name", m.nameVisualizer.get() } };
    auto& k = *v.keyboardPanel;
    b["keyboard panel"] = {
        { "fluid settings", &k.bendSettingsButton }, { "fluid switch", &k.bendButton },
        { "chord name", &k.chordNameLabel },         { "PRESETS", &k.presetsButton },
        { "octave down", &k.octaveDownButton },      { "octave up", &k.octaveUpButton },
        { "DRAG CHORD", &k.chordDragButton },        { "DRAG SEQ", &k.sequenceDragButton },
        { "keyboard", &k.keyboard },                 { "slots", &k.presetSelector },
    };
    auto& p = *v.padsPanel;
    b["pads panel"] = {
        { "Latch", &p.latchButton }, { "Edit", &p.editButton },          { "Save", &p.saveButton },
        { "Clear", &p.clearButton }, { "Clear All", &p.clearAllButton },
    };
    // Pads are named "pad 1" to "pad 16" for pads[0] to [15].
    for (int i = 0; i < 16; ++i)
        b["pads panel"]["pad " + std::to_string (i + 1)] = p.pads[(size_t) i].get();
    return b;
}

// Symmetric: a pair (x, y) allows a and b in either order, and a y of "*" lets x overlap any
// sibling. For example, the pair ("mask", "*") allows "row 1" with "mask" and "mask" with "row 1".
bool allowed (const std::vector<std::pair<const char*, const char*>>& pairs, const std::string& a, const std::string& b)
{
    for (const auto& [x, y] : pairs)
    {
        const std::string first (x), second (y);
        if ((first == a && (second == b || second == "*")) || (first == b && (second == a || second == "*")))
            return true;
    }
    return false;
}

// Tells whether the name appears in a rule's mayLieOutside list.
bool listed (const std::vector<const char*>& names, const std::string& name)
{
    for (auto* n : names)
        if (name == n)
            return true;
    return false;
}

// Demangles the dynamic type name through the Itanium ABI and falls back to the raw name when
// status is not 0. It then appends the component's name in quotes when it has one, so a TextButton
// named Ok reads as juce::TextButton "Ok".
juce::String describe (const juce::Component& c)
{
    int status = 0;
    // The buffer comes from malloc, or is null on failure. std::free below accepts both.
    char* demangled = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
    juce::String s (status == 0 && demangled != nullptr ? demangled : typeid (c).name());
    std::free (demangled);
    if (c.getName().isNotEmpty())
        s << " \"" << c.getName() << "\"";
    return s;
}

// Names the topmost component at the point, or "nothing" when the point lies outside every
// component.
juce::String describeAt (juce::Component& top, juce::Point<int> p)
{
    auto* hit = top.getComponentAt (p);
    return hit != nullptr ? describe (*hit) : juce::String ("nothing");
}

// Rectangle::toString gives "x y w h", so a rectangle at 10, 20 of 30 by 40 reads "(10, 20, 30,
// 40)". keyOf later drops everything inside such brackets.
juce::String str (R r) { return "(" + r.toString().replace (" ", ", ") + ")"; }

// Every finding as one line: "state WxH | view | what".
struct Review
{
    // Collected over every state and size, never cleared, in the form add() builds.
    std::vector<std::string> findings;

    // What the side-by-side picture of the current state and size shows: every rule's
    // rectangle placed in its parent's rule, the live one, and the places found wrong, all in
    // the editor's coordinates.
    const juce::Component* top = nullptr;
    // One entry per named child that shows: its name, its rule rectangle and live rectangle in
    // editor coordinates, whether they differ, and the component.
    std::vector<review::Drawn> drawn;
    std::vector<review::Drawn> marks; // each with the view it was found in
    // Each named child's rule rectangle in editor coordinates. A nested view is placed by its
    // parent's rule rather than by where it actually lies, so one misplaced parent does not shift
    // all its children's rules.
    std::map<const juce::Component*, R> ruled;
    // Counts the probes of each anchor region. startPicture does not clear it, so it adds up over
    // all states and sizes, and the test requires a count above zero for each listed region.
    std::map<std::string, int> anchorsProbed; // a probe that never runs proves nothing

    // Called once per state and size, before any check. It clears the picture and the rule places
    // but keeps findings and anchor counts.
    void startPicture (const juce::Component& editor)
    {
        top = &editor;
        drawn.clear();
        marks.clear();
        ruled.clear();
    }

    R onTop (const juce::Component& c, R area) const { return top != nullptr ? top->getLocalArea (&c, area) : area; }

    // A place found wrong, marked on the picture when its view shows.
    void mark (const juce::Component& view, R onEditor)
    {
        // A mark has no name or rule rectangle. It carries the wrong place and the view, which
        // lets writeSheet pick only the marks of views in front.
        if (showsOnTop (view))
            marks.push_back ({ {}, {}, onEditor, true, &view });
    }

    // Visible together with every holder up to the editor (a hidden panel's children keep
    // their own visible flags).
    bool showsOnTop (const juce::Component& c) const
    {
        // Stops before top, so the editor's own visible flag is not consulted.
        for (auto* p = &c; p != nullptr && p != top; p = p->getParentComponent())
            if (! p->isVisible())
                return false;
        return true;
    }

    // Every finding reads "state WxH | view | what", and keyOf relies on the " | " after the size.
    void add (const State& st, Size size, const juce::String& view, const juce::String& what)
    {
        findings.push_back ((juce::String (st.name) + " " + juce::String (size.w) + "x" + juce::String (size.h) + " | "
                             + view + " | " + what)
                                .toStdString());
    }

    // The named children against the rules, and the siblings' overlaps.
    void checkRules (const State& st, Size size, const review::ViewRules& rules, const Binding& live, const juce::Component& parent)
    {
        // Each rule is a function of the parent's current size.
        const int W = parent.getWidth(), H = parent.getHeight();
        // The view's own place by its parent's rule where one was drawn, else where it is.
        const auto found = ruled.find (&parent);
        // Where the parent's own rule put it when that rule was checked earlier in this picture,
        // otherwise its live place in the editor. For this reason, views are checked parents
        // first.
        const auto origin = (found != ruled.end() ? found->second : onTop (parent, parent.getLocalBounds())).getPosition();
        std::map<std::string, R> expected;
        for (const auto& rule : rules.children)
        {
            auto it = live.find (rule.child);
            if (it == live.end() || it->second == nullptr)
            {
                add (st, size, rules.view, juce::String ("no live component for ") + rule.child);
                continue;
            }
            // The rule's rectangle in the parent's coordinates, compared with getBounds exactly,
            // so one pixel off is a finding.
            const auto want = rule.bounds (W, H);
            expected[rule.child] = want;
            const auto got = it->second->getBounds();
            const bool off = got != want;
            if (off)
                add (st, size, rules.view, juce::String (rule.child) + " at " + str (got) + ", rule " + str (want));
            // A child bound under this view but attached elsewhere is reported even when its
            // bounds match.
            if (it->second->getParentComponent() != &parent)
                add (st, size, rules.view, juce::String (rule.child) + " is not a child of the view");
            // Stored even when the child is off, so views nested in it are placed by its rule.
            ruled[it->second] = want + origin;
            if (showsOnTop (*it->second))
                drawn.push_back ({ rule.child, want + origin, onTop (parent, got), off, it->second });
        }

        // expected is a std::map ordered by name, so each unordered pair is visited once.
        for (auto a = expected.begin(); a != expected.end(); ++a)
            for (auto b = std::next (a); b != expected.end(); ++b)
            {
                if (allowed (rules.overlapsAllowed, a->first, b->first))
                    continue;
                auto* ca = live.at (a->first);
                auto* cb = live.at (b->first);
                // A hidden sibling can share space freely.
                if (! ca->isVisible() || ! cb->isVisible())
                    continue;
                // Only what lies on the view counts: closed overlays wait beyond its edges.
                const auto area = parent.getLocalBounds();
                // Both live rectangles are clipped to the view before they meet, so an overlap
                // beyond the view's edges does not count.
                const auto liveCross = ca->getBounds().getIntersection (area).getIntersection (cb->getBounds().getIntersection (area));
                // A clash in the rules themselves is reported first. A live overlap is reported
                // only when the rules keep the two apart. Rectangles that merely share an edge do
                // not intersect.
                if (a->second.getIntersection (area).intersects (b->second.getIntersection (area)))
                {
                    add (st, size, rules.view, juce::String ("rules overlap: ") + a->first + " " + str (a->second) + " and "
                                                   + b->first + " " + str (b->second));
                    mark (parent, a->second.getIntersection (b->second) + origin);
                }
                else if (! liveCross.isEmpty())
                {
                    add (st, size, rules.view, juce::String ("overlap: ") + a->first + " and " + b->first);
                    mark (parent, onTop (parent, liveCross));
                }
            }

        // Goes over every bound name of the view, including those no rule places. Empty children
        // and names on the rule's mayLieOutside list are skipped.
        for (const auto& [name, component] : live)
            if (component != nullptr && component->isVisible() && ! listed (rules.mayLieOutside, name)
                && ! parent.getLocalBounds().contains (component->getBounds()) && ! component->getBounds().isEmpty())
            {
                add (st, size, rules.view, juce::String (name) + " " + str (component->getBounds()) + " outside " + str (parent.getLocalBounds()));
                mark (parent, onTop (parent, component->getBounds()));
            }
    }

    // Each anchor of a view that shows there (nothing in front of it) has the colour the
    // rules give it in the editor's snapshot.
    void checkAnchors (const State& st, Size size, const review::ViewRules& rules, juce::Component& parent, const juce::Image& shot)
    {
        // Anchor points are functions of the parent's size, like the rules.
        for (const auto& anchor : rules.anchors)
        {
            const auto local = anchor.at (parent.getWidth(), parent.getHeight());
            // An anchor that falls outside its view at this size is not probed.
            if (! parent.getLocalBounds().contains (local))
                continue;
            const auto p = top->getLocalPoint (&parent, local);
            // top is held const, and getComponentAt needs a non-const editor.
            auto* hit = const_cast<juce::Component*> (top)->getComponentAt (p);
            // The anchor is skipped when something of another view lies in front at that point, or
            // when the point is outside the snapshot. Only unskipped probes are counted.
            if (hit == nullptr || ! (hit == &parent || parent.isParentOf (hit)) || ! shot.getBounds().contains (p))
                continue;
            ++anchorsProbed[anchor.region];
            const auto seen = shot.getPixelAt (p.x, p.y);
            // A channel tolerance of 3 absorbs antialiasing and rounding of the rule colour.
            if (! uitest::coloursClose (seen, juce::Colour (anchor.colour), 3))
            {
                add (st, size, rules.view, juce::String ("anchor ") + anchor.region + " shows another colour (at " + str (R (p.x, p.y, 1, 1))
                                               + ": " + seen.toDisplayString (true) + ")");
                // A 7x7 square centred on the probed pixel.
                mark (parent, R (p.x - 3, p.y - 3, 7, 7));
            }
        }
    }

    // The whole tree: negative sizes anywhere, and visible unnamed children outside their
    // parent (named ones are judged by their view's rules above). What a viewport shows is
    // larger than the viewport by design; a drawable is placed by its transform; a subtree
    // that lies wholly off the view (a closed overlay) is judged when it is open.
    void checkTree (const State& st, Size size, const juce::Component& c, const std::set<const juce::Component*>& named,
                    const juce::Component& view, const juce::String& path)
    {
        // Recursive over the whole tree. c is the parent whose children are judged, and path names
        // them in findings.
        for (auto* child : c.getChildren())
        {
            const auto where = path + "/" + describe (*child);
            if (child->getWidth() < 0 || child->getHeight() < 0)
                add (st, size, where, "negative size " + str (child->getBounds()));
            const auto inParent = child->getBoundsInParent();
            // A juce::Viewport holds its content through an inner holder, so c here is that holder
            // when its parent is a viewport, and child is the viewed content. That content may be
            // far larger than the holder.
            const auto* viewport = dynamic_cast<const juce::Viewport*> (c.getParentComponent());
            const bool viewed = viewport != nullptr && viewport->getViewedComponent() == child;
            // A list keeps a few blank spare rows past its last one.
            const auto* outerViewport = c.getParentComponent() != nullptr
                                            ? dynamic_cast<const juce::Viewport*> (c.getParentComponent()->getParentComponent())
                                            : nullptr;
            // Rows starting at or below the bottom of a list's viewed component are the spare
            // blank rows, not strays.
            const bool spareRow = outerViewport != nullptr && outerViewport->getViewedComponent() == &c
                                  && inParent.getY() >= c.getHeight();
            // A preset row opens like an accordion: its open part waits below its closed
            // height, clipped until the row opens.
            const bool openPart = dynamic_cast<const BWPresetList::PresetItem::PresetComponent*> (&c) != nullptr
                                  && inParent.getY() >= c.getHeight();
            // Only visible, unnamed, non-empty children are judged, after the viewport, spare-row
            // and open-part exemptions. Named children were already judged by their views' rules.
            if (child->isVisible() && named.count (child) == 0 && ! viewed && ! spareRow && ! openPart
                && ! inParent.isEmpty() && ! c.getLocalBounds().contains (inParent))
            {
                add (st, size, where, "outside its parent: " + str (inParent) + " in " + str (c.getLocalBounds()));
                mark (c, onTop (c, inParent));
            }
            // The walk enters only visible children whose screen bounds meet the main view. This
            // is how overlays parked off the view are left out until they open.
            if (child->isVisible() && child->getScreenBounds().intersects (view.getScreenBounds()))
                checkTree (st, size, *child, named, view, where);
        }
    }
};

// Every control that shows some of itself must take a click somewhere on what shows: a
// control covered by a sibling, or cut down to nothing by its parents, cannot be used.
bool isControl (const juce::Component& c)
{
    // The four kinds a user clicks or types into. Labels and plain components are never tried.
    return dynamic_cast<const juce::Button*> (&c) != nullptr || dynamic_cast<const juce::ComboBox*> (&c) != nullptr
           || dynamic_cast<const juce::Slider*> (&c) != nullptr || dynamic_cast<const juce::TextEditor*> (&c) != nullptr;
}

// What of `c` its ancestors up to `top` leave showing, in `top`'s coordinates.
R shownArea (const juce::Component& c, const juce::Component& top)
{
    // Starts with the whole component in top's coordinates and cuts it down to each ancestor in
    // turn. A hidden ancestor leaves nothing, and top's own bounds cut last.
    R area = top.getLocalArea (&c, c.getLocalBounds());
    for (auto* p = c.getParentComponent(); p != nullptr && p != &top; p = p->getParentComponent())
    {
        if (! p->isVisible())
            return {};
        area = area.getIntersection (top.getLocalArea (p, p->getLocalBounds()));
    }
    return area.getIntersection (top.getLocalBounds());
}

// Masks, the fluid editor and the recogniser's results lie over controls on purpose: a
// control under one of them is meant to be out of reach. So does the editor's resize corner,
// which stays on top of whatever reaches the window's lower right corner so the host's size
// can always be changed.
bool meantToCover (const juce::Component* hit)
{
    // Walks up from the hit component, so a hit on any child of a mask or of the results view
    // counts as covering on purpose.
    for (auto* c = hit; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const BWMaskComponent*> (c) != nullptr || dynamic_cast<const BWMaskButton*> (c) != nullptr
            || dynamic_cast<const BWSequencerMask*> (c) != nullptr || dynamic_cast<const BWFluidChordEditor*> (c) != nullptr
            || dynamic_cast<const BWRecognizerPanel::DetectionResults*> (c) != nullptr
            || dynamic_cast<const juce::ResizableCornerComponent*> (c) != nullptr)
            return true;
    return false;
}

// True when the control does not want clicks, shows nothing, or the sampled grid finds it, one of
// its children, or a deliberate cover at the top of some point.
bool answersClick (juce::Component& c, juce::Component& top)
{
    bool self = true, children = true;
    // Only the first flag matters here. Whether it lets clicks through to its children is not
    // consulted.
    c.getInterceptsMouseClicks (self, children);
    if (! self)
        return true; // set to ignore the mouse (a transport following the host)
    const auto area = shownArea (c, top);
    if (area.isEmpty())
        return true; // nothing of it shows, nothing to click
    // Samples about eight points per side. A 100x20 area gives stepX 12 and stepY 2, so columns at
    // 0, 12, up to 96 and ten rows, ninety probes in all. The search stops at the first point that
    // answers.
    const int stepX = std::max (1, area.getWidth() / 8), stepY = std::max (1, area.getHeight() / 8);
    for (int y = area.getY(); y < area.getBottom(); y += stepY)
        for (int x = area.getX(); x < area.getRight(); x += stepX)
            if (auto* hit = top.getComponentAt (x, y); hit != nullptr && (hit == &c || c.isParentOf (hit) || meantToCover (hit)))
                return true;
    return false;
}

// A hidden component's whole subtree is skipped. A disabled control is left out, but its children
// are still visited.
void collectControls (juce::Component& c, std::vector<juce::Component*>& out)
{
    for (auto* child : c.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (isControl (*child) && child->isEnabled())
            out.push_back (child);
        collectControls (*child, out);
    }
}

// A finding without its state, size and rectangles: what the list of known findings holds.
std::string keyOf (const std::string& finding)
{
    // Keeps the text after the first " | ", so the state and size go. Bracketed text is removed at
    // any depth. So "x 1024x768 | header | Undo at (1, 2, 3, 4), rule (5, 6, 7, 8)" becomes
    // "header | Undo at , rule ", and a colour inside an anchor's bracket goes with it.
    const auto start = finding.find (" | ");
    std::string key;
    int depth = 0;
    for (char ch : finding.substr (start + 3))
    {
        if (ch == '(')
            ++depth;
        else if (ch == ')')
            --depth;
        else if (depth == 0)
            key += ch;
    }
    return key;
}

// What the review has found and not yet mended. The test fails on anything not listed here,
// and on an entry that no longer happens, so the list always says what is still wrong.
const std::set<std::string>& knownFindings()
{
    // Each line of the included file is one key string in keyOf's form, separated by commas.
    static const std::set<std::string> known = {
#include "review_known_findings.inc"
    };
    return known;
}

TEST (LayoutReview, EveryViewFollowsItsRulesAtEverySize)
{
    // One collector for the whole run, so findings and anchor counts from all states meet at the
    // end.
    Review review;

    for (const auto& st : states)
    {
        // A fresh model and editor for each state, so no state leaves anything behind for the
        // next.
        uitest::ModelFixture model;
        BWManager& manager = model.manager();
        // Written silently before the editor exists, so the editor starts at 640x480. The first
        // size in the loop is then reached by a real resize.
        manager.editorBounds.set ({ 0, 0, 640, 480 }, BWWriteFlags::silent);
        auto editor = std::make_unique<BWEditor> (model.processor());
        auto& view = *editor->mainView;
        // A host shows the editor; hit tests only find visible components.
        editor->setVisible (true);
        // The collapsed state starts expanded, so that the header click has something to collapse.
        if (st.collapsed)
            editor->setSize (1024, 768);

        if (st.pads)
            manager.padsVisible.set (true, BWWriteFlags::notify);
        if (st.fluidEditor)
            manager.bendSettingsVisible.set (true, BWWriteFlags::notify);
        if (st.slots)
        {
            // The toggle is set without a notification, and the handler is then called directly,
            // as a click would reach it.
            view.keyboardPanel->presetsButton.setToggleState (true, juce::dontSendNotification);
            view.keyboardPanel->buttonClicked (&view.keyboardPanel->presetsButton);
        }
        if (st.sequencerOn)
            manager.sequencer.enabled.set (true, BWWriteFlags::notify);
        if (st.playing)
            manager.renderer.playing.set (true, BWWriteFlags::notify);
        if (st.popups)
        {
            // A pack that exists, samples that are missing, and a pack to delete: three
            // kinds of popup, stacked, the last one asking Yes, No or Cancel.
            manager.popupSignal.emit (BWPopupType::packExists, "Pack A", {});
            manager.popupSignal.emit (BWPopupType::samplesMissing, "a.wav\nb.wav", {});
            manager.popupSignal.emit (BWPopupType::confirmPackDelete, "Pack A", [] (int) {});
            // Delivers the three queued popups at once instead of waiting for the signal's timer.
            uitest::fireTimer (manager.popupSignal);
        }
        if (st.byRequest)
            open (manager, st.overlay);
        if (st.setup)
            st.setup (manager, view);
        // Pending messages run and slides finish before any size is checked, so the rules meet
        // finished layouts.
        uitest::flushMessages();
        uitest::finishAnimations();
        if (st.collapsed)
        {
            // The click resizes the editor itself, and the next lines flush, finish the slide and
            // flush again before the new size is asserted.
            view.headerPanel->collapseButton.triggerClick();
            uitest::flushMessages();
            uitest::finishAnimations();
            uitest::flushMessages();
            EXPECT_EQ (editor->getBounds(), R (0, 0, 820, 615)) << "the collapse click";
        }
        if (juce::String (st.name).contains ("robot chord"))
        {
            // The robot-chord states must have moved the dice selector to kind 2 before any size
            // is checked.
            EXPECT_EQ (manager.dice.adapter.selector.get().kind, 2) << st.name;
        }

        std::vector<Size> stateSizes (std::begin (sizes), std::end (sizes));
        if (st.collapsed)
            stateSizes = { { 820, 615 } };
        // The first size shows step 1, and each later size is three steps further on.
        int step = 1;
        for (const auto size : stateSizes)
        {
            // Rules hold for a layout, not for a slide's end: every size is reached by a resize.
            if (! st.collapsed)
                editor->setSize (size.w, size.h);
            if (st.playing)
            {
                // The playing step moves on between sizes: its marker must follow.
                manager.renderer.currentStep.set (step, BWWriteFlags::notify);
                step += 3;
            }
            uitest::flushMessages();

            // Bound again at every size, so components that have been made again since the last
            // size are picked up.
            const auto live = bindViews (view);
            std::set<const juce::Component*> named;
            // Every bound component is exempt from checkTree's outside test, because its view's
            // rules judge it.
            for (const auto& [_, binding] : live)
                for (const auto& [__, c] : binding)
                    named.insert (c);

            review.startPicture (*editor);
            // One snapshot per size serves every anchor check below. Anything drawn after this
            // point is not seen.
            const auto shot = uitest::snapshot (*editor);
            auto& chordEditor = *view.chordEditorPanel;
            auto& arpTime = chordEditor.arpTimeEditor;

            // Parents are checked before the views inside them, for example header before
            // transport, so that ruled already holds the parent's rule place when the child's
            // rules are set out.
            review.checkRules (st, size, review::mainView (st.fluidEditor, st.overlay), live.at ("main view"), view);
            review.checkRules (st, size, review::header(), live.at ("header"), *view.headerPanel);
            review.checkRules (st, size, review::transport(), live.at ("transport"), view.headerPanel->transport);
            review.checkRules (st, size, review::presetBar(), live.at ("preset bar"), view.headerPanel->presetBar);
            // The settings panel is judged even while it is closed, because its rules hold
            // wherever it waits.
            review.checkRules (st, size, review::settingsPanel(), live.at ("settings panel"), *view.settingsPanel);
            if (st.overlay == Overlay::settings)
            {
                auto& settings = *view.settingsPanel;
                int mappingRows = 0, outputRows = 0;
                // Rows without a component give null, and rows of another type fail the cast. Only
                // real mapping rows are counted.
                for (int row = 0; row < settings.mappingsList->getModel()->getNumRows(); ++row)
                    if (auto* item = dynamic_cast<BWSettingsPanel::MidiMappingsListItem*> (settings.mappingsList->getComponentForRowNumber (row)))
                    {
                        ++mappingRows;
                        review.checkRules (st, size, review::mappingRow(),
                                           { { "name", &item->nameLabel }, { "CC/KEY", &item->kindSwitch }, { "number", &item->numberCombo } }, *item);
                    }
                // Four output rows must exist at every size while the settings are open.
                for (int row = 0; row < 4; ++row)
                    if (auto* item = dynamic_cast<BWSettingsPanel::MidiOutputsListItem*> (settings.outputsList->getComponentForRowNumber (row)))
                    {
                        ++outputRows;
                        review.checkRules (st, size, review::outputRow(), { { "device", &item->deviceCombo } }, *item);
                    }
                EXPECT_GT (mappingRows, 0) << "mapping rows shown at " << size.w;
                EXPECT_EQ (outputRows, 4) << "output rows shown at " << size.w;
            }
            review.checkRules (st, size, review::voiceDistribution(), live.at ("voice distribution"), *view.settingsPanel->voicingDistribution);
            review.checkAnchors (st, size, review::voiceDistribution(), *view.settingsPanel->voicingDistribution, shot);
            review.checkAnchors (st, size, review::settingsSwitch(), *view.settingsPanel->keyboardModeToggle, shot);
            review.checkAnchors (st, size, review::settingsSwitch(), *view.settingsPanel->velocityModeToggle, shot);
            review.checkRules (st, size, review::recogniserPanel(), live.at ("recogniser panel"), *view.recognizerPanel);
            if (st.recognition == Recognition::results && st.overlay == Overlay::recogniser)
            {
                auto* results = view.recognizerPanel->resultsView.get();
                ASSERT_NE (results, nullptr) << "the results show";
                // The results view is judged as the only ruled child of the recogniser panel, and
                // then its own close button and entries by the rules for that many results.
                review.checkRules (st, size, review::recogniserWithResults(), { { "results", results } }, *view.recognizerPanel);
                Binding entries { { "close", &results->closeButton } };
                for (size_t i = 0; i < results->entries.size(); ++i)
                    entries["result " + std::to_string (i + 1)] = results->entries[i].button.get();
                review.checkRules (st, size, review::detectionResults ((int) results->entries.size()), entries, *results);
                review.checkAnchors (st, size, review::detectionResults ((int) results->entries.size()), *results, shot);
            }
            review.checkRules (st, size, review::fluidEditor(), live.at ("fluid editor"), *view.fluidChordEditor);
            review.checkRules (st, size, review::aboutBox(), live.at ("about box"), *view.infoPanel);
            review.checkRules (st, size, review::notePresetsPanel(), live.at ("note presets panel"), *view.notePresetsPanel);
            review.checkRules (st, size, review::notePresetsGrid(), live.at ("note presets grid"), *view.notePresetsPanel);
            review.checkAnchors (st, size, review::notePresetsGrid(), *view.notePresetsPanel, shot);
            review.checkRules (st, size, review::rhythmicPresetsPanel(), live.at ("rhythmic presets panel"), *view.rhythmicPresetsPanel);
            review.checkAnchors (st, size, review::rhythmicPresetsPanel(), *view.rhythmicPresetsPanel, shot);
            review.checkRules (st, size, review::chordEditorPanel(), live.at ("chord editor"), chordEditor);
            review.checkRules (st, size, review::arpTimeTab(), live.at ("arpeggiator/time tab"), arpTime);
            review.checkRules (st, size, review::inversionsTab(), live.at ("VOICES tab"), chordEditor.inversionsEditor);
            review.checkRules (st, size, review::tabFrame ("VOICES"), live.at ("VOICES"), chordEditor.inversionsEditor);
            review.checkRules (st, size, review::tabFrame ("VELOCITY"), live.at ("VELOCITY"), chordEditor.velocityEditor);
            review.checkRules (st, size, review::voiceValueTab (review::VoiceTab::velocity), live.at ("VELOCITY tab"), chordEditor.velocityEditor);
            review.checkAnchors (st, size, review::chordEditorRangeSlider(), *chordEditor.velocityEditor.rangeSlider, shot);
            // Each timing tab, and below the arpeggiator tab, is judged only while the mode shows
            // it.
            if (arpTime.timingEditor->isVisible())
            {
                review.checkRules (st, size, review::tabFrame (""), live.at ("timing frame"), *arpTime.timingEditor);
                review.checkRules (st, size, review::voiceValueTab (review::VoiceTab::timing), live.at ("timing tab"), *arpTime.timingEditor);
                review.checkAnchors (st, size, review::chordEditorRangeSlider(), *arpTime.timingEditor->rangeSlider, shot);
            }
            if (arpTime.syncTimingEditor->isVisible())
            {
                review.checkRules (st, size, review::tabFrame (""), live.at ("synchronised timing frame"), *arpTime.syncTimingEditor);
                review.checkRules (st, size, review::voiceValueTab (review::VoiceTab::syncTiming), live.at ("synchronised timing tab"),
                                   *arpTime.syncTimingEditor);
                review.checkAnchors (st, size, review::chordEditorRangeSlider(), *arpTime.syncTimingEditor->rangeSlider, shot);
            }
            if (arpTime.arpEditor->isVisible())
            {
                review.checkRules (st, size, review::arpeggiatorTab(), live.at ("arpeggiator tab"), *arpTime.arpEditor);
                review.checkAnchors (st, size, review::arpeggiatorTab(), *arpTime.arpEditor, shot);
                for (auto& button : arpTime.arpEditor->modeButtons)
                    review.checkRules (st, size, review::arpModeButton(),
                                       { { "mode", &button->modeButton }, { "triggered", &button->triggeredButton } }, *button);
            }
            if (st.popups)
            {
                auto& layer = view.popupController;
                // The three popups stack in emission order. Index 0 is the Ok popup, index 1 the
                // missing samples list, and the top one asks Yes, No or Cancel.
                ASSERT_EQ (layer.getPopups().size(), 3u);
                EXPECT_TRUE (layer.isVisible());
                Binding popups;
                for (size_t i = 0; i < layer.getPopups().size(); ++i)
                    popups["popup " + std::to_string (i + 1)] = layer.getPopups()[i].get();
                review.checkRules (st, size, review::popupLayer ((int) layer.getPopups().size()), popups, layer);
                auto& top = *layer.getTopPopup();
                const Binding buttons { { "message", &top.messageLabel },
                                        { "Yes", top.yesButton.get() },
                                        { "No", top.noButton.get() },
                                        { "Cancel", top.cancelButton.get() } };
                review.checkRules (st, size, review::yesNoCancelPopup(), buttons, top);
                auto& exists = *layer.getPopups()[0];
                review.checkRules (st, size, review::okPopup(), { { "message", &exists.messageLabel }, { "Ok", exists.okButton.get() } }, exists);
                auto& samples = *layer.getPopups()[1];
                review.checkRules (st, size, review::missingSamplesPopup(),
                                   { { "message", &samples.messageLabel }, { "list", samples.listEditor.get() }, { "Ok", samples.okButton.get() } },
                                   samples);
            }
            if (st.overlay == Overlay::library)
            {
                EXPECT_EQ (view.libraryPanel->savePresetPanel.isVisible(), st.savePanel) << st.name;
                EXPECT_EQ (view.libraryPanel->packHeader.isVisible(), st.packShown) << st.name;
                // The library rules depend on whether the save form and the pack header show.
                review.checkRules (st, size, review::libraryPanel (st.savePanel, st.packShown), live.at ("library panel"), *view.libraryPanel);
                // The pack rows of the category tree.
                const auto packRows = visibleOfType<BWLibraryPanel::BrowserPresetItem::PackComponent> (view.libraryPanel->concertina);
                if (st.packShown)
                {
                    EXPECT_FALSE (packRows.empty()) << st.name << ": the tree shows the pack at " << size.w;
                }
                // Each visible pack row is judged by rules scaled to its own width.
                for (auto* row : packRows)
                    review.checkRules (st, size, review::packRow (row->getWidth()),
                                       { { "delete", &row->deleteButton }, { "export", &row->exportButton } }, *row);

                // The rows the list shows, closed.
                const auto rows = visibleOfType<BWPresetList::PresetItem::PresetComponent> (view.libraryPanel->presetList);
                // Opened by the preset name the library shows every preset (or the user presets
                // the state chose); the save form shows the (here empty) user presets, a new
                // pack none.
                if (! st.packShown && ! st.savePanel)
                {
                    // Only the states opened by the preset name, without a pack, must show rows.
                    EXPECT_FALSE (rows.empty()) << st.name << ": the list shows rows at " << size.w;
                }
                auto& presetList = view.libraryPanel->presetList;
                // Row rules depend on the list's row unit, its scroll bar thickness and whether
                // the row is a user preset.
                for (auto* row : rows)
                    review.checkRules (st, size,
                                       review::presetRow (presetList.rowUnit, presetList.getScrollBarThickness(), ! row->item.isFactory),
                                       { { "open", &row->expandButton },
                                         { "favourite", &row->favouriteButton },
                                         { "rename", &row->renameButton },
                                         { "fast slot", &row->fastSlotBox },
                                         { "rename field", &row->nameEditor },
                                         { "tag 1", &row->tagBoxes[0] },
                                         { "tag 2", &row->tagBoxes[1] },
                                         { "tag 3", &row->tagBoxes[2] },
                                         { "LOAD SEQUENCER", &row->loadSequencerButton },
                                         { "LOAD PADS", &row->loadPadsButton },
                                         { "delete", &row->deleteButton } },
                                       *row);
                if (st.renaming)
                {
                    // Counts the visible rename fields among the visible rows.
                    const auto shown = std::count_if (rows.begin(), rows.end(), [] (auto* r) { return r->nameEditor.isVisible(); });
                    EXPECT_EQ (shown, 1) << "the rename field shows at " << size.w;
                }
                if (st.userRowOpen)
                {
                    // Counts the non-factory rows that report themselves open.
                    const auto open = std::count_if (rows.begin(), rows.end(), [] (auto* r) { return ! r->item.isFactory && r->item.isRowOpen(); });
                    EXPECT_EQ (open, 1) << "the user row shows open at " << size.w;
                }
                if (st.packShown)
                {
                    auto& h = view.libraryPanel->packHeader;
                    review.checkRules (st, size, review::packHeader(),
                                       { { "background", &h.background },
                                         { "cover", &h.imageView },
                                         { "add cover", &h.addImageButton },
                                         { "remove cover", &h.removeImageButton },
                                         { "edit name", &h.editNameButton },
                                         { "edit author", &h.editAuthorButton },
                                         { "edit description", &h.editDescriptionButton },
                                         { "name", &h.nameEditor },
                                         { "author", &h.authorEditor },
                                         { "description", &h.descriptionEditor } },
                                       h);
                }
                auto& library = *view.libraryPanel;
                // The search box is judged in every library state, with or without the save form.
                review.checkRules (st, size, review::searchBox(),
                                   { { "clear", &library.searchBox.clearButton }, { "text", &library.searchBox.editor } }, library.searchBox);
                if (st.savePanel)
                {
                    auto& form = library.savePresetPanel;
                    // The save form's name, three tags, SAVE and close are judged only when the
                    // state shows it.
                    review.checkRules (st, size, review::saveForm(),
                                       { { "name", &form.nameEditor },
                                         { "tag 1", &form.tagBoxes[0] },
                                         { "tag 2", &form.tagBoxes[1] },
                                         { "tag 3", &form.tagBoxes[2] },
                                         { "SAVE", &form.saveButton },
                                         { "close", &form.closeButton } },
                                       form);
                }
            }
            review.checkRules (st, size, review::sequencerPanel(), live.at ("sequencer panel"), *view.sequencerPanel);
            review.checkRules (st, size, review::chordNameMask(), live.at ("chord-name mask"), *view.sequencerPanel->chordNameMask);
            review.checkRules (st, size, review::keyboardPanel (st.slots), live.at ("keyboard panel"), *view.keyboardPanel);
            review.checkRules (st, size, review::padsPanel(), live.at ("pads panel"), *view.padsPanel);
            // These views are probed in every state. checkAnchors skips the anchors that another
            // view covers, so closed or hidden views add no probes.
            for (const auto& [rules, component] : std::vector<std::pair<review::ViewRules, juce::Component*>> {
                     { review::transport(), &view.headerPanel->transport },
                     { review::presetBar(), &view.headerPanel->presetBar },
                     { review::aboutBox(), view.infoPanel.get() },
                     { review::recogniserPanel(), view.recognizerPanel.get() },
                     { review::settingsPanel(), view.settingsPanel.get() },
                     { review::libraryPanel (st.savePanel, st.packShown), view.libraryPanel.get() } })
                review.checkAnchors (st, size, rules, *component, shot);
            // The main view's own fills show only while nothing lies over them.
            if (st.overlay == Overlay::none && ! st.popups && ! st.fluidEditor)
                review.checkAnchors (st, size, review::mainView (false), view, shot);
            // Starts at the editor, but recursion only enters children that meet the main view.
            review.checkTree (st, size, *editor, named, view, "editor");

            // The subtrees whose controls must take clicks: the open overlay, the top popup, or
            // the main panels.
            std::vector<juce::Component*> roots;
            switch (st.overlay)
            {
                case Overlay::none:
                    if (st.popups)
                    {
                        // Popups lie over everything, so only the top one's controls must answer.
                        roots = { view.popupController.getTopPopup() };
                        break;
                    }
                    // The pads panel replaces the sequencer when shown. The fluid editor, when
                    // open, adds its own controls.
                    roots = { view.headerPanel.get(), view.chordEditorPanel.get(), view.keyboardPanel.get(),
                              st.pads ? (juce::Component*) view.padsPanel.get() : view.sequencerPanel.get() };
                    if (st.fluidEditor)
                        roots.push_back (view.fluidChordEditor.get());
                    break;
                case Overlay::settings: roots = { view.settingsPanel.get() }; break;
                case Overlay::library: roots = { view.libraryPanel.get() }; break;
                case Overlay::info: roots = { view.infoPanel.get() }; break;
                case Overlay::recogniser: roots = { view.recognizerPanel.get() }; break;
                case Overlay::notePresets: roots = { view.notePresetsPanel.get() }; break;
                case Overlay::rhythmicPresets: roots = { view.rhythmicPresetsPanel.get() }; break;
            }
            std::vector<juce::Component*> controls;
            for (auto* root : roots)
                collectControls (*root, controls);
            for (auto* control : controls)
                if (! answersClick (*control, *editor))
                {
                    review.add (st, size, describe (*control),
                                "takes no click where it shows " + str (shownArea (*control, *editor)) + ", covered by "
                                    + describeAt (*editor, shownArea (*control, *editor).getCentre()));
                    // The mark is drawn on the control's shown area in editor coordinates.
                    review.mark (*control, shownArea (*control, *editor));
                }

            // step was already moved on by three after this size's write, so this write shows a
            // later step than the one just drawn. Any changed pixel in the grid counts as the
            // marker moving.
            if (st.playing && size.w >= 820)
            {
                // The marker follows the playing step: one step on, the step grid shows it
                // elsewhere.
                auto& grid = *view.sequencerPanel->stepGrid;
                const auto before = uitest::snapshot (grid);
                manager.renderer.currentStep.set (step, BWWriteFlags::notify);
                uitest::flushMessages();
                const auto after = uitest::snapshot (grid);
                bool moved = false;
                for (int y = 0; y < before.getHeight() && ! moved; ++y)
                    for (int x = 0; x < before.getWidth() && ! moved; ++x)
                        moved = before.getPixelAt (x, y) != after.getPixelAt (x, y);
                EXPECT_TRUE (moved) << "the step marker moves at " << size.w << "x" << size.h;
            }
            // With an overlay or popups, only the rectangles and marks of views in front of the
            // roots go on the sheet. Sheets are written only for widths review::sheetWanted
            // accepts.
            if (review::sheetWanted (size.w))
            {
                const bool covered = st.overlay != Overlay::none || st.popups;
                review::writeSheet (shot, covered ? review::inFront (review.drawn, roots, *editor) : review.drawn,
                                    covered ? review::inFront (review.marks, roots, *editor) : review.marks,
                                    juce::String ("review_") + review::fileWord (st.name) + "_" + juce::String (size.w) + "x"
                                        + juce::String (size.h) + ".png");
            }
        }

        // The editor goes and messages are flushed while this state's model still exists.
        editor.reset();
        uitest::flushMessages();
    }

    // The report lists every finding of the run, known or new.
    juce::String report ("# Layout review: bounds\n\nOne line a finding: state size | view | what.\n\n");
    for (const auto& f : review.findings)
        report << "- " << f << "\n";
    uitest::screenshotFolder().getChildFile ("review_bounds.md").replaceWithText (report);

    // Each named region must have been probed at least once over all states and sizes. Otherwise
    // its anchor never ran and proved nothing.
    for (const auto* region : { "transport pill", "preset field", "range track", "UP pill", "about background",
                                "recogniser background", "results background", "voice distribution band", "switch band",
                                "note presets box", "rhythmic presets box", "settings fill", "library band",
                                "editor fill", "lower panel" })
        EXPECT_GT (review.anchorsProbed[region], 0) << region << " was never probed";

    // Findings that differ only in state, size or rectangles fall into one key.
    std::set<std::string> found;
    for (const auto& f : review.findings)
        found.insert (keyOf (f));
    // The check runs both ways: any key not on the list fails, and any listed key not found fails
    // too.
    for (const auto& f : found)
        EXPECT_TRUE (knownFindings().count (f) > 0) << "new finding: " << f;
    for (const auto& k : knownFindings())
        EXPECT_TRUE (found.count (k) > 0) << "mended or gone, take it off the list: " << k;
}
//==============================================================================
// An opening slide ends on its target exactly; the next layout (any resize) may then move
// the panel by the pixel that rounding adds over truncation, and no more.
TEST (LayoutReview, OverlaySlidesEndOnTheirTargets)
{
    for (const auto& st : states)
    {
        // Only overlays opened without a setup, plus the fluid editor, are slid: seven states at
        // every size.
        if ((st.overlay == Overlay::none && ! st.fluidEditor) || st.setup)
            continue;

        for (const auto size : sizes)
        {
            SCOPED_TRACE (juce::String (st.name) + " at " + juce::String (size.w) + "x" + juce::String (size.h));
            uitest::ModelFixture model;
            BWManager& manager = model.manager();
            // The editor is built at the size under test, so no resize happens before the slide.
            manager.editorBounds.set ({ 0, 0, size.w, size.h }, BWWriteFlags::silent);
            auto editor = std::make_unique<BWEditor> (model.processor());
            auto& view = *editor->mainView;
            ASSERT_EQ (view.getBounds(), R (0, 0, size.w, size.h));

            if (st.fluidEditor)
                manager.bendSettingsVisible.set (true, BWWriteFlags::notify);
            open (manager, st.overlay);
            uitest::flushMessages();
            // The slide is run to its end before its bounds are read.
            uitest::finishAnimations();

            // Stays null only for overlay none, which the skip above leaves to the fluid editor
            // alone.
            const char* name = st.fluidEditor ? "fluid editor" : nullptr;
            R target;
            if (st.fluidEditor)
                target = review::fluidEditorSlideTarget (size.w, size.h);
            else
            {
                target = review::slideTarget (st.overlay, size.w, size.h);
                switch (st.overlay)
                {
                    case Overlay::settings: name = "settings"; break;
                    case Overlay::library: name = "library"; break;
                    case Overlay::info: name = "info"; break;
                    case Overlay::recogniser: name = "recogniser"; break;
                    case Overlay::notePresets: name = "note presets"; break;
                    case Overlay::rhythmicPresets: name = "rhythmic presets"; break;
                    case Overlay::none: break;
                }
            }
            // The panel is found through the same bindings as the main test, under the rule's
            // child name.
            auto* panel = bindViews (view).at ("main view").at (name);
            EXPECT_EQ (panel->getBounds(), target) << name << " after its slide";
            EXPECT_TRUE (panel->isVisible()) << name << " is shown again at the end of its slide";

            // The next layout: each edge within a pixel of the slide's end (the fluid editor's
            // height differs by design).
            view.resized();
            R laidOut;
            // The rule with the panel's name gives the laid-out place. If none matched, laidOut
            // stays empty and the comparison fails.
            for (const auto& rule : review::mainView (st.fluidEditor, st.overlay).children)
                if (std::string (rule.child) == name)
                    laidOut = rule.bounds (size.w, size.h);
            const auto now = panel->getBounds();
            EXPECT_EQ (now, laidOut) << name << " after the next layout";
            EXPECT_LE (std::abs (now.getX() - target.getX()), 1) << name;
            EXPECT_LE (std::abs (now.getY() - target.getY()), 1) << name;
            EXPECT_LE (std::abs (now.getWidth() - target.getWidth()), 1) << name;
            // The fluid editor's height is left out, as the comment above allows.
            if (! st.fluidEditor)
            {
                EXPECT_LE (std::abs (now.getHeight() - target.getHeight()), 1) << name;
            }

            editor.reset();
            uitest::flushMessages();
        }
    }
}
//==============================================================================
// Views together: collapsing the editor from the header while the settings are open keeps
// them open, and they end at their place in the collapsed layout (a slide that went on from
// the expanded size, or a close on resize, would leave them elsewhere).
TEST (LayoutReview, CollapseWithTheSettingsOpenKeepsThemInTheirCollapsedPlace)
{
    // A default editor, with no size set before it is built.
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    auto editor = std::make_unique<BWEditor> (model.processor());
    auto& view = *editor->mainView;
    editor->setVisible (true);

    // The settings finish opening before the collapse, so the collapse meets a settled overlay.
    manager.settingsVisible.set (true, BWWriteFlags::notify);
    uitest::flushMessages();
    uitest::finishAnimations();

    // Flush, finish and flush again, as in the collapsed state, so the resize and any slide it
    // starts are done.
    view.headerPanel->collapseButton.triggerClick();
    uitest::flushMessages();
    uitest::finishAnimations();
    uitest::flushMessages();

    EXPECT_TRUE (manager.collapsed.get());
    EXPECT_EQ (editor->getBounds().getWidth(), 820);
    EXPECT_EQ (editor->getBounds().getHeight(), 615);
    EXPECT_TRUE (manager.settingsVisible.get());
    // The settings' place after the collapse, which the rules give for 820x615.
    EXPECT_EQ (view.settingsPanel->getBounds(), R (492, 56, 324, 553));

    // The editor goes first and messages run while the model still exists.
    editor.reset();
    uitest::flushMessages();
}
} // namespace
} // namespace review_bounds_test
