/*
 * Drives the overlay for choosing and saving robot-chord rhythms, and lays it out from a single
 * function that both resized and paint call. The panel mirrors two manager values through bind:
 * the sequencer's rhythmic preset index, which sets the lit factory button or the selected user
 * row, and the user preset list, which reloads the list box. A factory button click asks the
 * manager's list model to apply that preset. SAVE appends the current rhythm to the user presets
 * and writes them to disk. Only if that write succeeds does it select the new preset.
 */
#include "ui/panels/BWRhythmicPresetsPanel.h"

#include "plugin/BWManager.h"
#include "plugin/BWRhythmicPresetsModel.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWFileNameFilter.h"

namespace BWRhythmicPresetsLayout
{
PanelLayout computePanelLayout (int width, int height)
{
    // Negative sizes count as zero, and d is a margin of 2.5 % of the height. For an 800 × 400
    // panel: d = 10, cw = 780, ch = 380.
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    const auto d = 0.025f * H;
    const auto cw = juce::jmax (0.0f, W - 2.0f * d), ch = juce::jmax (0.0f, H - 2.0f * d);

    PanelLayout l;
    // The grid takes the left half of the content less 0.2 %: 0.498 × 780 ≈ 388.4 px wide,
    // starting at (10, 10).
    l.gridArea = { d, d, juce::jmax (0.0f, 0.5f * cw - 0.002f * cw), ch };
    l.gridGap = 0.005f * cw;

    // With 800 × 400: x ≈ 391.6, rw = 10 + 780 − 391.6 ≈ 398.4, hw ≈ 199.2.
    const auto x = 0.5f * cw + 0.002f * cw;
    const auto rw = juce::jmax (0.0f, d + cw - x), hw = 0.5f * rw;
    // The editor sits in the left half of the right part. With 800 × 400 that is x ≈ 430.4, y ≈
    // 163.9, width ≈ 127.5, height ≈ 41.8, all rounded to whole pixels.
    l.nameEditor = juce::Rectangle<float> (x + 0.195f * hw, d + 0.405f * ch, 0.64f * hw, 0.11f * ch).toNearestInt();
    // The save button has the editor's x and size, moved down to d + 0.56 ch (223 px for a 400 px
    // height).
    l.saveButton = l.nameEditor.withY (juce::roundToInt (d + 0.56f * ch));
    // The list fills the right half of the right part at full content height: x ≈ 590.8, width ≈
    // 199.2 for 800 × 400.
    l.list = juce::Rectangle<float> (x + 0.5f * rw, d, 0.5f * rw, ch).toNearestInt();
    // A tenth of the list height, at least 1 px. A 380 px list gives 38 px rows.
    l.rowHeight = juce::jmax (1, (int) (0.1f * (float) l.list.getHeight()));

    // With 800 × 400 the box starts at x ≈ 401.7 and is ≈ 388.3 px wide.
    const auto boxWidth = juce::jmax (0.0f, d + 0.485f * cw);
    l.box = { 0.515f * cw, d, boxWidth, ch };
    l.saveTitle = juce::Rectangle<float> (0.515f * cw, d + 0.27f * ch, 0.5f * boxWidth, 0.12f * ch).toNearestInt();
    return l;
}

juce::Point<int> presetCell (int index)
{
    // Three buttons per row: index 7 → column 2, row 3, and index 17 → column 3, row 6.
    return { index % 3 + 1, index / 3 + 1 }; // (column, row)
}
} // namespace BWRhythmicPresetsLayout

//==============================================================================
void BWRhythmicPresetsPanel::PanelLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                             const juce::Colour&, bool, bool shouldDrawButtonAsDown)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The shape is inset by 5 % of the height on every side, with corners of 12 % of the height.
    // It is filled in palette 25 while pressed and palette 43 otherwise. The outline is stroked 3
    // % of the height thick with a left-to-right gradient.
    const auto e = 0.05f * h;
    const juce::Rectangle<float> area (e, e, juce::jmax (0.0f, w - 2.0f * e), juce::jmax (0.0f, h - 2.0f * e));
    g.setColour (shouldDrawButtonAsDown ? palette[25] : palette[43]);
    g.fillRoundedRectangle (area, 0.12f * h);
    g.setGradientFill (juce::ColourGradient (palette[46], 0.0f, 0.0f, palette[45], w, 0.0f, false));
    g.drawRoundedRectangle (area, 0.12f * h, 0.03f * h);
}

