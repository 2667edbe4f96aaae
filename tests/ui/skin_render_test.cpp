// Renders the nine screens from the skin archive embedded in the installer to
// PNG files under the build folder (ui/skin-renders) and checks a few pixels
// of each against the layout: images where their controls are, the dialogs'
// colours where their strips and buttons are.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>

#include "skin_screens.h"
#include "test_paths.h"
#include "tests/uiframework/ui_test_support.h"
#include "uiframework/image_cache.h"

namespace {

using skin_screens::Rendering;

// Joins the path under the build's binary folder and converts it to Windows separators; the
// installer executable and the render output folder are both found this way.
std::wstring BuildPath(const std::string& relative) {
  return testing_support::UnixToWindowsPath(testing_support::BinaryDir() + "/" + relative);
}

// Compares the three low bytes one by one and fails as soon as any differs by more than the
// tolerance. For example, 0x1890FF against 0x1A8EFF differs by 2, 2 and 0, so it passes with
// tolerance 2.
bool Near(DWORD a, DWORD b, int tolerance = 12) {
  // Shifts 0, 8 and 16 cover blue, green and red; the top byte is never looked at, so an image
  // pixel with alpha 0xFF can match a render pixel whatever its top byte holds.
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  }
  return true;
}

// Masks off the top byte and prints six hex digits after '#', so 0xFF1675FE prints as #1675FE, the
// same form as the expected colours in the cases.
std::string Hex(DWORD rgb) {
  char text[16];
  snprintf(text, sizeof(text), "#%06lX", static_cast<unsigned long>(rgb & 0xFFFFFF));
  return text;
}

// ARGB (premultiplied) of an image of the cache.
DWORD ImagePixel(const SkinUI::CImage& image, int x, int y) {
  // GetObjectW fills bmBits only for a DIB section, so this relies on the cache holding its images
  // as DIB sections.
  BITMAP bitmap{};
  ::GetObjectW(image.Bitmap.Get(), sizeof(bitmap), &bitmap);
  // With 32 bits per pixel a row is exactly Width DWORDs, so y * Width + x addresses the pixel;
  // nothing checks bounds, so x and y must lie inside the image.
  return static_cast<const DWORD*>(bitmap.bmBits)[y * image.Width + x];
}

// Renders every screen once for the whole suite and keeps the pixels in Renders(), so each test
// below reads the same renders instead of building windows again.
class SkinRenderTest : public ::testing::Test {
 protected:
  // Runs once before the suite. The order matters: GDI+ is started first, then the installer's
  // archive is set as the framework's resource archive, and only then are the screens built.
  static void SetUpTestSuite() {
    uiframework_test::EnsureGdiplus();
    auto archive = skin_screens::LoadInstallerArchive(BuildPath("app/TovrelRezuvOvozuzaveSetup.exe"));
    // An ASSERT inside a static void function only returns from it, so on failure nothing is
    // rendered, Renders() stays empty, and the size check in the first test fails.
    ASSERT_NE(archive, nullptr) << "the installer carries no readable skin archive";
    SkinUI::SetResourceArchive(archive);
    const std::wstring folder = BuildPath("ui/skin-renders");
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (const skin_screens::Screen& screen : skin_screens::AllScreens()) {
      Rendering rendering;
      std::wstring error;
      // The wide error text is narrowed one character at a time, so only its ASCII part reads
      // correctly in the failure message.
      ASSERT_TRUE(skin_screens::RenderScreen(screen, rendering, error))
          << screen.Name << ": " << std::string(error.begin(), error.end());
      // Screen names are ASCII, so widening them character by character gives the same name in the
      // file path.
      const std::wstring file = folder + L"\\" + std::wstring(screen.Name.begin(), screen.Name.end()) + L".png";
      ASSERT_TRUE(skin_screens::SavePng(rendering, file)) << screen.Name;
      // Keyed by the screen name, which is the same string the tests use to look up their cases.
      Renders()[screen.Name] = std::move(rendering);
    }
  }
  // Clears the global archive so that later suites in the same process do not keep reading from
  // it.
  static void TearDownTestSuite() { SkinUI::SetResourceArchive(nullptr); }

  // A function-local static gives one map for the whole process without a separate definition of a
  // static data member.
  static std::map<std::string, Rendering>& Renders() {
    static std::map<std::string, Rendering> renders;
    return renders;
  }
};

}  // namespace

