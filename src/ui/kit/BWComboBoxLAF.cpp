/*
 * Supplies the look of popup menus and combo boxes: a framed menu background, items with a
 * highlight and a colour for ticked entries, separators as centred bars, centred section headers,
 * and a rounded combo box with an arrow, an optional gradient outline and a letter. The geometry
 * lives in the pure functions of BWComboBoxLayout, which the drawing methods call with the current
 * sizes. Each menu window being prepared gets a fresh drop shadower, and the look listens to that
 * window so the shadower is released when the window is deleted. Menus open inside a host found
 * above their target unless the options name a parent, and combo-box popups take their column
 * count and item height from the box.
 */
#include "ui/kit/BWComboBoxLAF.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWLayoutRounding.h"
#include "ui/kit/BWMenuHost.h"
#include "ui/kit/BWPalette.h"

namespace
{
// Shrinks a rectangle about its centre; a side never goes below 0.
juce::Rectangle<float> shrunk (juce::Rectangle<float> r, float dx, float dy)
{
    // Example: 100 by 20 shrunk by 60 and 5 becomes 0 by 10, still on the original centre.
    const auto w = juce::jmax (0.0f, r.getWidth() - 2.0f * dx);
    const auto h = juce::jmax (0.0f, r.getHeight() - 2.0f * dy);
    return juce::Rectangle<float> (w, h).withCentre (r.getCentre());
}

} // namespace

//==============================================================================
namespace BWComboBoxLayout
{
// Items divided by itemsPerColumn, plus one, clamped to 1 ... maximumMenuColumns, with
// itemsPerColumn below 1 taken as 1: 10 items at 5 per column give 3, and 4 items give 1.
int minimumMenuColumns (int numItems, int itemsPerColumn)
{
    const auto perColumn = juce::jmax (1, itemsPerColumn);
    return juce::jlimit (1, maximumMenuColumns, juce::jmax (0, numItems) / perColumn + 1);
}

// Example: W 200, H 40 gives a 20 and b 28, so x 20, y 1.8, width 152 and height 38 before
// rounding; a box narrower than half its height gives a width of 0.
juce::Rectangle<int> labelBounds (int width, int height)
{
    const auto W = (float) juce::jmax (0, width);
    const auto H = (float) juce::jmax (0, height);
    const auto a = juce::jmin (W, 0.5f * H);
    const auto b = juce::jmin (W - a, 0.7f * H); // room for the arrow
    const auto r = roundedRect (a, 1.0f + H * 2.0f / 100.0f, juce::jmax (0.0f, W - a - b), juce::jmax (0.0f, H - 2.0f));
    // The label starts 2 % of the height down, so in a box taller than 50 px its height of
    // H - 2 would run past the box's bottom: it ends at the bottom instead.
    return r.withHeight (juce::jlimit (0, juce::jmax (0, juce::jmax (0, height) - r.getY()), r.getHeight()));
}

// Integer product, float division: a height of 40 gives 14.0.
float labelFontHeight (int height)
{
    return (float) (juce::jmax (0, height) * 35) / 100.0f;
}

// The arrow column is 0.3 H wide and ends 0.4 H short of the right edge: W 200, H 40 gives x 172,
// width 12, full height.
juce::Rectangle<float> arrowArea (int width, int height)
{
    const auto W = (float) juce::jmax (0, width);
    const auto H = (float) juce::jmax (0, height);
    return { W - 0.7f * H, 0.0f, 0.3f * H, H };
}

// Inset by 5 % of the height on every side: 200 by 40 becomes 196 by 36 at 2, 2.
juce::Rectangle<float> outlineArea (int width, int height)
{
    const auto H = (float) juce::jmax (0, height);
    const auto d = H * 5.0f / 100.0f;
    return shrunk ({ 0.0f, 0.0f, (float) juce::jmax (0, width), H }, d, d);
}

// Example: W 200, H 40 gives x 30, y 2, width 200, height 40.
juce::Rectangle<float> letterArea (int width, int height)
{
    // The top offset is a share of the width, as the artwork was laid out.
    const auto W = (float) juce::jmax (0, width);
    return { W * 15.0f / 100.0f, W * 1.0f / 100.0f, W, (float) juce::jmax (0, height) };
}

void idealMenuItemSize (juce::Font font, const juce::String& text, int standardMenuItemHeight, int& idealWidth,
                        int& idealHeight)
{
    // A positive standard height fixes the item height and caps the font at that height over 1.3:
    // 38 allows about 29.2, so a 12 px font stays. Otherwise the height is 1.3 font heights, so 12
    // gives 16.
    if (standardMenuItemHeight > 0)
    {
        if (font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);

        idealHeight = standardMenuItemHeight;
    }
    else
    {
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }

    // One item height is added to the text width as padding.
    idealWidth = font.getStringWidth (text) + idealHeight;
}

juce::Rectangle<float> menuItemTextArea (juce::Rectangle<int> itemArea)
{
    // Example: a 200 by 30 item gives r 198 by 28 at 1, 1 and a side of 9.8, so the text starts at
    // x 10.8 and is 178.4 wide.
    const auto r = shrunk (itemArea.toFloat(), 1.0f, 1.0f);
    const auto side = r.getHeight() * 35.0f / 100.0f;
    return { r.getX() + side, r.getY(), juce::jmax (0.0f, r.getWidth() - 2.0f * side), r.getHeight() };
}

juce::Rectangle<float> separatorBar (juce::Rectangle<int> itemArea)
{
    // Example: a 200 by 20 item gives r 198 by 18, then a bar 158.4 by 10.8 centred in it.
    const auto r = shrunk (itemArea.toFloat(), 1.0f, 1.0f);
    return shrunk (r, r.getWidth() * 10.0f / 100.0f, r.getHeight() * 20.0f / 100.0f);
}

juce::Rectangle<int> sectionHeaderTextArea (juce::Rectangle<int> area)
{
    // Sides below 2 count as 2, so the 1 px inset never leaves a negative size.
    const auto h = juce::jmax (area.getHeight(), 2);
    const auto w = juce::jmax (area.getWidth(), 2);
    return { area.getX() + 1, area.getY() + 1, w - 2, h - 2 };
}
} // namespace BWComboBoxLayout

