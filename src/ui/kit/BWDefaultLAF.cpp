#include "ui/kit/BWDefaultLAF.h"

#include "model/BWConstants.h"
#include "ui/kit/BWAssets.h"

#include <algorithm>

BWDefaultLAF::~BWDefaultLAF() = default;

void BWDefaultLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                         bool, bool)
{
    // A corner of half the height makes a pill; the graphics layer limits it to half the
    // shorter side, so a square button becomes a circle.
    const auto height = (float) button.getHeight();
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), height, height * 50.0f / 100.0f);
}

juce::Font BWDefaultLAF::getTextButtonFont (juce::TextButton& button, int)
{
    // The button's own height, not the height JUCE passes (which may be a layout guess).
    return BWAssets::getBoldFont ((float) (button.getHeight() * 45) / 100.0f);
}

void BWDefaultLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    // A virtual call, so a look derived from this one may change the font.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour ((shouldDrawButtonAsDown || button.getToggleState()) ? palette[25] : palette[33]);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

void BWDefaultLAF::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int, int, double progress,
                                    const juce::String&)
{
    const auto w = (float) bar.getWidth();
    const auto h = (float) bar.getHeight();

    juce::Path pill;
    pill.addRoundedRectangle (0.0f, 0.0f, w, h, h * 50.0f / 100.0f);
    g.reduceClipRegion (pill);
    g.fillAll (juce::Colours::black);

    // A negative (or undefined) progress fills nothing; one above 1 is clipped by the pill.
    const auto p = (float) progress;
    const auto fillWidth = std::max (0.0f, p * 100.0f * w / 100.0f);
    g.setColour (palette[25]);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, fillWidth, h));
}

void BWDefaultLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, (float) height * 7.0f / 100.0f);
}

void BWDefaultLAF::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // Text editors have no outline, focused or not.
}

BWTitlePlacement placeWindowTitle (int barWidth, int titleSpaceX, int titleSpaceW, int textWidth, bool onLeft)
{
    BWTitlePlacement placement;
    placement.width = std::max (0, std::min (textWidth, titleSpaceW));
    placement.x = onLeft ? titleSpaceX : std::max (titleSpaceX, (barWidth - placement.width) / 2);

    if (placement.x + placement.width > titleSpaceX + titleSpaceW)
        placement.x = titleSpaceX + titleSpaceW - placement.width;

    return placement;
}

void BWDefaultLAF::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                               int titleSpaceX, int titleSpaceW, const juce::Image*,
                                               bool drawTitleTextOnLeft)
{
    if (w <= 0 || h <= 0)
        return;

    g.fillAll (palette[0]);

    const auto font = BWAssets::getSemiBoldFont (0.7f * (float) h);
    g.setFont (font);

    const auto& name = window.getName();
    const auto textWidth = (int) font.getStringWidth (name);
    const auto placement = placeWindowTitle (w, titleSpaceX, titleSpaceW, textWidth, drawTitleTextOnLeft);

    g.setColour (window.isActiveWindow() ? palette[32] : palette[33]);
    g.drawText (name, placement.x, 0, placement.width, h, juce::Justification::centredLeft, true);
}

int BWDefaultLAF::getTabButtonOverlap (int tabDepth)
{
    return (int) ((double) tabDepth * -0.2);
}

int BWDefaultLAF::getTabButtonBestWidth (juce::TabBarButton&, int tabDepth)
{
    return 3 * tabDepth;
}

void BWDefaultLAF::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const auto corner = h * 20.0f / 100.0f;

    juce::Path tab;
    tab.addRoundedRectangle (0.0f, 0.0f, w, h, corner, corner, true, true, false, false);

    // Front and back tabs name different entries that hold the same colour.
    g.setColour (button.getToggleState() ? palette[0] : palette[1]);
    g.fillPath (tab);

    g.setColour (palette[32]);
    g.setFont (BWAssets::getBoldFont (h * 50.0f / 100.0f));
    g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                juce::Justification::centred, true);
}
