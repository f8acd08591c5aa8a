/*
 * Checks BWDefaultLAF by painting widgets into images and probing pixel colours, and by pure
 * checks of fonts, tab sizes and title placement. LookFixture installs the look on a backdrop of
 * one known colour, so any pixel the look leaves undrawn shows that colour. Widgets added with new
 * become children of the backdrop, which deletes them in TearDown before it drops the look. The
 * last test paints a showcase of every widget, writes it as a screenshot and probes a few points
 * to confirm it.
 */
#include "UiHarness.h"

#include "model/BWConstants.h"
#include "ui/kit/BWDefaultLAF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace default_look_test
{

// The default look, checked by colour probes at a few points. Text is probed by its colour
// only, never by its metrics, which depend on the faces installed.

namespace
{
const auto buttonFill = juce::Colour (0xff101018);   // distinct from every colour the look draws
const auto buttonOnFill = juce::Colour (0xff2a4030);
// The backdrop colour: a probe that finds it shows where the look drew nothing.
const auto parentFill = juce::Colour (0xffe0e0e0);

// A parent filled in one known colour, so shapes that leave corners free show them.
struct Backdrop : juce::Component
{
    // Opaque, because paint fills the whole area.
    explicit Backdrop (juce::Colour c) : colour (c) { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

struct LookFixture : ::testing::Test
{
    BWDefaultLAF look;
    Backdrop backdrop { parentFill };

    // The look is installed on the backdrop, so every child added to it paints with that look.
    void SetUp() override { backdrop.setLookAndFeel (&look); }
    void TearDown() override
    {
        // Deletes the heap children first, then drops the look, so no component still uses the
        // look when it is destroyed.
        backdrop.deleteAllChildren();
        backdrop.setLookAndFeel (nullptr);
    }

    // Builds a heap button owned by the backdrop, with known fill and on colours, filling a
    // backdrop of the same size.
    juce::TextButton& addButton (const juce::String& text, int w, int h)
    {
        auto* button = new juce::TextButton (text);
        button->setColour (juce::TextButton::buttonColourId, buttonFill);
        button->setColour (juce::TextButton::buttonOnColourId, buttonOnFill);
        backdrop.setSize (w, h);
        button->setBounds (0, 0, w, h);
        backdrop.addAndMakeVisible (button);
        return *button;
    }
};

//==============================================================================
using DefaultLookButtons = LookFixture;

TEST_F (DefaultLookButtons, TextButtonIsAPillWithTextAtHeightProportionalToTheButton)
{
    auto& button = addButton ("PLAY", 120, 30);
    // Font height is 0.45 times the button height, whatever height is passed: 30 gives 13.5 and 31
    // gives 13.95.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 0).getHeight(), 13.5f);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 99).getHeight(), 13.5f); // the passed height is not used
    button.setSize (120, 31);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 31).getHeight(), 13.95f);
    button.setSize (120, 30);

    const auto image = uitest::snapshot (backdrop);
    // Corner 15 on a 30-high button: the four corners and a pixel just inside the corner
    // square stay the parent's, the ends of the middle line and the straight edges are filled.
    for (auto corner : { juce::Point<int> (0, 0), { 119, 0 }, { 0, 29 }, { 119, 29 }, { 3, 3 }, { 116, 26 } })
        EXPECT_TRUE (uitest::pixelIs (image, corner.x, corner.y, parentFill, 24)) << corner.toString();
    // The ends of the middle line and points on the straight edges are filled.
    for (auto inside : { juce::Point<int> (1, 15), { 118, 15 }, { 6, 6 }, { 60, 1 }, { 60, 28 } })
        EXPECT_TRUE (uitest::pixelIs (image, inside.x, inside.y, buttonFill, 24)) << inside.toString();

    // A square button becomes a circle.
    button.setSize (30, 30);
    backdrop.setSize (30, 30);
    const auto circle = uitest::snapshot (backdrop);
    // At 30 by 30, the corner radius of 15 makes a circle: (3, 3) lies outside it and (15, 1)
    // inside.
    EXPECT_TRUE (uitest::pixelIs (circle, 3, 3, parentFill, 24));
    EXPECT_TRUE (uitest::pixelIs (circle, 15, 1, buttonFill, 24));
}

TEST_F (DefaultLookButtons, TextIsAccentWhileDownOrOnAndMutedOtherwiseAndHoverChangesNothing)
{
    auto& button = addButton ("HOLD ME", 120, 30);
    // The area probed for text, inset from the button's edges.
    const auto text = juce::Rectangle<int> (10, 4, 100, 22);

    const auto up = uitest::snapshot (backdrop);
    // Released text is palette[33] and never the accent palette[25].
    EXPECT_TRUE (uitest::regionContains (up, text, palette[33], 20));
    EXPECT_FALSE (uitest::regionContains (up, text, palette[25], 20));

    button.setState (juce::Button::buttonOver);
    const auto hovered = uitest::snapshot (backdrop);
    // Hovering must leave every pixel exactly as it was.
    for (int y = 0; y < up.getHeight(); ++y)
        for (int x = 0; x < up.getWidth(); ++x)
            ASSERT_EQ (hovered.getPixelAt (x, y), up.getPixelAt (x, y)) << "hover changed (" << x << ", " << y << ")";

    // Pressed with the mouse: the text turns to the accent; the fill stays the button colour.
    button.setState (juce::Button::buttonNormal);
    bool clicked = false;
    button.onClick = [&clicked] { clicked = true; };
    uitest::DirectMouse mouse (button);
    // Only pressed here, so the snapshot shows the down state; the release below must still fire
    // onClick.
    mouse.press ({ 60, 15 });
    const auto down = uitest::snapshot (backdrop);
    EXPECT_TRUE (uitest::regionContains (down, text, palette[25], 20));
    EXPECT_FALSE (uitest::regionContains (down, text, palette[33], 20));
    // The top edge keeps the button colour while pressed.
    EXPECT_TRUE (uitest::pixelIs (down, 60, 1, buttonFill, 24));
    mouse.release();
    EXPECT_TRUE (clicked);

    // Toggled on: accent text on the button's on colour.
    button.setState (juce::Button::buttonNormal);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = uitest::snapshot (backdrop);
    EXPECT_TRUE (uitest::regionContains (on, text, palette[25], 20));
    EXPECT_FALSE (uitest::regionContains (on, text, palette[33], 20));
    // When toggled on, the top edge shows the on colour.
    EXPECT_TRUE (uitest::pixelIs (on, 60, 1, buttonOnFill, 24));
}

//==============================================================================
TEST (DefaultLookProgressBar, FillsTheAccentFromTheLeftInsideABlackPill)
{
    BWDefaultLAF look;
    double ignored = 0.0;
    // The bar's own progress variable is never read; each case passes its value to
    // drawProgressBar.
    juce::ProgressBar bar (ignored);
    bar.setSize (200, 20);

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto black = juce::Colours::black, violet = palette[25];
    // Values below 0, above 1 and NaN are drawn like 0 or 1: -0.5 and NaN empty, 1.7 full.
    const struct
    {
        double progress;
        juce::Colour atLeft, atMiddleLeft, atMiddleRight, atRight;
        float violetShare; // of the middle line, roughly
    } cases[] = {
        { 0.0, black, black, black, black, 0.0f },
        { 0.5, violet, violet, black, black, 0.5f },
        { 1.0, violet, violet, violet, violet, 1.0f },
        { -0.5, black, black, black, black, 0.0f },
        { 1.7, violet, violet, violet, violet, 1.0f },
        { nan, black, black, black, black, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.progress);
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        {
            juce::Graphics g (image);
            g.fillAll (parentFill);
            // The width, height and text passed here are ignored, since the probes expect a pill
            // on the bar's own 200 by 20 size with no text.
            look.drawProgressBar (g, bar, 999, 999, c.progress, "shown text is ignored");
        }

        EXPECT_TRUE (uitest::pixelIs (image, 4, 10, c.atLeft));
        EXPECT_TRUE (uitest::pixelIs (image, 98, 10, c.atMiddleLeft));
        EXPECT_TRUE (uitest::pixelIs (image, 102, 10, c.atMiddleRight));
        EXPECT_TRUE (uitest::pixelIs (image, 195, 10, c.atRight));
        // The share of accent pixels along the middle row must match the progress to within 0.03.
        EXPECT_NEAR (uitest::regionShare (image, { 0, 10, 200, 1 }, violet, 8), c.violetShare, 0.03f);

        // Nothing outside the pill, however far the fill would reach.
        for (auto corner : { juce::Point<int> (0, 0), { 199, 0 }, { 0, 19 }, { 199, 19 } })
            EXPECT_TRUE (uitest::pixelIs (image, corner.x, corner.y, parentFill, 8)) << corner.toString();
    }
}

//==============================================================================
using DefaultLookTextEditor = LookFixture;

TEST_F (DefaultLookTextEditor, HasASlightlyRoundedFillAndNoOutline)
{
    const auto fill = juce::Colour (0xff203040), outline = juce::Colour (0xffff0000);
    // A heap editor owned by the backdrop and deleted in TearDown.
    auto* editor = new juce::TextEditor();
    editor->setColour (juce::TextEditor::backgroundColourId, fill);
    // Red is set for both outline colours, so any outline drawn would be found by the probe below.
    editor->setColour (juce::TextEditor::outlineColourId, outline);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, outline);
    editor->setColour (juce::TextEditor::textColourId, fill); // keep text out of the probes
    editor->setText ("text");
    backdrop.setSize (200, 40);
    editor->setBounds (0, 0, 200, 40);
    backdrop.addAndMakeVisible (editor);

    const auto image = uitest::snapshot (backdrop);
    EXPECT_FALSE (uitest::regionContains (image, image.getBounds(), outline, 60));

    // Corner 2.8 (7 % of 40): the corner pixel is mostly the parent's, a pixel three in from
    // the corner along an edge already fully the editor's.
    EXPECT_TRUE (uitest::pixelIs (image, 0, 0, parentFill, 60));
    // Points three in from the corners, the edge midpoints and the side midpoints must all be the
    // editor's fill.
    for (auto p : { juce::Point<int> (0, 3), { 3, 0 }, { 196, 39 }, { 199, 36 }, { 100, 0 }, { 100, 39 }, { 0, 20 }, { 199, 20 } })
        EXPECT_TRUE (uitest::pixelIs (image, p.x, p.y, fill, 8)) << p.toString();
}

//==============================================================================
TEST (DefaultLookTabs, OverlapAndBestWidthFollowTheDepth)
{
    BWDefaultLAF look;
    const struct
    {
        int depth, overlap;
    } cases[] = { { 30, -6 }, { 31, -6 }, { 32, -6 }, { 33, -6 }, { 34, -6 }, { 35, -7 }, { 0, 0 }, { 4, 0 }, { 5, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (look.getTabButtonOverlap (c.depth), c.overlap) << "depth " << c.depth;

    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.addTab ("ONE", juce::Colours::black, -1);
    // The best width is three times the depth: 30 gives 90 and 21 gives 63.
    EXPECT_EQ (look.getTabButtonBestWidth (*bar.getTabButton (0), 30), 90);
    EXPECT_EQ (look.getTabButtonBestWidth (*bar.getTabButton (0), 21), 63);
}

TEST (DefaultLookTabs, FrontAndBackTabsFillAlikeWithRoundedTopCorners)
{
    BWDefaultLAF look;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel (&look);
    bar.addTab ("TAB", juce::Colours::black, -1);
    bar.addTab ("TAB", juce::Colours::black, -1);
    bar.setSize (300, 30);
    // Tab 0 is the front one and tab 1 the back one.
    bar.setCurrentTabIndex (0);

    auto* front = bar.getTabButton (0);
    auto* back = bar.getTabButton (1);
    ASSERT_TRUE (front->getToggleState());
    ASSERT_FALSE (back->getToggleState());
    // Both buttons are sized alike so their images can be compared pixel by pixel.
    front->setSize (90, 30);
    back->setSize (90, 30);

    const auto frontImage = uitest::snapshot (*front);
    const auto backImage = uitest::snapshot (*back);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x)
            ASSERT_EQ (frontImage.getPixelAt (x, y), backImage.getPixelAt (x, y)) << "(" << x << ", " << y << ")";

    // Corner 6 at the top only.
    EXPECT_LT (frontImage.getPixelAt (0, 0).getAlpha(), 40);
    EXPECT_LT (frontImage.getPixelAt (89, 0).getAlpha(), 40);
    EXPECT_TRUE (uitest::pixelIs (frontImage, 0, 29, palette[0], 4));
    EXPECT_TRUE (uitest::pixelIs (frontImage, 89, 29, palette[0], 4));
    EXPECT_TRUE (uitest::pixelIs (frontImage, 45, 0, palette[0], 4));
    // The label is drawn in palette[32].
    EXPECT_TRUE (uitest::regionContains (frontImage, { 10, 5, 70, 20 }, palette[32], 20));

    bar.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (DefaultLookTitleBar, PlacementTable)
{
    const struct
    {
        const char* what;
        int barWidth, spaceX, spaceW, textWidth;
        bool onLeft;
        int x, width;
    } cases[] = {
        { "centred in the bar", 300, 30, 240, 100, false, 100, 100 },
        { "on the left", 300, 30, 240, 100, true, 30, 100 },
        { "centre left of the space moves to its start", 300, 120, 150, 100, false, 120, 100 },
        { "wider than the space is cut to it", 300, 40, 100, 500, false, 40, 100 },
        { "centre would run past the space's end", 300, 20, 150, 100, false, 70, 100 },
        { "no space at all", 300, 40, 0, 80, false, 40, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto placed = placeWindowTitle (c.barWidth, c.spaceX, c.spaceW, c.textWidth, c.onLeft);
        EXPECT_EQ (placed.x, c.x);
        EXPECT_EQ (placed.width, c.width);
    }
}

TEST (DefaultLookTitleBar, DrawsNothingWithoutAreaAndKeepsALongNameInsideItsSpace)
{
    BWDefaultLAF look;
    juce::DocumentWindow window ("A window name far too long to fit into the little space it is given",
                                 juce::Colours::black, juce::DocumentWindow::allButtons, false);
    const auto sentinel = juce::Colour (0xffff00ff);

    // Each render fills a 300 by 26 image with the sentinel colour and then draws the title bar
    // into it.
    const auto render = [&] (int w, int h, int spaceX, int spaceW) {
        juce::Image image (juce::Image::ARGB, 300, 26, true);
        juce::Graphics g (image);
        g.fillAll (sentinel);
        look.drawDocumentWindowTitleBar (window, g, w, h, spaceX, spaceW, nullptr, false);
        return image;
    };

    // With zero width or height, or both, the image must stay all sentinel.
    for (auto size : { juce::Point<int> (300, 0), { 0, 26 }, { 0, 0 } })
    {
        const auto untouched = render (size.x, size.y, 10, 200);
        EXPECT_FLOAT_EQ (uitest::regionShare (untouched, untouched.getBounds(), sentinel, 0), 1.0f) << size.toString();
    }

    // Not on screen, so not the active window: muted text, only inside the title space.
    const auto image = render (300, 26, 40, 100);
    EXPECT_FLOAT_EQ (uitest::regionShare (image, image.getBounds(), sentinel, 0), 0.0f);
    EXPECT_TRUE (uitest::regionContains (image, { 40, 0, 100, 26 }, palette[33], 16));
    EXPECT_FALSE (uitest::regionContains (image, { 40, 0, 100, 26 }, palette[32], 16));
    EXPECT_FLOAT_EQ (uitest::regionShare (image, { 0, 0, 40, 26 }, palette[0], 0), 1.0f);
    EXPECT_FLOAT_EQ (uitest::regionShare (image, { 140, 0, 160, 26 }, palette[0], 0), 1.0f);
}

//==============================================================================
// The picture of the default look: every widget it draws, in the colours the main view gives
// the look, on the darker panel colour so the pills stand out.
class KitShowcase : public juce::Component
{
public:
    // Installs the look on itself so every child widget paints with it; the destructor drops it
    // again.
    explicit KitShowcase (juce::LookAndFeel& look)
    {
        setLookAndFeel (&look);
        setOpaque (true);

        const char* names[] = { "UP", "DOWN", "TOGGLED ON" };
        for (int i = 0; i < 3; ++i)
        {
            buttons[i].setButtonText (names[i]);
            addAndMakeVisible (buttons[i]);
        }
        // Set straight to buttonDown so the picture shows the pressed state without a mouse.
        buttons[1].setState (juce::Button::buttonDown);
        buttons[2].setToggleState (true, juce::dontSendNotification);

        for (int i = 0; i < 3; ++i)
            addAndMakeVisible (bars[i]);

        editor.setText ("Text editor");
        addAndMakeVisible (editor);

        tabs.addTab ("CHORDS", juce::Colours::black, -1);
        tabs.addTab ("VOICES", juce::Colours::black, -1);
        tabs.addTab ("ARP", juce::Colours::black, -1);
        tabs.setCurrentTabIndex (1);
        addAndMakeVisible (tabs);

        setSize (640, 400);
    }

    ~KitShowcase() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        for (int i = 0; i < 3; ++i)
            buttons[i].setBounds (20 + i * 140, 20, 120, 30);
        for (int i = 0; i < 3; ++i)
            bars[i].setBounds (20 + i * 210, 80, 190, 16);
        editor.setBounds (20, 120, 200, 40);
        tabs.setBounds (260, 125, 360, 30);
    }

    void paint (juce::Graphics& g) override
    {
        // The darker panel colour, palette[11], behind every widget.
        g.fillAll (palette[11]);

        // Shadows under panels and discs, as views draw them: the shadow, then the shape.
        const auto reference = getLocalBounds().toFloat();
        const struct
        {
            juce::Rectangle<float> area;
            bool shorterSide;
            const char* label;
        } panels[] = {
            { { 20, 200, 260, 70 }, false, "shorterSide off" },
            { { 320, 200, 260, 70 }, true, "shorterSide on" },
        };
        g.setColour (palette[33]);
        g.setFont (juce::Font (13.0f));
        const char* barLabels[] = { "progress 0", "progress 0.5", "progress 1" };
        for (int i = 0; i < 3; ++i)
            g.drawText (barLabels[i], bars[i].getBounds().translated (0, 18).withHeight (16), juce::Justification::centred);
        g.drawText ("text editor", editor.getBounds().translated (0, 44).withHeight (16), juce::Justification::centred);
        g.drawText ("tabs (front: VOICES)", tabs.getBounds().translated (0, 34).withHeight (16), juce::Justification::centred);

        for (const auto& p : panels)
        {
            // Draws the shadow first, then fills the shadow's shape in palette[0] over it. The
            // radius is 16 % of the 400 px showcase height, 64 px.
            drawPanelShadow (g, p.area, reference, p.shorterSide, 0.32f, 16);
            const auto shape = computePanelShadow (p.area, reference, p.shorterSide, 0.32f, 16).shape;
            g.setColour (palette[0]);
            g.fillRoundedRectangle (shape, 16.0f * reference.getHeight() / 100.0f);
            g.setColour (palette[33]);
            g.setFont (juce::Font (13.0f));
            g.drawText (p.label, p.area.withY (p.area.getBottom() + 14).withHeight (18), juce::Justification::centred);
        }
    }

private:
    juce::TextButton buttons[3];
    // Declared before bars so the progress bars can be bound to these values during construction.
    double progress[3] { 0.0, 0.5, 1.0 };
    juce::ProgressBar bars[3] { juce::ProgressBar (progress[0]), juce::ProgressBar (progress[1]), juce::ProgressBar (progress[2]) };
    juce::TextEditor editor;
    juce::TabbedButtonBar tabs { juce::TabbedButtonBar::TabsAtTop };
};

TEST (DefaultLookPicture, KitDefaultLookScreenshot)
{
    // The colour settings the main view makes before it installs the look.
    BWDefaultLAF look;
    // Clear drawable-button backgrounds, with palette[0] as the widget background.
    look.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00000000));
    look.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00000000));
    auto scheme = look.getCurrentColourScheme();
    scheme.setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, palette[0]);
    look.setColourScheme (scheme);

    KitShowcase showcase (look);
    const auto image = uitest::snapshot (showcase);
    EXPECT_TRUE (uitest::writeScreenshot (image, "kit_default_look.png").existsAsFile());

    // A few probes that the picture shows what it claims.
    EXPECT_TRUE (uitest::pixelIs (image, 80, 35, palette[0], 8));          // the up pill, on the panel colour
    // The down button, the second pill, shows accent text.
    EXPECT_TRUE (uitest::regionContains (image, { 160, 22, 120, 26 }, palette[25], 20)); // down: accent text
    // The middle bar runs from x 230 to 420: 40 px in it is accent, and 150 px in, past the half,
    // it is black.
    EXPECT_TRUE (uitest::pixelIs (image, 20 + 210 + 40, 88, palette[25], 8)); // half-full bar, left part
    EXPECT_TRUE (uitest::pixelIs (image, 20 + 210 + 150, 88, juce::Colours::black, 8));
}
} // namespace
} // namespace default_look_test
