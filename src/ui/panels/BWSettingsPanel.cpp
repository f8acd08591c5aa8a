/*
 * Lays out and drives the settings overlay. computeSettingsPanelLayout turns the panel's size into
 * a rectangle for each child, and resized applies those rectangles and refreshes both lists. The
 * two list models build their row components from the MIDI manager's state, reusing a row the list
 * box hands back when it has the right type. Every row control reports to the panel, which reads
 * the row from the trailing digits of the control's component ID, writes the change to the manager
 * and notifies its listeners. The manager's callbacks then refresh the lists, the input channel
 * and the voice selectors.
 */
#include "ui/panels/BWSettingsPanel.h"

#include "engine/BWMidiLearnEdits.h"
#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWPalette.h"

#include <array>

//==============================================================================
namespace
{
// Each edge of a flex item truncated to whole pixels, as JUCE's flex box places components.
juce::Rectangle<int> truncatedEdges (juce::Rectangle<float> r)
{
    // Casting each edge, rather than the size, lets neighbouring items share a pixel edge. For
    // example, an item from x 10.7 to 30.2 becomes 10..30, and a next item that starts at 30.2
    // also starts at 30. The layout never passes negative sizes, so truncating toward zero is the
    // same as taking the floor.
    return juce::Rectangle<int>::leftTopRightBottom ((int) r.getX(), (int) r.getY(), (int) r.getRight(),
                                                     (int) r.getBottom());
}

// A fixed-height item with no width. The column stretches its items, so it spans the full width.
// Gaps hold no component and are never read back.
juce::FlexItem gapItem (float height) { return juce::FlexItem().withHeight (height); }

// Shaped like a gap, but its bounds are read back for a child: the title and the channel label
// span the full width.
juce::FlexItem spanItem (float height) { return juce::FlexItem().withHeight (height); }

juce::FlexItem centredItem (float width, float height)
{
    // Centring overrides the column's stretch, so the given width is kept. With W = 500, an 80%
    // item is 400 wide and starts at x 50.
    return juce::FlexItem().withWidth (width).withHeight (height).withAlignSelf (juce::FlexItem::AlignSelf::center);
}

const juce::Drawable* outputIcon (int row)
{
    // Rows 0 to 3 have an icon and any other row gets nullptr.
    switch (row)
    {
        case 0: return BWAssets::getRobotIcon (true);
        case 1: return BWAssets::getHumanIcon (true);
        case 2: return BWAssets::getKeyboardIcon();
        case 3: return BWAssets::getPadsSettingsIcon();
        default: return nullptr;
    }
}
// Takes over the component a list box hands back for a row: the row item when it is one; any
// other component is deleted, never leaked.
template <typename Item>
std::unique_ptr<Item> adoptRowItem (juce::Component* existing)
{
    // Ownership is taken at once, so a component of another type is deleted when `given` leaves
    // scope.
    std::unique_ptr<juce::Component> given (existing);

    if (auto* item = dynamic_cast<Item*> (given.get()))
    {
        // The pointer is released before being handed on, so the object has a single owner;
        // otherwise both pointers would delete it.
        given.release();
        return std::unique_ptr<Item> (item);
    }

    // Also reached when the list box had no component for the row.
    return {};
}
} // namespace

