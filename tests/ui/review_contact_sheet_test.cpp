// The host review's contact sheets and the screenshot folder's index. The last case lays out
// the sheets of whatever host_review_*.png the review left in the screenshot folder (the host
// scenarios write them; scripts/review.sh runs this case after them) and writes index.md.

#include "UiHarness.h"

#include <gtest/gtest.h>

namespace review_contact_sheet_test
{

namespace
{
// Fills a w x h image with one colour and writes it as a PNG under `name`; the size in the name
// need not match the pixel size.
juce::File writePng (const juce::File& folder, const juce::String& name, int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), colour);
    const auto file = folder.getChildFile (name);
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

// A folder of its own, removed afterwards.
struct ScratchFolder
{
    // createTempFile only yields an unused path in the temp folder; the constructor turns it into
    // a directory and the destructor deletes it with everything inside.
    juce::File folder = juce::File::createTempFile ("sheets");
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
};

// Counts pixels within a tolerance of 2 of `colour`, so pixels blended at a scaled cell's edges
// may fall out of the count.
int countPixels (const juce::Image& image, juce::Colour colour)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += uitest::coloursClose (image.getPixelAt (x, y), colour, 2) ? 1 : 0;
    return n;
}
} // namespace

TEST (ReviewContactSheet, CaptureNamesGiveStateAndSize)
{
    struct Case
    {
        const char* file;
        const char* state; // nullptr: not a review capture
        int w, h;
    };
    // The rejected rows cover a missing size, a missing or zero dimension, a non-digit in a
    // dimension, an empty state, a non-PNG extension and a wrong prefix.
    const Case cases[] = {
        { "host_review_settings_1024x768.png", "settings", 1024, 768 },
        { "host_review_menu_note_length_820x615.png", "menu_note_length", 820, 615 },
        { "host_review_zero_bounds_256x192.png", "zero_bounds", 256, 192 },
        { "host_review_settings.png", nullptr, 0, 0 },
        { "host_review_settings_1024x.png", nullptr, 0, 0 },
        { "host_review_settings_x768.png", nullptr, 0, 0 },
        { "host_review_settings_0x768.png", nullptr, 0, 0 },
        { "host_review_settings_10a4x768.png", nullptr, 0, 0 },
        { "host_review__1024x768.png", nullptr, 0, 0 },
        { "host_review_settings_1024x768.md", nullptr, 0, 0 },
        { "host_settings_1024x768.png", nullptr, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto name = uitest::parseReviewCaptureName (c.file);
        // A null state means the parse must fail, and the size fields of that row are not checked.
        if (c.state == nullptr)
        {
            EXPECT_FALSE (name.has_value()) << c.file;
            continue;
        }
        // ASSERT returns from the whole test, so later cases go unchecked; it also keeps `name->`
        // below from reading an empty optional.
        ASSERT_TRUE (name.has_value()) << c.file;
        EXPECT_EQ (name->state, c.state) << c.file;
        EXPECT_EQ (name->width, c.w) << c.file;
        EXPECT_EQ (name->height, c.h) << c.file;
    }
}

// Every capture of a sheet shrinks by one factor, so the collapsed editor stays smaller than
// the others; a file that does not decode still gets its labelled cell instead of ending the
// sheet.
TEST (ReviewContactSheet, SheetScalesEveryCaptureAlikeAndKeepsABrokenOne)
{
    ScratchFolder scratch;
    const auto red = juce::Colour (0xffd02020), blue = juce::Colour (0xff2040d0);
    writePng (scratch.folder, "host_review_about_1024x768.png", 1024, 768, red);
    // Named 1024x768 but drawn at 820 x 616, so it is grouped by its name and still scaled by the
    // same factor as the full-size captures.
    writePng (scratch.folder, "host_review_collapsed_1024x768.png", 820, 616, blue);
    // Text under a PNG name: it does not decode but still has to get a labelled cell.
    scratch.folder.getChildFile ("host_review_broken_1024x768.png").replaceWithText ("not a picture");
    writePng (scratch.folder, "host_review_about_820x615.png", 820, 615, red);

    // Captures are keyed by the size in their names, giving two groups: 1024x768 (three files) and
    // 820x615 (one).
    const auto bySize = uitest::findReviewCaptures (scratch.folder);
    ASSERT_EQ (bySize.size(), 2u);
    const auto& large = bySize.at ("1024x768");
    ASSERT_EQ (large.size(), 3u);
    // Within a size the captures come sorted by state: about, broken, collapsed.
    EXPECT_EQ (large[0].first.state, "about");
    EXPECT_EQ (large[1].first.state, "broken");
    EXPECT_EQ (large[2].first.state, "collapsed");

    // A width of 256 for 1024-wide captures gives a quarter scale, which every capture in the
    // sheet then shares.
    const auto sheet = uitest::layOutReviewSheet (large, 256);
    ASSERT_TRUE (sheet.isValid());
    // 1024 x 768 at a quarter, and 820 x 616 at the same quarter.
    EXPECT_NEAR (countPixels (sheet, red), 256 * 192, 256 + 192);
    // 820 / 4 = 205 and 616 / 4 = 154; the tolerance of one row plus one column allows for blended
    // edges.
    EXPECT_NEAR (countPixels (sheet, blue), 205 * 154, 205 + 154);
}

TEST (ReviewContactSheet, IndexListsEveryPictureOnceWithWhatItShows)
{
    ScratchFolder scratch;
    const char* names[] = { "host_review_menu_root_820x615.png", "contact_sheet_1024x768.png",
                            "review_settings_2048x1536.png", "review_menu_genre_1024x768.png",
                            "walk_03_edit_chord.png", "host_seq_mask.png", "resize_corner.png", "tab_arp.png" };
    for (const auto* name : names)
        writePng (scratch.folder, name, 4, 4, juce::Colours::black);
    // A report that is not a picture, which the index must leave out.
    scratch.folder.getChildFile ("review_bounds.md").replaceWithText ("report");

    const auto index = uitest::screenshotIndex (scratch.folder);
    juce::StringArray entries;
    // Entries are the lines starting with "- "; there must be exactly one per picture.
    for (const auto& line : juce::StringArray::fromLines (index))
        if (line.startsWith ("- "))
            entries.add (line);
    EXPECT_EQ (entries.size(), (int) std::size (names));
    for (const auto* name : names)
    {
        const auto quoted = juce::String ("`") + name + "`";
        const int first = index.indexOf (quoted);
        EXPECT_GE (first, 0) << name;
        // Searching again from just past the first match finds any second listing.
        EXPECT_LT (index.indexOf (first + 1, quoted), 0) << name << " listed twice";
    }
    EXPECT_FALSE (index.contains ("review_bounds.md"));

    struct Case
    {
        const char* file;
        const char* description;
    };
    // Some of these names were never written to the folder, because describeScreenshot judges a
    // name alone; startsWith allows more text after the description.
    const Case cases[] = {
        { "host_review_menu_root_820x615.png", "[host] the editor opened at 820x615: menu root" },
        { "contact_sheet_1024x768.png", "[host] every host review capture opened at 1024x768, labelled with its state" },
        { "review_menu_genre_1024x768.png", "[Xvfb] the genre drop-down open at 1024x768" },
        { "review_library_save_2048x1536.png", "[off] library save at 2048x1536" },
        { "walk_03_edit_chord.png", "[host] walkthrough step 03: edit chord" },
        { "host_seq_mask.png", "[host] scenario capture: seq mask" },
        { "restored_collapsed_820x615.png", "[host] scenario capture: restored collapsed 820x615" },
        { "tab_arp.png", "[off/Xvfb] view test picture: tab arp" },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (uitest::describeScreenshot (c.file).startsWith (c.description))
            << c.file << ": " << uitest::describeScreenshot (c.file);
}

// Run after the host review: one sheet a size from the captures in the screenshot folder,
// then the index of everything there, sheets included.
TEST (ReviewContactSheet, SheetsOfTheHostReviewAndTheIndex)
{
    const auto folder = uitest::screenshotFolder();
    const auto bySize = uitest::findReviewCaptures (folder);
    for (const auto& [size, captures] : bySize)
    {
        // Uses the default cell width, so each sheet is drawn at whatever scale that gives for its
        // size.
        const auto sheet = uitest::layOutReviewSheet (captures);
        ASSERT_TRUE (sheet.isValid()) << size;
        EXPECT_TRUE (uitest::writeScreenshot (sheet, "contact_sheet_" + size + ".png").existsAsFile()) << size;
    }

    // The index is written after the sheets, so the new contact_sheet files appear in it.
    const auto index = folder.getChildFile ("index.md");
    EXPECT_TRUE (index.replaceWithText (uitest::screenshotIndex (folder)));

    // The skip comes last, so index.md is still written when no host review captures exist.
    if (bySize.empty())
        GTEST_SKIP() << "no host review captures in " << folder.getFullPathName() << ": index.md only";
}
} // namespace review_contact_sheet_test
