/*
 * Builds the chord editor's top strip above three tab editors and turns each user action there
 * into an undoable model edit. The strip holds the root, scale type, octave and chord type boxes
 * with their Trigger, dice and recognizer buttons. This panel listens to all of them and
 * dispatches by sender to helpers in the anonymous namespace or to applyAspect and pickOctave.
 * Most of these compare the new value with the stored one and, only on a change, open one undo
 * transaction, snapshot the adapter where needed, and write the model. bind connects model values
 * back to the controls. Layout is a pure function of the panel size, recomputed in both resized
 * and paint.
 */
#include "ui/chord_editor/BWChordEditorPanel.h"

#include "engine/BWThreadRandom.h"
#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"

#include <optional>

namespace
{
// This is the flag used when a write should both enter the undo step and notify listeners.
constexpr int undoAndNotify = BWWriteFlags::recordAndNotify;

// Which bytes of the robot chords a rewrite sets from the dice.
struct RobotBytes
{
    bool root = false, scale = false, chord = false;
};

// The robot list with the given bytes of every chord (locked ones too) set to the dice's
// values, or nothing when no byte would change: an unchanged list is not stored again.
std::optional<BWChordList> rewrittenRobotChords (const BWChordList& list, RobotBytes bytes, int root, int scale, int chord)
{
    // The work is done on a copy, so the stored list is never touched here.
    auto result = list;
    bool changed = false;
    // The value is cast to a byte before comparing, so the test is against the value as it would
    // be stored.
    const auto put = [&changed] (std::uint8_t& byte, bool wanted, int value)
    {
        if (wanted && byte != (std::uint8_t) value)
        {
            byte = (std::uint8_t) value;
            changed = true;
        }
    };

    for (auto& c : result)
    {
        put (c.root, bytes.root, root);
        put (c.scale, bytes.scale, scale);
        put (c.chord, bytes.chord, chord);
    }

    // The result is also none for an empty list, or when no byte is wanted.
    if (! changed)
        return std::nullopt;
    return result;
}

// A row toggled: the whole set is rebuilt from the rows. When it empties while its Trigger
// is on, the Trigger goes off in the same step, since a Trigger picking from nothing would
// force entry 0 on every note.
template <std::size_t N>
void storeTickedSet (BWCheckableComboBox& box, BWValue<std::bitset<N>, BWUndoManager>& set,
                     BWValue<bool, BWUndoManager>& trigger, BWUndoManager& undo)
{
    // The whole set is read back from the rows, not just the toggled row, so the stored set
    // matches what the menu shows.
    const auto ticked = checkedItems<N> (box);
    const bool triggerOff = ticked.none() && trigger.get();
    if (ticked == set.get() && ! triggerOff)
        return;

    // Switching the Trigger off and storing the set share one transaction, so a single undo
    // restores both.
    BWUndoManager::ScopedTransaction step (undo);
    if (triggerOff)
        trigger.set (false, undoAndNotify);
    // The rows already show it.
    set.set (ticked, BWWriteFlags::record);
}

// A double click on a row toggle: none when some are ticked, else all. The Trigger stays.
template <std::size_t N>
void storeAllOrNone (BWValue<std::bitset<N>, BWUndoManager>& set, BWUndoManager& undo)
{
    const auto current = set.get();
    BWUndoManager::ScopedTransaction step (undo);
    // From any ticked set the result is empty; from none it is all N bits. Unlike a single toggle,
    // this is written with notification, because the rows do not show the change yet.
    set.set (current.any() ? std::bitset<N>() : std::bitset<N>().set(), undoAndNotify);
}

// A Trigger clicked (the button has flipped already). Switching it on with nothing allowed is
// refused; switching it off is always allowed, so a Trigger left on over an emptied set can
// still be turned off.
template <std::size_t N>
void storeTrigger (juce::Button& button, BWValue<bool, BWUndoManager>& trigger,
                   const BWValue<std::bitset<N>, BWUndoManager>& set, BWUndoManager& undo)
{
    // The constructor made the Trigger buttons toggle on click, so `on` is the state the user
    // asked for.
    const bool on = button.getToggleState();
    if (on && set.get().none())
    {
        // The button flips back without notification, and the model is left untouched.
        button.setToggleState (false, juce::dontSendNotification);
        return;
    }
    // No step is taken when the model already agrees.
    if (trigger.get() == on)
        return;

    BWUndoManager::ScopedTransaction step (undo);
    trigger.set (on, undoAndNotify);
}
} // namespace

