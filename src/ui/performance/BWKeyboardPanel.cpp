/*
 * Lays out, paints and wires up the keyboard strip: the bend controls, chord name, presets toggle,
 * octave arrows, keyboard, preset slot row and two MIDI drag buttons. Free functions compute the
 * layout, the backdrop shapes, each step of the chord-name fade and the octave step. The panel
 * mirrors values on BWManager through the handlers set up in bind. It writes user actions back in
 * buttonClicked, slotClicked and the drag handlers, and a 100 ms timer drives the chord-name fade.
 * The PRESETS toggle slides the keyboard and slot row between two layouts with the desktop
 * animator; resized and the destructor cancel any slide still running.
 */
#include "ui/performance/BWKeyboardPanel.h"

#include "plugin/BWManager.h"
#include "plugin/BWMidiExport.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"

#include <algorithm>
#include <cmath>

namespace
{
// The keyboard and the slot row, with the slots slid out (below the strip's lower edge, where
// they are clipped away) and slid in.
const juce::Rectangle<float> keyboardHidden { 0.15f, 0.0f, 0.71f, 1.0f };
const juce::Rectangle<float> keyboardShown { 0.15f, 0.0f, 0.71f, 0.68f };
// The hidden slot row starts at the strip's bottom edge.
const juce::Rectangle<float> slotsHidden { 0.15f, 1.0f, 0.71f, 0.4f };
// The slots start where the shrunk keyboard ends, so they never cover the white keys' bodies.
const juce::Rectangle<float> slotsShown { 0.15f, 0.68f, 0.71f, 0.25f };

// stepChordNameFade takes two ramp steps per call, so a fade-out lasts about 15 ticks of the 100
// ms timer, roughly 1.5 s.
constexpr int fadeSteps = 30;

// True for both +0 and -0 without an exact float equality test.
bool isZero (float v) noexcept { return ! (v < 0.0f) && ! (v > 0.0f); }
constexpr int slideMs = 150;

juce::Rectangle<float> scaled (juce::Rectangle<float> r, int W, int H)
{
    return { r.getX() * (float) W, r.getY() * (float) H, r.getWidth() * (float) W, r.getHeight() * (float) H };
}

// As the slide's end: each value truncated.
juce::Rectangle<int> truncated (juce::Rectangle<float> r, int W, int H)
{
    const auto s = scaled (r, W, H);
    // Truncation can differ from the layout's rounding by a pixel. For example, slotsShown's top
    // at H = 157 is 106.76: 106 here, but 107 after toNearestInt.
    return { (int) s.getX(), (int) s.getY(), (int) s.getWidth(), (int) s.getHeight() };
}

void setUpOctaveButton (juce::DrawableButton& button, const juce::Drawable* normal, const juce::Drawable* down)
{
    // Without a normal icon the button gets no images at all; a null pressed icon is passed on as
    // is.
    if (normal != nullptr)
        button.setImages (normal, nullptr, down);
}
} // namespace

BWKeyboardPanelLayout computeKeyboardPanelLayout (int W, int H, bool presetsShown)
{
    BWKeyboardPanelLayout l;
    l.bendSettings = relativeRect (0.026f, 0.035f, 0.0322f, 0.19f, W, H);
    l.bend = relativeRect (0.052f, 0.04f, 0.0753f, 0.1875f, W, H);
    l.chordName = relativeRect (0.026f, 0.38f, 0.0931f, 0.18f, W, H);
    l.presets = relativeRect (0.026f, 0.598f, 0.0931f, 0.18f, W, H);
    l.octaveDown = relativeRect (0.13f, 0.035f, 0.0178f, 0.19f, W, H);
    // As far right of the keyboard as the down button is left of it, so it never lies on the keys.
    l.octaveUp = relativeRect (0.8622f, 0.035f, 0.0178f, 0.19f, W, H);
    l.chordDrag = relativeRect (0.8806f, 0.38f, 0.0931f, 0.18f, W, H);
    l.sequenceDrag = relativeRect (0.8806f, 0.598f, 0.0931f, 0.18f, W, H);
    // Both rounded rectangles are placed directly in resized. The truncated ones below are only
    // the targets a PRESETS slide moves to.
    l.keyboard = scaled (presetsShown ? keyboardShown : keyboardHidden, W, H).toNearestInt();
    l.slots = scaled (presetsShown ? slotsShown : slotsHidden, W, H).toNearestInt();
    l.keyboardSlide = truncated (presetsShown ? keyboardShown : keyboardHidden, W, H);
    l.slotsSlide = truncated (presetsShown ? slotsShown : slotsHidden, W, H);
    return l;
}

