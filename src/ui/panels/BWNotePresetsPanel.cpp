/*
 * Shows and edits the note progression that the generated chords use. The free functions turn the
 * factory preset table into captions and pitch-class sets, and BWNotePresetsLayout computes every
 * rectangle from the panel size alone. Each DraggableComponent shows one progression element. The
 * ReorderableContainer owns these entries and turns drags, double clicks and duplicate clicks into
 * callbacks that carry a position. The panel answers each callback with an edit that rebuilds the
 * progression from the manager's current value inside one undo transaction. Changes to the stored
 * progression, root or preset come back through bind and redraw the entries and the lit preset
 * button.
 */
#include "ui/panels/BWNotePresetsPanel.h"

#include "model/BWChordTables.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"

#include <algorithm>
#include <cmath>

// Each preset lists scale degrees in ascending order, all within 0..6, so every value can index
// both degreeNames and majorScaleSemitones. The eighteen rows match the eighteen preset buttons.
const std::array<std::vector<int>, 18> factoryNotePresets { {
    { 0, 5, 6 },    { 0, 3, 6 },    { 0, 2, 5, 6 }, { 0, 3, 4 },    { 0, 3, 4, 5 }, { 0, 1, 4 },
    { 0, 1, 4, 5 }, { 0, 2, 3, 4 }, { 0, 1, 3, 4 }, { 1, 2, 4, 5 }, { 0, 2, 4, 5 }, { 0, 3, 5 },
    { 0, 1, 3, 5 }, { 0, 2, 3, 5 }, { 0, 2, 4, 6 }, { 0, 2, 3 },    { 2, 3, 4 },    { 2, 3, 4, 5 },
} };

// The two leading blanks make the names join with a double space, and trimming the joined caption
// removes only the first pair.
const std::array<const char*, 7> degreeNames { "  I", "  II", "  III", "  IV", "  V", "  VI", "  VII" };

// Indexed by degree: degree 4 (V) is 7 semitones above the tonic.
const std::array<int, 7> majorScaleSemitones { 0, 2, 4, 5, 7, 9, 11 };

juce::String notePresetCaption (int index)
{
    // Out-of-range indices, including -1, give an empty caption instead of reading past the table.
    if (! juce::isPositiveAndBelow (index, (int) factoryNotePresets.size()))
        return {};

    juce::String caption;
    // Preset 0, with degrees {0, 5, 6}, builds "  I  VI  VII", which trims to "I  VI  VII".
    for (const auto degree : factoryNotePresets[(size_t) index])
        caption << degreeNames[(size_t) degree];
    return caption.trim();
}

std::bitset<12> notePresetNotes (int index)
{
    std::bitset<12> notes;
    // Preset 0 sets bits 0, 9 and 11; an out-of-range index returns the empty set built above.
    if (juce::isPositiveAndBelow (index, (int) factoryNotePresets.size()))
        for (const auto degree : factoryNotePresets[(size_t) index])
            notes.set ((size_t) majorScaleSemitones[(size_t) degree]);
    return notes;
}

namespace
{
const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Any index outside 0..11 yields an empty name rather than reading past the table.
juce::String nameOfNote (int index)
{
    return juce::isPositiveAndBelow (index, 12) ? juce::String (noteNames[index]) : juce::String();
}
} // namespace

