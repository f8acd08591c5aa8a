/*
 * Edits a chord's inversion and its five voices: the invert toggle, the inversion choice with its
 * allowed set and Trigger, and per voice an on toggle, a lock and an octave choice, beside the
 * common tab's dice, infinity, lock and reset buttons. bind ties each adapter mirror and dice
 * value to its controls, writing them with dontSendNotification so updating the display does not
 * call the edit handlers. User edits come back through buttonClicked, multiButtonChanged and the
 * combo box callbacks, which compare against the current value and only then record an undo step
 * and write with notify. Rows run from voice 5 at the top to voice 1: control index k holds voice
 * 4 - k.
 */
#include "ui/chord_editor/BWInversionsEditor.h"

#include "model/BWChordTables.h"
#include "model/BWDice.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"

namespace
{
// A faint white glow while on, none while off; installed on first paint.
void showGlow (juce::Component& component, juce::GlowEffect& glow, bool on)
{
    // The glow stays installed while off, made invisible by zero alpha; it is set only when not
    // already the component's effect, so repeated paints do not reinstall it.
    glow.setGlowProperties (3.0f, juce::Colours::white.withAlpha ((juce::uint8) (on ? 0x33 : 0x00)));
    if (component.getComponentEffect() != &glow)
        component.setComponentEffect (&glow);
}
} // namespace

//==============================================================================
BWChordEditorHeaderButton::BWChordEditorHeaderButton()
{
    setLookAndFeel (this);
}

BWChordEditorHeaderButton::~BWChordEditorHeaderButton()
{
    // The glow member and this object as look-and-feel are detached before either is destroyed.
    setComponentEffect (nullptr);
    setLookAndFeel (nullptr);
}

void BWChordEditorHeaderButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool on = button.getToggleState();
    g.setColour (palette[on ? 32 : 30]);
    // Example: fontHeightPercent 52 on a 40 px high button gives a 20.8 px font.
    g.setFont (BWAssets::getBoldFont (fontHeightPercent / 100.0f * (float) button.getHeight()));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
    showGlow (button, glow, on);
}

//==============================================================================
BWInversionsEditor::BWLockButton::BWLockButton()
{
    setClickingTogglesState (true);
    setLookAndFeel (this);
}

BWInversionsEditor::BWLockButton::~BWLockButton()
{
    setComponentEffect (nullptr);
    setLookAndFeel (nullptr);
}

void BWInversionsEditor::BWLockButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto W = (float) button.getWidth(), H = (float) button.getHeight();
    const auto side = juce::jmin (W, H);
    // The icon sits in a square of the smaller side, centred, inset by 20 % of the height on every
    // side.
    const auto area = juce::Rectangle<float> (side, side).withCentre ({ W / 2.0f, H / 2.0f }).reduced (0.2f * H);
    const bool on = button.getToggleState();
    if (! area.isEmpty())
        drawDrawableWithin (g, BWAssets::getLockDarkIcon (on), area);
    showGlow (button, glow, on);
}

//==============================================================================
void BWInversionToggleLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto W = (float) button.getWidth(), H = (float) button.getHeight();
    const auto d = 0.8f * H;
    const bool on = button.getToggleState();

    g.setColour (palette[6]);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, H / 2.0f);

    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (H / 2.0f));
    // The text sits on the side away from the knob: left while on, right while off.
    const auto textX = on ? 0.28f * H : W - 0.91f * H;
    g.drawFittedText (button.getButtonText(), roundedRect (textX, 0.1f * H + 0.052f * d, d, d),
                      juce::Justification::centred, 1, 0.0f);

    const auto kx = on ? W - 0.9f * H : 0.1f * H;
    const auto knob = juce::Rectangle<float> (kx, 0.1f * H, d, d);
    g.setColour (palette[on ? 25 : 0]);
    // A 6 % larger disc behind the knob, in the on or off colour, gives it a coloured rim.
    g.fillEllipse (kx - 0.03f * d, 0.1f * H - 0.03f * d, 1.06f * d, 1.06f * d);

    g.setGradientFill (juce::ColourGradient::vertical (palette[32].withAlpha ((juce::uint8) (on ? 0x1a : 0x0f)), 0.0f,
                                                       juce::Colours::transparentBlack, H / 2.0f));
    g.drawEllipse (knob.reduced (0.025f * H), 0.05f * W);
}