BWKeyboardPanelBackdrop computeKeyboardPanelBackdrop (int W, int H)
{
    BWKeyboardPanelBackdrop b;
    b.bendPill = scaled ({ 0.026f, 0.047f, 0.093f, 0.173f }, W, H);
    const auto& p = b.bendPill;
    const float inset = 0.05f * p.getHeight();
    // The track is the pill's right 70 %, inset on all sides by 5 % of the pill's height. Example
    // W = 1000, H = 100: the pill is (26, 4.7, 93, 17.3) and the track is (54.77, 5.57, 63.37,
    // 15.57).
    b.bendTrack = juce::Rectangle<float> (p.getX() + 0.3f * p.getWidth(), p.getY(), 0.7f * p.getWidth(), p.getHeight())
                      .reduced (inset);
    return b;
}

BWChordNameFadeStep stepChordNameFade (juce::SmoothedValue<float>& alpha, bool chordActive)
{
    // While a chord is active, alpha snaps to 1. When the chord goes, a fresh 30-step ramp toward
    // 0 starts and takes its first step. After that, each call steps the ramp until it ends.
    if (chordActive)
        alpha.setCurrentAndTargetValue (1.0f);
    else if (! isZero (alpha.getTargetValue()))
    {
        alpha.reset (fadeSteps);
        alpha.setTargetValue (0.0f);
        alpha.getNextValue();
    }
    else if (alpha.isSmoothing())
        alpha.getNextValue();

    BWChordNameFadeStep step;
    // Scaled to a byte and rounded: 0.5 becomes 127.5, which becomes 128.
    step.alpha = (std::uint8_t) juce::jlimit (0, 255, (int) std::lround (alpha.getCurrentValue() * 255.0f));

    // Peeking at the next value also advances the ramp. The result asks for a repaint on every
    // tick while the name is fully shown, and stops once the fade reaches 0.
    const float next = alpha.isSmoothing() ? alpha.getNextValue() : alpha.getCurrentValue();
    step.repaint = ! isZero (next);
    return step;
}

int stepKeyboardOctave (int start, int direction) noexcept
{
    // The start moves by a whole octave and is clamped to 0..96. For example, 90 + 12 gives 96,
    // and 5 - 12 gives 0.
    return std::max (0, std::min (start + 12 * direction, 96));
}

//==============================================================================
void BWKeyboardPanel::ShowPresetsLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.getToggleState() ? palette[32] : palette[33]);
    g.setFont (BWAssets::getBoldFont (0.35f * (float) button.getHeight()));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
BWFileDragOut& BWKeyboardPanel::systemDragOut()
{
    // One shared system drag object, built on first use.
    static BWSystemFileDragOut system;
    return system;
}

