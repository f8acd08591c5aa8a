/*
 * Builds and runs one row of the preset library list: it owns the row's name, rename field,
 * fast-slot box, favourite and expand toggles, genre tag boxes, load and delete buttons. The row
 * reaches its tree item through a reference that can outlive the item, so every handler first
 * checks itemGone() and does nothing once the item has been removed. Edits go straight into the
 * shared preset manager (fast slots, favourites, tags, file renames) and are then announced on its
 * signals; the row also listens to two of those signals to follow changes made elsewhere. Mouse
 * handling selects rows, scrolls the list, and starts drags of every selected row.
 */
#include "ui/library/BWPresetList.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "plugin/BWPresetNames.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWFileNameFilter.h"

#include <cmath>

using PresetComponent = BWPresetList::PresetItem::PresetComponent;

namespace
{
// The box ids are the slot plus 2, so the slot index -1 ("no slot") maps to this id and 0 stays
// free for "nothing selected".
constexpr int noSlotBoxId = 1; // "-"; slots 0..15 are the box ids 2..17
constexpr int lastSlotBoxId = BWPresetManager::numFastSlots + 1;

// Maps the three images onto the DrawableButton slots normal, down and normal-while-on, leaving
// the over and disabled images empty.
void setImages (BWDrawableButton& button, const juce::Drawable* normal, const juce::Drawable* down,
                const juce::Drawable* normalOn = nullptr)
{
    button.setImages (normal, nullptr, down, nullptr, normalOn);
}

// Orders rows as the library orders its identifier sets.
struct RowOrder
{
    // Returns -1, 1 or 0 as the tree's sort expects, built from two calls of rowLess; any item
    // that is not a preset row compares equal to everything.
    static int compareElements (juce::TreeViewItem* a, juce::TreeViewItem* b)
    {
        auto* x = dynamic_cast<BWPresetList::PresetItem*> (a);
        auto* y = dynamic_cast<BWPresetList::PresetItem*> (b);

        if (x == nullptr || y == nullptr)
            return 0;

        return BWPresetList::rowLess (*x, *y) ? -1 : (BWPresetList::rowLess (*y, *x) ? 1 : 0);
    }
};
} // namespace