//==============================================================================
void BWCheckableComboBoxInversionsLook::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // A selection outside the items draws no text.
    if (const auto* item = getItem (selectedIndex))
    {
        g.setColour (palette[32]);
        g.setFont (BWAssets::getBoldFont (H / 2.0f));
        g.drawFittedText (item->text, roundedRect (0.0f, 0.03f * H, W - 0.7f * H, H),
                          juce::Justification::centredRight, 1, 1.0f);
    }
    const auto* arrow = isMenuShowing() ? BWAssets::getDropDownUpControlArrowIcon (false)
                                        : BWAssets::getDropDownDownControlArrowIcon (false);
    drawDrawableWithin (g, arrow, { W - 0.5f * H, 0.4f * H, 0.5f * H, 0.2f * H });
}

//==============================================================================
BWInversionsEditor::BWInversionsEditor (BWDice& d)
    : BWChordConfigurationTabCommon ("VOICES"), dice (d)
{
    invertButton.setButtonText ("INVERT");
    invertButton.setClickingTogglesState (true);
    invertButton.fontHeightPercent = 52.0f;
    // The mask covers the inversion box and everything right of the button while the inversion is
    // off; the listener added below also handles this click.
    invertButton.onClick = [this] { invertMask->setVisible (! invertButton.getToggleState()); };
    invertButton.addListener (this);
    addAndMakeVisible (invertButton);

    static const char* const inversionTexts[] = { "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4" };
    // Nine items for inversions -4..4 with ids 1..9; chordInversion is compared with the box's
    // selectedIndex, not with these ids.
    for (int i = 0; i < 9; ++i)
        inversionBox.addItem (i + 1, inversionTexts[i]);
    inversionBox.addListener (this);
    addAndMakeVisible (inversionBox);

    inversionTriggerButton.setImages (BWAssets::getTriggerIcon (false), nullptr, nullptr, nullptr,
                                      BWAssets::getTriggerIcon (true));
    inversionTriggerButton.setClickingTogglesState (true);
    // Only the icon shows: the button lies over the box's left end, and the framework's filled
    // square behind a lit drawable button would hide the chosen inversion.
    inversionTriggerButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    inversionTriggerButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    inversionTriggerButton.addListener (this);
    addAndMakeVisible (inversionTriggerButton);

    // The mask over the inversion controls while the inversion is off.
    invertMask = std::make_unique<BWMaskComponent> (palette[5].withAlpha ((juce::uint8) 0xcc), 50.0f);
    addAndMakeVisible (*invertMask);

    for (std::size_t k = 0; k < 5; ++k)
    {
        // Labels run 5 down to 1 so the top row is voice 5.
        voiceToggles[k] = std::make_unique<juce::ToggleButton> (juce::String (5 - (int) k));
        voiceToggles[k]->setClickingTogglesState (true);
        voiceToggles[k]->setLookAndFeel (&toggleLAF);
        voiceToggles[k]->addListener (this);
        addAndMakeVisible (*voiceToggles[k]);
    }
    for (auto& lock : voiceLockButtons)
    {
        lock = std::make_unique<BWLockButton>();
        lock->addListener (this);
        addAndMakeVisible (*lock);
    }
    for (auto& octave : octaveButtons)
    {
        octave = std::make_unique<BWMultiButton<3>> ("-12", "0", "+12", false);
        // Index 0 stands until applyInversions shows the stored octave, which maps octave -1..1 to
        // index 0..2.
        octave->setSelectedIndex (0);
        octave->addListener (this);
        addAndMakeVisible (*octave);
    }
    // Both kinds of mask start hidden; bind's callbacks show the ones needed.
    for (auto* masks : { &rowMasks, &voiceMasks })
        for (auto& mask : *masks)
        {
            mask = std::make_unique<BWMaskComponent> (palette[0].withAlpha ((juce::uint8) 0xbf), 50.0f);
            addChildComponent (*mask);
        }

    for (auto* button : std::initializer_list<juce::Button*> { diceButton.get(), infinityButton.get(), lockButton.get(),
                                                               resetButton.get() })
        button->addListener (this);

    // Called last because its callbacks write to every child created above.
    bind();
}

