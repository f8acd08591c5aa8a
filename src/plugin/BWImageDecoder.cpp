/*
 * Decodes PNG and JPEG bytes held in memory into a juce::Image, and refuses anything either
 * library flags. Each public decoder checks the file signature, creates the library's state and
 * hands it to a reader function. The reader sets the error jump and fills a Pixels buffer. The
 * public function then destroys the library state on every path and converts the pixels only when
 * the reader returned true. PNG bytes reach libpng through a callback that advances a PngSource
 * cursor, while libjpeg reads the buffer itself.
 */
#include "plugin/BWImageDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

extern "C"
{
#include <jpeglib.h>
}

// Both libraries report errors by jumping back to a setjmp. The functions that set the jump
// hold no object with a destructor between setjmp and the calls that may jump, and touch only
// memory their callers own, so a jump skips no destructor and leaves nothing half-built.

namespace
{
// Pixels as the libraries deliver them, handed to a juce::Image once the decode has succeeded.
struct Pixels
{
    std::vector<unsigned char> bytes;
    // Start of each row inside bytes, in the form both libraries write rows; allocate rebuilds
    // them every time it reassigns bytes.
    std::vector<unsigned char*> rows;
    int width = 0;
    int height = 0;
    int channels = 0; // 3: RGB, 4: RGBA (straight alpha)

    void allocate (int w, int h, int c)
    {
        width = w;
        height = h;
        channels = c;
        // Widened before multiplying: with w = h = 30000 and c = 4 the product is 3.6e9, past
        // int's range.
        const auto stride = (size_t) w * (size_t) c;
        bytes.assign (stride * (size_t) h, 0);
        rows.resize ((size_t) h);

        for (size_t y = 0; y < (size_t) h; ++y)
            rows[y] = bytes.data() + y * stride;
    }

    juce::Image toImage() const
    {
        const bool alpha = channels == 4;
        juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const unsigned char* in = rows[(size_t) y];

            for (int x = 0; x < width; ++x, in += channels)
            {
                if (alpha)
                {
                    auto* p = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
                    // The libraries deliver R, G, B, A in that order, while setARGB takes alpha
                    // first.
                    p->setARGB (in[3], in[0], in[1], in[2]);
                    // JUCE's ARGB images hold premultiplied colour and the files give straight
                    // alpha, so A = 128 with R = 255 is stored as R of about 128.
                    p->premultiply();
                }
                else
                {
                    // The alpha argument is given as opaque.
                    reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x, y))->setARGB (0xff, in[0], in[1], in[2]);
                }
            }
        }

        return image;
    }
};

//==============================================================================
struct PngSource
{
    const unsigned char* data;
    size_t size;
    // Bytes already handed to libpng; never more than size.
    size_t position;
};

void readPngBytes (png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));

    // Comparing against what remains, not position + count, cannot wrap around. png_error does not
    // return: it reaches pngFailed.
    if (count > source->size - source->position)
        png_error (png, "truncated");

    std::memcpy (out, source->data + source->position, count);
    source->position += count;
}

