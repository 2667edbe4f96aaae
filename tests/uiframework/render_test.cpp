// Drawing into an off-screen bitmap: colours, images (destination, mask,
// nine-grid, hole, progress fill), text, font fallback and the image cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ui_test_support.h"
#include <functional>

#include "uiframework/button.h"
#include "uiframework/check_box.h"
#include "uiframework/control_host.h"
#include "uiframework/dpi_scale.h"
#include "uiframework/font_table.h"
#include "uiframework/image_cache.h"
#include "uiframework/image_resample.h"
#include "uiframework/label.h"
#include "uiframework/language_table.h"
#include "uiframework/progress.h"

using namespace SkinUI;
using namespace uiframework_test;

namespace {

// Pixels read back carry no alpha, so kBackground has none and the image colours are compared
// after & 0xFFFFFF.
constexpr DWORD kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBackground = 0x204080;

// At 96 DPI the first column spans x 0..50 with five 20-high controls (stretched, dest, masked,
// grid, hole) at y 0, 20, 40, 60 and 80. The second column spans 50..110 with bar, missing,
// button, check and a blank control at the same heights. Text takes 110..200 and fallback the
// rest, up to 300.
const char kRenderLayout[] = R"(<Window size="300,100">
  <Font id="0" name="微软雅黑" size="16" default="true"/>
  <Font id="1" name="NoSuchFamilyAnywhere" size="20"/>
  <HorizontalLayout name="root" bkcolor="#FF204080">
    <VerticalLayout width="50">
      <Control name="stretched" height="20" bkimage="red.png"/>
      <Control name="dest" height="20" bkimage="file='red.png' dest='5,5,15,15'"/>
      <Control name="masked" height="20" bkimage="file='halves.png' mask='#00FF00'"/>
      <Control name="grid" height="20" bkimage="file='grid.png' corner='4,4,4,4'"/>
      <Control name="hole" height="20" bkimage="file='grid.png' corner='4,4,4,4' hole='true'"/>
    </VerticalLayout>
    <VerticalLayout width="60">
      <Progress name="bar" height="20" bkimage="blue.png" foreimage="file='red.png'" value="50"/>
      <Control name="missing" height="20" bkimage="nosuch.png"/>
      <Button name="button" height="20" normalimage="red.png" hotimage="blue.png" pushedimage="grid.png"
              disabledimage="nosuch.png"/>
      <CheckBox name="check" height="20" normalimage="red.png" selectedimage="blue.png"/>
      <Control height="20"/>
    </VerticalLayout>
    <Label name="text" width="90" text="Hello 你好" bkcolor="#FFFFFFFF" textcolor="#FF000000"/>
    <Label name="fallback" text="Hello" font="1" bkcolor="#FFFFFFFF" textcolor="#FF000000"/>
  </HorizontalLayout>
</Window>)";

// Each test builds the layout into a fresh host over an archive of generated PNGs; the archive is
// global, so TearDown removes it.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto archive = InstallArchive();
    archive->Add(L"red.png", MakeSolidPng(10, 10, kRed));
    archive->Add(L"blue.png", MakeSolidPng(10, 10, kBlue));
    // Left half the mask colour, right half blue.
    archive->Add(L"halves.png", MakePng(10, 10, [](int x, int) { return x < 5 ? kGreen : kBlue; }));
    // Nine-grid test image: red corners, green edges, blue centre.
    archive->Add(L"grid.png", MakePng(12, 12, [](int x, int y) {
                   // Rows and columns 0..3 and 8..11 form the 4-pixel border of the 12-pixel
                   // image; a pixel in both is a corner, a pixel in one is an edge.
                   const bool edgeX = x < 4 || x >= 8, edgeY = y < 4 || y >= 8;
                   return (edgeX && edgeY) ? kRed : (edgeX || edgeY) ? kGreen : kBlue;
                 }));
    ASSERT_TRUE(BuildInto(m_Host, kRenderLayout));
  }
  void TearDown() override { SetResourceArchive(nullptr); }

  RECT PosOf(const wchar_t* name) { return m_Host.FindControl(name)->GetPos(); }

  CControlHost m_Host;
  // 300 by 100 matches the layout's window size, so control rectangles map one to one onto canvas
  // pixels.
  Canvas m_Canvas{300, 100};
};

}  // namespace

