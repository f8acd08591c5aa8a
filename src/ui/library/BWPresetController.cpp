/*
 * Lays out and drives the header's preset bar. compute places the bar's pieces from its size, and
 * paint and resized both use it, so the drawn field and the buttons always agree. The name button
 * follows the manager's current preset through a signal and shows it without its kind letter. The
 * arrows step the preset list's selection, and the load icon only clicks the name button.
 */
#include "ui/library/BWPresetController.h"

#include "plugin/BWManager.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWPalette.h"
#include "ui/library/BWPresetList.h"

#include <cmath>

BWPresetControllerLayout BWPresetControllerLayout::compute (int width, int height)
{
    BWPresetControllerLayout l;
    const float W = (float) width, H = (float) height;

    // Example for a bar of 400 x 40: save is 60 wide at x 340; load is 60 wide at x 288, 8 pixels
    // into save. That leaves R = 280, a margin of 3 and a name of 274 x 34. The arrows are each 36
    // wide, at x 0 and x 244. The field is 280 wide with a corner of 20.
    const float saveW = juce::jmin (W, 0.15f * W);
    l.save = { W - saveW, 0.0f, saveW, H };
    float rest = W - saveW;

    // The load icon overlaps the save icon a little.
    const float loadW = juce::jmin (rest, 0.15f * W);
    rest -= loadW;
    l.load = { rest + 0.02f * W, 0.0f, loadW, H };

    const float R = rest;
    // The margin is at least 1 pixel, even in a very short bar.
    const float m = juce::jmax (1.0f, std::floor (0.08f * H));
    l.name = { m, m, juce::jmax (0.0f, R - 2.0f * m), juce::jmax (0.0f, H - 2.0f * m) };

    const float previousW = juce::jmin (R, 0.9f * H);
    l.previous = { 0.0f, 0.0f, previousW, H };
    // The next arrow gets only what the previous arrow left, so the two never overlap.
    const float nextW = juce::jmin (R - previousW, 0.9f * H);
    l.next = { R - nextW, 0.0f, nextW, H };

    // The field spans 70% of the width, which runs under the load icon in front of the save icon.
    l.field = { 0.0f, 0.0f, juce::jmax (0.0f, W - 0.3f * W), H };
    l.fieldCorner = 0.5f * H;
    return l;
}

juce::Rectangle<float> BWPresetControllerLayout::nameTextArea (int width, int height)
{
    const float h = (float) height;
    // A square of the button's height is kept free at each side for the arrows. For example, 274 x
    // 34 gives {34, 0, 206, 34}, and the width never goes below 0.
    return { h, 0.0f, juce::jmax (0.0f, (float) width - 2.0f * h), h };
}

float BWPresetControllerLayout::nameFontHeight (int height)
{
    return 0.42f * (float) height;
}

//==============================================================================
void BWPresetController::PresetButton::showPreset (juce::String id)
{
    // The kind letter goes whole, whatever its encoding.
    const auto name = id.isEmpty() ? juce::String() : juce::String (id.getCharPointer() + 1);

    // Repaints only when the shown text really changes.
    if (name != getButtonText())
    {
        setButtonText (name);
        repaint();
    }
}

void BWPresetController::PresetButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (palette[32]);
    g.setFont (BWAssets::getExtraBoldFont (BWPresetControllerLayout::nameFontHeight (getHeight())));
    // Fitted on one line: a long factory name is narrowed a little rather than losing its
    // end, which carries the key.
    g.drawFittedText (getButtonText(), BWPresetControllerLayout::nameTextArea (getWidth(), getHeight()).toNearestInt(),
                      juce::Justification::centred, 1);
}

//==============================================================================
BWPresetController::BWPresetController (BWManager& m, BWPresetList* l)
    : manager (m),
      presets (m.presetManager),
      list (l)
{
    presetButton.setClickingTogglesState (true);
    presetButton.showPreset (presets.currentPresetId);
    // From here on, each change of the current preset renames the button.
    presetButton.bind (presets.currentPresetChanged, &PresetButton::showPreset);

    previousButton.setImages (BWAssets::getArrowFillLeftIcon (false), nullptr, BWAssets::getArrowFillLeftIcon (true));
    previousButton.imageInsetPercent = 34;
    nextButton.setImages (BWAssets::getArrowFillRightIcon (false), nullptr, BWAssets::getArrowFillRightIcon (true));
    nextButton.imageInsetPercent = 34;
    loadButton.setImages (BWAssets::getLoadIcon (false), nullptr, BWAssets::getLoadIcon (true));
    loadButton.imageInsetPercent = 27;
    saveButton.setImages (BWAssets::getSaveIcon (false), nullptr, BWAssets::getSaveIcon (true));
    saveButton.imageInsetPercent = 30;

    previousButton.onClick = [this] {
        // The bar can be built without a list, and then the arrows do nothing.
        if (list != nullptr)
            list->selectRelative (-1);
    };
    nextButton.onClick = [this] {
        if (list != nullptr)
            list->selectRelative (1);
    };
    // Loading goes through the name button's click, so whatever listens to the name reacts to
    // both.
    loadButton.onClick = [this] { presetButton.triggerClick(); };

    addAndMakeVisible (presetButton);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (saveButton);
}

BWPresetController::~BWPresetController() = default;

void BWPresetController::paint (juce::Graphics& g)
{
    // The field is drawn behind the buttons, from the same layout that resized uses.
    const auto l = BWPresetControllerLayout::compute (getWidth(), getHeight());
    g.setColour (palette[55]);
    g.fillRoundedRectangle (l.field, l.fieldCorner);
}

void BWPresetController::resized()
{
    const auto l = BWPresetControllerLayout::compute (getWidth(), getHeight());
    saveButton.setBounds (l.save.toNearestInt());
    loadButton.setBounds (l.load.toNearestInt());
    presetButton.setBounds (l.name.toNearestInt());
    previousButton.setBounds (l.previous.toNearestInt());
    nextButton.setBounds (l.next.toNearestInt());
}
