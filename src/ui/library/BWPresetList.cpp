/*
 * Lays out and drives the library's preset list. BWPresetRowLayout turns the list's row unit and a
 * row's size into child rectangles, all scaled from a closed row height of 7% of the unit. Each
 * refresh builds a fresh root of PresetItem rows from the library's current category, filtered by
 * search text and genre. It swaps that root in while keeping the scroll offset and the selected
 * row's openness. Library signals start rebuilds or update loaded flags, and deletes wait for a
 * confirmation popup. Each row animates its height with a timer that steps its percent and asks
 * the list to relayout.
 */
#include "ui/library/BWPresetList.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

#include <algorithm>

//==============================================================================
float BWPresetRowLayout::rowHeight (int rowUnit)
{
    // 7% of the row unit, the same as a closed PresetItem's height: a unit of 1000 gives 70.
    return (float) rowUnit * 7.0f * 0.01f;
}

juce::Rectangle<float> BWPresetRowLayout::nameArea (int rowUnit, int listWidth)
{
    const float rowH = rowHeight (rowUnit);
    // The name starts 1.2 row heights in and leaves 4 row heights on the right for the buttons. A
    // 600-wide list with rowH 70 gives x 84 and width 600 - 84 - 280 = 236.
    const float x = 1.2f * rowH;
    return { x, 0.0f, juce::jmax (0.0f, juce::jmax (0.0f, (float) listWidth - x) - 4.0f * rowH), rowH };
}

float BWPresetRowLayout::dragImageWidth (int rowUnit, int listWidth)
{
    const float rowH = rowHeight (rowUnit);
    // Same left offset as nameArea but only 2 row heights cut on the right: 600 - 84 - 140 = 376
    // for rowH 70.
    return juce::jmax (0.0f, juce::jmax (0.0f, (float) listWidth - 1.2f * rowH) - 2.0f * rowH);
}

