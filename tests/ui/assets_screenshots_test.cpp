/*
 * Draws every image resource into one contact sheet and samples each font face at several sizes,
 * then writes both pictures through the shared screenshot helper. The icon test first collects the
 * indices of all non-font resources, checks their count, and lays them out six to a row. In each
 * cell, drawableOf turns a resource index into a Drawable, and a missing or undecodable one is
 * labelled in red instead of failing the test. Both tests pass once writePng finds the written
 * file on disk.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Resources.h"
#include "UiHarness.h"
#include "ui/kit/BWAssets.h"
#include "ui/kit/BWDrawableHelpers.h"
#include "ui/kit/BWPalette.h"

namespace assets_screenshots_test
{

// Offscreen pictures of the artwork and the faces, written where every view test's pictures go
// for people to look at. The checks here only make sure the pictures were written.
namespace
{
// Passes only if the file the helper wrote is present afterwards; what the picture looks like is
// never checked.
bool writePng (const juce::Image& image, const juce::String& name)
{
    return uitest::writeScreenshot (image, name).existsAsFile();
}

// getNamedResource fills size for the name at this list position. A null pointer from it, or bytes
// that createFromImageData cannot read as an image, give nullptr, which the sheet shows as
// UNREADABLE.
std::unique_ptr<juce::Drawable> drawableOf (int index)
{
    int size = 0;
    const auto* data = Resources::getNamedResource (Resources::namedResourceList[index], size);
    return data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;
}
} // namespace

TEST (AssetsScreenshots, IconsContactSheet)
{
    // Every icon and image of the set (normal and pressed variants are separate resources),
    // each on the base background (palette 0) and on the dark panel colour (palette 11).
    std::vector<int> entries;
    // Font files are left out because they are not drawable artwork; every other resource takes a
    // cell.
    for (int i = 0; i < Resources::namedResourceListSize; ++i)
        if (! juce::String (Resources::originalFilenames[i]).endsWith (".otf"))
            entries.push_back (i);
    // Pins the size of the image set, so adding or removing an image resource must change this
    // number; the assert stops the test before any drawing.
    ASSERT_EQ (entries.size(), 113u);

    constexpr int columns = 6, cellW = 220, cellH = 92, box = 56;
    // Rows round up: 113 entries over 6 columns gives (113 + 5) / 6 = 19 rows with 5 cells in the
    // last, so the sheet is 1320 x 1748 px.
    const int rows = ((int) entries.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cellW, rows * cellH, true);
    juce::Graphics g (sheet);
    g.fillAll (palette[43]);

    for (std::size_t n = 0; n < entries.size(); ++n)
    {
        // Entry n goes to column n % 6 and row n / 6, so n = 7 sits at (220, 92), and every cell
        // is inset by 4 px.
        auto cell = juce::Rectangle<int> ((int) (n % columns) * cellW, (int) (n / columns) * cellH, cellW, cellH).reduced (4);
        const auto drawable = drawableOf (entries[n]);
        const juce::String name (Resources::namedResourceList[entries[n]]);
        // Artwork wider than 1.4 : 1 gets an 84 px box (56 * 3 / 2) instead of 56 px so it is not
        // shrunk too far; an unreadable resource counts as narrow.
        const bool wide = drawable != nullptr && drawable->getDrawableBounds().getAspectRatio() > 1.4f;
        const int boxW = wide ? box * 3 / 2 : box;

        // The top 56 px of the cell hold the two icon boxes; the name is fitted into the rest
        // below them.
        auto iconRow = cell.removeFromTop (box);
        for (const int shade : { 0, 11 })
        {
            // Each box takes boxW plus 8 px from the left of the row and then trims those 8 px off
            // its right, which leaves an 8 px gap between the two boxes.
            const auto area = iconRow.removeFromLeft (boxW + 8).withTrimmedRight (8);
            g.setColour (palette[(std::size_t) shade]);
            g.fillRect (area);
            drawDrawableWithin (g, drawable.get(), area.reduced (6).toFloat());
        }
        g.setColour (drawable == nullptr ? juce::Colours::red : palette[32]);
        g.setFont (BWAssets::getSemiBoldFont (12.0f).withExtraKerningFactor (0.0f));
        // The name may wrap to two lines and be squeezed down to 60 % width before it is
        // truncated.
        g.drawFittedText (drawable == nullptr ? name + " (UNREADABLE)" : name, cell, juce::Justification::centredLeft, 2, 0.6f);
    }

    EXPECT_TRUE (writePng (sheet, "icons_contact_sheet.png"));
}

TEST (AssetsScreenshots, FontSamples)
{
    struct Face
    {
        const char* label;
        juce::Font (*get) (float);
    };
    // Each face is listed with the plain function that returns it at a given size, so the loop
    // below can call face.get (size).
    const Face faces[] { { "getBoldFont (Inter Bold)", BWAssets::getBoldFont },
                         { "getSemiBoldFont (Inter SemiBold)", BWAssets::getSemiBoldFont },
                         { "getExtraBoldFont (Inter ExtraBold)", BWAssets::getExtraBoldFont } };
    const float sizes[] { 12.0f, 23.0f, 40.0f };
    const char* fitted[] { "UP & DOWN", "LOAD SEQUENCER", "SCALE TYPE", "DRAG CHORD" };
    const int widths[] { 60, 80, 100, 130, 170 };

    juce::Image image (juce::Image::RGB, 1100, 600, true);
    juce::Graphics g (image);
    g.fillAll (palette[0]);

    int y = 10;
    for (const auto& face : faces)
    {
        g.setColour (palette[33]);
        g.setFont (BWAssets::getSemiBoldFont (12.0f));
        g.drawText (face.label, 10, y, 600, 16, juce::Justification::centredLeft);
        y += 18;
        for (const float size : sizes)
        {
            g.setColour (palette[32]);
            g.setFont (face.get (size));
            // Line height is 1.3 x the size, rounded up: 12 gives 16, 23 gives 30, 40 gives 52.
            // Each face block therefore takes 18 + 18 + 32 + 54 + 8 = 130 px, so the three faces
            // end at y = 400 and the fitted rows below end at 582, inside the 600 px image.
            const auto h = (int) std::ceil (size * 1.3f);
            g.drawText (juce::String ((int) size) + " px  Tunehive 0123456789 UP & DOWN chords",
                        10, y, 1080, h, juce::Justification::centredLeft);
            y += h + 2;
        }
        y += 8;
    }

    // Fitted texts at the bold face, in boxes of a few widths: squeezed text shows how much
    // room the wider face needs. Box height 30, text at 45 % of it, as buttons draw captions.
    g.setColour (palette[33]);
    g.setFont (BWAssets::getSemiBoldFont (12.0f));
    g.drawText ("Bold face fitted into boxes 30 px high, text 13.5 px; widths 60, 80, 100, 130, 170 px",
                10, y, 900, 16, juce::Justification::centredLeft);
    y += 22;
    for (const auto* text : fitted)
    {
        int x = 10;
        for (const int w : widths)
        {
            // Boxes advance by their width plus 12 px, so the widest row spans 10 + 540 + 48 = 598
            // px.
            const juce::Rectangle<int> area (x, y, w, 30);
            g.setColour (palette[11]);
            // A corner radius of 15, half the 30 px height, rounds the ends into a pill.
            g.fillRoundedRectangle (area.toFloat(), 15.0f);
            g.setColour (palette[32]);
            g.setFont (BWAssets::getBoldFont (13.5f));
            // The text is inset 6 px on each side and kept to one line, so a box that is too
            // narrow shows squeezed or truncated text.
            g.drawFittedText (text, area.reduced (6, 0), juce::Justification::centred, 1);
            x += w + 12;
        }
        y += 40;
    }

    EXPECT_TRUE (writePng (image, "font_samples.png"));
}
} // namespace assets_screenshots_test
