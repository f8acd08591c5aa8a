/*
 * Builds the preset library overlay: a category tree on the left, inside a concertina, and a
 * search box, genre box, save form, pack header and preset list on the right, placed by
 * BWLibraryPanelLayout. A click on a tree row writes the chosen category and pack index into the
 * preset manager and emits its selectionChanged signal; the panel listens to that signal and
 * re-highlights the row and shows or hides the pack header. Pack rows carry a PackComponent that
 * accepts dropped presets and offers export and delete through file pickers and a confirmation
 * popup. Import progress reaches the panel from a pool thread only through posted calls, and the
 * destructor clears every callback before the members go.
 */
#include "ui/library/BWLibraryPanel.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "plugin/BWPresetNames.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"
#include "ui/shell/BWPlaceholderPaint.h"

#include <algorithm>

namespace
{
using Item = BWLibraryPanel::BrowserPresetItem;

// The genre box shows this while no genre filters the list.
const char* const genrePrompt = "Genre/Style";
} // namespace

//==============================================================================
BWLibraryPanelLayout BWLibraryPanelLayout::compute (int width, int height, bool formVisible, bool packHeaderVisible)
{
    // Every rectangle is a fraction of the panel's size. For 1000 x 800: T is 80; the search box
    // is 200 x 32 at (400, 24); close is 64 x 64 at (928, 8); the concertina is 370 wide and 712.8
    // tall; the list column starts at x 373, 627 wide.
    BWLibraryPanelLayout l;
    const float W = (float) width, H = (float) height;
    const float T = juce::jmin (H, 0.1f * H);

    const float searchW = 0.2f * W, searchH = 0.04f * H;
    l.search = { (W - searchW) * 0.5f, (T - searchH) * 0.5f, searchW, searchH };
    l.genre = { l.search.getX() + 0.21f * W, l.search.getY() + 0.005f * H, 0.1f * W, searchH - 0.01f * H };

    const float band = juce::jmin (T, 0.01f * H);
    l.progress = { 0.0f, T - band + 0.003f * H, juce::jmin (W, 0.3f * W), band - 0.006f * H };

    // The close button is a square of side T unless the width left beside the progress band is
    // smaller; its inset keeps it 0.01 H from the top and right edges.
    const float s = juce::jmin (W - juce::jmin (W, 0.3f * W), T);
    l.close = { W - s + 0.01f * H, 0.01f * H, s - 0.02f * H, T - 0.02f * H };

    l.concertinaHeaderHeight = (int) (0.06f * H);
    const float C = juce::jmin (W, 0.37f * W);
    l.concertina = { 0.0f, T, C, (H - T) - (H - T) / 100.0f };
    // The list's row unit is the whole height under the top band, 720 for an 800-high panel.
    l.rowUnit = (int) (H - T);

    // The right column: the form, then the pack header, then the list, each only when shown.
    const float d = 0.0015f * W;
    // The column starts past the divider's width on both sides of it and never gets a negative
    // width on a narrow panel.
    auto column = juce::Rectangle<float> (C + 2.0f * d, T, juce::jmax (0.0f, W - C - 2.0f * d), H - T);

    if (formVisible)
        l.form = column.removeFromTop (juce::jmin (column.getHeight(), 0.21f * H));

    if (packHeaderVisible)
        l.packHeader = column.removeFromTop (juce::jmin (column.getHeight(), 0.25f * H));

    l.list = column;
    l.corner = 0.00758f * W;
    // The divider's x is replaced at paint time by the concertina's right edge, so only its width
    // and vertical extent are used.
    l.divider = { C, 0.1f * H, juce::jmax (0.0f, d), juce::jmax (0.0f, H - 0.1f * H) };
    return l;
}

//==============================================================================
BWLibraryPanel::BrowserHeader::BrowserHeader()
    : juce::Button ({})
{
}

