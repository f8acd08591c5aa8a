#include "ReviewLayoutData.h"
#include "UiHarness.h"

#include "plugin/BWManager.h"
#include "plugin/BWProcessor.h"
#include "ui/chord_editor/BWChordEditorPanel.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/library/BWLibraryPanel.h"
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

// The whole editor at the sizes a host may give it, in the states a musician reaches, held
// against the layout rules written down on their own (ReviewLayoutData.h): every named child
// where its rule puts it, no two siblings crossing where the rules keep them apart, no visible
// child outside its parent, no negative size anywhere in the tree.

namespace
{
using R = juce::Rectangle<int>;

struct Size
{
    int w, h;
};

const Size sizes[] = { { 1024, 768 }, { 820, 615 }, { 256, 192 }, { 2048, 1536 }, { 900, 675 }, { 3072, 2304 } };

using review::Overlay;

struct State
{
    const char* name;
    bool pads = false, fluidEditor = false, slots = false;
    Overlay overlay = Overlay::none;
    bool sequencerOn = false;
    bool popups = false;
};

const State states[] = {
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

// Opens an overlay the way the views do: through the model value that shows it.
void open (BWManager& manager, Overlay overlay)
{
    switch (overlay)
    {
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
    auto& h = *v.headerPanel;
    b["header"] = {
        { "logo", &h.logoButton }, { "transport", &h.transport },        { "preset bar", &h.presetBar },
        { "Undo", &h.undoButton }, { "Redo", &h.redoButton },            { "RESET", &h.resetButton },
        { "PANIC", &h.panicButton }, { "settings", &h.settingsButton }, { "collapse", &h.collapseButton },
    };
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
    };
    auto& g = *v.recognizerPanel;
    b["recogniser panel"] = { { "close", &g.closeButton }, { "open", g.openButton.get() }, { "progress", g.progressBar.get() } };
    b["fluid editor"] = { { "bend range", &v.fluidChordEditor->bendRangeSlider }, { "amount", &v.fluidChordEditor->durationSlider } };
    b["about box"] = { { "close", &v.infoPanel->closeButton }, { "link", &v.infoPanel->linkButton } };
    b["note presets panel"] = { { "entries", &v.notePresetsPanel->getContainer() }, { "mask", &v.notePresetsPanel->getMask() } };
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
    b["VOICES"] = frame (e.inversionsEditor);
    b["VELOCITY"] = frame (e.velocityEditor);
    auto& l = *v.libraryPanel;
    b["library panel"] = {
        { "search", &l.searchBox },     { "genre", &l.genreBox },           { "progress", &l.progressBar },
        { "close", &l.closeButton },    { "categories", &l.concertina },    { "presets", &l.presetList },
        { "save form", &l.savePresetPanel },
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
    for (int i = 0; i < 16; ++i)
        b["pads panel"]["pad " + std::to_string (i + 1)] = p.pads[(size_t) i].get();
    return b;
}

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

bool listed (const std::vector<const char*>& names, const std::string& name)
{
    for (auto* n : names)
        if (name == n)
            return true;
    return false;
}

juce::String describe (const juce::Component& c)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status);
    juce::String s (status == 0 && demangled != nullptr ? demangled : typeid (c).name());
    std::free (demangled);
    if (c.getName().isNotEmpty())
        s << " \"" << c.getName() << "\"";
    return s;
}

juce::String describeAt (juce::Component& top, juce::Point<int> p)
{
    auto* hit = top.getComponentAt (p);
    return hit != nullptr ? describe (*hit) : juce::String ("nothing");
}

juce::String str (R r) { return "(" + r.toString().replace (" ", ", ") + ")"; }

// Every finding as one line: "state WxH | view | what".
struct Review
{
    std::vector<std::string> findings;

    void add (const State& st, Size size, const juce::String& view, const juce::String& what)
    {
        findings.push_back ((juce::String (st.name) + " " + juce::String (size.w) + "x" + juce::String (size.h) + " | "
                             + view + " | " + what)
                                .toStdString());
    }