PresetComponent::PresetComponent (PresetItem* owner)
    : item (*owner),
      itemAlive (owner->alive),
      presets (owner->presets)
{
    auto& rowList = item.list;

    // Clicked, the row takes the keys for the tree: the arrows, Return and Delete.
    setWantsKeyboardFocus (true);

    if (! item.isFactory)
    {
        // User presets only: factory rows get neither a rename field nor a rename button.
        setUpNameField (nameEditor, palette[55]);
        nameEditor.setJustification (juce::Justification::centredLeft);
        nameEditor.setColour (juce::TextEditor::highlightedTextColourId, palette[32]);
        nameEditor.onReturnKey = [this] { commitRename(); };
        nameEditor.onEscapeKey = [this] { cancelRename(); };
        // Losing focus commits only while the field is shown; hiding the field first, as both
        // rename paths do, stops that from committing a second time.
        nameEditor.onFocusLost = [this] {
            if (nameEditor.isVisible())
                commitRename();
        };
        addChildComponent (nameEditor);

        setImages (renameButton, BWAssets::getEditIcon (false), BWAssets::getEditIcon (true));
        renameButton.imageInsetPercent = 35;
        renameButton.onClick = [this] { beginRename(); };
        addAndMakeVisible (renameButton);
    }

    fastSlotBox.addItem ("-", noSlotBoxId);
    for (int slot = 0; slot < BWPresetManager::numFastSlots; ++slot)
        fastSlotBox.addItem (juce::String (slot + 1), slot + 2);
    fastSlotBox.setLookAndFeel (&rowList.fastSlotLook);
    // A preset with no slot gives -1 here, which selects the "-" entry.
    fastSlotBox.setSelectedId (presets.getFastSlotIndex (item.id) + 2, juce::dontSendNotification);
    fastSlotBox.onChange = [this] { assignFastSlot(); };
    addAndMakeVisible (fastSlotBox);

    setImages (favouriteButton, BWAssets::getFavoriteIcon (false), nullptr, BWAssets::getFavoriteIcon (true));
    favouriteButton.setClickingTogglesState (true);
    favouriteButton.setToggleState (item.isFavourite, juce::dontSendNotification);
    favouriteButton.onClick = [this] { toggleFavourite(); };
    addAndMakeVisible (favouriteButton);

    setImages (expandButton, BWAssets::getPresetArrowDownIcon(), nullptr, BWAssets::getPresetArrowUpIcon());
    expandButton.setClickingTogglesState (true);
    expandButton.setTriggeredOnMouseDown (true);
    expandButton.imageInsetPercent = 40;
    expandButton.setToggleState (item.isRowOpen(), juce::dontSendNotification);
    expandButton.onClick = [this] { toggleOpen(); };
    addAndMakeVisible (expandButton);

    // No genre is selected until the row is opened and its tags are read.
    for (auto& box : tagBoxes)
    {
        // Genre i gets the id i + 1, so a selected index equals the stored tag value and id 0 is
        // free for "no genre".
        for (int i = 0; i < presetGenres.size(); ++i)
            box.addItem (presetGenres[i], i + 1);
        box.setWantsKeyboardFocus (false);
        box.setLookAndFeel (&rowList.tagLook);
        box.setColour (juce::ComboBox::textColourId, palette[52]);
        box.onChange = [this] { writeTags(); };
        // Factory rows show their genres but cannot change them.
        box.setEnabled (! item.isFactory);
        addAndMakeVisible (box);
    }

    loadSequencerButton.setLookAndFeel (&rowList.buttonLook);
    loadSequencerButton.onClick = [this] {
        // The second argument picks the kind of load; this button passes 1 and the pads button 2.
        if (! itemGone())
            presets.loadPreset (item.id, 1);
    };
    addAndMakeVisible (loadSequencerButton);
    loadPadsButton.setLookAndFeel (&rowList.buttonLook);
    loadPadsButton.onClick = [this] {
        if (! itemGone())
            presets.loadPreset (item.id, 2);
    };
    addAndMakeVisible (loadPadsButton);

    if (! item.isFactory)
    {
        setImages (deleteButton, BWAssets::getEraseIcon (false), BWAssets::getEraseIcon (true));
        deleteButton.setLookAndFeel (&rowList.buttonLook);
        deleteButton.imageInsetPercent = 25;
        deleteButton.onClick = [this] { confirmDelete(); };
        addAndMakeVisible (deleteButton);
    }

    // A click on one of the row's buttons or boxes leaves the keys with the row (the tree's
    // keys) rather than with the button, which Return or the space bar would click again.
    for (auto* child : getChildren())
        if (child != &nameEditor)
            child->setWantsKeyboardFocus (false);

    // Keeps the arrow in step when the tree opens or closes the row by other means, such as the
    // keys.
    item.onOpennessChanged = [this] (bool open) { expandButton.setToggleState (open, juce::dontSendNotification); };

    bind (presets.openedPresetChanged, &PresetComponent::onOpenedPresetChanged);
    bind (presets.fastSlotsChanged, &PresetComponent::onFastSlotChanged);
}

PresetComponent::~PresetComponent()
{
    // A focused editor loses its focus while it is destroyed, after the members declared
    // below it: a rename must not run then.
    nameEditor.onFocusLost = nullptr;
    nameEditor.onReturnKey = nullptr;
    nameEditor.onEscapeKey = nullptr;
    // The item may already be deleted, and only a live item may be touched through the reference.
    if (*itemAlive)
        item.onOpennessChanged = nullptr;

    // The look-and-feels set in the constructor belong to the list, so each child drops its
    // pointer to them before the row is destroyed.
    fastSlotBox.setLookAndFeel (nullptr);
    for (auto& box : tagBoxes)
        box.setLookAndFeel (nullptr);
    loadSequencerButton.setLookAndFeel (nullptr);
    loadPadsButton.setLookAndFeel (nullptr);
    deleteButton.setLookAndFeel (nullptr);
}

