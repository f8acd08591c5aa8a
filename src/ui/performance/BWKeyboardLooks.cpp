/*
 * Computes the geometry and paints the looks of the keyboard strip's preset slot row, bend switch
 * and drag buttons. computePresetSlotBounds lays out sixteen fixed-width items with a FlexBox and
 * rounds their edges. BWBottomPresetSelector owns its sixteen slot buttons, places them from that
 * function in resized and, as their LookAndFeel, paints each one from its caption and toggle
 * state. BWBendButton paints itself the same way. BWDragButtonLAF draws the pill, socket icon and
 * caption of any button that installs it. The two destructors reset the buttons' look to nullptr,
 * so no button points at a look that is being destroyed.
 */
#include "ui/performance/BWKeyboardLooks.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"

namespace
{
// Lit or held tabs stand out by a tenth, the way the other buttons of the strip do.
constexpr float pressShade = 0.1f;
} // namespace

std::array<juce::Rectangle<int>, 16> computePresetSlotBounds (int width, int height)
{
    juce::FlexBox flex (juce::FlexBox::Direction::row, juce::FlexBox::Wrap::noWrap,
                        juce::FlexBox::AlignContent::stretch, juce::FlexBox::AlignItems::stretch,
                        juce::FlexBox::JustifyContent::spaceBetween);
    for (int i = 0; i < 16; ++i)
        flex.items.add (juce::FlexItem().withWidth (0.0545f * (float) width).withFlex (0.0f, 1.0f));

    flex.performLayout (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height));

    std::array<juce::Rectangle<int>, 16> bounds;
    for (int i = 0; i < 16; ++i)
    {
        // Each edge to its nearest pixel, so the gaps stay equal within a pixel.
        const auto& r = flex.items.getReference (i).currentBounds;
        // Continuing W = 800: slot 0 spans 0..43.6, which becomes 0..44. Slot 1 spans
        // 50.43..94.03, which becomes 50..94. Both come out 44 px wide.
        bounds[(size_t) i] = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                                                                       juce::roundToInt (r.getRight()),
                                                                       juce::roundToInt (r.getBottom()));
    }
    return bounds;
}

juce::Rectangle<float> computeDragButtonIconArea (int width, int height)
{
    // Only the height matters, so the icon area is a square set in from the top-left corner.
    juce::ignoreUnused (width);
    // Example h = 40: e = 6.32, and the square is 27.36 px on a side at (6.32, 6.32).
    const float h = (float) height, e = 0.158f * h;
    return { e, e, std::max (0.0f, h - 2.0f * e), std::max (0.0f, h - 2.0f * e) };
}

//==============================================================================
BWBottomPresetSelector::BWBottomPresetSelector (juce::Button::Listener* listener)
{
    for (int i = 0; i < numSlots; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (juce::String (i + 1));
        // The selector is the look of every slot; its destructor detaches the look again.
        button->setLookAndFeel (this);
        // With a null listener, the slots are created but report their clicks to no one.
        if (listener != nullptr)
            button->addListener (listener);
        addAndMakeVisible (*button);
        slots[(size_t) i] = std::move (button);
    }
}

BWBottomPresetSelector::~BWBottomPresetSelector()
{
    for (auto& button : slots)
        button->setLookAndFeel (nullptr);
}

void BWBottomPresetSelector::resized()
{
    const auto bounds = computePresetSlotBounds (getWidth(), getHeight());
    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i]->setBounds (bounds[(size_t) i]);
}

void BWBottomPresetSelector::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                   bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // The fill is 1.1 times the button's height, so its lower rounded corners fall below the
    // button and are clipped away. Only the upper corners show rounded.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, w, 1.1f * h);
    // The caption "+" is the only sign of an empty slot; BWKeyboardPanel::refreshPresetSlots sets
    // it.
    const bool empty = button.getButtonText() == "+";
    const bool on = button.getToggleState();

    if (empty)
    {
        // Empty: a 1 px rim of palette[43] around an inner fill that brightens while the button is
        // pressed.
        g.setColour (palette[43]);
        g.fillRoundedRectangle (area, 0.15f * w);
        const auto inner = area.reduced (1.0f);
        g.setColour (down ? palette[43].brighter (pressShade) : palette[43]);
        g.fillRoundedRectangle (inner, 0.15f * inner.getWidth());
    }
    else
    {
        // A lit slot ignores the press; an unlit one darkens while held.
        g.setColour (on ? palette[25] : (down ? palette[44].darker (pressShade) : palette[44]));
        g.fillRoundedRectangle (area, 0.15f * w);
    }

    if (on)
    {
        // The glow follows the button's rectangle inset by 20 % of its height on every side, with
        // fully rounded ends.
        const auto pill = juce::Rectangle<float> (w, h).reduced (0.2f * h);
        juce::Path glow;
        glow.addRoundedRectangle (pill, 0.5f * pill.getHeight());
        juce::DropShadow (palette[32].withAlpha ((juce::uint8) 0x1a), 10, {}).drawForPath (g, glow);
    }

    // The caption is drawn here because drawButtonText is empty for this look.
    g.setColour (empty ? palette[33] : palette[32]);
    g.setFont (BWAssets::getBoldFont (0.4f * h));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
BWBendButton::BWBendButton() : juce::TextButton ("BEND")
{
    // The button toggles itself on click and uses itself as its look. The destructor detaches the
    // look before the LookAndFeel_V4 base goes away.
    setClickingTogglesState (true);
    setLookAndFeel (this);
}

BWBendButton::~BWBendButton()
{
    setLookAndFeel (nullptr);
}

void BWBendButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();

    g.setColour (on ? palette[32] : palette[33]);
    g.setFont (BWAssets::getBoldFont (0.3f * h));
    // The caption fills the left 70 % of the width; the icon box starts at 57 %, so the two
    // overlap slightly.
    g.drawFittedText ("BEND", juce::Rectangle<float> (0.0f, 0.0f, 0.7f * w, h).toNearestInt(),
                      juce::Justification::centred, 1, 1.0f);

    // The icon box is 0.45 h wide and a full h tall, raised by 3 % of the height. The icon chosen
    // follows the toggle state.
    drawDrawableWithin (g, BWAssets::getBendIcon (on), { 0.57f * w, -0.03f * h, 0.45f * h, h });
}

//==============================================================================
void BWDragButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (palette[14]);
    g.fillRoundedRectangle (bounds, 0.5f * bounds.getHeight());

    // While the button is held, the pressed version of the socket icon is stretched into the
    // square from computeDragButtonIconArea.
    drawDrawableWithin (g, BWAssets::getMidiSocketIcon (down), computeDragButtonIconArea (button.getWidth(), button.getHeight()),
                        juce::RectanglePlacement::stretchToFit);
}

void BWDragButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    g.setColour (down ? palette[32] : palette[48]);
    g.setFont (BWAssets::getBoldFont (0.23f * h));
    // The text starts 1.1 h from the left, past the icon square, which ends at 0.842 h. For h =
    // 40, the text starts at 44 px and the icon ends at 33.7 px.
    g.drawFittedText (button.getButtonText(),
                      juce::Rectangle<float> (1.1f * h, 0.0f, std::max (0.0f, w - 1.1f * h), h).toNearestInt(),
                      juce::Justification::centredLeft, 1, 1.0f);

    // isEnabled() is false when any parent is disabled as well.
    if (! button.isEnabled())
    {
        // The veil is drawn last, so it covers the pill, the icon and the text alike.
        g.setColour (palette[11].withAlpha ((juce::uint8) 0xbf));
        g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 0.5f * h);
    }
}
