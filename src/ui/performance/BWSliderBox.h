#pragma once

#include "ui/kit/BWWidgetListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A compact whole-number control: a rounded box showing its value, optionally a title or an
// icon (which may be an on/off toggle) on its left half, and small up and down arrows on its
// right. The value changes by a vertical drag (100 pixels cover the whole range), by the
// arrows, or by typing after a click on the number.
//
// The box keeps its own value; the owner writes what the listeners are told into the model
// and shows model changes with setValue, which tells nobody. Neither setValue nor setRange
// clamps: a value outside the range (a stored step count of 1 in a 2..64 box) is shown as it
// is, and the next drag, arrow or typed value lands inside the range.
//
// The box listens to the mouse events of every component on the desktop, so that a press
// anywhere else accepts a typed value. JUCE hands the box its own events twice (as the
// component and as a global listener); every handler is written so that the repeat finds
// nothing left to do.
class BWSliderBox : public juce::Component,
                    public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        // The value changed during a drag: write it without an undo step.
        virtual void valueChanging (BWSliderBox* box) = 0;
        // Write the box's value as one undo step. A drag calls this once, at its first
        // change and before the box takes the new value, so the step restores the value from
        // before the drag; arrows and typed values call it with the new value.
        virtual void valueCommitted (BWSliderBox* box) = 0;
        // The icon was clicked (a toggle icon has changed its state).
        virtual void toggleChanged (BWSliderBox* box) = 0;

    protected:
        ~Listener() = default;
    };

    // `range` holds the smallest and the largest value, both allowed.
    explicit BWSliderBox (juce::Range<int> range);
    ~BWSliderBox() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setValue (int newValue);
    int getValue() const noexcept { return value; }

    void setRange (juce::Range<int> newRange) noexcept { range = newRange; }
    juce::Range<int> getRange() const noexcept { return range; }

    void setShowArrows();
    void setTitle (const juce::String& text);
    void setTitleFontPercent (int percent);
    void setBackground (juce::Colour colour);

    // Shows the icon; with an image for the on state, clicking it toggles it.
    void setIcon (const juce::Drawable* normalImage, const juce::Drawable* onImage, float scale);
    void setToggleState (bool on);
    bool getToggleState() const;

    bool isEditing() const noexcept { return editing; }
    juce::TextEditor& getEditor() noexcept;
    juce::DrawableButton& getUpButton() noexcept { return up; }
    juce::DrawableButton& getDownButton() noexcept { return down; }
    juce::DrawableButton& getIconButton() noexcept { return icon; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    class NumberEditor;

    void openEditor();
    void acceptEditor();
    void cancelEditor();
    void commitIfChanged (int newValue);
    int clamped (int v) const noexcept { return juce::jlimit (range.getStart(), juce::jmax (range.getStart(), range.getEnd()), v); }

    juce::Range<int> range;
    juce::String title;
    int titleFontPercent = 30;
    bool showIcon = false;
    float iconScale = 1.0f;
    juce::Colour background;
    bool showArrows = false;
    juce::DrawableButton up { "up", juce::DrawableButton::ImageStretched };
    juce::DrawableButton down { "down", juce::DrawableButton::ImageStretched };
    juce::DrawableButton icon { "icon", juce::DrawableButton::ImageFitted };
    int value = 0;
    bool dragging = false;
    bool moved = false;
    int dragStartValue = 0; // the shown value clamped into the range at the press
    float dragSpan = 100.0f;
    BWWidgetListeners<Listener> listeners;
    std::unique_ptr<NumberEditor> editor;
    bool editing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSliderBox)
};

// Where a slider box W × H puts its parts, in whole pixels.
namespace BWSliderBoxLayout
{
juce::Rectangle<int> editorBounds (int width, int height);
juce::Rectangle<int> upArrowBounds (int width, int height);
juce::Rectangle<int> downArrowBounds (int width, int height);
// The icon's area for an icon scale, centred in the left strip 0.05 W … 0.5 W.
juce::Rectangle<int> iconBounds (int width, int height, float scale);
// The pill behind an icon that is toggled on.
juce::Rectangle<float> togglePill (int width, int height);
// The number is centred in this area (before it is moved down by 3 % of the height).
juce::Rectangle<float> numberArea (int width, int height, bool withArrows, bool withTitleOrIcon);

// The value typed into the editor: its leading digits as a number (none gives 0, a number too
// large to hold saturates), clamped into `range`.
int parseTypedValue (const juce::String& text, juce::Range<int> range);
} // namespace BWSliderBoxLayout