//==============================================================================
BWChordEditorLayout computeChordEditorLayout (int W, int H)
{
    BWChordEditorLayout l;
    // Each rectangle is given as x, y, width and height fractions of the panel size. The six small
    // buttons share one 0.031 × 0.098 size in a row 1.5% from the top.
    l.rootTrigger = relativeRect (0.132f, 0.015f, 0.031f, 0.098f, W, H);
    l.recognizer = relativeRect (0.165f, 0.015f, 0.031f, 0.098f, W, H);
    l.scaleDice = relativeRect (0.392f, 0.015f, 0.031f, 0.098f, W, H);
    l.chordDice = relativeRect (0.927f, 0.015f, 0.031f, 0.098f, W, H);
    l.chordTrigger = relativeRect (0.96f, 0.015f, 0.031f, 0.098f, W, H);
    l.scaleTrigger = relativeRect (0.425f, 0.015f, 0.031f, 0.098f, W, H);
    l.rootBox = relativeRect (0.055f, 0.017f, 0.073f, 0.1f, W, H);
    l.scaleBox = relativeRect (0.28f, 0.017f, 0.103f, 0.1f, W, H);
    // The chord-type box is wider than the scale box (its longest names are longer), taking
    // part of the gap after the octave pill; its pill and label move left with it.
    l.chordBox = relativeRect (0.798f, 0.017f, 0.12f, 0.1f, W, H);
    l.octaveBox = relativeRect (0.6f, 0.017f, 0.062f, 0.1f, W, H);
    l.inversions = relativeRect (0.0127f, 0.3253f, 0.3218f, 0.63f, W, H);
    l.velocity = relativeRect (0.336f, 0.3253f, 0.3216f, 0.63f, W, H);
    l.arpTime = relativeRect (0.66f, 0.3253f, 0.34f, 0.63f, W, H);

    const auto fw = (float) W, fh = (float) H;
    // The dice side is the smaller of 20.18% of the height and 7% of the width, truncated and
    // never negative. For 1000 × 300 that is min (60, 70) = 60.
    const int side = juce::jmax (0, juce::jmin ((int) (0.2018f * fh), (int) (0.07f * fw)));
    l.dice = { (int) (0.47f * fw), (int) (0.09f * fh), side, side };

    // Entry i of each array belongs to one group, in the order of the label texts paint draws:
    // scale, scale type, octave, chord type.
    const float pillX[] = { 0.01f, 0.21f, 0.546f, 0.725f };
    const float pillW[] = { 0.116f, 0.178f, 0.116f, 0.197f };
    const float labelX[] = { 0.006f, 0.215f, 0.545f, 0.732f };
    for (std::size_t i = 0; i < 4; ++i)
    {
        l.pills[i] = { pillX[i] * fw, 0.014f * fh, pillW[i] * fw, 0.105f * fh };
        l.labels[i] = { juce::roundToInt (labelX[i] * fw), juce::roundToInt (0.017f * fh), juce::roundToInt (0.07f * fw),
                        juce::roundToInt (0.105f * fh) };
    }
    // This is half the pill height (0.105 / 2), so the pill ends are fully round.
    l.pillCorner = 0.0525f * fh;
    l.labelFontHeight = 0.028f * fh;
    return l;
}

juce::Rectangle<float> chordEditorDiceRing (juce::Rectangle<int> dice)
{
    const auto r = dice.toFloat();
    // The ring reaches 4% of the dice height past each side. A 60-high dice gives a 64.8 × 64.8
    // ring starting 2.4 above and left of it.
    const auto d = 0.04f * r.getHeight();
    return { r.getX() - d, r.getY() - d, juce::jmax (0.0f, r.getWidth() + 2.0f * d), juce::jmax (0.0f, r.getHeight() + 2.0f * d) };
}

