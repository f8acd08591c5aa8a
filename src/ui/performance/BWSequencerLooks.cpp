/*
 * Draws the sequencer's preset button, its ON/OFF switch and its reset button. Every area is
 * worked out from the button's current width and height by the helpers in BWSequencerLooksLayout.
 * The preset button is its own look-and-feel: it installs itself on construction and detaches on
 * destruction. Each drawing method returns early for a zero or negative size, which would
 * otherwise give zero font heights and empty areas.
 */
#include "ui/performance/BWSequencerLooks.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWGradientOutline.h"
#include "ui/kit/BWPalette.h"

namespace BWSequencerLooksLayout
{
juce::Rectangle<float> presetNameArea (int width, int height)
{
    // There is a 1.5 H margin at each side. A 300 x 40 button gives x = 60 and width 180, moved
    // down by 3% of H.
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    return { 1.5f * H, 0.03f * H, juce::jmax (0.0f, W - 3.0f * H), H };
}

juce::Rectangle<float> presetHihatArea (int, int height)
{
    const auto H = (float) juce::jmax (0, height);
    // The area spans 0.45 H to 1.05 H, inside the name's left margin. The width is not needed.
    return { 0.45f * H, 0.0f, 0.6f * H, H };
}

juce::Rectangle<float> presetMenuIconArea (int width, int height)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    // A 0.34 H square, centred vertically since 0.33 + 0.17 = 0.5. A 300 x 40 button gives x =
    // 247.4.
    return { 0.812f * W + 0.095f * H, 0.33f * H, 0.34f * H, 0.34f * H };
}

juce::Rectangle<float> linearSwitchLabelArea (int width, int height, bool on)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    // The label sits on the right half when on and on the left half when off.
    const auto half = juce::Rectangle<float> (on ? W / 2.0f : 0.0f, 0.0f, W / 2.0f, H);
    const auto d = 0.1f * H;
    // Inset by a tenth of H on every side: an 80 x 30 switch that is on gives 43,3 34x24.
    return { half.getX() + d, d, juce::jmax (0.0f, half.getWidth() - 2.0f * d), juce::jmax (0.0f, H - 2.0f * d) };
}

juce::Rectangle<float> resetCaptionArea (int width, int height)
{
    const auto W = (float) juce::jmax (0, width), H = (float) juce::jmax (0, height);
    // The caption uses the left 85% of the width, with the top moved down by 2% of H.
    return { 0.0f, 0.02f * H, 0.85f * W, H };
}
} // namespace BWSequencerLooksLayout

//==============================================================================
BWRhythmicPresetButton::BWRhythmicPresetButton()
{
    // Buttons of this class draw through their own overrides, not through the parent's look.
    setLookAndFeel (this);
}

BWRhythmicPresetButton::~BWRhythmicPresetButton()
{
    // Before the look base goes, so JUCE never sees a look destroyed while in use.
    setLookAndFeel (nullptr);
}

void BWRhythmicPresetButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const int W = button.getWidth(), H = button.getHeight();
    if (W <= 0 || H <= 0)
        return;

    drawGradientOutlinedPill (g, (float) W, (float) H, palette[11]);
}

void BWRhythmicPresetButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const int W = button.getWidth(), H = button.getHeight();
    if (W <= 0 || H <= 0)
        return;

    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (0.3f * (float) H));
    g.drawFittedText (button.getButtonText(), BWSequencerLooksLayout::presetNameArea (W, H).toNearestInt(),
                      juce::Justification::centred, 1, 0.75f);

    drawDrawableWithin (g, BWAssets::getHihatIcon(), BWSequencerLooksLayout::presetHihatArea (W, H));
    // The toggle state picks the icon, and stretchToFit fills the whole square.
    drawDrawableWithin (g, button.getToggleState() ? BWAssets::getCloseRedIcon() : BWAssets::getMenuIcon(),
                        BWSequencerLooksLayout::presetMenuIconArea (W, H),
                        juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void BWLinearSwitchLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const int W = button.getWidth(), H = button.getHeight();
    if (W <= 0 || H <= 0)
        return;

    g.setColour (palette[1]);
    // A corner radius of half the height gives fully round ends.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) W, (float) H, 0.5f * (float) H);

    const auto on = button.getToggleState();
    const auto label = BWSequencerLooksLayout::linearSwitchLabelArea (W, H, on);
    g.setColour (palette[32]);
    // The label area is 0.8 H tall, so the font is 0.28 H.
    g.setFont (BWAssets::getSemiBoldFont (0.35f * label.getHeight()));
    g.drawFittedText (on ? "ON" : "OFF", label.toNearestInt(), juce::Justification::centred, 1);
}

//==============================================================================
void ChordLockResetButtonLAF::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool)
{
}

void ChordLockResetButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const int W = button.getWidth(), H = button.getHeight();
    if (W <= 0 || H <= 0)
        return;

    // Only the colour marks a press, since the background draws nothing.
    g.setColour (shouldDrawButtonAsDown ? palette[16] : palette[33]);
    g.setFont (BWAssets::getBoldFont (0.28f * (float) H));
    g.drawFittedText ("RST.", BWSequencerLooksLayout::resetCaptionArea (W, H).toNearestInt(),
                      juce::Justification::centred, 1);
}
