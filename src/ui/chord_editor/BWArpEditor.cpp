/*
 * Lays out, paints and drives the arpeggiator tab. Free layout functions turn a width and height
 * into bounds, so that resized and paint place things the same way. Each ArpModeButton paints a
 * mode label and a Trigger icon over two invisible buttons that take its clicks. bind pushes model
 * values into the controls, and the editor's listeners send user input back: the mode and the two
 * Trigger flags go through the adapter's mirrors as one undo step each, the allowed sets go
 * straight to the dice, and swing goes through swingUndo.
 */
#include "ui/chord_editor/BWArpEditor.h"

#include "model/BWConstants.h"
#include "model/BWDice.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"

//==============================================================================
BWArpEditorLayout computeArpEditorLayout (int width, int height)
{
    // Negative sizes clamp to 0 before any fraction is taken.
    const int W = juce::jmax (0, width), H = juce::jmax (0, height);
    const auto w = (float) W, h = (float) H;

    BWArpEditorLayout l;

    // The grid places empty items; their cells are the buttons' bounds.
    using Fr = juce::Grid::Fr;
    juce::Grid grid;
    // Three equal columns and two equal rows. Grid lines are 1-based, so item i sits in row i / 3
    // + 1 and column i % 3 + 1; for example, i = 4 lands in row 2, column 2, and buttons keep the
    // mode order.
    grid.templateColumns = { juce::Grid::TrackInfo (Fr (1)), juce::Grid::TrackInfo (Fr (1)), juce::Grid::TrackInfo (Fr (1)) };
    grid.templateRows = { juce::Grid::TrackInfo (Fr (1)), juce::Grid::TrackInfo (Fr (1)) };
    // The gap is 2.5 % of the tab's height and at least 1 px; for example, H = 200 gives 5 px.
    const auto gap = juce::jmax (0.025f * h, 1.0f);
    grid.columnGap = juce::Grid::Px (gap);
    grid.rowGap = juce::Grid::Px (gap);
    for (int i = 0; i < 6; ++i)
        grid.items.add (juce::GridItem().withArea (i / 3 + 1, i % 3 + 1));
    grid.performLayout (relativeRect (0.203f, 0.183f, 0.7612f, 0.3144f, W, H));
    for (int i = 0; i < 6; ++i)
    {
        // The grid gives float cells, and roundedRect turns each one into the int bounds of a
        // button.
        const auto cell = grid.items.getReference (i).currentBounds;
        l.modeButtons[(std::size_t) i] = roundedRect (cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight());
    }

    const auto random = l.modeButtons[0].toFloat();
    const auto triggerW = 0.0864f * w, triggerH = 0.1495f * h;
    // Centred on the first row's button and at 10.53 % of the width. For example, with W = 1000
    // and H = 400 it is 86.4 x 59.8 and starts at x = 105.3 - 43.2 = 62.1.
    l.modeTrigger = roundedRect (0.1053f * w - triggerW / 2.0f, random.getCentreY() - triggerH / 2.0f, triggerW, triggerH);

    l.rateBox = relativeRect (0.203f, 0.5851f, 0.2303f, 0.1443f, W, H);
    l.rateTrigger = relativeRect (0.447f, 0.5825f, 0.0864f, 0.1469f, W, H);
    l.swing = relativeRect (0.168f, 0.8196f, 0.825f, 0.0773f, W, H);
    l.rateLabel = relativeRect (0.0f, 0.6366f, 0.153f, 0.0412f, W, H);
    l.swingLabel = relativeRect (0.0f, 0.8351f, 0.153f, 0.0438f, W, H);
    // The labels' font is 5 % of the tab's height.
    l.labelFontHeight = 0.05f * h;
    return l;
}

