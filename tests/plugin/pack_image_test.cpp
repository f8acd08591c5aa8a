/*
 * Tests setting a pack's cover image. setPackImage takes either a file or an already-loaded
 * juce::Image; its job scales the image, writes a PNG into the library's image cache, sets
 * imageName and image on the target pack, and fires packImageChanged with the pack's index. The
 * tests cover the scaling rule, naming when no stem is given or the name is taken, refusal of
 * unreadable or oversized sources with an imageLoadFailed popup, dropping results whose target was
 * renamed or removed, and loadLibrary clearing names it cannot decode.
 */
#include "plugin/BWPackJobs.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

namespace pack_image_test
{

using namespace packtest;

namespace
{
// Writes a transparent PNG. Only its size matters to these tests.
juce::File writeImageFile (const juce::File& file, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// Reads the cached file back, so the stored size is checked and not only the image held in memory.
juce::Rectangle<int> storedSize (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file).getBounds();
}

struct ImageEvents : BWListener
{
    // Records the index sent with each packImageChanged, so tests can compare both the number of
    // events and which pack each one named.
    explicit ImageEvents (BWPresetManager& library) { bind (library.packImageChanged, [this] (std::int16_t i) { indices.push_back (i); }); }
    std::vector<int> indices;
};
} // namespace

TEST (PackImage, ScalesToFitTheSquareKeepingAtLeastOnePixel)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    ImageEvents events (library);
    library.packs.push_back (makePack ("P"));
    auto& pack = *library.packs[0];

    struct Case { int w, h, expectedW, expectedH; bool asFile; };
    // The longer side becomes 200 and the other side scales in proportion, but never below 1. For
    // example, 400x100 halves to 200x50, 50x50 grows to 200x200, and 10000x10 scales its 10 to
    // 0.2, which is kept at 1. The last two rows pass an Image with a file that does not exist, so
    // only the file name is used as the stem.
    const Case cases[] = { { 400, 100, 200, 50, true }, { 50, 50, 200, 200, true }, { 10000, 10, 200, 1, false }, { 10, 10000, 1, 200, false } };

    for (const auto& c : cases)
    {
        // The file name depends on the width, giving each case its own stem: pic400, pic50,
        // pic10000, pic10.
        const auto source = home.folder.getChildFile ("pic" + juce::String (c.w) + ".png");
        if (c.asFile)
            library.setPackImage (0, writeImageFile (source, c.w, c.h), {}, &pack);
        else
            library.setPackImage (0, source, juce::Image (juce::Image::ARGB, c.w, c.h, true), &pack);
        settle (m);

        EXPECT_EQ (pack.image.getBounds(), juce::Rectangle<int> (c.expectedW, c.expectedH)) << c.w << "x" << c.h;
        EXPECT_EQ (pack.imageName, "pic" + juce::String (c.w));
        EXPECT_EQ (storedSize (library.imageCacheFolder.getChildFile (pack.imageName + ".png")),
                   juce::Rectangle<int> (c.expectedW, c.expectedH));
    }

    // Four calls give four events, each for pack 0.
    EXPECT_EQ (events.indices, (std::vector<int> { 0, 0, 0, 0 }));
    const auto saved = juce::parseXML (library.libraryFile);
    ASSERT_NE (saved, nullptr);
    // The library file on disk already names the last image, pic10, so delivering an image also
    // saves the library.
    EXPECT_EQ (saved->getChildByName ("Packs")->getChildElement (0)->getStringAttribute ("image"), "pic10");

    // No file and no image clears the picture at once.
    library.setPackImage (0, {}, {}, &pack);
    EXPECT_TRUE (pack.imageName.isEmpty());
    EXPECT_FALSE (pack.image.isValid());
    EXPECT_EQ (events.indices.size(), 5u);
}

TEST (PackImage, EmptyStemBecomesImgThenANumberedSibling)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    library.packs.push_back (makePack ("P"));

    // An image without a file (the file name gives no stem).
    const juce::Image source (juce::Image::ARGB, 20, 20, true);
    // With no file there is no stem to take, so the name falls back to img.
    library.setPackImage (0, {}, source, library.packs[0].get());
    settle (m);
    EXPECT_EQ (library.packs[0]->imageName, "img");

    // The same source again: img.png is already in the cache, so the second result takes another
    // img-prefixed name and leaves the first file where it is.
    library.setPackImage (0, {}, source, library.packs[0].get());
    settle (m);
    EXPECT_NE (library.packs[0]->imageName, "img");
    EXPECT_TRUE (library.packs[0]->imageName.startsWith ("img"));
    EXPECT_TRUE (library.imageCacheFolder.getChildFile ("img.png").existsAsFile());
    EXPECT_TRUE (library.imageCacheFolder.getChildFile (library.packs[0]->imageName + ".png").existsAsFile());
}