BWInversionsEditor::~BWInversionsEditor()
{
    // Detaches titleGlow and toggleLAF, both used by children, before they are destroyed.
    inversionTriggerButton.setComponentEffect (nullptr);
    for (auto& toggle : voiceToggles)
        toggle->setLookAndFeel (nullptr);
}

void BWInversionsEditor::bind()
{
    auto& a = dice.adapter;
    const auto yes = TriggerNotification::yes;
    BWListener::bind (a.invertChord, [this] (bool v) {
        invertButton.setToggleState (v, juce::dontSendNotification);
        invertMask->setVisible (! v);
        showTrigger();
    }, yes);
    BWListener::bind (a.chordInversion, [this] (int c) { showSelected (inversionBox, c); }, yes);
    BWListener::bind (dice.chordInversionsTriggered, [this] (BWInversionSet s) { showChecked (inversionBox, s); }, yes);
    BWListener::bind (a.chordInversionTrigger, [this] { showTrigger(); }, yes);
    BWListener::bind (a.inversionsInfinity, [this] (bool v) { infinityButton->setToggleState (v, juce::dontSendNotification); }, yes);
    BWListener::bind (a.inversionsLock, [this] (bool v) { lockButton->setToggleState (v, juce::dontSendNotification); }, yes);
    BWListener::bind (a.chord, [this] (int type) {
        const int notes = chordTypeAt (type).noteCount;
        // Rows for voices above the chord's note count are masked: a 3-note chord masks k = 0 and
        // 1 (voices 5 and 4), since 3 < 5 and 3 < 4.
        for (int k = 0; k < 5; ++k)
            rowMasks[(std::size_t) k]->setVisible (notes < 5 - k);
    }, yes);
    BWListener::bind (a.inversions, [this] { applyInversions(); }, yes);
    BWListener::bind (a.locks, [this] (BWVoiceFlags l) {
        for (std::size_t k = 0; k < 5; ++k)
            voiceLockButtons[k]->setToggleState (l[4 - k], juce::dontSendNotification);
    }, yes);
}

// The Trigger shows on only while the inversion is on too, but glows whenever its flag is on.
void BWInversionsEditor::showTrigger()
{
    const bool trigger = dice.adapter.chordInversionTrigger.get();
    // With the inversion off the Trigger is shown off even if its flag is set; the glow below
    // still reveals the flag.
    inversionTriggerButton.setToggleState (trigger && dice.adapter.invertChord.get(), juce::dontSendNotification);
    auto* glowWanted = trigger ? &titleGlow : nullptr;
    // The effect is swapped and repainted only on a change, so repeated calls do no extra
    // painting.
    if (inversionTriggerButton.getComponentEffect() != glowWanted)
    {
        inversionTriggerButton.setComponentEffect (glowWanted);
        inversionTriggerButton.repaint();
    }
}