BWSettingsPanelLayout computeSettingsPanelLayout (int w, int h)
{
    // A negative size is clamped to zero, so every percentage below is at least zero.
    const auto W = (float) juce::jmax (0, w);
    const auto H = (float) juce::jmax (0, h);
    const auto pw = [W] (float percent) { return W * percent / 100.0f; };
    const auto ph = [H] (float percent) { return H * percent / 100.0f; };

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignItems = juce::FlexBox::AlignItems::stretch;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // Each child is at an odd index because a gap item comes before it. Adding or removing an item
    // in the list below shifts these numbers.
    enum Item { title = 1, channelLabel = 3, channelCombo = 5, outputsLabel = 7, outputsList = 9, mappingsLabel = 11,
                mappingsList = 13, voices = 15, keyboardMode = 17, velocityMode = 19 };

    // The fixed heights add up to 55% of H: 12.5% of gaps and 42.5% of children. The mappings list
    // has a basis of 0 and flex 1, so it takes the remaining 45%. With H = 800, that is 360 px,
    // which holds nine 40 px mapping rows.
    column.items = {
        gapItem (ph (2.0f)),        spanItem (ph (2.5f)),
        gapItem (ph (1.0f)),        spanItem (ph (2.0f)),
        gapItem (ph (0.5f)),        centredItem (pw (80.0f), ph (5.0f)),
        gapItem (ph (1.0f)),        centredItem (pw (94.0f), ph (2.0f)),
        gapItem (ph (0.5f)),        centredItem (pw (94.0f), ph (14.0f)),
        gapItem (ph (2.0f)),        centredItem (pw (94.0f), ph (2.0f)),
        gapItem (ph (0.5f)),        centredItem (pw (94.0f), 0.0f).withFlex (1.0f),
        gapItem (ph (1.0f)),        centredItem (pw (94.0f), ph (5.0f)),
        gapItem (ph (1.0f)),        centredItem (pw (94.0f), ph (5.0f)),
        gapItem (ph (1.0f)),        centredItem (pw (94.0f), ph (5.0f)),
        gapItem (ph (2.0f)),
    };

    column.performLayout (juce::Rectangle<float> (0.0f, 0.0f, W, H));
    // Reads the bounds the flex box wrote during performLayout. It is only valid after that call.
    const auto at = [&column] (int item) { return truncatedEdges (column.items.getReference (item).currentBounds); };

    BWSettingsPanelLayout l;
    l.title = at (title);
    l.channelLabel = at (channelLabel);
    l.channelCombo = at (channelCombo);
    l.outputsLabel = at (outputsLabel);
    l.outputsList = at (outputsList);
    l.mappingsLabel = at (mappingsLabel);
    l.mappingsList = at (mappingsList);
    l.voices = at (voices);
    l.keyboardMode = at (keyboardMode);
    l.velocityMode = at (velocityMode);

    // The close button is a square as tall as the title. Its left edge is two sides in from the
    // title's right end, and it grows by a quarter side all round. With H = 800 and W = 600, the
    // title is 20 px high at y 16, so the button is 20 px at x 560, then 30 px at x 555, y 11.
    const auto s = l.title.getHeight();
    l.close = juce::Rectangle<int> (l.title.getRight() - s - s, l.title.getY(), s, s).expanded (s / 4);

    // A quarter of the list's height, so four rows fill the list up to truncation. With H = 800,
    // the list is 112 px and each row is 28 px. The minimum of 1 keeps a usable row height when
    // the panel has no size.
    l.outputsRowHeight = juce::jmax (1, l.outputsList.getHeight() / 4);
    // Unlike the outputs rows, this does not depend on the list's height: it is 5% of the panel,
    // so the list scrolls when its share of the height is short.
    l.mappingsRowHeight = juce::jmax (1, (int) ph (5.0f));

    // Reset and Clear stand at the right end of the "MIDI Mappings" line, twice its height.
    const auto label = l.mappingsLabel.toFloat();
    // The target is the label's line centred on itself. A label at y 300 that is 16 high gives a
    // target at y 292 that is 32 high.
    const auto target = label.withY (label.getY() - label.getHeight() / 2.0f).withHeight (2.0f * label.getHeight());

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    // Packed at the right end of the target, which is also the right end of the label (3% in from
    // the panel's edge). Items 0 and 2 are the buttons and item 1 is the gap between them. With W
    // = 600, they are 96, 18 and 96 px wide.
    row.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    row.alignItems = juce::FlexBox::AlignItems::stretch;
    row.items = { juce::FlexItem().withWidth (pw (16.0f)).withHeight (target.getHeight()),
                  juce::FlexItem().withWidth (pw (3.0f)).withHeight (target.getHeight()),
                  juce::FlexItem().withWidth (pw (16.0f)).withHeight (target.getHeight()) };
    row.performLayout (target);
    l.reset = truncatedEdges (row.items.getReference (0).currentBounds);
    l.clear = truncatedEdges (row.items.getReference (2).currentBounds);
    return l;
}

int trailingRowNumber (const juce::String& componentId)
{
    int start = componentId.length();

    // Walks back over the digits at the end. "CC12" stops at index 2 and gives "12". "SWITCH"
    // stops at its end and gives an empty string, which returns -1.
    while (start > 0 && juce::CharacterFunctions::isDigit (componentId[start - 1]))
        --start;

    const auto digits = componentId.substring (start);

    // More digits than any row index has would only overflow.
    if (digits.isEmpty() || digits.length() > 4)
        return -1;

    return digits.getIntValue();
}

juce::String learnNoteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // C++ `%` keeps the sign of the left operand, so adding 12 and taking `%` again keeps the
    // index in 0..11. The octave is note / 12 - 1: note 0 gives "C-1", note 60 gives "C4" and note
    // 127 gives "G9".
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);
}

//==============================================================================
BWSettingsPanel::MidiOutputsListItem::MidiOutputsListItem()
{
    // The row takes no clicks itself, but its combo still does, so a click beside the combo goes
    // to the list box beneath it.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (deviceCombo);
}

void BWSettingsPanel::MidiOutputsListItem::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto inset = 0.15f * h;
    const auto x = 4.0f * h;
    // The combo starts 4 row heights from the left, clear of the icon the model paints, and is
    // inset by 15% of the height. For a 28 px row, it starts at x 116.2 and y 4.2 and is 19.6
    // high. Widths and heights are clamped at zero so a narrow row gets no negative size.
    const auto area = juce::Rectangle<float> (x + inset, inset, juce::jmax (0.0f, w - x - 2.0f * inset),
                                              juce::jmax (0.0f, h - 2.0f * inset));
    deviceCombo.setBounds (area.toNearestInt());
}

BWSettingsPanel::MidiOutputsListModel::MidiOutputsListModel (BWSettingsPanel& p, BWMidiManager& m)
    : panel (p), midiManager (m)
{
}