void BWLibraryPanel::BrowserHeader::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (palette[66]);
    g.setColour (palette[32]);
    g.setFont (BWAssets::getSemiBoldFont (0.38f * (float) getHeight()));
    g.drawText ("Presets & Packs", getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
Item::BrowserPresetItem (BWLibraryPanel* owner, std::uint16_t k, const juce::String& n, const juce::Drawable* i,
                         bool parent)
    : panel (owner),
      kind (k),
      name (n),
      icon (i),
      hasSubItems (parent)
{
}

// Clears the flag that PackComponent reads through itemAlive before touching its item, so a row
// component left over after the tree rebuilds its rows stops using this item.
Item::~BrowserPresetItem()
{
    *alive = false;
}

// Only pack, import and browse rows get a component; every other row returns nullptr and is drawn
// by paintItem.
std::unique_ptr<juce::Component> Item::createItemComponent()
{
    switch (kind)
    {
        case pack: return std::make_unique<PackComponent> (*this);
        case importItem: return std::make_unique<ImportButton> (*panel);
        case browseItem: return std::make_unique<BrowsePacks> (*panel);
        default: return nullptr;
    }
}

juce::String Item::displayName (const juce::String& text)
{
    // A name longer than 27 characters keeps its first 26 and gains "..": a 30-character name is
    // shown as 28 characters.
    return text.length() > 27 ? text.substring (0, 26) + ".." : text;
}

// For an 800-high panel each row is 40 pixels; resized calls treeHasChanged so the tree asks again
// after the panel resizes.
int Item::getItemHeight() const
{
    // Every row follows the panel's height, not the tree's.
    return (int) ((float) panel->getHeight() * 5.0f / 100.0f);
}

bool Item::canBeSelected() const
{
    // Parent rows and the import and browse rows never take the selection; the others follow the
    // selectable flag.
    if (hasSubItems || kind == importItem || kind == browseItem)
        return false;

    return selectable;
}

void Item::paintItem (juce::Graphics& g, int, int height)
{
    const float h = (float) height;

    if (isSelected())
        g.fillAll (palette[61]);

    // A drag hovering over the row overrides the selected and parent colours; rows that are not
    // selectable are drawn at half alpha.
    auto colour = dragOver ? palette[63] : (isSelected() || hasSubItems ? palette[32] : palette[33]);
    g.setColour (colour.withAlpha ((juce::uint8) (selectable ? 0xff : 128)));
    g.setFont (hasSubItems ? BWAssets::getExtraBoldFont (0.35f * h) : BWAssets::getSemiBoldFont (0.35f * h));

    const float treeWidth = (float) panel->categoryTree.getWidth();
    const float m = 0.04f * (float) panel->getWidth();
    // Pack rows are indented by 0.3 of the row height to sit under the "Packs" parent, since the
    // tree itself has no indent.
    const float x = m + (kind == pack ? 0.3f * h : 0.0f);
    g.drawText (displayName (name), juce::Rectangle<float> (x, 0.0f, juce::jmax (0.0f, treeWidth - m - x), h),
                juce::Justification::centredLeft, true);

    if (icon != nullptr)
        drawDrawableWithin (g, icon, { m + 0.2f * treeWidth, 0.37f * h, h, juce::jmax (0.0f, h - 0.74f * h) },
                            juce::RectanglePlacement::centred, selectable ? 1.0f : 0.5f);
}

void Item::itemSelectionChanged (bool isNowSelected)
{
    // Deselection and the import row change nothing; the pack header's buttons are still refreshed
    // for every other selected row.
    if (! isNowSelected || kind == importItem)
        return;

    if (dynamic_cast<BrowserPresetItem*> (getParentItem()) != nullptr)
    {
        auto& panelPresets = panel->presets;
        // The new-pack row selects the pack category with packIndex -1, so the view shows the pack
        // header with no pack: clicking the third pack row gives packIndex 2.
        panelPresets.category = (std::uint8_t) (kind == newPack ? (std::uint16_t) pack : kind);

        // A pack row past the library's packs (a row left from before a reload) shows no pack.
        const int position = kind == pack ? getIndexInParent() : -1;
        panelPresets.packIndex =
            (std::int16_t) (position >= 0 && position < (int) panelPresets.packs.size() ? position : -1);
        panelPresets.selectionChanged.emit();
    }

    panel->packHeader.updateImageButtons();
}

//==============================================================================
//==============================================================================
BWLibraryPanel::BWLibraryPanel (BWManager& m)
    : manager (m),
      presets (m.presetManager),
      rootItem (this, BrowserPresetItem::root, {}, nullptr, true),
      presetList (m)
{
    // The close button is also the overlay's exit after a preset loads, through onPresetLoaded.
    closeButton.setImages (BWAssets::getCloseIcon (false), nullptr, BWAssets::getCloseIcon (true));
    closeButton.imageInsetPercent = 40;
    addAndMakeVisible (closeButton);

    // A double click that loads a preset closes the overlay, through the button the main view
    // listens to.
    presetList.onPresetLoaded = [this] { closeButton.triggerClick(); };
    addAndMakeVisible (presetList);

    addChildComponent (packHeader);

    categoryTree.setRootItemVisible (false);
    categoryTree.setOpenCloseButtonsVisible (true);
    categoryTree.setDefaultOpenness (true);
    categoryTree.setIndentSize (0);
    categoryTree.setColour (juce::TreeView::backgroundColourId, palette[59]);
    categoryTree.setColour (juce::TreeView::selectedItemBackgroundColourId, palette[62]);
    categoryTree.getViewport()->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, palette[51]);

    // The order of these rows matters: selectViewItem uses the category number as the index among
    // the root's rows, so "All" is 0, "Factory Presets" 1, "User Presets" 2, "Favorites" 3 and
    // "Packs" 4.
    rootItem.addSubItem (new BrowserPresetItem (this, BrowserPresetItem::all, "All", nullptr, false));
    rootItem.addSubItem (new BrowserPresetItem (this, BrowserPresetItem::factory, "Factory Presets", nullptr, false));
    rootItem.addSubItem (new BrowserPresetItem (this, BrowserPresetItem::user, "User Presets", nullptr, false));
    rootItem.addSubItem (new BrowserPresetItem (this, BrowserPresetItem::favourites, "Favorites",
                                                BWAssets::getFavoriteIcon (false), false));
    packsItem = new BrowserPresetItem (this, BrowserPresetItem::packs, "Packs", BWAssets::getPackIcon(), true);
    rootItem.addSubItem (packsItem);
    categoryTree.setRootItem (&rootItem);
    browserHeader.onClick = [this] { showBrowser(); };

    concertina.addPanel (0, &categoryTree, false);
    concertina.setCustomPanelHeader (&categoryTree, &browserHeader, false);
    addAndMakeVisible (concertina);

    // The import job calls these on a pool thread; they only post to the message thread, and
    // the destructor clears them before the panel goes.
    addChildComponent (progressBar);
    // The SafePointer is checked on the message thread, so a post that arrives after the panel is
    // deleted does nothing.
    const juce::Component::SafePointer<BWLibraryPanel> safe (this);
    presets.onImportProgress = [safe] {
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->showProgress (true);
        });
    };
    presets.onImportFinished = [safe] {
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->showProgress (false);
        });
    };

    searchBox.onSearchTextChanged = [this] (const juce::String& text) { applyFilter (text); };
    addAndMakeVisible (searchBox);

    // Genre items get ids from 1, one above their index, because a ComboBox treats id 0 as no
    // selection.
    for (int i = 0; i < presetGenres.size(); ++i)
        genreBox.addItem (presetGenres[i], i + 1);
    genreLook.drawOutline = false;
    genreLook.fixedPopupPosition = true;
    genreLook.arrow = BWAssets::getPresetArrowDownIcon();
    genreBox.setLookAndFeel (&genreLook);
    genreBox.setColour (juce::ComboBox::textColourId, palette[52]);
    genreBox.setWantsKeyboardFocus (false);
    genreBox.onChange = [this] { applyFilter(); };
    genreBox.setText (genrePrompt, juce::dontSendNotification);
    addChildComponent (genreBox);

    savePresetPanel.closeButton.onClick = [this] {
        savePresetPanel.setVisible (false);
        resized();
    };
    addAndMakeVisible (savePresetPanel);

    // The browser resets once the panel is in place, as a click on its header does.
    browserHeader.triggerClick();

    // Every selection change, from a tree click or from code that emits the signal, goes through
    // onViewChanged; a new pack rebuilds the pack rows.
    bind (presets.selectionChanged, [this] { onViewChanged(); });
    bind (presets.packAdded, [this] { rebuildPackItems(); });
}