void BWInversionsEditor::applyInversions()
{
    const auto inversions = dice.adapter.inversions.get();
    for (std::size_t v = 0; v < 5; ++v)
    {
        const auto k = 4 - v;
        voiceToggles[k]->setToggleState (inversions[v].enabled, juce::dontSendNotification);
        octaveButtons[k]->setSelectedIndex (inversions[v].octave + 1);
        // A disabled voice's lock and octave are covered by its voice mask.
        voiceMasks[k]->setVisible (! inversions[v].enabled);
    }
    // paint shades the knob side and the chosen octave segment of each enabled row, so toggles
    // changed here need a repaint.
    repaint();
}

//==============================================================================
void BWInversionsEditor::resized()
{
    layoutCommonControls (getLocalBounds().toFloat());
    const auto W = (float) getWidth(), H = (float) getHeight();

    using Fr = juce::Grid::Fr;
    juce::Grid grid;
    // Columns 10 : 8 : 31 hold toggle, lock and octave; rows are the header, a 10-part spacer and
    // five voice rows.
    grid.templateColumns = { juce::Grid::TrackInfo (Fr (10)), juce::Grid::TrackInfo (Fr (8)), juce::Grid::TrackInfo (Fr (31)) };
    grid.templateRows = { juce::Grid::TrackInfo (Fr (100)), juce::Grid::TrackInfo (Fr (10)) };
    for (int k = 0; k < 5; ++k)
        grid.templateRows.add (juce::Grid::TrackInfo (Fr (100)));
    grid.rowGap = juce::Grid::Px (0.03f * H);
    grid.columnGap = juce::Grid::Px (0);
    // An empty item in row 1, column 3, whose laid-out bounds are read back below as the header
    // area.
    grid.items.add (juce::GridItem().withArea (1, 3));
    for (int k = 0; k < 5; ++k)
    {
        grid.items.add (juce::GridItem (*voiceToggles[(std::size_t) k]).withArea (3 + k, 1));
        grid.items.add (juce::GridItem (*voiceLockButtons[(std::size_t) k]).withArea (3 + k, 2));
        grid.items.add (juce::GridItem (*octaveButtons[(std::size_t) k]).withArea (3 + k, 3));
    }
    grid.performLayout (roundedRect (0.2f * W, 0.01f * H, 0.72f * W, 0.92f * H));

    const auto header = grid.items.getReference (0).currentBounds.toNearestInt();
    headerArea = header.toFloat();
    const auto x = (float) header.getX(), y = (float) header.getY(), w = (float) header.getWidth(), h = (float) header.getHeight();

    const auto buttonHeight = (float) titleLabel->getHeight() / 0.65f;
    invertButton.setBounds (roundedRect (x + 0.05f * w, y + (h - buttonHeight) / 2.0f + 0.02f * h, 0.35f * w, buttonHeight));
    inversionBox.setBounds (roundedRect ((float) invertButton.getRight(), y, 0.25f * w, h));
    // A square of the header's height placed at 40 % of its width, where the box begins right
    // after the invert button (0.05 + 0.35), so it overlaps the box's left end.
    inversionTriggerButton.setBounds (roundedRect (x + 0.4f * w, y, h, h));
    inversionTriggerButton.setEdgeIndent ((int) (0.25f * h));
    invertMask->setBounds (roundedRect ((float) invertButton.getRight(), y, x + w - (float) invertButton.getRight(), h));

    for (std::size_t k = 0; k < 5; ++k)
    {
        const auto lock = voiceLockButtons[k]->getBounds(), toggle = voiceToggles[k]->getBounds();
        const auto right = octaveButtons[k]->getRight();
        // Masks grow by one pixel so rounding leaves no uncovered edge; the voice mask starts at
        // the lock, leaving the toggle clickable, while the row mask starts at the toggle.
        voiceMasks[k]->setBounds (juce::Rectangle<int>::leftTopRightBottom (lock.getX(), lock.getY(), right, lock.getBottom()).expanded (1));
        rowMasks[k]->setBounds (juce::Rectangle<int>::leftTopRightBottom (toggle.getX(), toggle.getY(), right, toggle.getBottom()).expanded (1));
    }
}

