/*
 * Scrolls a viewport by pointer drags and draws the preset rows' combo boxes and menus.
 * BWViewportDragScroller listens to the desktop for one mouse source, turns vertical travel past a
 * small threshold into an animated offset, and sets the view position from it, with momentum after
 * release. Two look-and-feels draw the tag boxes (outline, rotating arrow) and fast-slot boxes
 * (filled pill). Both share the layout helpers and one menu-item drawer. Both open their menus
 * under a menu host found above the box unless the options name a parent.
 */
#include "ui/library/BWPresetListLooks.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWMenuHost.h"
#include "ui/kit/BWPalette.h"

#include <cmath>

//==============================================================================
BWViewportDragScroller::BWViewportDragScroller (juce::Viewport& v)
    : viewport (v)
{
    // Momentum slower than 60 stops instead of gliding.
    offset.behaviour.setMinimumVelocity (60.0);
    offset.addListener (this);
}

BWViewportDragScroller::~BWViewportDragScroller()
{
    // Detached first so the desktop never calls a destroyed listener.
    detachFromDesktop();
    offset.removeListener (this);
}

void BWViewportDragScroller::attachToDesktop()
{
    // The flag keeps the listener registered once, however often this is called.
    if (! attached)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        attached = true;
    }
}

void BWViewportDragScroller::detachFromDesktop()
{
    if (attached)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        attached = false;
    }
}

void BWViewportDragScroller::mouseDrag (const juce::MouseEvent& event)
{
    // The global listener sees every pointer; only the tracked source counts.
    if (event.source.getIndex() != sourceIndex)
        return;

    const auto dx = juce::roundToInt (event.position.x - event.mouseDownPosition.x);
    const auto dy = juce::roundToInt (event.position.y - event.mouseDownPosition.y);

    // Travel is rounded first: dx 2 and dy 3 give 3.6 and start a drag, while dx 2 and dy 2 give
    // 2.8 and do not. Only dy scrolls.
    if (! dragging && std::hypot ((double) dx, (double) dy) > dragThreshold)
    {
        dragging = true;
        dragStartViewPos = viewport.getViewPosition();
        // Zeroed so the position measures travel from dragStartViewPos.
        offset.setPosition (0.0);
        offset.beginDrag();
    }

    if (dragging)
        offset.drag ((double) dy);
}

void BWViewportDragScroller::mouseUp (const juce::MouseEvent& event)
{
    if (event.source.getIndex() != sourceIndex)
        return;

    if (dragging)
    {
        // endDrag hands the release to the offset's behaviour, which may keep moving the view.
        offset.endDrag();
        dragging = false;
    }

    // Detached on release whether or not a drag began.
    detachFromDesktop();
}

void BWViewportDragScroller::positionChanged (Offset&, double position)
{
    // Dragging down moves the content down; the viewport clamps to its content.
    viewport.setViewPosition (dragStartViewPos.x, dragStartViewPos.y - (int) position);
}

void BWViewportDragScroller::stopMomentum()
{
    // Setting the current position halts a running glide.
    offset.setPosition (offset.getPosition());
}

void BWViewportDragScroller::end()
{
    // Ends the same way as a release of the tracked source.
    offset.endDrag();
    dragging = false;
    detachFromDesktop();
}

