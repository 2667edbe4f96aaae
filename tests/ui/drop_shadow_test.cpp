// The shadow's pixels on plain data, how a layout's window attributes
// configure a shadow, and how an attached shadow follows its window.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui/drop_shadow.h"
#include "ui/skin_frame.h"

namespace {

// Builds a region with one RowSpan per row, each {0, width}, so every pixel of the width x height
// rectangle is inside it; Rectangle(180, 180) on a 360-wide window covers only its left half.
std::vector<RowSpan> Rectangle(int width, int height) { return std::vector<RowSpan>(height, RowSpan{0, width}); }

// Alpha of a cone of the given reach at distance d from the shape's edge pixel.
unsigned Falloff(double d, double solid, unsigned sharpness, unsigned darkness) {
  // Expected alpha is full darkness within the solid distance, then a straight fall over sharpness
  // + 1 pixels; d is the Euclidean distance to the nearest shape pixel, and the tests keep d below
  // solid + sharpness + 1, so the value stays positive.
  if (d < solid) return darkness;
  // The cast truncates: with d 5, solid 0, sharpness 10 and darkness 20 this gives (1 - 5/11) * 20
  // = 10.9, so 10; d 10 gives 1.8, so 1.
  return static_cast<unsigned>((1.0 - (d - solid) / (sharpness + 1.0)) * darkness);
}

}  // namespace

TEST(ShadowPixels, WindowValuesGiveASoftTenPixelEdgeAroundTheShiftedShape) {
  // size 6, sharpness 10, darkness 20, offset (1, 1), as the layouts ask.
  ShadowParams params;
  // These are the values of the first case in the attribute test below, so the pixels checked here
  // are those a layout with those attributes gets.
  params.Size = 6;
  params.Sharpness = 10;
  params.Darkness = 20;
  params.OffsetX = 1;
  params.OffsetY = 1;
  params.Color = 0x26003B76;  // top byte ignored: red 0x76, green 0x3B, blue 0
  // The region covers the whole 360 x 180 window, so only erosion and the kernel shape the edge.
  const ShadowBitmap bitmap = CDropShadow::ComputeShadowPixels(params, SIZE{360, 180}, Rectangle(360, 180));
  // The bitmap grows by Size on every side, 360 + 2 * 6 = 372 and 180 + 2 * 6 = 192; the offset
  // moves the window inside the bitmap but does not change its size.
  ASSERT_EQ(bitmap.Width, 372);
  ASSERT_EQ(bitmap.Height, 192);

  // Four erosion passes leave the shape at [10, 362) x [10, 182); its edge
  // fades over a radius of 10 with no solid core: alpha 20 only on the shape.
  const int y = 96;
  // Row 96 is mid-height, away from the corners, so only horizontal distance counts; it is
  // measured to the shape's first pixel at x 10, so x 0 is d 10 with alpha 1 and x 4 is d 6 with
  // alpha 9.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(bitmap.AlphaAt(x, y), Falloff(10 - x, 0, 10, 20)) << "left edge x=" << x;
  // The shape's last pixel is x 361, so x 365 is d 4 with alpha 12 and the last column 371 is d 10
  // with alpha 1; columns 362 to 364 lie under the window and are checked below.
  for (int x = 365; x < 372; ++x)
    EXPECT_EQ(bitmap.AlphaAt(x, y), Falloff(x - 361, 0, 10, 20)) << "right edge x=" << x;
  // In column 200 the shape's last row is 181, so row 185 is d 4 and row 191 is d 10.
  for (int row = 185; row < 192; ++row)
    EXPECT_EQ(bitmap.AlphaAt(200, row), Falloff(row - 181, 0, 10, 20)) << "bottom edge y=" << row;
  // (0, 0) is sqrt(200) = 14.1 from the corner pixel (10, 10), past the fall of 11 pixels.
  EXPECT_EQ(bitmap.AlphaAt(0, 0), 0u) << "the corners are beyond the kernel's radius";
  EXPECT_EQ(bitmap.AlphaAt(371, 191), 0u);
  // (368, 188) is 7 px right of and below the corner pixel (361, 181): d = sqrt(98) = 9.9 and (1 -
  // 9.9/11) * 20 = 2.0, so alpha 2. Corners therefore fade by Euclidean distance.
  EXPECT_EQ(bitmap.AlphaAt(368, 188), Falloff(std::sqrt(2.0 * 49), 0, 10, 20));

  // Premultiplied colour.
  const uint32_t edge = bitmap.At(371, y);
  // Column 371 has alpha 1 by the falloff above, so the colour check runs at a very small alpha.
  const uint32_t alpha = edge >> 24;
  // Each channel is scaled by alpha / 255 with integer division, red 0x76 into bits 16 to 23,
  // green 0x3B into bits 8 to 15 and blue 0; the top byte of the given colour never reaches the
  // pixel.
  EXPECT_EQ(edge, (alpha << 24) | ((0x76 * alpha / 255) << 16) | ((0x3B * alpha / 255) << 8));

  // The window sits 5 px in from the bitmap's top left: nothing under it.
  int covered = 0;
  // In the bitmap the window starts at margin 6 less offset 1 = 5 and spans 360 x 180, ending at
  // 365 and 185; every pixel there must be zero, so the shadow is not drawn under the window.
  for (int row = 5; row < 185; ++row)
    for (int x = 5; x < 365; ++x) covered += bitmap.At(x, row) != 0;
  EXPECT_EQ(covered, 0);
}