void BWInversionsEditor::paint (juce::Graphics& g)
{
    g.setColour (palette[5]);
    g.fillRoundedRectangle (headerArea, headerArea.getHeight() / 2.0f);

    const auto reference = getLocalBounds().toFloat();
    for (std::size_t k = 0; k < 5; ++k)
    {
        const auto toggle = voiceToggles[k]->getBounds().toFloat();
        const bool on = voiceToggles[k]->getToggleState();
        // The shadow falls on the half holding the knob: right while on, left while off.
        drawPanelShadow (g, on ? toggle.withTrimmedLeft (toggle.getWidth() / 2.0f) : toggle.withWidth (toggle.getWidth() / 2.0f),
                         reference, true, 0.25f, 16.0f);
        if (! on)
            continue;

        const auto b = octaveButtons[k]->getBounds().toFloat();
        const int index = octaveButtons[k]->getSelectedIndex();
        // An index outside the three segments has no segment to shade.
        if (! juce::isPositiveAndBelow (index, 3))
            continue;
        const auto bw = b.getWidth();
        // Segments take the left 30 %, the centred 35 % or the right 30 %, then are inset by 10 %
        // of the width, or by half the segment if that is smaller.
        auto segment = index == 0 ? b.withWidth (0.3f * bw)
                     : index == 2 ? b.withTrimmedLeft (0.7f * bw)
                                  : b.withSizeKeepingCentre (0.35f * bw, b.getHeight());
        const auto inset = juce::jmin (0.1f * bw, segment.getWidth() / 2.0f);
        segment = segment.reduced (inset, 0.0f);
        drawPanelShadow (g, segment, reference, false, 0.2f, 25.0f);
    }

    // Painted last so the common controls' drawing lies over this tab's shading.
    BWChordConfigurationTabCommon::paint (g);
}

//==============================================================================
void BWInversionsEditor::recordValueEdit (std::optional<BWUndoManager::ScopedTransaction>& step)
{
    // In a gap of the playing sequence only the mirrors move, and nothing is recorded.
    if (! dice.rollsReachTheModel())
        return;
    // The transaction lives in the caller's optional, so it groups every write the caller makes
    // until it goes out of scope.
    step.emplace (dice.manager.undoManager);
    dice.adapter.captureUndoState();
}

void BWInversionsEditor::storeVoices (const juce::Component* sender)
{
    // What the clicked control now shows, read before following the playing chord: selecting
    // it shows that chord's voices in every control.
    int row = -1, octave = 0;
    bool on = false;
    for (std::size_t k = 0; k < 5; ++k)
    {
        // The loop finds the row whose control sent the click; a sender matching no row leaves row
        // at -1 and the edit is dropped.
        if (sender == voiceToggles[k].get() || sender == voiceLockButtons[k].get())
            on = static_cast<const juce::Button*> (sender)->getToggleState();
        else if (sender == octaveButtons[k].get())
            octave = octaveButtons[k]->getSelectedIndex() - 1;
        else
            continue;
        row = (int) k;
    }
    if (row < 0)
        return;

    auto& a = dice.adapter;
    followPlayingChord (a);

    const auto v = (std::size_t) (4 - row);
    auto inversions = a.inversions.get();
    auto locks = a.locks.get();
    if (sender == voiceToggles[(std::size_t) row].get())
        inversions[v].enabled = on;
    else if (sender == voiceLockButtons[(std::size_t) row].get())
        locks[v] = on;
    else
        inversions[v].octave = octave;

    // Writing only what changed, and nothing when neither changed, keeps an ineffective click from
    // recording an undo step.
    const bool inversionsChange = inversions != a.inversions.get(), locksChange = locks != a.locks.get();
    if (! inversionsChange && ! locksChange)
        return;

    std::optional<BWUndoManager::ScopedTransaction> step;
    recordValueEdit (step);
    // Locks are written before inversions, both inside the one step.
    if (locksChange)
        a.locks.set (locks, BWWriteFlags::notify);
    if (inversionsChange)
        a.inversions.set (inversions, BWWriteFlags::notify);
}