BWArpModeButtonGeometry arpModeButtonGeometry (int width, int height)
{
    const int W = juce::jmax (0, width), H = juce::jmax (0, height);

    BWArpModeButtonGeometry g;
    // For example, W = 100 gives a mode part 70 wide, x = 72, a triggered part 28 wide and a
    // separator 2 wide at 70..72.
    g.modePart = { 0, 0, juce::jmax (0, juce::roundToInt (0.7f * (float) W)), H };
    const int x = g.modePart.getRight() + 2;
    g.triggeredPart = { x, 0, juce::jmax (0, W - x), H };
    g.separator = { g.modePart.getRight(), 0, x - g.modePart.getRight(), H };

    // The icon is a square 40 % of the button's height, centred in the triggered part.
    const auto side = 0.4f * (float) g.triggeredPart.getHeight();
    g.icon = juce::Rectangle<float> (side, side).withCentre (g.triggeredPart.toFloat().getCentre());
    return g;
}

juce::Rectangle<float> arpRateBoxTextArea (int width, int height)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    // The text starts at 0.45 H and ends 1.2 H before the right edge, which leaves the arrow its
    // room. For example, W = 200 and H = 40 give x = 18 and a width of 182 - 48 = 134.
    return { 0.45f * H, 0.0f, juce::jmax (juce::jmax (W - 0.45f * H, 0.0f) - 1.2f * H, 0.0f), H };
}

juce::Rectangle<float> arpRateBoxArrowArea (int width, int height)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    // The arrow's right end is at W - 0.4 H and it is at most 0.25 H wide. For example, W = 200
    // and H = 40 give a = 184, s = 10, x = 170, y = 16.8 and a height of 6.4.
    const auto a = juce::jmax (W - 0.4f * H, 0.0f);
    const auto s = juce::jmin (a, 0.25f * H);
    return { a - s - 0.1f * H, 0.42f * H, s, 0.16f * H };
}

//==============================================================================
void BWCheckableComboBoxArpLook::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    g.setColour (palette[38]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.2f * (float) H);

    // A selection outside the lengths draws no text; the arrow still shows.
    if (const auto* item = getItem (selectedIndex))
    {
        g.setColour (findColour (juce::TextButton::textColourOnId));
        g.setFont (BWAssets::getBoldFont (0.37f * (float) H));
        g.drawFittedText (item->text, arpRateBoxTextArea (W, H).toNearestInt(), juce::Justification::centredLeft, 1);
    }

    // The arrow points up while the list is open and down otherwise.
    const auto* arrow = isMenuShowing() ? BWAssets::getDropDownUpControlArrowIcon (false)
                                        : BWAssets::getDropDownDownControlArrowIcon (false);
    drawDrawableWithin (g, arrow, arpRateBoxArrowArea (W, H), juce::RectanglePlacement::stretchToFit, 1.0f);
}

//==============================================================================
BWArpEditor::ArpModeButton::ArpModeButton (const juce::String& label) : text (label)
{
    for (auto* button : { &modeButton, &triggeredButton })
    {
        // Alpha 0 hides the buttons' own look while they still take clicks; paint draws what the
        // user sees.
        button->setAlpha (0.0f);
        button->addListener (this);
        addAndMakeVisible (button);
    }
}

void BWArpEditor::ArpModeButton::resized()
{
    const auto geometry = arpModeButtonGeometry (getWidth(), getHeight());
    modeButton.setBounds (geometry.modePart);
    triggeredButton.setBounds (geometry.triggeredPart);
}

void BWArpEditor::ArpModeButton::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto geometry = arpModeButtonGeometry (getWidth(), getHeight());

    g.setColour (palette[34]);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.15f * H);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The clip limits the label and the lit fill to the mode part, so the fill laid out over
        // the whole button stops at the separator.
        g.reduceClipRegion (geometry.modePart);

        const bool selected = modeButton.getToggleState();
        if (selected)
        {
            // Rounded at its left end only: the clip cuts it at the mode part's edge.
            const auto d = juce::jmax (0.03f * H, 1.0f);
            // The lit fill is inset by d on every side; d is 3 % of the height and at least 1 px.
            const auto fill = juce::Rectangle<float> (d, d, juce::jmax (0.0f, W - 2.0f * d), juce::jmax (0.0f, H - 2.0f * d));
            g.setColour (palette[25]);
            g.fillRoundedRectangle (fill, 0.15f * fill.getHeight());
        }

        g.setColour (palette[selected ? 32 : 33]);
        g.setFont (BWAssets::getBoldFont (0.27f * H));
        g.drawFittedText (text, geometry.modePart, juce::Justification::centred, 1, 1.0f);
    }

    drawDrawableWithin (g, BWAssets::getTriggerVioletIcon (triggeredButton.getToggleState()), geometry.icon);
    // While the mode Trigger is off, the icon is covered by the background colour at alpha 0xbf,
    // so it shows dimmed.
    if (! triggerOn)
    {
        g.setColour (palette[34].withAlpha ((juce::uint8) 0xbf));
        g.fillRect (geometry.icon);
    }

    // The separator is drawn last, over both parts.
    g.setColour (palette[0]);
    g.fillRect (geometry.separator);
}