int BWSettingsPanel::MidiOutputsListModel::getNumRows()
{
    return BWMidiManager::numOutputs;
}

void BWSettingsPanel::MidiOutputsListModel::paintListBoxItem (int row, juce::Graphics& g, int, int height, bool)
{
    const auto h = (float) height;
    // The icon is a square as high as the row, starting half a row height from the left and shrunk
    // by 15% on each side. The list box paints it under the row component, which draws nothing
    // there.
    drawDrawableWithin (g, outputIcon (row), juce::Rectangle<float> (0.5f * h, 0.0f, h, h).reduced (0.15f * h));
}

juce::Component* BWSettingsPanel::MidiOutputsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box hands over what it had for this row: this model owns it from here on.
    auto item = adoptRowItem<MidiOutputsListItem> (existing);

    // When the row is out of range, the adopted item is deleted as `item` goes out of scope.
    if (row < 0 || row >= BWMidiManager::numOutputs)
        return nullptr;

    // The look and the listener are set only when an item is created. A reused item keeps both.
    if (item == nullptr)
    {
        item = std::make_unique<MidiOutputsListItem>();
        item->deviceCombo.setLookAndFeel (&panel.mappingComboLAF);
        item->deviceCombo.addListener (&panel);
    }

    auto& combo = item->deviceCombo;
    // The ID lets comboBoxChanged send this combo's choice to chooseOutput for this row. It is
    // reset on each refresh because a reused item may have served another row.
    combo.setComponentID ("OD" + juce::String (row));
    // The items are rebuilt on every refresh so the combo follows the current device list. "-" has
    // ID 1 and device i has ID i + 2, so device i sits at item index i + 1. chooseOutput undoes
    // that offset.
    combo.clear (juce::dontSendNotification);
    combo.addItem ("-", 1);

    const auto open = midiManager.getOutputDeviceInfo (row);
    juce::Array<juce::MidiDeviceInfo> devices;
    {
        // The lock is held only long enough to copy the device list, and the loop then works on
        // the copy.
        const juce::ScopedLock sl (midiManager.outputLock);
        devices = midiManager.outputDevices;
    }

    // Stays at 0 ("-") when the slot has nothing open or its device is no longer listed.
    int selected = 0;

    for (int i = 0; i < devices.size(); ++i)
    {
        const auto& device = devices.getReference (i);
        // JUCE refuses an empty item text, which would shift every later device's index.
        combo.addItem (device.name.isNotEmpty() ? device.name : device.identifier, i + 2);

        // An empty open identifier would otherwise match a device whose identifier is also empty.
        if (open.identifier.isNotEmpty() && device.identifier == open.identifier)
            selected = i + 1;
    }

    // Without a notification, refreshing the row does not call comboBoxChanged and open the device
    // again.
    combo.setSelectedItemIndex (selected, juce::dontSendNotification);
    // The list box owns the row from here and hands it back on the next refresh.
    return item.release();
}

//==============================================================================
BWSettingsPanel::MidiMappingsListItem::MidiMappingsListItem()
{
    setInterceptsMouseClicks (false, true);

    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setColour (juce::Label::textColourId, palette[32]);
    addAndMakeVisible (nameLabel);

    // The row is the switch's look, so drawing the switch goes through the row's drawToggleButton.
    kindSwitch.setLookAndFeel (this);
    addAndMakeVisible (kindSwitch);

    addAndMakeVisible (numberCombo);
}

BWSettingsPanel::MidiMappingsListItem::~MidiMappingsListItem()
{
    // The row is itself the switch's look and is being torn down. The switch is destroyed only
    // after this body, so it must stop referring to the look first.
    kindSwitch.setLookAndFeel (nullptr);
}

void BWSettingsPanel::MidiMappingsListItem::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    // The content is inset by 3% of the width and 25% of the height on each side, so it is half
    // the row's height. For a 40 px row, ch is 20: the switch is 120 px wide, the combo 70 px,
    // each margin 16 px, and the name takes what is left.
    const auto content = bounds.reduced (bounds.getWidth() * 3.0f / 100.0f, bounds.getHeight() * 25.0f / 100.0f);
    const auto ch = content.getHeight();

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::stretch;

    // A hidden switch keeps its place (the flex box places it all the same), so every row's
    // combo stands in one column.
    box.items = { juce::FlexItem (nameLabel).withFlex (1.0f, 1.0f),
                  juce::FlexItem (kindSwitch).withWidth (6.0f * ch).withMargin ({ 0.0f, 0.0f, 0.0f, 0.8f * ch }),
                  juce::FlexItem (numberCombo).withWidth (3.5f * ch).withMargin ({ 0.0f, 0.0f, 0.0f, 0.8f * ch }) };
    box.performLayout (content);

    // The name's font height is 85% of the content height, which is 17 px when ch is 20.
    nameLabel.setFont (BWAssets::getBoldFont (ch * 85.0f / 100.0f));
}

