#include "ui/kit/BWAssets.h"

namespace
{
juce::Font makeFont (int style, float height)
{
    juce::Font font (juce::Font::getDefaultSansSerifFontName(), 1.0f, style);
    font.setHeight (height);
    return font.withExtraKerningFactor (0.1f);
}
} // namespace

namespace BWAssets
{
juce::Font getBoldFont (float height) { return makeFont (juce::Font::bold, height); }
juce::Font getSemiBoldFont (float height) { return makeFont (juce::Font::plain, height); }
juce::Font getExtraBoldFont (float height) { return makeFont (juce::Font::bold, height); }
} // namespace BWAssets