void BWInversionsEditor::buttonClicked (juce::Button* button)
{
    try
    {
        auto& a = dice.adapter;
        // A flag: always the dice's or the selected chord's, so always one step.
        const auto storeFlag = [this] (BWValue<bool, DummyUndoManager>& mirror, bool on) {
            if (mirror.get() == on)
                return false;
            BWUndoManager::ScopedTransaction step (dice.manager.undoManager);
            dice.adapter.captureUndoState();
            mirror.set (on, BWWriteFlags::notify);
            return true;
        };

        if (button == diceButton.get())
            dice.rollInversions();
        else if (button == resetButton.get())
            dice.resetInversions();
        else if (button == infinityButton.get())
        {
            const bool on = button->getToggleState();
            if (a.inversionsInfinity.get() == on)
                return;
            // The outer transaction puts the flag write and the robot chords' update into one undo
            // step, with storeFlag's own transaction inside it.
            BWUndoManager::ScopedTransaction step (dice.manager.undoManager);
            storeFlag (a.inversionsInfinity, on);
            // Leaving infinity hands the global settings to the robot chords that follow them.
            if (! on)
                dice.applyVoiceSettingsToRobotChords();
        }
        else if (button == lockButton.get())
            storeFlag (a.inversionsLock, button->getToggleState());
        else if (button == &inversionTriggerButton)
        {
            storeFlag (a.chordInversionTrigger, button->getToggleState());
            // Clicking toggled the button's own state; showTrigger puts back the shown state,
            // which stays off while the inversion is off.
            showTrigger();
        }
        else if (button == &invertButton)
        {
            // The inversion is a value of the chord: while the sequence plays it goes to the
            // robot chord under the play position, like every other value edit here.
            const bool on = invertButton.getToggleState();
            followPlayingChord (a);
            if (a.invertChord.get() != on)
            {
                std::optional<BWUndoManager::ScopedTransaction> step;
                recordValueEdit (step);
                a.invertChord.set (on, BWWriteFlags::notify);
            }
        }
        else
            storeVoices (button);
    }
    catch (...)
    {
        // Nothing may unwind into the framework's click handling.
        jassertfalse;
    }
}

void BWInversionsEditor::multiButtonChanged (juce::Component* sender, int)
{
    try
    {
        // The octave multi-buttons, handled with the other voice edits.
        storeVoices (sender);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWInversionsEditor::checkableSelectionChanged (BWCheckableComboBox*)
{
    try
    {
        // Read first: following the playing chord shows the stored chord's inversion in the box.
        const int picked = inversionBox.selectedIndex;
        followPlayingChord (dice.adapter);
        // The choice records no step of its own.
        if (dice.adapter.chordInversion.get() != picked)
            dice.adapter.chordInversion.set (picked, BWWriteFlags::notify);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWInversionsEditor::checkableItemChanged (BWCheckableComboBox*, int)
{
    try
    {
        auto& allowed = dice.chordInversionsTriggered;
        const auto set = checkedItems<9> (inversionBox);
        // An unchanged set records nothing; otherwise the old set is captured before the write so
        // undo can restore it.
        if (set == allowed.get())
            return;
        dice.manager.undoManager.captureUndoableAction (&allowed, allowed.get());
        allowed.set (set, BWWriteFlags::notify);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWInversionsEditor::checkableItemDoubleClicked (BWCheckableComboBox*)
{
    try
    {
        auto& allowed = dice.chordInversionsTriggered;
        dice.manager.undoManager.captureUndoableAction (&allowed, allowed.get());
        // Inverts the allowed set and always records the previous set, with no check for a change.
        allowed.set (~allowed.get(), BWWriteFlags::notify);
    }
    catch (...)
    {
        jassertfalse;
    }
}