void BWSettingsPanel::MidiMappingsListItem::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const bool isKey = button.getToggleState();
    const auto geometry = computeMappingSwitchGeometry (button.getWidth(), button.getHeight(), isKey);

    g.setColour (palette[29]);
    g.fillRoundedRectangle (geometry.track, geometry.track.getHeight() / 2.0f);
    g.setColour (palette[25]);
    g.fillEllipse (geometry.knob);

    g.setFont (BWAssets::getBoldFont (geometry.textHeight));
    // The active side's text takes one colour and the other side the other. The colours swap with
    // the switch's state.
    g.setColour (isKey ? palette[32] : palette[33]);
    g.drawFittedText ("KEY", geometry.keyText, juce::Justification::centredRight, 1, 1.0f);
    g.setColour (isKey ? palette[33] : palette[32]);
    g.drawFittedText ("CC", geometry.ccText, juce::Justification::centredLeft, 1, 1.0f);
}

BWSettingsPanel::MidiMappingsListModel::MidiMappingsListModel (BWSettingsPanel& p)
    : panel (p)
{
    // Both lists have 129 entries: "-" at index 0 and number n at index n + 1.
    // refreshComponentForRow and chooseMappingNumber depend on this offset.
    ccItems.add ("-");
    keyItems.add ("-");

    for (int n = 0; n < 128; ++n)
    {
        ccItems.add ("CC" + juce::String (n));
        keyItems.add (learnNoteName (n));
    }
}

int BWSettingsPanel::MidiMappingsListModel::getNumRows()
{
    return BWMidiManager::numTargets;
}

// Draws nothing: each row's component covers the row completely.
void BWSettingsPanel::MidiMappingsListModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

juce::Component* BWSettingsPanel::MidiMappingsListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto item = adoptRowItem<MidiMappingsListItem> (existing);

    if (row < 0 || row >= BWMidiManager::numTargets)
        return nullptr;

    if (item == nullptr)
    {
        // A new item starts on the CC list with "-" selected, and listKind records that list. The
        // code below compares against listKind to decide whether to swap lists.
        item = std::make_unique<MidiMappingsListItem>();
        item->numberCombo.addItemList (ccItems, 1);
        item->numberCombo.setLookAndFeel (&panel.mappingComboLAF);
        item->numberCombo.setSelectedId (1, juce::dontSendNotification);
        item->listKind = BWMidiManager::kindController;
        item->kindSwitch.addListener (&panel);
        item->numberCombo.addListener (&panel);
    }

    const auto m = panel.midiManager.getMapping (row);
    const auto& target = BWMidiManager::targets[(size_t) row];
    // A kind the list does not know shows as a controller row.
    const auto kind = m.kind == BWMidiManager::kindNote ? BWMidiManager::kindNote : BWMidiManager::kindController;

    // Only targets that may learn a note show the switch. A hidden switch still takes its place in
    // the row.
    item->kindSwitch.setVisible (target.noteAllowed == 1);

    // The items are swapped only when the kind changes, so an ordinary refresh keeps the combo's
    // list as it is.
    if (kind != item->listKind)
    {
        item->numberCombo.clear (juce::dontSendNotification);
        item->numberCombo.addItemList (kind == BWMidiManager::kindController ? ccItems : keyItems, 1);
        item->listKind = kind;
    }

    item->nameLabel.setText (target.name, juce::dontSendNotification);
    item->kindSwitch.setToggleState (kind == BWMidiManager::kindNote, juce::dontSendNotification);

    // An enabled row without a number (a restored state may hold one) selects nothing.
    const int index = m.enabled == 1 ? (int) m.number + 1 : 0;

    // An enabled CC 7 gives index 8, which is "CC7". A disabled row gives 0, which is "-". An
    // index past the 129 items falls to ID 0, which clears the selection.
    if (index < item->numberCombo.getNumItems())
        item->numberCombo.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        item->numberCombo.setSelectedId (0, juce::dontSendNotification);

    // The combo's ID carries the kind, so comboBoxChanged knows which kind the chosen number
    // belongs to.
    item->kindSwitch.setComponentID ("SWITCH" + juce::String (row));
    item->numberCombo.setComponentID ((kind == BWMidiManager::kindController ? "CC" : "KEY") + juce::String (row));
    return item.release();
}