BWPresetRowLayout BWPresetRowLayout::compute (int rowUnit, int W, int H, int scrollBarThickness, bool isFactory)
{
    BWPresetRowLayout l;
    const float rowH = rowHeight (rowUnit);
    const int rowHi = (int) rowH;
    // The height an open row adds, the difference between the 22% open and 7% closed heights: 150
    // for a unit of 1000.
    const int extra = (int) ((22 - 7) * 0.01f * (float) rowUnit);

    // Name band: a free gap on the left, the rest cut from the right piece by piece.
    const float h1 = (float) juce::jmin (H, rowHi);
    // Usable width leaves out the scroll bar and is clamped at zero.
    const float F = (float) juce::jmax (0, W - scrollBarThickness);
    const float left = juce::jmin (rowH, F);
    float right = F;

    // Each piece takes its width from the right end of what is left.
    const auto cut = [&] (float wanted, float top, float height) {
        // Clamped so no piece crosses into the left gap; once right reaches left, every later
        // piece is zero wide. With W 600, scroll bar 10 and rowH 70, the 49-wide buttons land at
        // 541, 492 and 443, then the 60-wide fast slot at 383.
        const float w = juce::jmin (juce::jmax (0.0f, right - left), wanted);
        right -= w;
        return juce::Rectangle<float> (right, top, w, height);
    };

    const float buttonW = 0.7f * rowH;
    const float boxTop = 0.3f * rowH;
    // The box is inset by 0.3 rowH above and below, and is zero high when h1 is under 0.6 rowH.
    const float boxH = juce::jmax (0.0f, h1 - 0.6f * rowH);
    l.expand = cut (buttonW, 0.0f, h1);
    l.favourite = cut (buttonW, 0.0f, h1);
    l.rename = cut (buttonW, 0.0f, h1);
    l.fastSlot = cut (0.1f * (float) W, boxTop, boxH);

    // The editor fills what the cuts left, less a 2% gap before the fast slot: 383 - 70 - 12 = 301
    // in the example.
    l.nameEditor = { left, boxTop, juce::jmax (0.0f, right - left - 0.02f * (float) W), boxH };
    l.nameEditorFontHeight = 0.27f * rowH;

    // Tag band, below the name band.
    const float b = juce::jmin ((float) juce::jmax (extra, 0), 0.8f * rowH);
    const float m = 0.15f * rowH;
    const float tagTop = rowH + m;
    // Tags are inset by m top and bottom: 56 - 21 = 35.
    const float tagH = juce::jmax (0.0f, b - 2.0f * m);
    // Tags span the full row width less 0.3 rowH on each side, not the width without the scroll
    // bar.
    const float U = juce::jmax (0.0f, (float) W - 0.6f * rowH);
    const float ux = 0.3f * rowH;
    float remaining = U;
    // Each call hands out at most what remains.
    const auto take = [&remaining] (float width) {
        const float w = juce::jmin (remaining, width);
        remaining -= w;
        return w;
    };

    const float w0 = take (0.32f * U);
    const float w2 = take (0.32f * U);
    const float w1 = take (0.32f * U);
    l.tags[0] = { ux, tagTop, w0, tagH };
    // First tag flush left, third flush right, middle centred in the gap between them. With U 558
    // and ux 21 each is 178.56 wide, tags[2] sits at 400.44 and tags[1] at 199.56 + (200.88 -
    // 178.56) / 2 = 210.72.
    l.tags[2] = { ux + U - w2, tagTop, w2, tagH };
    const float gapLeft = ux + w0;
    const float gap = (ux + U - w2) - gapLeft;
    l.tags[1] = { gapLeft + (gap - w1) * 0.5f, tagTop, w1, tagH };

    // Button band, below the tags.
    const float buttonTop = rowH + b + m;

    if (! isFactory)
    {
        // User rows repeat the tag columns one band lower, at 70 + 56 + 10.5 = 136.5 in the
        // example.
        l.loadSequencer = l.tags[0].withY (buttonTop);
        l.loadPads = l.tags[1].withY (buttonTop);
        l.erase = l.tags[2].withY (buttonTop);
    }
    else
    {
        // Two buttons meeting around the middle box's centre, measured on whole pixels.
        const auto t0 = l.tags[0].toNearestInt();
        const auto t1 = l.tags[1].toNearestInt();
        const auto t2 = l.tags[2].toNearestInt();
        // c is the middle tag's whole-pixel centre. The two buttons end and start 1% of W on
        // either side of it, and erase stays an empty rectangle for factory rows.
        const int c = t1.getX() + t1.getWidth() / 2;
        const float gapW = 0.01f * (float) W;
        l.loadSequencer = { (float) t0.getX(), buttonTop, juce::jmax (0.0f, (float) (c - t0.getX()) - gapW), tagH };
        const float padsX = (float) c + gapW;
        l.loadPads = { padsX, buttonTop, juce::jmax (0.0f, (float) t2.getRight() - padsX), tagH };
    }

    return l;
}

//==============================================================================
BWPresetList::BWPresetList (BWManager& m)
    : manager (m),
      presets (m.presetManager)
{
    setOpaque (true);
    setRootItemVisible (false);
    setOpenCloseButtonsVisible (false);
    // Several rows can be selected at once, as the drag description covers all selected rows.
    setMultiSelectEnabled (true);
    setColour (juce::TreeView::backgroundColourId, palette[59]);

    auto& view = *getViewport();
    view.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, palette[51]);
    view.setScrollBarsShown (true, false, false, false);
    // The viewport's own drag scrolling is off; dragScroller moves the view position from the
    // pointer instead.
    view.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    dragScroller = std::make_unique<BWViewportDragScroller> (view);

    buttonLook.backgroundDownColour = palette[56];
    buttonLook.backgroundColour = palette[56];
    buttonLook.textDownColour = palette[32];
    buttonLook.textColour = palette[52];
    buttonLook.fontHeightPercent = 42;
    buttonLook.cornerPercent = 15;

    tagLook.drawOutline = true;
    tagLook.fixedPopupPosition = false;
    tagLook.arrow = BWAssets::getComboButtonIcon();

    // A new library selection rebuilds without keeping the open row, then selects and reveals the
    // current preset's row.
    bind (presets.selectionChanged, [this] {
        refresh (false);
        selectPresetItem (presets.currentPresetId);
    });

    // A row changing a favourite emits this from inside its own button callback, so the
    // rebuild, which destroys that row, waits for the message loop.
    bind (presets.favouritesChanged, [this] {
        // Only the favourites view (category 3) is built from the favourites, so other views
        // ignore the signal.
        if (presets.category == 3)
            refreshLater (true);
    });
    bind (presets.smartListChanged, [this] {
        if (presets.category == 4)
            refreshLater (true);
    });

    // Every row follows the loaded preset, also rows scrolled out of view, which have no
    // component to hear the signal.
    bind (presets.currentPresetChanged, [this] (const juce::String& id) {
        for (auto* row : getRows())
            row->isLoaded = row->id == id;

        repaint();
    });
}

