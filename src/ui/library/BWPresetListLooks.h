#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset list's scroller and the looks its rows share: the list owns one of each.

// Scrolls a viewport by dragging anywhere on screen, with momentum after the release. It is
// nobody's mouse listener by default: a row registers it as a global listener of the desktop
// when the mouse goes down on it, so it sees the drag and the release wherever they happen,
// and it removes itself on mouse-up.
class BWViewportDragScroller : public juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>::Listener,
                               public juce::MouseListener
{
public:
    using Offset = juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>;

    explicit BWViewportDragScroller (juce::Viewport& viewport);
    ~BWViewportDragScroller() override;

    void positionChanged (Offset&, double newPosition) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    // Listens to every mouse event on the desktop until the next mouse-up.
    void attachToDesktop();
    // Stops a glide where it is.
    void stopMomentum();
    // Lets go of a drag under way (it glides out) and stops listening: a preset drag took over.
    void end();

    bool isDragging() const noexcept { return dragging; }
    bool isAttached() const noexcept { return attached; }

    // Pointer travel, in whole pixels, beyond which a press becomes a scroll.
    static constexpr int dragThreshold = 8;

    juce::Viewport& viewport;
    Offset offset;

private:
    void detachFromDesktop();

    juce::Point<int> dragStartViewPos;
    int sourceIndex = 0;
    bool dragging = false;
    bool attached = false;

    JUCE_DECLARE_NON_COPYABLE (BWViewportDragScroller)
};

// The genre tag boxes and their menus: an outlined pill with an arrow that turns while the
// menu shows, and a menu laid out in columns. The owner sets the three fields.
class BWPresetTagComboLAF : public juce::LookAndFeel_V4
{
public:
    BWPresetTagComboLAF() = default;
    ~BWPresetTagComboLAF() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    bool drawOutline = false;
    // Opens every menu at one point of the editor window instead of at its box.
    bool fixedPopupPosition = false;
    const juce::Drawable* arrow = nullptr;

    static constexpr int minimumColumns = 3;
    static constexpr int maximumColumns = 6;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPresetTagComboLAF)
};

// The fast-slot boxes: a pill, violet once a slot is chosen, whose lower corners square off
// while its menu hangs below it.
class BWFastPresetComboLAF : public juce::LookAndFeel_V4
{
public:
    BWFastPresetComboLAF() = default;
    ~BWFastPresetComboLAF() override;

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

    static const juce::Colour popupBackground;
    static const juce::Colour popupHighlight;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWFastPresetComboLAF)
};

// Where the looks put things, as pure functions of the box's width w and height h (and of a
// menu item's area), so placement can be checked without drawing.
namespace BWPresetListLooksLayout
{
// A menu item's area less one pixel on each side; a side of 2 or less becomes 0.
juce::Rectangle<int> shrunkItemArea (juce::Rectangle<int> area);
// The text's horizontal margin inside a shrunk item of that width.
int itemTextMargin (int shrunkWidth);

juce::Rectangle<float> tagOutline (int w, int h);
float tagOutlineCorner (int h);
float tagOutlineThickness (int h);
juce::Rectangle<float> tagArrowArea (int w, int h);
juce::Rectangle<int> tagLabelBounds (int w, int h);

// The fixed point at which tag menus open, inside a top-level window of that size.
juce::Point<int> tagFixedPopupPoint (juce::Rectangle<int> topLevelScreenBounds);

// The fast-slot box's outline: top corners always rounded, lower ones only while closed.
juce::Path fastSlotShape (int w, int h, bool popupShowing);
} // namespace BWPresetListLooksLayout
