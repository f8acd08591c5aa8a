/*
 * Checks damaged PNG and JPEG data at every entry point that reads a pack image:
 * BWPackFiles::decodeChecked directly, the image cache read during BWProcessor construction,
 * setPackImage as the cover chooser calls it, and importPack. damagedImages derives every case
 * from valid images encoded here from testPicture. It cuts them short or flips bytes at offsets
 * found by walking PNG chunks or JPEG segments. Each test feeds the same list through one entry
 * point and checks that the image is dropped while the pack survives.
 */
#include "plugin/BWPackJobs.h"

#include "pack_zip_helpers.h"

#include <gtest/gtest.h>

namespace pack_damaged_images_test
{

using namespace packtest;

// Damaged pack images, wherever the plug-in reads one: the image cache at construction, the
// cover chooser and a pack import. None may crash or hang; each is refused, or moved aside
// when it is a cached cover, and the pack goes on without it.

namespace
{
// A 6×4 gradient whose pixels all differ, e.g. (2,1) is (80, 60, 180); with alpha, column 0 is
// fully transparent, so a lost alpha channel would show.
juce::Image testPicture (bool withAlpha)
{
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, 6, 4, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 40), (juce::uint8) (y * 60), (juce::uint8) (200 - x * 10),
                                                  (juce::uint8) (withAlpha && x == 0 ? 0 : 255)));
    return image;
}

// Encodes through the given JUCE format into memory; taking the format by rvalue reference lets
// callers pass a temporary.
juce::MemoryBlock encoded (juce::ImageFileFormat&& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The PNG keeps the transparent column; the JPEG is made from the RGB picture, since JPEG has no
// alpha.
juce::MemoryBlock validPng() { return encoded (juce::PNGImageFormat(), testPicture (true)); }
juce::MemoryBlock validJpeg() { return encoded (juce::JPEGImageFormat(), testPicture (false)); }

// Keeps at most length bytes; jmin makes a length past the end copy the whole block.
juce::MemoryBlock firstBytes (const juce::MemoryBlock& data, size_t length)
{
    return { data.getData(), juce::jmin (length, data.getSize()) };
}

// Takes data by value, so the caller's block stays whole; offset must lie inside the block, and
// XOR with a non-zero value always changes the byte.
juce::MemoryBlock withByteFlipped (juce::MemoryBlock data, size_t offset)
{
    static_cast<juce::uint8*> (data.getData())[offset] ^= 0x5a;
    return data;
}

// Offset of the first byte after the chunk type `type` in a PNG.
size_t pngChunkData (const juce::MemoryBlock& png, const char* type)
{
    const auto* p = static_cast<const juce::uint8*> (png.getData());
    // Starts after the 8-byte PNG signature and walks chunks of a 4-byte big-endian length, a
    // 4-byte type, the data and a 4-byte CRC, hence pos + 8 for the data and 12 + length to the
    // next chunk; 0 means the type was not found.
    for (size_t pos = 8; pos + 8 <= png.getSize();)
    {
        const auto length = (size_t) juce::ByteOrder::bigEndianInt (p + pos);
        if (std::memcmp (p + pos + 4, type, 4) == 0)
            return pos + 8;
        pos += 12 + length;
    }
    return 0;
}

// Offset of the marker after the JPEG's start-of-scan header.
size_t jpegScanData (const juce::MemoryBlock& jpeg)
{
    const auto* p = static_cast<const juce::uint8*> (jpeg.getData());
    // Starts after the 2-byte start marker; each segment is a 2-byte marker followed by a
    // big-endian length that counts itself, so pos + 2 + length passes both marker and header.
    // 0xda is the start-of-scan marker, and 0 means it was not found.
    for (size_t pos = 2; pos + 4 <= jpeg.getSize();)
    {
        const size_t length = (size_t) ((p[pos + 2] << 8) | p[pos + 3]);
        if (p[pos + 1] == 0xda)
            return pos + 2 + length;
        pos += 2 + length;
    }
    return 0;
}

// A damaged encoding, with a label for failure messages.
struct Damaged
{
    const char* what;
    juce::MemoryBlock data;
};

std::vector<Damaged> damagedImages()
{
    const auto png = validPng();
    const auto jpeg = validJpeg();
    const auto idat = pngChunkData (png, "IDAT");
    const auto scan = jpegScanData (jpeg);
    // An offset of 0 means the search failed, and the offsets derived from it below would be
    // meaningless.
    EXPECT_GT (idat, 0u);
    EXPECT_GT (scan, 0u);

    // Cuts and flipped bytes at fixed offsets, offsets from the end, and offsets around the IDAT
    // data and the JPEG scan; both JPEG table flips land just before the scan.
    return {
        { "PNG without its last byte", firstBytes (png, png.getSize() - 1) },
        { "PNG without its end chunk", firstBytes (png, png.getSize() - 12) },
        { "PNG cut inside its image data", firstBytes (png, idat + 6) },
        { "PNG cut after its header", firstBytes (png, 33) },
        { "PNG cut inside its header chunk", firstBytes (png, 26) },
        { "PNG with a bad header CRC", withByteFlipped (png, 29) },
        { "PNG with damaged image data", withByteFlipped (png, idat + 4) },
        { "PNG with a bad end CRC", withByteFlipped (png, png.getSize() - 1) },
        { "JPEG cut in half", firstBytes (jpeg, jpeg.getSize() / 2) },
        { "JPEG cut inside its scan", firstBytes (jpeg, scan + 3) },
        { "JPEG cut before its scan", firstBytes (jpeg, scan - 4) },
        { "JPEG with damaged tables", withByteFlipped (withByteFlipped (jpeg, scan - 6), scan - 9) },
    };
}

// Writes the bytes and hands back the file so the call can be passed straight on.
juce::File write (const juce::File& file, const juce::MemoryBlock& data)
{
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}
} // namespace

