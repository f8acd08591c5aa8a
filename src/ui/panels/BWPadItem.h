#pragma once

#include "ui/kit/BWWidgetListeners.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One row of the user rhythmic presets list: the preset's name (violet while the row is
// selected) and a delete button. Clicks beside the button go through to the list box, which
// selects the row; a click on the button asks the listeners to delete the preset.
class BWPadItem : public juce::Component,
                  public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        // The delete button of `item` was clicked. The listener may destroy the item.
        virtual void removeClicked (BWPadItem* item) = 0;

    protected:
        ~Listener() = default;
    };

    BWPadItem();
    ~BWPadItem() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }
    bool hasListener (Listener* listener) const { return listeners.contains (listener); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::String presetName;
    int row = -1;
    bool selected = false;
    juce::DrawableButton removeButton { "remove", juce::DrawableButton::ImageFitted };

private:
    BWWidgetListeners<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWPadItem)
};

// Where a row w × h puts its delete button (the second slot of width 0.8 h from the right,
// inset by 3 % of h) and its name (from x = h to half a row height before the button).
juce::Rectangle<int> padItemRemoveBounds (int width, int height);
juce::Rectangle<float> padItemNameArea (int width, int height);
