#include "ui/library/BWImageBlur.h"

#include <array>
#include <vector>

namespace
{
constexpr int radius = 3;
constexpr int taps = 2 * radius + 1;
constexpr std::array<int, taps> weights { 1, 2, 3, 4, 3, 2, 1 };

// out[i] = the weighted sum of in[k][i] over the seven taps, over 16. Plain loops over whole
// lines of bytes, which the compiler vectorises: a cover is blurred on every repaint.
void weighLines (const std::array<const juce::uint8*, taps>& in, juce::uint8* out, int bytes)
{
    // Local copies of the tap pointers: the compiler then knows they do not move while out is
    // written.
    const auto* a = in[0];
    const auto* b = in[1];
    const auto* c = in[2];
    const auto* d = in[3];
    const auto* e = in[4];
    const auto* f = in[5];
    const auto* g = in[6];

    for (int i = 0; i < bytes; ++i)
        out[i] = (juce::uint8) ((weights[0] * a[i] + weights[1] * b[i] + weights[2] * c[i] + weights[3] * d[i]
                                 + weights[4] * e[i] + weights[5] * f[i] + weights[6] * g[i])
                                >> 4);
}
} // namespace

void blurImageRadius3 (juce::Image& image)
{
    if (! image.isValid())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int channels = data.pixelStride;
    const int width = data.width, height = data.height;
    const int rowBytes = width * channels;

    // Along the rows: each row is copied with its edge pixels repeated three times on either
    // side, and tap k of pixel x reads pixel x + k - 3 of that copy.
    std::vector<juce::uint8> padded ((size_t) ((width + 2 * radius) * channels));

    for (int y = 0; y < height; ++y)
    {
        auto* row = data.getLinePointer (y);

        for (int x = -radius; x < width + radius; ++x)
            for (int c = 0; c < channels; ++c)
                padded[(size_t) ((x + radius) * channels + c)] = row[juce::jlimit (0, width - 1, x) * channels + c];

        std::array<const juce::uint8*, taps> in {};

        for (int k = 0; k < taps; ++k)
            in[(size_t) k] = padded.data() + k * channels;

        weighLines (in, row, rowBytes);
    }

    // Along the columns of that result: a copy of the rows, and tap k of row y reads row
    // y + k - 3 of the copy, the edge rows repeated.
    std::vector<juce::uint8> rows ((size_t) (rowBytes * height));

    for (int y = 0; y < height; ++y)
        std::copy_n (data.getLinePointer (y), rowBytes, rows.data() + (size_t) (y * rowBytes));

    for (int y = 0; y < height; ++y)
    {
        std::array<const juce::uint8*, taps> in {};

        for (int k = 0; k < taps; ++k)
            in[(size_t) k] = rows.data() + (size_t) (juce::jlimit (0, height - 1, y + k - radius) * rowBytes);

        weighLines (in, data.getLinePointer (y), rowBytes);
    }
}
