/*
 * Builds and runs the save form. The constructor fills each of the three tag boxes with the genre
 * list and routes both the return key and SAVE into save(). save() turns the fields into a
 * "U"-prefixed name and a tag array for the preset manager, then closes the form.
 * fillFromCurrentPreset does the reverse, from the current preset. paint and resized both
 * recompute one layout from the current size, so the drawn parts and the child bounds agree.
 */
#include "ui/library/BWSavePresetPanel.h"

#include "model/BWConstants.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWFileNameFilter.h"
#include "ui/library/BWPresetList.h"

// Every part scales with the panel, inside a 15 % margin on each side. For 400 × 200: the inner
// area is 280 × 140 and ends at B = 170; the name is {60, 62, 280, 32}; the tags are 22 high at y
// 105, the outer two 89.6 wide at x 60 and 250.4, and the middle one is centred at x 155.2; save
// is {60, 138, 280, 32}.
BWSavePresetPanelLayout BWSavePresetPanelLayout::compute (int width, int height)
{
    BWSavePresetPanelLayout l;
    const float W = (float) width, H = (float) height;
    const float mx = 0.15f * W, my = 0.15f * H;
    const float iw = juce::jmax (0.0f, W - 2.0f * mx), ih = juce::jmax (0.0f, H - 2.0f * my);
    const float B = my + ih;

    l.name = { mx, 0.31f * H, iw, juce::jmin (juce::jmax (0.0f, B - 0.31f * H), 0.16f * H) };
    l.nameFontHeight = 0.5f * l.name.getHeight();

    const float bw = 0.32f * iw;
    const float y = 0.525f * H;
    // Tag height is the space from mid-height down to B, capped at 16 % of H, less 5 % of H, and
    // never below zero.
    const float th = juce::jmax (0.0f, juce::jmin (juce::jmax (0.0f, B - 0.5f * H), 0.16f * H) - 0.05f * H);
    // On a narrow panel the right box gets only what the left one leaves, so both stay inside the
    // margins. The middle box keeps width bw even when the gap between them is narrower.
    const float w0 = juce::jmin (iw, bw);
    const float w2 = juce::jmin (iw - w0, bw);
    l.tags[0] = { mx, y, w0, th };
    l.tags[2] = { mx + iw - w2, y, w2, th };
    const float gapLeft = mx + w0, gap = (mx + iw - w2) - gapLeft;
    l.tags[1] = { gapLeft + (gap - bw) * 0.5f, y, bw, th };

    const float saveH = juce::jmin (ih, 0.16f * H);
    l.save = { mx, B - saveH, iw, saveH };
    const float side = juce::jmax (0.0f, 0.16f * H);
    l.close = { 0.924f * W, 0.037f * H, side, side };

    l.fill = { 0.0f, 0.0f, W, juce::jmin (H, 0.9885f * H) };
    l.title = { 0.0f, 0.11f * H, W, juce::jmax (0.0f, 0.1f * H) };
    l.titleFontHeight = 0.085f * H;
    return l;
}

BWSavePresetPanel::BWSavePresetPanel (BWManager& m, BWPresetList* list)
    : manager (m),
      presets (m.presetManager),
      presetList (list)
{
    buttonLook.backgroundDownColour = palette[54];
    buttonLook.backgroundColour = palette[53];
    buttonLook.textDownColour = palette[32];
    buttonLook.textColour = palette[32];
    buttonLook.fontHeightPercent = 36;
    buttonLook.cornerPercent = 10;

    tagLook.drawOutline = true;
    tagLook.fixedPopupPosition = false;
    tagLook.arrow = BWAssets::getComboButtonIcon();

    setUpNameField (nameEditor, palette[55]);
    nameEditor.setJustification (juce::Justification::centred);
    nameEditor.setColour (juce::CaretComponent::caretColourId, palette[32]);
    nameEditor.onReturnKey = [this] { saveButton.triggerClick(); };
    addAndMakeVisible (nameEditor);

    for (auto& box : tagBoxes)
    {
        // Ids are genre index + 1, since a ComboBox treats id 0 as nothing selected.
        for (int i = 0; i < presetGenres.size(); ++i)
            box.addItem (presetGenres[i], i + 1);
        box.setLookAndFeel (&tagLook);
        box.setColour (juce::ComboBox::textColourId, palette[52]);
        box.setWantsKeyboardFocus (false);
        addAndMakeVisible (box);
    }

    saveButton.setLookAndFeel (&buttonLook);
    saveButton.onClick = [this] { save(); };
    addAndMakeVisible (saveButton);

    closeButton.setImages (BWAssets::getCloseIcon (false), nullptr, BWAssets::getCloseIcon (true));
    closeButton.imageInsetPercent = 30;
    addAndMakeVisible (closeButton);
}

