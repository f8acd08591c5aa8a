/*
 * Writes an RgbImage as an 8-bit RGB PNG through libpng, one row at a time from its packed buffer;
 * false for an empty image, a file that does not open, or any libpng error.
 */
#include "EditorHost.h"

#include <png.h>

#include <cstdio>

bool writePng (const std::string& path, const RgbImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        return false;

    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;

    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    // libpng reports errors by a long jump back to this setjmp, so this one branch frees both
    // structs and closes the file, whether creation or a later write failed.
    if (png == nullptr || info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        std::fclose (file);
        return false;
    }

    png_init_io (png, file);
    png_set_IHDR (png, info, static_cast<png_uint_32> (image.width), static_cast<png_uint_32> (image.height), 8,
                  PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    for (int row = 0; row < image.height; ++row)
        png_write_row (png, image.rgb.data() + static_cast<size_t> (row) * static_cast<size_t> (image.width) * 3);
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return std::fclose (file) == 0;
}
