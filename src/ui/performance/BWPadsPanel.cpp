/*
 * Lays out and drives sixteen chord pads in two groups of eight, plus latch, edit, save, clear and
 * clear-all buttons. refreshPads places each chord of the sequencer's pad list on the pad its
 * firstStep names and records the chord's list index on that pad. Every action re-reads the list
 * and checks that index against it first. A press posts the pad's chord to the renderer and
 * remembers the pad in pressedPad, so the release or a hide can stop it. In edit or delete mode,
 * the release instead selects or erases the chord. The manager's edit and delete flags are kept
 * mutually exclusive by the buttons.
 */
#include "ui/performance/BWPadsPanel.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"

#include <algorithm>
#include <utility>

namespace
{
// A pad chord's index in the list copy, or -1 when it no longer names a chord there.
int checkedIndex (const BWPadList& pads, int index) noexcept
{
    // A pad's index can outlive a list that has since shrunk, so every use re-checks it against a
    // fresh copy.
    return index >= 0 && index < (int) pads.size() ? index : -1;
}
} // namespace

juce::Point<int> padGridCell (int pad) noexcept
{
    // Pads 0..3 fill columns 1..4 of row 1 and pads 4..7 the same columns of row 2. Pads 8..15
    // repeat this in columns 6..9. For example, pad 13 gives column 5 + 1 + 1 = 7 and row 1 + (3 %
    // 2) = 2.
    return { 5 * (pad / 8) + (pad % 4) + 1, 1 + ((pad / 4) % 2) };
}

BWPadsPanelLayout computePadsPanelLayout (int W, int H)
{
    BWPadsPanelLayout l;
    l.latch = relativeRect (0.0158f, 0.1492f, 0.0717f, 0.1051f, W, H);
    l.edit = relativeRect (0.91f, 0.41f, 0.072f, 0.1f, W, H);
    l.save = relativeRect (0.91f, 0.55f, 0.072f, 0.1f, W, H);
    l.clear = relativeRect (0.91f, 0.69f, 0.072f, 0.1f, W, H);
    l.clearAll = relativeRect (0.91f, 0.83f, 0.072f, 0.1f, W, H);
    l.grid = relativeRect (0.139f, 0.15f, 0.73f, 0.77f, W, H);
    // The gap is 2 % of the grid's height; H = 300 gives 231 * 0.02 = 4.62 px.
    l.gap = 0.77f * (float) H * 2.0f / 100.0f;

    using Track = juce::Grid::TrackInfo;
    juce::Grid grid;
    grid.templateRows = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    for (int c = 0; c < 9; ++c)
        grid.templateColumns.add (c == 4 ? Track (juce::Grid::Px (0)) : Track (juce::Grid::Fr (1)));
    grid.rowGap = grid.columnGap = juce::Grid::Px (l.gap);
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;
    grid.alignContent = juce::Grid::AlignContent::stretch;

    for (int i = 0; i < 16; ++i)
    {
        const auto cell = padGridCell (i);
        // GridItem::withArea takes the row first, then the column, both 1-based.
        grid.items.add (juce::GridItem().withArea (cell.y, cell.x));
    }
    grid.performLayout (l.grid);

    for (int i = 0; i < 16; ++i)
        l.pads[(size_t) i] = grid.items.getReference (i).currentBounds.toNearestInt();
    return l;
}

juce::Rectangle<float> computePadSquare (int width, int height)
{
    const float m = (float) std::min (width, height);
    // This is the largest square centred in the bounds; 80 x 60 gives 60 x 60 at x 10, y 0.
    return juce::Rectangle<float> (m, m).withCentre ({ 0.5f * (float) width, 0.5f * (float) height });
}

//==============================================================================
BWPadButton::BWPadButton (int index) : padIndex (index)
{
    // Pad numbers shown are one-based.
    numberLabel.setText (juce::String (index + 1), juce::dontSendNotification);
    numberLabel.setJustificationType (juce::Justification::centred);
    numberLabel.setComponentEffect (&glow);
    addAndMakeVisible (numberLabel);
}

BWPadButton::~BWPadButton()
{
    // The effect is detached so the label holds no pointer to the glow once the button is torn
    // down.
    numberLabel.setComponentEffect (nullptr);
}

void BWPadButton::resized()
{
    const float h = (float) getHeight();
    numberLabel.setFont (BWAssets::getBoldFont (0.14f * h));
    // The colour depends on hasChord, which is why refreshPads calls resized after changing a pad.
    numberLabel.setColour (juce::Label::textColourId, hasChord ? palette[32] : palette[33]);
    numberLabel.setBounds (juce::Rectangle<float> (0.3f * (float) getWidth(), 0.3f * h).toNearestInt());
}