TEST(ShadowPixels, MarginWiderThanTheEdgeKeepsASolidCore) {
  // size 8, sharpness 2: no erosion, radius 8, solid radius 6. The window is
  // pushed 20 px left of its shadow, uncovering the shadow's right part.
  ShadowParams params;
  params.Size = 8;
  params.Sharpness = 2;
  params.Darkness = 100;
  params.OffsetX = 20;
  params.OffsetY = 0;
  // Width is 100 + 2 * 8 = 116; with no erosion the shape spans x 8 to 107, and the window, placed
  // at 8 - 20 = -12, ends at x 87.
  const ShadowBitmap bitmap = CDropShadow::ComputeShadowPixels(params, SIZE{100, 50}, Rectangle(100, 50));
  ASSERT_EQ(bitmap.Width, 116);
  const int y = 25;
  // Uncovered shape pixels 88 to 107 keep the full darkness 100.
  for (int x = 88; x < 108; ++x) EXPECT_EQ(bitmap.AlphaAt(x, y), 100u) << "inside the shape x=" << x;
  // Outside the shape, d 1 to 6 stays at 100 because it is solid; d 7 gives (1 - 1/3) * 100 = 66
  // and d 8 gives 33.
  for (int x = 108; x < 116; ++x) EXPECT_EQ(bitmap.AlphaAt(x, y), Falloff(x - 107, 6, 2, 100)) << "edge x=" << x;
  // x 87 is inside the shape but under the window, so it is cleared to zero.
  EXPECT_EQ(bitmap.AlphaAt(87, y), 0u) << "under the window";
}

TEST(ShadowPixels, FollowsTheRegionAndAWindowWithoutOneGetsNone) {
  ShadowParams params;
  params.Size = 6;
  params.Sharpness = 10;
  params.Darkness = 20;
  params.OffsetX = 1;
  params.OffsetY = 1;
  // With an empty region the bitmap keeps its full 372 x 192 size, but every pixel is zero.
  const ShadowBitmap none = CDropShadow::ComputeShadowPixels(params, SIZE{360, 180}, {});
  EXPECT_EQ(none.Width, 372);
  EXPECT_EQ(none.Height, 192);
  for (uint32_t pixel : none.Pixels) ASSERT_EQ(pixel, 0u);

  // Only the left half of the window is in its region: the right edge of the
  // shadow follows the region, not the window's rectangle.
  const ShadowBitmap half = CDropShadow::ComputeShadowPixels(params, SIZE{360, 180}, Rectangle(180, 180));
  // The half shape is eroded like the full one and ends at x 181, so x 190 is d 9 with alpha (1 -
  // 9/11) * 20 = 3, and x 200 is d 19, past the fall, so zero.
  EXPECT_EQ(half.AlphaAt(190, 96), Falloff(190 - 181, 0, 10, 20));
  EXPECT_EQ(half.AlphaAt(200, 96), 0u);
}

