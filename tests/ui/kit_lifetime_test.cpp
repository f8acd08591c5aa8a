/*
 * Builds the kit's widgets, paints them offscreen through the harness and destroys them in the
 * orders real views do. The first test creates four widgets that style themselves under a plain
 * parent, paints them before and after a state change, and tears them down once while attached and
 * once after detaching. The second test builds a panel whose members share looks between several
 * widgets, and checks that painting installs the header look's own glow as the toggled button's
 * effect. Message flushes run both while the panel is alive and after it is gone.
 */
#include "UiHarness.h"

#include "ui/kit/BWDiceButtonLAF.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWHeaderButtonLAF.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/kit/BWMultiButton.h"
#include "ui/kit/BWPlainButtonLAF.h"
#include "ui/kit/BWRoundDrawableButton.h"
#include "ui/kit/BWRoundedDrawableButton.h"
#include "ui/kit/BWVolumeSliderLAF.h"

#include <gtest/gtest.h>

namespace kit_lifetime_test
{

// JUCE asserts when a look is destroyed while a component still uses it; the harness turns
// that into a failure in Debug builds. These build, paint and destroy the kit's widgets the
// way panels do.

namespace
{
// A panel as the views build them: its shared looks are members declared before the widgets
// that use them, and its destructor lets go of them first anyway.
struct PanelWithSharedLooks : juce::Component
{
    PanelWithSharedLooks()
    {
        // Save and load share one header look and toggle on click. Ok and drawable share
        // plainLook, and all five sliders share voiceLook, so each of those looks has several
        // users at teardown.
        for (auto* b : { &save, &load })
        {
            b->setLookAndFeel (&headerLook);
            b->setClickingTogglesState (true);
            addAndMakeVisible (*b);
        }
        // A second header look instance with a different text-height flag means two looks of the
        // same type are alive at once.
        settingsLook.textHeight42 = true;
        settings.setLookAndFeel (&settingsLook);
        addAndMakeVisible (settings);

        plainLook.backgroundColour = juce::Colours::grey;
        plainLook.fontHeightPercent = 40;
        ok.setLookAndFeel (&plainLook);
        addAndMakeVisible (ok);
        drawable.setLookAndFeel (&plainLook);
        addAndMakeVisible (drawable);

        dice.setLookAndFeel (&diceLook);
        addAndMakeVisible (dice);

        for (auto& voice : voices)
        {
            voice.setLookAndFeel (&voiceLook);
            addAndMakeVisible (voice);
        }
        // Mask and catcher get no look. Catcher is added last, so it sits in front of every other
        // child.
        addAndMakeVisible (mask);
        addAndMakeVisible (catcher);
        setSize (400, 200);
    }

    ~PanelWithSharedLooks() override
    {
        // Mask and catcher are left out because they were never given a look.
        for (juce::Component* c : std::initializer_list<juce::Component*> { &save, &load, &settings, &ok, &drawable, &dice })
            c->setLookAndFeel (nullptr);
        for (auto& voice : voices)
            voice.setLookAndFeel (nullptr);
    }

    void resized() override
    {
        int x = 0;
        for (juce::Component* c : std::initializer_list<juce::Component*> { &save, &load, &settings, &ok, &drawable, &dice })
        {
            // Six buttons 60 px wide, one every 64 px: the last starts at 320 and ends at 380,
            // inside the 400-px width.
            c->setBounds (x, 0, 60, 30);
            x += 64;
        }
        for (int i = 0; i < (int) voices.size(); ++i)
            voices[(size_t) i].setBounds (0, 40 + 22 * i, 200, 20);
        mask.setBounds (210, 40, 100, 100);
        catcher.setBounds (getLocalBounds());
    }

    BWHeaderButtonLAF headerLook, settingsLook;
    BWPlainButtonLAF plainLook;
    BWDiceButtonLAF diceLook { true };
    BWVolumeSliderLAF voiceLook;

    juce::TextButton save { "SAVE" }, load { "LOAD" }, settings { "SETTINGS" }, ok { "OK" }, dice;
    BWDrawableButton drawable { {}, juce::DrawableButton::ImageFitted };
    std::array<juce::Slider, 5> voices;
    BWMaskComponent mask { juce::Colours::black.withAlpha (0.75f), 3.0f };
    BWMaskButton catcher;
};

TEST (KitLifetime, OwnLookWidgetsAndPanelsWithSharedLooksGoWithoutAssertions)
{
    // Round 0 destroys the widgets while they are children of parent. Round 1 detaches them, and
    // the unique_ptrs then destroy them at scope end; they are declared after parent, so they die
    // before it.
    for (int round = 0; round < 2; ++round)
    {
        juce::Component parent;
        parent.setSize (300, 60);

        auto round1 = std::make_unique<BWRoundDrawableButton> (nullptr, nullptr, true);
        auto rounded = std::make_unique<BWRoundedDrawableButton> (nullptr, nullptr, false, true);
        auto two = std::make_unique<BWMultiButton<2>> ("ARP", "TIME", true);
        auto three = std::make_unique<BWMultiButton<3>> ("-12", "0", "+12", false);
        int x = 0;
        for (juce::Component* c : std::initializer_list<juce::Component*> { round1.get(), rounded.get(), two.get(), three.get() })
        {
            c->setBounds (x, 0, 70, 40);
            parent.addAndMakeVisible (c);
            x += 74;
        }
        // Painting before and after the toggle and selection changes exercises both looks of each
        // widget.
        uitest::snapshot (parent);
        rounded->setToggleState (true, juce::dontSendNotification);
        two->setSelectedIndex (1);
        uitest::snapshot (parent);

        // Destroyed in both orders: while attached to the parent and after it.
        if (round == 0)
        {
            round1.reset();
            rounded.reset();
            two.reset();
            three.reset();
        }
        else
        {
            parent.removeAllChildren();
        }
    }

    {
        PanelWithSharedLooks panel;
        panel.save.setToggleState (true, juce::dontSendNotification);
        uitest::snapshot (panel);
        // The header look installs its glow during painting. The effect pointer is the look's own
        // member, which is why the look must outlive the button.
        uitest::snapshot (panel);
        EXPECT_EQ (panel.save.getComponentEffect(), &panel.headerLook.glow);
        uitest::flushMessages();
    }
    uitest::flushMessages();
}
} // namespace
} // namespace kit_lifetime_test