TEST_F(RenderTest, DrawsColoursAndImagesAtTheExpectedPixels) {
  m_Canvas.Render(m_Host);
  // dest '5,5,15,15' is relative to its control at y 20, so (10, 30) is inside and (30, 30)
  // outside. The 10-pixel halves image stretched to 50 puts its green, masked half at x 0..25. A
  // progress value of 50 fills the bar's 50..110 up to x 80, so 55 is red and 105 shows the blue
  // background image.
  const struct {
    const char* label;
    int x, y;
    DWORD expected;
  } cases[] = {
      {"root background colour", 80, 95, kBackground},
      {"image stretched over its control", 25, 10, kRed & 0xFFFFFF},
      {"image inside its destination rectangle", 10, 30, kRed & 0xFFFFFF},
      {"outside the destination rectangle", 30, 30, kBackground},
      {"masked colour is transparent", 5, 50, kBackground},
      {"unmasked part of the masked image", 45, 50, kBlue & 0xFFFFFF},
      {"nine-grid corner keeps its colour", 1, 61, kRed & 0xFFFFFF},
      {"nine-grid bottom-right corner", 48, 78, kRed & 0xFFFFFF},
      {"nine-grid top edge", 25, 61, kGreen & 0xFFFFFF},
      {"nine-grid left edge", 1, 70, kGreen & 0xFFFFFF},
      {"nine-grid centre stretched", 25, 70, kBlue & 0xFFFFFF},
      {"hole leaves the centre out", 25, 90, kBackground},
      {"hole keeps the corners", 1, 81, kRed & 0xFFFFFF},
      {"progress filled part", 55, 10, kRed & 0xFFFFFF},
      {"progress beyond the value", 105, 10, kBlue & 0xFFFFFF},
      {"a missing image draws nothing", 80, 30, kBackground},
  };
  for (const auto& c : cases)
    EXPECT_EQ(m_Canvas.Pixel(c.x, c.y), c.expected)
        << c.label << " at (" << c.x << "," << c.y << "): got " << std::hex << m_Canvas.Pixel(c.x, c.y);
}

// An opaque colour drawn at the disabled look's opacity over the background.
DWORD Dimmed(DWORD argb, DWORD background) {
  DWORD result = 0;
  // Blends only the three colour bytes, low to high, so the result has no alpha, like canvas
  // pixels. Each channel moves from the background toward the colour by kDisabledImageOpacity /
  // 255, with integer division truncating.
  for (int shift = 0; shift < 24; shift += 8) {
    const int over = static_cast<int>((argb >> shift) & 0xFF);
    const int under = static_cast<int>((background >> shift) & 0xFF);
    const int mixed = under + (over - under) * static_cast<int>(kDisabledImageOpacity) / 255;
    result |= static_cast<DWORD>(mixed) << shift;
  }
  return result;
}

// Equal colours, give or take the rounding of blending.
bool Close(DWORD actual, DWORD expected) {
  // A tolerance of 2 per channel absorbs the rounding of alpha blending.
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 2)
      return false;
  }
  return true;
}

