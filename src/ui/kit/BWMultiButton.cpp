/*
 * Lays out, paints and drives a segmented selector of two or three text buttons. The selector is
 * both the parent and the look of its segments: resized places them with the same flex row that
 * multiButtonSegmentBounds uses, paint draws the lit pill behind whichever segment is toggled on,
 * and the look draws only their texts. A segment click comes back through buttonClicked, which
 * sets every segment's toggle state from selectedIndex, repaints, then tells the listeners.
 */
#include "ui/kit/BWMultiButton.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

#include <algorithm>

namespace
{
// Space-between spreads the free width into equal gaps, so the first and last segments touch the
// area's edges.
juce::FlexBox segmentRow()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    row.alignItems = juce::FlexBox::AlignItems::stretch;
    return row;
}

// No grow, shrink 1, no margin.
juce::FlexItem segmentItem (juce::FlexItem item, int w, int segmentWidthPercent)
{
    // Example: w = 200 at 25 % gives 50 px per segment; shrink 1 narrows all segments evenly when
    // together they overflow the area.
    return item.withWidth ((float) w * (float) segmentWidthPercent / 100.0f).withFlex (0.0f, 1.0f);
}

juce::Rectangle<int> segmentArea (int w, int h)
{
    // Integer division truncates: h = 30 gives a 3 px margin, while h = 9 gives none.
    const int margin = h * 10 / 100;
    return juce::Rectangle<int> (0, 0, w, h).reduced (margin);
}

// The gradient fills below run between two points; a run of no length draws nothing.
void outlineWithGradient (juce::Graphics& g, juce::Colour from, float fromY, juce::Colour to, float length,
                          juce::Rectangle<float> shape, float corner, float thickness)
{
    // The negated test also rejects a NaN length.
    if (! (length > 0.0f) || shape.isEmpty())
        return;
    g.setGradientFill (juce::ColourGradient (from, 0.0f, fromY, to, 0.0f, fromY + length, false));
    g.drawRoundedRectangle (shape, corner, thickness);
}
} // namespace

// Computes the bounds without components. Example: 3 segments, 200 × 30 at 25 % give an area from
// x 3 to 197, widths of 50 and gaps of 22, so x = 3, 75 and 147, each running from y 3 to 27.
std::vector<juce::Rectangle<int>> multiButtonSegmentBounds (int segments, int w, int h, int segmentWidthPercent)
{
    auto row = segmentRow();
    for (int i = 0; i < segments; ++i)
        row.items.add (segmentItem ({}, w, segmentWidthPercent));
    row.performLayout (segmentArea (w, h));

    // Truncated as the flex box itself places components.
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& item : row.items)
        bounds.push_back (juce::Rectangle<int>::leftTopRightBottom ((int) item.currentBounds.getX(),
                                                                     (int) item.currentBounds.getY(),
                                                                     (int) item.currentBounds.getRight(),
                                                                     (int) item.currentBounds.getBottom()));
    return bounds;
}

juce::Rectangle<float> multiButtonPillBounds (juce::Rectangle<int> segmentBounds)
{
    const auto b = segmentBounds.toFloat();
    // Example: a 24 px high segment loses 0.24 px on each side.
    return b.reduced (0.01f * b.getHeight());
}

template <int N>
BWMultiButton<N>::BWMultiButton (const std::array<const char*, (size_t) N>& labels, bool outline)
    : backgroundColour (palette[8]), gradientOutline (outline)
{
    for (int i = 0; i < N; ++i)
    {
        auto& segment = buttons[(size_t) i];
        segment.setButtonText (labels[(size_t) i]);
        segment.addListener (this);
        segment.setLookAndFeel (this);
        // Clicking toggles the segment by itself, even switching the selected one off;
        // buttonClicked then restores a single toggled segment.
        segment.setClickingTogglesState (true);
        addAndMakeVisible (segment);
    }
    // selectedIndex starts at 0, so the first segment is lit before any model value is shown.
    buttons[(size_t) selectedIndex].setToggleState (true, juce::dontSendNotification);
}

template <int N>
BWMultiButton<N>::~BWMultiButton()
{
    // The segments' look is this object: let go of it before the look base is destroyed.
    for (auto& segment : buttons)
        segment.setLookAndFeel (nullptr);
}