BWLibraryPanel::~BWLibraryPanel()
{
    // Once these return no import job is inside them, so none can reach the panel.
    presets.onImportProgress.clear();
    presets.onImportFinished.clear();
    stopTimer();

    // Callbacks are detached first so that hiding the popup or resetting the chooser cannot call
    // back into a half-destroyed panel.
    genreBox.onChange = nullptr;
    genreBox.hidePopup();
    genreBox.setLookAndFeel (nullptr);
    searchBox.onSearchTextChanged = nullptr;
    presetList.onPresetLoaded = nullptr;
    savePresetPanel.closeButton.onClick = nullptr;
    browserHeader.onClick = nullptr;

    // The pending file chooser goes before the members its callbacks reach.
    fileChooser.reset();

    // The tree lets go of the rows before they are deleted with the root.
    categoryTree.setRootItem (nullptr);
    rootItem.clearSubItems();
    packsItem = nullptr;
}

//==============================================================================
void BWLibraryPanel::paint (juce::Graphics& g)
{
    // Only the corner radius and divider are read here, and neither depends on the form or pack
    // header being shown.
    const auto l = BWLibraryPanelLayout::compute (getWidth(), getHeight(), false, false);
    g.setColour (palette[11]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), l.corner);

    g.setColour (palette[66]);
    // The divider is moved to the concertina's rounded right edge, so it touches the tree whatever
    // the rounding did.
    g.fillRect (l.divider.withX ((float) concertina.getRight()));
}

