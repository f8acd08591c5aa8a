#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The look of the program's drop-down choices: plain combo boxes (a dark pill with a violet
// gradient outline, or a flat pill without it) and every popup menu shown through it. Menu
// windows get a drop shadow and no border, and open inside the enclosing menu host (the main
// view) rather than as windows of their own. Owners keep one instance per panel or widget and
// keep it alive as long as any box or menu window uses it.
class BWComboBoxLAF : public juce::LookAndFeel_V4, public juce::ComponentListener
{
public:
    BWComboBoxLAF();
    ~BWComboBoxLAF() override;

    // Flat boxes (the settings panel's) are filled in a lighter tone and have no outline.
    void setFlat (bool shouldBeFlat) noexcept { flat = shouldBeFlat; }
    bool isFlat() const noexcept { return flat; }

    void setLabelJustification (juce::Justification j) noexcept { labelJustification = j; }
    juce::Justification getLabelJustification() const noexcept { return labelJustification; }

    // Items per column of a combo box's menu before another column is added (at least 1).
    void setItemsPerColumn (int n) noexcept { itemsPerColumn = juce::jmax (1, n); }
    int getItemsPerColumn() const noexcept { return itemsPerColumn; }

    // The menu window last prepared, which the look shadows and listens to (null when gone).
    juce::Component* getWatchedWindow() const noexcept { return watchedWindow.getComponent(); }
    bool hasDropShadower() const noexcept { return dropShadower != nullptr; }

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSize() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void componentBeingDeleted (juce::Component&) override;

private:
    juce::Justification labelJustification { juce::Justification::centred };
    int itemsPerColumn = 25;
    std::unique_ptr<juce::DropShadower> dropShadower;
    juce::Component::SafePointer<juce::Component> watchedWindow;
    bool flat = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWComboBoxLAF)
};

// Where the look puts things, as pure functions of the sizes involved (W and H are a combo
// box's width and height), so the placement can be checked without drawing.
namespace BWComboBoxLayout
{
constexpr int maximumMenuColumns = 8;

// JUCE starts a menu at its minimum column count and never lowers that to the maximum, so the
// minimum is kept within the maximum here.
int minimumMenuColumns (int numItems, int itemsPerColumn);

juce::Rectangle<int> labelBounds (int width, int height);
float labelFontHeight (int height);
juce::Rectangle<float> arrowArea (int width, int height);
juce::Rectangle<float> outlineArea (int width, int height);
juce::Rectangle<float> letterArea (int width, int height);

// A menu item's ideal size in `font`: the standard height when one is given (the font lowered
// to fit it), else 1.3 times the font's height; as wide as the text plus that height.
void idealMenuItemSize (juce::Font font, const juce::String& text, int standardMenuItemHeight, int& idealWidth,
                        int& idealHeight);

// Menu items: the area of an item's text, and the bar a separator draws.
juce::Rectangle<float> menuItemTextArea (juce::Rectangle<int> itemArea);
juce::Rectangle<float> separatorBar (juce::Rectangle<int> itemArea);
juce::Rectangle<int> sectionHeaderTextArea (juce::Rectangle<int> area);
} // namespace BWComboBoxLayout