void BWPadButton::paint (juce::Graphics& g)
{
    const auto square = computePadSquare (getWidth(), getHeight());
    const float m = square.getWidth();
    const float corner = 0.06f * m;

    // The glow is transparent on empty pads.
    glow.setGlowProperties (3.0f, juce::Colours::white.withAlpha (hasChord ? 0.2f : 0.0f));

    if (! hasChord)
    {
        g.setColour (palette[0]);
        g.fillRoundedRectangle (square, corner);
        return;
    }

    // Pads 0..7 and 8..15 use different gradient pairs; the active pad's centre colour is
    // brightened.
    const bool firstGroup = padIndex < 8;
    auto c1 = firstGroup ? palette[21] : palette[23];
    const auto c2 = firstGroup ? palette[22] : palette[24];
    if (active)
        c1 = c1.brighter (0.1f);

    g.setGradientFill (juce::ColourGradient (c1, square.getCentre(), c2,
                                             square.getTopLeft() + juce::Point<float> (m / 100.0f, m / 100.0f), true));
    g.fillRoundedRectangle (square, corner);

    const float x = square.getX(), y = square.getY();
    // The arpeggiator icon is a square in the top-right corner; other modes get a narrower chord
    // icon.
    if (chord.mode == BWChordMode::arpeggiator)
        drawDrawableWithin (g, BWAssets::getPadArpIcon(), { x + 0.65f * m, y + 0.1f * m, 0.25f * m, 0.25f * m },
                            juce::RectanglePlacement::centred, 0.8f);
    else
        drawDrawableWithin (g, BWAssets::getPadChordIcon(), { x + 0.8f * m, y + 0.1f * m, 0.1f * m, 0.2f * m },
                            juce::RectanglePlacement::centred, 0.8f);

    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (0.1f * m));
    g.drawFittedText (BWChord::getName (chord),
                      juce::Rectangle<float> (x + 0.45f * m, y + 0.8f * m, 0.45f * m, 0.2f * m).toNearestInt(),
                      juce::Justification::centredRight, 1, 1.0f);
}