void BWLibraryPanel::resized()
{
    const auto l = BWLibraryPanelLayout::compute (getWidth(), getHeight(), savePresetPanel.isVisible(),
                                                  packHeader.isVisible());
    searchBox.setBounds (l.search.toNearestInt());
    genreBox.setBounds (l.genre.toNearestInt());
    progressBar.setBounds (l.progress.toNearestInt());
    closeButton.setBounds (l.close.toNearestInt());

    concertina.setPanelHeaderSize (&categoryTree, l.concertinaHeaderHeight);
    concertina.setBounds (l.concertina.toNearestInt());
    categoryTree.getViewport()->setScrollBarThickness (juce::roundToInt (0.02f * (float) concertina.getWidth()));
    // The rows' height follows the panel's: the tree reads it again.
    rootItem.treeHasChanged();

    presetList.rowUnit = l.rowUnit;
    // The right column's pieces are stacked by rounding their edges, not their sizes, so they
    // meet without a gap and the list ends on the panel's own bottom edge at every size.
    savePresetPanel.setBounds (l.form.toNearestIntEdges());
    packHeader.setBounds (l.packHeader.toNearestIntEdges());
    presetList.setBounds (l.list.toNearestIntEdges());
    repaint();
}

//==============================================================================
void BWLibraryPanel::selectViewItem (bool followingView)
{
    const int category = presets.category;
    const int index = presets.packIndex;
    juce::TreeViewItem* target = nullptr;

    // Category 5 is the view with the pack header, where packIndex picks the pack row among the
    // "Packs" rows.
    if (category == 5)
    {
        // No pack shown (the new-pack row, chosen by a click, keeps its highlight).
        if (index < 0 || index >= (int) presets.packs.size() || packsItem == nullptr)
            return;

        // Pack rows come first under "Packs", so a pack's index in the library is also its row
        // index.
        target = packsItem->getSubItem (index);

        if (auto* row = dynamic_cast<BrowserPresetItem*> (target); row == nullptr || row->kind != BrowserPresetItem::pack)
            return;
    }
    else if (followingView)
    {
        // The smart list and anything unknown highlight "All".
        target = rootItem.getSubItem (category >= 1 && category <= 3 ? category : 0);
    }
    else
    {
        // "Packs" cannot be selected, so the smart list highlights nothing.
        target = category >= 0 && category < rootItem.getNumSubItems() ? rootItem.getSubItem (category) : nullptr;
    }

    // followingView also scrolls the tree to the row; no notification is sent, so
    // itemSelectionChanged does not run and emit selectionChanged again.
    if (target != nullptr)
        target->setSelected (true, followingView, juce::dontSendNotification);
}

void BWLibraryPanel::onViewChanged()
{
    // The form is hidden and laid out first; the second resized lays the column out again once the
    // pack header is shown or hidden.
    savePresetPanel.setVisible (false);
    resized();
    selectViewItem (true);
    packHeader.setVisible (presets.category == 5);
    resized();
}

void BWLibraryPanel::showBrowser()
{
    browserHeader.setToggleState (true, juce::dontSendNotification);
    // Opening the tree's panel to the concertina's full height leaves no room for other panels.
    concertina.setPanelSize (&categoryTree, concertina.getHeight(), true);

    presetList.refresh (false);
    presetList.selectPresetItem (presets.currentPresetId);

    presetList.setVisible (true);
    packHeader.setVisible (presets.category == 5);
    genreBox.setVisible (true);
    resized();
}