// Checks both the saved PNG file on disk and the pixels kept in memory for each screen.
TEST_F(SkinRenderTest, EveryScreenIsWrittenAndNotBlank) {
  // The sizes match only if every screen rendered and the names are distinct, because duplicate
  // keys would fold into one map entry.
  ASSERT_EQ(Renders().size(), skin_screens::AllScreens().size());
  for (const skin_screens::Screen& screen : skin_screens::AllScreens()) {
    const std::wstring file = BuildPath("ui/skin-renders/" + screen.Name + ".png");
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) << screen.Name;
    // A PNG of 1000 bytes or fewer would point to a near-empty image.
    EXPECT_GT(data.nFileSizeLow, 1000u) << screen.Name;
    const Rendering& r = Renders()[screen.Name];
    std::map<DWORD, int> colours;
    // Counts pixels per colour with the top byte masked off, so differences in that byte do not
    // split a colour.
    for (DWORD pixel : r.Pixels) ++colours[pixel & 0xFFFFFF];
    int largest = 0;
    for (const auto& entry : colours) largest = std::max(largest, entry.second);
    // Needs more than 20 colours, and no single colour may cover 90% of the pixels or more; in a
    // 100 x 100 render, one colour at 9000 pixels or more fails.
    EXPECT_GT(colours.size(), 20u) << screen.Name << ": too few colours";
    EXPECT_LT(largest, static_cast<int>(r.Pixels.size()) * 9 / 10) << screen.Name << ": mostly one colour";
  }
}

// Each case pairs a cached image with the rectangle of its control, and the image must fill that
// rectangle at its natural size.
TEST_F(SkinRenderTest, ImagesSitWhereTheLayoutPutsThem) {
  struct Case {
    const char* screen;
    const wchar_t* image;
    RECT at;  // where the layout puts the control, in window coordinates
  } cases[] = {
      {"mainWnd-0-welcome", L"res\\mainWnd\\logo.png", {130, 105, 469, 175}},
      {"mainWnd-0-welcome", L"res\\mainWnd\\installBtn1.png", {200, 225, 400, 271}},
      {"mainWnd-0-welcome", L"res\\common\\minbtn1.png", {514, 12, 538, 36}},
      {"mainWnd-0-welcome", L"res\\common\\closebtn1.png", {562, 12, 586, 36}},
      {"mainWnd-0-welcome", L"res\\mainWnd\\Cb2.png", {21, 364, 36, 378}},
      {"mainWnd-1-custom", L"res\\mainWnd\\backBtn1.png", {10, 11, 74, 41}},
      {"mainWnd-1-custom", L"res\\mainWnd\\logo.png", {130, 75, 469, 145}},
      {"mainWnd-1-custom", L"res\\mainWnd\\installDirEdit.png", {129, 189, 469, 225}},
      {"mainWnd-1-custom", L"res\\mainWnd\\chDirBtn1.png", {479, 189, 560, 225}},
      {"mainWnd-1-custom", L"res\\mainWnd\\Cb2.png", {125, 248, 140, 262}},
      {"mainWnd-1-custom", L"res\\mainWnd\\Cb2.png", {283, 248, 298, 262}},
      {"mainWnd-1-custom", L"res\\mainWnd\\installBtn1.png", {200, 312, 400, 358}},
      {"mainWnd-2-installing", L"res\\mainWnd\\installBtnAnimate\\000.png", {200, 78, 400, 278}},
      {"mainWnd-3-finished", L"res\\mainWnd\\finished.png", {260, 95, 340, 175}},
      {"mainWnd-3-finished", L"res\\mainWnd\\installBtn1.png", {200, 294, 400, 340}},
      {"mainWnd-3-finished", L"res\\common\\closebtn1.png", {562, 12, 586, 36}},
      {"MessageBox1Wnd", L"res\\common\\closebtnM_1.png", {328, 3, 352, 27}},
      {"MessageBox2Wnd", L"res\\common\\closebtnM_1.png", {324, 3, 348, 27}},
      {"exitTipWnd", L"res\\common\\closebtnM_1.png", {324, 8, 348, 32}},
      {"exitTipWnd", L"res\\MessageBoxWnd\\icoQuest.png", {35, 69, 75, 109}},
      {"InstalledPathTipWnd", L"res\\common\\closebtnM_1.png", {364, 3, 388, 27}},
      {"InstalledPathTipWnd", L"res\\MessageBoxWnd\\icoWarn.png", {35, 59, 75, 99}},
      {"NetworkTipWnd", L"res\\common\\closebtnM_1.png", {324, 3, 348, 27}},
      {"NetworkTipWnd", L"res\\MessageBoxWnd\\icoNetwork.png", {35, 60, 75, 100}},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.screen) + " " + std::string(c.image, c.image + wcslen(c.image));
    // Looked up by the same backslash path the layout uses; a null result fails the case.
    const SkinUI::CImage* image = SkinUI::CImageCache::Instance().Get(c.image);
    ASSERT_NE(image, nullptr) << label;
    // The image's size must equal the rectangle's size; for the logo, {130, 105, 469, 175} gives
    // 339 x 70.
    ASSERT_EQ(image->Width, c.at.right - c.at.left) << label << ": drawn at its own size";
    ASSERT_EQ(image->Height, c.at.bottom - c.at.top) << label;
    // The image against the render on a 7 x 7 grid of its fully opaque points.
    const Rendering& r = Renders()[c.screen];
    // At least 80% of the opaque samples must match: with 40 opaque samples, matching * 5 >= 160
    // needs 32 matches.
    int opaque = 0;
    int matching = 0;
    for (int gy = 1; gy <= 7; ++gy) {
      for (int gx = 1; gx <= 7; ++gx) {
        // Grid points sit at 1/8 to 7/8 of each side so the edges are skipped; for the 339 x 70
        // logo, x runs from 42 to 296 and y from 8 to 61.
        const int x = image->Width * gx / 8;
        const int y = image->Height * gy / 8;
        const DWORD argb = ImagePixel(*image, x, y);
        // Partly transparent pixels are blended with whatever lies behind them on screen, so only
        // pixels with alpha 0xFF can equal the render.
        if ((argb >> 24) != 0xFF) continue;
        ++opaque;
        // Offsets the sample by the control's origin and compares with the default tolerance of 12
        // per channel.
        if (Near(argb, r.Pixel(c.at.left + x, c.at.top + y))) ++matching;
      }
    }
    // A fully transparent grid would prove nothing, so at least one opaque sample is required.
    ASSERT_GT(opaque, 0) << label << ": no opaque sample";
    // Text drawn over an image may cover a few samples.
    EXPECT_GE(matching * 5, opaque * 4) << label << ": " << matching << " of " << opaque << " samples match";
  }
}