//==============================================================================
namespace BWNotePresetsLayout
{
// Rows are tried in order of growing entries per row and shrinking side, so the first fit gives
// the largest entries that fit. Example: W 200, H 100, 7 entries. The five-per-row row gives side
// 36, gap 2 and 2 lines, which need 2 × 36 + 3 × 2 = 78; that is under 100, so {5, 36, 2, 1.98} is
// returned.
EntryGrid chooseEntryGrid (float width, float height, int count)
{
    struct Row
    {
        int perRow;
        float sidePercent, gapPercent;
    };
    static constexpr Row rows[] = { { 5, 18.0f, 1.0f },        { 6, 14.6667f, 1.0f }, { 7, 12.2857f, 1.0f },
                                    { 8, 10.5f, 1.0f },        { 9, 10.1111f, 0.5f }, { 10, 9.0f, 0.5f } };

    // Negative sizes and counts are clamped to zero; a zero count makes zero lines, so the first
    // row fits whenever the height exceeds one gap.
    const auto W = juce::jmax (0.0f, width), H = juce::jmax (0.0f, height);
    const auto n = juce::jmax (0, count);

    for (const auto& r : rows)
    {
        const auto side = r.sidePercent * W / 100.0f, gap = r.gapPercent * W / 100.0f;
        // Ceiling division: 7 entries at 6 per row make 2 lines.
        const auto lines = (float) ((n + r.perRow - 1) / r.perRow);
        // The test is strictly greater, so an exact fit is rejected and falls through to the next,
        // smaller row.
        if (H > lines * side + (lines + 1.0f) * gap)
            return { r.perRow, side, gap, 0.99f * gap };
    }

    // When nothing fits, entries take 8 % of the width and a full gap as margin, and perRow 0
    // marks this fallback.
    const auto gap = W / 100.0f;
    return { 0, 8.0f * W / 100.0f, gap, gap };
}

juce::Point<int> presetCell (int index)
{
    // Fills columns of six from top to bottom: index 5 is (1, 6), index 7 is (2, 2) and index 17
    // is (3, 6).
    return { index / 6 + 1, index % 6 + 1 }; // (column, row)
}

PanelLayout computePanelLayout (int width, int height)
{
    // Worked for 1000 × 400: the margin m is 20, the content is 960 × 360, and the body starts at
    // y 56 and is 324 tall.
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    const auto m = 0.05f * H;
    const auto contentW = W - 2.0f * m, contentH = H - 2.0f * m;
    const auto y0 = m + 0.1f * contentH, bodyH = 0.9f * contentH;

    PanelLayout l;
    // Each half is half the content width less 1 % of H, leaving a strip of 2 % of H between them.
    // At 1000 × 400, w1 is 476 and the inset e is 4.76, giving a container of about (25, 61, 466,
    // 289).
    const auto w1 = 0.5f * contentW - 0.01f * H;
    const auto e = w1 / 100.0f;
    // The container uses only 92 % of the body height, leaving room below it for the hint that
    // paint draws.
    l.container = juce::Rectangle<float> (m + e, y0 + e, juce::jmax (0.0f, w1 - 2.0f * e),
                                          juce::jmax (0.0f, 0.92f * bodyH - 2.0f * e))
                      .toNearestInt();

    // The grid starts 1 % of H right of the midline, mirroring the left half. Its area is inset by
    // 1 % of its own width, and the gap is 1 % of the inset width.
    const auto x2 = m + 0.5f * contentW + 0.01f * H;
    const auto w2 = juce::jmax (0.0f, 0.5f * contentW - 0.01f * H);
    l.gridArea = juce::Rectangle<float> (x2, y0, w2, juce::jmax (0.0f, bodyH)).reduced (w2 / 100.0f);
    l.gridGap = l.gridArea.getWidth() / 100.0f;
    return l;
}
} // namespace BWNotePresetsLayout

//==============================================================================
BWNotePresetsPanel::DraggableComponent::DraggableComponent()
{
    // The entry is its button's LookAndFeel, so the duplicate button is drawn by
    // drawButtonBackground below and shows no text.
    duplicateButton.setLookAndFeel (this);
    addAndMakeVisible (duplicateButton);
}

BWNotePresetsPanel::DraggableComponent::~DraggableComponent()
{
    // Detaches the button from this look before the object that is the look is torn down.
    duplicateButton.setLookAndFeel (nullptr);
}

void BWNotePresetsPanel::DraggableComponent::setNote (int pitchClass, int root)
{
    // noteIndex is what getOrder later reports, so a reorder commits the pitch classes as they are
    // set here.
    noteIndex = pitchClassOf (pitchClass);
    noteName = nameOfNote (noteIndex);
    // The small key label shows the same element shifted up by root semitones.
    keyIndex = pitchClassOf (pitchClass + root);
    keyName = nameOfNote (keyIndex);
    repaint();
}

void BWNotePresetsPanel::DraggableComponent::mouseEnter (const juce::MouseEvent&)
{
    // A disabled entry, as during randomisation, keeps the normal cursor and gets no hover
    // highlight.
    if (! isEnabled())
        return;
    // The left-right cursor signals that entries move sideways by dragging.
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    repaint();
}

