#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the settings lists' combo boxes (learned numbers and output devices): a pill
// without arrow, dark while the box shows "-" and violet otherwise, its text extra-bold and
// centred; the menu is a plain dark sheet of up to four columns with the current item violet.
class BWMidiMappingComboLAF : public juce::LookAndFeel_V4
{
public:
    static constexpr int maximumMenuColumns = 4;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
};

// The pill's colour for a box whose selected item reads `selectedText` (empty: none selected).
juce::Colour mappingComboFill (const juce::String& selectedText);

// Where a menu item's text goes: the item shrunk by 1 on every side, then horizontally by
// min(5 % of that width, 5) on each side.
juce::Rectangle<float> mappingMenuItemTextArea (juce::Rectangle<int> itemArea);

// The CC/KEY switch of a mapping row, for a button w × h: the track, the knob (at the left on
// KEY, at the right on CC) and the two caption areas.
struct BWMappingSwitchGeometry
{
    juce::Rectangle<float> track, knob;
    juce::Rectangle<int> keyText, ccText;
    float textHeight = 0.0f;
};
BWMappingSwitchGeometry computeMappingSwitchGeometry (int w, int h, bool isKey);
