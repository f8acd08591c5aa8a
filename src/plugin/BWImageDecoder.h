#pragma once

#include <juce_graphics/juce_graphics.h>

// PNG and JPEG decoding through our own calls of libpng and libjpeg. JUCE's loaders, as
// Debian builds them against the system libraries, install error handlers that return
// instead of jumping: a damaged file then makes libpng jump into a frame that is gone, or
// lets libjpeg run on in a failed state, and the host crashes. Here every library error
// jumps back into the frame that set it up, and an image is handed out only when the whole
// file decoded without a fault, up to its end marker.
namespace BWImageDecoder
{
// The decoded image (RGB, or ARGB when the file has transparency), or a null image for
// anything damaged, truncated, of another type, or wider or taller than maxSide.
juce::Image decodePng (const void* data, size_t size, int maxSide);
juce::Image decodeJpeg (const void* data, size_t size, int maxSide);
} // namespace BWImageDecoder