void BWNotePresetsPanel::DraggableComponent::mouseExit (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void BWNotePresetsPanel::DraggableComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The highlight counts children, so hovering the duplicate button also lights the entry.
    g.setColour (isMouseOverOrDragging (true) ? palette[7] : palette[4]);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.2f * h);

    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (0.4f * h));
    // The note name is centred at 40 % of the entry height.
    g.drawFittedText (noteName, getLocalBounds(), juce::Justification::centred, 1);

    // The key name is half transparent, half the size of the note name, and sits near the top-left
    // corner.
    g.setColour (palette[32].withAlpha ((juce::uint8) 0x80));
    g.setFont (BWAssets::getBoldFont (0.2f * h));
    g.drawFittedText (keyName, juce::Rectangle<float> (0.1f * w, 0.1f * h, 0.5f * w, 0.2f * h).toNearestInt(),
                      juce::Justification::centredLeft, 1);
}

void BWNotePresetsPanel::DraggableComponent::resized()
{
    // The button is square only when the entry is; the container lays every entry out as a square.
    duplicateButton.setBoundsRelative (0.7218f, 0.7143f, 0.203f, 0.203f);
}

void BWNotePresetsPanel::DraggableComponent::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                   const juce::Colour&, bool, bool down)
{
    // The pressed state swaps the icon; the button's own colours are ignored.
    drawDrawableWithin (g, BWAssets::getDuplicateIcon (down), button.getLocalBounds().toFloat(),
                        juce::RectanglePlacement::centred);
}

//==============================================================================
BWNotePresetsPanel::ReorderableContainer::ReorderableContainer() = default;

BWNotePresetsPanel::ReorderableContainer::~ReorderableContainer()
{
    // Entries are destroyed only after this body runs, so the container first unregisters itself
    // from each.
    for (auto& entry : entries)
        entry->removeMouseListener (this);
}

void BWNotePresetsPanel::ReorderableContainer::refresh (const BWNoteProgression& progression, int root)
{
    const auto& list = progression.progression;

    // Existing entries are reused: surplus ones are dropped from the end, so a shorter progression
    // keeps its first components in place.
    while (entries.size() > list.size())
    {
        entries.back()->removeMouseListener (this);
        entries.pop_back();
    }

    while (entries.size() < list.size())
    {
        // Each new entry reports its own mouse events here but not those of its duplicate button,
        // since nested children are excluded. This keeps a press on the button from starting a
        // drag.
        auto entry = std::make_unique<DraggableComponent>();
        entry->addMouseListener (this, false);
        entry->duplicateButton.addListener (this);
        addAndMakeVisible (*entry);
        entries.push_back (std::move (entry));
    }

    // A rebuild that shrinks the list cancels any drag whose entry is gone.
    if (! juce::isPositiveAndBelow (dragIndex, (int) entries.size()))
        dragIndex = -1;

    // Every entry is relabelled, since reused components may now stand for different elements or a
    // different root.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->setNote (list[i], root);

    resized();
}

BWNotePresetsPanel::DraggableComponent* BWNotePresetsPanel::ReorderableContainer::getEntry (int position) const
{
    // Returns null for any position outside the entries.
    return juce::isPositiveAndBelow (position, (int) entries.size()) ? entries[(size_t) position].get() : nullptr;
}

std::vector<int> BWNotePresetsPanel::ReorderableContainer::getOrder() const
{
    std::vector<int> order;
    // This is the order as displayed, which after a drag differs from the stored progression until
    // it is committed.
    for (const auto& entry : entries)
        order.push_back (entry->noteIndex);
    return order;
}

int BWNotePresetsPanel::ReorderableContainer::positionOf (const juce::Component* component) const
{
    // Linear search; returns -1 for the container itself or for any component that is not an
    // entry.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].get() == component)
            return (int) i;
    return -1;
}