//==============================================================================
BWPadsPanel::BWPadsPanel (BWManager& m) : manager (m)
{
    look.textHeight44 = true;

    // Save and clear-all stay momentary; the other three buttons latch.
    for (auto* b : { &latchButton, &editButton, &clearButton })
        b->setClickingTogglesState (true);

    for (auto* b : { &latchButton, &editButton, &saveButton, &clearButton, &clearAllButton })
    {
        b->setLookAndFeel (&look);
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    for (int i = 0; i < 16; ++i)
    {
        pads[(size_t) i] = std::make_unique<BWPadButton> (i);
        addAndMakeVisible (*pads[(size_t) i]);
        // The panel hears mouse events on the pads, and padOf matches them back to a pad.
        pads[(size_t) i]->addMouseListener (this, true);
    }

    bind();
}

BWPadsPanel::~BWPadsPanel()
{
    // A held pad's chord is stopped before teardown; the look-and-feel is then detached from the
    // buttons before the panel's look member is destroyed.
    releaseHeldPad();

    for (auto& pad : pads)
        pad->removeMouseListener (this);
    for (auto* b : { &latchButton, &editButton, &saveButton, &clearButton, &clearAllButton })
        b->setLookAndFeel (nullptr);
}

void BWPadsPanel::bind()
{
    // These use dontSendNotification so mirroring the manager's flags does not re-enter
    // buttonClicked and write them back.
    BWListener::bind (manager.padDeleteMode, [this] (bool v) { clearButton.setToggleState (v, juce::dontSendNotification); },
                      TriggerNotification::yes);
    BWListener::bind (manager.padEditMode, [this] (bool v) { editButton.setToggleState (v, juce::dontSendNotification); },
                      TriggerNotification::yes);
    BWListener::bind (manager.sequencer.lockPadsToTempo,
                      [this] (bool v) { latchButton.setToggleState (v, juce::dontSendNotification); },
                      TriggerNotification::yes);
    BWListener::bind (manager.sequencer.padsState, [this] (const BWPadList&) { refreshPads(); }, TriggerNotification::yes);
    BWListener::bind (manager.dice.absoluteChordRoot, [this] (bool) { refreshPads(); }, TriggerNotification::yes);
    // The renderer's active pad drives which pad is lit.
    BWListener::bind (manager.renderer.activePad, [this] (int v) { setSelectedPad (v); }, TriggerNotification::yes);
    // Also when the selection leaves a pad chord, so no stale backdrop stays.
    BWListener::bind (manager.dice.adapter.selector, [this] (const BWChordConfigurationAdapter::Selector&) { repaint(); },
                      TriggerNotification::yes);
}

void BWPadsPanel::refreshPads()
{
    for (auto& pad : pads)
    {
        pad->active = false;
        pad->hasChord = false;
        pad->chordIndex = -1;
        pad->resized();
        pad->repaint();
    }

    const auto list = manager.sequencer.padsState.get();
    for (int k = 0; k < (int) list.size(); ++k)
    {
        const auto& chord = list[(size_t) k];
        // Chords of pads past 15 (from a document) stay in the list, untouched and not shown.
        if (chord.firstStep >= pads.size())
            continue;

        // When two chords share a firstStep, the later one in the list wins: list [step 3, step 3]
        // leaves pad 3 with chordIndex 1.
        auto& pad = *pads[chord.firstStep];
        pad.hasChord = true;
        pad.chord = chord;
        pad.chordIndex = k;
        pad.resized();
        pad.repaint();
    }

    // The active pad stays lit across a rebuild.
    const int active = manager.renderer.activePad.get();
    for (auto& pad : pads)
        pad->active = pad->padIndex == active;
    repaint();
}

void BWPadsPanel::setSelectedPad (int index)
{
    // An index outside 0..15, such as -1 for no pad, unlights every pad but keeps lastSelectedPad
    // for the edit button.
    if (index >= 0 && index < (int) pads.size())
        lastSelectedPad = index;

    for (auto& pad : pads)
    {
        pad->active = pad->padIndex == index;
        pad->repaint();
    }
}

BWPadButton* BWPadsPanel::padOf (const juce::MouseEvent& event) const
{
    for (auto& pad : pads)
        if (event.originalComponent == pad.get())
            return pad.get();
    return nullptr;
}

void BWPadsPanel::mouseDown (const juce::MouseEvent& event)
{
    if (auto* pad = padOf (event))
        pressPad (*pad);
}

void BWPadsPanel::mouseUp (const juce::MouseEvent& event)
{
    if (auto* pad = padOf (event))
        releasePad (*pad);
}

void BWPadsPanel::pressPad (BWPadButton& pad)
{
    if (manager.padDeleteMode.get() || manager.padEditMode.get())
        return; // those modes act on release

    auto& renderer = manager.renderer;
    if (pad.hasChord)
    {
        const auto list = manager.sequencer.padsState.get();
        const int index = checkedIndex (list, pad.chordIndex);
        if (index < 0)
            return;

        // Sends the chord on at velocity 127. pressedPad records that this panel holds it, so only
        // its own release stops it.
        renderer.postPad (list[(size_t) index], 127, true);
        pressedPad = pad.padIndex;
        // activePad is written only when it changes, sparing a redundant notification.
        if (renderer.activePad.get() != pad.padIndex)
            renderer.activePad.set (pad.padIndex, BWWriteFlags::notify);
        return;
    }

    // On an empty pad, a press stores the renderer's captured chord there and clears the capture
    // once setPad accepts it.
    if (renderer.chordCaptured.get())
    {
        // A full list refuses the chord: the capture is kept for a pad that can take it.
        if (manager.sequencer.setPad (pad.padIndex, renderer.triggeredChord.get().second))
            renderer.chordCaptured.set (false, BWWriteFlags::notify);
    }
}

void BWPadsPanel::releasePad (BWPadButton& pad)
{
    const bool editMode = manager.padEditMode.get(), deleteMode = manager.padDeleteMode.get();

    if (! editMode && ! deleteMode)
    {
        // Without a mode, a release stops the chord only if this pad is the one held, so releasing
        // a different pad leaves it sounding.
        if (pressedPad == pad.padIndex)
            releaseHeldPad();
        return;
    }

    if (! pad.hasChord)
        return;

    auto list = manager.sequencer.padsState.get();
    const int index = checkedIndex (list, pad.chordIndex);
    if (index < 0)
        return;

    if (editMode)
    {
        // Edit mode hands the chord's list index to the adapter for editing.
        manager.dice.adapter.selectPad (index);
        return;
    }

    list.erase (list.begin() + index);
    // Deleting the last chord also leaves delete mode. The shortened list is written as an
    // undoable change.
    if (list.empty() && manager.padDeleteMode.get())
        manager.padDeleteMode.set (false, BWWriteFlags::notify);
    manager.sequencer.padsState.set (list, BWWriteFlags::recordAndNotify);
}

void BWPadsPanel::releaseHeldPad()
{
    auto& renderer = manager.renderer;
    // pressedPad is cleared before anything else, so a second call does nothing. The chord is
    // stopped only while the renderer's active pad is still this one; if another pad took over, it
    // keeps sounding.
    const int own = std::exchange (pressedPad, -1);
    if (own < 0 || renderer.activePad.get() != own)
        return;

    renderer.activePad.set (-1, BWWriteFlags::notify);
    renderer.postPad (BWChord(), 127, false);
}

void BWPadsPanel::visibilityChanged()
{
    // A hidden panel may never get the mouse-up, so hiding releases the held pad.
    if (! isVisible())
        releaseHeldPad();
}

void BWPadsPanel::buttonClicked (juce::Button* button)
{
    auto& adapter = manager.dice.adapter;

    if (button == &latchButton)
        manager.sequencer.lockPadsToTempo.set (latchButton.getToggleState(), BWWriteFlags::recordAndNotify);
    else if (button == &editButton)
    {
        // Turning edit on turns delete off, and clear below does the reverse.
        if (manager.padDeleteMode.get())
            manager.padDeleteMode.set (false, BWWriteFlags::notify);
        manager.padEditMode.set (editButton.getToggleState(), BWWriteFlags::notify);

        if (editButton.getToggleState())
        {
            // Entering edit mode reselects the chord of the last selected pad if it still names
            // one in the list; leaving edit mode clears the selection.
            if (lastSelectedPad >= 0 && lastSelectedPad < (int) pads.size())
            {
                auto& pad = *pads[(size_t) lastSelectedPad];
                if (pad.hasChord && checkedIndex (manager.sequencer.padsState.get(), pad.chordIndex) >= 0)
                    adapter.selectPad (pad.chordIndex);
            }
        }
        else
            adapter.clearChordSelection();
    }
    else if (button == &saveButton)
    {
        // A save request is raised only when none is pending.
        if (! manager.libraryRequest.get())
            manager.libraryRequest.set (true, BWWriteFlags::notify);
    }
    else if (button == &clearButton)
    {
        adapter.clearChordSelection();
        if (manager.padEditMode.get())
            manager.padEditMode.set (false, BWWriteFlags::notify);
        manager.padDeleteMode.set (clearButton.getToggleState(), BWWriteFlags::notify);
    }
    else if (button == &clearAllButton)
    {
        adapter.clearChordSelection();
        manager.padEditMode.set (false, BWWriteFlags::notify);
        manager.padDeleteMode.set (false, BWWriteFlags::notify);
        // An undoable write records even an unchanged list: an empty list is left alone.
        if (! manager.sequencer.padsState.get().empty())
            manager.sequencer.padsState.set ({}, BWWriteFlags::recordAndNotify);
    }

    // Repainting here refreshes the selection backdrop painted under the pads.
    repaint();
}

void BWPadsPanel::paint (juce::Graphics& g)
{
    const auto selection = manager.dice.adapter.selector.get();
    // Half the horizontal spacing between the first two pads sets how far the selection backdrop
    // grows.
    const float halfGap = pads.size() > 1 ? 0.5f * (float) (pads[1]->getX() - pads[0]->getRight()) : 0.0f;

    for (auto& pad : pads)
    {
        if (! pad->hasChord)
            continue;

        const auto square = computePadSquare (pad->getWidth(), pad->getHeight()) + pad->getPosition().toFloat();
        const float m = square.getWidth();
        // A shadow is painted under the lower part of each chord pad's square, in panel
        // coordinates.
        drawPanelShadow (g, { square.getX(), square.getY() + 0.71f * m, m, 0.3f * m }, getLocalBounds().toFloat(), false,
                         0.2f, 2.0f);

        // The backdrop is drawn when the selection's kind and list are both 2 and its index equals
        // this pad's chord index.
        if (selection.kind == 2 && selection.list == 2 && selection.index == pad->chordIndex)
        {
            const auto grown = pad->getBounds().toFloat().expanded (halfGap);
            g.setColour (palette[25]);
            g.fillRoundedRectangle (grown, 0.06f * grown.getHeight());
        }
    }
}

void BWPadsPanel::paintOverChildren (juce::Graphics& g)
{
    // These outlines are drawn over the children so the buttons cannot cover them. A corner of
    // 0.45 of the height makes them nearly pill-shaped.
    for (auto* b : { &saveButton, &latchButton, &editButton, &clearButton, &clearAllButton })
    {
        const auto r = b->getBounds().toFloat();
        const float h = r.getHeight();
        g.setGradientFill (juce::ColourGradient (palette[46], r.getX(), r.getCentreY(), palette[45], r.getRight(),
                                                 r.getCentreY(), false));
        g.drawRoundedRectangle (r.reduced (0.05f * h), 0.45f * h, 0.051f * h);
    }
}

void BWPadsPanel::resized()
{
    // Bounds come only from computePadsPanelLayout, so the layout can be checked without the
    // component.
    const auto l = computePadsPanelLayout (getWidth(), getHeight());
    latchButton.setBounds (l.latch);
    editButton.setBounds (l.edit);
    saveButton.setBounds (l.save);
    clearButton.setBounds (l.clear);
    clearAllButton.setBounds (l.clearAll);
    for (int i = 0; i < 16; ++i)
        pads[(size_t) i]->setBounds (l.pads[(size_t) i]);
}
