/*
 * Builds the editor's top strip and the factory reset that one of its buttons starts.
 * computeHeaderLayout gives each child a rectangle as fractions of the strip's size, and resized
 * places the children from it; paint draws a pill behind the undo and redo pair. A single listener
 * handles the buttons: it toggles the manager's flags, runs undo or redo, asks the renderer for
 * all notes off, or calls resetToFactorySettings. Bindings keep undo, redo and the two toggles in
 * step with the model, and the reset writes sequencer, dice and adapter values inside nested undo
 * transactions.
 */
#include "ui/shell/BWHeaderPanel.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"

namespace
{
// These edits both enter the undo history and notify listeners. Writes below that carry notify
// alone are not recorded by this code.
constexpr int undoAndNotify = BWWriteFlags::recordAndNotify;

void setUpIconToggle (BWDrawableButton& button, const juce::Drawable* normal, const juce::Drawable* on)
{
    // Clicking flips the toggle state before buttonClicked runs, and buttonClicked then writes
    // that new state to the model.
    button.setClickingTogglesState (true);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    button.imageInsetPercent = 35;
    // With no icon asset the button gets no images. The fifth image is the one shown while the
    // button is toggled on.
    if (normal != nullptr)
        button.setImages (normal, nullptr, nullptr, nullptr, on);
}

void setUpUndoIcon (juce::DrawableButton& button)
{
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    // The pressed image is the other variant of the undo icon. Redo uses the same icon and is
    // mirrored in resized.
    if (BWAssets::getUndoIcon (false) != nullptr)
        button.setImages (BWAssets::getUndoIcon (false), nullptr, BWAssets::getUndoIcon (true));
}
} // namespace

BWHeaderLayout computeHeaderLayout (int W, int H)
{
    BWHeaderLayout l;
    // Each rectangle is given as x, y, width and height fractions of W and H. In a 1000 x 60
    // header, undo sits near x 690 and is about 40 wide and 29 tall.
    l.logo = relativeRect (0.024f, 0.0f, 0.1572f, 1.0f, W, H);
    l.transport = relativeRect (0.26f, 0.2f, 0.12f, 0.53f, W, H);
    l.presetBar = relativeRect (0.41f, 0.2f, 0.26f, 0.53f, W, H);
    l.undo = relativeRect (0.69f, 0.22f, 0.04f, 0.49f, W, H);
    l.redo = relativeRect (0.725f, 0.22f, 0.04f, 0.49f, W, H);
    l.reset = relativeRect (0.775f, 0.08f, 0.05f, 0.8f, W, H);
    l.panic = relativeRect (0.825f, 0.08f, 0.05f, 0.8f, W, H);
    l.settings = relativeRect (0.9f, 0.08f, 0.03f, 0.8f, W, H);
    l.collapse = relativeRect (0.94f, 0.08f, 0.03f, 0.8f, W, H);
    // The indent is truncated to an integer: a header 60 tall gives 12.
    l.undoEdgeIndent = (int) ((float) H * 0.2f);
    return l;
}