//==============================================================================
BWSettingsPanel::BWSettingsPanel (BWManager& m)
    : manager (m),
      midiManager (m.midiManager),
      closeButton (BWAssets::getCloseIcon (true), BWAssets::getCloseIcon (false), false)
{
    comboLAF.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    comboLAF.setFlat (true);
    buttonLAF.textHeight42 = true;

    const auto makeLabel = [this] (const juce::String& text, juce::Colour colour, juce::Justification justification)
    {
        // The label has no border, so its text fills its bounds. resized sets the font to the
        // bounds' height.
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setColour (juce::Label::textColourId, colour);
        label->setJustificationType (justification);
        label->setBorderSize ({});
        addAndMakeVisible (*label);
        return label;
    };

    titleLabel = makeLabel ("SETTINGS", palette[32], juce::Justification::centred);
    channelLabel = makeLabel ("MIDI CC Channel", palette[33], juce::Justification::centred);

    channelCombo = std::make_unique<juce::ComboBox>();
    channelCombo->setLookAndFeel (&comboLAF);
    channelCombo->addListener (this);
    // "OMNI" has ID 1 and channel n has ID n + 1, so an item's index equals its channel, with OMNI
    // as 0.
    channelCombo->addItem ("OMNI", 1);
    for (int channel = 1; channel <= 16; ++channel)
        channelCombo->addItem (juce::String (channel), channel + 1);
    // The listener is already attached, but nothing is sent while the choice is set during
    // construction.
    selectInputChannel (juce::dontSendNotification);
    addAndMakeVisible (*channelCombo);

    // A model is made before its list box because the list box takes the model's pointer, not
    // ownership. The panel keeps both alive.
    outputsModel = std::make_unique<MidiOutputsListModel> (*this, midiManager);

    outputsList = std::make_unique<juce::ListBox> ("midiOutputs", outputsModel.get());
    outputsList->setColour (juce::ListBox::backgroundColourId, palette[42]);
    outputsList->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, palette[25]);

    outputsLabel = makeLabel ("External MIDI Outputs", palette[33], juce::Justification::centredLeft);
    addAndMakeVisible (*outputsList);

    mappingsLabel = makeLabel ("MIDI Mappings", palette[33], juce::Justification::centredLeft);

    resetButton = std::make_unique<juce::TextButton> ("Reset");
    resetButton->setLookAndFeel (&buttonLAF);
    resetButton->onClick = [this] { resetMappings(); };
    addAndMakeVisible (*resetButton);

    mappingsModel = std::make_unique<MidiMappingsListModel> (*this);

    mappingsList = std::make_unique<juce::ListBox> ("midiMappings", mappingsModel.get());
    mappingsList->setColour (juce::ListBox::backgroundColourId, palette[42]);
    mappingsList->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, palette[2].brighter (0.05f));
    addAndMakeVisible (*mappingsList);

    voicingDistribution = std::make_unique<VoicingDistributionComponent>();
    // A change passes from the selector to this component's callback and then to the manager.
    voicingDistribution->onVoiceChannelChange = [this] (int voice, int channel)
    {
        midiManager.setVoiceChannel (voice, channel);
    };
    for (auto& selector : voicingDistribution->selectors)
        selector.channel = selector.dragChannel = midiManager.getVoiceChannel (selector.voice);
    addAndMakeVisible (*voicingDistribution);

    clearButton = std::make_unique<juce::TextButton> ("Clear");
    clearButton->setLookAndFeel (&buttonLAF);
    clearButton->onClick = [this] { clearMappings(); };
    addAndMakeVisible (*clearButton);

    // The switches show "not absolute" as on; a click writes the model, which tells the others.
    auto& dice = manager.dice;
    keyboardModeToggle = std::make_unique<ToggleComponent> ("Keyboard Mode", "Absolute", "Relative");
    // A ToggleButton flips its state before onClick runs, so this writes the inverse of the new
    // state.
    keyboardModeToggle->onClick = [this, &dice]
    {
        dice.absoluteChordRoot.set (! keyboardModeToggle->getToggleState(), BWWriteFlags::notify);
    };
    addAndMakeVisible (*keyboardModeToggle);

    velocityModeToggle = std::make_unique<ToggleComponent> ("Velocity Mode", "OFF", "ON");
    velocityModeToggle->onClick = [this, &dice]
    {
        dice.absoluteVelocity.set (! velocityModeToggle->getToggleState(), BWWriteFlags::notify);
    };
    addAndMakeVisible (*velocityModeToggle);

    bind (dice.absoluteChordRoot, [this] (bool absolute)
    {
        // Mirrors the model without a notification, so it does not fire onClick and write the
        // value back.
        keyboardModeToggle->setToggleState (! absolute, juce::dontSendNotification);
    }, TriggerNotification::yes);
    bind (dice.absoluteVelocity, [this] (bool absolute)
    {
        velocityModeToggle->setToggleState (! absolute, juce::dontSendNotification);
    }, TriggerNotification::yes);

    closeButton.setColours (palette[42], palette[4]);
    addAndMakeVisible (closeButton);

    midiManager.listeners.add (this);
}

BWSettingsPanel::~BWSettingsPanel()
{
    // First of all, so the manager never calls a panel half destroyed. The members then go in
    // reverse order: the lists and their rows before the looks they use and the models.
    midiManager.listeners.remove (this);
}

void BWSettingsPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto corner = w * 2.5f / 100.0f;

    g.setColour (palette[40]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    g.setColour (palette[41]);
    // The inner fill is inset by 0.1% of the height, which leaves a thin rim in the outer colour
    // (0.8 px at H = 800).
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (h * 0.1f / 100.0f), corner);

    const auto listCorner = w / 100.0f;
    const auto outputs = outputsList->getBounds().toFloat();
    const auto mappings = mappingsList->getBounds().toFloat().withRight (outputs.getRight());

    g.setColour (palette[42]);
    // Each list gets a rounded backdrop, filled and then stroked 2 px wide in the same colour.
    for (const auto& r : { outputs, mappings })
    {
        g.fillRoundedRectangle (r, listCorner);
        g.drawRoundedRectangle (r, listCorner, 2.0f);
    }
}

