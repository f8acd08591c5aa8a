/*
 * Draws the settings lists' combo boxes and their menus, with free helpers for the pill colour,
 * the menu text area and the CC/KEY switch geometry. The combo box draws only the pill; its label
 * carries the text, sized and centred by positionComboBoxText. Menus take their options from
 * getOptionsForComboBoxPopupMenu and their host from getParentComponentForMenuOptions.
 */
#include "ui/panels/BWMidiMappingComboLAF.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWComboBoxLAF.h"
#include "ui/kit/BWMenuHost.h"
#include "ui/kit/BWPalette.h"

juce::Colour mappingComboFill (const juce::String& selectedText)
{
    // Only the exact text "-" takes palette[0]; any other text, the empty string included, takes
    // palette[25].
    return selectedText == "-" ? palette[0] : palette[25];
}

juce::Rectangle<float> mappingMenuItemTextArea (juce::Rectangle<int> itemArea)
{
    const auto r = itemArea.toFloat();
    const auto w = juce::jmax (0.0f, r.getWidth() - 2.0f);
    const auto h = juce::jmax (0.0f, r.getHeight() - 2.0f);
    const auto inner = juce::Rectangle<float> (r.getX() + 1.0f, r.getY() + 1.0f, w, h);
    // The side inset is 5 % of the inner width but at most 5 px. A 100 × 30 item gives an inner 98
    // × 28 at (1, 1), a side of 4.9, and a text area at x 5.9 that is 88.2 wide; at 200 wide the
    // side caps at 5.
    const auto side = juce::jmin (w * 5.0f / 100.0f, 5.0f);
    return inner.withTrimmedLeft (side).withWidth (juce::jmax (0.0f, w - 2.0f * side));
}

BWMappingSwitchGeometry computeMappingSwitchGeometry (int w, int h, bool isKey)
{
    const auto W = (float) juce::jmax (0, w);
    const auto H = (float) juce::jmax (0, h);
    // The track is 2.2 H wide and centred. The knob is an H-square at the track's left end for KEY
    // or its right end for CC, reduced by 0.1 H. For 120 × 20: track {38, 0, 44, 20}, KEY knob
    // {40, 2, 16, 16}, CC knob {64, 2, 16, 16}, captions {0, 0, 33, 20} and {87, 0, 33, 20}.
    const auto trackWidth = 2.2f * H;

    BWMappingSwitchGeometry g;
    g.track = { (W - trackWidth) / 2.0f, 0.0f, trackWidth, H };

    const auto knobSquare = isKey ? juce::Rectangle<float> (g.track.getX(), 0.0f, H, H)
                                  : juce::Rectangle<float> (g.track.getRight() - H, 0.0f, H, H);
    g.knob = knobSquare.reduced (0.1f * H);

    const auto gap = 0.25f * H;
    g.keyText = juce::Rectangle<float> (0.0f, 0.0f, juce::jmax (0.0f, g.track.getX() - gap), H).toNearestInt();
    const auto ccLeft = g.track.getRight() + gap;
    g.ccText = juce::Rectangle<float> (ccLeft, 0.0f, juce::jmax (0.0f, W - ccLeft), H).toNearestInt();
    g.textHeight = 0.6f * H;
    return g;
}

void BWMidiMappingComboLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (menuBackgroundColour);
    g.fillRect (0, 0, width, height);
}

void BWMidiMappingComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool,
                                               bool isActive, bool isHighlighted, bool isTicked, bool,
                                               const juce::String& text, const juce::String&, const juce::Drawable*,
                                               const juce::Colour*)
{
    // A one-pixel inset on every side leaves a gap between neighbouring highlights; an item 2 px
    // or less across gets a zero side.
    const auto r = juce::Rectangle<int> (area.getX() + 1, area.getY() + 1, juce::jmax (0, area.getWidth() - 2),
                                         juce::jmax (0, area.getHeight() - 2));

    // Inactive items never highlight.
    if (isActive && isHighlighted)
    {
        g.setColour (menuHighlightColour);
        g.fillRect (r);
    }

    g.setColour (isTicked ? palette[25] : palette[32]);
    // Text is 90 % of the inset height: 25.2 for a 30 px item, whose inset is 28.
    g.setFont (getPopupMenuFont().withHeight ((float) r.getHeight() * 90.0f / 100.0f));
    g.drawFittedText (text, mappingMenuItemTextArea (area).toNearestInt(), juce::Justification::centred, 1);
}

juce::Font BWMidiMappingComboLAF::getPopupMenuFont()
{
    return BWAssets::getExtraBoldFont (23.0f);
}

void BWMidiMappingComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int standardMenuItemHeight,
                                                       int& idealWidth, int& idealHeight)
{
    // Separators are measured like items.
    BWComboBoxLayout::idealMenuItemSize (getPopupMenuFont(), text, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::Component* BWMidiMappingComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A parent set explicitly in the options wins.
    if (auto* parent = options.getParentComponent())
        return parent;

    // Inside the editor the menu opens in the main view like every other; a box outside one
    // gets a window of its own (null).
    return findMenuHostAbove (options.getTargetComponent());
}

void BWMidiMappingComboLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                          juce::ComboBox& box)
{
    const auto W = (float) juce::jmax (0, width);
    const auto H = (float) juce::jmax (0, height);
    // With no selection the text is empty, which mappingComboFill treats like any chosen item
    // other than "-".
    const auto selected = box.getSelectedItemIndex() >= 0 ? box.getItemText (box.getSelectedItemIndex()) : juce::String();

    g.setColour (mappingComboFill (selected));
    // A corner of H / 2 gives the pill round ends.
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, H / 2.0f);
}

void BWMidiMappingComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (box.getLocalBounds());
    label.setFont (BWAssets::getExtraBoldFont ((float) box.getHeight() * 85.0f / 100.0f));

    if (label.getJustificationType() != juce::Justification::centred)
        label.setJustificationType (juce::Justification::centred);
}

juce::PopupMenu::Options BWMidiMappingComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The menu is at least as wide as the box, its standard item height matches the label's
    // height, and it spreads over up to four columns.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (maximumMenuColumns)
        .withStandardItemHeight (label.getHeight());
}