BWPresetList::~BWPresetList()
{
    // The tree lets go of the root before the items are deleted, so it never keeps a pointer to a
    // freed item.
    setRootItem (nullptr);
    root.reset();
    replacedRoots.clear();
}

std::vector<BWPresetList::PresetItem*> BWPresetList::getRows() const
{
    std::vector<PresetItem*> rows;

    // No root yet gives an empty list.
    if (root == nullptr)
        return rows;

    rows.reserve ((size_t) root->getNumSubItems());

    // Only direct children of the root count, and children that are not PresetItem are skipped.
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (auto* row = dynamic_cast<PresetItem*> (root->getSubItem (i)))
            rows.push_back (row);

    return rows;
}

BWPresetList::PresetItem* BWPresetList::findRow (const juce::String& id) const
{
    // Linear scan; the first row with that id wins.
    for (auto* row : getRows())
        if (row->id == id)
            return row;

    return nullptr;
}

bool BWPresetList::rowLess (const PresetItem& a, const PresetItem& b)
{
    return PresetIdLess() (a.id, b.id);
}

bool BWPresetList::matchesGenre (const juce::String& id) const
{
    const auto tags = presets.readPresetTags (id);
    // A preset whose tags cannot be read never matches a genre.
    return tags.has_value() && std::find (tags->begin(), tags->end(), genreFilter) != tags->end();
}

void BWPresetList::addPresetItem (RootItem& newRoot, const juce::String& id, bool markFavourite,
                                  const juce::String& keptId, bool keptOpen)
{
    // The search looks at the name the row shows, not at the kind letter in front of it.
    if (searchText.isNotEmpty() && ! id.substring (1).containsIgnoreCase (searchText))
        return;

    // Genre 0 turns the genre filter off.
    if (genreFilter != 0 && ! matchesGenre (id))
        return;

    auto* row = new PresetItem (*this, id, markFavourite);
    // From here the new root owns the row.
    newRoot.addSubItem (row);

    if (keptId.isNotEmpty() && id == keptId)
    {
        // Only the row with the kept id is selected again, without deselecting others; nothing
        // else in the fresh root is selected.
        row->setSelected (true, false);

        if (keptOpen)
        {
            // Starting at the open percent makes itemOpennessChanged find target equal to current,
            // so no timer starts and the row shows at full height at once.
            row->currentPercent = row->openPercent;
            row->setOpen (true);
        }
    }
}

