/*
 * Implements the chord editor's drop-down: a text button that paints the selected item's text and
 * an arrow. On a press it opens an asynchronous popup menu whose rows are BWCheckableComponent
 * objects, one per added item. Rows read and write the box's items through a safe pointer to the
 * box, and the box reaches its rows by walking the menu's items. Clicking a row's text closes the
 * menu with that row's id, which menuFinished turns back into selectedIndex. Clicking a row's
 * trigger flips only that item's checked flag and leaves the menu open; each notification is sent
 * after the state it reports has been written.
 */
#include "ui/kit/BWCheckableComboBox.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWListenerWalk.h"
#include "ui/kit/BWMenuHost.h"

namespace
{
// Painted by a disabled row after its children, so it dims the row's trigger as well as its text.
const juce::Colour disabledRowVeil { 0xbf373664u }; // palette 1 at alpha 0xbf

} // namespace

//==============================================================================
namespace BWCheckableComboBoxLayout
{
// Text spans from a quarter of the height to one height plus a quarter short of the right edge,
// leaving that end to the arrow: W 200, H 40 gives x 10, y 1.2, width 150, height 40, so the text
// ends at 160.
juce::Rectangle<float> closedTextArea (int width, int height)
{
    const auto W = (float) juce::jmax (0, width);
    const auto H = (float) juce::jmax (0, height);
    return { H * 25.0f / 100.0f, H * 3.0f / 100.0f, juce::jmax (juce::jmax (W - 0.25f * H, 0.0f) - H, 0.0f), H };
}

// The arrow sits left of a 0.4 H right margin, at most 0.27 H wide and 0.16 H tall: W 200, H 40
// gives a 184 and s 10.8, so x 169.2, y 16.8, 10.8 by 6.4, inside the end the text leaves free.
juce::Rectangle<float> closedArrowArea (int width, int height)
{
    const auto W = (float) juce::jmax (0, width);
    const auto H = (float) juce::jmax (0, height);
    const auto a = juce::jmax (W - 0.4f * H, 0.0f);
    const auto s = juce::jmin (a, 0.27f * H);
    return { a - s - 0.1f * H, 0.42f * H, s, 0.16f * H };
}

// The product is taken in integers and only the division in floats, so a height of 40 gives 16.0.
float closedFontHeight (int height)
{
    return (float) (juce::jmax (0, height) * 40) / 100.0f;
}

// Example: w 200, h 30 gives q 7.5, so x 10.5, y 3, width 156.5 and height 24 before roundedRect
// turns them into integers.
juce::Rectangle<int> rowTextArea (int width, int height)
{
    // The row without the square at its right end (the trigger's place), 3 in on every side,
    // then a quarter of the height off the left.
    const auto w = (float) juce::jmax (0, width);
    const auto h = (float) juce::jmax (0, height);
    const auto q = 0.25f * h;
    return roundedRect (3.0f + q, 3.0f, juce::jmax (juce::jmax (juce::jmax (w - h, 0.0f) - 6.0f, 0.0f) - q, 0.0f),
                        juce::jmax (h - 6.0f, 0.0f));
}

// Example: w 200, h 30 gives s 30, q 7.5 and t 4.5, so x 167, y -7.5, 36 wide and 45 tall before
// rounding.
juce::Rectangle<int> triggerBounds (int width, int height)
{
    // The square at the right end grown by a quarter of the height on every side, then
    // narrowed on the left and right; it reaches past the row's top and bottom.
    const auto w = (float) juce::jmax (0, width);
    const auto h = (float) juce::jmax (0, height);
    const auto s = juce::jmin (w, h);
    const auto q = h * 25.0f / 100.0f;
    const auto t = (h + 2.0f * q) * 10.0f / 100.0f;
    return roundedRect (w - s - q + t, -q, s + 2.0f * q - 2.0f * t, h + 2.0f * q);
}

// A 30 px row gets 13.5; getIdealSize measures the row text with the same 45 % share.
float rowFontHeight (int height)
{
    return (float) juce::jmax (0, height) * 45.0f / 100.0f;
}
} // namespace BWCheckableComboBoxLayout