void BWNotePresetsPanel::ReorderableContainer::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // The first drag event fixes which entry moves and where it started. Later events reuse both
    // until mouseUp clears dragIndex.
    if (dragIndex < 0)
    {
        const auto position = positionOf (e.eventComponent);
        if (position < 0)
            return;
        dragIndex = dragStartIndex = position;
    }

    // All entries have the same width, so the first one measures a step.
    const auto entryWidth = entries.empty() ? 0 : entries.front()->getWidth();
    if (entryWidth <= 0)
        return; // entries too small to measure a move by

    const auto dx = e.getDistanceFromDragStartX();
    // Offsets are measured from the drag start and divided with truncation. From position 2 with
    // entries 40 wide, dx 70 gives target 3 and dx -90 gives target 0; the result is clamped to
    // the entries.
    const auto target = juce::jlimit (0, (int) entries.size() - 1, dragStartIndex + dx / entryWidth);
    if (target == dragIndex)
        return;

    // Adjacent swaps carry the dragged entry to the target while the other entries keep their
    // relative order.
    while (dragIndex < target)
    {
        std::swap (entries[(size_t) dragIndex], entries[(size_t) dragIndex + 1]);
        ++dragIndex;
    }
    while (dragIndex > target)
    {
        std::swap (entries[(size_t) dragIndex], entries[(size_t) dragIndex - 1]);
        --dragIndex;
    }
    // Only the layout changes here; the stored progression stays untouched until release.
    resized();
}

void BWNotePresetsPanel::ReorderableContainer::mouseUp (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    // Every release asks for a commit, even a click with no movement; commitOrder returns early
    // when nothing changed.
    dragIndex = -1;
    if (onOrderCommitted)
        onOrderCommitted(); // may rebuild the entries: nothing is touched afterwards
}

void BWNotePresetsPanel::ReorderableContainer::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // The position is taken before the store, whose refresh may destroy the clicked entry.
    const auto position = positionOf (e.eventComponent);
    // Nothing happens without a handler, or when the click came from outside any entry.
    if (position >= 0 && onRemove)
        onRemove (position);
}

void BWNotePresetsPanel::ReorderableContainer::buttonClicked (juce::Button* button)
{
    // At 32 or more entries, duplicate clicks are ignored before the owner sees them.
    if (entries.size() >= 32)
        return;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The clicked button is matched to its entry by address to find the position to pass on.
        if (&entries[i]->duplicateButton == button)
        {
            if (onDuplicate)
                onDuplicate ((int) i);
            return;
        }
    }
}

void BWNotePresetsPanel::ReorderableContainer::resized()
{
    const auto grid = BWNotePresetsLayout::chooseEntryGrid ((float) getWidth(), (float) getHeight(), (int) entries.size());

    // A wrapping row packs the fixed squares from the top left. The wrap point follows from side
    // plus margins, not from perRow.
    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.flexWrap = juce::FlexBox::Wrap::wrap;
    flex.alignContent = juce::FlexBox::AlignContent::flexStart;
    flex.alignItems = juce::FlexBox::AlignItems::flexStart;
    flex.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    for (auto& entry : entries)
        flex.items.add (juce::FlexItem (*entry).withWidth (grid.side).withHeight (grid.side).withMargin (grid.margin));

    flex.performLayout (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight()));
}

//==============================================================================
BWNotePresetsPanel::BWNotePresetsPanel (BWManager& m)
    : manager (m),
      container (std::make_unique<ReorderableContainer>()),
      mask (std::make_unique<BWMaskComponent> (palette[43].withAlpha ((juce::uint8) 0xbf), 3.0f))
{
    // Every preset button shares one look, reports clicks as preset choices, and passes its mouse
    // events here for the double click that closes the panel.
    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        auto& button = presetButtons[i];
        button.setButtonText (notePresetCaption ((int) i));
        button.setLookAndFeel (&look);
        button.addListener (this);
        button.addMouseListener (this, false);
        addAndMakeVisible (button);
    }

    addAndMakeVisible (*container);
    // The mask starts hidden and is shown only while the progression is randomised.
    addChildComponent (*mask);

    // Container gestures become edits on the manager; the container never changes the model
    // itself.
    container->onOrderCommitted = [this] { commitOrder(); };
    container->onDuplicate = [this] (int position) { duplicateEntry (position); };
    container->onRemove = [this] (int position) { removeEntry (position); };

    // Binding comes last, so the callbacks it registers find the container and mask already made.
    bind();
}