void BWLibraryPanel::refresh (bool keepView)
{
    // The library is read again from its files and the pack rows rebuilt before the view is
    // restored from the manager's category and pack index.
    presets.loadLibrary();
    rebuildPackItems();

    if (! keepView)
        showBrowser();

    packHeader.refresh();
    // followingView false leaves the "Packs" category and the smart list with no highlighted row.
    selectViewItem (false);

    presetList.refresh (false);
    presetList.selectPresetItem (presets.currentPresetId);
}

void BWLibraryPanel::rebuildPackItems()
{
    if (packsItem == nullptr)
        return;

    // Deleting the sub-items also deletes their row components, whose itemAlive flag then turns
    // false.
    packsItem->clearSubItems();
    const bool packView = presets.category == 5;

    for (size_t i = 0; i < presets.packs.size(); ++i)
    {
        const auto& pack = presets.packs[i];
        auto* row = new BrowserPresetItem (this, BrowserPresetItem::pack, pack != nullptr ? pack->name : juce::String(),
                                           nullptr, false);
        packsItem->addSubItem (row);

        // Selecting with a notification runs itemSelectionChanged, which writes back the same pack
        // index and emits selectionChanged.
        if (packView && presets.packIndex == (int) i)
            row->setSelected (true, true, juce::sendNotification);
    }

    auto* newPack = new BrowserPresetItem (this, BrowserPresetItem::newPack, "Create New Pack +", nullptr, false);
    packsItem->addSubItem (newPack);

    // A pack view with no pack highlights "Create New Pack +".
    if (packView && presets.packIndex < 0)
        newPack->setSelected (true, true, juce::sendNotification);

    // The last two rows hold the import and browse buttons, whose components draw their own text,
    // so they have no name.
    packsItem->addSubItem (new BrowserPresetItem (this, BrowserPresetItem::importItem, {}, nullptr, false));
    packsItem->addSubItem (new BrowserPresetItem (this, BrowserPresetItem::browseItem, {}, nullptr, false));
}

void BWLibraryPanel::importPack()
{
    // An earlier chooser is dropped before a new one is made; without a file picker factory the
    // import does nothing.
    fileChooser.reset();
    fileChooser = makeFilePicker ? makeFilePicker() : nullptr;

    if (fileChooser == nullptr)
        return;

    BWFileRequest request;
    request.title = "Import pack..";
    request.initial = packFolder;
    request.patterns = "*.thpack";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The callback may run after the panel is gone, hence the SafePointer check before anything is
    // touched.
    fileChooser->launch (request, [safe = juce::Component::SafePointer<BWLibraryPanel> (this)] (const juce::Array<juce::File>& files) {
        // Only an existing local file goes on; anything else does nothing.
        if (safe == nullptr || files.isEmpty() || ! files.getFirst().existsAsFile())
            return;

        const auto file = files.getFirst();
        // The next import or export dialog starts in the folder of this pack.
        safe->packFolder = file.getParentDirectory();
        safe->presets.importPack (juce::URL (file));
    });
}

void BWLibraryPanel::showSavePresetPanel (bool show)
{
    if (show)
    {
        // A full refresh reloads the library and resets the browser, so the form starts from the
        // current files.
        refresh (false);

        // A new preset lands among the user presets: that view shows before the form (its
        // handlers, which hide the form, run at once).
        presets.category = 2;
        // Category 2 is the "User Presets" row, and packIndex -1 clears any pack.
        presets.packIndex = -1;
        presets.selectionChanged.emit();

        savePresetPanel.setVisible (true);
        savePresetPanel.fillFromCurrentPreset();

        // The name is ready to be typed over.
        auto& editor = savePresetPanel.nameEditor;
        editor.toFront (false);
        // Focus is taken only when the editor is on screen, since grabKeyboardFocus needs a
        // showing component.
        if (editor.isShowing())
            editor.grabKeyboardFocus();
        editor.selectAll();
    }
    else
    {
        savePresetPanel.setVisible (false);
    }

    resized();
}

//==============================================================================
namespace
{
std::uint8_t genreFilterOf (const juce::ComboBox& box)
{
    // "-" (id 1) and no selection filter nothing.
    const int id = box.getSelectedId();
    // With genres "-", A, B, id 3 (B) gives filter 2; ids past the list and 0 give 0.
    return (std::uint8_t) (id >= 2 && id <= presetGenres.size() ? id - 1 : 0);
}
} // namespace