void BWSettingsPanel::resized()
{
    const auto l = computeSettingsPanelLayout (getWidth(), getHeight());

    const std::pair<juce::Label*, juce::Rectangle<int>> labels[] = {
        { titleLabel.get(), l.title }, { channelLabel.get(), l.channelLabel },
        { outputsLabel.get(), l.outputsLabel }, { mappingsLabel.get(), l.mappingsLabel },
    };
    // Each label's font is as tall as its bounds.
    for (const auto& [label, bounds] : labels)
    {
        label->setBounds (bounds);
        label->setFont (BWAssets::getBoldFont ((float) bounds.getHeight()));
    }

    closeButton.setBounds (l.close);
    channelCombo->setBounds (l.channelCombo);
    outputsList->setBounds (l.outputsList);
    mappingsList->setBounds (l.mappingsList);
    resetButton->setBounds (l.reset);
    clearButton->setBounds (l.clear);
    voicingDistribution->setBounds (l.voices);
    keyboardModeToggle->setBounds (l.keyboardMode);
    velocityModeToggle->setBounds (l.velocityMode);

    // Setting a row height refreshes the list.
    outputsList->setRowHeight (l.outputsRowHeight);
    mappingsList->setRowHeight (l.mappingsRowHeight);
    // updateContent asks the models again for every visible row, so each row rebuilds from the
    // manager's current state.
    outputsList->updateContent();
    mappingsList->updateContent();
}

//==============================================================================
void BWSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    // The channel combo is matched by pointer because its component ID is never set. The index
    // range 0..16 matches its 17 items.
    if (box == channelCombo.get())
    {
        // No item selected writes nothing; "OMNI" is channel 0.
        if (const int index = box->getSelectedItemIndex(); index >= 0 && index <= 16)
            midiManager.setInputChannel (index);
        return;
    }

    const auto id = box->getComponentID();
    // This is -1 when the ID ends without digits. Each handler's range check then drops the
    // change.
    const int row = trailingRowNumber (id);

    // The prefixes "CC", "KEY" and "OD" do not overlap. A combo whose ID matches none of them is
    // ignored.
    if (id.startsWith ("CC"))
        chooseMappingNumber (row, BWMidiManager::kindController, box->getSelectedItemIndex());
    else if (id.startsWith ("KEY"))
        chooseMappingNumber (row, BWMidiManager::kindNote, box->getSelectedItemIndex());
    else if (id.startsWith ("OD"))
        chooseOutput (row, box->getSelectedItemIndex());
}

void BWSettingsPanel::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto id = button->getComponentID();

    // On means KEY, and the state read here is the one after the click.
    if (id.startsWith ("SWITCH"))
        switchMappingKind (trailingRowNumber (id), button->getToggleState());
}

void BWSettingsPanel::chooseMappingNumber (int row, std::uint8_t kind, int itemIndex)
{
    // Item index 0 means no number and n means number n - 1, so choosing "CC7" (index 8) gives 7.
    // Anything outside 0..128 is dropped.
    if (row < 0 || row >= BWMidiManager::numTargets || itemIndex < 0 || itemIndex > 128)
        return;

    // The edit is made on a copy of the table, the whole table is written back, and only then are
    // listeners notified, so they read the new mappings. That includes this panel, whose
    // mappingsChanged refreshes the list.
    auto after = BWMidiLearnTable::readFrom (midiManager);
    BWMidiLearnEdits::chooseNumber (after, row, kind, itemIndex == 0 ? (int) BWMidiManager::noNumber : itemIndex - 1);
    midiManager.setMappings (after);
    midiManager.notifyListeners (&BWMidiManager::Listener::mappingsChanged);
}

void BWSettingsPanel::switchMappingKind (int row, bool toKey)
{
    if (row < 0 || row >= BWMidiManager::numTargets)
        return;

    auto after = BWMidiLearnTable::readFrom (midiManager);
    // Follows the same sequence of copy, edit, write back and notify as chooseMappingNumber.
    BWMidiLearnEdits::switchKind (after, row, toKey ? BWMidiManager::kindNote : BWMidiManager::kindController);
    midiManager.setMappings (after);
    midiManager.notifyListeners (&BWMidiManager::Listener::mappingsChanged);
}

void BWSettingsPanel::resetMappings()
{
    // Reset also notifies voice-channel listeners, so the voice selectors reload from the manager.
    midiManager.resetMappings();
    midiManager.notifyListeners (&BWMidiManager::Listener::mappingsChanged);
    midiManager.notifyListeners (&BWMidiManager::Listener::voiceChannelsChanged);
}

void BWSettingsPanel::clearMappings()
{
    midiManager.clearMappings();
    midiManager.notifyListeners (&BWMidiManager::Listener::mappingsChanged);
}

