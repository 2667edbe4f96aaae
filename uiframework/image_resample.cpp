#include "uiframework/image_resample.h"

#include <algorithm>
#include <cmath>

namespace SkinUI {
namespace {

// The source pixels one output pixel of an axis reads and their weights
// (summing to 1), for every output pixel of the axis.
struct Taps {
  std::vector<int> First;
  std::vector<int> Count;
  std::vector<float> Weights;  // Count[i] weights per output pixel, in order
  std::vector<size_t> Offset;
};

Taps AxisTaps(int source, int target) {
  Taps taps;
  const double scale = static_cast<double>(target) / source;
  // A tent one source pixel wide each side when enlarging; when shrinking,
  // one output pixel wide in source pixels.
  const double radius = scale < 1.0 ? 1.0 / scale : 1.0;
  taps.First.resize(static_cast<size_t>(target));
  taps.Count.resize(static_cast<size_t>(target));
  taps.Offset.resize(static_cast<size_t>(target));
  for (int i = 0; i < target; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    const int first = std::max(0, static_cast<int>(std::floor(centre - radius)) + 1);
    const int last = std::min(source - 1, static_cast<int>(std::ceil(centre + radius)) - 1);
    taps.Offset[static_cast<size_t>(i)] = taps.Weights.size();
    double total = 0;
    for (int s = first; s <= last; ++s) total += 1.0 - std::abs(s - centre) / radius;
    if (total <= 0 || last < first) {
      // Only at the very edge: the nearest pixel.
      const int nearest = std::clamp(static_cast<int>(std::lround(centre)), 0, source - 1);
      taps.First[static_cast<size_t>(i)] = nearest;
      taps.Count[static_cast<size_t>(i)] = 1;
      taps.Weights.push_back(1.0f);
      continue;
    }
    taps.First[static_cast<size_t>(i)] = first;
    taps.Count[static_cast<size_t>(i)] = last - first + 1;
    for (int s = first; s <= last; ++s)
      taps.Weights.push_back(static_cast<float>((1.0 - std::abs(s - centre) / radius) / total));
  }
  return taps;
}

}  // namespace

std::vector<uint32_t> ResamplePremultiplied(const std::vector<uint32_t>& pixels, int width, int height,
                                            int targetWidth, int targetHeight) {
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
    return {};
  const Taps across = AxisTaps(width, targetWidth);
  const Taps down = AxisTaps(height, targetHeight);

  // Rows first into floats (four channels), then columns into bytes.
  std::vector<float> rows(static_cast<size_t>(targetWidth) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = pixels.data() + static_cast<size_t>(y) * width;
    float* out = rows.data() + static_cast<size_t>(y) * targetWidth * 4;
    for (int x = 0; x < targetWidth; ++x) {
      const float* weight = across.Weights.data() + across.Offset[static_cast<size_t>(x)];
      float sum[4] = {0, 0, 0, 0};
      const int first = across.First[static_cast<size_t>(x)];
      for (int k = 0; k < across.Count[static_cast<size_t>(x)]; ++k) {
        const uint32_t p = in[first + k];
        for (int c = 0; c < 4; ++c) sum[c] += weight[k] * static_cast<float>((p >> (c * 8)) & 0xFF);
      }
      for (int c = 0; c < 4; ++c) out[x * 4 + c] = sum[c];
    }
  }
  std::vector<uint32_t> result(static_cast<size_t>(targetWidth) * static_cast<size_t>(targetHeight));
  for (int y = 0; y < targetHeight; ++y) {
    const float* weight = down.Weights.data() + down.Offset[static_cast<size_t>(y)];
    const int first = down.First[static_cast<size_t>(y)];
    const int count = down.Count[static_cast<size_t>(y)];
    for (int x = 0; x < targetWidth; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int k = 0; k < count; ++k) {
        const float* p = rows.data() + (static_cast<size_t>(first + k) * targetWidth + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += weight[k] * p[c];
      }
      // Premultiplied: no colour channel may exceed the alpha after rounding.
      uint32_t channel[4];
      for (int c = 0; c < 4; ++c) channel[c] = static_cast<uint32_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
      for (int c = 0; c < 3; ++c) channel[c] = std::min(channel[c], channel[3]);
      result[static_cast<size_t>(y) * targetWidth + x] =
          channel[0] | (channel[1] << 8) | (channel[2] << 16) | (channel[3] << 24);
    }
  }
  return result;
}

}  // namespace SkinUI