TEST (PackDamagedImages, WholeImagesDecodeExactlyAndDamagedOnesAreRefused)
{
    const auto png = BWPackFiles::decodeChecked (validPng());
    const auto original = testPicture (true);
    ASSERT_TRUE (png.isValid());
    EXPECT_TRUE (png.hasAlphaChannel());
    ASSERT_EQ (png.getBounds(), original.getBounds());
    // PNG is lossless, so every pixel, the transparent column included, must come back identical.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (png.getPixelAt (x, y), original.getPixelAt (x, y)) << x << "," << y;

    // JPEG is lossy: colours come back close, and opaque.
    const auto jpeg = BWPackFiles::decodeChecked (validJpeg());
    ASSERT_TRUE (jpeg.isValid());
    EXPECT_FALSE (jpeg.hasAlphaChannel());
    EXPECT_EQ (jpeg.getBounds(), original.getBounds());
    EXPECT_EQ (jpeg.getPixelAt (3, 2).getAlpha(), 255);

    // Every damaged case must decode to an invalid image rather than a partial one.
    for (const auto& image : damagedImages())
        EXPECT_FALSE (BWPackFiles::decodeChecked (image.data).isValid()) << image.what;
}

TEST (PackDamagedImages, CachedCoverThatFailsIsMovedAsideAtConstruction)
{
    plugintest::ScopedDataHome home;
    juce::File libraryFile, cache;
    {
        // This first processor only reports the library file and cache folder paths under this
        // data home; it is destroyed before they are written, so the next construction reads them.
        BWProcessor first;
        libraryFile = first.manager.presetManager.libraryFile;
        cache = first.manager.presetManager.imageCacheFolder;
    }

    const auto damaged = damagedImages();
    juce::String packs;
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        write (cache.getChildFile ("bad" + juce::String (i) + ".png"), damaged[i].data);
        packs << "<Pack name=\"Bad" << (int) i << "\" image=\"bad" << (int) i << "\"/>";
    }
    write (cache.getChildFile ("good.png"), validPng());
    write (cache.getChildFile ("photo.png"), validJpeg());
    // photo.png holds JPEG bytes and is still accepted under its .png name.
    packs << "<Pack name=\"Good\" image=\"good\"/><Pack name=\"Photo\" image=\"photo\"/>";
    libraryFile.replaceWithText ("<" + presetLibraryTag + "><Favorite/><Smart/><Packs>" + packs + "</Packs></" + presetLibraryTag + ">");

    BWProcessor processor;
    auto& library = processor.manager.presetManager;
    // Every pack is kept in file order, whether its cover is damaged or not.
    ASSERT_EQ (library.packs.size(), damaged.size() + 2);

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const auto& pack = *library.packs[i];
        const auto name = "bad" + juce::String (i) + ".png";
        EXPECT_TRUE (pack.imageName.isEmpty()) << damaged[i].what;
        EXPECT_FALSE (pack.image.isValid()) << damaged[i].what;
        EXPECT_FALSE (cache.getChildFile (name).exists()) << damaged[i].what;
        // A damaged cover is renamed with ".unreadable" added, its size unchanged, and its pack's
        // imageName is cleared.
        EXPECT_EQ (cache.getChildFile (name + ".unreadable").getSize(), (juce::int64) damaged[i].data.getSize()) << damaged[i].what;
    }

    EXPECT_EQ (library.packs[damaged.size()]->imageName, "good");
    EXPECT_EQ (library.packs[damaged.size()]->image.getWidth(), 6);
    EXPECT_EQ (library.packs[damaged.size() + 1]->imageName, "photo");
    EXPECT_EQ (library.packs[damaged.size() + 1]->image.getWidth(), 6);
}