//==============================================================================
BWChordEditorPanel::BWChordEditorPanel (BWManager& m)
    : manager (m),
      rootTriggerButton (BWAssets::getTriggerIcon (true), BWAssets::getTriggerIcon (false), false, false),
      recognizerButton (BWAssets::getMagnifyingGlassIcon (true), BWAssets::getMagnifyingGlassIcon (false), false, false),
      scaleDiceButton (BWAssets::getDiceRandomizeIcon (true), BWAssets::getDiceRandomizeIcon (false), false, false),
      scaleTriggerButton (BWAssets::getTriggerIcon (true), BWAssets::getTriggerIcon (false), true, false),
      chordDiceButton (BWAssets::getDiceRandomizeIcon (true), BWAssets::getDiceRandomizeIcon (false), false, false),
      chordTriggerButton (BWAssets::getTriggerIcon (true), BWAssets::getTriggerIcon (false), true, false),
      inversionsEditor (m.dice),
      velocityEditor (m.dice),
      arpTimeEditor (m.dice)
{
    // Item ids run from 1, but item index i holds table entry i; the handlers pass selectedIndex
    // on as the table index.
    for (int i = 0; i < 12; ++i)
        rootComboBox.addItem (i + 1, NoteNames[(std::size_t) i]);
    for (int i = 0; i < numScales; ++i)
        scaleComboBox.addItem (i + 1, ScaleTable[(std::size_t) i].name);
    for (int i = 0; i < numChordTypes; ++i)
        chordComboBox.addItem (i + 1, ChordTypeTable[(std::size_t) i].name);
    int id = 1;
    // There are five octave items, index 0 to 4. The stored global octave is index − 2, so -2 to
    // 2, and each label is that value times 12.
    for (const char* octave : { "-24", "-12", "0", "12", "24" })
        octaveComboBox.addItem (id++, octave);

    diceButton.setLookAndFeel (&diceButtonLAF);

    // The Trigger buttons flip on click, which storeTrigger relies on when it reads the new state.
    for (auto* trigger : { &rootTriggerButton, &scaleTriggerButton, &chordTriggerButton })
        trigger->setClickingTogglesState (true);
    for (auto* button : { &rootTriggerButton, &recognizerButton, &chordDiceButton, &scaleDiceButton })
        button->useToggleStyle = true;

    for (auto* child : std::initializer_list<juce::Component*> { &rootComboBox, &rootTriggerButton, &recognizerButton,
                                                                 &scaleComboBox, &scaleDiceButton, &scaleTriggerButton,
                                                                 &diceButton, &chordComboBox, &chordDiceButton,
                                                                 &chordTriggerButton, &inversionsEditor, &velocityEditor,
                                                                 &arpTimeEditor, &octaveComboBox })
        addAndMakeVisible (child);

    rootComboBox.addListener (this);
    scaleComboBox.addListener (this);
    chordComboBox.addListener (this);
    for (auto* button : std::initializer_list<juce::Button*> { &scaleDiceButton, &diceButton, &chordDiceButton,
                                                               &rootTriggerButton, &scaleTriggerButton,
                                                               &chordTriggerButton, &recognizerButton })
        button->addListener (this);
    octaveComboBox.addListener (this);

    // bind runs last, once every box holds its items, since the bound callbacks select and tick
    // those items.
    bind();
}

BWChordEditorPanel::~BWChordEditorPanel()
{
    // After this, the button holds no pointer to the look-and-feel while the panel is torn down.
    diceButton.setLookAndFeel (nullptr);
}

