/*
 * Draws the search field and places its parts, all derived from the box's W and H by compute. Each
 * text change repaints, to hide or show the placeholder, and passes the whole text to
 * onSearchTextChanged. Focus changes of the editor repaint for the same reason.
 */
#include "ui/library/BWSearchBox.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWFileNameFilter.h"

// The clear button is a square of side min(W, H) at the right, and the editor starts 0.45 H in.
// For 200 × 40: clear is {160, 0, 40, 40}, the editor {18, 0, 142, 40}, the outline is inset 2
// with corner 18.4, and the placeholder starts at x 20.
BWSearchBoxLayout BWSearchBoxLayout::compute (int width, int height)
{
    BWSearchBoxLayout l;
    const float W = (float) width, H = (float) height;
    const float s = juce::jmin (W, H);

    l.clear = { W - s, 0.0f, s, H };
    l.editor = { 0.45f * H, 0.0f, juce::jmax (0.0f, W - s - 0.45f * H), H };
    l.fontHeight = 0.5f * H;

    const float d = 0.05f * H;
    l.outline = { d, d, juce::jmax (0.0f, W - 2.0f * d), juce::jmax (0.0f, H - 2.0f * d) };
    l.outlineCorner = 0.46f * H;
    l.outlineThickness = d;

    l.placeholder = { 0.5f * H, 0.0f, juce::jmax (0.0f, W - 0.5f * H), H };
    l.placeholderFontHeight = 0.45f * H;
    return l;
}

BWSearchBox::BWSearchBox()
{
    setUpNameField (editor, juce::Colours::transparentBlack);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setBorder ({ 0, 0, 0, 0 });
    editor.setColour (juce::CaretComponent::caretColourId, palette[54]);
    editor.onTextChange = [this] {
        repaint();

        if (onSearchTextChanged)
            onSearchTextChanged (editor.getText());
    };

    clearButton.setImages (BWAssets::getCloseIcon (false), nullptr, BWAssets::getCloseIcon (true));
    clearButton.imageInsetPercent = 35;
    // Emptying with notification fires onTextChange, so the owner also sees the cleared search.
    clearButton.onClick = [this] { editor.setText ({}, true); };

    addAndMakeVisible (editor);
    addAndMakeVisible (clearButton);
}

BWSearchBox::~BWSearchBox()
{
    editor.onTextChange = nullptr;
}

void BWSearchBox::focusOfChildComponentChanged (FocusChangeType)
{
    // "Search.." shows only while the field has no focus.
    repaint();
}

void BWSearchBox::paint (juce::Graphics& g)
{
    const auto l = BWSearchBoxLayout::compute (getWidth(), getHeight());
    g.setColour (palette[53]);
    g.drawRoundedRectangle (l.outline, l.outlineCorner, l.outlineThickness);

    if (editor.hasKeyboardFocus (true) || editor.getText().isNotEmpty())
        return;

    g.setFont (BWAssets::getSemiBoldFont (l.placeholderFontHeight));
    g.drawText ("Search..", l.placeholder, juce::Justification::centredLeft, true);
}

void BWSearchBox::resized()
{
    const auto l = BWSearchBoxLayout::compute (getWidth(), getHeight());
    clearButton.setBounds (l.clear.toNearestInt());
    editor.setBounds (l.editor.toNearestInt());
    editor.applyFontToAllText (BWAssets::getSemiBoldFont (l.fontHeight));
}