void BWRhythmicPresetsPanel::PanelLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto h = (float) button.getHeight();
    if (button.getWidth() <= 0 || h <= 0.0f)
        return;

    g.setColour (palette[32]);
    // One line at 40 % of the button height, fitted without horizontal squeezing.
    g.setFont (BWAssets::getBoldFont (0.4f * h));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

void BWRhythmicPresetsPanel::PanelLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                                 juce::TextEditor&)
{
    g.setColour (palette[11]);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 0.12f * (float) height);
}

//==============================================================================
BWRhythmicPresetsPanel::BWRhythmicPresetsPanel (BWManager& m)
    : manager (m),
      nameEditor (std::make_unique<juce::TextEditor>()),
      saveButton (std::make_unique<juce::TextButton> ("SAVE")),
      presetList (std::make_unique<juce::ListBox>())
{
    // Names come from builtInRhythmicPresets by position, so that table must hold at least as many
    // entries as there are buttons. The mouse listener routes double clicks on the buttons to
    // mouseDoubleClick.
    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        auto& button = presetButtons[i];
        button.setLookAndFeel (&gridLook);
        button.setButtonText (builtInRhythmicPresets[i].name);
        button.addListener (this);
        button.addMouseListener (this, false);
        addAndMakeVisible (button);
    }

    nameEditor->setLookAndFeel (&panelLook);
    nameEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::CaretComponent::caretColourId, palette[32]);
    // Names are stored as typed, but for the few characters the presets file cannot hold.
    nameEditor->setInputFilter (new BWStorableTextFilter (0), true);

    saveButton->setLookAndFeel (&panelLook);
    saveButton->addListener (this);

    presetList->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    presetList->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, palette[0]);
    // The list shows the manager's model; the panel only points at it.
    presetList->setModel (manager.rhythmicPresetsManager.listModel.get());
    presetList->repaint();
    presetList->updateContent();

    addAndMakeVisible (*nameEditor);
    addAndMakeVisible (*saveButton);
    addAndMakeVisible (*presetList);

    showSelectedPreset (manager.sequencer.rhythmicPreset.get());
    bind();
}

BWRhythmicPresetsPanel::~BWRhythmicPresetsPanel()
{
    // The owned children go first. Then the factory buttons drop this panel as mouse listener and
    // lose their look before the panel's members are destroyed.
    presetList.reset();
    saveButton.reset();
    nameEditor.reset();
    for (auto& button : presetButtons)
    {
        button.removeMouseListener (this);
        button.setLookAndFeel (nullptr);
    }
}

void BWRhythmicPresetsPanel::bind()
{
    BWListener::bind (manager.sequencer.rhythmicPreset, [this] (int index) { showSelectedPreset (index); },
                      TriggerNotification::yes);
    BWListener::bind (
        manager.rhythmicPresetsManager.userPresets,
        [this] (const BWPresetsManager::UserPresets&)
        {
            // Rows can shift when presets are added or deleted, so the selection is worked out
            // again after the reload.
            presetList->updateContent();
            showSelectedPreset (manager.sequencer.rhythmicPreset.get());
        },
        TriggerNotification::yes);
}

void BWRhythmicPresetsPanel::showSelectedPreset (int index)
{
    // Only the button whose position equals index is lit, so an index of 18 or more lights none.
    // dontSendNotification keeps buttonClicked from running.
    for (size_t k = 0; k < presetButtons.size(); ++k)
        presetButtons[k].setToggleState ((int) k == index, juce::dontSendNotification);

    presetList->deselectAllRows();
    // User rows follow the built-in presets: with 18 built-in presets, index 20 selects row 2, but
    // only if the model has at least 3 rows.
    const auto row = index - numBuiltInRhythmicPresets;
    auto* model = presetList->getModel();
    if (index >= numBuiltInRhythmicPresets && model != nullptr
        && juce::isPositiveAndBelow (row, model->getNumRows()))
        presetList->selectRow (row);
}

//==============================================================================
void BWRhythmicPresetsPanel::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
    {
        saveNewPreset();
        return;
    }

    // A factory click applies that preset by position, and does nothing while the manager has no
    // list model.
    auto* model = manager.rhythmicPresetsManager.listModel.get();
    for (size_t i = 0; i < presetButtons.size(); ++i)
        if (button == &presetButtons[i] && model != nullptr)
            model->applyPreset ((int) i);
}

