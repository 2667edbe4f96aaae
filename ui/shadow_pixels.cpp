// The parametric shadow: the parent's shape shifted by the offsets, shrunk
// where the soft edge is wider than the margin, then given a soft edge by
// stamping a cone-shaped kernel along the shape's border.
#include <algorithm>
#include <cmath>

#include "ui/drop_shadow.h"

namespace {

uint32_t Premultiplied(unsigned alpha, uint32_t color) {
  const uint32_t red = (color & 0xFF) * alpha / 255;
  const uint32_t green = ((color >> 8) & 0xFF) * alpha / 255;
  const uint32_t blue = ((color >> 16) & 0xFF) * alpha / 255;
  return (static_cast<uint32_t>(alpha) << 24) | (red << 16) | (green << 8) | blue;
}

const RowSpan kEmptySpan{0, 0};

// One pass shrinks every span by one pixel on each side and against its
// neighbour rows; rows beside an empty row (or the bitmap's edge) become empty.
void Erode(std::vector<RowSpan>& spans) {
  const std::vector<RowSpan> before = spans;
  const int height = static_cast<int>(spans.size());
  for (int y = 0; y < height; ++y) {
    const RowSpan& above = y > 0 ? before[y - 1] : kEmptySpan;
    const RowSpan& below = y + 1 < height ? before[y + 1] : kEmptySpan;
    RowSpan eroded{std::max({above.Left, before[y].Left, below.Left}) + 1,
                   std::min({above.Right, before[y].Right, below.Right}) - 1};
    if (above.Empty() || below.Empty() || before[y].Empty() || eroded.Empty()) eroded = kEmptySpan;
    spans[y] = eroded;
  }
}

struct Kernel {
  int Radius = 0;
  std::vector<uint32_t> Pixels;  // (2 * Radius + 1) squared, row by row
  uint32_t At(int i, int j) const { return Pixels[static_cast<size_t>(j + Radius) * (2 * Radius + 1) + (i + Radius)]; }
};

Kernel MakeKernel(const ShadowParams& params) {
  Kernel kernel;
  kernel.Radius = std::max(params.Size, static_cast<int>(params.Sharpness));
  const int solid = std::max(params.Size - static_cast<int>(params.Sharpness), 0);
  const int side = 2 * kernel.Radius + 1;
  kernel.Pixels.assign(static_cast<size_t>(side) * side, 0);
  for (int j = -kernel.Radius; j <= kernel.Radius; ++j) {
    for (int i = -kernel.Radius; i <= kernel.Radius; ++i) {
      const double d = std::sqrt(static_cast<double>(i * i + j * j));
      unsigned alpha = 0;
      if (d < solid) {
        alpha = params.Darkness;
      } else if (d <= kernel.Radius) {
        const double falloff = 1.0 - (d - solid) / (params.Sharpness + 1.0);
        alpha = falloff > 0 ? static_cast<unsigned>(falloff * params.Darkness) : 0;
      }
      kernel.Pixels[static_cast<size_t>(j + kernel.Radius) * side + (i + kernel.Radius)] =
          Premultiplied(alpha, params.Color);
    }
  }
  return kernel;
}

// Stamps the kernel at every pixel from (left, y) to (right, y). The kernel
// fades with the distance from its centre, so for each pixel the strongest of
// those stamps is the one at the nearest point of the run: one pass over the
// run's reach gives what stamping each point in turn would.
void StampRun(ShadowBitmap& bitmap, const Kernel& kernel, int left, int right, int y) {
  if (left > right) return;
  const int radius = kernel.Radius;
  const int from = std::max(left - radius, 0);
  const int to = std::min(right + radius, bitmap.Width - 1);
  for (int j = -radius; j <= radius; ++j) {
    const int row = y + j;
    if (row < 0 || row >= bitmap.Height) continue;
    uint32_t* pixels = &bitmap.Pixels[static_cast<size_t>(row) * bitmap.Width];
    for (int x = from; x <= to; ++x) {
      const int i = x < left ? x - left : (x > right ? x - right : 0);
      const uint32_t value = kernel.At(i, j);
      if ((value >> 24) > (pixels[x] >> 24)) pixels[x] = value;
    }
  }
}

}  // namespace

ShadowBitmap CDropShadow::ComputeShadowPixels(const ShadowParams& params, SIZE parentSize,
                                              const std::vector<RowSpan>& parentRows) {
  ShadowBitmap bitmap;
  if (parentSize.cx <= 0 || parentSize.cy <= 0) return bitmap;
  bitmap.Width = std::max(0, static_cast<int>(parentSize.cx) + 2 * params.Size);
  bitmap.Height = std::max(0, static_cast<int>(parentSize.cy) + 2 * params.Size);
  bitmap.Pixels.assign(static_cast<size_t>(bitmap.Width) * bitmap.Height, 0);
  if (bitmap.Pixels.empty()) return bitmap;

  // The parent's rows in shadow coordinates: its shape moved by the margin.
  const auto parentRow = [&](int y) {
    RowSpan span = y >= 0 && y < static_cast<int>(parentRows.size()) && y < parentSize.cy ? parentRows[y] : kEmptySpan;
    span.Left = std::max(span.Left, 0);
    span.Right = std::min(span.Right, static_cast<int>(parentSize.cx));
    return span.Empty() ? kEmptySpan : span;
  };
  std::vector<RowSpan> spans(bitmap.Height, kEmptySpan);
  for (int y = 0; y < bitmap.Height; ++y) {
    const RowSpan row = parentRow(y - params.Size);
    if (!row.Empty()) spans[y] = RowSpan{row.Left + params.Size, row.Right + params.Size};
  }

  for (int pass = params.Size; pass < static_cast<int>(params.Sharpness); ++pass) Erode(spans);

  const Kernel kernel = MakeKernel(params);
  const int radius = kernel.Radius;
  for (int y = radius; y < bitmap.Height - radius; ++y) {
    const RowSpan& span = spans[y];
    if (span.Empty()) continue;
    const RowSpan& above = y > 0 ? spans[y - 1] : kEmptySpan;
    const RowSpan& below = y + 1 < bitmap.Height ? spans[y + 1] : kEmptySpan;
    if (above.Empty() || below.Empty()) {
      // The shape's top or bottom edge: the whole row is border.
      StampRun(bitmap, kernel, span.Left, span.Right - 1, y);
      continue;
    }
    const int leftEnd = std::min(std::max(above.Left, below.Left) + 1, span.Right - 1);
    StampRun(bitmap, kernel, span.Left, leftEnd, y);
    const int rightStart = std::max(std::min(above.Right, below.Right) - 2, leftEnd + 1);
    StampRun(bitmap, kernel, rightStart, span.Right - 1, y);
  }

  const uint32_t solid = Premultiplied(params.Darkness, params.Color);
  for (int y = 0; y < bitmap.Height; ++y) {
    uint32_t* row = &bitmap.Pixels[static_cast<size_t>(y) * bitmap.Width];
    const RowSpan& span = spans[y];
    for (int x = std::max(span.Left, 0); x < std::min(span.Right, bitmap.Width); ++x) row[x] = solid;
    // The window itself hides this part; a shadow showing through a
    // translucent corner of it would look like a smudge.
    const RowSpan own = parentRow(y - params.Size + params.OffsetY);
    const int shift = params.Size - params.OffsetX;
    for (int x = std::max(own.Left + shift, 0); x < std::min(own.Right + shift, bitmap.Width); ++x) row[x] = 0;
  }
  return bitmap;
}