void BWLibraryPanel::applyFilter (const juce::String& searchText)
{
    // Both filters are stored even while the list is hidden, so they apply at its next refresh.
    presetList.searchText = searchText;
    presetList.genreFilter = genreFilterOf (genreBox);

    if (presetList.isVisible())
        presetList.refresh (true);
}

void BWLibraryPanel::applyFilter()
{
    savePresetPanel.setVisible (false);
    resized();

    applyFilter (searchBox.editor.getText());

    // "-" clears the filter and brings the prompt back; the box then has no selection and
    // this runs once more, filtering nothing.
    if (genreBox.getSelectedItemIndex() == 0)
        genreBox.setText (genrePrompt, juce::sendNotificationAsync);
}

//==============================================================================
void BWLibraryPanel::showProgress (bool show)
{
    if (show)
    {
        // The bar starts from the current value, then the timer copies the atomic progress every
        // progressIntervalMs until the job finishes.
        shownImportProgress = presets.importProgress.load();
        progressBar.setVisible (true);
        startTimer (progressIntervalMs);
    }
    else
    {
        stopTimer();
        progressBar.setVisible (false);
    }
}

void BWLibraryPanel::timerCallback()
{
    shownImportProgress = presets.importProgress.load();
}

//==============================================================================
using PackComponent = BWLibraryPanel::BrowserPresetItem::PackComponent;

PackComponent::PackComponent (BrowserPresetItem& i)
    : item (i),
      itemAlive (i.alive),
      panel (*i.panel),
      presets (i.panel->presets)
{
    // Components of pack rows are known by this ID.
    setComponentID ("pack");
    exportButton.setImages (BWAssets::getExportPresetIcon (false), nullptr, BWAssets::getExportPresetIcon (true));
    exportButton.imageInsetPercent = 32;
    exportButton.onClick = [this] { exportPack(); };
    deleteButton.setImages (BWAssets::getEraseIcon (false), nullptr, BWAssets::getEraseIcon (true));
    deleteButton.imageInsetPercent = 32;
    deleteButton.onClick = [this] { confirmDelete(); };
    addAndMakeVisible (exportButton);
    addAndMakeVisible (deleteButton);
}

PackComponent::~PackComponent() = default;

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> PackComponent::buttonAreas (int treeWidth, int height)
{
    const float h = (float) height;
    // Buttons sit right to left from half a row height inside the tree's right edge, each a square
    // of the row height: tree width 300 and height 40 give delete at x 240 and export at x 200,
    // both 40 wide. A tree too narrow for both shrinks export to zero width.
    const float b = juce::jmax (0.0f, (float) juce::jmax (0, treeWidth) - 0.5f * h);
    const float s = juce::jmin (b, h);
    const float s2 = juce::jmin (b - s, h);
    return { { b - s, 0.0f, s, h }, { b - s - s2, 0.0f, s2, h } };
}

int PackComponent::position() const
{
    // A deleted item gives -1, which every caller treats as no pack.
    if (! *itemAlive)
        return -1;

    return item.getParentItem() != nullptr ? item.getIndexInParent() : 0;
}

void PackComponent::mouseDown (const juce::MouseEvent&)
{
    // The row covers the tree's own click handling.
    if (*itemAlive)
        item.setSelected (true, true, juce::sendNotification);
}

void PackComponent::resized()
{
    const auto [erase, share] = buttonAreas (panel.categoryTree.getWidth(), getHeight());
    deleteButton.setBounds (erase.toNearestInt());
    exportButton.setBounds (share.toNearestInt());
}

bool PackComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const int p = position();

    // Drops are refused onto a deleted row and onto the pack already shown.
    if (p < 0 || (presets.category == 5 && presets.packIndex == p))
        return false;

    // Only the preset list's drags: "p" followed by a preset id per preset.
    const auto* ids = details.description.getArray();
    return ids != nullptr && ! ids->isEmpty() && ids->getReference (0).toString().startsWithChar ('p');
}

void PackComponent::setDragOver (bool over)
{
    if (! *itemAlive)
        return;

    item.dragOver = over;
    item.repaintItem();
}

void PackComponent::itemDragEnter (const SourceDetails&)
{
    setDragOver (true);
}

void PackComponent::itemDragExit (const SourceDetails&)
{
    setDragOver (false);
}