TEST(ShadowAttributes, LayoutValuesConfigureTheShadowAndBadOnesKeepTheDefaults) {
  // Each case gives attributes as a layout would and the Size, Sharpness, Darkness, Offset and
  // Color expected afterwards; 0, 5, 150, (5, 5) and 0 are what a fresh CDropShadow keeps when
  // nothing valid is applied.
  const struct {
    const char* label;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    int size;
    unsigned sharpness;
    unsigned darkness;
    POINT offset;
    COLORREF color;
  } cases[] = {
      {"delivered dialog values",
       {{L"showshadow", L"TRUE"}, {L"shadowsize", L"6"}, {L"shadowsharpness", L"10"}, {L"shadowdarkness", L"20"},
        {L"shadowposition", L"1,1"}, {L"shadowcolor", L"#26003B76"}},
       6, 10, 20, {1, 1}, 0x00003B76},
      {"out of range",
       {{L"showshadow", L"true"}, {L"shadowsize", L"21"}, {L"shadowsharpness", L"21"}, {L"shadowdarkness", L"256"},
        {L"shadowposition", L"1,21"}, {L"shadowcolor", L"#xyz"}},
       0, 5, 150, {5, 5}, 0},
      {"not numbers, negative",
       {{L"showshadow", L"true"}, {L"shadowsize", L"-20"}, {L"shadowsharpness", L"-1"}, {L"shadowdarkness", L"abc"},
        {L"shadowposition", L"-3 4"}, {L"shadowcolor", L"FFEDF0F4"}},
       -20, 5, 150, {-3, 4}, 0x00EDF0F4},
      {"no shadow asked for",
       {{L"showshadow", L"false"}, {L"shadowsize", L"6"}, {L"shadowdarkness", L"20"}},
       0, 5, 150, {5, 5}, 0},
  };
  // Size 21, sharpness 21 and darkness 256 are each dropped, while size -20 and a space-separated
  // position are taken; a position with one bad half keeps both defaults. The colour's top byte is
  // cleared with or without '#', and showshadow false leaves even a valid size at its default.
  for (const auto& c : cases) {
    SkinUI::WindowAttributes attributes;
    for (const auto& [name, value] : c.attributes) attributes.Set(name, value);
    // A new shadow for each case, so no value carries over from the previous row.
    CDropShadow shadow;
    SkinUI::ApplyShadowAttributes(attributes, shadow, nullptr);
    EXPECT_EQ(shadow.Size(), c.size) << c.label;
    EXPECT_EQ(shadow.Sharpness(), c.sharpness) << c.label;
    EXPECT_EQ(shadow.Darkness(), c.darkness) << c.label;
    EXPECT_EQ(shadow.Offset().x, c.offset.x) << c.label;
    EXPECT_EQ(shadow.Offset().y, c.offset.y) << c.label;
    EXPECT_EQ(shadow.Color(), c.color) << c.label;
  }

  // An image that cannot be loaded leaves the parametric shadow.
  SkinUI::WindowAttributes attributes;
  attributes.Set(L"showshadow", L"true");
  attributes.Set(L"shadowimage", L"res\\missing.png");
  attributes.Set(L"shadowcorner", L"4,4,4,4");
  CDropShadow shadow;
  SkinUI::ApplyShadowAttributes(attributes, shadow, nullptr);
  EXPECT_FALSE(shadow.HasImage());
  // The defaults, size 0 and offset 5, give left = 100 - 0 + 5 = 105; the corner values 4,4,4,4
  // play no part in this.
  EXPECT_EQ(shadow.ShadowRect(RECT{100, 100, 200, 150}).left, 105) << "placed by the offsets, not the margins";
}

