/*
 * Each button or look under test is rendered onto a backdrop of one known colour and judged by
 * sampled pixels. Tests compare exact colours, perceived brightness or alpha at points derived
 * from each widget's geometry. The `pictureOf` helper moves a component onto a fresh `Backdrop`,
 * snapshots it and then returns it to its previous parent and bounds. Because of that, one button
 * can be pictured again and again while its toggle, pressed or hover state changes between shots.
 * State is changed either through `uitest::DirectMouse` presses and releases or by setting it
 * directly with `setState` and `setToggleState`.
 */
#include "UiHarness.h"

#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDiceButtonLAF.h"
#include "ui/kit/BWDrawableButton.h"
#include "ui/kit/BWGradientDisc.h"
#include "ui/kit/BWMaskComponent.h"
#include "ui/kit/BWPalette.h"
#include "ui/kit/BWPlainButtonLAF.h"
#include "ui/kit/BWRoundDrawableButton.h"
#include "ui/kit/BWRoundedDrawableButton.h"

#include <gtest/gtest.h>

namespace kit_buttons_test
{

// The kit's buttons, their looks and the masks, checked by colour probes on offscreen
// snapshots and driven with the harness's direct mouse calls.

namespace
{
const auto backdropColour = juce::Colour (0xffd0e0d0); // far from every colour the kit draws
// The normal and pressed icons get clearly different colours, so a probe tells which drawable the
// button chose.
const auto iconColour = juce::Colour (0xff10c040);
const auto pressedIconColour = juce::Colour (0xff2040f0);

// A parent filled in one known colour; shapes that leave corners free show it.
struct Backdrop : juce::Component
{
    // The backdrop is opaque because paint covers every pixel, so nothing behind it needs painting
    // when it is the snapshot root.
    Backdrop() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (backdropColour); }
};

// A square icon of one colour, so the placement shows exactly.
std::unique_ptr<juce::Drawable> squareIcon (juce::Colour colour)
{
    auto icon = std::make_unique<juce::DrawableRectangle>();
    icon->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    icon->setFill (colour);
    return icon;
}

// Puts `child` on a fresh backdrop of its size and takes a picture of both.
juce::Image pictureOf (juce::Component& child)
{
    Backdrop backdrop;
    // The backdrop is exactly the child's size, so the snapshot's pixel coordinates equal the
    // child's local coordinates.
    backdrop.setSize (child.getWidth(), child.getHeight());
    auto* oldParent = child.getParentComponent();
    const auto oldBounds = child.getBounds();
    backdrop.addAndMakeVisible (child);
    // The child is moved to the origin so it fills the backdrop; its old bounds are restored
    // below.
    child.setTopLeftPosition (0, 0);
    auto image = uitest::snapshot (backdrop);
    // The child is detached before the local backdrop goes out of scope, then handed back to its
    // previous parent if it had one.
    backdrop.removeChildComponent (&child);
    if (oldParent != nullptr)
        oldParent->addChildComponent (child);
    child.setBounds (oldBounds);
    return image;
}

// Perceived brightness is used where a gradient makes exact colours unpredictable, so tests only
// compare one picture against another.
float brightness (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getPerceivedBrightness();
}

//==============================================================================
TEST (KitRoundButton, FillsItsCircleOffOrOnAndDrawsTheMatchingIconInTheBox)
{
    const auto normal = squareIcon (iconColour), pressed = squareIcon (pressedIconColour);
    // The constructor takes the pressed icon before the normal one; `true` makes a click toggle,
    // as the toggle check after release confirms.
    BWRoundDrawableButton button (pressed.get(), normal.get(), true);
    button.setSize (40, 40);
    button.setVisible (true);

    EXPECT_EQ (button.getOffColour(), palette[0]);
    EXPECT_EQ (button.getOnColour(), palette[25]);

    // Off: palette 0 around an 18 × 18 icon at (11, 11); the corners stay the backdrop's.
    auto off = pictureOf (button);
    // The 18 × 18 icon box covers columns 11 to 28, so column 8 lies in the circle but outside the
    // box.
    EXPECT_TRUE (uitest::pixelIs (off, 8, 20, palette[0]));
    EXPECT_TRUE (uitest::pixelIs (off, 11, 11, iconColour));
    EXPECT_TRUE (uitest::pixelIs (off, 28, 28, iconColour));
    // Column 29 is the first column past the icon's last one (11 + 18 − 1 = 28).
    EXPECT_TRUE (uitest::pixelIs (off, 29, 20, palette[0]));
    // (1, 1) lies about 26.9 from the centre (20, 20), outside the 20-radius circle.
    EXPECT_TRUE (uitest::pixelIs (off, 1, 1, backdropColour));

    // Pressed with the mouse, then toggled on by the click: the on colour and the pressed icon.
    uitest::DirectMouse mouse (button);
    // The press is not released yet, so the picture shows the held look before the click toggles
    // the button.
    mouse.press ({ 20, 20 });
    ASSERT_TRUE (button.isDown());
    auto down = pictureOf (button);
    EXPECT_TRUE (uitest::pixelIs (down, 8, 20, palette[25]));
    EXPECT_TRUE (uitest::pixelIs (down, 20, 20, pressedIconColour));
    mouse.release();
    ASSERT_TRUE (button.getToggleState());
    auto on = pictureOf (button);
    EXPECT_TRUE (uitest::pixelIs (on, 8, 20, palette[25]));
    EXPECT_TRUE (uitest::pixelIs (on, 20, 20, pressedIconColour));

    // Colours are settable; hover changes nothing.
    button.setToggleState (false, juce::dontSendNotification);
    button.setColours (juce::Colours::red, juce::Colours::blue);
    // Forcing the hover state without a mouse shows that hover keeps the off colour, which is the
    // first argument to `setColours` while untoggled.
    button.setState (juce::Button::buttonOver);
    EXPECT_TRUE (uitest::pixelIs (pictureOf (button), 8, 20, juce::Colours::red));
}

TEST (KitRoundButton, TransparentColoursShowOnlyTheIconAndANullIconDrawsNothing)
{
    const auto normal = squareIcon (iconColour), pressed = squareIcon (pressedIconColour);
    // `false`: this button does not toggle on click.
    BWRoundDrawableButton pads (pressed.get(), normal.get(), false);
    pads.setColours (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
    pads.setSize (41, 30);
    pads.setVisible (true);

    const auto off = pictureOf (pads);
    // With both fills transparent, the disc area outside the icon shows the backdrop.
    EXPECT_TRUE (uitest::pixelIs (off, 5, 15, backdropColour));
    EXPECT_TRUE (uitest::pixelIs (off, 20, 15, iconColour));

    // The 18.45 × 13.5 box is filled by the square icon: it spans the box's width and
    // overflows its height, centred.
    EXPECT_TRUE (uitest::pixelIs (off, 12, 15, iconColour));
    // Centred on 20.5, the 18.45-wide icon runs from about 11.3 to 29.7, so column 12 is inside it
    // and column 10 is outside. The box is 45 % of each side: 41 × 0.45 = 18.45 and 30 × 0.45 =
    // 13.5.
    EXPECT_TRUE (uitest::pixelIs (off, 10, 15, backdropColour));

    // Forcing the down state without toggling still switches to the pressed icon.
    pads.setState (juce::Button::buttonDown);
    EXPECT_TRUE (uitest::pixelIs (pictureOf (pads), 20, 15, pressedIconColour));

    // With both icons null, only the circle is drawn; the icon size can still be set and read
    // back.
    BWRoundDrawableButton bare (nullptr, nullptr, false);
    bare.setSize (40, 40);
    bare.setVisible (true);
    EXPECT_TRUE (uitest::pixelIs (pictureOf (bare), 20, 20, palette[0]));
    bare.setIconSizePercent (80);
    EXPECT_EQ (bare.getIconSizePercent(), 80);
}

//==============================================================================
// The rounded button, 60 × 40, without icon so the disc's centre shows: its disc square is
// (10, 0, 40, 40), the gradient disc (12, 2, 36, 36) and the glow falls around the icon circle
// of diameter 14.8 in the middle.
struct RoundedCase
{
    // Label printed by `SCOPED_TRACE` to identify the failing case.
    const char* what;
    bool clickingToggles, altColour, useToggleStyle, flatStyle;
};

enum class Look { gradient, brightGradient, flat };

// A fresh button is built for every picture so no state leaks between cases; the toggle is set
// silently, then `setState` forces the visual state.
juce::Image roundedPicture (const RoundedCase& c, juce::Button::ButtonState state, bool toggled)
{
    BWRoundedDrawableButton button (nullptr, nullptr, c.clickingToggles, c.altColour);
    button.useToggleStyle = c.useToggleStyle;
    button.flatStyle = c.flatStyle;
    button.setSize (60, 40);
    button.setVisible (true);
    button.setToggleState (toggled, juce::dontSendNotification);
    button.setState (state);
    return pictureOf (button);
}

TEST (KitRoundedButton, MomentaryTogglingAndFlatStylesAreToldApartByTheCentreAndTheGlow)
{
    const auto centre = juce::Point<int> (30, 20);
    // The icon circle has radius 7.4 about (30, 20), so y = 11 (9 above centre) is outside it but
    // well inside the 18-radius gradient disc.
    const auto glowProbe = juce::Point<int> (30, 11); // just above the icon circle, inside the disc

    // A momentary button always shows the gradient, lit while pressed.
    const RoundedCase momentary { "momentary", false, false, false, false };
    const auto up = roundedPicture (momentary, juce::Button::buttonNormal, false);
    const auto pressed = roundedPicture (momentary, juce::Button::buttonDown, false);
    const auto hovered = roundedPicture (momentary, juce::Button::buttonOver, false);
    EXPECT_TRUE (uitest::pixelIs (up, centre.x, centre.y, palette[35], 10));
    // Column 10 is the left edge of the disc square, two pixels outside the gradient disc that
    // starts at 12.
    EXPECT_TRUE (uitest::pixelIs (up, 10, 20, palette[34], 10)); // the dark ring outside the gradient disc
    // Column 8 lies outside the 40-pixel disc square altogether.
    EXPECT_TRUE (uitest::pixelIs (up, 8, 20, backdropColour));
    // The 0.05 margin keeps small rendering differences from counting as lit.
    EXPECT_GT (brightness (pressed, centre.x, centre.y), brightness (up, centre.x, centre.y) + 0.05f);
    EXPECT_GT (brightness (pressed, glowProbe.x, glowProbe.y), brightness (up, glowProbe.x, glowProbe.y) + 0.05f);
    // Exact pixel equality: hovering must leave the glow untouched.
    EXPECT_EQ (hovered.getPixelAt (glowProbe.x, glowProbe.y), up.getPixelAt (glowProbe.x, glowProbe.y));

    // A toggling button (or one with the toggle style) is a flat disc in its base colour while
    // off and lights like a pressed momentary one while on or pressed.
    const RoundedCase toggling[] = { { "toggling", true, false, false, false },
                                     { "toggle style", false, false, true, false },
                                     { "toggling, alt colour", true, true, false, false } };
    for (const auto& c : toggling)
    {
        SCOPED_TRACE (c.what);
        // The off base colour depends only on `altColour`.
        const auto base = c.altColour ? palette[11] : palette[0];
        const auto off = roundedPicture (c, juce::Button::buttonNormal, false);
        EXPECT_TRUE (uitest::pixelIs (off, centre.x, centre.y, base, 6));
        EXPECT_TRUE (uitest::pixelIs (off, glowProbe.x, glowProbe.y, base, 6));

        // Toggled-on and pressed-off pictures must both match the pressed momentary picture within
        // a tolerance of 6.
        for (const auto& lit : { roundedPicture (c, juce::Button::buttonNormal, true),
                                 roundedPicture (c, juce::Button::buttonDown, false) })
        {
            EXPECT_TRUE (uitest::pixelIs (lit, centre.x, centre.y, pressed.getPixelAt (centre.x, centre.y), 6));
            EXPECT_TRUE (uitest::pixelIs (lit, glowProbe.x, glowProbe.y, pressed.getPixelAt (glowProbe.x, glowProbe.y), 6));
        }
    }

    // An alt-coloured momentary button keeps the same gradient (the base colour only shows off).
    const auto altUp = roundedPicture ({ "momentary, alt", false, true, false, false }, juce::Button::buttonNormal, false);
    EXPECT_TRUE (uitest::pixelIs (altUp, centre.x, centre.y, palette[35], 10));

    // Flat: palette 11 everywhere in the disc, in every state; no gradient, no glow.
    const RoundedCase flat { "flat", true, false, false, true };
    for (const auto& picture : { roundedPicture (flat, juce::Button::buttonNormal, false),
                                 roundedPicture (flat, juce::Button::buttonNormal, true),
                                 roundedPicture (flat, juce::Button::buttonDown, false) })
    {
        EXPECT_TRUE (uitest::pixelIs (picture, centre.x, centre.y, palette[11], 2));
        EXPECT_TRUE (uitest::pixelIs (picture, glowProbe.x, glowProbe.y, palette[11], 2));
        // Column 11 lies between the disc square edge (10) and the gradient disc (12), so in flat
        // style the ring takes the same fill.
        EXPECT_TRUE (uitest::pixelIs (picture, 11, 20, palette[11], 2));
    }
}

TEST (KitRoundedButton, ShowsThePressedIconWhileOnAndKeepsItsColoursSetting)
{
    const auto normal = squareIcon (iconColour), pressed = squareIcon (pressedIconColour);
    // Arguments: pressed icon, normal icon, toggles on click, no alt colour.
    BWRoundedDrawableButton button (pressed.get(), normal.get(), true, false);
    button.setSize (60, 40);
    button.setVisible (true);
    EXPECT_EQ (button.getName(), "btn");
    // Default icon size is 37 %: of the 40-pixel disc square that gives 14.8, the icon circle's
    // diameter.
    EXPECT_EQ (button.getIconSizePercent(), 37);

    EXPECT_TRUE (uitest::pixelIs (pictureOf (button), 30, 20, iconColour));
    // Centred on (30, 20), the 14.8 square spans 22.6 to 37.4 across and 12.6 to 27.4 down, so
    // (23, 13) is inside and column 21 is outside.
    EXPECT_TRUE (uitest::pixelIs (pictureOf (button), 23, 13, iconColour));  // icon square from 22.6 ...
    EXPECT_TRUE (uitest::pixelIs (pictureOf (button), 21, 20, palette[0], 6)); // ... and not left of it

    uitest::DirectMouse mouse (button);
    mouse.click ({ 30, 20 });
    ASSERT_TRUE (button.getToggleState());
    // The pressed icon lies under the glow, which lightens it.
    const auto on = pictureOf (button).getPixelAt (30, 20);
    // The pressed icon is blue-dominant, so blue above green shows it is drawn even where the glow
    // lightens it.
    EXPECT_GT (on.getBlue(), on.getGreen());

    // The stored fill colours change nothing visible.
    button.setToggleState (false, juce::dontSendNotification);
    const auto before = pictureOf (button);
    button.setColours (juce::Colours::transparentBlack, juce::Colours::transparentBlack);
    EXPECT_EQ (button.getOffColour(), juce::Colours::transparentBlack);
    const auto after = pictureOf (button);
    // Probes cover the centre, the gradient disc, its top and the ring between the disc square and
    // the gradient disc.
    for (const auto p : { juce::Point<int> (30, 20), { 15, 20 }, { 30, 5 }, { 11, 20 } })
        EXPECT_EQ (after.getPixelAt (p.x, p.y), before.getPixelAt (p.x, p.y)) << p.toString();
}

TEST (KitRoundedButton, GradientDiscOfNoSizeDrawsNothing)
{
    // The image starts fully transparent, so any drawing would raise some pixel's alpha.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    // An empty rectangle, a zero width and a NaN width must each draw nothing.
    drawGradientDisc (g, true, palette[0], false, {});
    drawGradientDisc (g, false, palette[0], true, { 5.0f, 5.0f, 0.0f, 10.0f });
    drawGradientDisc (g, true, palette[0], false, { 5.0f, 5.0f, std::numeric_limits<float>::quiet_NaN(), 10.0f });
    // The wide tolerance of 60 catches any pixel near the gradient's colour.
    EXPECT_FALSE (uitest::regionContains (image, image.getBounds(), palette[35], 60));
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
}

//==============================================================================
TEST (KitDrawableButton, HooksRunBeforeTheButtonsOwnHandling)
{
    BWDrawableButton button ({}, juce::DrawableButton::ImageFitted);
    button.setSize (100, 40);
    button.setVisible (true);
    // By default the button leaves the background-on colour transparent.
    EXPECT_EQ (button.findColour (juce::DrawableButton::backgroundOnColourId), juce::Colours::transparentBlack);

    std::vector<juce::String> events;
    button.mouseDownHook = [&] (const juce::MouseEvent& e) {
        // Records whether the button is already down when the hook runs; "hook down" shows the
        // hook runs before the button's own press handling.
        events.push_back (button.isDown() ? "hook down: button already down" : "hook down");
        EXPECT_EQ (e.eventComponent, &button);
    };
    button.mouseUpHook = [&] (const juce::MouseEvent&) {
        // "hook up while down" shows the up hook runs before the button releases its down state
        // and fires the click.
        events.push_back (button.isDown() ? "hook up while down" : "hook up: button already up");
    };
    button.onClick = [&] { events.push_back ("click"); };

    uitest::DirectMouse mouse (button);
    mouse.press ({ 50, 20 });
    EXPECT_TRUE (button.isDown());
    mouse.release();
    EXPECT_EQ (events, (std::vector<juce::String> { "hook down", "hook up while down", "click" }));

    // Without hooks it is a plain drawable button.
    BWDrawableButton plain ({}, juce::DrawableButton::ImageFitted);
    plain.setSize (100, 40);
    plain.setVisible (true);
    int clicks = 0;
    plain.onClick = [&] { ++clicks; };
    // A temporary `DirectMouse` is enough for a single click.
    uitest::DirectMouse (plain).click ({ 50, 20 });
    EXPECT_EQ (clicks, 1);
}

TEST (KitDrawableButton, IconFitsItsSquareAndVanishesWhenTheInsetLeavesNoRoom)
{
    const auto normal = squareIcon (iconColour);
    BWDrawableButton button ({}, juce::DrawableButton::ImageFitted);
    button.setImages (normal.get());
    button.setSize (100, 40);
    button.setVisible (true);

    auto picture = pictureOf (button);
    EXPECT_TRUE (uitest::pixelIs (picture, 50, 20, iconColour));
    // Probes just inside and just outside the fitted icon's square, around the centre (50, 20).
    EXPECT_TRUE (uitest::pixelIs (picture, 46, 16, iconColour));
    EXPECT_TRUE (uitest::pixelIs (picture, 44, 20, backdropColour));
    EXPECT_TRUE (uitest::pixelIs (picture, 50, 26, backdropColour));

    // At 50 % or more the square is empty: no icon at all (JUCE would leave the drawable at
    // its natural 10 × 10 at the top left).
    for (const int inset : { 50, 80 })
    {
        button.imageInsetPercent = inset;
        // The size is changed and then restored, because `setSize` with unchanged bounds does not
        // re-run the layout that applies the new inset.
        button.setSize (100, 41);
        button.setSize (100, 40);
        picture = pictureOf (button);
        EXPECT_FALSE (uitest::regionContains (picture, picture.getBounds(), iconColour, 30)) << inset;
    }

    button.imageInsetPercent = 0;
    // Resizing re-lays the icon with inset 0, which brings it back.
    button.setSize (100, 41);
    EXPECT_TRUE (uitest::pixelIs (pictureOf (button), 50, 20, iconColour));

    button.setSize (0, 0);
    // A zero-sized button yields empty image bounds rather than a negative rectangle.
    EXPECT_TRUE (button.getImageBounds().isEmpty());
}

//==============================================================================
TEST (KitPlainLook, FillAndTextFollowDownOrOnAndIgnoreHover)
{
    BWPlainButtonLAF look;
    look.backgroundColour = juce::Colour (0xff4e4d7c);
    look.backgroundDownColour = juce::Colour (0xff383759);
    look.textColour = juce::Colour (0xffeeeeee);
    look.textDownColour = juce::Colour (0xffff4576);
    look.fontHeightPercent = 42;
    look.cornerPercent = 20;

    juce::TextButton button ("LOAD");
    button.setLookAndFeel (&look);
    button.setSize (120, 30);
    button.setVisible (true);
    // The font height comes from the button's own height, not the argument 99: 42 % of 30 = 12.6.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 99).getHeight(), 12.6f);

    // The probed region sits inside the button, clear of the edges and rounded corners.
    const auto text = juce::Rectangle<int> (20, 4, 80, 22);
    const struct
    {
        const char* what;
        juce::Button::ButtonState state;
        bool toggled;
        juce::Colour fill, textColour, notText;
    } cases[] = {
        { "up", juce::Button::buttonNormal, false, look.backgroundColour, look.textColour, look.textDownColour },
        { "hovered", juce::Button::buttonOver, false, look.backgroundColour, look.textColour, look.textDownColour },
        { "down", juce::Button::buttonDown, false, look.backgroundDownColour, look.textDownColour, look.textColour },
        { "on", juce::Button::buttonNormal, true, look.backgroundDownColour, look.textDownColour, look.textColour },
        { "on and hovered", juce::Button::buttonOver, true, look.backgroundDownColour, look.textDownColour, look.textColour },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setState (c.state);
        const auto picture = pictureOf (button);
        // (60, 1) probes the middle of the top edge and (3, 15) the middle of the left edge; both
        // lie on the straight parts of the rounded outline.
        EXPECT_TRUE (uitest::pixelIs (picture, 60, 1, c.fill, 4));
        EXPECT_TRUE (uitest::pixelIs (picture, 3, 15, c.fill, 4));
        // A corner of 20 % of the 30-pixel height is 6, so the rounded corner leaves (0, 0) at the
        // backdrop colour.
        EXPECT_TRUE (uitest::pixelIs (picture, 0, 0, backdropColour, 40)); // corner 6 leaves it free
        EXPECT_TRUE (uitest::regionContains (picture, text, c.textColour, 12));
        // The other state's text colour must be absent, so the text colour really switched.
        EXPECT_FALSE (uitest::regionContains (picture, text, c.notText, 12));
    }

    // A drawable button with the look gets the same fill.
    juce::DrawableButton drawable ({}, juce::DrawableButton::ImageFitted);
    drawable.setLookAndFeel (&look);
    drawable.setSize (120, 30);
    drawable.setVisible (true);
    // The look's fill also applies to a drawable button, in both the up and down states.
    EXPECT_TRUE (uitest::pixelIs (pictureOf (drawable), 60, 15, look.backgroundColour, 4));
    drawable.setState (juce::Button::buttonDown);
    EXPECT_TRUE (uitest::pixelIs (pictureOf (drawable), 60, 15, look.backgroundDownColour, 4));

    drawable.setLookAndFeel (nullptr);
    button.setLookAndFeel (nullptr);
}

//==============================================================================
struct KitDiceLook : ::testing::Test
{
    // The constructor flag chooses whether the look draws the icon over the disc.
    BWDiceButtonLAF withIcon { true };
    BWDiceButtonLAF withoutIcon { false };
    Backdrop parent;
    juce::TextButton dice;

    void SetUp() override
    {
        parent.setSize (60, 40);
        dice.setBounds (0, 0, 60, 40);
        parent.addAndMakeVisible (dice);
    }
    // The look is cleared so the button no longer points at it once the test ends.
    void TearDown() override { dice.setLookAndFeel (nullptr); }
};

TEST_F (KitDiceLook, DiscLightsWhilePressedWithoutMovingAndTheIconDims)
{
    // 60 × 40: the square is (10, 0, 40, 40), the disc (10.8, 0.8, 38.4), the icon (24.8, 14.8, 10.4).
    dice.setLookAndFeel (&withoutIcon);
    const auto bareUp = uitest::snapshot (parent);
    EXPECT_TRUE (uitest::pixelIs (bareUp, 30, 20, palette[35], 10));
    EXPECT_TRUE (uitest::pixelIs (bareUp, 5, 20, backdropColour));
    EXPECT_TRUE (uitest::pixelIs (bareUp, 55, 20, backdropColour));

    dice.setState (juce::Button::buttonDown);
    const auto bareDown = uitest::snapshot (parent);
    // Pressed, the disc centre must be brighter by more than 0.03.
    EXPECT_GT (brightness (bareDown, 30, 20), brightness (bareUp, 30, 20) + 0.03f);
    // The edge of the disc stays where it was.
    for (const int x : { 10, 11, 48, 49 })
        EXPECT_EQ (bareDown.getPixelAt (x, 20).getAlpha(), bareUp.getPixelAt (x, 20).getAlpha()) << x;

    // The button is returned to normal first, so the with-icon `up` picture really shows the
    // released state.
    dice.setState (juce::Button::buttonNormal);
    dice.setLookAndFeel (&withIcon);
    const auto up = uitest::snapshot (parent);
    dice.setState (juce::Button::buttonDown);
    const auto down = uitest::snapshot (parent);

    // The icon changes the middle of the disc and nothing outside its square.
    const auto iconArea = juce::Rectangle<int> (25, 15, 10, 10);
    int changed = 0;
    for (int y = iconArea.getY(); y < iconArea.getBottom(); ++y)
        for (int x = iconArea.getX(); x < iconArea.getRight(); ++x)
            if (up.getPixelAt (x, y) != bareUp.getPixelAt (x, y))
                ++changed;
    // More than 10 of the 100 pixels in the icon square must differ from the bare disc.
    EXPECT_GT (changed, 10);
    // (20, 20) lies outside the icon square, so the icon leaves it unchanged.
    EXPECT_EQ (up.getPixelAt (20, 20), bareUp.getPixelAt (20, 20));

    // Pressed, each icon pixel lies a quarter of the way towards the (brighter) disc: at 75 %
    // opacity the icon's contrast with the disc drops to three quarters.
    float contrastUp = 0.0f, contrastDown = 0.0f;
    for (int y = iconArea.getY(); y < iconArea.getBottom(); ++y)
        for (int x = iconArea.getX(); x < iconArea.getRight(); ++x)
        {
            contrastUp += std::abs (brightness (up, x, y) - brightness (bareUp, x, y));
            contrastDown += std::abs (brightness (down, x, y) - brightness (bareDown, x, y));
        }
    // A ratio of 0.75 ± 0.08 confirms the pressed icon is drawn at about 75 % opacity.
    EXPECT_NEAR (contrastDown / contrastUp, 0.75f, 0.08f);
}

TEST_F (KitDiceLook, DisabledThroughTheParentIsADarkDiscWithoutIcon)
{
    dice.setLookAndFeel (&withIcon);
    parent.setEnabled (false);
    // Disabling the parent disables the child too, which is what the look must react to.
    ASSERT_FALSE (dice.isEnabled());

    const auto picture = uitest::snapshot (parent);
    EXPECT_TRUE (uitest::pixelIs (picture, 30, 20, palette[11], 3));
    EXPECT_TRUE (uitest::pixelIs (picture, 27, 17, palette[11], 3));
    EXPECT_TRUE (uitest::pixelIs (picture, 15, 20, palette[11], 3));
    EXPECT_TRUE (uitest::pixelIs (picture, 5, 20, backdropColour));
    // No pixel near `palette[32]` may appear where the icon would be.
    EXPECT_FALSE (uitest::regionContains (picture, { 22, 12, 16, 16 }, palette[32], 80));
}

TEST_F (KitDiceLook, NoSizeDrawsNothingAndDoesNotFail)
{
    for (auto* look : { &withIcon, &withoutIcon })
        for (const auto size : { juce::Point<int> (0, 0), { 30, 0 }, { 0, 30 } })
        {
            dice.setSize (size.x, size.y);
            juce::Image image (juce::Image::ARGB, 10, 10, true);
            juce::Graphics g (image);
            // The look's background is drawn directly, as pressed and not highlighted, onto a
            // transparent image.
            look->drawButtonBackground (g, dice, juce::Colours::red, false, true);
            EXPECT_FALSE (uitest::regionContains (image, image.getBounds(), palette[35], 120));
            // The image started transparent, so zero alpha at (0, 0) means nothing was drawn.
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        }
}

//==============================================================================
TEST (KitMasks, MaskFillsItsBoundsWithItsCornerAndTakesTheClicksOverWhatItCovers)
{
    Backdrop panel;
    panel.setSize (200, 100);
    panel.setVisible (true);
    juce::TextButton covered ("COVERED");
    covered.setBounds (20, 20, 160, 60);
    panel.addAndMakeVisible (covered);

    const auto maskColour = palette[0].withAlpha ((juce::uint8) 0xbf);
    // 50 % of the 100-pixel height gives a radius of 50, so the 200 × 100 mask is a pill.
    BWMaskComponent mask (maskColour, 50.0f);
    mask.setBounds (0, 0, 200, 100);
    panel.addAndMakeVisible (mask);

    const auto picture = uitest::snapshot (panel);
    // Corner 50 % of the height: a pill. Its round ends leave the corners free.
    EXPECT_TRUE (uitest::pixelIs (picture, 2, 2, backdropColour));
    // (100, 2) sits on the straight top edge, where the translucent mask is composited over the
    // backdrop.
    EXPECT_TRUE (uitest::pixelIs (picture, 100, 2, backdropColour.overlaidWith (maskColour), 4));
    EXPECT_TRUE (uitest::pixelIs (picture, 3, 50, backdropColour.overlaidWith (maskColour), 4));

    // JUCE's hit test sends a click over the button to the mask.
    EXPECT_EQ (panel.getComponentAt (100, 50), &mask);
    mask.setVisible (false);
    EXPECT_EQ (panel.getComponentAt (100, 50), &covered);

    // A square corner and a corner in percent of the height.
    BWMaskComponent band (palette[0], 0.0f);
    band.setSize (50, 20);
    band.setVisible (true);
    EXPECT_TRUE (uitest::pixelIs (pictureOf (band), 0, 0, palette[0]));
    band.cornerPercent = 3.0f;
    // 3 % of 200 = 6, so the rounded corner now shows at (0, 0).
    band.setSize (50, 200); // corner 6
    const auto rounded = pictureOf (band);
    EXPECT_TRUE (uitest::pixelIs (rounded, 0, 0, backdropColour, 30));
    // (3, 3) is about 4.2 from the corner's centre (6, 6), inside the radius of 6, so it takes the
    // fill.
    EXPECT_TRUE (uitest::pixelIs (rounded, 3, 3, palette[0], 30));
}

TEST (KitMasks, MaskButtonIsInvisibleAndNeverWantsTheFocus)
{
    BWMaskButton catcher;
    catcher.setSize (80, 50);
    catcher.setVisible (true);
    EXPECT_FALSE (catcher.getWantsKeyboardFocus());
    EXPECT_TRUE (catcher.getName().isEmpty());

    const auto picture = pictureOf (catcher);
    // A share of exactly 1.0 with zero tolerance means every pixel is still the backdrop colour.
    EXPECT_FLOAT_EQ (uitest::regionShare (picture, picture.getBounds(), backdropColour, 0), 1.0f);

    int clicks = 0;
    catcher.onClick = [&] { ++clicks; };
    uitest::DirectMouse mouse (catcher);
    // Both extreme corners and the centre each count as a click, so the whole area is clickable.
    for (const auto p : { juce::Point<float> (0, 0), { 79, 49 }, { 40, 25 } })
        mouse.click (p);
    EXPECT_EQ (clicks, 3);
}
} // namespace
} // namespace kit_buttons_test