void resetToFactorySettings (BWManager& manager)
{
    auto& dice = manager.dice;
    auto& adapter = dice.adapter;
    auto& seq = manager.sequencer;

    // Edits must reach the dice's own settings, not a chord that happens to be selected.
    adapter.clearSources();

    // The outer transaction wraps the whole reset. The sequencer, dice and arpeggiator groups each
    // open their own transaction inside it.
    BWUndoManager::ScopedTransaction step (manager.undoManager);

    // This is written with notify only, so this call does not record it for undo.
    manager.padDeleteMode.set (false, BWWriteFlags::notify);

    {
        BWUndoManager::ScopedTransaction sequencer (manager.undoManager);
        seq.enabled.set (false, undoAndNotify);
        seq.globalOctave.set (0, undoAndNotify);
        seq.steps.set (32, undoAndNotify);
        seq.noteLength.set (BWNoteLength::sixteenth, undoAndNotify);
        seq.linear.set (false, undoAndNotify);
        // Unlike its neighbours, the rhythmic preset is written without the record flag.
        seq.rhythmicPreset.set (8, BWWriteFlags::notify);

        BWNoteProgression progression;
        // Pitch classes 0, 5 and 7 are switched on in the note set before resetToNotes runs and
        // randomize is turned off.
        for (int pc : { 0, 5, 7 })
            progression.notes.set ((std::size_t) pc);
        progression.resetToNotes();
        progression.randomize = false;
        seq.noteProgression.set (progression, undoAndNotify);

        seq.notePreset.set (3, undoAndNotify);
        seq.chordsCount.set (4, undoAndNotify);
        seq.infinityEnabled.set (false, undoAndNotify);
        seq.infinityCycles.set (1, undoAndNotify);
        seq.activeRange.set (juce::Range<int> (0, 31), undoAndNotify);
        seq.robotEnabled.set (true, undoAndNotify);
        seq.robotChordsState.set (BWChordList {}, undoAndNotify);
        seq.humanEnabled.set (true, undoAndNotify);
        seq.humanChordsState.set (BWChordList {}, undoAndNotify);
        seq.padsState.set (BWPadList {}, undoAndNotify);
        seq.lockPadsToTempo.set (true, undoAndNotify);
    }

    {
        BWUndoManager::ScopedTransaction diceSection (manager.undoManager);
        dice.rootTrigger.set (false, undoAndNotify);
        // set() with no argument fills the allowed set, so every root may be rolled. The scale,
        // chord-type and arpeggiator sets are filled the same way.
        dice.rootsTriggered.set (BWRootSet().set(), undoAndNotify);
        dice.scaleTrigger.set (false, undoAndNotify);
        dice.scalesTriggered.set (BWScaleSet().set(), undoAndNotify);
        dice.chordInversionTrigger.set (false, undoAndNotify);
        // Entry 0 alone, although a fresh dice allows all nine.
        dice.chordInversionsTriggered.set (BWInversionSet().set (0), undoAndNotify);
        dice.chordTrigger.set (false, undoAndNotify);
        dice.chordsTriggered.set (BWChordTypeSet().set(), undoAndNotify);
        // A default voice-flag value clears every lock.
        dice.locks.set (BWVoiceFlags {}, undoAndNotify);
        dice.inversionsInfinity.set (false, undoAndNotify);
        dice.inversionsLock.set (false, undoAndNotify);
        dice.velocitiesInfinity.set (false, undoAndNotify);
        dice.velocitiesLock.set (false, undoAndNotify);
        dice.timingsInfinity.set (false, undoAndNotify);
        dice.timingsLock.set (false, undoAndNotify);
    }

    // Each adapter value is written with notify alone. captureUndoState takes the adapter's own
    // undo snapshot just before every one of these writes.
    adapter.captureUndoState();
    adapter.root.set (0, BWWriteFlags::notify);
    adapter.captureUndoState();
    adapter.scale.set (2, BWWriteFlags::notify);
    adapter.captureUndoState();
    adapter.chord.set (4, BWWriteFlags::notify);

    dice.resetInversions();

    adapter.captureUndoState();
    // The inversion values get both the adapter snapshot just taken and their own record flag.
    dice.invertChord.set (false, undoAndNotify);
    dice.chordInversion.set (4, undoAndNotify);

    dice.resetVelocities();

    adapter.captureUndoState();
    adapter.chordMode.set (BWChordMode::timing, BWWriteFlags::notify);

    dice.resetTimings();

    {
        BWUndoManager::ScopedTransaction arpeggiator (manager.undoManager);
        adapter.captureUndoState();
        // The adapter's snapshot has no allowed-sets of the arpeggiator: those two record
        // their own undo, or one Undo would leave them reset.
        dice.arpeggiatorMode.set (BWArpeggiatorMode::random, BWWriteFlags::notify);
        dice.arpeggiatorModeTriggered.set (BWArpeggiatorModeSet().set(), undoAndNotify);
        dice.arpeggiatorModeTrigger.set (false, BWWriteFlags::notify);
        dice.arpeggiatorNoteLength.set (BWNoteLength::sixteenth, BWWriteFlags::notify);
        dice.arpeggiatorNoteLengthTriggered.set (BWNoteLengthSet().set(), undoAndNotify);
        dice.arpeggiatorNoteLengthTrigger.set (false, BWWriteFlags::notify);
        dice.arpeggiatorSwing.set (0, BWWriteFlags::notify);
    }

    dice.resetSyncTimings();
}

BWHeaderPanel::BWHeaderPanel (BWManager& m, BWPresetList* list)
    : manager (m),
      transport (m),
      presetBar (m, list)
{
    // The glow affects only RESET and PANIC, the two buttons given this look-and-feel.
    buttonLook.useGlow = true;

    // A missing logo asset leaves the button without images instead of failing.
    if (BWAssets::getLogo() != nullptr)
        logoButton.setImages (BWAssets::getLogo());

    setUpUndoIcon (undoButton);
    setUpUndoIcon (redoButton);

    resetButton.setLookAndFeel (&buttonLook);
    panicButton.setLookAndFeel (&buttonLook);

    setUpIconToggle (settingsButton, BWAssets::getSettingsIcon (false), BWAssets::getSettingsIcon (true));
    setUpIconToggle (collapseButton, BWAssets::getResizeIcon (false), BWAssets::getResizeIcon (true));

    addAndMakeVisible (transport);
    addAndMakeVisible (logoButton);
    addAndMakeVisible (resetButton);
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
    addAndMakeVisible (panicButton);
    addAndMakeVisible (settingsButton);
    addAndMakeVisible (presetBar);
    addAndMakeVisible (collapseButton);

    // One listener serves all seven buttons, and buttonClicked tells them apart by address. The
    // transport and preset bar handle their own input.
    for (auto* b : std::initializer_list<juce::Button*> { &logoButton, &resetButton, &undoButton, &redoButton, &panicButton,
                                                          &settingsButton, &collapseButton })
        b->addListener (this);

    // TriggerNotification::yes runs each callback once now, so the buttons start out matching the
    // model.
    bind (manager.undoManager.canUndo, [this] (bool can) { undoButton.setEnabled (can); }, TriggerNotification::yes);
    bind (manager.undoManager.canRedo, [this] (bool can) { redoButton.setEnabled (can); }, TriggerNotification::yes);
    // dontSendNotification stops a model change from reaching buttonClicked and writing the same
    // value back.
    bind (manager.settingsVisible, [this] (bool on) { settingsButton.setToggleState (on, juce::dontSendNotification); },
          TriggerNotification::yes);
    bind (manager.collapsed, [this] (bool on) { collapseButton.setToggleState (on, juce::dontSendNotification); },
          TriggerNotification::yes);
}