    // The named children against the rules, and the siblings' overlaps.
    void checkRules (const State& st, Size size, const review::ViewRules& rules, const Binding& live, const juce::Component& parent)
    {
        const int W = parent.getWidth(), H = parent.getHeight();
        std::map<std::string, R> expected;
        for (const auto& rule : rules.children)
        {
            auto it = live.find (rule.child);
            if (it == live.end() || it->second == nullptr)
            {
                add (st, size, rules.view, juce::String ("no live component for ") + rule.child);
                continue;
            }
            const auto want = rule.bounds (W, H);
            expected[rule.child] = want;
            const auto got = it->second->getBounds();
            if (got != want)
                add (st, size, rules.view, juce::String (rule.child) + " at " + str (got) + ", rule " + str (want));
            if (it->second->getParentComponent() != &parent)
                add (st, size, rules.view, juce::String (rule.child) + " is not a child of the view");
        }

        for (auto a = expected.begin(); a != expected.end(); ++a)
            for (auto b = std::next (a); b != expected.end(); ++b)
            {
                if (allowed (rules.overlapsAllowed, a->first, b->first))
                    continue;
                auto* ca = live.at (a->first);
                auto* cb = live.at (b->first);
                if (! ca->isVisible() || ! cb->isVisible())
                    continue;
                // Only what lies on the view counts: closed overlays wait beyond its edges.
                const auto area = parent.getLocalBounds();
                if (a->second.getIntersection (area).intersects (b->second.getIntersection (area)))
                    add (st, size, rules.view, juce::String ("rules overlap: ") + a->first + " " + str (a->second) + " and "
                                                   + b->first + " " + str (b->second));
                else if (ca->getBounds().getIntersection (area).intersects (cb->getBounds().getIntersection (area)))
                    add (st, size, rules.view, juce::String ("overlap: ") + a->first + " and " + b->first);
            }

        for (const auto& [name, component] : live)
            if (component != nullptr && component->isVisible() && ! listed (rules.mayLieOutside, name)
                && ! parent.getLocalBounds().contains (component->getBounds()) && ! component->getBounds().isEmpty())
                add (st, size, rules.view, juce::String (name) + " " + str (component->getBounds()) + " outside " + str (parent.getLocalBounds()));
    }

    // The whole tree: negative sizes anywhere, and visible unnamed children outside their
    // parent (named ones are judged by their view's rules above). What a viewport shows is
    // larger than the viewport by design; a drawable is placed by its transform; a subtree
    // that lies wholly off the view (a closed overlay) is judged when it is open.
    void checkTree (const State& st, Size size, const juce::Component& c, const std::set<const juce::Component*>& named,
                    const juce::Component& view, const juce::String& path)
    {
        for (auto* child : c.getChildren())
        {
            const auto where = path + "/" + describe (*child);
            if (child->getWidth() < 0 || child->getHeight() < 0)
                add (st, size, where, "negative size " + str (child->getBounds()));
            const auto inParent = child->getBoundsInParent();
            const auto* viewport = dynamic_cast<const juce::Viewport*> (c.getParentComponent());
            const bool viewed = viewport != nullptr && viewport->getViewedComponent() == child;
            // A list keeps a few blank spare rows past its last one.
            const auto* outerViewport = c.getParentComponent() != nullptr
                                            ? dynamic_cast<const juce::Viewport*> (c.getParentComponent()->getParentComponent())
                                            : nullptr;
            const bool spareRow = outerViewport != nullptr && outerViewport->getViewedComponent() == &c
                                  && inParent.getY() >= c.getHeight();
            if (child->isVisible() && named.count (child) == 0 && ! viewed && ! spareRow
                && ! inParent.isEmpty() && ! c.getLocalBounds().contains (inParent))
                add (st, size, where, "outside its parent: " + str (inParent) + " in " + str (c.getLocalBounds()));
            if (child->isVisible() && child->getScreenBounds().intersects (view.getScreenBounds()))
                checkTree (st, size, *child, named, view, where);
        }
    }
};

// Every control that shows some of itself must take a click somewhere on what shows: a
// control covered by a sibling, or cut down to nothing by its parents, cannot be used.
bool isControl (const juce::Component& c)
{
    return dynamic_cast<const juce::Button*> (&c) != nullptr || dynamic_cast<const juce::ComboBox*> (&c) != nullptr
           || dynamic_cast<const juce::Slider*> (&c) != nullptr || dynamic_cast<const juce::TextEditor*> (&c) != nullptr;
}

// What of `c` its ancestors up to `top` leave showing, in `top`'s coordinates.
R shownArea (const juce::Component& c, const juce::Component& top)
{
    R area = top.getLocalArea (&c, c.getLocalBounds());
    for (auto* p = c.getParentComponent(); p != nullptr && p != &top; p = p->getParentComponent())
    {
        if (! p->isVisible())
            return {};
        area = area.getIntersection (top.getLocalArea (p, p->getLocalBounds()));
    }
    return area.getIntersection (top.getLocalBounds());
}

// Masks and the fluid editor lie over controls on purpose: a control under one of them is
// meant to be out of reach.
bool meantToCover (const juce::Component* hit)
{
    for (auto* c = hit; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const BWMaskComponent*> (c) != nullptr || dynamic_cast<const BWMaskButton*> (c) != nullptr
            || dynamic_cast<const BWSequencerMask*> (c) != nullptr || dynamic_cast<const BWFluidChordEditor*> (c) != nullptr)
            return true;
    return false;
}

bool answersClick (juce::Component& c, juce::Component& top)
{
    bool self = true, children = true;
    c.getInterceptsMouseClicks (self, children);
    if (! self)
        return true; // set to ignore the mouse (a transport following the host)
    const auto area = shownArea (c, top);
    if (area.isEmpty())
        return true; // nothing of it shows, nothing to click
    const int stepX = std::max (1, area.getWidth() / 8), stepY = std::max (1, area.getHeight() / 8);
    for (int y = area.getY(); y < area.getBottom(); y += stepY)
        for (int x = area.getX(); x < area.getRight(); x += stepX)
            if (auto* hit = top.getComponentAt (x, y); hit != nullptr && (hit == &c || c.isParentOf (hit) || meantToCover (hit)))
                return true;
    return false;
}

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
    static const std::set<std::string> known = {
#include "review_known_findings.inc"
    };
    return known;
}

