#pragma once

#include <juce_graphics/juce_graphics.h>

// The soft band behind a pack's cover: every channel of every pixel becomes the weighted sum
// of the seven pixels around it (weights 1, 2, 3, 4, 3, 2, 1, over 16, rounded down), first
// along each row, then along each column of the result. Pixels beyond the edges repeat the
// edge pixel, so a uniform image stays as it is. ARGB, RGB and single-channel images are
// blurred on all their channels. A null image is left alone.
void blurImageRadius3 (juce::Image& image);