// Checks exact spots against the layout's colours with a tight tolerance of 2, then checks that
// hidden controls leave the page background showing.
TEST_F(SkinRenderTest, ColoursAndStatesFollowTheLayout) {
  struct Case {
    const char* screen;
    int x;
    int y;
    // Written as 0xRRGGBB. In a 32-bit DIB a pixel read as a DWORD holds blue in its low byte, so
    // these constants compare directly with render pixels.
    DWORD rgb;
  } cases[] = {
      {"MessageBox1Wnd", 5, 15, 0xF5FAFE},      // title strip
      {"MessageBox1Wnd", 5, 170, 0xFFFFFF},     // body
      {"MessageBox2Wnd", 5, 15, 0xF5FAFE},
      {"exitTipWnd", 5, 35, 0xF3F5F9},          // the 40-pixel strip
      {"exitTipWnd", 5, 45, 0xFFFFFF},
      {"exitTipWnd", 167, 140, 0x1890FF},       // "是": border on the left edge
      {"exitTipWnd", 172, 135, 0xFFFFFF},       //        white inside
      {"exitTipWnd", 268, 135, 0x1675FE},       // "否": filled
      {"InstalledPathTipWnd", 5, 15, 0xF5F5F5},
      {"InstalledPathTipWnd", 174, 132, 0xFFFFFF},  // "打开软件", outlined
      {"InstalledPathTipWnd", 169, 143, 0x1890FF},
      {"InstalledPathTipWnd", 289, 132, 0x1675FE},  // "安装最新版本", filled
      {"NetworkTipWnd", 5, 15, 0xF5F5F5},
      {"NetworkTipWnd", 187, 135, 0xFFFFFF},        // "稍后再试"
      {"NetworkTipWnd", 273, 135, 0x1675FE},        // "重新安装"
  };
  for (const Case& c : cases) {
    const DWORD actual = Renders()[c.screen].Pixel(c.x, c.y);
    EXPECT_TRUE(Near(actual, c.rgb, 2)) << c.screen << " (" << c.x << ", " << c.y << "): " << Hex(actual)
                                        << ", expected " << Hex(c.rgb);
  }

  // Controls hidden on a page leave the page background (the four page
  // backgrounds are the same picture) showing through.
  const SkinUI::CImage* background = SkinUI::CImageCache::Instance().Get(L"res\\mainWnd\\bg1.png");
  ASSERT_NE(background, nullptr);
  // Each rectangle is a control that its page hides; it is compared with bg1 at the same window
  // coordinates.
  struct Hidden {
    const char* screen;
    const char* what;
    RECT at;
  } hidden[] = {
      {"mainWnd-2-installing", "minimise and close while installing", {514, 12, 586, 36}},
      {"mainWnd-0-welcome", "back button", {10, 11, 74, 41}},
      {"mainWnd-3-finished", "back button", {10, 11, 74, 41}},
      {"mainWnd-0-welcome", "reminder bubble", {11, 325, 127, 357}},
  };
  // Every third pixel is checked in both directions, and a single sample outside tolerance 4 fails
  // the case; ImagePixel does no bounds check, so each rectangle must lie inside bg1.
  for (const Hidden& h : hidden) {
    int differing = 0;
    // For {514, 12, 586, 36}: 24 columns times 8 rows gives 192 samples.
    for (int y = h.at.top; y < h.at.bottom; y += 3)
      for (int x = h.at.left; x < h.at.right; x += 3)
        if (!Near(Renders()[h.screen].Pixel(x, y), ImagePixel(*background, x, y), 4)) ++differing;
    EXPECT_EQ(differing, 0) << h.screen << ": " << h.what;
  }
}