void BWArpEditor::ArpModeButton::buttonClicked (juce::Button*)
{
    // Only a repaint happens here; the toggle states change when the model reports back through
    // the editor's bindings.
    repaint();
}

//==============================================================================
BWArpEditor::BWArpEditor (BWDice& d) : dice (d)
{
    // The look is owned here and detached from the slider in the destructor.
    swingSliderLAF = std::make_unique<BWVolumeSliderLAF>();
    modeTriggerButton = std::make_unique<BWRoundedDrawableButton> (BWAssets::getTriggerIcon (true), BWAssets::getTriggerIcon (false),
                                                                   true, false);
    rateComboBox = std::make_unique<BWCheckableComboBoxArpLook> (true);
    rateTriggerButton = std::make_unique<BWRoundedDrawableButton> (BWAssets::getTriggerIcon (true), BWAssets::getTriggerIcon (false),
                                                                   true, false);
    swingSlider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    modeTriggerButton->addListener (this);

    for (int i = 0; i < numArpeggiatorModes; ++i)
    {
        auto& button = modeButtons[(std::size_t) i];
        // The label of button i is the label of mode i. Both inner buttons report their clicks to
        // this editor as well as to the ArpModeButton.
        button = std::make_unique<ArpModeButton> (arpeggiatorModeLabels[(std::size_t) i]);
        button->modeButton.addListener (this);
        button->triggeredButton.addListener (this);
    }

    for (int k = 0; k < numNoteLengths; ++k)
        rateComboBox->addItem (k + 1, noteLengthLabels[(std::size_t) k]);
    // A transparent button colour leaves only the fill that paint draws.
    rateComboBox->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    rateComboBox->setColour (juce::TextButton::textColourOnId, palette[32]);
    rateComboBox->addListener (this);

    rateTriggerButton->setIconSizePercent (42);
    rateTriggerButton->addListener (this);

    swingSlider->setLookAndFeel (swingSliderLAF.get());
    // Swing runs 0..127 in whole steps; sliderValueChanged reads it as an int.
    swingSlider->setRange (0.0, 127.0, 1.0);
    swingSlider->addListener (this);

    addAndMakeVisible (*modeTriggerButton);
    for (auto& button : modeButtons)
        addAndMakeVisible (*button);
    addAndMakeVisible (*rateComboBox);
    addAndMakeVisible (*rateTriggerButton);
    addAndMakeVisible (*swingSlider);

    // bind comes last because its callbacks touch the children made above.
    bind();
}

BWArpEditor::~BWArpEditor()
{
    swingSlider->setLookAndFeel (nullptr);
}