void BWPresetList::refresh (bool keepOpenRow)
{
    juce::String keptId;
    bool keptOpen = false;

    if (keepOpenRow)
    {
        // Only the first selected row is kept, even when several are selected.
        for (auto* row : getRows())
        {
            if (row->isSelected())
            {
                keptId = row->id;
                keptOpen = row->isRowOpen();
                break;
            }
        }
    }

    // Saved so the rebuilt tree shows the same scroll offset.
    const int viewY = getViewport()->getViewPositionY();
    auto newRoot = std::make_unique<RootItem>();

    const auto addAll = [&] (const BWPresetIdSet& ids, bool markFavourite) {
        for (const auto& id : ids)
            addPresetItem (*newRoot, id, markFavourite, keptId, keptOpen);
    };

    // 0 is all (factory then user), 1 factory, 2 user, 3 favourites, 4 smart list and 5 one pack;
    // any other value leaves the list empty. Only favourites rows are marked at creation, and the
    // rest look themselves up in favouriteIds.
    switch (presets.category)
    {
        case 0:
            addAll (presets.factoryIds, false);
            addAll (presets.userIds, false);
            break;
        case 1: addAll (presets.factoryIds, false); break;
        case 2: addAll (presets.userIds, false); break;
        case 3: addAll (presets.favouriteIds, true); break;
        case 4: addAll (presets.smartIds, false); break;
        case 5:
        {
            const int index = presets.packIndex;

            // An out-of-range or null pack index leaves the list empty.
            if (index >= 0 && index < (int) presets.packs.size() && presets.packs[(size_t) index] != nullptr)
                addAll (presets.packs[(size_t) index]->presetIds, false);

            break;
        }
        default: break;
    }

    // The tree drops the old rows' components while it switches roots, all but one under a
    // held mouse button: that one stays until the release, so its row must stay too.
    auto oldRoot = std::move (root);
    root = std::move (newRoot);
    setRootItem (root.get());

    if (isAnyMouseButtonDown())
        replacedRoots.push_back (std::move (oldRoot));
    else
        replacedRoots.clear();

    getViewport()->setViewPosition (0, viewY);
}

bool BWPresetList::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Delete with shift, ctrl, alt or command held is left to the tree.
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());

    if (key.getKeyCode() == juce::KeyPress::deleteKey && plain)
        if (auto* selected = dynamic_cast<PresetItem*> (getSelectedItem (0)); selected != nullptr && ! selected->isFactory)
        {
            confirmDelete (*selected);
            return true;
        }

    return juce::TreeView::keyPressed (key);
}

void BWPresetList::confirmDelete (const PresetItem& row)
{
    // The answer may come after a refresh destroyed the row: it holds only the id and the
    // list, and reads the shown view again when it comes.
    auto answer = [list = juce::Component::SafePointer<BWPresetList> (this), id = row.id] (int result) {
        // A list already gone, or result 0 (no), does nothing.
        if (list == nullptr || result == 0)
            return;

        auto& library = list->presets;

        // In a pack view the preset only leaves the pack, and the changed pack content is saved.
        if (library.category == 5)
        {
            BWPresetManager::removePresetFromPack (library.packs, id, library.packIndex);
            library.saveContent();
        }
        else if (! library.deletePreset (id, false))
        {
            // The file is still there (read-only folder, say): the row stays, and says so.
            list->manager.popupSignal.emit (BWPopupType::presetDeleteFailed, id.substring (1), {});
        }

        // Rebuilt through the message loop, like the other rebuilds that can start inside a row's
        // callback.
        list->refreshLater (false);
    };

    manager.popupSignal.emit (BWPopupType::confirmPresetDelete, row.id.substring (1), std::move (answer));
}

bool BWPresetList::isAnyMouseButtonDown()
{
    // The tree's own test for keeping a row component.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return true;

    return false;
}

void BWPresetList::refreshLater (bool keepOpenRow)
{
    // The SafePointer skips the rebuild when the list was deleted before the call ran.
    juce::MessageManager::callAsync ([list = juce::Component::SafePointer<BWPresetList> (this), keepOpenRow] {
        if (list != nullptr)
            list->refresh (keepOpenRow);
    });
}

void BWPresetList::selectPresetItem (const juce::String& id)
{
    // An empty id selects nothing.
    if (id.isEmpty())
        return;

    if (auto* row = findRow (id))
    {
        row->setSelected (true, true);
        scrollToKeepItemVisible (row);
    }
}

void BWPresetList::selectRelative (std::int8_t delta)
{
    const auto rows = getRows();

    if (rows.empty())
        return;

    const int n = (int) rows.size();
    int target = 0;

    for (int i = 0; i < n; ++i)
    {
        if (rows[(size_t) i]->id == presets.currentPresetId)
        {
            // The double modulo keeps negative steps in range. With 5 rows, the loaded one at 0
            // and delta -1: ((-1 % 5) + 5) % 5 = 4, the last row.
            target = ((i + delta) % n + n) % n;
            break;
        }
    }

    // Copied: loading tells the rows, which must not hand us a reference into themselves.
    const auto id = rows[(size_t) target]->id;
    presets.loadPreset (id, 0);
}