template <int N>
void BWMultiButton<N>::addListener (BWMultiButtonListener* listener)
{
    // Null and repeated registrations are ignored, so each listener is called once per click.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

template <int N>
void BWMultiButton<N>::setSelectedIndex (int index)
{
    // Example: with N = 3, an index of 3 or −1 stores −1, and the loop below turns every segment
    // off.
    selectedIndex = (index >= 0 && index < N) ? index : -1;
    for (int i = 0; i < N; ++i)
        buttons[(size_t) i].setToggleState (i == selectedIndex, juce::dontSendNotification);
    repaint(); // the lit pill is this component's painting, not the segments'
}

template <int N>
void BWMultiButton<N>::setSegmentWidthPercent (int percent)
{
    segmentWidthPercent = percent;
    repaint();
}

template <int N>
void BWMultiButton<N>::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

template <int N>
void BWMultiButton<N>::setTextHeightPercent (float percent)
{
    textHeightPercent = percent;
    repaint();
}

template <int N>
void BWMultiButton<N>::resized()
{
    auto row = segmentRow();
    for (auto& segment : buttons)
        row.items.add (segmentItem (juce::FlexItem (segment), getWidth(), segmentWidthPercent));
    row.performLayout (segmentArea (getWidth(), getHeight()));
}

template <int N>
void BWMultiButton<N>::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    if (! (W > 0.0f && H > 0.0f))
        return;

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (backgroundColour);
    // A radius of half the height rounds the ends fully into a capsule.
    g.fillRoundedRectangle (bounds, 0.5f * H);

    if (gradientOutline)
    {
        // The outline's gradient runs horizontally across the whole width.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff936debu), 0.0f, 0.0f,
                                                 juce::Colour (0xff4f46a3u), W, 0.0f, false));
        g.drawRoundedRectangle (bounds.reduced (0.05f * H), 0.45f * H, 0.03f * H);
    }

    for (auto& segment : buttons)
    {
        // Only toggled segments get a pill; after an out-of-range index none do.
        if (! segment.getToggleState())
            continue;

        const auto pill = multiButtonPillBounds (segment.getBounds());
        if (pill.isEmpty())
            continue;
        const auto c = 0.5f * pill.getHeight();

        g.setColour (palette[25]);
        g.fillRoundedRectangle (pill, c);

        // A light sheen along the top edge and a faint shade below, so the pill stands out.
        outlineWithGradient (g, juce::Colour (0x1aeeeeeeu), pill.getY(), juce::Colours::transparentBlack,
                             juce::jmax (pill.getHeight() - c, 0.0f),
                             pill.withY (pill.getY() + 0.03f * H), c, 0.05f * pill.getHeight());
        // Starts half the selector's height below the pill's top; when the pill is no taller than
        // that, the length is zero and outlineWithGradient draws nothing.
        outlineWithGradient (g, juce::Colours::transparentBlack, pill.getY() + 0.5f * H, juce::Colour (0x0d000000u),
                             juce::jmax (pill.getHeight() - 0.5f * H, 0.0f),
                             pill.expanded (0.05f * H), c, 0.15f * pill.getHeight());
    }
}

template <int N>
void BWMultiButton<N>::buttonClicked (juce::Button* button)
{
    // Any button that is not one of the segments is ignored.
    int clicked = -1;
    for (int i = 0; i < N; ++i)
        if (&buttons[(size_t) i] == button)
            clicked = i;
    if (clicked < 0)
        return;

    // selectedIndex is -1 after an out-of-range setSelectedIndex; the next segment is then 0.
    const int target = advancesOnClick ? (selectedIndex + 1 + N) % N : clicked;
    selectedIndex = target;
    // Needed after every click because clickingTogglesState has already flipped the clicked
    // segment alone.
    for (int i = 0; i < N; ++i)
        buttons[(size_t) i].setToggleState (i == selectedIndex, juce::dontSendNotification);
    repaint();

    // Last registered first; a copy, so a listener that registers another one mid-call is safe.
    const auto toCall = listeners;
    for (auto it = toCall.rbegin(); it != toCall.rend(); ++it)
        (*it)->multiButtonChanged (this, selectedIndex);
}

template <int N>
juce::Font BWMultiButton<N>::getTextButtonFont (juce::TextButton&, int)
{
    // The selector's height, not the segment's.
    return BWAssets::getBoldFont ((float) getHeight() * textHeightPercent / 100.0f);
}

// Left empty: the segments draw no background, and the lit pill comes from the selector's paint.
template <int N>
void BWMultiButton<N>::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

template <int N>
void BWMultiButton<N>::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.getToggleState() ? palette[32] : palette[33]);
    const int h = button.getHeight();
    // The text box is moved down by 6 % of the segment's height; the toggled segment's text takes
    // a different colour.
    g.drawFittedText (button.getButtonText(), juce::Rectangle<int> (0, (int) (0.06f * (float) h), button.getWidth(), h),
                      juce::Justification::centred, 1);
}

// The member definitions live only in this file, so these two instantiations, matching the
// header's extern declarations, are the only sizes other files can use.
template class BWMultiButton<2>;
template class BWMultiButton<3>;