TEST (PackImage, UnusableSourcesRaisePopupOneAndKeepTheOldImage)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);
    library.packs.push_back (makePack ("P"));
    // Set without any cached file, so any change to it would show the old value was replaced.
    library.packs[0]->imageName = "old";

    const auto text = home.folder.getChildFile ("notes.png");
    text.replaceWithText ("not an image");

    // A header claiming 20000 x 20000 is refused before any decoding.
    juce::MemoryOutputStream huge;
    // These fixed header bytes are followed by the width and height as big-endian ints.
    // readImageSize reports 20000 from them, while decodeChecked refuses the data, so the size
    // limit is applied from the header alone.
    const unsigned char png[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    huge.write (png, sizeof (png));
    huge.writeIntBigEndian (20000);
    huge.writeIntBigEndian (20000);
    const auto hugeFile = home.folder.getChildFile ("huge.png");
    hugeFile.replaceWithData (huge.getData(), huge.getDataSize());

    int width = 0, height = 0;
    ASSERT_TRUE (BWPackFiles::readImageSize (huge.getData(), huge.getDataSize(), width, height));
    EXPECT_EQ (width, 20000);
    EXPECT_FALSE (BWPackFiles::decodeChecked (huge.getMemoryBlock()).isValid());

    // Both sources are queued before a single settle, and each must raise its own popup.
    for (const auto& file : { text, hugeFile })
        library.setPackImage (0, file, {}, library.packs[0].get());
    settle (m);

    ASSERT_EQ (popups.popups.size(), 2u);
    EXPECT_EQ (popups.popups[0].first, BWPopupType::imageLoadFailed);
    EXPECT_EQ (popups.popups[1].first, BWPopupType::imageLoadFailed);
    EXPECT_EQ (library.packs[0]->imageName, "old");
    // Neither failure leaves a file in the cache.
    EXPECT_TRUE (filesBelow (library.imageCacheFolder).isEmpty());
}

TEST (PackImage, ResultsForGoneTargetsAreDropped)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    ImageEvents events (library);
    const auto source = writeImageFile (home.folder.getChildFile ("cover.png"), 40, 40);

    // Renamed, then deleted, while their jobs run.
    library.packs.push_back (makePack ("Renamed"));
    library.packs.push_back (makePack ("Deleted"));
    library.setPackImage (0, source, {}, library.packs[0].get());
    library.setPackImage (1, source, {}, library.packs[1].get());
    library.packs[0]->name = "Other name";
    // The first pack is renamed and the second removed while their jobs are queued. Both results
    // must then be dropped: no image on pack 0 and no event for index 0 or 1.
    library.packs.pop_back();

    // A pending record the browser registered and one it dropped before delivery.
    auto kept = makePack ("New");
    auto dropped = makePack ("Dropped");
    library.registerPendingPack (kept.get());
    library.registerPendingPack (dropped.get());
    // Index -1 targets a registered pending pack by pointer. dropped is unregistered and freed
    // before settle, so delivery must skip it rather than touch it.
    library.setPackImage (-1, source, {}, kept.get());
    library.setPackImage (-1, source, {}, dropped.get());
    library.unregisterPendingPack (dropped.get());
    dropped.reset();

    settle (m);
    EXPECT_TRUE (library.packs[0]->imageName.isEmpty());
    EXPECT_FALSE (library.packs[0]->image.isValid());
    EXPECT_TRUE (kept->imageName.startsWith ("cover"));
    // The 40x40 cover is scaled up to 200 on the pending pack that stayed registered.
    EXPECT_EQ (kept->image.getWidth(), 200);
    EXPECT_EQ (events.indices, (std::vector<int> { -1 }));
    library.unregisterPendingPack (kept.get());
}

TEST (PackImage, LoadLibraryClearsImagesItMayNotDecode)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;

    writeImageFile (library.imageCacheFolder.getChildFile ("good.png"), 20, 20);
    library.imageCacheFolder.getChildFile ("bad.png").replaceWithText ("not an image");
    // Four packs name an image: one that decodes, one that is not an image, one with no file, and
    // one whose name points outside the cache folder.
    for (auto name : { "good", "bad", "missing", "../User/x" })
    {
        auto pack = makePack (name);
        pack->imageName = name;
        library.packs.push_back (std::move (pack));
    }
    // Saved and then reloaded, so the names go through loadLibrary's own check and not through
    // setPackImage.
    library.saveContent();
    settle (m);

    library.loadLibrary();
    ASSERT_EQ (library.packs.size(), 4u);
    EXPECT_EQ (library.packs[0]->imageName, "good");
    EXPECT_EQ (library.packs[0]->image.getWidth(), 20);
    for (size_t i = 1; i < 4; ++i)
    {
        // Every pack but the first loses both its image name and its image.
        EXPECT_TRUE (library.packs[i]->imageName.isEmpty()) << i;
        EXPECT_FALSE (library.packs[i]->image.isValid()) << i;
    }
}
} // namespace pack_image_test