// Installed by decodePng as libpng's error function; it must not return, so it jumps to the setjmp
// in readPng.
[[noreturn]] void pngFailed (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void pngWarning (png_structp, png_const_charp) {}

bool readPng (png_structp png, png_infop info, PngSource& source, int maxSide, Pixels& pixels)
{
    // Nonzero when pngFailed jumped back; pixels may be half filled, and decodePng discards them.
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_set_read_fn (png, &source, readPngBytes);
    // libpng then refuses an oversized header itself, inside png_read_info, through the jump.
    png_set_user_limits (png, (png_uint_32) maxSide, (png_uint_32) maxSide);
    png_read_info (png, info);

    const auto width = png_get_image_width (png, info);
    const auto height = png_get_image_height (png, info);
    const int colourType = png_get_color_type (png, info);
    const int depth = png_get_bit_depth (png, info);

    if (width == 0 || height == 0 || width > (png_uint_32) maxSide || height > (png_uint_32) maxSide)
        return false;

    // Everything becomes 8-bit RGB, with alpha when the file has any.
    bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb (png);

    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8 (png);

    // A tRNS chunk (palette or colour-key transparency) becomes a full alpha channel, so even a
    // palette or grey file may end up with four channels.
    if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
    {
        png_set_tRNS_to_alpha (png);
        alpha = true;
    }

    if (depth == 16)
        png_set_strip_16 (png);

    // Grey with alpha becomes RGBA, so it also counts as four channels.
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb (png);

    png_set_interlace_handling (png);
    // Applies the transforms above, so the row size read next describes the output.
    png_read_update_info (png, info);

    const int channels = alpha ? 4 : 3;

    // For example, width 100 with alpha must give 400 bytes. Any other result would overrun the
    // rows allocated below, so it is refused.
    if (png_get_rowbytes (png, info) != (png_size_t) width * (png_size_t) channels)
        return false;

    pixels.allocate ((int) width, (int) height, channels);
    png_read_image (png, pixels.rows.data());

    // Reads on to the end marker, checking every chunk's CRC: a file cut short after its image
    // data is refused too.
    png_read_end (png, nullptr);
    return true;
}

//==============================================================================
struct JpegErrors
{
    // Must stay the first member: jpeg.err points at it, and jpegFailed casts that pointer back to
    // JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFailed (j_common_ptr info)
{
    // libjpeg's error_exit must not return; this jumps to whichever setjmp last filled jump.
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

// Counts the corrupt-data warnings (a truncated file, damaged entropy data), which libjpeg
// otherwise decodes past as grey; prints nothing.
void jpegMessage (j_common_ptr info, int level)
{
    // libjpeg's warnings use level -1; trace messages at 0 and above are dropped.
    if (level < 0)
        ++info->err->num_warnings;
}

void jpegOutput (j_common_ptr) {}

bool readJpeg (jpeg_decompress_struct& jpeg, JpegErrors& errors, const unsigned char* data, size_t size, int maxSide,
               Pixels& pixels)
{
    // Overwrites the jump set in decodeJpeg, so errors while reading come back here.
    if (setjmp (errors.jump))
        return false;

    jpeg_mem_src (&jpeg, data, (unsigned long) size);

    // TRUE demands an image: a file holding only tables gives another result and is refused.
    if (jpeg_read_header (&jpeg, TRUE) != JPEG_HEADER_OK)
        return false;

    if (jpeg.image_width == 0 || jpeg.image_height == 0 || jpeg.image_width > (JDIMENSION) maxSide
        || jpeg.image_height > (JDIMENSION) maxSide)
        return false;

    jpeg.out_color_space = JCS_RGB;
    jpeg_start_decompress (&jpeg);

    // Guards the row stride: with no scaling requested, the output must match the header's
    // dimensions in RGB.
    if (jpeg.output_components != 3 || jpeg.output_width != jpeg.image_width || jpeg.output_height != jpeg.image_height)
        return false;

    pixels.allocate ((int) jpeg.output_width, (int) jpeg.output_height, 3);

    while (jpeg.output_scanline < jpeg.output_height)
    {
        // output_scanline is the next row to fill; jpeg_read_scanlines advances it.
        JSAMPROW row = pixels.rows[jpeg.output_scanline];

        if (jpeg_read_scanlines (&jpeg, &row, 1) != 1)
            return false;
    }

    jpeg_finish_decompress (&jpeg);
    // A file that decoded with corrupt-data warnings is still refused.
    return errors.manager.num_warnings == 0;
}
} // namespace

namespace BWImageDecoder
{
juce::Image decodePng (const void* data, size_t size, int maxSide)
{
    // The 8-byte PNG signature is checked before any libpng state exists.
    if (data == nullptr || size < 8 || png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) != 0)
        return {};

    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);

    if (png == nullptr)
        return {};

    png_infop info = png_create_info_struct (png);

    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return {};
    }

    PngSource source { static_cast<const unsigned char*> (data), size, 0 };
    Pixels pixels;
    const bool ok = readPng (png, info, source, maxSide, pixels);
    // Destroyed after readPng returns, outside the frame that set the jump.
    png_destroy_read_struct (&png, &info, nullptr);
    return ok ? pixels.toImage() : juce::Image();
}

juce::Image decodeJpeg (const void* data, size_t size, int maxSide)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    // Every JPEG starts with the SOI marker FF D8.
    if (bytes == nullptr || size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return {};

    // Zero-initialised, so destroying it after a create that jumped out finds no memory manager to
    // free.
    jpeg_decompress_struct jpeg {};
    JpegErrors errors {};
    jpeg.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    errors.manager.output_message = jpegOutput;

    Pixels pixels;
    // volatile: a non-volatile local changed after setjmp has an indeterminate value once a
    // longjmp returns to it.
    volatile bool ok = false;

    // Creating the decompressor may fail too (out of memory), and jumps like any error.
    if (setjmp (errors.jump) == 0)
    {
        jpeg_create_decompress (&jpeg);
        ok = readJpeg (jpeg, errors, bytes, size, maxSide, pixels);
    }

    // Runs on every path, including after a jump out of jpeg_create_decompress.
    jpeg_destroy_decompress (&jpeg);
    return ok ? pixels.toImage() : juce::Image();
}
} // namespace BWImageDecoder