void PackComponent::itemDropped (const SourceDetails& details)
{
    const auto* ids = details.description.getArray();
    const int p = position();

    if (ids == nullptr || ids->isEmpty() || p < 0)
        return;

    // A preset belongs to one pack at most: it leaves the others.
    auto& packs = presets.packs;

    // Each element loses its first character to give the preset id; empty ids and a row no longer
    // among the library's packs are skipped.
    for (const auto& element : *ids)
    {
        const auto id = element.toString().substring (1);

        if (p >= (int) packs.size() || id.isEmpty())
            continue;

        for (size_t k = 0; k < packs.size(); ++k)
            if ((int) k != p && packs[k] != nullptr)
                packs[k]->presetIds.erase (id);

        if (packs[(size_t) p] != nullptr)
            packs[(size_t) p]->presetIds.insert (id);
    }

    // The library is saved after the whole drop, and a shown pack's list is refreshed to show its
    // presets' new pack.
    presets.saveContent();

    if (presets.category == 5)
        panel.presetList.refresh (false);

    setDragOver (false);
}

namespace
{
// Asks where the pack `name` goes, starting at `initial`; the answer finds the pack again by
// its name, which is unique.
void askExportDestination (BWLibraryPanel& owner, const juce::String& name, const juce::File& initial)
{
    owner.fileChooser.reset();
    owner.fileChooser = owner.makeFilePicker ? owner.makeFilePicker() : nullptr;

    if (owner.fileChooser == nullptr)
        return;

    BWFileRequest request;
    request.title = "Export pack " + name + "..";
    request.initial = initial;
    request.patterns = "*.thpack";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting;

    owner.fileChooser->launch (request, [safe = juce::Component::SafePointer<BWLibraryPanel> (&owner), name] (
                                            const juce::Array<juce::File>& files) {
        // A cancelled dialog or a default File ends the export.
        if (safe == nullptr || files.isEmpty() || files.getFirst() == juce::File())
            return;

        auto file = files.getFirst();

        // Linux dialogs do not add the extension.
        if (! file.isDirectory() && ! file.getFileName().endsWithIgnoreCase (".thpack"))
        {
            file = file.getSiblingFile (file.getFileName() + ".thpack");

            // The dialog asked about the name without the extension, not about the archive
            // that name reaches: that one is asked about again, on its own name. Posted, as
            // the dialog answering now is the one the question replaces.
            if (file.exists())
            {
                juce::MessageManager::callAsync ([safe, name, file] {
                    if (safe != nullptr)
                        askExportDestination (*safe, name, file);
                });
                return;
            }
        }

        // Only an existing file moves the remembered folder; a new archive's parent stays as it
        // was.
        if (file.existsAsFile())
            safe->packFolder = file.getParentDirectory();

        auto& library = safe->presets;

        // The pack is looked up by name again, so a pack reordered or re-read while the dialog was
        // open is still exported; a pack removed meanwhile is not.
        for (size_t k = 0; k < library.packs.size(); ++k)
        {
            if (library.packs[k] != nullptr && library.packs[k]->name == name)
            {
                // The library replaces the file only with a complete archive.
                library.exportPack ((std::int16_t) k, file, {});
                return;
            }
        }
    });
}
} // namespace

void PackComponent::exportPack()
{
    const int p = position();

    if (p < 0 || p >= (int) presets.packs.size() || presets.packs[(size_t) p] == nullptr)
        return;

    // Suggested with its extension, so that the dialog's own question about replacing a file
    // covers the name as offered. A name that cannot be a file name suggests none.
    const auto packName = presets.packs[(size_t) p]->name;
    // childFile joins the pack folder, the name and the extension, and returns a default File for
    // a name that cannot be a file name, so the folder is offered instead.
    const auto suggested = BWPresetNames::childFile (panel.packFolder, packName, ".thpack");
    askExportDestination (panel, packName, suggested != juce::File() ? suggested : panel.packFolder);
}

