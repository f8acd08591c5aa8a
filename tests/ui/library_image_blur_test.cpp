/*
 * Tests blurImageRadius3, an in-place seven-tap blur with weights 1, 2, 3, 4, 3, 2, 1 over 16 and
 * truncating integer division. Samples past an edge repeat the edge pixel. The row pass runs
 * first, and the column pass works on its result. Test images put the same value in every channel,
 * so one list of expected values serves every pixel format: it is repeated once per channel byte
 * and compared with the raw bytes.
 */
#include "ui/library/BWImageBlur.h"

#include <gtest/gtest.h>

#include <vector>

namespace library_image_blur_test
{

namespace
{
// Every byte of every pixel, in row order.
std::vector<int> bytesOf (const juce::Image& image)
{
    // Reads the raw bytes, however many channels the format has, in row order, then pixel, then
    // channel.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::vector<int> bytes;

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            for (int c = 0; c < data.pixelStride; ++c)
                bytes.push_back (data.getPixelPointer (x, y)[c]);

    return bytes;
}

// An image of one channel value per pixel, the same value on every channel.
juce::Image imageOf (juce::Image::PixelFormat format, int width, int height, const std::vector<int>& values)
{
    // A software image, so the bitmap data points at plain memory. The values vector must hold
    // width × height entries.
    juce::Image image (format, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < data.pixelStride; ++c)
            data.getPixelPointer (i % width, i / width)[c] = (juce::uint8) values[(size_t) i];

    return image;
}

// Turns one expected value per pixel into one per channel byte, in the order bytesOf returns.
std::vector<int> repeatEach (const std::vector<int>& values, int times)
{
    std::vector<int> out;

    for (auto v : values)
        out.insert (out.end(), (size_t) times, v);

    return out;
}
} // namespace

TEST (ImageBlur, WeightsOneToFourOverSixteenWithRepeatedEdges)
{
    struct Case
    {
        const char* what;
        int width, height;
        std::vector<int> before, after;
    };

    const std::vector<int> spike { 0, 0, 0, 0, 255, 0, 0, 0, 0 };
    // 255 × 1/16 = 15, × 2/16 = 31, × 3/16 = 47, × 4/16 = 63, each truncated.
    const std::vector<int> spikeBlurred { 0, 15, 31, 47, 63, 47, 31, 15, 0 };
    // The step checks the edge repeat: at index 3 the 255s at taps 4, 5 and 6 weigh 3 + 2 + 1, so
    // 6 × 255 / 16 = 95. At index 7 every tap reads 255, as the edge repeats, so 255 stays.
    const Case cases[] = {
        { "a white pixel in a row", 9, 1, spike, spikeBlurred },
        { "a white pixel in a column", 1, 9, spike, spikeBlurred },
        { "a step, edges repeated", 8, 1, { 0, 0, 0, 0, 255, 255, 255, 255 }, { 0, 15, 47, 95, 159, 207, 239, 255 } },
        { "uniform", 3, 2, { 77, 77, 77, 77, 77, 77 }, { 77, 77, 77, 77, 77, 77 } },
        { "one pixel", 1, 1, { 200 }, { 200 } },
    };

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + ", format " + juce::String ((int) format));
            auto image = imageOf (format, c.width, c.height, c.before);
            // The number of bytes per pixel that the format gives on this platform.
            const int channels = juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).pixelStride;

            blurImageRadius3 (image);

            EXPECT_EQ (bytesOf (image), repeatEach (c.after, channels));
        }
    }
}

TEST (ImageBlur, RowsFirstThenColumnsOfTheResult)
{
    // A single bright pixel spreads as the product of the two passes: the centre keeps
    // 4 × 4 / 256 of it, rounded down after each pass.
    std::vector<int> values (49, 0);
    // Index 24 is the centre of the 7 × 7 image.
    values[24] = 255;
    auto image = imageOf (juce::Image::SingleChannel, 7, 7, values);

    blurImageRadius3 (image);

    const auto bytes = bytesOf (image);
    // The row pass leaves 63 at the centre, and the column pass takes a weight of 4 of it.
    EXPECT_EQ (bytes[24], (63 * 4) >> 4);
    // Index 3 is row 0, column 3. Row 0 is empty after the row pass, so the column pass takes 63
    // from three rows away with weight 1.
    EXPECT_EQ (bytes[3], (63 * 1) >> 4);
    // Index 21 is row 3, column 0. The row pass gives 15 there, three columns from the spike, and
    // the column pass keeps 4/16 of it.
    EXPECT_EQ (bytes[21], (15 * 4) >> 4);
    EXPECT_EQ (bytes[0], 0);
}

TEST (ImageBlur, ANullImageIsLeftAlone)
{
    juce::Image none;
    blurImageRadius3 (none);
    // A null image must not be turned into a real one.
    EXPECT_FALSE (none.isValid());
}
} // namespace library_image_blur_test