void BWChordEditorPanel::bind()
{
    auto& dice = manager.dice;
    auto& adapter = dice.adapter;
    const auto yes = TriggerNotification::yes;

    // Each model value drives its control. The Trigger toggles are set without notification, so
    // showing a value does not come back through buttonClicked.
    BWListener::bind (adapter.root, [this] (int v) { showSelected (rootComboBox, v); }, yes);
    BWListener::bind (dice.rootTrigger, [this] (bool v) { rootTriggerButton.setToggleState (v, juce::dontSendNotification); }, yes);
    BWListener::bind (dice.rootsTriggered, [this] (BWRootSet v) { showChecked (rootComboBox, v); }, yes);
    BWListener::bind (adapter.scale, [this] (int v) { showSelected (scaleComboBox, v); }, yes);
    BWListener::bind (dice.scaleTrigger, [this] (bool v) { scaleTriggerButton.setToggleState (v, juce::dontSendNotification); }, yes);
    BWListener::bind (dice.scalesTriggered, [this] (BWScaleSet v) { showChecked (scaleComboBox, v); }, yes);
    BWListener::bind (adapter.chord, [this] (int v) { showSelected (chordComboBox, v); }, yes);
    BWListener::bind (dice.chordTrigger, [this] (bool v) { chordTriggerButton.setToggleState (v, juce::dontSendNotification); }, yes);
    BWListener::bind (dice.chordsTriggered, [this] (BWChordTypeSet v) { showChecked (chordComboBox, v); }, yes);
    // This maps octave -2 … 2 back to item index 0 … 4.
    BWListener::bind (manager.sequencer.globalOctave, [this] (int v) { showSelected (octaveComboBox, v + 2); }, yes);
}

int BWChordEditorPanel::selectionKind() const
{
    // applyAspect and pickOctave compare this kind with the numbers 0, 1 and 2.
    return manager.dice.adapter.selector.get().kind;
}

//==============================================================================
std::array<juce::Rectangle<float>, 3> BWChordEditorPanel::getTabAreas() const
{
    // These bounds are in this panel's coordinates.
    return { inversionsEditor.getBoundsInParent().toFloat(), velocityEditor.getBoundsInParent().toFloat(),
             arpTimeEditor.getBoundsInParent().toFloat() };
}

void BWChordEditorPanel::resized()
{
    const auto l = computeChordEditorLayout (getWidth(), getHeight());
    rootTriggerButton.setBounds (l.rootTrigger);
    recognizerButton.setBounds (l.recognizer);
    scaleDiceButton.setBounds (l.scaleDice);
    chordDiceButton.setBounds (l.chordDice);
    chordTriggerButton.setBounds (l.chordTrigger);
    scaleTriggerButton.setBounds (l.scaleTrigger);
    rootComboBox.setBounds (l.rootBox);
    scaleComboBox.setBounds (l.scaleBox);
    chordComboBox.setBounds (l.chordBox);
    octaveComboBox.setBounds (l.octaveBox);
    inversionsEditor.setBounds (l.inversions);
    velocityEditor.setBounds (l.velocity);
    arpTimeEditor.setBounds (l.arpTime);
    diceButton.setBounds (l.dice);
}

void BWChordEditorPanel::paint (juce::Graphics& g)
{
    // paint recomputes the same layout as resized, so the pills and labels line up with the
    // children without any stored state.
    const auto l = computeChordEditorLayout (getWidth(), getHeight());

    g.setColour (palette[55]);
    // Empty pills and labels, such as at zero size, are skipped.
    for (const auto& pill : l.pills)
        if (! pill.isEmpty())
            g.fillRoundedRectangle (pill, l.pillCorner);

    g.setColour (palette[33]);
    g.setFont (BWAssets::getBoldFont (l.labelFontHeight));
    const char* labels[] = { "SCALE", "SCALE TYPE", "OCTAVE", "CHORD TYPE" };
    for (std::size_t i = 0; i < 4; ++i)
        if (! l.labels[i].isEmpty())
            g.drawFittedText (labels[i], l.labels[i], juce::Justification::centred, 1);

    // The ring is drawn under the dice button, which paints over it as a child.
    const auto ring = chordEditorDiceRing (diceButton.getBounds());
    if (! ring.isEmpty())
    {
        g.setColour (palette[34]);
        g.fillEllipse (ring);
    }

    const auto reference = getLocalBounds().toFloat();
    const auto dice = diceButton.getBounds().toFloat();
    // The dice shadow uses a slightly narrowed and raised rectangle: for a 60-wide dice, about
    // 0.26 comes off each side.
    drawPanelShadow (g, dice.reduced (dice.getWidth() * 0.0043f, 0.0f).translated (0.0f, -dice.getHeight() * 0.00046f),
                     reference, true, 0.2f, 16.0f);
    for (auto* button : { &scaleTriggerButton, &recognizerButton, &chordDiceButton, &chordTriggerButton, &scaleDiceButton,
                          &rootTriggerButton })
        drawPanelShadow (g, button->getBounds().toFloat(), reference, true, 0.2f, 16.0f);
}