//==============================================================================
void PresetComponent::onOpenedPresetChanged (juce::String presetId)
{
    // The signal goes to every row; only the row of the opened preset shows the tags.
    if (itemGone() || presetId != item.id)
        return;

    showTags (presets.openedPresetTags);
}

void PresetComponent::showTags (const std::optional<BWPresetManager::Tags>& tags)
{
    for (size_t k = 0; k < tagBoxes.size(); ++k)
    {
        // Missing tags are treated as genre numGenres, which is out of range and so clears the
        // box. For example, a tag of 3 selects id 4, and numGenres selects id 0.
        const int tag = tags.has_value() ? (*tags)[k] : BWPresetManager::numGenres;
        tagBoxes[k].setSelectedId (tag < BWPresetManager::numGenres ? tag + 1 : 0, juce::dontSendNotification);
    }
}

void PresetComponent::onFastSlotChanged (juce::String presetId, int slot)
{
    // Slot -1 selects the "-" entry (id 1); a slot outside -1 to numFastSlots - 1 is ignored.
    if (! itemGone() && presetId == item.id && slot >= -1 && slot < BWPresetManager::numFastSlots)
        fastSlotBox.setSelectedId (slot + 2, juce::dontSendNotification);
}

//==============================================================================
void PresetComponent::resized()
{
    if (itemGone())
        return;

    // The list's scroll bar thickness goes into the layout so that the row's controls stay clear
    // of the bar.
    const auto l = BWPresetRowLayout::compute (item.list.rowUnit, getWidth(), getHeight(),
                                               item.list.getScrollBarThickness(), item.isFactory);

    expandButton.setBounds (l.expand.toNearestInt());
    favouriteButton.setBounds (l.favourite.toNearestInt());
    renameButton.setBounds (l.rename.toNearestInt());
    fastSlotBox.setBounds (l.fastSlot.toNearestInt());
    nameEditor.setBounds (l.nameEditor.toNearestInt());
    nameEditor.setFont (BWAssets::getExtraBoldFont (l.nameEditorFontHeight));

    for (size_t k = 0; k < tagBoxes.size(); ++k)
        tagBoxes[k].setBounds (l.tags[k].toNearestInt());

    loadSequencerButton.setBounds (l.loadSequencer.toNearestInt());
    loadPadsButton.setBounds (l.loadPads.toNearestInt());
    deleteButton.setBounds (l.erase.toNearestInt());
}

void PresetComponent::paint (juce::Graphics& g)
{
    if (itemGone())
        return;

    // The selection fill goes under the name, which is drawn in one colour for the loaded preset
    // and another for the rest.
    if (item.isSelected())
        g.fillAll (palette[61]);

    const int unit = item.list.rowUnit;
    g.setColour (item.isLoaded ? palette[25] : palette[32]);
    g.setFont (BWAssets::getSemiBoldFont (0.3f * BWPresetRowLayout::rowHeight (unit)));
    // The name is placed by the list's width rather than the row's own width.
    g.drawText (name(), BWPresetRowLayout::nameArea (unit, item.list.getWidth()), juce::Justification::centredLeft,
                true);
}

//==============================================================================
void PresetComponent::mouseDown (const juce::MouseEvent&)
{
    if (itemGone())
        return;

    // The second argument deselects the other rows, so a plain click leaves this row as the only
    // selection.
    item.setSelected (true, true);
    item.list.dragScroller->stopMomentum();
    // A press stops any running scroll momentum and hands the pointer to the drag scroller, so a
    // drag that never becomes a preset drag scrolls the list.
    item.list.dragScroller->attachToDesktop();
}

void PresetComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (itemGone())
        return;

    const auto d = event.position - event.mouseDownPosition;
    // Straight-line distance from the press, rounded. For example, a move of (3, 4) gives 5, which
    // is then compared with dragThreshold.
    const auto distance = juce::roundToInt (std::hypot (d.x, d.y));

    // The initial preset cannot be dragged: dragging on it scrolls the list instead.
    if (distance >= dragThreshold && item.id != "FINIT")
        startDrag();
}