void PackComponent::confirmDelete()
{
    const int p = position();

    if (p < 0 || p >= (int) presets.packs.size() || presets.packs[(size_t) p] == nullptr)
        return;

    // The answer finds the pack again by its name, which is unique: it may have been renamed,
    // deleted or re-read meanwhile.
    const auto packName = presets.packs[(size_t) p]->name;
    auto answer = [safe = juce::Component::SafePointer<BWLibraryPanel> (&panel), packName] (int choice) {
        // A negative choice dismisses the popup; choice 1 also deletes the pack's user presets,
        // and any other choice deletes only the pack.
        if (safe == nullptr || choice < 0)
            return;

        auto& library = safe->presets;
        auto& packs = library.packs;
        const auto found = std::find_if (packs.begin(), packs.end(), [&packName] (const auto& pack) {
            return pack != nullptr && pack->name == packName;
        });

        if (found == packs.end())
            return;

        if (choice == 1)
        {
            // Only user presets have files to delete; factory presets stay in the library.
            const auto ids = (*found)->presetIds;

            for (const auto& id : ids)
                if (id.startsWith ("U"))
                    library.deletePreset (id, true);
        }

        // Deleting presets never changes the pack list, but look again all the same.
        const auto again = std::find_if (packs.begin(), packs.end(), [&packName] (const auto& pack) {
            return pack != nullptr && pack->name == packName;
        });

        if (again == packs.end())
            return;

        packs.erase (again);

        // A shown pack index past the shortened list falls back to the new-pack view.
        if (library.packIndex >= (int) packs.size())
            library.packIndex = -1;

        library.selectionChanged.emit();
        library.saveContent();
        // The signal and save come before the rows are rebuilt, so the rebuilt rows read the
        // updated pack index.
        safe->rebuildPackItems();
    };

    // The popup calls answer later with the user's choice.
    panel.manager.popupSignal.emit (BWPopupType::confirmPackDelete, packName, answer);
}

//==============================================================================
using ImportButton = BWLibraryPanel::BrowserPresetItem::ImportButton;
using BrowsePacks = BWLibraryPanel::BrowserPresetItem::BrowsePacks;

ImportButton::ImportButton (BWLibraryPanel& p)
    : juce::Button ({}),
      panel (p)
{
}

void ImportButton::clicked()
{
    panel.importPack();
}

void ImportButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float h = (float) getHeight();
    const float m = 0.04f * (float) panel.getWidth();

    if (highlighted)
        g.fillAll (palette[61]);

    // The text turns lighter while the mouse is over the button and half transparent when it is
    // disabled.
    g.setColour ((highlighted ? palette[32] : palette[33]).withAlpha ((juce::uint8) (isEnabled() ? 0xff : 0x80)));
    g.setFont (BWAssets::getSemiBoldFont (0.35f * h));
    g.drawText ("Import Pack +", juce::Rectangle<float> (m, 0.0f, juce::jmax (0.0f, (float) getWidth() - m), h).toNearestInt(),
                juce::Justification::centredLeft, true);
}

BrowsePacks::BrowsePacks (BWLibraryPanel& p)
    : juce::Button ({}),
      panel (p)
{
}

void BrowsePacks::clicked()
{
    // Without a URL opener the button does nothing.
    if (panel.urlOpener != nullptr)
        panel.urlOpener->open (juce::URL (BWLibraryPanel::storePage));
}

void BrowsePacks::paintButton (juce::Graphics& g, bool, bool down)
{
    const float h = (float) getHeight();
    const float m = 0.04f * (float) panel.getWidth();
    auto colour = palette[32];

    // A pressed button darkens each colour channel to five sixths: 240 becomes 200, and alpha is
    // kept.
    if (down)
        colour = juce::Colour::fromRGBA ((juce::uint8) (colour.getRed() * 5 / 6), (juce::uint8) (colour.getGreen() * 5 / 6),
                                         (juce::uint8) (colour.getBlue() * 5 / 6), colour.getAlpha());

    const auto font = BWAssets::getSemiBoldFont (0.35f * h);
    g.setColour (colour);
    g.setFont (font);
    g.drawText ("Browse More Packs", juce::Rectangle<float> (m, 0.0f, juce::jmax (0.0f, (float) getWidth() - m), h).toNearestInt(),
                juce::Justification::centredLeft, true);

    const float textWidth = font.getStringWidthFloat ("Browse More Packs");
    // The rounded box extends 0.6 of the row height beyond the text on each side, measured with
    // the same font the text is drawn with.
    const juce::Rectangle<float> box (m - 0.6f * h, 0.0f, textWidth + 1.2f * h, h);
    const float t = 0.05f * h;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff936deb), box.getX(), 0.0f, juce::Colour (0xff4f46a3),
                                             box.getRight(), 0.0f, false));
    g.drawRoundedRectangle (box.reduced (t), 0.45f * h, 0.03f * h);
}