BWKeyboardPanel::BWKeyboardPanel (BWManager& m, BWFileDragOut& drag)
    : manager (m), keyboard (m), dragOut (drag)
{
    bendSettingsButton.imageInsetPercent = 30;
    bendSettingsButton.setClickingTogglesState (true);
    // The fifth image is the one for the toggled-on state; without the fluid-settings icon, the
    // button gets no images.
    if (BWAssets::getFluidSettingsIcon() != nullptr)
        bendSettingsButton.setImages (BWAssets::getFluidSettingsIcon(), nullptr, nullptr, nullptr,
                                      BWAssets::getSettingsIcon (true));

    chordNameLabel.setJustificationType (juce::Justification::centred);
    // The label lets clicks through to what lies beneath it.
    chordNameLabel.setInterceptsMouseClicks (false, false);
    chordNameGlow.setGlowProperties (3.0f, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    chordNameLabel.setComponentEffect (&chordNameGlow);

    presetsButton.setClickingTogglesState (true);
    presetsButton.setLookAndFeel (&presetsLook);

    setUpOctaveButton (octaveDownButton, BWAssets::getKeyboardArrowLeftIcon (false), BWAssets::getKeyboardArrowLeftIcon (true));
    setUpOctaveButton (octaveUpButton, BWAssets::getKeyboardArrowRightIcon (false), BWAssets::getKeyboardArrowRightIcon (true));

    chordDragButton.setLookAndFeel (&dragButtonLook);
    sequenceDragButton.setLookAndFeel (&dragButtonLook);
    // With nested events on, presses anywhere on the two drag buttons or their children reach
    // mouseDown, which starts the drags. These buttons get no click listener.
    chordDragButton.addMouseListener (this, true);
    sequenceDragButton.addMouseListener (this, true);

    for (auto* b : std::initializer_list<juce::Button*> { &bendSettingsButton, &bendButton, &presetsButton,
                                                          &octaveDownButton, &octaveUpButton })
        b->addListener (this);

    for (auto* c : std::initializer_list<juce::Component*> { &bendSettingsButton, &bendButton, &chordNameLabel,
                                                             &presetsButton, &octaveDownButton, &octaveUpButton,
                                                             &keyboard, &presetSelector, &chordDragButton,
                                                             &sequenceDragButton })
        addAndMakeVisible (*c);

    chordNameAlpha.reset (fadeSteps);
    chordNameAlpha.setCurrentAndTargetValue (0.0f);
    // Alpha starts at 0. The first callback sets a transparent text colour before the timer runs.
    timerCallback();
    startTimer (100);

    bind();
    setActivePresetSlot (manager.presetManager.currentFastSlot);
    // Lights the current slot and sets each slot's caption before any change has been heard.
    refreshPresetSlots();
}

BWKeyboardPanel::~BWKeyboardPanel()
{
    // Closes a drag this panel opened, so midiDragActive does not stay set after the panel is
    // gone.
    if (ownDragOpen)
        dragEnded();
    chordDragButton.removeMouseListener (this);
    sequenceDragButton.removeMouseListener (this);

    stopTimer();
    // A slide still running would move a child that is about to go.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // False leaves the children where the slide has brought them instead of jumping to its end.
    animator.cancelAnimation (&keyboard, false);
    animator.cancelAnimation (&presetSelector, false);

    chordNameLabel.setComponentEffect (nullptr);
    presetsButton.setLookAndFeel (nullptr);
    chordDragButton.setLookAndFeel (nullptr);
    sequenceDragButton.setLookAndFeel (nullptr);
}

void BWKeyboardPanel::bind()
{
    BWListener::bind (manager.bendSettingsVisible,
                      [this] (bool v) { bendSettingsButton.setToggleState (v, juce::dontSendNotification); },
                      TriggerNotification::yes);

    BWListener::bind (manager.renderer.fluidTransitions,
                      [this] (bool v)
                      {
                          bendButton.setToggleState (v, juce::dontSendNotification);
                          const auto b = bendButton.getBounds();
                          // paint draws the bend track behind this button from its toggle state,
                          // so the area around it is repainted as well.
                          repaint (b.expanded (b.getHeight() / 2));
                      },
                      TriggerNotification::yes);

    // Shared by both bindings. It ignores its argument and reads both values, and it repaints the
    // whole panel because paint draws the label's backdrop only while the label is visible.
    const auto showChordName = [this] (bool)
    {
        chordNameLabel.setVisible (manager.padsVisible.get() || manager.sequencer.enabled.get());
        repaint();
    };
    BWListener::bind (manager.padsVisible, showChordName, TriggerNotification::yes);
    // The first binding already runs the shared handler, which covers both values, so this one
    // does not.
    BWListener::bind (manager.sequencer.enabled, showChordName, TriggerNotification::no);

    // updateChordName reads both chords itself, so only this binding triggers at once.
    BWListener::bind (manager.renderer.triggeredChord, [this] (const std::pair<bool, BWChord>&) { updateChordName(); }, TriggerNotification::yes);
    BWListener::bind (manager.renderer.playingChord, [this] (const std::pair<bool, BWChord>&) { updateChordName(); }, TriggerNotification::no);

    BWListener::bind (manager.renderer.chordCaptured, [this] (bool v) { chordDragButton.setEnabled (v); },
                      TriggerNotification::yes);

    BWListener::bind (manager.keyboardRangeStart,
                      [this] (int v)
                      {
                          const auto range = computeKeyboardRange (v);
                          keyboard.setAvailableRange (range.getStart(), range.getEnd());
                      },
                      TriggerNotification::yes);

    // As with the chords, the handler reads both lists, so one immediate trigger covers both.
    BWListener::bind (manager.sequencer.robotChordsState, [this] (const BWChordList&) { updateSequenceDragButton(); }, TriggerNotification::yes);
    BWListener::bind (manager.sequencer.humanChordsState, [this] (const BWChordList&) { updateSequenceDragButton(); }, TriggerNotification::no);

    BWListener::bind (manager.presetManager.currentFastSlotChanged, [this] (std::int8_t slot) { setActivePresetSlot (slot); });
    BWListener::bind (manager.presetManager.fastSlotsChanged, [this] { refreshPresetSlots(); });
}

void BWKeyboardPanel::updateSequenceDragButton()
{
    sequenceDragButton.setEnabled (! manager.sequencer.robotChordsState.get().empty()
                                   || ! manager.sequencer.humanChordsState.get().empty());
}

void BWKeyboardPanel::setActivePresetSlot (int slot)
{
    // A slot outside 0..15, such as -1, leaves every slot unlit.
    for (int i = 0; i < BWBottomPresetSelector::numSlots; ++i)
        presetSelector.slot (i).setToggleState (i == slot, juce::dontSendNotification);
}

void BWKeyboardPanel::refreshPresetSlots()
{
    const auto& fastSlots = manager.presetManager.fastSlots;
    for (int i = 0; i < BWBottomPresetSelector::numSlots; ++i)
    {
        // The "+" caption is what makes the slot draw as empty. Only captions that changed are set
        // and repainted.
        const auto caption = fastSlots[(size_t) i].isNotEmpty() ? juce::String (i + 1) : juce::String ("+");
        auto& button = presetSelector.slot (i);
        if (button.getButtonText() != caption)
        {
            button.setButtonText (caption);
            button.repaint();
        }
    }
}

void BWKeyboardPanel::updateChordName()
{
    // A triggered chord wins over a playing one. With neither, the text is kept and only the flag
    // drops, so the last name fades out instead of vanishing.
    if (const auto triggered = manager.renderer.triggeredChord.get(); triggered.first)
    {
        chordNameActive = true;
        chordNameLabel.setText (BWChord::getName (triggered.second), juce::dontSendNotification);
    }
    else if (const auto playing = manager.renderer.playingChord.get(); playing.first)
    {
        chordNameActive = true;
        chordNameLabel.setText (BWChord::getName (playing.second), juce::dontSendNotification);
    }
    else
        chordNameActive = false;
}

void BWKeyboardPanel::timerCallback()
{
    const auto step = stepChordNameFade (chordNameAlpha, chordNameActive);
    chordNameLabel.setColour (juce::Label::textColourId, palette[32].withAlpha (step.alpha));
    if (step.repaint)
        chordNameLabel.repaint();
}

void BWKeyboardPanel::buttonClicked (juce::Button* button)
{
    // Each button has already flipped its toggle state when this runs, so the state read is the
    // new one. Any button not named here is matched against the sixteen slots.
    if (button == &bendSettingsButton)
        manager.bendSettingsVisible.set (bendSettingsButton.getToggleState(), BWWriteFlags::notify);
    else if (button == &bendButton)
        manager.renderer.fluidTransitions.set (bendButton.getToggleState(), BWWriteFlags::recordAndNotify);
    else if (button == &presetsButton)
        presetsToggled();
    else if (button == &octaveDownButton)
        octave (-1);
    else if (button == &octaveUpButton)
        octave (1);
    else
        for (int i = 0; i < BWBottomPresetSelector::numSlots; ++i)
            if (button == &presetSelector.slot (i))
                slotClicked (i);
}

void BWKeyboardPanel::presetsToggled()
{
    // Nothing happens unless the button's state differs from the layout in use.
    if (presetsButton.getToggleState() == presetsShown)
        return;

    presetsShown = presetsButton.getToggleState();
    // The keyboard hides its note names while the slot row is shown.
    keyboard.showNoteNames = ! presetsShown;
    keyboard.repaint();

    const auto l = computeKeyboardPanelLayout (getWidth(), getHeight(), presetsShown);
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Both children slide for 150 ms to the truncated targets, at full opacity, with no proxy
    // component and with zero start and end speeds.
    animator.animateComponent (&keyboard, l.keyboardSlide, 1.0f, slideMs, false, 0.0, 0.0);
    animator.animateComponent (&presetSelector, l.slotsSlide, 1.0f, slideMs, false, 0.0, 0.0);
}

void BWKeyboardPanel::octave (int direction)
{
    const int start = manager.keyboardRangeStart.get();
    const int next = stepKeyboardOctave (start, direction);
    // At either end of the range the clamp returns the same start, and nothing is written or
    // notified.
    if (next != start)
        manager.keyboardRangeStart.set (next, BWWriteFlags::notify);
}

void BWKeyboardPanel::slotClicked (int slot)
{
    auto& library = manager.presetManager;
    if (slot < 0 || slot >= BWPresetManager::numFastSlots)
        return;

    // A filled slot only loads its preset; it is not saved again.
    if (const auto id = library.fastSlots[(size_t) slot]; id.isNotEmpty())
    {
        library.loadPreset (id, 0);
        return;
    }

    // The first free name; the lookup ignores letter case, so "preset 3.bwp" takes 3 as well,
    // and saving under its name would replace that preset.
    int n = 1;
    // Example: if "UPreset 1" and "UPreset 2" exist, n ends at 3, which gives the name "Preset 3"
    // and the id "UPreset 3".
    while (library.getUserPresetFile ("UPreset " + juce::String (n)).exists())
        ++n;

    const auto name = "Preset " + juce::String (n);
    const auto id = "U" + name;

    // A refused save leaves the slot empty: a slot naming a preset that was never written
    // would load nothing and keep a dangling entry in the library file.
    if (! library.savePreset (id, library.currentTags))
    {
        manager.popupSignal.emit (BWPopupType::presetSaveFailed, name, {});
        return;
    }

    // The slot takes the new id and becomes the current slot; listeners relight the toggles and
    // refresh the captions. The library content is written between the two signals.
    library.fastSlots[(size_t) slot] = id;
    // The saved preset is now the current one, and this slot holds it.
    library.currentFastSlot = (std::int8_t) slot;
    library.currentFastSlotChanged.emit ((std::int8_t) slot);
    library.saveContent();
    library.fastSlotsChanged.emit (id, slot);
}

void BWKeyboardPanel::mouseDown (const juce::MouseEvent& event)
{
    juce::Button* button = nullptr;
    // Finds which drag button was pressed, whether the press landed on the button itself or on one
    // of its children.
    for (auto* b : { &chordDragButton, &sequenceDragButton })
        if (event.eventComponent == b || b->isParentOf (event.eventComponent))
            button = b;

    // isEnabled() is false for a disabled button and under a disabled parent alike.
    if (button == nullptr || ! button->isEnabled())
        return;

    const bool chord = button == &chordDragButton;
    // The chord drag also needs a captured chord, even if the button is enabled.
    if (chord && ! manager.renderer.chordCaptured.get())
        return;

    const auto file = chord ? exportChordMidiFile (manager) : exportSequenceMidiFile (manager);
    // A default File means the export produced nothing, so no drag starts and the flag is not
    // touched.
    if (file == juce::File())
        return;

    if (! manager.midiDragActive.get())
        manager.midiDragActive.set (true, BWWriteFlags::notify);
    // Marks the drag as this panel's own, so the destructor can close it.
    ownDragOpen = true;

    // The completion may run after the panel is deleted; the SafePointer then finds no panel and
    // nothing is done.
    juce::Component::SafePointer<BWKeyboardPanel> self (this);
    // A drag that does not start never calls its completion: the flag is cleared at once.
    if (! dragOut.start (file, *button, [self] { if (auto* panel = self.getComponent()) panel->dragEnded(); }))
        dragEnded();
}

void BWKeyboardPanel::dragEnded()
{
    ownDragOpen = false;
    // The shared flag is cleared only when it is still set, which avoids a needless notification.
    if (manager.midiDragActive.get())
        manager.midiDragActive.set (false, BWWriteFlags::notify);
}

void BWKeyboardPanel::paint (juce::Graphics& g)
{
    const auto backdrop = computeKeyboardPanelBackdrop (getWidth(), getHeight());

    g.setColour (palette[14]);
    g.fillRoundedRectangle (backdrop.bendPill, 0.5f * backdrop.bendPill.getHeight());

    const auto& track = backdrop.bendTrack;
    const float corner = 0.5f * track.getHeight();
    const bool on = bendButton.getToggleState();
    // The track's colour follows the bend button's own toggle state, so the backdrop matches the
    // switch.
    g.setColour (on ? palette[25] : palette[28]);
    g.fillRoundedRectangle (track, corner);

    if (on)
    {
        // When the switch is on, a faint highlight stroke fades from the track's top down, and
        // then a wider dark stroke fades in toward its bottom.
        g.setGradientFill (juce::ColourGradient (palette[32].withAlpha ((juce::uint8) 0x1a), track.getTopLeft(),
                                                 juce::Colours::transparentBlack, track.getBottomLeft(), false));
        g.drawRoundedRectangle (track, corner, 0.05f * track.getHeight());
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, track.getTopLeft(),
                                                 juce::Colours::black.withAlpha ((juce::uint8) 0x0d), track.getBottomLeft(), false));
        g.drawRoundedRectangle (track, corner, 0.15f * track.getHeight());
    }

    if (chordNameLabel.isVisible())
    {
        const auto r = chordNameLabel.getBounds().toFloat();
        g.setColour (palette[14]);
        // The label's backdrop pill is raised by 4 % of its height and drawn only while the label
        // is visible.
        g.fillRoundedRectangle (r.translated (0.0f, -0.04f * r.getHeight()), 0.5f * r.getHeight());
    }

    {
        const auto r = presetsButton.getBounds().toFloat();
        g.setColour (palette[14]);
        g.fillRoundedRectangle (r.translated (0.0f, -0.03f * r.getHeight()), 0.5f * r.getHeight());
    }

    for (auto* button : { &octaveDownButton, &octaveUpButton })
    {
        const auto r = button->getBounds().toFloat();
        // The shadow follows only the middle quarter of each arrow's height, with 37.5 % taken off
        // at the top and at the bottom.
        drawPanelShadow (g, r.reduced (0.0f, 0.375f * r.getHeight()), getLocalBounds().toFloat(), true, 0.2f, 16.0f);
    }
}

void BWKeyboardPanel::resized()
{
    // A PRESETS slide still running heads for the targets of the old size: it ends here, and
    // the layout below puts both children where the new size wants them.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation (&keyboard, true);
    animator.cancelAnimation (&presetSelector, true);

    const auto l = computeKeyboardPanelLayout (getWidth(), getHeight(), presetsShown);
    bendSettingsButton.setBounds (l.bendSettings);
    bendButton.setBounds (l.bend);
    chordNameLabel.setBounds (l.chordName);
    // The chord-name font is 35 % of the label's height, recomputed at every size.
    chordNameLabel.setFont (BWAssets::getBoldFont (0.35f * (float) l.chordName.getHeight()));
    presetsButton.setBounds (l.presets);
    octaveDownButton.setBounds (l.octaveDown);
    octaveUpButton.setBounds (l.octaveUp);
    chordDragButton.setBounds (l.chordDrag);
    sequenceDragButton.setBounds (l.sequenceDrag);
    // Placed with the rounded layout for the current PRESETS state, which replaces any position
    // left by a cancelled slide.
    keyboard.setBounds (l.keyboard);
    presetSelector.setBounds (l.slots);
}