void PresetComponent::mouseUp (const juce::MouseEvent& event)
{
    if (itemGone())
        return;

    const auto screenPosition = event.getScreenPosition();
    auto* under = juce::Desktop::getInstance().findComponentAt (screenPosition);

    // A release over nothing, or anywhere inside the list itself, leaves the packs alone.
    if (under == nullptr || item.list.getScreenBounds().contains (screenPosition))
        return;

    // A pack row takes the drop itself.
    if (under->getComponentID() == "pack")
        return;

    const int index = presets.packIndex;

    // Only while the library's category is 5 and packIndex names an existing pack.
    if (presets.category != 5 || index < 0 || index >= (int) presets.packs.size())
        return;

    // Dragged out of a pack view onto anything but a pack: the presets leave the pack.
    for (auto* row : item.list.getRows())
        if (row->isSelected())
            BWPresetManager::removePresetFromPack (presets.packs, row->id, index);

    // Saved once after every selected row has been taken out, then the list is rebuilt later
    // rather than while its rows are being walked.
    presets.saveContent();
    item.list.refreshLater (false);
}

void PresetComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (itemGone())
        return;

    // The list is checked through a SafePointer after the load, in case the load took it away
    // along with this row.
    juce::Component::SafePointer<BWPresetList> rowList (&item.list);
    presets.loadPreset (item.id, 0);

    if (rowList != nullptr && rowList->onPresetLoaded)
        rowList->onPresetLoaded();
}

//==============================================================================
juce::String PresetComponent::dragImageText (const juce::String& id)
{
    // Drops the one-letter kind prefix. Ids longer than 31 characters keep characters 1 to 29
    // followed by "..": an id of 40 characters shows 29 characters and then the dots.
    return id.length() > 31 ? id.substring (1, 30) + ".." : id.substring (1);
}

juce::var PresetComponent::dragDescription (const std::vector<PresetItem*>& rows)
{
    juce::Array<juce::var> entries;

    for (auto* row : rows)
        entries.add ("p" + row->id);

    return entries;
}

juce::Image PresetComponent::makeDragImage (const std::vector<PresetItem*>& rows) const
{
    const int unit = item.list.rowUnit;
    const float rowH = BWPresetRowLayout::rowHeight (unit);
    // Whole-pixel row height, used to cap each text line.
    const int rowHi = (int) rowH;
    const float width = BWPresetRowLayout::dragImageWidth (unit, item.list.getWidth());
    const int imageH = juce::roundToInt ((float) rows.size() * rowH);

    // Each side is at least 1 pixel, so an empty selection or a zero width still makes a valid
    // image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (width)), juce::jmax (1, imageH), true);
    juce::Graphics g (image);
    g.fillAll (palette[54].withAlpha ((juce::uint8) 0x33));
    g.setColour (palette[32].withAlpha ((juce::uint8) 0x80));
    g.setFont (BWAssets::getExtraBoldFont (0.27f * rowH));

    int y = 0;

    for (auto* row : rows)
    {
        // The last line is clipped to what is left of the image, and drops to 0 once y passes its
        // end.
        const int height = juce::jmin (rowHi, juce::jmax (0, imageH - y));
        g.drawText (dragImageText (row->id), juce::Rectangle<float> (1.2f * rowH, (float) y, width, (float) height),
                    juce::Justification::centredLeft, true);
        // Steps by each row's real item height, which can differ from the fixed row height.
        y += row->getItemHeight();
    }

    return image;
}

