#pragma once

#include "ui/kit/BWDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The library's rounded search field: every change of its text goes to the owner, and the
// close icon empties it. "Search.." shows while it is empty and has no keyboard focus.
class BWSearchBox : public juce::Component
{
public:
    BWSearchBox();
    ~BWSearchBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    // Called with the whole text after each change; set by the owner.
    std::function<void (const juce::String&)> onSearchTextChanged;

    juce::TextEditor editor;
    BWDrawableButton clearButton { {}, juce::DrawableButton::ImageFitted };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BWSearchBox)
};

// Where the search box's parts go in a box W x H, before rounding.
struct BWSearchBoxLayout
{
    juce::Rectangle<float> clear, editor, outline, placeholder;
    float fontHeight = 0.0f, outlineCorner = 0.0f, outlineThickness = 0.0f, placeholderFontHeight = 0.0f;

    static BWSearchBoxLayout compute (int width, int height);
};