TEST(WindowDescriptor, NamesTheEmbeddedArchiveAndTheClassAfterTheFile) {
  const SkinUI::WindowDescriptor d = SkinUI::WindowDescriptor::ForLayout(L"MessageBox1Wnd.xml");
  EXPECT_EQ(d.ResourceType, 4);
  EXPECT_EQ(d.ResourceId, 147);
  EXPECT_TRUE(d.SkinFolder.empty());
  EXPECT_EQ(d.SkinFile, L"MessageBox1Wnd.xml");
  EXPECT_EQ(d.ClassName, L"MessageBox1Wnd");
  // Only the final ".xml" is stripped, so inner dots stay in the class name.
  EXPECT_EQ(SkinUI::WindowDescriptor::ForLayout(L"a.b.xml").ClassName, L"a.b");
}

TEST(ShadowDpi, SizeOffsetsAndEdgeFollowTheWindowsDpi) {
  // The shadow class is registered before AttachToWindow gives the shadow its own window.
  ASSERT_TRUE(CDropShadow::RegisterShadowClass(::GetModuleHandleW(nullptr)));
  const HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 100, 150, 75, nullptr, nullptr, nullptr,
                                        nullptr);
  ASSERT_NE(parent, nullptr);
  CDropShadow shadow;
  ASSERT_TRUE(shadow.SetSize(6));
  ASSERT_TRUE(shadow.SetPosition(3, -5));
  shadow.AttachToWindow(parent);
  ASSERT_EQ(shadow.Dpi(), 96) << "a window of a DPI-unaware test program";
  const RECT window{100, 100, 250, 175};
  // At 96 DPI the rect is the window inflated by size 6 and shifted by the offset: 100 - 6 + 3 =
  // 97, 100 - 6 - 5 = 89, 250 + 6 + 3 = 259 and 175 + 6 - 5 = 176.
  const RECT at96 = shadow.ShadowRect(window), expected96{97, 89, 259, 176};
  EXPECT_TRUE(::EqualRect(&at96, &expected96));

  // The window reaches a 150 % display: margins and offsets grow with it,
  // the values as given stay.
  RECT suggested{100, 100, 325, 213};
  ::SendMessageW(parent, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(shadow.Dpi(), 144);
  // At 144 DPI everything scales by 1.5: size 9, offset 4.5 rounded to 5 and -7.5 to -8, so 100 -
  // 9 + 5 = 96, 100 - 9 - 8 = 83, 250 + 9 + 5 = 264 and 175 + 9 - 8 = 176.
  const RECT at144 = shadow.ShadowRect(window), expected144{96, 83, 264, 176};
  EXPECT_TRUE(::EqualRect(&at144, &expected144))
      << at144.left << "," << at144.top << "," << at144.right << "," << at144.bottom;
  // The getters still return the values as set; only the placement is scaled.
  EXPECT_EQ(shadow.Size(), 6);
  EXPECT_EQ(shadow.Offset().x, 3);
  ::DestroyWindow(parent);
}

