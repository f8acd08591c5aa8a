/*
 * Lays out and runs the band above the preset list while the pack category shows.
 * BWPackHeaderLayout places the cover, its two buttons, the three edit buttons and the three
 * editors. PackHeader fills them from the library's shown pack or, with none, as the form that
 * creates one. Each field is edited in a TextEditor that stays hidden between edits, while
 * paintOverChildren draws the labels and the resting text. beginEdit records where an edit began,
 * and every commit (return, focus loss, or refresh on the library's selectionChanged) writes to
 * that pack, found again by name, or creates a pack from the form. Covers go out through
 * setPackImage and come back through packImageChanged, and a cover finished after its pack was
 * created is handed on through packAwaitingCover.
 */
#include "ui/library/BWLibraryPanel.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPanelShadow.h"
#include "ui/library/BWFileNameFilter.h"
#include "ui/library/BWImageBlur.h"
#include "ui/library/BWUserName.h"

#include <algorithm>
#include <utility>

using PackHeader = BWLibraryPanel::PackHeader;

namespace
{
// Set while the header commits its open fields because the view changed. That change comes
// from inside a pack row's own selection callback, and the pack rows are rebuilt after a
// rename: then that waits until the callback has returned. (Message thread only.)
bool rebuildRowsLater = false;
} // namespace

//==============================================================================
BWPackHeaderLayout BWPackHeaderLayout::compute (int width, int height)
{
    BWPackHeaderLayout l;
    const float W = (float) width, H = (float) height;
    // The padding p is 15% of the height on every side. In a 400 x 100 header p = 15, the inner
    // area is 370 x 70, s = min(370, 70) = 70, and the cover is 70 wide and ih = 70 high at (15,
    // 15).
    const float p = 0.15f * H;
    const float iw = juce::jmax (0.0f, W - 2.0f * p), ih = juce::jmax (0.0f, H - 2.0f * p);
    const float s = juce::jmin (iw, ih);
    l.image = { p, p, s, ih };

    // The plus button is a square half the header high, centred on the cover: 50 x 50 centred on
    // (50, 50) in the 400 x 100 example.
    const float plus = 0.5f * H;
    l.addImage = juce::Rectangle<float> (plus, plus).withCentre (l.image.getCentre());

    // The remove button's core is a q-sized square in the cover's top-right corner, clamped to the
    // cover's size, then grown by q on every side so its target spills past the cover. With H =
    // 100 it is 10 x 10 at (75, 15), grown to 30 x 30 at (65, 5).
    const float q = 0.1f * H;
    const float qw = juce::jmin (l.image.getWidth(), q), qh = juce::jmin (l.image.getHeight(), q);
    l.removeImage = juce::Rectangle<float> (l.image.getRight() - qw, l.image.getY(), qw, qh).expanded (q);

    // The text column right of the cover, three rows of a third of the inner height each.
    const float gap = juce::jmin (iw - s, 0.05f * W);
    // The gap is capped by the width the cover leaves free. In the example gap = min(300, 20) =
    // 20, so x0 = 105, cw = 280 and R = 385.
    const float x0 = p + s + gap, cw = iw - s - gap, R = x0 + cw;
    // Each row is a third of the inner height, the label height L is 32% of a row rounded, and the
    // editors' font is 90% of L. In the example r = 23.33, L = 7 and the font is 6.3.
    const float r = ih / 3.0f;
    const int L = juce::roundToInt (0.32f * r);
    const float Lf = (float) L;
    l.labelHeight = L;
    l.fontHeight = 0.9f * Lf;

    // Rows stack down from the top padding. Each takes the smaller of r and what is left of ih,
    // clamped at zero, so together they do not pass the inner height.
    float left = ih, y = p;
    std::array<float, 3> tops {}, heights {};
    for (size_t k = 0; k < 3; ++k)
    {
        tops[k] = y;
        heights[k] = juce::jmax (0.0f, juce::jmin (left, r));
        left -= heights[k];
        y += heights[k];
    }

    // The name and description buttons sit 0.18 W into the column, the author's at 0.11 W. Each is
    // an L square clamped to the column's right edge and to its row, then grown by L on every
    // side. The name button in the example is 21 x 21 at (170, 8).
    const std::array<float, 3> buttonX { x0 + 0.18f * W, x0 + 0.11f * W, x0 + 0.18f * W };
    for (size_t k = 0; k < 3; ++k)
        l.editButtons[k] = juce::Rectangle<float> (buttonX[k], tops[k], juce::jmin (juce::jmax (0.0f, R - buttonX[k]), Lf),
                                                   juce::jmin (heights[k], Lf))
                               .expanded (Lf);

    // The name and author editors start one label height down their row and are at most 1.2 L
    // high, never taller than the rest of the row. The name editor in the example is at y = 22,
    // height min(16.33, 8.4) = 8.4.
    for (size_t k = 0; k < 2; ++k)
    {
        const float below = juce::jmin (heights[k], Lf);
        l.editors[k] = { x0, tops[k] + below, cw, juce::jmin (heights[k] - below, 1.2f * Lf) };
    }

    // The description editor starts under its label and runs down to 97% of the header height, its
    // height clamped at zero. In the example t = 61.67 + 7 = 68.67 and the height is 28.33.
    const float t = tops[2] + juce::jmin (heights[2], Lf);
    l.editors[2] = { x0, juce::jmin (0.97f * H, t), cw, juce::jmax (0.0f, 0.97f * H - t) };
    return l;
}

void PackHeaderTextEditorLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    auto* textArea = editor.getChildComponent (0);
    // The rounding is a quarter of the height of the editor's first child component, or of the
    // editor itself when it has no children.
    const float corner = 0.25f * (float) (textArea != nullptr ? textArea->getHeight() : height);
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);
}

//==============================================================================
PackHeader::BackgroundImage::BackgroundImage (PackHeader& h)
    : header (h)
{
    // Buffered so the blurred copy made in paint is redrawn only when this component repaints. It
    // takes no clicks, so they reach the header and the image view.
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
    setImagePlacement (juce::RectanglePlacement::fillDestination);
}

void PackHeader::BackgroundImage::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto cover = getImage();

    if (cover.isValid())
    {
        // The blur runs on a copy, so the image view keeps the sharp cover. The copy is drawn a
        // quarter of the height larger on every side, so the band shows only its middle.
        blurred = cover.createCopy();
        blurImageRadius3 (blurred);
        const float B = 0.25f * H;
        g.drawImage (blurred, { -B, -B, W + 2.0f * B, H + 2.0f * B }, juce::RectanglePlacement::fillDestination);
    }

    // The gradient goes over the whole band whether or not there is a cover.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, 0.0f, palette[59], 0.0f, H, false));
    g.fillRect (getLocalBounds());

    // The height check keeps the aspect division below from dividing by zero.
    if (cover.isValid() && cover.getHeight() > 0)
    {
        // The shadow lies under the cover as the image view fits it.
        const float a = (float) cover.getWidth() / (float) cover.getHeight();
        const auto view = header.imageView.getBounds().toFloat();
        // The fitted rectangle takes the cover's aspect within the view. A 2:1 cover (a = 2) in a
        // 70 x 70 view gives 70 x 35, centred on the view and grown by 0.25% of the width.
        const juce::Rectangle<float> fitted (view.getWidth() * juce::jmin (1.0f, a), view.getHeight() * juce::jmin (1.0f, 1.0f / a));
        const float grow = 0.0025f * W;
        auto area = fitted.withCentre (view.getCentre()).expanded (grow);
        area.setSize (juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight()));
        drawPanelShadow (g, area, getLocalBounds().toFloat(), true, 0.2f, 0.0f);
    }
}