void BWPresetList::relayoutRows()
{
    // Selection restore is off, so the empty state cannot touch the selection.
    restoreOpennessState (emptyOpennessState, false);
}

void BWPresetList::resized()
{
    // 1.75% of the width, so an 800-wide list gets 14 pixels. It is set before the tree lays out
    // so the viewport uses it.
    scrollBarThickness = juce::roundToInt ((float) getWidth() * 1.75f / 100.0f);
    getViewport()->setScrollBarThickness (scrollBarThickness);
    juce::TreeView::resized();
}

//==============================================================================
BWPresetList::PresetItem::PresetItem (BWPresetList& l, const juce::String& presetId, bool markFavourite)
    : list (l),
      presets (l.presets),
      id (presetId),
      isFactory (presetId[0] == 'F'),
      isLoaded (presetId == l.presets.currentPresetId),
      isFavourite (markFavourite || l.presets.favouriteIds.count (presetId) != 0)
{
}

BWPresetList::PresetItem::~PresetItem()
{
    *alive = false;
    // Any component still shown for this row sees the cleared flag and leaves the row alone.
    stopTimer();
}

bool BWPresetList::PresetItem::isRowOpen() const
{
    switch (getOpenness())
    {
        case Openness::opennessOpen: return true;
        case Openness::opennessClosed: return false;
        case Openness::opennessDefault: break;
    }

    auto* tree = getOwnerView();
    // With no owner tree the row counts as closed.
    return tree != nullptr && tree->areItemsOpenByDefault();
}

void BWPresetList::PresetItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
    {
        // Opening publishes the row's tags as the library's opened preset. Unreadable tags leave
        // the opened preset unchanged and raise a load-failed popup.
        if (const auto tags = presets.readPresetTags (id))
        {
            presets.openedPresetId = id;
            presets.openedPresetTags = *tags;
            presets.openedPresetChanged.emit (id);
        }
        else
        {
            list.manager.popupSignal.emit (BWPopupType::presetLoadFailed, id.substring (1), {});
        }

        // One open row at a time.
        if (auto* parent = getParentItem())
            for (int i = 0; i < parent->getNumSubItems(); ++i)
                if (auto* other = parent->getSubItem (i); other != this)
                    other->setOpen (false);
    }
    else if (onOpennessChanged)
    {
        // Only closing reaches onOpennessChanged, and it is always passed false.
        onOpennessChanged (false);
    }

    targetPercent = isNowOpen ? openPercent : closedPercent;

    // The timer runs only when the height must change, so not for a row created already open.
    if (targetPercent != currentPercent)
        startTimer (animationIntervalMs);
}

void BWPresetList::PresetItem::timerCallback()
{
    // With the default percents, 7 to 22 in steps of 5 takes three ticks (12, 17, 22) and lands
    // exactly. Every value stays 7 plus a multiple of 5, so a reversed animation lands too.
    currentPercent += currentPercent < targetPercent ? percentStep : -percentStep;
    // Each step relayouts the tree so it reads getItemHeight again.
    list.relayoutRows();

    if (currentPercent == targetPercent)
        stopTimer();
}

int BWPresetList::PresetItem::getItemWidth() const
{
    // Rows span the list's whole width, scroll bar included.
    return list.getWidth();
}

int BWPresetList::PresetItem::getItemHeight() const
{
    // A unit of 1000 at 22% gives 220 pixels; at 7% it gives 70, matching
    // BWPresetRowLayout::rowHeight.
    return (int) ((float) list.rowUnit * ((float) currentPercent * 0.01f));
}

std::unique_ptr<juce::Component> BWPresetList::PresetItem::createItemComponent()
{
    // The component gets the raw item pointer; the item's alive flag tells it when the item is
    // gone.
    return std::make_unique<PresetComponent> (this);
}