//==============================================================================
namespace BWPresetListLooksLayout
{
juce::Rectangle<int> shrunkItemArea (juce::Rectangle<int> area)
{
    // Inset by one pixel on each side, and a side of 2 or less collapses to 0: 100x30 gives 98x28.
    const int w = area.getWidth() > 2 ? area.getWidth() - 2 : 0;
    const int h = area.getHeight() > 2 ? area.getHeight() - 2 : 0;
    return { area.getX() + 1, area.getY() + 1, w, h };
}

int itemTextMargin (int shrunkWidth)
{
    // 5% of the width, capped at 5 pixels: 60 gives 3 and 200 gives 5.
    return juce::jmin (5, (int) ((float) shrunkWidth * 0.05f));
}

juce::Rectangle<float> tagOutline (int w, int h)
{
    // Inset by half the 7.8% stroke so the outline stays inside the box.
    const float t = (float) h * 0.039f;
    return { t, t, juce::jmax (0.0f, (float) w - 2.0f * t), juce::jmax (0.0f, (float) h - 2.0f * t) };
}

// Corners of nearly half the height make a pill.
float tagOutlineCorner (int h) { return (float) h * 0.49f; }
float tagOutlineThickness (int h) { return (float) h * 0.078f; }

juce::Rectangle<float> tagArrowArea (int w, int h)
{
    // The arrow sits inside the rightmost square: w 120 and h 30 give x 100.2, y 12.6, size 9.6 by
    // 4.8.
    const float s = (float) juce::jmin (w, h);
    return { (float) w - s + (float) h * 0.34f, (float) h * 0.42f, juce::jmax (0.0f, s - (float) h * 0.68f),
             juce::jmax (0.0f, (float) h - (float) h * 0.84f) };
}

juce::Rectangle<int> tagLabelBounds (int w, int h)
{
    // The label leaves half a height on the right for the arrow: 120x30 gives 105 wide.
    return { 0, 0, juce::jmax (0, juce::roundToInt ((float) w - (float) h * 0.5f)), h };
}

juce::Point<int> tagFixedPopupPoint (juce::Rectangle<int> window)
{
    // Fixed fractions of the window: a 1000x600 window gives x + 323, y + 126.
    return { window.getX() + juce::roundToInt ((float) window.getWidth() * 0.3228f),
             window.getY() + juce::roundToInt ((float) window.getHeight() * 0.21f) };
}

juce::Path fastSlotShape (int w, int h, bool popupShowing)
{
    juce::Path path;
    const float corner = (float) h * 0.5f;
    // While the popup shows, the bottom corners are square.
    path.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, corner, corner, true, true, ! popupShowing,
                              ! popupShowing);
    return path;
}
} // namespace BWPresetListLooksLayout

namespace
{
using namespace BWPresetListLooksLayout;

// Inside the editor the library's menus open in the main view like every other, so they stay
// within the editor's window and a capture of it shows them; a box outside one (or options
// naming a parent) keeps what it was given, a window of its own when nothing.
juce::Component* menuParentFor (const juce::PopupMenu::Options& options)
{
    if (auto* parent = options.getParentComponent())
        return parent;

    return findMenuHostAbove (options.getTargetComponent());
}

// One menu item in either look: an optional highlight, then the text centred on one line.
void drawMenuItem (juce::Graphics& g, juce::Rectangle<int> area, bool isActive, bool isHighlighted, bool isTicked,
                   const juce::String& text, juce::Colour highlight, juce::Font font)
{
    const auto r = shrunkItemArea (area);

    // Only an active item is highlighted.
    if (isHighlighted && isActive)
    {
        g.setColour (highlight);
        g.fillRect (r);
    }

    // A ticked item stands out by colour alone, as no tick mark is drawn.
    g.setColour (isTicked ? palette[25] : palette[32]);
    g.setFont (font);
    // One line, squeezed to fit after the side margins.
    g.drawFittedText (text, r.reduced (itemTextMargin (r.getWidth()), 0), juce::Justification::centred, 1);
}
} // namespace

//==============================================================================
BWPresetTagComboLAF::~BWPresetTagComboLAF() = default;

void BWPresetTagComboLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (palette[55]);
}

void BWPresetTagComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                             bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                             const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    // The font is 70% of the shrunk item height.
    drawMenuItem (g, area, isActive, isHighlighted, isTicked, text, palette[11],
                  BWAssets::getSemiBoldFont ((float) shrunkItemArea (area).getHeight() * 0.7f));
}

void BWPresetTagComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int standardMenuItemHeight,
                                                     int& idealWidth, int& idealHeight)
{
    idealHeight = standardMenuItemHeight;
    // Width is the text plus one item height of padding.
    idealWidth = BWAssets::getSemiBoldFont ((float) standardMenuItemHeight * 0.7f).getStringWidth (text) + idealHeight;
}