TEST_F(RenderTest, ButtonsAndCheckBoxesDrawTheImageOfTheirState) {
  CControlUI* button = m_Host.FindControl(L"button");
  auto* check = static_cast<CCheckBoxUI*>(m_Host.FindControl(L"check")->GetInterface(L"CheckBox"));
  ASSERT_NE(check, nullptr);
  const struct {
    const char* label;
    std::function<void()> change;
    DWORD button, check;
  } steps[] = {
      {"normal", [] {}, kRed, kRed},
      {"hot", [&] { button->SetHotState(true); }, kBlue, kRed},
      {"pushed", [&] { button->SetPushedState(true); }, kGreen, kRed},
      {"disabled without its image shows the normal one dimmed", [&] { button->SetEnabled(false); },
       Dimmed(kRed, kBackground), kRed},
      {"selected check box", [&] { check->SetCheck(true, false); }, Dimmed(kRed, kBackground), kBlue},
      {"disabled check box keeps its tick, dimmed", [&] { check->SetEnabled(false); }, Dimmed(kRed, kBackground),
       Dimmed(kBlue, kBackground)},
  };
  // The steps accumulate: each change is made on top of the previous ones. Pushed is shown over
  // hot. The disabled button is still hot and pushed, yet it draws its normal image dimmed because
  // nosuch.png is absent. The check box is disabled while selected.
  for (const auto& step : steps) {
    step.change();
    m_Canvas.Render(m_Host);
    // Centre pixels, except for the pushed image: the grid image stretched
    // whole, whose left edge at mid-height is green.
    const RECT b = PosOf(L"button"), c = PosOf(L"check");
    const int bx = step.button == kGreen ? b.left + 1 : (b.left + b.right) / 2;
    EXPECT_TRUE(Close(m_Canvas.Pixel(bx, (b.top + b.bottom) / 2), step.button))
        << step.label << ": " << std::hex << m_Canvas.Pixel(bx, (b.top + b.bottom) / 2);
    EXPECT_TRUE(Close(m_Canvas.Pixel((c.left + c.right) / 2, (c.top + c.bottom) / 2), step.check))
        << step.label << ": " << std::hex << m_Canvas.Pixel((c.left + c.right) / 2, (c.top + c.bottom) / 2);
  }
}

TEST_F(RenderTest, DrawsTextInTheLayoutFontAndInTheFallbackForAMissingFamily) {
  m_Canvas.Render(m_Host);
  EXPECT_EQ(m_Host.Fonts().FamilyOf(0), L"微软雅黑") << "the prefix maps this family to an installed one";
  EXPECT_NE(m_Host.Fonts().FamilyOf(1), L"NoSuchFamilyAnywhere");
  // A family that is not installed resolves to the default UI family, and text in that family
  // still draws.
  EXPECT_EQ(m_Host.Fonts().FamilyOf(1), DefaultUiFontFamily());
  // More than 30 pixels that differ from the white background show that text was drawn.
  EXPECT_GT(m_Canvas.CountDifferent(PosOf(L"text"), 0xFFFFFF), 30) << "label text";
  EXPECT_GT(m_Canvas.CountDifferent(PosOf(L"fallback"), 0xFFFFFF), 30) << "text in a missing font family";
  // Only the Chinese half of the label: CJK glyphs are drawn, not left blank.
  RECT chinese = PosOf(L"text");
  // Skips the width of the Latin part, measured in font 0, leaving only the CJK glyphs in the
  // rectangle.
  chinese.left += m_Host.MeasureText(0, L"Hello ").cx;
  EXPECT_GT(m_Canvas.CountDifferent(chinese, 0xFFFFFF), 15) << "Chinese glyphs";
}

TEST_F(RenderTest, TextsPassThroughTheLanguageTableWhenDrawnAndMeasured) {
  auto* label = static_cast<CLabelUI*>(m_Host.FindControl(L"text")->GetInterface(L"Label"));
  // %{900} has no entry yet, so the first measurement is of the raw text.
  label->SetText(L"%{900}");
  const SIZE raw = label->MeasureText();
  CLanguageTable::Instance().Set(900, L"a much longer replacement");
  const SIZE replaced = label->MeasureText();
  // Measuring uses the replaced text, matching the host's own measurement of it in the same font.
  EXPECT_EQ(replaced.cx, m_Host.MeasureText(0, L"a much longer replacement").cx);
  EXPECT_GT(replaced.cx, raw.cx);
  EXPECT_EQ(label->GetText(), L"%{900}") << "the control keeps the text as written";
  CLanguageTable::Instance().Clear();
}

TEST_F(RenderTest, DecodesEachImageOnceWhateverTheRepaints) {
  // The cache is process-wide, so it is cleared to make the decode count start from a known state.
  CImageCache::Instance().Clear();
  const unsigned before = CImageCache::Instance().DecodeCount();
  m_Canvas.Render(m_Host);
  const unsigned afterFirst = CImageCache::Instance().DecodeCount();
  // red, blue, halves (masked), grid, nosuch: five distinct name/mask pairs.
  // (the button's other state images load when first shown)
  EXPECT_EQ(afterFirst - before, 5u);
  CControlUI* stretched = m_Host.FindControl(L"stretched");
  // Switching between two images that are already decoded must hit the cache every time, so 20
  // repaints add no decodes.
  for (int frame = 0; frame < 20; ++frame) {
    stretched->SetBkImage(frame % 2 ? L"blue.png" : L"red.png");
    m_Canvas.Render(m_Host);
  }
  EXPECT_EQ(CImageCache::Instance().DecodeCount(), afterFirst);
}