//==============================================================================
PackHeader::PackHeader (BWLibraryPanel& p)
    : panel (p),
      presets (p.presets)
{
    // Opaque because paint fills the whole band.
    setOpaque (true);
    addAndMakeVisible (background);
    // The header hears the image view's clicks, so mouseDown can turn a click on the cover into a
    // pick.
    imageView.addMouseListener (this, false);
    addAndMakeVisible (imageView);

    addImageButton.setImages (BWAssets::getPlusIcon (false), nullptr, BWAssets::getPlusIcon (true));
    addImageButton.imageInsetPercent = 36;
    addImageButton.onClick = [this] { chooseImage(); };
    removeImageButton.setImages (BWAssets::getCloseIcon (false), nullptr, BWAssets::getCloseIcon (true));
    removeImageButton.imageInsetPercent = 42;
    removeImageButton.onClick = [this] { removeImage(); };
    addAndMakeVisible (addImageButton);
    addAndMakeVisible (removeImageButton);
    // The image view starts empty, so at first the plus button shows and the remove button is
    // hidden.
    updateImageButtons();

    // One look-and-feel serves the three editors. The destructor detaches each editor from it.
    editorLook = std::make_unique<PackHeaderTextEditorLAF>();
    const auto setUpEdit = [this] (BWDrawableButton& button, juce::TextEditor& editor) {
        button.setImages (BWAssets::getEditIcon (false), nullptr, BWAssets::getEditIcon (true));
        button.imageInsetPercent = 35;
        button.onClick = [this, &editor] { beginEdit (editor); };
        addAndMakeVisible (button);
    };
    const auto setUpEditor = [this] (juce::TextEditor& editor, juce::Colour fill) {
        editor.setColour (juce::TextEditor::backgroundColourId, fill);
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::textColourId, palette[32]);
        editor.setColour (juce::TextEditor::highlightColourId, palette[52]);
        editor.setColour (juce::CaretComponent::caretColourId, palette[32]);
        editor.setLookAndFeel (editorLook.get());
        // Added hidden: an editor shows only while its field is being edited.
        addChildComponent (editor);
    };

    setUpEdit (editNameButton, nameEditor);
    // The name field gets setUpNameField with the pack-name limit, and the author and description
    // get a BWStorableTextFilter with their own limits.
    setUpNameField (nameEditor, palette[55], BWPresetManager::Pack::maxNameLength);
    setUpEditor (nameEditor, palette[55]);
    nameEditor.onReturnKey = [this] { commitName(); };
    nameEditor.onEscapeKey = [this] { cancelEdit (nameEditor); };
    // A focus loss commits only while the editor shows. Commits and cancelEdit hide the editor
    // first, so the focus loss they cause writes nothing a second time.
    nameEditor.onFocusLost = [this] {
        if (nameEditor.isVisible())
            commitName();
    };

    setUpEdit (editAuthorButton, authorEditor);
    setUpEditor (authorEditor, palette[55]);
    authorEditor.setInputFilter (new BWStorableTextFilter (BWPresetManager::Pack::maxAuthorLength), true);
    authorEditor.onReturnKey = [this] { commitAuthor(); };
    authorEditor.onEscapeKey = [this] { cancelEdit (authorEditor); };
    authorEditor.onFocusLost = [this] {
        if (authorEditor.isVisible())
            commitAuthor();
    };

    setUpEdit (editDescriptionButton, descriptionEditor);
    setUpEditor (descriptionEditor, palette[11]);
    // Wrapped over several lines, yet return commits rather than starting a new line.
    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (false);
    descriptionEditor.setInputFilter (new BWStorableTextFilter (BWPresetManager::Pack::maxDescriptionLength), true);
    descriptionEditor.onReturnKey = [this] { commitDescription(); };
    descriptionEditor.onEscapeKey = [this] { cancelEdit (descriptionEditor); };
    descriptionEditor.onFocusLost = [this] {
        if (descriptionEditor.isVisible())
            commitDescription();
    };

    // The library's image job writes the new pack's cover only while this record is known.
    presets.registerPendingPack (&newPackImage);

    // packImageChanged brings covers made by the library's image job. selectionChanged refills the
    // header, which first commits any open field.
    bind (presets.packImageChanged, [this] (std::int16_t index) { onPackImageChanged (index); });
    bind (presets.selectionChanged, [this] { refresh(); });
}

