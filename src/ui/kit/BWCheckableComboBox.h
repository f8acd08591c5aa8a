#pragma once

#include "ui/kit/BWComboBoxLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <bitset>

// The drop-down choice of the chord editor: a text button showing the selected item that opens
// a popup menu with one row per item. Built with trigger buttons, each row carries a small
// toggle at its right end that checks or unchecks its item without closing the menu (the
// checked items are a dice aspect's allowed set); a double click on a toggle asks the owner to
// act on all items at once.
//
// Owners read and write the items' `checked` flags and `selectedIndex` directly; such writes
// notify nobody, and the owner repaints the box after changing the selection. A selection
// outside the items shows no text. Everything runs on the message thread.
class BWCheckableComboBox : public juce::TextButton
{
public:
    struct Item
    {
        juce::String text;
        bool enabled = true;  // only the arrows box reads it: it steps over enabled items
        bool checked = false; // shown and flipped by the row's trigger
    };

    // Called from the most recently added listener to the first. No virtual destructor: a
    // box never owns or deletes its listeners.
    class Listener
    {
    public:
        virtual void checkableItemChanged (BWCheckableComboBox* box, int index) = 0;
        virtual void checkableSelectionChanged (BWCheckableComboBox* box) = 0;
        virtual void checkableItemDoubleClicked (BWCheckableComboBox* box) = 0;

    protected:
        ~Listener() = default;
    };

    class BWCheckableComponent;

    explicit BWCheckableComboBox (bool withTriggerButtons);
    ~BWCheckableComboBox() override;

    // Ids run 1, 2, 3 ... in the order items are added (id = position + 1); an id out of that
    // order adds nothing, so a row can never point past the items.
    void addItem (int itemId, const juce::String& itemText);

    int getNumItems() const noexcept { return items.size(); }
    Item* getItem (int index) noexcept { return juce::isPositiveAndBelow (index, items.size()) ? &items.getReference (index) : nullptr; }
    const Item* getItem (int index) const noexcept { return juce::isPositiveAndBelow (index, items.size()) ? &items.getReference (index) : nullptr; }

    // Ignores null and listeners already present.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    bool hasTriggerButtons() const noexcept { return withTriggerButtons; }
    bool isMenuShowing() const noexcept { return menuShowing; }

    // The row of item `index` in the menu, or null.
    BWCheckableComponent* getRow (int index) const;

    // The look of the box's popup menu.
    BWComboBoxLAF& getComboLook() noexcept { return comboLook; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int selectedIndex = 0;

protected:
    // Each calls the listeners from the last added to the first; one removed during the walk
    // is skipped, and the walk stops when a listener deleted the box.
    void notifyItemChanged (int index);
    void notifySelectionChanged();
    void notifyItemDoubleClicked();

    // Makes every row's trigger show its item's checked flag.
    void refreshRows();

    juce::Array<Item> items;

private:
    class TriggerButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    };

    void menuFinished (int result);

    template <typename Callback>
    void callListeners (Callback&& callback);

    BWComboBoxLAF comboLook;
    juce::PopupMenu menu;
    bool menuShowing = false;
    juce::Array<Listener*> listeners;
    const bool withTriggerButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWCheckableComboBox)
};

// One row of the menu: the item's text and, when the box has them, its trigger.
class BWCheckableComboBox::BWCheckableComponent : public juce::PopupMenu::CustomComponent
{
public:
    BWCheckableComponent (BWCheckableComboBox& owner, int index, const juce::String& text);
    ~BWCheckableComponent() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    int getIndex() const noexcept { return index; }
    juce::TextButton& getTriggerButton() noexcept { return triggerButton; }

private:
    // The box may go while a closing menu window still holds its rows.
    juce::Component::SafePointer<BWCheckableComboBox> owner;
    const int index;
    const juce::String text;
    TriggerButtonLAF triggerLook;
    juce::TextButton triggerButton;
    const bool hasTrigger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWCheckableComponent)
};

// Placement within the closed box (W × H) and within a row (w × h), as pure functions.
namespace BWCheckableComboBoxLayout
{
juce::Rectangle<float> closedTextArea (int width, int height);
juce::Rectangle<float> closedArrowArea (int width, int height);
float closedFontHeight (int height);
juce::Rectangle<int> rowTextArea (int width, int height);
juce::Rectangle<int> triggerBounds (int width, int height);
float rowFontHeight (int height);
} // namespace BWCheckableComboBoxLayout

// The items' ticks as a set, and back (bit i = item i), and the box's choice shown without
// telling its listeners: the binding helpers of the views that keep a set in a box.
template <std::size_t N>
std::bitset<N> checkedItems (const BWCheckableComboBox& box)
{
    std::bitset<N> set;
    for (std::size_t i = 0; i < N; ++i)
        if (const auto* item = box.getItem ((int) i))
            set[i] = item->checked;
    return set;
}

template <std::size_t N>
void showChecked (BWCheckableComboBox& box, const std::bitset<N>& set)
{
    for (std::size_t i = 0; i < N; ++i)
        if (auto* item = box.getItem ((int) i))
            item->checked = set[i];
    box.repaint();
}

inline void showSelected (BWCheckableComboBox& box, int index)
{
    box.selectedIndex = index;
    box.repaint();
}