void BWSettingsPanel::chooseOutput (int slot, int itemIndex)
{
    // Item index 0 is "-" and index n is device n - 1.
    if (slot < 0 || slot >= BWMidiManager::numOutputs || itemIndex < 0)
        return;

    int devices = 0;
    {
        const juce::ScopedLock sl (midiManager.outputLock);
        devices = midiManager.outputDevices.size();
    }

    // The device list may have shrunk since the row was built. With 3 devices, item index 4 is
    // dropped.
    if (itemIndex > devices)
        return;

    // No callback lock: the manager opens the device outside every lock and swaps the slot under
    // its own short lock, so a block never waits for a slow device.
    if (itemIndex == 0)
        midiManager.closeOutput (slot);
    else
        midiManager.openOutput (slot, itemIndex - 1);

    // Each row shows what its slot really holds, also after a device refused to open.
    outputsList->updateContent();
}

void BWSettingsPanel::selectInputChannel (juce::NotificationType notification)
{
    const int channel = midiManager.getInputChannel();

    // A channel outside 0..16 selects ID 0, which leaves the combo with no selection.
    if (channel >= 0 && channel <= 16)
        channelCombo->setSelectedId (channel + 1, notification);
    else
        channelCombo->setSelectedId (0, notification);
}

void BWSettingsPanel::inputsChanged()
{
    // The async notification runs comboBoxChanged later from the message loop, not inside the
    // manager's callback.
    selectInputChannel (juce::sendNotificationAsync);
}

void BWSettingsPanel::voiceChannelsChanged()
{
    for (auto& selector : voicingDistribution->selectors)
    {
        // Both values are reloaded, and each selector repaints because it paints one of them.
        selector.channel = selector.dragChannel = midiManager.getVoiceChannel (selector.voice);
        selector.repaint();
    }
}

void BWSettingsPanel::outputsChanged()
{
    // Rebuilds each visible output row from the manager, including its device choices and the
    // selected device.
    outputsList->updateContent();
}

void BWSettingsPanel::mappingsChanged()
{
    mappingsList->updateContent();
}

//==============================================================================
int voiceChannelForDrag (int channel, int dy, int h)
{
    // The step divides by the height: a selector with none does not move.
    if (h < 1)
        return juce::jlimit (1, 16, channel);

    // The drag is measured downward, so dragging up raises the channel. Integer division truncates
    // toward zero: with h = 40, dy = -25 gives +1 and dy = -19 gives 0. Starting at 16, an upward
    // step stays at 16.
    return juce::jlimit (1, 16, channel - (2 * dy) / h);
}

BWSettingsPanel::ToggleComponent::ToggleComponent (const juce::String& t, const juce::String& left,
                                                   const juce::String& right)
    : title (t), leftText (left), rightText (right)
{
    // The button is its own look. paint calls drawToggleButton directly, so the override below
    // draws the switch.
    setLookAndFeel (this);
}

BWSettingsPanel::ToggleComponent::~ToggleComponent()
{
    // Clears the reference to the look before its base part is destroyed, as the mapping rows do.
    setLookAndFeel (nullptr);
}

void BWSettingsPanel::ToggleComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool on = getToggleState();

    g.setColour (palette[42]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), w / 100.0f);

    g.setFont (BWAssets::getExtraBoldFont (h * 35.0f / 100.0f));
    g.setColour (palette[33]);
    // The title has the left half of the width, minus an indent of 0.35 h.
    g.drawFittedText (title, roundedRect (0.35f * h, 0.0f, juce::jmax (0.0f, 0.5f * w - 0.35f * h), h),
                      juce::Justification::centredLeft, 1, 1.0f);
    // Like the mapping switch, the selected side's text and the other side's text swap colours
    // with the state.
    g.setColour (on ? palette[33] : palette[32]);
    g.drawFittedText (leftText, roundedRect (0.5f * w, 0.27f * h, 0.17f * w, 0.44f * h),
                      juce::Justification::centredRight, 1, 1.0f);
    g.setColour (on ? palette[32] : palette[33]);
    g.drawFittedText (rightText, roundedRect (0.8f * w, 0.27f * h, 0.17f * w, 0.44f * h),
                      juce::Justification::centredLeft, 1, 1.0f);

    drawToggleButton (g, *this, false, false);
}

void BWSettingsPanel::ToggleComponent::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // The track runs from 0.6915 w to about 0.787 w. That lies between the left text, which ends
    // at 0.67 w, and the right text, which starts at 0.8 w.
    const auto track = juce::Rectangle<float> (0.6915f * w, 0.2333f * h, 0.0953f * w, 0.5333f * h);

    g.setColour (palette[29]);
    g.fillRoundedRectangle (track, track.getHeight() / 2.0f);

    // The padding is a tenth of the track's height, and the knob's diameter is the height minus
    // two paddings. A 16 px track gives a 1.6 px padding and a 12.8 px knob, which sits at the
    // right end when on and the left end when off.
    const auto p = track.getHeight() / 10.0f;
    const auto side = juce::jmax (0.0f, track.getHeight() - 2.0f * p);
    const auto x = button.getToggleState() ? track.getRight() - p - side : track.getX() + p;
    const auto knob = juce::Rectangle<float> (x, track.getY() + p, side, side);

    // A darker disc with a 5% smaller disc on top leaves a thin shaded ring.
    g.setColour (palette[25].darker (0.3f));
    g.fillEllipse (knob);
    g.setColour (palette[25]);
    g.fillEllipse (knob.reduced (side * 5.0f / 100.0f));
}