//==============================================================================
void BWCheckableComboBox::TriggerButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                  const juce::Colour&, bool, bool)
{
    // The icon fills the button less a quarter of its height on each side, and the toggle state
    // picks the pressed variant; the empty drawButtonText leaves the icon as the button's only
    // content.
    const auto inset = (float) button.getHeight() * 25.0f / 100.0f;
    drawDrawableWithin (g, BWAssets::getTriggerVioletIcon (button.getToggleState()),
                        button.getLocalBounds().toFloat().reduced (inset), juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
BWCheckableComboBox::BWCheckableComboBox (bool withTriggers)
    : juce::TextButton(), withTriggerButtons (withTriggers)
{
    // paint reads the closed text colour back through findColour (textColourOnId).
    setColour (juce::TextButton::buttonColourId, palette[0]);
    setColour (juce::TextButton::textColourOnId, palette[32]);
    // The popup's look is a member of the box; the destructor detaches it again.
    menu.setLookAndFeel (&comboLook);
}

BWCheckableComboBox::~BWCheckableComboBox()
{
    // Closes every open menu first; a result still on its way finds the box gone (the menu's
    // callback holds a safe pointer) and the look, going next, leaves the closing window.
    juce::PopupMenu::dismissAllActiveMenus();
    listeners.clear();
    menu.setLookAndFeel (nullptr);
}

void BWCheckableComboBox::addItem (int itemId, const juce::String& itemText)
{
    // Only the next id is taken: with two items, id 3 is added as index 2, while 1, 2 or 5 change
    // nothing.
    if (itemId != items.size() + 1)
        return;

    items.add ({ itemText, true, false });
    // The row keeps index id minus one, which getRow matches and menuFinished reverses, plus its
    // own copy of the text.
    menu.addCustomItem (itemId, std::make_unique<BWCheckableComponent> (*this, itemId - 1, itemText), nullptr, {});
}

void BWCheckableComboBox::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void BWCheckableComboBox::removeListener (Listener* listener)
{
    // addListener never stores a listener twice, so removing the first match removes it entirely;
    // an absent one changes nothing.
    listeners.removeFirstMatchingValue (listener);
}

BWCheckableComboBox::BWCheckableComponent* BWCheckableComboBox::getRow (int index) const
{
    // A linear walk over the menu's items, casting each custom component; items without a row of
    // this type are passed over.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (auto* row = dynamic_cast<BWCheckableComponent*> (it.getItem().customComponent.get()))
            if (row->getIndex() == index)
                return row;

    return nullptr;
}

void BWCheckableComboBox::refreshRows()
{
    // A row's resized copies its item's checked flag into its trigger, so flags the owner wrote
    // straight into items become visible.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (auto* row = it.getItem().customComponent.get())
            row->resized();
}

template <typename Callback>
void BWCheckableComboBox::callListeners (Callback&& callback)
{
    callListenersLastToFirst (*this, listeners, std::forward<Callback> (callback));
}

void BWCheckableComboBox::notifyItemChanged (int index)
{
    callListeners ([this, index] (Listener& l) { l.checkableItemChanged (this, index); });
}

void BWCheckableComboBox::notifySelectionChanged()
{
    callListeners ([this] (Listener& l) { l.checkableSelectionChanged (this); });
}

void BWCheckableComboBox::notifyItemDoubleClicked()
{
    callListeners ([this] (Listener& l) { l.checkableItemDoubleClicked (this); });
}

void BWCheckableComboBox::mouseDown (const juce::MouseEvent&)
{
    // The flag blocks a second menu while one is open and is cleared only by menuFinished; a
    // disabled box does not open.
    if (menuShowing || ! isEnabled())
        return;

    menuShowing = true;
    auto* host = findMenuHostAbove (this);
    // Done before showing, so the triggers match flags changed while the menu was closed.
    refreshRows();

    // The callback holds a safe pointer, so a result arriving after the box was deleted is
    // dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withParentComponent (host),
                        [safe = juce::Component::SafePointer<BWCheckableComboBox> (this)] (int result)
                        {
                            if (auto* box = safe.getComponent())
                                box->menuFinished (result);
                        });
    // Repaints so paint shows the up arrow while the menu is open.
    repaint();
}

void BWCheckableComboBox::menuFinished (int result)
{
    menuShowing = false;
    juce::Component::SafePointer<BWCheckableComboBox> self (this);

    // Result 0 means the menu closed without a choice; ids are index plus one. With three items
    // and selectedIndex 1, result 3 sets 2 and notifies, while result 2 notifies nobody.
    if (result > 0 && result <= items.size() && result - 1 != selectedIndex)
    {
        selectedIndex = result - 1;
        notifySelectionChanged();
    }

    // A selection listener may delete the box, so the safe pointer is checked before repainting.
    if (self != nullptr)
        repaint();
}

void BWCheckableComboBox::paint (juce::Graphics& g)
{
    const auto W = getWidth();
    const auto H = getHeight();

    // The selection comes from model values a stored state may carry out of range: then
    // there is no text to draw, and nothing is written back.
    if (const auto* item = getItem (selectedIndex))
    {
        g.setColour (findColour (juce::TextButton::textColourOnId));
        g.setFont (BWAssets::getBoldFont (BWCheckableComboBoxLayout::closedFontHeight (H)));
        g.drawFittedText (item->text, BWCheckableComboBoxLayout::closedTextArea (W, H).toNearestInt(),
                          juce::Justification::centred, 1);
    }

    // Points up while the menu is open and is stretched to fill the arrow area.
    const auto* arrow = menuShowing ? BWAssets::getDropDownUpControlArrowChordEditorIcon()
                                    : BWAssets::getDropDownDownControlArrowChordEditorIcon();
    drawDrawableWithin (g, arrow, BWCheckableComboBoxLayout::closedArrowArea (W, H),
                        juce::RectanglePlacement::stretchToFit, 1.0f);
}

//==============================================================================
BWCheckableComboBox::BWCheckableComponent::BWCheckableComponent (BWCheckableComboBox& box, int itemIndex,
                                                                 const juce::String& itemText)
    : juce::PopupMenu::CustomComponent (false),
      owner (&box),
      index (itemIndex),
      text (itemText),
      hasTrigger (box.hasTriggerButtons())
{
    // Without triggers the button is never added or sized, and every branch that uses it checks
    // hasTrigger.
    if (hasTrigger)
    {
        // The row listens to its trigger, so the trigger's clicks reach mouseUp and
        // mouseDoubleClick with the trigger as eventComponent.
        triggerButton.addMouseListener (this, false);
        triggerButton.setLookAndFeel (&triggerLook);
        addAndMakeVisible (triggerButton);
    }

    setEnabled (true);
}

BWCheckableComboBox::BWCheckableComponent::~BWCheckableComponent()
{
    triggerButton.removeMouseListener (this);
    triggerButton.setLookAndFeel (nullptr);
}

void BWCheckableComboBox::BWCheckableComponent::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void BWCheckableComboBox::BWCheckableComponent::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void BWCheckableComboBox::BWCheckableComponent::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled() || owner == nullptr)
        return;

    // The row was built as not triggered automatically, so only this call closes the menu; clicks
    // on the trigger leave it open.
    if (e.eventComponent == this)
    {
        triggerMenuItem(); // closes the menu with this row's id
        return;
    }

    if (! hasTrigger || e.eventComponent != &triggerButton)
        return;

    // The toggle is flipped here without notification and then copied into the item; listeners
    // hear of it only when the flag really changes.
    triggerButton.setToggleState (! triggerButton.getToggleState(), juce::dontSendNotification);
    const auto state = triggerButton.getToggleState();

    if (auto* entry = owner->getItem (index); entry != nullptr && entry->checked != state)
    {
        entry->checked = state;
        owner->notifyItemChanged (index);
    }
}