TEST (LayoutReview, EveryViewFollowsItsRulesAtEverySize)
{
    Review review;

    for (const auto& st : states)
    {
        uitest::ModelFixture model;
        BWManager& manager = model.manager();
        manager.editorBounds.set ({ 0, 0, 640, 480 }, BWWriteFlags::silent);
        auto editor = std::make_unique<BWEditor> (model.processor());
        auto& view = *editor->mainView;
        // A host shows the editor; hit tests only find visible components.
        editor->setVisible (true);

        if (st.pads)
            manager.padsVisible.set (true, BWWriteFlags::notify);
        if (st.fluidEditor)
            manager.bendSettingsVisible.set (true, BWWriteFlags::notify);
        if (st.slots)
        {
            view.keyboardPanel->presetsButton.setToggleState (true, juce::dontSendNotification);
            view.keyboardPanel->buttonClicked (&view.keyboardPanel->presetsButton);
        }
        if (st.sequencerOn)
            manager.sequencer.enabled.set (true, BWWriteFlags::notify);
        if (st.popups)
        {
            // A pack that exists, samples that are missing, and a pack to delete: three
            // kinds of popup, stacked, the last one asking Yes, No or Cancel.
            manager.popupSignal.emit (BWPopupType::packExists, "Pack A", {});
            manager.popupSignal.emit (BWPopupType::samplesMissing, "a.wav\nb.wav", {});
            manager.popupSignal.emit (BWPopupType::confirmPackDelete, "Pack A", [] (int) {});
            uitest::fireTimer (manager.popupSignal);
        }
        open (manager, st.overlay);
        uitest::flushMessages();
        uitest::finishAnimations();

        for (const auto size : sizes)
        {
            // Rules hold for a layout, not for a slide's end: every size is reached by a resize.
            editor->setSize (size.w, size.h);
            uitest::flushMessages();

            const auto live = bindViews (view);
            std::set<const juce::Component*> named;
            for (const auto& [_, binding] : live)
                for (const auto& [__, c] : binding)
                    named.insert (c);

            review.checkRules (st, size, review::mainView (st.fluidEditor, st.overlay), live.at ("main view"), view);
            review.checkRules (st, size, review::header(), live.at ("header"), *view.headerPanel);
            review.checkRules (st, size, review::settingsPanel(), live.at ("settings panel"), *view.settingsPanel);
            review.checkRules (st, size, review::recogniserPanel(), live.at ("recogniser panel"), *view.recognizerPanel);
            review.checkRules (st, size, review::fluidEditor(), live.at ("fluid editor"), *view.fluidChordEditor);
            review.checkRules (st, size, review::aboutBox(), live.at ("about box"), *view.infoPanel);
            review.checkRules (st, size, review::notePresetsPanel(), live.at ("note presets panel"), *view.notePresetsPanel);
            review.checkRules (st, size, review::arpTimeTab(), live.at ("arpeggiator/time tab"), view.chordEditorPanel->arpTimeEditor);
            review.checkRules (st, size, review::inversionsTab(), live.at ("VOICES tab"), view.chordEditorPanel->inversionsEditor);
            review.checkRules (st, size, review::tabFrame ("VOICES"), live.at ("VOICES"), view.chordEditorPanel->inversionsEditor);
            review.checkRules (st, size, review::tabFrame ("VELOCITY"), live.at ("VELOCITY"), view.chordEditorPanel->velocityEditor);
            if (st.popups)
            {
                auto& layer = view.popupController;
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
            }
            if (st.overlay == Overlay::library)
                review.checkRules (st, size, review::libraryPanel (true), live.at ("library panel"), *view.libraryPanel);
            review.checkRules (st, size, review::chordEditorPanel(), live.at ("chord editor"), *view.chordEditorPanel);
            review.checkRules (st, size, review::sequencerPanel(), live.at ("sequencer panel"), *view.sequencerPanel);
            review.checkRules (st, size, review::chordNameMask(), live.at ("chord-name mask"), *view.sequencerPanel->chordNameMask);
            review.checkRules (st, size, review::keyboardPanel (st.slots), live.at ("keyboard panel"), *view.keyboardPanel);
            review.checkRules (st, size, review::padsPanel(), live.at ("pads panel"), *view.padsPanel);
            review.checkTree (st, size, *editor, named, view, "editor");

            std::vector<juce::Component*> roots;
            switch (st.overlay)
            {
                case Overlay::none:
                    if (st.popups)
                    {
                        roots = { view.popupController.getTopPopup() };
                        break;
                    }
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
                    review.add (st, size, describe (*control),
                                "takes no click where it shows " + str (shownArea (*control, *editor)) + ", covered by "
                                    + describeAt (*editor, shownArea (*control, *editor).getCentre()));
        }

        editor.reset();
        uitest::flushMessages();
    }

    juce::String report ("# Layout review: bounds\n\nOne line a finding: state size | view | what.\n\n");
    for (const auto& f : review.findings)
        report << "- " << f << "\n";
    uitest::screenshotFolder().getChildFile ("review_bounds.md").replaceWithText (report);

    std::set<std::string> found;
    for (const auto& f : review.findings)
        found.insert (keyOf (f));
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
        if (st.overlay == Overlay::none && ! st.fluidEditor)
            continue;

        for (const auto size : sizes)
        {
            SCOPED_TRACE (juce::String (st.name) + " at " + juce::String (size.w) + "x" + juce::String (size.h));
            uitest::ModelFixture model;
            BWManager& manager = model.manager();
            manager.editorBounds.set ({ 0, 0, size.w, size.h }, BWWriteFlags::silent);
            auto editor = std::make_unique<BWEditor> (model.processor());
            auto& view = *editor->mainView;
            ASSERT_EQ (view.getBounds(), R (0, 0, size.w, size.h));

            if (st.fluidEditor)
                manager.bendSettingsVisible.set (true, BWWriteFlags::notify);
            open (manager, st.overlay);
            uitest::flushMessages();
            uitest::finishAnimations();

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
            auto* panel = bindViews (view).at ("main view").at (name);
            EXPECT_EQ (panel->getBounds(), target) << name << " after its slide";
            EXPECT_TRUE (panel->isVisible()) << name << " is shown again at the end of its slide";

            // The next layout: each edge within a pixel of the slide's end (the fluid editor's
            // height differs by design).
            view.resized();
            R laidOut;
            for (const auto& rule : review::mainView (st.fluidEditor, st.overlay).children)
                if (std::string (rule.child) == name)
                    laidOut = rule.bounds (size.w, size.h);
            const auto now = panel->getBounds();
            EXPECT_EQ (now, laidOut) << name << " after the next layout";
            EXPECT_LE (std::abs (now.getX() - target.getX()), 1) << name;
            EXPECT_LE (std::abs (now.getY() - target.getY()), 1) << name;
            EXPECT_LE (std::abs (now.getWidth() - target.getWidth()), 1) << name;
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
    uitest::ModelFixture model;
    BWManager& manager = model.manager();
    auto editor = std::make_unique<BWEditor> (model.processor());
    auto& view = *editor->mainView;
    editor->setVisible (true);

    manager.settingsVisible.set (true, BWWriteFlags::notify);
    uitest::flushMessages();
    uitest::finishAnimations();

    view.headerPanel->collapseButton.triggerClick();
    uitest::flushMessages();
    uitest::finishAnimations();
    uitest::flushMessages();

    EXPECT_TRUE (manager.collapsed.get());
    EXPECT_EQ (editor->getBounds().getWidth(), 820);
    EXPECT_EQ (editor->getBounds().getHeight(), 615);
    EXPECT_TRUE (manager.settingsVisible.get());
    EXPECT_EQ (view.settingsPanel->getBounds(), R (492, 56, 324, 553));

    editor.reset();
    uitest::flushMessages();
}
} // namespace
