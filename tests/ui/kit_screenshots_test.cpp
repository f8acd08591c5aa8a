/*
 * Renders the kit's widgets offscreen in their states and gathers the pictures onto contact sheets
 * written as PNGs; the tests check only that the files exist. Two shoot overloads do the work.
 * Each places the widget 8 px inside a temporary opaque Stage, paints twice and detaches it again,
 * so one widget object can be reused across states and settings. The Button overload also forces
 * toggle state, button state and enabled state before painting, then resets the button to normal.
 * Each look set on a widget here is cleared again before the look goes out of scope.
 */
#include "UiHarness.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDiceButtonLAF.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWHeaderButtonLAF.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/kit/BWMultiButton.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPlainButtonLAF.h"
#include "ui/kit/BWRoundDrawableButton.h"
#include "ui/kit/BWRoundedDrawableButton.h"
#include "ui/kit/BWVolumeSliderLAF.h"

#include <gtest/gtest.h>

namespace kit_screenshots_test
{

// Offscreen contact sheets of the kit's widgets in their states, for people to look at:
// screenshots/kit_buttons.png and screenshots/kit_selectors.png in the build tree.

namespace
{
// A panel-coloured stage a widget is shown on, as it would sit in a view.
struct Stage : juce::Component
{
    // Opaque because paint fills the whole stage.
    explicit Stage (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

enum class State { off, over, down, on, disabled };

const char* nameOf (State s)
{
    // State::over is labelled "hover". The trailing empty string covers a value outside the enum.
    switch (s)
    {
        case State::off: return "off";
        case State::over: return "hover";
        case State::down: return "down";
        case State::on: return "on";
        case State::disabled: return "disabled";
    }
    return "";
}

// Shows `widget` (w × h) on a stage in the given state and returns its picture.
juce::Image shoot (juce::Button& widget, int w, int h, State state, juce::Colour stageColour = palette[0])
{
    Stage stage (stageColour);
    stage.setSize (w + 16, h + 16);
    widget.setBounds ({}); // a fresh layout, so settings changed since the last one apply
    widget.setBounds (8, 8, w, h);
    stage.addAndMakeVisible (widget);
    // Only State::on sets the toggle, so shooting an off state after an on one clears it again.
    widget.setToggleState (state == State::on, juce::dontSendNotification);
    // Disabled and on are drawn with the normal button state; only down and over change it.
    widget.setState (state == State::down ? juce::Button::buttonDown
                                          : (state == State::over ? juce::Button::buttonOver : juce::Button::buttonNormal));
    // Disabling the stage rather than the widget shows the disabled look through the parent, while
    // the widget's own flag stays on for the next shot.
    stage.setEnabled (state != State::disabled);
    uitest::snapshot (stage); // effects installed by the first paint show in the second
    auto picture = uitest::snapshot (stage);
    // Detaching before the stage goes out of scope keeps the widget from being left with a
    // destroyed parent.
    stage.removeChildComponent (&widget);
    // Resetting to normal means the next shot starts from a clean state.
    widget.setState (juce::Button::buttonNormal);
    return picture;
}

// Widgets without button states, such as sliders and selectors, are shot as they are configured.
juce::Image shoot (juce::Component& widget, int w, int h, juce::Colour stageColour = palette[0])
{
    Stage stage (stageColour);
    stage.setSize (w + 16, h + 16);
    widget.setBounds ({}); // a fresh layout, so settings changed since the last one apply
    widget.setBounds (8, 8, w, h);
    stage.addAndMakeVisible (widget);
    uitest::snapshot (stage);
    auto picture = uitest::snapshot (stage);
    stage.removeChildComponent (&widget);
    return picture;
}

TEST (KitScreenshots, Buttons)
{
    uitest::ContactSheet sheet (palette[43], 6);
    // Hover is left out of the round pads' states.
    const State allStates[] = { State::off, State::down, State::on, State::disabled };

    {
        BWRoundDrawableButton pads (BWAssets::getPadsIcon (true), BWAssets::getPadsIcon (false), true);
        for (const auto s : allStates)
            sheet.add (juce::String ("round ") + nameOf (s), shoot (pads, 44, 44, s, palette[11]));
        BWRoundDrawableButton clear (BWAssets::getCloseIcon (true), BWAssets::getCloseIcon (false), false);
        // Transparent colours show how the round button looks with only its icon.
        clear.setColours (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
        sheet.add ("round transparent off", shoot (clear, 44, 44, State::off, palette[11]));
        sheet.add ("round transparent down", shoot (clear, 44, 44, State::down, palette[11]));
    }

    struct RoundedStyle
    {
        const char* name;
        bool toggles, alt, toggleStyle, flat;
    };
    const RoundedStyle roundedStyles[] = { { "rounded momentary", false, false, false, false },
                                         { "rounded toggling", true, false, false, false },
                                         { "rounded flat", true, false, false, true },
                                         { "rounded altColour", true, true, false, false } };
    for (const auto& style : roundedStyles)
    {
        BWRoundedDrawableButton button (BWAssets::getTriggerIcon (true), BWAssets::getTriggerIcon (false), style.toggles, style.alt);
        button.useToggleStyle = style.toggleStyle;
        button.flatStyle = style.flat;
        for (const auto s : { State::off, State::down, State::on })
            sheet.add (juce::String (style.name) + " " + nameOf (s), shoot (button, 60, 40, s));
    }
    {
        BWRoundedDrawableButton lock (BWAssets::getLockIcon (true), BWAssets::getLockIcon (false), true, false);
        lock.setIconSizePercent (50);
        sheet.add ("rounded lock 50 % on", shoot (lock, 60, 40, State::on));
        // Null icons must still paint in the down state.
        BWRoundedDrawableButton none (nullptr, nullptr, false, false);
        sheet.add ("rounded, null icon down", shoot (none, 60, 40, State::down));
    }

    {
        BWDrawableButton save ({}, juce::DrawableButton::ImageFitted);
        // Normal image, no over image, and a down image, so the two shots show different icons.
        save.setImages (BWAssets::getSaveIcon (false), nullptr, BWAssets::getSaveIcon (true));
        for (const auto s : { State::off, State::down })
            sheet.add (juce::String ("drawable 38 % ") + nameOf (s), shoot (save, 100, 40, s));
        // The new inset takes effect because shoot clears the bounds before laying out again.
        save.imageInsetPercent = 10;
        sheet.add ("drawable 10 %", shoot (save, 100, 40, State::off));

        BWPlainButtonLAF plain;
        plain.backgroundColour = palette[66];
        plain.backgroundDownColour = palette[66].darker (0.4f);
        plain.textColour = palette[32];
        plain.textDownColour = palette[32];
        plain.fontHeightPercent = 36;
        plain.cornerPercent = 8;
        juce::TextButton yes ("YES");
        yes.setLookAndFeel (&plain);
        for (const auto s : { State::off, State::over, State::down, State::on })
            sheet.add (juce::String ("plain ") + nameOf (s), shoot (yes, 100, 40, s));
        BWDrawableButton load ({}, juce::DrawableButton::ImageFitted);
        load.imageInsetPercent = 20;
        load.setImages (BWAssets::getLoadIcon (false));
        // The same plain look also styles a drawable button, so one look has two users here.
        load.setLookAndFeel (&plain);
        sheet.add ("plain on drawable", shoot (load, 100, 40, State::off));
        // Both buttons are detached before plain goes out of scope at the end of the block.
        load.setLookAndFeel (nullptr);
        yes.setLookAndFeel (nullptr);
    }

    {
        BWDiceButtonLAF withIcon (true), withoutIcon (false);
        juce::TextButton dice;
        for (auto* look : { &withIcon, &withoutIcon })
        {
            // One button shown under each dice look in turn.
            dice.setLookAndFeel (look);
            for (const auto s : { State::off, State::down, State::disabled })
                sheet.add (juce::String (look->showDiceIcon ? "dice " : "dice, no icon ") + nameOf (s),
                           shoot (dice, 44, 44, s));
        }
        dice.setLookAndFeel (&withIcon);
        // A 60 × 30 shot shows the dice look in a non-square box.
        sheet.add ("dice 60 x 30", shoot (dice, 60, 30, State::off));
        dice.setLookAndFeel (nullptr);
    }

    {
        BWVolumeSliderLAF look;
        juce::Slider voice (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        voice.setLookAndFeel (&look);
        voice.setRange (0.0, 1.0);
        for (const double v : { 0.0, 0.5, 1.0 })
        {
            voice.setValue (v, juce::dontSendNotification);
            // juce::String (v, 1) labels the shots 0.0, 0.5 and 1.0.
            sheet.add ("voice slider " + juce::String (v, 1), shoot (voice, 150, 20));
        }
        voice.setLookAndFeel (nullptr);
    }

    {
        // A mask over a button, as the chord editor covers controls that do not apply.
        Stage panel (palette[0]);
        panel.setSize (150, 56);
        juce::TextButton covered ("INVERT");
        covered.setColour (juce::TextButton::buttonColourId, palette[25]);
        covered.setBounds (10, 8, 130, 40);
        panel.addAndMakeVisible (covered);
        // The same panel is shot before and after the mask is added; the mask is added later, so
        // it sits in front of the button.
        sheet.add ("button without mask", uitest::snapshot (panel));
        BWMaskComponent mask (palette[5].withAlpha ((juce::uint8) 0xcc), 50.0f);
        mask.setBounds (10, 8, 130, 40);
        panel.addAndMakeVisible (mask);
        sheet.add ("mask over button", uitest::snapshot (panel));
    }

    const auto file = uitest::writeScreenshot (sheet.render(), "kit_buttons.png");
    EXPECT_TRUE (file.existsAsFile());
}

TEST (KitScreenshots, Selectors)
{
    uitest::ContactSheet sheet (palette[43], 3);

    {
        BWMultiButton<2> arpTime ("ARP", "TIME", false);
        arpTime.setSegmentWidthPercent (50);
        arpTime.setTextHeightPercent (40.0f);
        for (int i = 0; i < 2; ++i)
        {
            arpTime.setSelectedIndex (i);
            sheet.add ("ARP/TIME " + juce::String (i), shoot (arpTime, 200, 40));
        }
    }
    {
        BWMultiButton<2> onOff ("OFF", "ON", true);
        onOff.setSegmentWidthPercent (50);
        onOff.setBackgroundColour (palette[11]);
        onOff.setTextHeightPercent (26.0f);
        for (int i = 0; i < 2; ++i)
        {
            onOff.setSelectedIndex (i);
            sheet.add ("OFF/ON outline " + juce::String (i), shoot (onOff, 120, 40));
        }
    }
    {
        BWMultiButton<3> octave ("-12", "0", "+12", false);
        for (int i = 0; i < 3; ++i)
        {
            octave.setSelectedIndex (i);
            sheet.add ("-12/0/+12 " + juce::String (i), shoot (octave, 200, 40));
        }
        // Index 5 is past the three segments; the shot records how the selector draws then.
        octave.setSelectedIndex (5);
        sheet.add ("-12/0/+12 out of range", shoot (octave, 200, 40));
    }
    {
        BWMultiButton<2> progRand ("PROG", "RAND", true);
        progRand.setSegmentWidthPercent (50);
        progRand.setBackgroundColour (palette[11]);
        progRand.setTextHeightPercent (25.0f);
        for (int i = 0; i < 2; ++i)
        {
            progRand.setSelectedIndex (i);
            sheet.add ("PROG/RAND " + juce::String (i), shoot (progRand, 160, 40));
        }
    }
    {
        BWHeaderButtonLAF header, pads, settings;
        pads.textHeight44 = true;
        settings.textHeight42 = true;
        juce::TextButton button ("UNDO");
        for (auto* look : { &header, &pads, &settings })
        {
            button.setLookAndFeel (look);
            // Each label names its look's text-height setting; the loop compares against the
            // addresses of the three looks.
            const juce::String style = look == &header ? "header 25 %" : (look == &pads ? "header 44 %" : "header 42 %");
            for (const auto s : { State::off, State::down, State::on })
                sheet.add (style + " " + nameOf (s), shoot (button, 120, 40, s, palette[55]));
        }
        button.setLookAndFeel (nullptr);
        // A header look installs its glow as the button's effect when painting, so the effect is
        // cleared too before the looks die at the end of the block.
        button.setComponentEffect (nullptr);
    }

    const auto file = uitest::writeScreenshot (sheet.render(), "kit_selectors.png");
    EXPECT_TRUE (file.existsAsFile());
}
} // namespace
} // namespace kit_screenshots_test