TEST(ShadowRefresh, GivesTheWindowANewBitmapOnlyWhenItsShapeChanged) {
  ASSERT_TRUE(CDropShadow::RegisterShadowClass(::GetModuleHandleW(nullptr)));
  const HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 100, 150, 75, nullptr,
                                        nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  ::SetWindowRgn(parent, ::CreateRectRgn(0, 0, 150, 75), FALSE);
  CDropShadow shadow;
  ASSERT_TRUE(shadow.SetSize(6));
  shadow.AttachToWindow(parent);
  ASSERT_NE(shadow.ShadowWindow(), nullptr);
  // Compares the shadow window's screen rectangle with ShadowRect of the window's current
  // rectangle, so each step checks that the shadow moved even when no new bitmap was made.
  const auto shadowAt = [&] {
    RECT window{}, shown{};
    ::GetWindowRect(parent, &window);
    ::GetWindowRect(shadow.ShadowWindow(), &shown);
    const RECT expected = shadow.ShadowRect(window);
    return ::EqualRect(&shown, &expected) != FALSE;
  };
  EXPECT_EQ(shadow.BitmapsGiven(), 1u) << "attached to a visible window";

  // (what happens to the window, bitmaps given so far)
  const struct {
    const char* step;
    std::function<void()> act;
    unsigned given;
  } steps[] = {
      {"nothing changed", [] {}, 1},
      {"moved", [&] { ::SetWindowPos(parent, nullptr, 160, 140, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, 1},
      {"activated", [&] { ::SendMessageW(parent, WM_ACTIVATE, WA_ACTIVE, 0); }, 1},
      {"darker", [&] { ASSERT_TRUE(shadow.SetDarkness(90)); }, 2},
      {"new region", [&] { ::SetWindowRgn(parent, ::CreateRoundRectRgn(0, 0, 151, 76, 12, 12), FALSE); }, 3},
      {"smaller", [&] { ::SetWindowPos(parent, nullptr, 0, 0, 140, 70, SWP_NOMOVE | SWP_NOZORDER); }, 4},
      {"same again", [] {}, 4},
  };
  // Each step is followed by an explicit Refresh. Moving and activating only reposition the
  // shadow, while a darker shadow, a new region (a 151 x 76 rounded one instead of 150 x 75) and a
  // smaller window each add one bitmap; a Refresh with nothing changed adds none.
  for (const auto& step : steps) {
    step.act();
    shadow.Refresh(parent);
    EXPECT_EQ(shadow.BitmapsGiven(), step.given) << step.step;
    EXPECT_TRUE(shadowAt()) << step.step;
  }
  ::DestroyWindow(parent);
}

TEST(ShadowRefresh, AShownWindowsShadowAppearsWithItsBitmapOnceTheWindowHasPainted) {
  ASSERT_TRUE(CDropShadow::RegisterShadowClass(::GetModuleHandleW(nullptr)));
  const HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 100, 150, 75, nullptr, nullptr, nullptr,
                                        nullptr);
  ASSERT_NE(parent, nullptr);
  ::SetWindowRgn(parent, ::CreateRectRgn(0, 0, 150, 75), FALSE);
  CDropShadow shadow;
  // Attached while the parent is still hidden, so no bitmap is made yet.
  shadow.AttachToWindow(parent);
  ASSERT_NE(shadow.ShadowWindow(), nullptr);

  ::ShowWindow(parent, SW_SHOWNOACTIVATE);
  // Without a bitmap a layered window would be an opaque box over the
  // window's edge, catching its clicks.
  EXPECT_FALSE(::IsWindowVisible(shadow.ShadowWindow()));
  ::SendMessageW(parent, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(shadow.BitmapsGiven(), 0u) << "the pending refresh waits for the paint";
  ::UpdateWindow(parent);
  // The paint lets the pending refresh run: one bitmap, and then the shadow shows.
  EXPECT_EQ(shadow.BitmapsGiven(), 1u);
  EXPECT_TRUE(::IsWindowVisible(shadow.ShadowWindow()));

  ::ShowWindow(parent, SW_HIDE);
  // Hiding the parent hides its shadow too.
  EXPECT_FALSE(::IsWindowVisible(shadow.ShadowWindow()));
  ::ShowWindow(parent, SW_SHOWNOACTIVATE);
  EXPECT_TRUE(::IsWindowVisible(shadow.ShadowWindow())) << "it has its bitmap already";
  ::DestroyWindow(parent);
}