void BWPresetTagComboLAF::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    // With the outline off, only the arrow is drawn.
    if (drawOutline)
    {
        g.setColour (palette[56]);
        g.drawRoundedRectangle (tagOutline (w, h), tagOutlineCorner (h), tagOutlineThickness (h));
    }

    const auto area = tagArrowArea (w, h);

    // No icon, or an empty arrow area, skips the arrow.
    if (arrow == nullptr || area.isEmpty())
        return;

    // Restores the transform so the rotation does not reach later drawing.
    juce::Graphics::ScopedSaveState state (g);

    // The arrow flips 180° about its centre while the menu is open.
    if (box.isPopupActive())
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, area.getCentreX(),
                                                         area.getCentreY()));

    drawDrawableWithin (g, arrow, area, juce::RectanglePlacement::stretchToFit);
}

void BWPresetTagComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setFont (BWAssets::getSemiBoldFont ((float) box.getHeight() * 0.6f));
    label.setJustificationType (juce::Justification::centred);
    label.setBounds (tagLabelBounds (box.getWidth(), box.getHeight()));
}

juce::Component* BWPresetTagComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return menuParentFor (options);
}

juce::PopupMenu::Options BWPresetTagComboLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The menu is at least as wide as the box, and its items are as high as the label.
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (&box)
                       .withMinimumWidth (box.getWidth())
                       .withMinimumNumColumns (minimumColumns)
                       .withMaximumNumColumns (maximumColumns)
                       .withStandardItemHeight (label.getHeight());

    // A fixed position pins the menu to a 1x1 target at tagFixedPopupPoint of the top-level window
    // instead of at the box.
    if (fixedPopupPosition)
        if (auto* top = box.getTopLevelComponent())
            options = options.withTargetScreenArea (
                juce::Rectangle<int>().withPosition (tagFixedPopupPoint (top->getScreenBounds())).withSize (1, 1));

    return options;
}

//==============================================================================
const juce::Colour BWFastPresetComboLAF::popupBackground { 0xff373664u };
const juce::Colour BWFastPresetComboLAF::popupHighlight { 0xff32305du };

BWFastPresetComboLAF::~BWFastPresetComboLAF() = default;

void BWFastPresetComboLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (popupBackground);
}

void BWFastPresetComboLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                              bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                              const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    auto font = getPopupMenuFont();
    font.setHeight ((float) shrunkItemArea (area).getHeight() * 0.65f);
    drawMenuItem (g, area, isActive, isHighlighted, isTicked, text, popupHighlight, font);
}

juce::Font BWFastPresetComboLAF::getPopupMenuFont()
{
    // Base bold font; item drawing and sizing set its height anew.
    return BWAssets::getBoldFont (23.0f);
}

void BWFastPresetComboLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int standardMenuItemHeight,
                                                      int& idealWidth, int& idealHeight)
{
    auto font = getPopupMenuFont();

    // With no standard height, 1.3 times the font height is used: 23 gives 30.
    if (standardMenuItemHeight < 1)
    {
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }
    else
    {
        idealHeight = standardMenuItemHeight;

        // Otherwise the font shrinks until 1.3 times its height fits: a standard 20 gives about
        // 15.38.
        if (font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);
    }

    idealWidth = font.getStringWidth (text) + idealHeight;
}

juce::Component* BWFastPresetComboLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return menuParentFor (options);
}

void BWFastPresetComboLAF::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    // Only an index above 0 is lit; index 0 or no selection (-1) draws the plain colour.
    g.setColour (box.getSelectedItemIndex() > 0 ? palette[25] : palette[0]);
    g.fillPath (fastSlotShape (w, h, box.isPopupActive()));
}

void BWFastPresetComboLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setFont (BWAssets::getBoldFont ((float) box.getHeight() * 0.65f));
    label.setJustificationType (juce::Justification::centred);
    // The label covers the whole box, as this look draws no arrow.
    label.setBounds (box.getLocalBounds());
}