PackHeader::~PackHeader()
{
    // Unregistered first, so the image job no longer writes into newPackImage once teardown
    // starts.
    presets.unregisterPendingPack (&newPackImage);
    imageView.removeMouseListener (this);

    // The editors' callbacks are cleared, so a focus loss during teardown calls nothing.
    for (auto* editor : { &nameEditor, &authorEditor, &descriptionEditor })
    {
        editor->onReturnKey = nullptr;
        editor->onEscapeKey = nullptr;
        editor->onFocusLost = nullptr;
        editor->setLookAndFeel (nullptr);
    }
}

BWPresetManager::Pack* PackHeader::shownPack() const
{
    const int index = presets.packIndex;
    // A negative packIndex, as in the new-pack form, or one past the end gives null.
    return index >= 0 && index < (int) presets.packs.size() ? presets.packs[(size_t) index].get() : nullptr;
}

BWPresetManager::Pack* PackHeader::editedPack() const
{
    if (editBeganInNewPackForm)
        return nullptr;

    // The pack is looked up by name rather than kept as a pointer, so a pack removed while its
    // field was open gives null.
    for (const auto& pack : presets.packs)
        if (pack != nullptr && pack->name == editedPackName)
            return pack.get();

    return nullptr;
}

bool PackHeader::showsNewPackForm() const
{
    // Category 5 is the pack view; with no pack shown there it is the creation form.
    return presets.category == 5 && shownPack() == nullptr;
}

BWPresetManager::Pack* PackHeader::imageTarget()
{
    // Any negative packIndex targets the form's own record. A non-negative index past the end
    // gives null.
    return presets.packIndex < 0 ? &newPackImage : shownPack();
}

//==============================================================================
void PackHeader::paint (juce::Graphics& g)
{
    g.fillAll (palette[60]);
}

void PackHeader::resized()
{
    // Recomputed on every resize. labelHeight is kept for paintOverChildren, and the font is
    // reapplied to the text already in each editor.
    const auto l = BWPackHeaderLayout::compute (getWidth(), getHeight());
    labelHeight = l.labelHeight;
    background.setBounds (getLocalBounds());
    imageView.setBounds (l.image.toNearestInt());
    addImageButton.setBounds (l.addImage.toNearestInt());
    removeImageButton.setBounds (l.removeImage.toNearestInt());

    const std::array<BWDrawableButton*, 3> buttons { &editNameButton, &editAuthorButton, &editDescriptionButton };
    const std::array<juce::TextEditor*, 3> editors { &nameEditor, &authorEditor, &descriptionEditor };

    for (size_t k = 0; k < 3; ++k)
    {
        buttons[k]->setBounds (l.editButtons[k].toNearestInt());
        editors[k]->setBounds (l.editors[k].toNearestInt());
        editors[k]->applyFontToAllText (BWAssets::getSemiBoldFont (l.fontHeight));
    }
}