BWSavePresetPanel::~BWSavePresetPanel()
{
    nameEditor.onReturnKey = nullptr;
    for (auto& box : tagBoxes)
        box.setLookAndFeel (nullptr);
    saveButton.setLookAndFeel (nullptr);
}

void BWSavePresetPanel::fillFromCurrentPreset()
{
    const auto& id = presets.currentPresetId;
    // The id's first character is a prefix letter and is dropped: "Fbass" gives "bass (edit)",
    // "Ubass" gives "bass", and an empty id gives an empty name.
    const auto name = id.isEmpty() ? juce::String() : juce::String (id.getCharPointer() + 1);
    nameEditor.setText (id.startsWith ("F") ? name + " (edit)" : name, false);

    for (size_t k = 0; k < tagBoxes.size(); ++k)
    {
        const int tag = presets.currentTags[k];
        // A stored tag t shows as id t + 1; a value of numGenres or more shows as no selection (id
        // 0).
        tagBoxes[k].setSelectedId (tag < BWPresetManager::numGenres ? tag + 1 : 0, juce::dontSendNotification);
    }
}

void BWSavePresetPanel::save()
{
    const auto name = nameEditor.getText().trim();

    if (name.isEmpty())
        return;

    // A box with nothing selected saves no genre.
    BWPresetManager::Tags tags {};
    for (size_t k = 0; k < tagBoxes.size(); ++k)
    {
        // Items were added in genre order, so the item index is the genre index; -1 (nothing
        // selected) and any out-of-range index store 0.
        const int index = tagBoxes[k].getSelectedItemIndex();
        tags[k] = (std::uint8_t) (index >= 0 && index < BWPresetManager::numGenres ? index : 0);
    }

    if (presets.savePreset ("U" + name, tags))
    {
        if (presetList != nullptr)
            presetList->refresh (true);
    }
    else
    {
        manager.popupSignal.emit (BWPopupType::presetSaveFailed, name, {});
    }

    // The form closes whether or not the save succeeded, through the close button's own action.
    closeButton.triggerClick();
}

void BWSavePresetPanel::paint (juce::Graphics& g)
{
    const auto l = BWSavePresetPanelLayout::compute (getWidth(), getHeight());
    g.setColour (palette[61]);
    g.fillRect (l.fill);
    g.setColour (palette[52]);
    g.setFont (BWAssets::getBoldFont (l.titleFontHeight));
    g.drawText ("Save New Preset", l.title, juce::Justification::centred, true);
}

void BWSavePresetPanel::resized()
{
    const auto l = BWSavePresetPanelLayout::compute (getWidth(), getHeight());
    nameEditor.setBounds (l.name.toNearestInt());
    nameEditor.applyFontToAllText (BWAssets::getExtraBoldFont (l.nameFontHeight));

    for (size_t k = 0; k < tagBoxes.size(); ++k)
        tagBoxes[k].setBounds (l.tags[k].toNearestInt());

    saveButton.setBounds (l.save.toNearestInt());
    closeButton.setBounds (l.close.toNearestInt());
}