void BWRhythmicPresetsPanel::saveNewPreset()
{
    const auto name = nameEditor->getText();
    // An empty name saves nothing and leaves everything unchanged.
    if (name.isEmpty())
        return;

    BWRhythmicPreset preset;
    preset.name = name; // as typed: blanks and repeated names are the user's choice
    // The step count is narrowed to 8 bits.
    preset.stepsCount = (std::uint8_t) manager.sequencer.steps.get();
    preset.steps = collectRhythmicOnsets (manager.sequencer.robotChordsState.get(),
                                          manager.sequencer.humanChordsState.get());

    auto& store = manager.rhythmicPresetsManager;
    // The untouched copy is what gets restored if writing fails.
    auto stored = store.copyUserPresets();
    auto presets = stored;
    presets.push_back (std::move (preset));
    // The new preset's global index: with 18 built-in and 3 earlier user presets, presets holds 4
    // and newIndex is 21.
    const auto newIndex = numBuiltInRhythmicPresets + (int) presets.size() - 1;
    store.storeUserPresets (std::move (presets));

    // Not written (a read-only folder, a full disk): the preset would be gone at the next
    // start, so the list goes back to what the file holds and the musician is told; the name
    // stays typed for another try.
    if (! store.save())
    {
        store.storeUserPresets (std::move (stored));
        manager.popupSignal.emit (BWPopupType::presetSaveFailed, name, {});
        return;
    }

    // Written only when it differs, so an unchanged index sends no notification.
    if (manager.sequencer.rhythmicPreset.get() != newIndex)
        manager.sequencer.rhythmicPreset.set (newIndex, BWWriteFlags::notify);

    // The editor is cleared only after a successful save.
    nameEditor->setText ({}, true);
}

void BWRhythmicPresetsPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    for (auto& button : presetButtons)
    {
        // A double click on an enabled factory button closes the overlay; a disabled one is
        // ignored.
        if (e.eventComponent == &button && button.isEnabled())
        {
            // The clicks before have applied the preset already.
            if (manager.rhythmicPresetsVisible.get())
                manager.rhythmicPresetsVisible.set (false, BWWriteFlags::notify);
            return;
        }
    }
}

void BWRhythmicPresetsPanel::resized()
{
    const auto l = BWRhythmicPresetsLayout::computePanelLayout (getWidth(), getHeight());

    // The 18 buttons are placed in the grid area using presetCell for each button's column and
    // row.
    layoutPresetButtonGrid (presetButtons, l.gridArea.toNearestInt(), l.gridGap, BWRhythmicPresetsLayout::presetCell);

    nameEditor->setBounds (l.nameEditor);
    const auto editorHeight = (float) l.nameEditor.getHeight();
    // The font is half the editor's height, and the top indent is a fifth of it.
    nameEditor->applyFontToAllText (BWAssets::getBoldFont (editorHeight * 50.0f / 100.0f));
    nameEditor->setIndents (4, (int) (editorHeight * 20.0f / 100.0f));

    saveButton->setBounds (l.saveButton);
    presetList->setBounds (l.list);
    presetList->setRowHeight (l.rowHeight);
    // Refreshed after the row height changes so visible rows are rebuilt at the new size.
    presetList->updateContent();
}

void BWRhythmicPresetsPanel::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    g.setColour (palette[11]);
    // The corner radius is 0.758 % of the width: about 6 px for an 800 px panel.
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.00758f * W);

    const auto l = BWRhythmicPresetsLayout::computePanelLayout (getWidth(), getHeight());
    g.setColour (palette[43]);
    g.fillRoundedRectangle (l.box, 0.02f * l.box.getHeight());

    g.setColour (palette[33]);
    // The title text is 4.5 % of the box height: 17.1 px for a 380 px box.
    g.setFont (BWAssets::getBoldFont (0.045f * l.box.getHeight()));
    g.drawFittedText ("SAVE NEW PRESET..", l.saveTitle, juce::Justification::centred, 1);
}

void BWRhythmicPresetsPanel::paintOverChildren (juce::Graphics& g)
{
    // A disabled panel is veiled over its children with palette 11 at alpha 0xcc; an enabled one
    // draws nothing here.
    if (isEnabled())
        return;

    g.setColour (palette[11].withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.05f * (float) getHeight());
}
