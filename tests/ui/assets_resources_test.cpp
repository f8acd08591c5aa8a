/*
 * Loads the manifest from the source tree and checks that its names are sorted and match the files
 * committed under resources/icons and resources/images. It then compares the generated Resources
 * tables with the font list followed by the manifest. Finally it decodes each embedded SVG, image
 * and font.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Resources.h"

#include <set>

namespace assets_resources_test
{

// The interface's embedded set against the committed manifest: every listed icon and image is
// one committed file, embedded in list order after the fonts, and nothing else is embedded.
namespace
{
// The root comes from the TUNEHIVE_SOURCE_DIR definition, so the committed files are read
// directly.
const juce::File sourceRoot { TUNEHIVE_SOURCE_DIR };

juce::StringArray manifest()
{
    juce::StringArray lines;
    lines.addLines (sourceRoot.getChildFile ("resources/icons/manifest.txt").loadFileAsString());
    juce::StringArray names;
    // Blank lines and lines starting with # are dropped. The # test runs on the untrimmed line, so
    // an indented # line is kept as a name.
    for (const auto& line : lines)
        if (line.trim().isNotEmpty() && ! line.startsWith ("#"))
            names.add (line.trim());
    return names;
}

// The resource name JUCE gives a file: "." and " " become "_", other characters outside
// [A-Za-z0-9_] are dropped.
juce::String resourceNameOf (const juce::String& fileName)
{
    // For example, "Inter-Bold.otf" gives "InterBold_otf" and "white_glow.png" gives
    // "white_glow_png"; the c < 128 test drops non-ASCII letters and digits.
    juce::String name;
    for (auto c : fileName)
    {
        if (c == '.' || c == ' ')
            name << '_';
        else if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            name << juce::String::charToString (c);
        else if (c == '_')
            name << '_';
    }
    return name;
}

// Listed in byte order, matching the first five entries that
// SetHoldsTheFontsThenTheManifestInOrder expects.
const juce::StringArray fontFiles { "Inter-Bold.otf", "Inter-ExtraBold.otf", "Inter-Regular.otf",
                                    "Inter-SemiBold.otf", "LeagueSpartan-Bold.otf" };
} // namespace

TEST (AssetsResources, ManifestListsIconsThenImagesInByteOrder)
{
    const auto names = manifest();
    // 113 names: 111 SVG icons, then the two PNG images.
    ASSERT_EQ (names.size(), 113);

    int icons = 0;
    // Counts the leading run of .svg names, stopping at the first other name.
    while (icons < names.size() && names[icons].endsWith (".svg"))
        ++icons;
    EXPECT_EQ (icons, 111);
    EXPECT_EQ (names[111], "ui_overlay.png");
    EXPECT_EQ (names[112], "white_glow.png");

    for (int i = 1; i < names.size(); ++i)
    {
        // Each run is sorted on its own: at i = 111 the first PNG is not compared with the last
        // SVG.
        if (i != icons)
        {
            // std::string comparison orders by byte value, and strict less-than also rejects a
            // duplicate name.
            EXPECT_LT (names[i - 1].toStdString(), names[i].toStdString()) << "entry " << i;
        }
    }
}

TEST (AssetsResources, EveryManifestNameIsOneCommittedFileAndNothingElse)
{
    const auto names = manifest();
    std::set<juce::String> listed (names.begin(), names.end());

    for (const auto& name : names)
    {
        // .svg names are looked up under resources/icons and all others under resources/images.
        const auto folder = name.endsWith (".svg") ? "resources/icons" : "resources/images";
        EXPECT_TRUE (sourceRoot.getChildFile (folder).getChildFile (name).existsAsFile()) << name;
    }

    // The walk is non-recursive and finds files only; every file found except manifest.txt must be
    // a manifest name.
    for (const auto* folder : { "resources/icons", "resources/images" })
        for (const auto& entry : juce::RangedDirectoryIterator (sourceRoot.getChildFile (folder), false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile().getFileName();
            if (file != "manifest.txt")
            {
                EXPECT_EQ (listed.count (file), 1u) << folder << "/" << file << " is not in the manifest";
            }
        }
}

TEST (AssetsResources, SetHoldsTheFontsThenTheManifestInOrder)
{
    juce::StringArray expectedFiles (fontFiles);
    expectedFiles.addArray (manifest());

    // The sizes must match before both arrays are indexed together.
    ASSERT_EQ (Resources::namedResourceListSize, expectedFiles.size());
    for (int i = 0; i < expectedFiles.size(); ++i)
    {
        SCOPED_TRACE (expectedFiles[i]);
        EXPECT_EQ (juce::String (Resources::originalFilenames[i]), expectedFiles[i]);
        // Each resource name must follow resourceNameOf's rule for its file.
        EXPECT_EQ (juce::String (Resources::namedResourceList[i]), resourceNameOf (expectedFiles[i]));
    }

    EXPECT_STREQ (Resources::getNamedResourceOriginalFilename ("white_glow_png"), "white_glow.png");
    EXPECT_STREQ (Resources::getNamedResourceOriginalFilename ("InterBold_otf"), "Inter-Bold.otf");
    // An unknown name yields nullptr.
    EXPECT_EQ (Resources::getNamedResourceOriginalFilename ("NoSuchThing_svg"), nullptr);
}

TEST (AssetsResources, EveryIconParsesToVisibleArtwork)
{
    for (int i = 0; i < Resources::namedResourceListSize; ++i)
    {
        const juce::String file (Resources::originalFilenames[i]);
        // Fonts and PNGs are skipped; only SVGs are drawn here.
        if (! file.endsWith (".svg"))
            continue;
        SCOPED_TRACE (file);
        int size = 0;
        const auto* data = Resources::getNamedResource (Resources::namedResourceList[i], size);
        ASSERT_NE (data, nullptr);
        const auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
        ASSERT_NE (drawable, nullptr);

        // Something visible must be drawn, not only parsed.
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, { 0.0f, 0.0f, 48.0f, 48.0f }, juce::RectanglePlacement::centred, 1.0f);
        }
        // Counts pixels that are more than half opaque; over 20 of the 2304 in the 48 × 48 image
        // must be covered.
        int covered = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                covered += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        EXPECT_GT (covered, 20);
    }
}

TEST (AssetsResources, ImagesLoadAndTheGlowFadesToTransparent)
{
    const auto overlay = juce::ImageFileFormat::loadFrom (Resources::ui_overlay_png, (size_t) Resources::ui_overlay_pngSize);
    ASSERT_TRUE (overlay.isValid());
    EXPECT_GT (overlay.getWidth(), 0);

    const auto glow = juce::ImageFileFormat::loadFrom (Resources::white_glow_png, (size_t) Resources::white_glow_pngSize);
    ASSERT_TRUE (glow.isValid());
    ASSERT_TRUE (glow.hasAlphaChannel());
    // The glow is near opaque with full red at its centre, transparent at the corner, and in
    // between at a quarter of the width, so it fades outwards.
    const auto centre = glow.getPixelAt (glow.getWidth() / 2, glow.getHeight() / 2);
    EXPECT_GT (centre.getAlpha(), 240);
    EXPECT_EQ (centre.getRed(), 255);
    EXPECT_EQ (glow.getPixelAt (0, 0).getAlpha(), 0);
    const auto halfway = glow.getPixelAt (glow.getWidth() / 4, glow.getHeight() / 2).getAlpha();
    EXPECT_GT (halfway, 0);
    EXPECT_LT (halfway, centre.getAlpha());
}

TEST (AssetsResources, TheFiveFontsLoadAsTypefaces)
{
    struct Case
    {
        const char* resource;
        const char* family;
        const char* style;
    };
    const Case cases[] {
        { "InterBold_otf", "Inter", "Bold" },
        { "InterExtraBold_otf", "Inter", "Extra Bold" },
        { "InterRegular_otf", "Inter", "Regular" },
        { "InterSemiBold_otf", "Inter", "Semi Bold" },
        { "LeagueSpartanBold_otf", "League Spartan", "Bold" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resource);
        int size = 0;
        const auto* data = Resources::getNamedResource (c.resource, size);
        ASSERT_NE (data, nullptr);
        // Each font resource is loaded as a typeface from memory, and its family and style come
        // from the font data itself.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
        // A width over 10 at height 20 for eight characters shows the glyphs have real advances.
        EXPECT_GT (juce::Font (typeface).withHeight (20.0f).getStringWidthFloat ("Tunehive"), 10.0f);
    }
}
} // namespace assets_resources_test
