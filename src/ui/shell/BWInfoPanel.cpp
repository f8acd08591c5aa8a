#include "ui/shell/BWInfoPanel.h"

#include "plugin/BWProcessor.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"

BWInfoPanel::LinkButton::LinkButton (const juce::URL& page, BWUrlOpener& o)
    : juce::HyperlinkButton ({}, page),
      opener (&o)
{
}

void BWInfoPanel::LinkButton::clicked()
{
    try
    {
        // The URL goes to the opener supplied by the owner, and any exception it throws is
        // swallowed.
        opener->open (getURL());
    }
    catch (...)
    {
        // No browser is no reason to lose the editor.
    }
}

//==============================================================================
BWInfoPanel::BWInfoPanel (BWUrlOpener& opener)
    : linkButton (juce::URL (webPage), opener)
{
    addAndMakeVisible (closeButton);
    addAndMakeVisible (linkButton);
}

BWInfoPanel::~BWInfoPanel() = default;

int BWInfoPanel::getBuildYear()
{
    // The year is the build's, not the current date.
    return juce::Time::getCompilationDate().getYear();
}

BWInfoPanel::Bands BWInfoPanel::computeBands (int width, int height)
{
    const float w = (float) std::max (0, width);
    const float h = (float) std::max (0, height);
    auto band = [&] (float from, float to) { return juce::Rectangle<float> (0.0f, from * h, w, (to - from) * h); };

    Bands b;
    b.version = band (0.0f, 0.355f);
    b.legal = band (0.669f, 0.709f);
    b.address = band (0.709f, 0.749f);
    b.versionFontHeight = (float) (3 * height) / 100.0f;
    b.smallFontHeight = (float) (2 * height) / 100.0f;
    return b;
}

void BWInfoPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto b = computeBands (w, h);

    g.setColour (palette[0]);
    g.fillRect (juce::Rectangle<float> (0.0f, (float) h / 100.0f, (float) w, (float) h));

    g.setColour (palette[25]);
    g.setFont (BWAssets::getBoldFont (b.versionFontHeight));
    g.drawText (juce::String ("Tunehive") + " Version " + BWProcessor::versionString, b.version,
                juce::Justification::centred, true);

    // The copyright sign is drawn on its own into the blanks the line leaves for it, in a
    // font that is sure to have the glyph.
    const auto legalFont = BWAssets::getBoldFont (b.smallFontHeight);
    const juce::String firstWord ("Copyright ");
    const auto line = firstWord + "   " + juce::String (getBuildYear()) + " " + makerName;
    g.setColour (palette[33]);
    g.setFont (legalFont);
    g.drawText (line, b.legal, juce::Justification::centred, true);

    // The centred line starts at half the spare width, and adding the first word's width finds the
    // blank. An 800 px panel with a 300 px line and a 70 px word puts the sign at 320.
    const float signX = ((float) w - legalFont.getStringWidthFloat (line)) / 2.0f + legalFont.getStringWidthFloat (firstWord);
    g.setFont (juce::Font (b.smallFontHeight));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9")), b.legal.withLeft (signX),
                juce::Justification::centredLeft, false);

    g.setFont (BWAssets::getSemiBoldFont (b.smallFontHeight));
    g.drawText (webAddress, b.address, juce::Justification::centred, true);
}

void BWInfoPanel::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    closeButton.setBounds (getLocalBounds());
    // This band, 65% to 75% of the height, covers the legal and address lines. Because the link
    // was added after the close button, it sits above it there.
    linkButton.setBounds (juce::Rectangle<float> (0.0f, 0.65f * h, w, 0.1f * h).toNearestInt());
}
