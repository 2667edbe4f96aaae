/*
 * Builds installer skin screens offscreen for tests. RenderScreen reads a layout through
 * SkinUI::ReadResource and builds its control tree. It then puts the tree into the state a
 * main-window page or a dialog would show, paints it into a 32-bit top-down DIB, and copies the
 * pixels into a Rendering. The resource archive must be set with SetResourceArchive before
 * RenderScreen is called; the render test does this with LoadInstallerArchive's result. SavePng
 * writes a Rendering through GDI+, which must already be started.
 */
#include "skin_screens.h"

#include <objidl.h>
// GDI+ headers expect min and max, which NOMINMAX keeps out of windows.h.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "ui/sequence_controls.h"
#include "ui/skin_archive.h"
#include "uiframework/check_box.h"
#include "uiframework/container.h"
#include "uiframework/control_host.h"
#include "uiframework/layout_builder.h"
#include "uiframework/progress.h"

namespace skin_screens {
namespace {

// Hands tags the builder does not know to CreateCustomControl, so that layouts using the
// installer's own controls still build.
class CustomControls : public SkinUI::IBuilderCallback {
 public:
  SkinUI::CControlUI* CreateControl(const std::wstring& tag) override { return SkinUI::CreateCustomControl(tag); }
};

// Returns null when no control has the name; otherwise it returns whatever GetInterface gives for
// the kind, cast to T.
template <typename T>
T* Find(SkinUI::CControlHost& host, const wchar_t* name, const wchar_t* kind) {
  SkinUI::CControlUI* control = host.FindControl(name);
  return control ? static_cast<T*>(control->GetInterface(kind)) : nullptr;
}

// Missing names are skipped, so a layout without a given control still renders.
void SetVisible(SkinUI::CControlHost& host, const wchar_t* name, bool visible) {
  if (SkinUI::CControlUI* control = host.FindControl(name)) control->SetVisible(visible);
}

// What the main window does when it shows a page.
void ShowMainPage(SkinUI::CControlHost& host, int page) {
  if (auto* tabs = Find<SkinUI::CTabLayoutUI>(host, L"mainTabLt", L"TabLayout")) tabs->SelectItem(page, false);
  // Indexed by page, so page must be 0 to 3; AllScreens only uses those values for the main
  // window.
  static const wchar_t* const kBackgrounds[] = {L"res\\mainWnd\\bg1.png", L"res\\mainWnd\\bg2.png",
                                                L"res\\mainWnd\\bg3.png", L"res\\mainWnd\\bg4.png"};
  if (SkinUI::CControlUI* root = host.FindControl(L"winCtn")) root->SetBkImage(kBackgrounds[page]);
  // Maps pages to title tabs: 0 and 1 go to tab 1, 2 goes to tab 0, and 3 goes to tab 2.
  const int titlePage = page == 3 ? 2 : page == 2 ? 0 : 1;
  if (auto* title = Find<SkinUI::CTabLayoutUI>(host, L"titleTabLt", L"TabLayout")) title->SelectItem(titlePage, false);
  // The title group is hidden while installing, and the back button shows only on the custom page.
  SetVisible(host, L"titleGrpCtn", page != 2);
  SetVisible(host, L"backBtn", page == 1);
  if (page == 2) {
    // One made-up timer event carrying the sequence timer id takes the place of the real timer, so
    // the animation handles a tick without a message loop.
    if (SkinUI::CControlUI* animation = host.FindControl(L"progressAnLb")) {
      SkinUI::ControlEvent tick{SkinUI::ControlEventType::Timer};
      tick.wParam = SkinUI::kSequenceTimerId;
      animation->DoEvent(tick);
    }
    // A fixed value of 40, with matching text, keeps this page's render the same on every run.
    if (auto* progress = Find<SkinUI::CProgressUI>(host, L"installPrg", L"Progress")) progress->SetValue(40);
    if (SkinUI::CControlUI* text = host.FindControl(L"progressLb")) text->SetText(L"正在安装中:40%，请稍候...");
  }
}

// Runs after ShowMainPage; any variant other than the two named here leaves the page as it is.
void ApplyVariant(SkinUI::CControlHost& host, const std::string& variant) {
  if (variant == "agreement-cleared") {
    for (const wchar_t* name : {L"treatyCb", L"treatyBtn"})
      if (auto* box = Find<SkinUI::CCheckBoxUI>(host, name, L"CheckBox")) box->SetCheck(false, false);
    // Together with the unchecked boxes, this gives the state after the agreement is cleared: the
    // custom button disabled and the tip shown.
    if (SkinUI::CControlUI* custom = host.FindControl(L"customeBtn")) custom->SetEnabled(false);
    SetVisible(host, L"tipLbl", true);
  } else if (variant == "install-disabled") {
    if (SkinUI::CControlUI* install = host.FindControl(L"customeInstallBtn")) install->SetEnabled(false);
  }
}

// MessageBox1Wnd.xml gets the text about the running program, and every other dialog gets the
// network text; a missing caption is skipped, and a missing text label stops early.
void FillMessageBox(SkinUI::CControlHost& host, const std::wstring& layout) {
  SkinUI::CControlUI* caption = host.FindControl(L"captionLbl");
  SkinUI::CControlUI* text = host.FindControl(L"textLbl");
  if (caption) caption->SetText(L"温馨提示");
  if (!text) return;
  if (layout == L"MessageBox1Wnd.xml")
    text->SetText(L"安装程序检测到拓芮电子书转换器\r\n正在运行，请退出程序后再安装");
  else
    text->SetText(L"当前网络环境较差，请在网络通畅时进行安装");
}

// Uses GDI+'s two-call pattern: first ask for the byte size, then fill a byte buffer. The buffer
// holds count ImageCodecInfo records followed by the strings they point to, so it cannot be a
// plain vector of records.
bool PngEncoder(CLSID& clsid) {
  UINT count = 0;
  UINT size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<unsigned char> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring(encoders[i].MimeType) == L"image/png") {
      clsid = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

// Built once on first call. A page of -1 marks a dialog, which gets FillMessageBox instead of page
// and variant setup.
const std::vector<Screen>& AllScreens() {
  static const std::vector<Screen> screens = {
      {"mainWnd-0-welcome", L"MainWnd.xml", 0},
      {"mainWnd-1-custom", L"MainWnd.xml", 1},
      {"mainWnd-2-installing", L"MainWnd.xml", 2},
      {"mainWnd-3-finished", L"MainWnd.xml", 3},
      {"mainWnd-0-agreement-cleared", L"MainWnd.xml", 0, "agreement-cleared"},
      {"mainWnd-1-install-disabled", L"MainWnd.xml", 1, "install-disabled"},
      {"MessageBox1Wnd", L"MessageBox1Wnd.xml", -1},
      {"MessageBox2Wnd", L"MessageBox2Wnd.xml", -1},
      {"exitTipWnd", L"ExitTipWnd.xml", -1},
      {"InstalledPathTipWnd", L"InstalledPathTipWnd.xml", -1},
      {"NetworkTipWnd", L"NetworkTipWnd.xml", -1},
  };
  return screens;
}

bool RenderScreen(const Screen& screen, Rendering& rendering, std::wstring& error) {
  SkinUI::ByteBuffer xml;
  if (!SkinUI::ReadResource(screen.Layout, xml)) {
    error = L"layout not found: " + screen.Layout;
    return false;
  }
  CustomControls callback;
  SkinUI::LayoutDocument document;
  if (!SkinUI::BuildLayout(xml, &callback, document, error)) return false;
  // A layout without a positive size is refused before any bitmap is made.
  const SIZE size = document.Window.InitialSize();
  if (size.cx <= 0 || size.cy <= 0) {
    error = L"layout has no size: " + screen.Layout;
    return false;
  }
  SkinUI::CControlHost host;
  host.SetDocument(std::move(document));
  if (screen.Page >= 0) {
    ShowMainPage(host, screen.Page);
    ApplyVariant(host, screen.Variant);
  } else
    FillMessageBox(host, screen.Layout);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.cx;
  // A negative height makes the DIB top-down, so the first row of bits is the top of the window.
  info.bmiHeader.biHeight = -size.cy;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Frees whatever was created before reporting failure.
  if (!dc || !bitmap || !bits) {
    if (bitmap) ::DeleteObject(bitmap);
    if (dc) ::DeleteDC(dc);
    error = L"no bitmap";
    return false;
  }
  // The previous object is put back before deleting, because a bitmap still selected into a DC
  // cannot be deleted.
  HGDIOBJ previous = ::SelectObject(dc, bitmap);
  const RECT all{0, 0, size.cx, size.cy};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  // Layout runs before Render so every control has its position when it paints.
  host.Layout(all);
  host.Render(dc, all);
  ::GdiFlush();
  rendering.Width = size.cx;
  rendering.Height = size.cy;
  const DWORD* pixels = static_cast<const DWORD*>(bits);
  // Copies width times height DWORDs, since 32-bit rows have no padding; this must happen before
  // the bitmap, which owns bits, is deleted.
  rendering.Pixels.assign(pixels, pixels + static_cast<size_t>(size.cx) * size.cy);
  ::SelectObject(dc, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return true;
}

bool SavePng(const Rendering& rendering, const std::wstring& path) {
  CLSID png{};
  if (!PngEncoder(png) || rendering.Pixels.empty()) return false;
  std::vector<DWORD> opaque(rendering.Pixels.size());
  // GDI drawing does not maintain the top byte, and saved as ARGB a zero there would be fully
  // transparent, so every pixel is forced opaque.
  for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = rendering.Pixels[i] | 0xFF000000;
  // This constructor uses the caller's buffer with a stride of width * 4; opaque is declared
  // first, so it outlives the bitmap.
  Gdiplus::Bitmap bitmap(rendering.Width, rendering.Height, rendering.Width * 4, PixelFormat32bppARGB,
                         reinterpret_cast<BYTE*>(opaque.data()));
  return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// Loads the executable only as data and resources, so none of its code runs; returns null when the
// file cannot be loaded.
std::shared_ptr<SkinUI::IResourceArchive> LoadInstallerArchive(const std::wstring& exePath) {
  HMODULE module =
      ::LoadLibraryExW(exePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return nullptr;
  const std::string bytes = LoadSkinResource(module);
  ::FreeLibrary(module);
  // Wrapped in a shared_ptr so it can be passed to SkinUI::SetResourceArchive.
  return std::shared_ptr<SkinUI::IResourceArchive>(SkinArchive::Open(bytes.data(), bytes.size()));
}

}  // namespace skin_screens