// Compares each disabled render with the page background and with the enabled render, on every
// second pixel of the button's rectangle.
TEST_F(SkinRenderTest, DisabledButtonsStayVisibleAndLookDisabled) {
  const SkinUI::CImage* background = SkinUI::CImageCache::Instance().Get(L"res\\mainWnd\\bg1.png");
  ASSERT_NE(background, nullptr);
  struct Case {
    const char* disabled;
    const char* enabled;
    const char* what;
    RECT at;
  } cases[] = {
      {"mainWnd-1-install-disabled", "mainWnd-1-custom", "customeInstallBtn", {200, 312, 400, 358}},
      {"mainWnd-0-agreement-cleared", "mainWnd-0-welcome", "customeBtn", {489, 361, 589, 381}},
  };
  for (const Case& c : cases) {
    int samples = 0;
    int drawn = 0;    // differs from the page behind the button
    int changed = 0;  // differs from the enabled look
    for (int y = c.at.top; y < c.at.bottom; y += 2) {
      for (int x = c.at.left; x < c.at.right; x += 2) {
        ++samples;
        const DWORD pixel = Renders()[c.disabled].Pixel(x, y);
        if (!Near(pixel, ImagePixel(*background, x, y), 6)) ++drawn;
        if (!Near(pixel, Renders()[c.enabled].Pixel(x, y), 6)) ++changed;
      }
    }
    // Counts, in the enabled render, the samples where the button differs from the background,
    // which measures how much of the button is normally drawn.
    const int enabledDrawn = [&] {
      int n = 0;
      for (int y = c.at.top; y < c.at.bottom; y += 2)
        for (int x = c.at.left; x < c.at.right; x += 2)
          if (!Near(Renders()[c.enabled].Pixel(x, y), ImagePixel(*background, x, y), 6)) ++n;
      return n;
    }();
    // The disabled button must still draw at least half as many samples as the enabled one; with
    // 1000 enabled samples it needs 500.
    EXPECT_GE(drawn * 2, enabledDrawn) << c.what << ": disabled, it keeps most of its look (" << drawn << " of "
                                       << enabledDrawn << " samples drawn)";
    // At least a quarter as many samples as the enabled button draws must differ from the enabled
    // look; with 1000, that is 250.
    EXPECT_GE(changed * 4, enabledDrawn) << c.what << ": disabled looks like enabled (" << changed << " of "
                                         << samples << " samples changed)";
  }
}