BWHeaderPanel::~BWHeaderPanel()
{
    // The two buttons drop their pointer to buttonLook before the panel's members are torn down.
    resetButton.setLookAndFeel (nullptr);
    panicButton.setLookAndFeel (nullptr);
}

void BWHeaderPanel::buttonClicked (juce::Button* button)
{
    try
    {
        if (button == &logoButton)
        {
            manager.infoVisible.set (! manager.infoVisible.get(), BWWriteFlags::notify);
        }
        else if (button == &resetButton)
        {
            resetToFactorySettings (manager);
        }
        else if (button == &undoButton)
        {
            // canUndo is checked again at click time; the button's enabled state follows the same
            // flag through the binding.
            if (manager.undoManager.canUndo.get())
                manager.undoManager.undo();
        }
        else if (button == &redoButton)
        {
            if (manager.undoManager.canRedo.get())
                manager.undoManager.redo();
        }
        else if (button == &panicButton)
        {
            manager.renderer.requestAllNotesOff();
        }
        else if (button == &collapseButton)
        {
            // The editor is bound to this flag and slides the window to the matching size when it
            // changes.
            manager.collapsed.set (collapseButton.getToggleState(), BWWriteFlags::notify);
        }
        else if (button == &settingsButton)
        {
            manager.settingsVisible.set (settingsButton.getToggleState(), BWWriteFlags::notify);
        }
    }
    catch (...)
    {
        // An edit that failed half-way (out of memory while recording undo) leaves what it
        // wrote; nothing may unwind into the framework's click handling.
        jassertfalse;
    }
}

void BWHeaderPanel::paint (juce::Graphics& g)
{
    g.fillAll (palette[1]);

    const auto undo = undoButton.getBounds().toFloat();
    const auto redo = redoButton.getBounds().toFloat();
    // The pill is grown on every side by 3% of the button height, for example 0.72 px for a 24 px
    // button.
    const float m = undo.getHeight() * 0.03f;
    const auto pill = juce::Rectangle<float> (undo.getX(), undo.getY(), redo.getRight() - undo.getX(), undo.getHeight())
                          .expanded (m);
    // An empty pill, as before the first layout, draws nothing and never sets up the clip.
    if (pill.isEmpty())
        return;

    juce::Graphics::ScopedSaveState save (g);
    // Clipping to the pill's rounded integer rectangle keeps the rounded fill from spilling past
    // it.
    g.reduceClipRegion (pill.toNearestInt());
    g.setColour (palette[55]);
    g.fillRoundedRectangle (pill, pill.getHeight() * 0.5f);

    g.setColour (palette[1]);
    // A bar in the header colour, 1.5% of the pill wide and starting at 49% of its width, splits
    // the pill into an undo half and a redo half.
    g.fillRect (juce::Rectangle<float> (pill.getX() + pill.getWidth() * 0.49f, pill.getY(), pill.getWidth() * 0.015f,
                                        pill.getHeight()));
}

void BWHeaderPanel::resized()
{
    const auto l = computeHeaderLayout (getWidth(), getHeight());
    logoButton.setBounds (l.logo);
    transport.setBounds (l.transport);
    presetBar.setBounds (l.presetBar);
    undoButton.setBounds (l.undo);
    // The previous mirror is cleared first, so the bounds go in untransformed and the new mirror
    // is built from the new centre line.
    redoButton.setTransform ({});
    redoButton.setBounds (l.redo);
    resetButton.setBounds (l.reset);
    panicButton.setBounds (l.panic);
    settingsButton.setBounds (l.settings);
    collapseButton.setBounds (l.collapse);

    // Both buttons get the same indent, 20% of the header height.
    undoButton.setEdgeIndent (l.undoEdgeIndent);
    redoButton.setEdgeIndent (l.undoEdgeIndent);

    // Redo is Undo's arrow pointing the other way: mirrored about its own centre line.
    const float cx = (float) l.redo.getX() + (float) l.redo.getWidth() * 0.5f;
    // Scaling x by -1 about cx maps x to 2cx - x. For redo at x 580 and 40 wide, cx is 600 and the
    // left edge lands at 620, so the button flips onto its own rectangle.
    redoButton.setTransform (juce::AffineTransform::scale (-1.0f, 1.0f, cx, 0.0f));
}
