#pragma once

// Helpers of the window review: finding the open popup menu wherever it opened, and how much
// room each menu look gives its items' texts, written down from the looks by hand so the
// review measures the looks rather than repeating them.

#include "ui/kit/BWAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace reviewwin
{
// The visible popup menu, whether it opened inside `host` or as a window of its own.
inline juce::Component* findOpenMenu (const juce::Component& host)
{
    for (auto* child : host.getChildren())
        if (child->getName() == "menu" && child->isVisible())
            return child;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            return c;

    return nullptr;
}

// Every menu window still there, shown or not, inside `host` or on the desktop.
inline int countMenus (const juce::Component& host)
{
    int n = 0;
    for (auto* child : host.getChildren())
        n += child->getName() == "menu" ? 1 : 0;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += desktop.getComponent (i)->getName() == "menu" ? 1 : 0;

    return n;
}

// The menu looks of the editor, by how they draw an item's text.
enum class MenuLook
{
    checkableRow, // a checkable box's row: bold at 45 % of the row, left of the Trigger's square
    combo,        // the kit's combo look: bold at 45 % of the item less its 1 px frame, 35 % of that height in from each side
    mapping,      // the MIDI lists' look: extra bold at 90 % of the item less its frame, 5 % (at most 5 px) in from each side
    tag,          // the genre tags' look: semi-bold at 70 % of the item less its frame, 5 % (at most 5 px) in from each side
    fastSlot      // the fast slots' look: bold at 65 % of the item less its frame, 5 % (at most 5 px) in from each side
};

struct TextRoom
{
    juce::Font font;
    float width = 0.0f;
};

// The font an item's text is drawn in and the width it is fitted into, for an item of that
// size (a checkable row's own size; otherwise the menu item's).
inline TextRoom textRoom (MenuLook look, int itemWidth, int itemHeight)
{
    const auto w = (float) std::max (0, itemWidth);
    const auto h = (float) std::max (0, itemHeight);
    const auto framedW = std::max (0.0f, w - 2.0f), framedH = std::max (0.0f, h - 2.0f);
    // The preset looks drop a side of two pixels or less to nothing.
    const auto shrunkW = w > 2.0f ? w - 2.0f : 0.0f, shrunkH = h > 2.0f ? h - 2.0f : 0.0f;

    switch (look)
    {
        case MenuLook::checkableRow:
            return { BWAssets::getBoldFont (0.45f * h), std::max (0.0f, std::max (0.0f, w - h - 6.0f) - 0.25f * h) };
        case MenuLook::combo:
            return { BWAssets::getBoldFont (0.45f * framedH), std::max (0.0f, framedW - 0.7f * framedH) };
        case MenuLook::mapping:
            return { BWAssets::getExtraBoldFont (0.9f * framedH),
                     std::max (0.0f, framedW - 2.0f * std::min (0.05f * framedW, 5.0f)) };
        case MenuLook::tag:
            return { BWAssets::getSemiBoldFont (0.7f * shrunkH),
                     shrunkW - 2.0f * (float) std::min (5, (int) (shrunkW * 0.05f)) };
        case MenuLook::fastSlot:
            return { BWAssets::getBoldFont (0.65f * shrunkH),
                     shrunkW - 2.0f * (float) std::min (5, (int) (shrunkW * 0.05f)) };
    }
    return {};
}

// One item of an open menu: its text and its rectangle in the menu's coordinates.
struct MenuItemArea
{
    juce::String text;
    juce::Rectangle<int> area;
};

// The items of a plain combo box's open menu, in order: the menu window's children are its
// item components, one per entry of the box's menu (separators and headers included).
inline std::vector<MenuItemArea> comboMenuItems (juce::ComboBox& box, juce::Component& menu)
{
    std::vector<MenuItemArea> result;
    auto* root = box.getRootMenu();
    if (root == nullptr)
        return result;

    int child = 0;
    for (juce::PopupMenu::MenuItemIterator it (*root); it.next();)
    {
        if (child >= menu.getNumChildComponents())
            break;
        auto& item = it.getItem();
        auto* component = menu.getChildComponent (child++);
        if (! item.isSeparator && ! item.isSectionHeader)
            result.push_back ({ item.text, component->getBounds() });
    }
    return result;
}
} // namespace reviewwin
