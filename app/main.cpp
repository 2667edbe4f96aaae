// The installer's Windows GUI entry point: only the instance handle is used
// (start-up reads the command line from the system, once).
#include <windows.h>

#include <memory>
#include <utility>

#include "app/startup.h"
#include "app/tracking_reports.h"
#include "base/process_clock.h"
#include "base/scoped_com.h"
#include "ui/drop_shadow.h"
#include "ui/main_wnd.h"
#include "ui/main_wnd_constants.h"
#include "ui/skin_archive_factory.h"
#include "uiframework/gdi_handles.h"

namespace {

// Style of the main window: visible, overlapped window (the frame drops the
// caption once the layout is built).
constexpr DWORD kMainWindowStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;

class MainWindowRun : public MainWindowStep {
 public:
  void Run(HINSTANCE instance) override {
    m_Com = std::make_unique<Utils::ScopedComApartment>();
    // Every image of the skin is decoded with GDI+, which Windows refuses to
    // use before it is started.
    m_Gdiplus = std::make_unique<SkinUI::GdiplusSession>();
    SkinUI::UseEmbeddedSkinArchive();
    CDropShadow::RegisterShadowClass(instance);
    MainWndServices services = MainWndServices::System();
    services.Run.TrackTask = &TrackRunTask;
    services.TrackClick = &TrackWindowClick;
    services.TrackView = &TrackWindowView;
    m_Window = std::make_unique<CMainWnd>(std::move(services));
    LogStartupStep(L"MainWindowRun", L"window class ready");
    if (!m_Window->Create(nullptr, MainWndNames::kTitle, kMainWindowStyle, 0)) return;
    LogStartupStep(L"MainWindowRun", L"window created");
    m_Window->CenterWindow();
    m_Window->ShowModal();
  }
  // The window (and with it the pipeline and its threads) goes before GDI+
  // and COM.
  ~MainWindowRun() override {
    m_Window.reset();
    m_Gdiplus.reset();
    m_Com.reset();
  }

 private:
  std::unique_ptr<Utils::ScopedComApartment> m_Com;
  std::unique_ptr<SkinUI::GdiplusSession> m_Gdiplus;
  std::unique_ptr<CMainWnd> m_Window;
};

std::unique_ptr<MainWindowStep> MakeMainWindow() { return std::make_unique<MainWindowRun>(); }

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return RunInstaller(instance, &MakeMainWindow); }