//==============================================================================
void BWChordEditorPanel::applyAspect (Aspect aspect, int value, bool allRobotBytes)
{
    auto& dice = manager.dice;
    auto& adapter = dice.adapter;
    // mirror is the adapter's value for the aspect and diceValue the dice's own. Both are chosen
    // by the same aspect test, so root, scale and chord stay paired.
    auto& mirror = aspect == Aspect::root ? adapter.root : aspect == Aspect::scale ? adapter.scale : adapter.chord;
    auto& diceValue = aspect == Aspect::root ? dice.root : aspect == Aspect::scale ? dice.scale : dice.chord;
    const int kind = selectionKind();

    // A pick rewrites every robot chord while no chord of a list or input is shown; a small
    // dice also with the triggered chord shown, and then only its own byte. With a list
    // chord selected only that chord changes.
    RobotBytes bytes;
    // A box pick (allRobotBytes) sets all three bytes for kinds 0 and 1, and none otherwise. A
    // small dice sets only its own aspect's byte for every kind but 2. With no byte wanted,
    // rewrittenRobotChords returns none.
    if (allRobotBytes ? kind <= 1 : kind != 2)
    {
        bytes.root = allRobotBytes || aspect == Aspect::root;
        bytes.scale = allRobotBytes || aspect == Aspect::scale;
        bytes.chord = allRobotBytes || aspect == Aspect::chord;
    }

    // The robot chords take the dice's values as they stand once the value has landed (every
    // kind but 2 carries it into the dice).
    const auto after = [&] (Aspect a, const BWValue<int, BWUndoManager>& v) { return a == aspect ? value : v.get(); };
    const auto robots = rewrittenRobotChords (manager.sequencer.robotChordsState.get(), bytes, after (Aspect::root, dice.root),
                                              after (Aspect::scale, dice.scale), after (Aspect::chord, dice.chord));

    // While the playing chord is shown the mirror writes nowhere and the dice take the value
    // themselves; when neither they nor the robot chords change, only the mirror moves.
    const bool changes = (kind != 1 && mirror.get() != value) || (kind <= 1 && diceValue.get() != value) || robots.has_value();
    if (! changes)
    {
        // The mirror write still runs, with notification but no undo, so the box and mirror agree
        // after a pick that changed nothing stored.
        mirror.set (value, BWWriteFlags::notify);
        return;
    }

    BWUndoManager::ScopedTransaction step (manager.undoManager);
    // The snapshot is taken before the mirror write, so undo returns to the state before it. The
    // mirror itself is written with notify only; the snapshot stands for it in the step.
    adapter.captureUndoState();
    mirror.set (value, BWWriteFlags::notify);
    // Only for kind 1 are the dice written here, inside the same step.
    if (kind == 1)
        diceValue.set (value, undoAndNotify);
    if (robots)
        manager.sequencer.robotChordsState.set (*robots, undoAndNotify);
}

void BWChordEditorPanel::pickOctave (int index)
{
    // An out-of-range index, including a negative one, stops here. That is why
    // checkableSelectionChanged passes octave picks on without its own bounds check.
    if (! juce::isPositiveAndBelow (index, octaveComboBox.getNumItems()))
        return;

    auto& dice = manager.dice;
    auto& octave = manager.sequencer.globalOctave;
    const int kind = selectionKind();
    // For kinds 0 and 1, the robot chords are also brought in line with the dice's current root,
    // scale and chord; other kinds leave them alone.
    const auto robots = kind <= 1 ? rewrittenRobotChords (manager.sequencer.robotChordsState.get(), { true, true, true },
                                                          dice.root.get(), dice.scale.get(), dice.chord.get())
                                  : std::nullopt;
    // The step is skipped only when the octave already matches and the robot list needs no change.
    if (octave.get() == index - 2 && ! robots)
        return;

    BWUndoManager::ScopedTransaction step (manager.undoManager);
    dice.adapter.captureUndoState();
    octave.set (index - 2, undoAndNotify);
    if (robots)
        manager.sequencer.robotChordsState.set (*robots, undoAndNotify);
}