void PackHeader::paintOverChildren (juce::Graphics& g)
{
    if (! isVisible())
        return;

    const float H = (float) getHeight();
    const float L = (float) labelHeight;

    // Without a cover, a thin rounded outline 1% of the height outside the view marks where one
    // goes.
    if (! imageView.getImage().isValid())
    {
        auto outline = imageView.getBounds().toFloat().expanded (0.01f * H);
        outline.setSize (juce::jmax (0.0f, outline.getWidth()), juce::jmax (0.0f, outline.getHeight()));
        g.setColour (palette[53]);
        g.drawRoundedRectangle (outline, 0.025f * H, 0.005f * H);
    }

    g.setFont (BWAssets::getSemiBoldFont (0.9f * L));
    g.setColour (palette[52]);
    // Each label sits one label height above its editor, whether the editor shows or not.
    g.drawText ("Pack Name", nameEditor.getBounds().toFloat().translated (0.0f, -L), juce::Justification::centredLeft, true);
    g.drawText ("Author", authorEditor.getBounds().toFloat().translated (0.0f, -L), juce::Justification::centredLeft, true);
    const auto description = descriptionEditor.getBounds().toFloat();
    g.drawText ("Description", juce::Rectangle<float> (description.getX(), description.getY() - L, description.getWidth(), juce::jmax (0.0f, L)),
                juce::Justification::centredLeft, true);

    // A field not being edited shows its text, or what belongs there while it is empty.
    const auto drawField = [&] (const juce::TextEditor& editor, const char* placeholder) {
        const bool empty = editor.isEmpty();
        g.setColour (empty ? palette[48] : palette[32]);
        return empty ? juce::String (placeholder) : editor.getText();
    };

    // Only a hidden editor's text is drawn here; a shown editor draws its own. The text is nudged
    // down a tenth of L.
    if (! nameEditor.isVisible())
    {
        const auto text = drawField (nameEditor, "Enter new pack name to save it");
        g.drawText (text, nameEditor.getBounds().toFloat().translated (0.0f, 0.1f * L), juce::Justification::centredLeft, true);
    }

    if (! authorEditor.isVisible())
    {
        const auto text = drawField (authorEditor, "Your name");
        g.drawText (text, authorEditor.getBounds().toFloat().translated (0.0f, 0.1f * L), juce::Justification::centredLeft, true);
    }

    if (! descriptionEditor.isVisible())
    {
        const auto text = drawField (descriptionEditor, "Short description goes here");
        // The description wraps over at most six lines, shifted down 0.3 L, and is never shrunk to
        // fit (minimum scale 1).
        g.drawFittedText (text, descriptionEditor.getBounds().translated (0, juce::roundToInt (0.3f * L)),
                          juce::Justification::topLeft, 6, 1.0f);
    }
}

void PackHeader::mouseDown (const juce::MouseEvent& event)
{
    // A click on the cover picks another, even while the plus button is hidden.
    if (event.eventComponent == &imageView)
        addImageButton.triggerClick();
}

//==============================================================================
void PackHeader::refresh()
{
    // An open field belongs to the pack it was opened on, whatever the view shows next.
    commitOpenEdits();

    // Outside the pack view the header only commits, and its fields keep their old text until it
    // is filled again.
    if (presets.category != 5)
        return;

    if (auto* pack = shownPack())
    {
        nameEditor.setText (pack->name, true);
        authorEditor.setText (pack->author, true);
        descriptionEditor.setText (pack->description, true);
        imageView.setImage (pack->image);
        background.setImage (pack->image);
    }
    else
    {
        // The form starts empty apart from the author, which is prefilled with the user's full
        // name. Any cover chosen for an earlier form is dropped.
        nameEditor.setText ({}, true);
        authorEditor.setText (BWUserName::fullName(), true);
        descriptionEditor.setText ({}, true);
        imageView.setImage ({});
        background.setImage ({});
        newPackImage.imageName.clear();
        newPackImage.image = {};
    }

    repaint();
}