void BWCheckableComboBox::BWCheckableComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only a double click on a trigger counts; one on the row body is ignored.
    if (! isEnabled() || ! hasTrigger || e.eventComponent != &triggerButton || owner == nullptr)
        return;

    owner->notifyItemDoubleClicked();

    // The listeners may have rewritten every flag: show them all as they are now.
    if (auto* box = owner.getComponent())
        box->refreshRows();

    // Re-syncs this row's trigger and bounds; with the box gone, resized only sets the bounds.
    resized();
}

void BWCheckableComboBox::BWCheckableComponent::paint (juce::Graphics& g)
{
    const auto h = getHeight();

    // isMouseOver (true) also counts the trigger, so hovering it keeps the highlight; mouseEnter
    // and mouseExit repaint to update it.
    if (isEnabled() && isMouseOver (true))
        g.fillAll (palette[0]);

    const auto selected = owner != nullptr && owner->selectedIndex == index;
    g.setColour (selected ? palette[25] : palette[32]);
    g.setFont (BWAssets::getBoldFont (BWCheckableComboBoxLayout::rowFontHeight (h)));
    g.drawFittedText (text, BWCheckableComboBoxLayout::rowTextArea (getWidth(), h), juce::Justification::left, 1);
}

void BWCheckableComboBox::BWCheckableComponent::paintOverChildren (juce::Graphics& g)
{
    if (! isEnabled())
        g.fillAll (disabledRowVeil);
}

void BWCheckableComboBox::BWCheckableComponent::resized()
{
    if (! hasTrigger)
        return;

    // The flag is copied only while the row is enabled and the box exists; otherwise the toggle
    // keeps its last state and only the bounds change.
    if (isEnabled() && owner != nullptr)
        if (const auto* entry = owner->getItem (index))
            triggerButton.setToggleState (entry->checked, juce::dontSendNotification);

    triggerButton.setBounds (BWCheckableComboBoxLayout::triggerBounds (getWidth(), getHeight()));
}

void BWCheckableComboBox::BWCheckableComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Rows are as tall as the closed box, and the font height is held at 0.1 or more. Example: a
    // box 30 high with text 80 px wide at 13.5 gives a row 140 wide.
    const auto h = owner != nullptr ? juce::jmax (0, owner->getHeight()) : 0;
    const auto font = BWAssets::getBoldFont (juce::jmax (0.1f, (float) h * 0.45f));
    idealHeight = h;
    idealWidth = juce::roundToInt (font.getStringWidthFloat (text)) + 2 * h;
}
