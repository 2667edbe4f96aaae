#pragma once
// Resizing of decoded images for the display scale: pure arithmetic over
// premultiplied 32-bit pixels (0xAARRGGBB, rows top to bottom), so that it
// is the same on every system and testable without a window. Each image is
// resized once when it is first drawn at a scale, never per frame.
#include <cstdint>
#include <vector>

namespace SkinUI {

// The image of width x height pixels resized to targetWidth x targetHeight
// with a separable tent filter whose support widens with the reduction (so
// shrinking averages every source pixel instead of skipping some). Empty when
// a size is not positive or the pixels are fewer than width * height.
std::vector<uint32_t> ResamplePremultiplied(const std::vector<uint32_t>& pixels, int width, int height,
                                            int targetWidth, int targetHeight);

}  // namespace SkinUI