void BWChordEditorPanel::rollAspect (Aspect aspect)
{
    // Over every entry, allowed or not: the small dice are a quick random pick, not a Trigger.
    const int count = aspect == Aspect::scale ? numScales : numChordTypes;
    applyAspect (aspect, threadRandom().nextInt (count), false);
}

//==============================================================================
void BWChordEditorPanel::checkableItemChanged (BWCheckableComboBox* box, int)
{
    try
    {
        auto& dice = manager.dice;
        // Other senders, such as the octave box, are ignored.
        if (box == &rootComboBox)
            storeTickedSet (rootComboBox, dice.rootsTriggered, dice.rootTrigger, manager.undoManager);
        else if (box == &scaleComboBox)
            storeTickedSet (scaleComboBox, dice.scalesTriggered, dice.scaleTrigger, manager.undoManager);
        else if (box == &chordComboBox)
            storeTickedSet (chordComboBox, dice.chordsTriggered, dice.chordTrigger, manager.undoManager);
    }
    catch (...)
    {
        // Nothing may unwind into the menu's mouse handling.
        jassertfalse;
    }
}

void BWChordEditorPanel::checkableSelectionChanged (BWCheckableComboBox* box)
{
    try
    {
        // A null sender is ignored.
        if (box == nullptr)
            return;
        const int index = box->selectedIndex;
        // The octave box comes first because pickOctave checks its own index. Every other box
        // needs a valid index before applyAspect, which uses it as a table index.
        if (box == &octaveComboBox)
            pickOctave (index);
        else if (! juce::isPositiveAndBelow (index, box->getNumItems()))
            return;
        else if (box == &rootComboBox)
            applyAspect (Aspect::root, index, true);
        else if (box == &scaleComboBox)
            applyAspect (Aspect::scale, index, true);
        else if (box == &chordComboBox)
            applyAspect (Aspect::chord, index, true);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWChordEditorPanel::checkableItemDoubleClicked (BWCheckableComboBox* box)
{
    try
    {
        auto& dice = manager.dice;
        // Only the three checkable boxes respond; the octave box has no ticked set.
        if (box == &rootComboBox)
            storeAllOrNone (dice.rootsTriggered, manager.undoManager);
        else if (box == &scaleComboBox)
            storeAllOrNone (dice.scalesTriggered, manager.undoManager);
        else if (box == &chordComboBox)
            storeAllOrNone (dice.chordsTriggered, manager.undoManager);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWChordEditorPanel::buttonClicked (juce::Button* button)
{
    try
    {
        auto& dice = manager.dice;
        // The large dice rolls everything through the dice, and the small ones roll one aspect.
        // The recognizer button only opens the recognizer, with no undo; a click while it is
        // visible does nothing.
        if (button == &diceButton)
            dice.rollAll();
        else if (button == &scaleDiceButton)
            rollAspect (Aspect::scale);
        else if (button == &chordDiceButton)
            rollAspect (Aspect::chord);
        else if (button == &rootTriggerButton)
            storeTrigger (rootTriggerButton, dice.rootTrigger, dice.rootsTriggered, manager.undoManager);
        else if (button == &scaleTriggerButton)
            storeTrigger (scaleTriggerButton, dice.scaleTrigger, dice.scalesTriggered, manager.undoManager);
        else if (button == &chordTriggerButton)
            storeTrigger (chordTriggerButton, dice.chordTrigger, dice.chordsTriggered, manager.undoManager);
        else if (button == &recognizerButton && ! manager.recognizerVisible.get())
            manager.recognizerVisible.set (true, BWWriteFlags::notify);
    }
    catch (...)
    {
        // An edit that failed half-way (out of memory while recording undo) leaves what it
        // wrote; nothing may unwind into the framework's click handling.
        jassertfalse;
    }
}