void PackHeader::onPackImageChanged (std::int16_t index)
{
    // The cover chosen in the form, made after the form created its pack: it goes to that pack.
    if (index < 0 && packAwaitingCover.isNotEmpty() && newPackImage.image.isValid())
    {
        // The name is taken and cleared in one step, so the hand-over happens at most once. The
        // cover moves only if that pack still has none, and index becomes the pack's position. For
        // example, a pack created at position 3 with its cover pending gets the cover, is saved,
        // and the call goes on as index 3.
        const auto name = std::exchange (packAwaitingCover, {});
        const auto found = std::find_if (presets.packs.begin(), presets.packs.end(),
                                         [&name] (const auto& p) { return p != nullptr && p->name == name; });

        if (found != presets.packs.end() && ! (*found)->image.isValid())
        {
            (*found)->imageName = newPackImage.imageName;
            (*found)->image = newPackImage.image;
            newPackImage.imageName.clear();
            newPackImage.image = {};
            presets.saveContent();
            index = (std::int16_t) std::distance (presets.packs.begin(), found);
        }
    }

    // Changes for any pack other than the shown one stop here. A negative index passes only when
    // packIndex holds the same value.
    if (index != presets.packIndex)
        return;

    // source is null when packIndex is past the end; then only the buttons and the repaint follow.
    const auto* source = index < 0 ? &newPackImage : shownPack();

    if (source != nullptr)
    {
        imageView.setImage (source->image);
        background.setImage (source->image);
    }

    updateImageButtons();
    repaint();
}

void PackHeader::updateImageButtons()
{
    const bool noImage = ! imageView.getImage().isValid();
    addImageButton.setVisible (noImage);
    removeImageButton.setVisible (! noImage);
}

void PackHeader::chooseImage()
{
    // The old dialog goes before a new one is made. A missing factory, or a factory that returns
    // null, leaves no dialog open.
    panel.fileChooser.reset();
    panel.fileChooser = panel.makeFilePicker ? panel.makeFilePicker() : nullptr;

    if (panel.fileChooser == nullptr)
        return;

    BWFileRequest request;
    request.title = "Load image for pack [" + nameEditor.getText() + "]..";
    request.initial = panel.imageFolder;
    request.patterns = "*.jpg;*.jpeg;*.gif;*.png";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The SafePointer covers a dialog that ends after the header is gone. The target is looked up
    // again when the file arrives, so a view change in between sends the cover to whatever shows
    // then.
    panel.fileChooser->launch (request, [safe = juce::Component::SafePointer<PackHeader> (this)] (const juce::Array<juce::File>& files) {
        if (safe == nullptr || files.isEmpty() || ! files.getFirst().existsAsFile())
            return;

        auto* target = safe->imageTarget();

        if (target == nullptr)
            return;

        // A cover chosen anew in the form is the form's, not the pack created before.
        if (target == &safe->newPackImage)
            safe->packAwaitingCover.clear();

        const auto file = files.getFirst();
        // The file goes to the library with the current packIndex and the target record. The image
        // view changes only in onPackImageChanged. The next dialog opens in the chosen file's
        // folder.
        safe->presets.setPackImage (safe->presets.packIndex, file, {}, target);
        safe->panel.imageFolder = file.getParentDirectory();
    });
}

void PackHeader::removeImage()
{
    // Removal passes an empty file to setPackImage on the same target.
    if (auto* target = imageTarget())
        presets.setPackImage (presets.packIndex, {}, {}, target);

    updateImageButtons();
}

void PackHeader::beginEdit (juce::TextEditor& editor)
{
    // The edit remembers the pack shown now, by name, or the form. Each commit of this field goes
    // there even if the view has moved on.
    const auto* pack = shownPack();
    editBeganInNewPackForm = pack == nullptr;
    editedPackName = pack != nullptr ? pack->name : juce::String();
    editor.setVisible (true);
    editor.toFront (false);

    // Focus is only asked for while the editor is actually on screen.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
    repaint();
}

void PackHeader::commitOpenEdits()
{
    // The flag holds only for these commits and is restored on return. A rename made here
    // therefore posts its row rebuild instead of running it inside the pack row's selection
    // callback.
    const juce::ScopedValueSetter<bool> deferring (rebuildRowsLater, true);

    if (nameEditor.isVisible())
        commitName();

    if (authorEditor.isVisible())
        commitAuthor();

    if (descriptionEditor.isVisible())
        commitDescription();
}