void BWArpEditor::bind()
{
    auto& a = dice.adapter;
    const auto yes = TriggerNotification::yes;
    BWListener::bind (a.arpeggiatorMode, [this] (BWArpeggiatorMode m) { showMode ((int) m); }, yes);
    BWListener::bind (dice.arpeggiatorModeTriggered, [this] (BWArpeggiatorModeSet s) {
        for (std::size_t i = 0; i < modeButtons.size(); ++i)
        {
            // Bit i of the allowed set drives the toggle of mode i.
            modeButtons[i]->triggeredButton.setToggleState (s[i], juce::dontSendNotification);
            modeButtons[i]->repaint();
        }
    }, yes);
    BWListener::bind (a.arpeggiatorModeTrigger, [this] (bool on) { updateModeTrigger (on); }, yes);
    BWListener::bind (a.arpeggiatorNoteLength, [this] (BWNoteLength n) { showSelected (*rateComboBox, (int) n); }, yes);
    BWListener::bind (dice.arpeggiatorNoteLengthTriggered, [this] (BWNoteLengthSet s) { showChecked (*rateComboBox, s); }, yes);
    BWListener::bind (a.arpeggiatorNoteLengthTrigger, [this] (bool on) {
        rateTriggerButton->setToggleState (on, juce::dontSendNotification);
    }, yes);
    BWListener::bind (a.arpeggiatorSwing, [this] (int v) { swingSlider->setValue (v, juce::dontSendNotification); }, yes);
}

void BWArpEditor::showMode (int mode)
{
    // A mode outside the six lights no button.
    for (std::size_t i = 0; i < modeButtons.size(); ++i)
    {
        // Only the button whose index equals the mode is lit.
        modeButtons[i]->modeButton.setToggleState ((int) i == mode, juce::dontSendNotification);
        modeButtons[i]->repaint();
    }
}

void BWArpEditor::updateModeTrigger (bool on)
{
    modeTriggerButton->setToggleState (on, juce::dontSendNotification);
    for (auto& button : modeButtons)
    {
        button->triggerOn = on;
        // Disabled allowed-mode toggles ignore clicks while the mode Trigger is off.
        button->triggeredButton.setEnabled (on);
        button->repaint();
    }
}

//==============================================================================
void BWArpEditor::resized()
{
    const auto l = computeArpEditorLayout (getWidth(), getHeight());
    for (std::size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i]->setBounds (l.modeButtons[i]);
    modeTriggerButton->setBounds (l.modeTrigger);
    rateComboBox->setBounds (l.rateBox);
    rateTriggerButton->setBounds (l.rateTrigger);
    swingSlider->setBounds (l.swing);
}

void BWArpEditor::paint (juce::Graphics& g)
{
    const auto reference = getLocalBounds().toFloat();
    for (auto* trigger : { modeTriggerButton.get(), rateTriggerButton.get() })
        drawPanelShadow (g, trigger->getBounds().toFloat(), reference, true, 0.2f, 16.0f);

    // The layout is recomputed here so that the labels match the bounds resized gave the controls.
    const auto l = computeArpEditorLayout (getWidth(), getHeight());
    g.setFont (BWAssets::getBoldFont (l.labelFontHeight));
    g.setColour (palette[32]);
    g.drawFittedText ("RATE", l.rateLabel, juce::Justification::centredRight, 1, 1.0f);
    g.drawFittedText ("SWING", l.swingLabel, juce::Justification::centredRight, 1, 1.0f);
}

//==============================================================================
void BWArpEditor::storeFlag (BWValue<bool, DummyUndoManager>& mirror, bool on)
{
    // An unchanged flag returns early and records no empty undo step. Otherwise captureUndoState
    // and the write fall inside one scoped transaction, which makes them one step.
    if (mirror.get() == on)
        return;
    BWUndoManager::ScopedTransaction step (dice.manager.undoManager);
    dice.adapter.captureUndoState();
    mirror.set (on, BWWriteFlags::notify);
}

void BWArpEditor::selectMode (int mode)
{
    auto& a = dice.adapter;
    // While the sequence plays the mode goes to the robot chord under the play position.
    followPlayingChord (a);
    const auto wanted = (BWArpeggiatorMode) mode;
    // An unchanged mode writes nothing and records nothing.
    if (a.arpeggiatorMode.get() == wanted)
        return;

    // In a gap of the playing sequence only the mirror moves, and nothing is recorded.
    if (! dice.rollsReachTheModel())
    {
        a.arpeggiatorMode.set (wanted, BWWriteFlags::notify);
        return;
    }
    // One undo step holds the captured state and the new mode.
    BWUndoManager::ScopedTransaction step (dice.manager.undoManager);
    a.captureUndoState();
    a.arpeggiatorMode.set (wanted, BWWriteFlags::notify);
}

