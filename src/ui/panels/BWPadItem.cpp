/*
 * Paints one row of a preset list: the preset name and a delete button whose click is forwarded to
 * registered listeners. Both rectangles come from the free functions, computed from the row size
 * alone.
 */
#include "ui/panels/BWPadItem.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

// Worked for a 500 × 100 row: s is 80, giving a 74-pixel square at (343, 13).
juce::Rectangle<int> padItemRemoveBounds (int width, int height)
{
    const auto w = (float) juce::jmax (0, width), h = (float) juce::jmax (0, height);
    const auto s = 0.8f * h;
    return juce::Rectangle<float> (w - 2.0f * s + 0.03f * h, 0.13f * h, juce::jmax (0.0f, s - 0.06f * h),
                                   juce::jmax (0.0f, s - 0.06f * h))
        .toNearestInt();
}

juce::Rectangle<float> padItemNameArea (int width, int height)
{
    const auto h = (float) juce::jmax (0, height);
    // The name stops half a row height before the button: at 500 × 100 it spans x 100 to 293. A
    // row too narrow for that yields a zero width.
    const auto right = (float) padItemRemoveBounds (width, height).getX() - 0.5f * h;
    return { juce::jmin (h, right), 0.0f, juce::jmax (0.0f, right - h), h };
}

BWPadItem::BWPadItem()
{
    // The row takes no clicks itself, so the list box under it selects; its button does.
    setInterceptsMouseClicks (false, true);
    removeButton.setImages (BWAssets::getClearSequenceIcon (false), nullptr, BWAssets::getClearSequenceIcon (true));
    removeButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    removeButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    removeButton.addListener (this);
    addAndMakeVisible (removeButton);
}

BWPadItem::~BWPadItem()
{
    removeButton.removeListener (this);
    listeners.clear();
}

void BWPadItem::paint (juce::Graphics& g)
{
    const auto h = getHeight();
    if (getWidth() <= 0 || h <= 0)
        return;

    g.setColour (selected ? palette[25] : palette[32]);
    // The name is drawn on a single line at 51 % of the row height.
    g.setFont (BWAssets::getBoldFont ((float) h * 51.0f / 100.0f));
    g.drawFittedText (presetName, padItemNameArea (getWidth(), h).toNearestInt(), juce::Justification::centredLeft, 1,
                      1.0f);
}

void BWPadItem::resized()
{
    removeButton.setBounds (padItemRemoveBounds (getWidth(), getHeight()));
}

void BWPadItem::buttonClicked (juce::Button* button)
{
    if (button != &removeButton)
        return;

    // A listener may delete this row (the list shrinks under it): the walk stops then, and
    // nothing of the item is touched afterwards.
    listeners.call (*this, [this] (Listener& l) { l.removeClicked (this); });
}