void PresetComponent::startDrag()
{
    if (itemGone())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // A drag that is already running is not started again.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // Only a drag of a real pointer: the container needs one to follow.
    if (juce::Desktop::getInstance().getDraggingMouseSource (0) == nullptr)
        return;

    // The list must not scroll while presets are dragged.
    item.list.dragScroller->end();

    std::vector<PresetItem*> rows;
    for (auto* row : item.list.getRows())
        if (row->isSelected())
            rows.push_back (row);

    // The negated pointer position puts the image's top-left where the row's top-left sits
    // relative to the pointer.
    const auto offset = -getMouseXYRelative();
    container->startDragging (dragDescription (rows), this, juce::ScaledImage (makeDragImage (rows), 1.0), false,
                              &offset);
    // Repaints the row once the drag has started.
    repaint();
}

//==============================================================================
void PresetComponent::beginRename()
{
    if (itemGone())
        return;

    item.setSelected (true, true);
    // Fills the field with the current name, then selects all of it, so typing replaces the whole
    // name.
    nameEditor.setText (name(), true);
    nameEditor.setVisible (true);
    nameEditor.toFront (true);
    // A list laid out offscreen (or in a closed overlay) has no window to give focus to.
    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void PresetComponent::cancelRename()
{
    if (itemGone())
        return;

    // Hidden before the text is reset, so the focus loss that hiding causes does not commit.
    nameEditor.setVisible (false);
    // Puts the current name back, so the next rename starts from it.
    nameEditor.setText (name(), true);
}

void PresetComponent::commitRename()
{
    if (itemGone())
        return;

    nameEditor.setVisible (false);

    // Trimmed as the save panel trims names; nothing left keeps the old name, since a file
    // named only ".bwp" would drop out of the library at the next scan.
    const auto text = nameEditor.getText().trim();

    if (text.isEmpty())
    {
        cancelRename();
        return;
    }

    const auto oldId = item.id;
    // User ids are "U" plus the name, and factory ids are "F" plus the name.
    const auto newId = "U" + text;

    if (newId == oldId)
        return;

    auto& libraryManager = item.list.manager;

    // The sets compare names without regard to case: the preset itself is no clash, so that a
    // rename can change only the letter case.
    const auto clash = presets.userIds.find (newId);

    // A factory preset of the same name also counts as a clash.
    if (presets.factoryIds.count ("F" + text) != 0 || (clash != presets.userIds.end() && *clash != oldId))
    {
        libraryManager.popupSignal.emit (BWPopupType::presetExists, text, {});
        return;
    }

    const auto target = BWPresetNames::childFile (presets.userFolder, text, ".bwp");

    // An empty File means no usable file could be made from the name.
    if (target == juce::File())
    {
        libraryManager.popupSignal.emit (BWPopupType::presetSaveFailed, text, {});
        return;
    }

    // Moving would silently replace a file of that name that the library has not listed yet
    // (written since the last scan, by another instance for one).
    const auto source = presets.getUserPresetFile (oldId);
    const auto existing = presets.getUserPresetFile (newId);

    if (existing.exists() && existing != source)
    {
        libraryManager.popupSignal.emit (BWPopupType::presetExists, text, {});
        return;
    }

    // An empty source means the old id has no file, which counts as a failure just as a failed
    // move does.
    if (source == juce::File() || ! source.moveFileTo (target))
    {
        libraryManager.popupSignal.emit (BWPopupType::presetSaveFailed, text, {});
        return;
    }

    // The row carries the new id before the library tells every row which one is loaded.
    item.id = newId;
    presets.renamePresetIds (oldId, newId);

    auto& rowList = item.list;

    // A search can change which rows match, so the list is rebuilt; otherwise the rows are only
    // re-sorted in place.
    if (rowList.searchText.isNotEmpty())
    {
        rowList.refreshLater (true);
        return;
    }

    // Nothing to sort when there are fewer than two rows.
    if (auto* listRoot = rowList.getRootItem(); listRoot != nullptr && listRoot->getNumSubItems() >= 2)
    {
        RowOrder order;
        listRoot->sortSubItems (order);
    }

    rowList.relayoutRows();
    rowList.scrollToKeepItemVisible (&item);
}

void PresetComponent::assignFastSlot()
{
    if (itemGone())
        return;

    const int boxId = fastSlotBox.getSelectedId();

    // Ids outside 1 to lastSlotBoxId, including 0 ("nothing selected"), are ignored.
    if (boxId < noSlotBoxId || boxId > lastSlotBoxId)
        return;

    // s is the new slot and r the preset's current slot; -1 means none.
    const int s = boxId - 2;
    const int r = presets.getFastSlotIndex (item.id);

    if (r == s)
        return;

    const auto setCurrentSlot = [this] (int slot) {
        presets.currentFastSlot = (std::int8_t) slot;
        presets.currentFastSlotChanged.emit (presets.currentFastSlot);
    };

    // The order matters. The slot's former holder is told first that it has lost the slot. Next
    // the preset's old slot is freed. Last the preset is written into the new slot. Example:
    // moving from slot 3 to slot 7, held by X, notifies X of -1, clears the current slot if it was
    // 7, empties slot 3, moves the current slot from 3 to 7, and stores the id in slot 7.
    if (s >= 0)
    {
        const auto holder = presets.fastSlots[(size_t) s];

        if (holder.isNotEmpty() && holder != item.id)
        {
            presets.fastSlotsChanged.emit (holder, -1);

            if (presets.currentFastSlot == s)
                setCurrentSlot (-1);
        }
    }

    if (r >= 0)
    {
        presets.fastSlots[(size_t) r].clear();

        // The current slot follows the preset to its new slot, or to -1 when the slot was taken
        // away.
        if (presets.currentFastSlot == r)
            setCurrentSlot (s);
    }

    if (s >= 0)
    {
        presets.fastSlots[(size_t) s] = item.id;

        // A preset that is loaded but not yet current in any slot becomes current in the one just
        // given.
        if (item.id == presets.currentPresetId)
            setCurrentSlot (s);
    }

    presets.fastSlotsChanged.emit (item.id, s);
    presets.saveContent();
}

void PresetComponent::toggleFavourite()
{
    if (itemGone())
        return;

    item.setSelected (true, true);
    const bool favourite = favouriteButton.getToggleState();
    // The row's flag always follows the button. The set is written, saved and announced only when
    // it disagrees with the button.
    item.isFavourite = favourite;

    if ((presets.favouriteIds.count (item.id) != 0) == favourite)
        return;

    if (favourite)
        presets.favouriteIds.insert (item.id);
    else
        presets.favouriteIds.erase (item.id);

    presets.saveContent();
    presets.favouritesChanged.emit();
}

void PresetComponent::toggleOpen()
{
    if (itemGone())
        return;

    item.setSelected (true, true);
    item.setOpen (expandButton.getToggleState());
}

void PresetComponent::writeTags()
{
    if (itemGone())
        return;

    auto& rowList = item.list;

    if (const auto stored = presets.readPresetTags (item.id))
    {
        // A box showing nothing (a row re-created open) keeps the tag the file holds.
        BWPresetManager::Tags tags = *stored;

        for (size_t k = 0; k < tagBoxes.size(); ++k)
        {
            // Index -1 means the box shows nothing.
            const int index = tagBoxes[k].getSelectedItemIndex();

            if (index >= 0 && index < BWPresetManager::numGenres)
                tags[k] = (std::uint8_t) index;
        }

        // The opened-preset and current-preset copies are updated only when the write succeeds.
        if (presets.writePresetTags (item.id, tags))
        {
            if (presets.openedPresetId == item.id)
            {
                presets.openedPresetTags = tags;
                presets.openedPresetChanged.emit (item.id);
            }

            if (presets.currentPresetId == item.id)
                presets.currentTags = tags;
        }
        else
        {
            // A failed write puts the boxes back to what the file still holds.
            showTags (*stored);
        }
    }
    else
    {
        // The file is gone or unreadable: no tag is stored for the boxes to show.
        showTags ({});
    }

    // With a genre filter set, the new tags can change which rows match.
    if (rowList.genreFilter != 0)
        rowList.refreshLater (true);
}

void PresetComponent::confirmDelete()
{
    if (itemGone())
        return;

    item.list.confirmDelete (item);
}