TEST_F(RenderTest, UndecodableImagesDrawNothingAndAreNotRetried) {
  auto archive = std::static_pointer_cast<CMemoryArchive>(GetResourceArchive());
  // A PNG signature cut off inside its first chunk header; neither this nor the empty file can be
  // decoded.
  archive->Add(L"garbage.png", ByteBuffer{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H'});
  archive->Add(L"empty.png", ByteBuffer{});
  CControlUI* stretched = m_Host.FindControl(L"stretched");
  // The last spec also asks for corners far larger than the image.
  for (const wchar_t* name : {L"garbage.png", L"empty.png", L"file='garbage.png' corner='900,900,900,900'"}) {
    stretched->SetBkImage(name);
    m_Canvas.Render(m_Host);
    EXPECT_EQ(m_Canvas.Pixel(25, 10), kBackground) << std::string(name, name + wcslen(name));
  }
  // A failed decode is remembered, so asking for the same name again does not decode it again.
  const unsigned decodes = CImageCache::Instance().DecodeCount();
  stretched->SetBkImage(L"garbage.png");
  m_Canvas.Render(m_Host);
  EXPECT_EQ(CImageCache::Instance().DecodeCount(), decodes);
}

TEST_F(RenderTest, DrawsAtTheWindowScaleWithTheNearestImageSet) {
  // Double-size drawings of two images; blue's is green, which shows which
  // set was drawn.
  auto archive = std::static_pointer_cast<CMemoryArchive>(GetResourceArchive());
  archive->Add(L"blue@2x.png", MakeSolidPng(20, 20, kGreen));
  archive->Add(L"grid@2x.png", MakePng(24, 24, [](int x, int y) {
                 const bool edgeX = x < 8 || x >= 16, edgeY = y < 8 || y >= 16;
                 return (edgeX && edgeY) ? kRed : (edgeX || edgeY) ? kGreen : kBlue;
               }));
  // The font height at 96 DPI is the baseline for the scaled heights checked below.
  const int lineAt96 = m_Host.GetFontHeight(0);
  for (const int dpi : {120, 144, 192}) {
    m_Host.SetDpi(dpi);
    Canvas canvas(ScaleToDpi(300, dpi), ScaleToDpi(100, dpi));
    canvas.Render(m_Host);
    // At 120 DPI set 1 is still used and blue is drawn; 144 and 192 use the @2x set, whose blue
    // image is green.
    const DWORD blueSet = ImageSetForDpi(dpi) == 2 ? kGreen : kBlue;
    // Points in 96-DPI pixels, looked at where the scale puts them.
    const struct {
      const char* label;
      int x, y;
      DWORD expected;
    } cases[] = {
        {"image inside its destination rectangle", 10, 30, kRed},
        {"outside the destination rectangle", 30, 30, kBackground},
        {"unmasked part of the masked image", 45, 50, kBlue},
        {"masked colour is transparent", 2, 50, kBackground},
        {"nine-grid corner", 1, 61, kRed},
        {"nine-grid bottom-right corner", 48, 78, kRed},
        {"nine-grid top edge", 25, 61, kGreen},
        {"nine-grid centre", 25, 70, kBlue},
        {"progress filled part", 55, 10, kRed},
        {"image of the set nearest the scale", 105, 10, blueSet},
    };
    for (const auto& c : cases) {
      // Points are scaled with the same rounding as the layout, so they land on the same spot at
      // every scale; e.g. (55, 10) at 120 DPI becomes (69, 13).
      const int x = ScaleToDpi(c.x, dpi), y = ScaleToDpi(c.y, dpi);
      EXPECT_TRUE(Close(canvas.Pixel(x, y), c.expected & 0xFFFFFF))
          << c.label << " at " << dpi << " DPI (" << x << "," << y << "): got " << std::hex << canvas.Pixel(x, y);
    }
    // A scaled nine-grid corner is as wide as the scale makes it, not more:
    // at 200 % the 4-pixel corner is 8 pixels, then the edge begins.
    if (dpi == 192) {
      const RECT grid = PosOf(L"grid");
      EXPECT_TRUE(Close(canvas.Pixel(grid.left + 7, grid.top + 1), kRed & 0xFFFFFF));
      EXPECT_TRUE(Close(canvas.Pixel(grid.left + 8, grid.top + 1), kGreen & 0xFFFFFF));
    }
    // The font height scales linearly, within 2 pixels.
    EXPECT_NEAR(m_Host.GetFontHeight(0), lineAt96 * dpi / 96.0, 2.0) << "font scaled at " << dpi;
    EXPECT_GT(canvas.CountDifferent(PosOf(L"text"), 0xFFFFFF), 30) << "label text at " << dpi;
  }
}

TEST(ImageResample, KeepsFlatColoursAndAveragesWhenShrinking) {
  // Colours are premultiplied ARGB; the translucent one has alpha 0x80 with each channel at or
  // below it.
  const uint32_t opaque = 0xFF3366CC, translucent = 0x80102030;  // premultiplied
  const struct {
    int width, height, targetWidth, targetHeight;
  } sizes[] = {{200, 200, 300, 300}, {400, 400, 300, 300}, {10, 10, 15, 15}, {7, 3, 2, 9}, {1, 1, 4, 4}};
  for (const auto& s : sizes) {
    for (const uint32_t colour : {opaque, translucent}) {
      const std::vector<uint32_t> flat(static_cast<size_t>(s.width) * s.height, colour);
      const auto out = ResamplePremultiplied(flat, s.width, s.height, s.targetWidth, s.targetHeight);
      ASSERT_EQ(out.size(), static_cast<size_t>(s.targetWidth) * s.targetHeight);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](uint32_t p) { return p == colour; }))
          << s.width << "x" << s.height << " -> " << s.targetWidth << "x" << s.targetHeight;
    }
  }
  // One-pixel stripes of black and white halved: grey, not whichever stripe
  // a sample happened to hit (the outer columns see one side only).
  std::vector<uint32_t> stripes(16 * 16);
  // The width of 16 is even, so i % 2 alternates by column: each column is one stripe, and each
  // output pixel's source span covers one black column and one white one.
  for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i % 2) ? 0xFFFFFFFF : 0xFF000000;
  const auto halved = ResamplePremultiplied(stripes, 16, 16, 8, 8);
  for (size_t i = 0; i < halved.size(); ++i) {
    // The outer columns are skipped; the middle byte (green channel) of every other pixel must be
    // near the average, 128.
    if (i % 8 == 0 || i % 8 == 7) continue;
    EXPECT_NEAR(static_cast<int>((halved[i] >> 8) & 0xFF), 128, 2) << "pixel " << i;
  }
  // Premultiplied edges of a shape: no colour above its alpha.
  std::vector<uint32_t> edge(8 * 8, 0);
  // The first 32 pixels are the top four rows, white and opaque, and the rest is transparent, so
  // shrinking to 5 by 5 blends across the boundary.
  for (int i = 0; i < 32; ++i) edge[static_cast<size_t>(i)] = 0xFFFFFFFF;
  for (const uint32_t p : ResamplePremultiplied(edge, 8, 8, 5, 5))
    for (int shift = 0; shift < 24; shift += 8) EXPECT_LE((p >> shift) & 0xFF, p >> 24);
  // Nothing to resize.
  EXPECT_TRUE(ResamplePremultiplied(edge, 8, 8, 0, 5).empty());
  // Like a zero target width, a source size that does not match the 64-pixel buffer yields an
  // empty result.
  EXPECT_TRUE(ResamplePremultiplied(edge, 9, 8, 5, 5).empty());
}

TEST(ImageNames, DoubleSizeNameGoesBeforeTheExtension) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"res\\mainWnd\\bg1.png", L"res\\mainWnd\\bg1@2x.png"},
      {L"res/a.b/frame", L"res/a.b/frame@2x"},
      {L"logo.png", L"logo@2x.png"},
  };
  // @2x goes before the file name's extension; a dot that appears only in a directory, as in a.b,
  // does not count, and a name with no extension gets @2x at the end.
  for (const auto& c : cases) EXPECT_EQ(DoubleSizeName(c.first), c.second);
}