//==============================================================================
BWComboBoxLAF::BWComboBoxLAF()
{
    // Menu windows are not opaque: the look paints their whole background itself.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
}

BWComboBoxLAF::~BWComboBoxLAF()
{
    // Unsubscribes from a window that outlives the look, so the window never calls
    // componentBeingDeleted on a destroyed look.
    if (auto* window = watchedWindow.getComponent())
        window->removeComponentListener (this);

    watchedWindow = nullptr;
    dropShadower.reset();
}

void BWComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A 1 px frame in palette 40 around a fill in palette 38.
    g.setColour (palette[40]);
    g.fillRect (0, 0, width, height);
    g.setColour (palette[38]);
    g.fillRect (1, 1, juce::jmax (0, width - 2), juce::jmax (0, height - 2));
}

void BWComboBoxLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                       const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (palette[32]);
        g.fillRect (BWComboBoxLayout::separatorBar (area));
        return;
    }

    // Items that are not active never get the highlight.
    if (isActive && isHighlighted)
    {
        g.setColour (menuHighlightColour);
        g.fillRect (area);
    }

    const auto r = area.toFloat().reduced (1.0f);
    // A ComboBox ticks its current item in the popup, so the chosen entry is drawn in palette 25.
    g.setColour (isTicked ? palette[25] : palette[32]);
    // 45 % of the item height less 2: a 30 px item gets 12.6.
    g.setFont (getPopupMenuFont().withHeight (juce::jmax (0.0f, r.getHeight()) * 45.0f / 100.0f));
    g.drawFittedText (text, BWComboBoxLayout::menuItemTextArea (area).toNearestInt(), juce::Justification::centredLeft,
                      1, 0.0f);
}

void BWComboBoxLAF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
{
    const auto textArea = BWComboBoxLayout::sectionHeaderTextArea (area);
    g.setColour (palette[33]);
    // 40 % of the inset area's height: a 22 px header, 20 inside, gives 8.
    g.setFont (getPopupMenuFont().withHeight ((float) textArea.getHeight() * 40.0f / 100.0f));
    g.drawFittedText (sectionName, textArea, juce::Justification::centred, 1);
}

juce::Font BWComboBoxLAF::getPopupMenuFont()
{
    // A fixed 12 px; item and header drawing change the height with withHeight, while item sizing
    // measures at 12.
    return BWAssets::getBoldFont (12.0f);
}