void BWArpEditor::toggleAllowedMode (int mode)
{
    auto& allowed = dice.arpeggiatorModeTriggered;
    auto set = allowed.get();
    // For example, with {UP, DOWN} allowed, clicking DOWN leaves {UP}. Clicking UP after that
    // would empty the set, so the write is skipped, and the toggle stays lit because its state
    // comes from the model.
    set.flip ((std::size_t) mode);
    // The last allowed mode stays: a Trigger always has a mode to pick.
    if (set.none())
        return;
    allowed.set (set, BWWriteFlags::recordAndNotify);
}

void BWArpEditor::buttonClicked (juce::Button* button)
{
    try
    {
        auto& a = dice.adapter;
        // The Trigger buttons are checked first, then each mode button's two parts; the first
        // match ends the search.
        if (button == modeTriggerButton.get())
        {
            storeFlag (a.arpeggiatorModeTrigger, button->getToggleState());
            return;
        }
        if (button == rateTriggerButton.get())
        {
            storeFlag (a.arpeggiatorNoteLengthTrigger, button->getToggleState());
            return;
        }
        for (int i = 0; i < numArpeggiatorModes; ++i)
        {
            auto& modeButton = *modeButtons[(std::size_t) i];
            if (button == &modeButton.modeButton)
                return selectMode (i);
            if (button == &modeButton.triggeredButton)
                return toggleAllowedMode (i);
        }
    }
    catch (...)
    {
        // Nothing may unwind into the framework's click handling.
        jassertfalse;
    }
}

void BWArpEditor::checkableItemChanged (BWCheckableComboBox*, int)
{
    try
    {
        // Every row as it now stands, which may leave no length allowed.
        auto& allowed = dice.arpeggiatorNoteLengthTriggered;
        // checkedItems reads the rows into a set of lengths. An equal set is not written, so no
        // unchanged step is recorded.
        const auto set = checkedItems<numNoteLengths> (*rateComboBox);
        if (set != allowed.get())
            allowed.set (set, BWWriteFlags::recordAndNotify);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWArpEditor::checkableItemDoubleClicked (BWCheckableComboBox*)
{
    try
    {
        auto& allowed = dice.arpeggiatorNoteLengthTriggered;
        // A double-click inverts every allowed length: one length allowed becomes all the others,
        // and all allowed becomes none.
        allowed.set (~allowed.get(), BWWriteFlags::recordAndNotify);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWArpEditor::checkableSelectionChanged (BWCheckableComboBox*)
{
    try
    {
        const int index = rateComboBox->selectedIndex;
        // A selection outside the lengths, such as -1, changes nothing.
        if (! juce::isPositiveAndBelow (index, numNoteLengths))
            return;
        followPlayingChord (dice.adapter);
        // The rate choice records no step of its own.
        dice.adapter.arpeggiatorNoteLength.set ((BWNoteLength) index, BWWriteFlags::notify);
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWArpEditor::sliderDragStarted (juce::Slider*)
{
    try
    {
        // A drag while the sequence plays edits the robot chord under the play position.
        followPlayingChord (dice.adapter);
        // gestureStarted and gestureEnded bracket the drag; the writes between them go through
        // swingUndo.change.
        swingUndo.gestureStarted();
    }
    catch (...)
    {
        jassertfalse;
    }
}

void BWArpEditor::sliderDragEnded (juce::Slider*)
{
    swingUndo.gestureEnded();
}

void BWArpEditor::sliderValueChanged (juce::Slider*)
{
    try
    {
        auto& swing = dice.adapter.arpeggiatorSwing;
        const int value = (int) swingSlider->getValue();
        // An unchanged whole value skips swingUndo and the write.
        if (value == swing.get())
            return;

        swingUndo.change (dice, [&] { swing.set (value, BWWriteFlags::notify); });
    }
    catch (...)
    {
        jassertfalse;
    }
}