void PackHeader::commitName()
{
    // Hidden first, so the focus loss this causes does not commit a second time.
    nameEditor.setVisible (false);
    const auto typed = nameEditor.getText();
    const auto trimmed = typed.trim();

    if (! editBeganInNewPackForm)
    {
        auto* pack = editedPack();

        // The pack went while its name was edited.
        if (pack == nullptr)
        {
            repaint();
            return;
        }

        // An empty or unchanged name changes nothing. A name another pack already has raises the
        // packExists popup. Either way the old name is put back if that pack still shows.
        if (trimmed.isNotEmpty() && trimmed != pack->name)
        {
            const bool taken = std::any_of (presets.packs.begin(), presets.packs.end(),
                                            [&trimmed] (const auto& p) { return p != nullptr && p->name == trimmed; });

            if (! taken)
            {
                pack->name = trimmed;
                // editedPackName follows the rename, so a later author or description commit from
                // the same edit still finds the pack.
                editedPackName = trimmed;
                presets.saveContent();

                // Inside commitOpenEdits the rebuild is posted to the message queue behind a
                // SafePointer to the panel; otherwise the rows are rebuilt at once.
                if (rebuildRowsLater)
                    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<BWLibraryPanel> (&panel)] {
                        if (safe != nullptr)
                            safe->rebuildPackItems();
                    });
                else
                    panel.rebuildPackItems();

                repaint();
                return;
            }

            panel.manager.popupSignal.emit (BWPopupType::packExists, trimmed, {});
        }

        if (pack == shownPack())
            nameEditor.setText (pack->name, true);

        repaint();
        return;
    }

    // Only the form itself creates a pack: a commit that comes after the view left it does not.
    if (trimmed.isEmpty() || ! showsNewPackForm())
    {
        repaint();
        return;
    }

    // A new pack keeps the name as typed, with the author, description and cover so far.
    auto created = std::make_unique<BWPresetManager::Pack>();
    // The pack keeps the name untrimmed; the trimmed text serves only the emptiness check.
    created->name = typed;
    created->author = authorEditor.getText();
    created->description = descriptionEditor.getText();
    created->imageName = newPackImage.imageName;
    created->image = newPackImage.image;
    // With no cover yet its job may still be running, so packAwaitingCover keeps the name and
    // onPackImageChanged can hand the cover on.
    const bool coverPending = ! created->image.isValid();

    if (presets.addPack (std::move (created)))
    {
        // A cover whose job is still running arrives in the form's record afterwards.
        packAwaitingCover = coverPending ? typed : juce::String();
        panel.rebuildPackItems();
    }
    else
    {
        // A false from addPack raises the packExists popup and empties the name field, leaving the
        // form's other fields as they are.
        panel.manager.popupSignal.emit (BWPopupType::packExists, typed, {});
        nameEditor.setText ({}, true);
    }

    repaint();
}

void PackHeader::commitAuthor()
{
    authorEditor.setVisible (false);

    // In the form, or when the pack is gone, the text stays only in the editor. The form reads it
    // when its name commits and creates the pack.
    if (auto* pack = editedPack())
    {
        pack->author = authorEditor.getText();
        presets.saveContent();
    }

    repaint();
}

void PackHeader::commitDescription()
{
    descriptionEditor.setVisible (false);

    // Like the author: in the form the description waits in the editor until the pack is created.
    if (auto* pack = editedPack())
    {
        pack->description = descriptionEditor.getText();
        presets.saveContent();
    }

    repaint();
}

void PackHeader::cancelEdit (juce::TextEditor& editor)
{
    // Hidden first, so the focus loss that follows commits nothing.
    editor.setVisible (false);
    // The field goes back to the shown pack's value, or to the form's starting value: empty, or
    // the user's full name for the author.
    const auto* pack = shownPack();

    if (&editor == &nameEditor)
        editor.setText (pack != nullptr ? pack->name : juce::String(), true);
    else if (&editor == &authorEditor)
        editor.setText (pack != nullptr ? pack->author : BWUserName::fullName(), true);
    else
        editor.setText (pack != nullptr ? pack->description : juce::String(), true);

    repaint();
}