BWNotePresetsPanel::~BWNotePresetsPanel()
{
    for (auto& button : presetButtons)
    {
        button.removeMouseListener (this);
        button.setLookAndFeel (nullptr);
    }
}

void BWNotePresetsPanel::bind()
{
    // A change of root, of absolute chord root or of the progression itself rebuilds the entries;
    // a preset change only relights the buttons.
    BWListener::bind (manager.dice.absoluteChordRoot, [this] (bool) { showProgression(); }, TriggerNotification::yes);
    BWListener::bind (manager.dice.root, [this] (int) { showProgression(); }, TriggerNotification::yes);
    BWListener::bind (manager.sequencer.noteProgression, [this] (const BWNoteProgression&) { showProgression(); },
                      TriggerNotification::yes);
    BWListener::bind (manager.sequencer.notePreset, [this] (int index) { showSelectedPreset (index); },
                      TriggerNotification::yes);
}

void BWNotePresetsPanel::showProgression()
{
    const auto progression = manager.sequencer.noteProgression.get();
    // While randomised, the entries ignore the mouse and the mask covers them. paint also drops
    // the hint then, hence the repaint.
    randomised = progression.randomize;
    container->setEnabled (! randomised);
    mask->setVisible (randomised);
    container->refresh (progression, manager.dice.root.get());
    repaint();
}

void BWNotePresetsPanel::showSelectedPreset (int index)
{
    for (size_t k = 0; k < presetButtons.size(); ++k)
        presetButtons[k].setToggleState ((int) k == index, juce::dontSendNotification);
}

//==============================================================================
void BWNotePresetsPanel::applyPreset (int index)
{
    // An index without a button is ignored and records nothing.
    if (! juce::isPositiveAndBelow (index, (int) presetButtons.size()))
        return;

    // The transaction groups the preset and progression writes into one undo step.
    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    auto progression = manager.sequencer.noteProgression.get();
    BWNoteProgression::setNotes (progression, notePresetNotes (index));
    progression.resetToNotes();
    // The preset is written before the progression, both are recorded, and applyNoteProgression
    // runs only after both are stored.
    manager.sequencer.notePreset.set (index, BWWriteFlags::recordAndNotify);
    manager.sequencer.noteProgression.set (progression, BWWriteFlags::recordAndNotify);
    manager.dice.applyNoteProgression();
}

void BWNotePresetsPanel::commitOrder()
{
    const auto order = container->getOrder();
    auto progression = manager.sequencer.noteProgression.get();
    // An unchanged order returns before the transaction opens, so a plain click on an entry
    // records no undo step.
    if (std::equal (order.begin(), order.end(), progression.progression.begin(), progression.progression.end()))
        return;
    // An order that would not fit the progression's storage is dropped.
    if (order.size() > progression.progression.capacity())
        return;

    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    progression.progression.assign (order.begin(), order.end());
    manager.sequencer.noteProgression.set (progression, BWWriteFlags::recordAndNotify);
    manager.dice.applyNoteProgression();
}

void BWNotePresetsPanel::duplicateEntry (int position)
{
    auto progression = manager.sequencer.noteProgression.get();
    auto& list = progression.progression;
    // Positions out of range and a full list are rejected before any transaction opens.
    if (! juce::isPositiveAndBelow (position, (int) list.size()) || list.size() >= list.capacity())
        return;

    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    const auto value = list[(size_t) position];
    // The copy goes right after the original: duplicating position 1 of {0, 4, 7} gives {0, 4, 4,
    // 7}.
    list.insert (list.begin() + position + 1, value);
    manager.sequencer.noteProgression.set (progression, BWWriteFlags::recordAndNotify);
    manager.dice.applyNoteProgression();
}