TEST (PackDamagedImages, CoverChooserRefusesThemAndKeepsTheOldImage)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);
    library.packs.push_back (makePack ("P"));
    library.packs[0]->imageName = "old";

    const auto damaged = damagedImages();
    for (size_t i = 0; i < damaged.size(); ++i)
        library.setPackImage (0, write (home.folder.getChildFile ("chosen" + juce::String (i) + ".png"), damaged[i].data), {},
                              library.packs[0].get());
    settle (m);

    // One imageLoadFailed popup per damaged file, the old image name kept, and nothing cached.
    EXPECT_EQ (popups.popups.size(), damaged.size());
    for (const auto& popup : popups.popups)
        EXPECT_EQ (popup.first, BWPopupType::imageLoadFailed);
    EXPECT_EQ (library.packs[0]->imageName, "old");
    EXPECT_TRUE (filesBelow (library.imageCacheFolder).isEmpty());

    // A whole JPEG is still taken, scaled and stored as PNG.
    library.setPackImage (0, write (home.folder.getChildFile ("photo.jpg"), validJpeg()), {}, library.packs[0].get());
    settle (m);
    EXPECT_EQ (popups.popups.size(), damaged.size());
    EXPECT_EQ (library.packs[0]->imageName, "photo");
    // 200×133 is the 6×4 image scaled to 200 wide: 4 * 200 / 6 = 133.3, kept as 133.
    EXPECT_EQ (library.packs[0]->image.getBounds(), juce::Rectangle<int> (200, 133));
}

TEST (PackDamagedImages, ImportTakesThePackWithoutTheImage)
{
    plugintest::ScopedDataHome home;
    BWProcessor processor;
    auto& m = processor.manager;
    auto& library = m.presetManager;
    presettest::PopupRecorder popups (m);

    const auto damaged = damagedImages();
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        // Each archive holds a damaged cover, one preset and a pack.bwx naming the cover, so only
        // the image is wrong.
        Entry image;
        image.name = "cover.png";
        image.data = damaged[i].data;
        const auto name = "Pack" + juce::String (i);
        const auto archive = writeZip (home.folder.getChildFile (name + ".thpack"),
                                       { image, textEntry ("_presets/p0.bwp", presettest::minimalPreset ((int) i)),
                                         textEntry ("pack.bwx", "<" + packTag + " name=\"" + name + "\" image=\"cover\"><Presets><P name=\"Item"
                                                                    + juce::String (i) + "\"/></Presets></" + packTag + ">") });
        library.importPack (juce::URL (archive));
        settle (m);

        // The pack is still added, one per pass, with its preset but without the image and without
        // a popup.
        ASSERT_EQ (library.packs.size(), i + 1) << damaged[i].what;
        EXPECT_TRUE (library.packs[i]->imageName.isEmpty()) << damaged[i].what;
        EXPECT_FALSE (library.packs[i]->image.isValid()) << damaged[i].what;
        EXPECT_EQ (library.packs[i]->presetIds.size(), 1u) << damaged[i].what;
    }

    EXPECT_TRUE (popups.popups.empty());
    EXPECT_TRUE (filesBelow (library.imageCacheFolder).isEmpty());
}
} // namespace pack_damaged_images_test