BWSettingsPanel::VoicingDistributionComponent::VoicingDistributionComponent()
{
    for (int v = 0; v < BWMidiManager::numVoices; ++v)
    {
        auto& selector = selectors[(size_t) v];
        // Each selector knows its voice, so its callback can say which voice changed. The
        // selectors live in this component's array, so the captured `this` outlives them.
        selector.voice = v;
        selector.onChange = [this] (int voice, int channel)
        {
            if (onVoiceChannelChange)
                onVoiceChannelChange (voice, channel);
        };
        addAndMakeVisible (selector);
    }
}

void BWSettingsPanel::VoicingDistributionComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (palette[42]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), w / 100.0f);
    g.setColour (palette[33]);
    g.setFont (BWAssets::getExtraBoldFont (h * 35.0f / 100.0f));
    g.drawFittedText ("Voice distribution", roundedRect (0.35f * h, 0.0f, juce::jmax (0.0f, 0.5f * w - 0.35f * h), h),
                      juce::Justification::centredLeft, 1, 1.0f);
}

void BWSettingsPanel::VoicingDistributionComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    box.alignItems = juce::FlexBox::AlignItems::stretch;

    // Each selector is 12% of the width. They are spread from 0.35 w to the right edge minus 0.1
    // h, over the middle 80% of the height. With w = 500, each is 60 px wide.
    for (auto& selector : selectors)
        box.items.add (juce::FlexItem (selector).withWidth (w * 12.0f / 100.0f));

    box.performLayout (juce::Rectangle<float> (0.35f * w, 0.1f * h, juce::jmax (0.0f, w - 0.35f * w - 0.1f * h), 0.8f * h));
}

void BWSettingsPanel::VoicingDistributionComponent::VoiceChannelSelector::mouseDown (const juce::MouseEvent&)
{
    // The channel at the press becomes the base of the drag. While pressed, paint shows
    // dragChannel.
    pressed = true;
    dragChannel = channel;
}

void BWSettingsPanel::VoicingDistributionComponent::VoiceChannelSelector::mouseDrag (const juce::MouseEvent& e)
{
    if (getHeight() < 1)
        return;

    // The distance is always applied to the channel at the press, not to the last step, so
    // dragging back returns to the starting channel.
    const int c = voiceChannelForDrag (channel, juce::roundToInt (e.getDistanceFromDragStartY()), getHeight());

    // Fires only when the drag reaches a new channel, so the manager follows the drag live without
    // repeats.
    if (c != dragChannel)
    {
        dragChannel = c;
        if (onChange)
            onChange (voice, c);
        repaint();
    }
}

void BWSettingsPanel::VoicingDistributionComponent::VoiceChannelSelector::mouseUp (const juce::MouseEvent& e)
{
    // A drag keeps its last channel. A plain click steps by one: above the middle it goes up,
    // below it goes down, clamped to 1..16. With h = 40, a click at y 10 raises the channel.
    if (e.mouseWasDraggedSinceMouseDown())
        channel = dragChannel;
    else
        channel = juce::jlimit (1, 16, channel + (e.getMouseDownY() < getHeight() / 2 ? 1 : -1));

    dragChannel = channel;
    pressed = false;

    // Fires on every release, even when the channel is unchanged.
    if (onChange)
        onChange (voice, channel);
    repaint();
}

void BWSettingsPanel::VoicingDistributionComponent::VoiceChannelSelector::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (palette[25]);
    g.setFont (BWAssets::getBoldFont (h * 50.0f / 100.0f));
    // Voices are shown 1-based in the left 40% of the selector.
    g.drawFittedText (juce::String (voice + 1), roundedRect (0.0f, 0.0f, 0.4f * w, h), juce::Justification::centred, 1);

    g.setColour (palette[34]);
    g.fillRoundedRectangle (0.4f * w, 0.0f, 0.6f * w, h, h / 10.0f);

    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (h * 40.0f / 100.0f));
    // While pressed, the selector shows the channel under the drag rather than the committed one.
    const int shown = pressed ? dragChannel : channel;
    g.drawFittedText (juce::String (shown), roundedRect (0.4f * w, 0.0f, 0.42f * w, h), juce::Justification::centred, 1);

    drawDrawableWithin (g, BWAssets::getArrowFillUpIcon (false), { 0.73f * w, 0.25f * h, 0.27f * w, 0.18f * h },
                        juce::RectanglePlacement::centred, 0.5f);
    drawDrawableWithin (g, BWAssets::getArrowFillDownIcon (false), { 0.73f * w, 0.57f * h, 0.27f * w, 0.18f * h },
                        juce::RectanglePlacement::centred, 0.5f);
}