void BWComboBoxLAF::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight)
{
    BWComboBoxLayout::idealMenuItemSize (getPopupMenuFont(), text, standardMenuItemHeight, idealWidth, idealHeight);

    // Separators are a fifth of a normal item and at least 4 px: 38 gives 7.
    if (isSeparator)
        idealHeight = juce::jmax (4, (int) ((float) idealHeight * 0.2f));
}

void BWComboBoxLAF::preparePopupMenuWindow (juce::Component& newWindow)
{
    // One shadower and one watched window: stop listening to an earlier window that still
    // exists before tracking the new one, so this look never stays a listener of a window it
    // has forgotten.
    if (auto* previous = watchedWindow.getComponent(); previous != nullptr && previous != &newWindow)
        previous->removeComponentListener (this);

    // The assignment replaces any earlier shadower, so only the newest window gets a shadow.
    dropShadower = std::make_unique<juce::DropShadower> (
        juce::DropShadow (juce::Colour (0x80000000u), 10, { 2, 0 }));
    dropShadower->setOwner (&newWindow);

    newWindow.removeComponentListener (this); // never twice
    newWindow.addComponentListener (this);
    watchedWindow = &newWindow;
}

void BWComboBoxLAF::componentBeingDeleted (juce::Component& component)
{
    // Only the tracked window matters; earlier windows were unsubscribed in
    // preparePopupMenuWindow.
    if (&component != watchedWindow.getComponent())
        return;

    dropShadower.reset();
    watchedWindow = nullptr;
}

juce::Component* BWComboBoxLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A parent named in the options takes precedence over any host search.
    if (auto* parent = options.getParentComponent())
        return parent;

    // Null opens the menu as a window of its own on the desktop.
    return findMenuHostAbove (options.getTargetComponent());
}

int BWComboBoxLAF::getPopupMenuBorderSize()
{
    return 0;
}

void BWComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox& box)
{
    const auto W = (float) juce::jmax (0, width);
    const auto H = (float) juce::jmax (0, height);

    g.setColour (flat ? palette[42] : palette[11]);
    // A pill with a corner radius of half the height, filled in palette 42 when flat and in
    // palette 11 otherwise.
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, H / 2.0f);

    // Up while the popup is open; the pressed variant is used in both states.
    const auto* arrow = box.isPopupActive() ? BWAssets::getDropDownUpArrowIcon (true)
                                            : BWAssets::getDropDownDownArrowIcon (true);
    drawDrawableWithin (g, arrow, BWComboBoxLayout::arrowArea (width, height), juce::RectanglePlacement::centred, 1.0f);

    // Skipped for flat looks and empty sizes; the stroke is 3 % and the corner radius 45 % of the
    // height.
    if (! flat && W > 0.0f && H > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff936debu), 0.0f, 0.0f, juce::Colour (0xff4f46a3u), W,
                                                 0.0f, false));
        g.drawRoundedRectangle (BWComboBoxLayout::outlineArea (width, height), H * 45.0f / 100.0f, H * 3.0f / 100.0f);
    }

    g.setColour (palette[25]);
    g.setFont (BWAssets::getBoldFont (H * 35.0f / 100.0f));
    g.drawFittedText ("Q", BWComboBoxLayout::letterArea (width, height).toNearestInt(), juce::Justification::centredLeft, 1);
}

void BWComboBoxLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setFont (BWAssets::getBoldFont (BWComboBoxLayout::labelFontHeight (box.getHeight())));
    label.setBounds (BWComboBoxLayout::labelBounds (box.getWidth(), box.getHeight()));

    // The justification is set only when it differs from labelJustification, so repeated layouts
    // make no redundant change.
    if (label.getJustificationType() != labelJustification)
        label.setJustificationType (labelJustification);
}

juce::PopupMenu::Options BWComboBoxLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    // Example: a box 30 high with 7 items at 5 per column opens with at least 2 columns and items
    // 28 high.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMinimumNumColumns (BWComboBoxLayout::minimumMenuColumns (box.getNumItems(), itemsPerColumn))
        .withMaximumNumColumns (BWComboBoxLayout::maximumMenuColumns)
        .withStandardItemHeight (juce::jmax (0, box.getHeight()) * 95 / 100); // 95 % of the height, truncated
}