void BWNotePresetsPanel::removeEntry (int position)
{
    auto progression = manager.sequencer.noteProgression.get();
    auto& list = progression.progression;

    // The last entry stays, and leaving it alone records nothing: an undo step that restores
    // nothing would only confuse.
    if (list.size() <= 1 || ! juce::isPositiveAndBelow (position, (int) list.size()))
        return;

    BWUndoManager::ScopedTransaction transaction (manager.undoManager);
    const auto value = list[(size_t) position];
    // Only removing the last copy of a value takes its note out of the set. In {0, 4, 4, 7},
    // removing either 4 keeps the notes and the preset, while removing the 0 clears bit 0 and
    // stores preset -1.
    if (std::count (list.begin(), list.end(), value) == 1)
    {
        // The note leaves the set: the progression no longer matches any preset.
        if (value >= 0 && value < 12)
            progression.notes.reset ((size_t) value);
        manager.sequencer.notePreset.set (-1, BWWriteFlags::recordAndNotify);
    }
    // The erase comes after the count, which must see the list as it was.
    list.erase (list.begin() + position);
    manager.sequencer.noteProgression.set (progression, BWWriteFlags::recordAndNotify);
    manager.dice.applyNoteProgression();
}

//==============================================================================
void BWNotePresetsPanel::buttonClicked (juce::Button* button)
{
    for (size_t i = 0; i < presetButtons.size(); ++i)
        if (button == &presetButtons[i])
            applyPreset ((int) i);
}

void BWNotePresetsPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    for (auto& button : presetButtons)
    {
        // Only double clicks on preset buttons close the panel, and the write uses notify without
        // recording.
        if (e.eventComponent == &button)
        {
            // The first click has applied the preset already.
            manager.notePresetsVisible.set (false, BWWriteFlags::notify);
            return;
        }
    }
}

void BWNotePresetsPanel::resized()
{
    const auto l = BWNotePresetsLayout::computePanelLayout (getWidth(), getHeight());
    // The mask shares the container's bounds, so it covers exactly the entries.
    container->setBounds (l.container);
    mask->setBounds (l.container);

    // The grid area shrinks by one gap on every side, and by a further 0.5 % of its height top and
    // bottom, before presetCell places the buttons in it.
    const auto area = l.gridArea.reduced (l.gridGap).reduced (0.0f, 0.005f * l.gridArea.getHeight());
    layoutPresetButtonGrid (presetButtons, area.toNearestInt(), l.gridGap, BWNotePresetsLayout::presetCell);
}

void BWNotePresetsPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    // Draws a rounded frame, then an inner panel inset by 2.5 % of H, then a divider bar 0.4 % of
    // H wide on the midline.
    g.setColour (palette[11]);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.00758f * W);

    const auto d = 0.025f * H;
    g.setColour (palette[43]);
    g.fillRoundedRectangle (juce::Rectangle<float> (W, H).reduced (d), 0.015f * H);

    g.setColour (palette[11]);
    g.fillRect (juce::Rectangle<float> (W / 2.0f - 0.002f * H, 0.0f, 0.004f * H, H));

    // gap, hc and half follow the layout margins, so the two titles sit over the left and right
    // halves.
    const auto gap = 0.02f * H, hc = H - 2.0f * gap, half = 0.5f * (W - 2.0f * gap), cw = half - 0.01f * H;
    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (0.045f * hc));
    g.drawFittedText ("SELECTED KEYS", juce::Rectangle<float> (gap, gap, cw, 0.131f * hc).toNearestInt(),
                      juce::Justification::centred, 1);
    g.drawFittedText ("FACTORY PRESETS",
                      juce::Rectangle<float> (gap + half + 0.01f * H, gap, cw, 0.131f * hc).toNearestInt(),
                      juce::Justification::centred, 1);

    // The hint is hidden while randomised, since the entries then take no gestures.
    if (! randomised)
    {
        g.setColour (palette[49]);
        g.setFont (BWAssets::getBoldFont (0.042f * hc));
        g.drawFittedText ("DRAG TO RE-ARRANGE, DOUBLE-CLICK TO REMOVE",
                          juce::Rectangle<float> (gap + 0.02f * cw, 0.92f * hc, 0.98f * cw, 0.08f * hc).toNearestInt(),
                          juce::Justification::centredLeft, 1);
    }
}

void BWNotePresetsPanel::paintOverChildren (juce::Graphics& g)
{
    // Only when the whole panel is disabled is everything, children included, dimmed by a mostly
    // opaque layer.
    if (isEnabled())
        return;

    g.setColour (palette[11].withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.03f * (float) getHeight());
}
