#pragma once
// Plain data of a window's parametric drop shadow, so that its pixels are
// computed without a window (CDropShadow::ComputeShadowPixels): the parent's
// shape comes in as one span per row, the shadow comes out as premultiplied
// 32-bit pixels.
#include <cstdint>
#include <vector>

struct ShadowParams {
  unsigned Darkness = 150;  // opacity of the solid part, 0..255
  unsigned Sharpness = 5;   // width of the soft edge, 0..20
  int Size = 0;             // margin of the shadow around the window, -20..20
  int OffsetX = 5;          // shift of the shadow against the window, -20..20
  int OffsetY = 5;
  uint32_t Color = 0;       // red in the lowest byte, then green, then blue

  bool operator==(const ShadowParams& other) const {
    return Darkness == other.Darkness && Sharpness == other.Sharpness && Size == other.Size &&
           OffsetX == other.OffsetX && OffsetY == other.OffsetY && Color == other.Color;
  }
};

// The pixels [Left, Right) of one row; empty when Left >= Right.
struct RowSpan {
  int Left = 0;
  int Right = 0;
  bool Empty() const { return Left >= Right; }
  bool operator==(const RowSpan& other) const { return Left == other.Left && Right == other.Right; }
};

struct ShadowBitmap {
  int Width = 0;
  int Height = 0;
  // Top-down rows of 0xAARRGGBB values (BGRA bytes in memory), colour
  // premultiplied by alpha.
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  unsigned AlphaAt(int x, int y) const { return At(x, y) >> 24; }
};
