#pragma once
// The real main window under Wine, driven through its seams: pipeline reports
// posted as they arrive from the workers, clicks raised on its controls, and
// the system (processes, free space, dialogs, launching, clock, network)
// answered by the test. What the window shows is read back from its controls.
// The fixture of main_wnd_test.cpp (reports, pages, the finish) and
// main_wnd_start_test.cpp (starts, refusals, the retry).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "settings/installer_config.h"
#include "install/installation_record.h"
#include "utils/registry_access.h"
#include "download/download_codes.h"
#include "install/install_codes.h"
#include "test_paths.h"
#include "tests/uiframework/ui_test_support.h"
#include "ui/main_wnd.h"
#include "ui/main_wnd_constants.h"
#include "ui/skin_archive.h"
#include "uiframework/button.h"
#include "uiframework/check_box.h"
#include "uiframework/container.h"
#include "uiframework/edit.h"
#include "uiframework/label.h"
#include "uiframework/language_table.h"
#include "uiframework/progress.h"
#include "uiframework/skin_constants.h"
#include "utils/directories.h"
#include "utils/path_probes.h"

namespace main_wnd_test {

using namespace MainWndNames;

// The tracking calls of the window, recorded instead of sent.
struct TrackedEvent {
  std::wstring Kind;
  std::wstring Name;
  std::wstring Reason;
  float Elapsed;
  std::wstring Ab;
};
inline std::vector<TrackedEvent> g_Tracked;

inline constexpr wchar_t kTestRecordKey[] = L"Software\\TovrelTests\\MainWndRecord";
inline constexpr std::uint64_t kGiB = 1073741824ull;

inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct ShownDialog {
  std::wstring Layout;
  std::wstring Text;
  std::wstring Caption;
};

struct Opened {
  std::wstring File;
  std::wstring Folder;
  int Show;
};

class MainWndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    uiframework_test::EnsureGdiplus();
    std::ifstream file(testing_support::BinaryDir() + "/ui/skin.7z", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::shared_ptr<SkinArchive> archive(SkinArchive::Open(bytes.data(), bytes.size()));
    ASSERT_NE(archive, nullptr) << "the built skin archive is missing";
    SkinUI::SetResourceArchive(archive);
  }
  static void TearDownTestSuite() { SkinUI::SetResourceArchive(nullptr); }

  void SetUp() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRecordKey);
    g_Tracked.clear();
    InstallerConfig.DownloadScale = 0.7;
    InstallerConfig.IsCheckNet = false;
    InstallerConfig.AbValue = L"IN";
    m_Edited = m_Scratch.WindowsPath() + L"\\Apps";
  }
  void TearDown() override {
    m_Window.reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestRecordKey);
  }

  MainWndServices Services() {
    MainWndServices services;
    RunServices& run = services.Run;
    run.FindProcess = [this](const std::wstring& name) -> DWORD {
      for (const std::wstring& running : m_Running)
        if (running == name) return 4242;
      return 0;
    };
    run.FreeBytes = [this](const std::wstring&) -> std::optional<std::uint64_t> { return m_FreeBytes; };
    run.PackageWritable = [](const std::wstring&) { return true; };
    run.CreateFolder = &Utils::CreateDirectories;
    run.Open = [this](const std::wstring& file, const std::wstring& folder, int show) {
      m_Opened.push_back({file, folder, show});
      if (std::function<void()> hook = std::move(m_OnOpen)) {
        m_OnOpen = nullptr;
        hook();
      }
    };
    run.TickCount = [this] { return m_Now; };
    services.ShowDialog = [this](HWND, const std::wstring& layout, std::optional<std::wstring> text,
                                 std::optional<std::wstring> caption) {
      m_Dialogs.push_back({layout, text.value_or(L"(layout)"), caption.value_or(L"(layout)")});
      if (std::function<void()> hook = std::move(m_OnDialog)) {
        m_OnDialog = nullptr;
        hook();
      }
      if (m_Answers.empty()) return 1;
      const int answer = m_Answers.front();
      m_Answers.pop_front();
      return answer;
    };
    run.CheckNetwork = [this] {
      ++m_NetworkChecks;
      return m_Network;
    };
    run.StartPipeline = [this](CDownloadInstaller&) { ++m_PipelineStarts; };
    run.ReadRecord = [](std::wstring& path, std::wstring& entry) { ReadInstallationRecord(path, entry, kTestRecordKey); };
    run.WriteRecord = [](const std::wstring& folder, const std::wstring& entry) {
      WriteInstallationRecord(folder, entry, kTestRecordKey);
    };
    run.WriteSetIni = [](const std::wstring& folder) { WriteSetIni(folder); };
    run.TrackTask = [](const std::wstring& name, const std::wstring& reason, float elapsed, const std::wstring& ab) {
      g_Tracked.push_back({L"task", name, reason, elapsed, ab});
    };
    services.TrackClick = [](const std::wstring& name, const std::wstring& ab) {
      g_Tracked.push_back({L"click", name, L"", 0.0f, ab});
    };
    services.TrackView = [](const std::wstring& ab) { g_Tracked.push_back({L"view", L"安装中", L"", 0.0f, ab}); };
    return services;
  }

  // Creates the window (hidden: Wine without a window manager takes seconds
  // to withdraw a shown one) and lets its start-up finish.
  void Open() {
    m_Window = std::make_unique<CMainWnd>(Services());
    m_Window->Create(nullptr, kTitle, WS_OVERLAPPEDWINDOW, 0);
    m_Hwnd = m_Window->GetHWND();
    Drain();
  }

  // Dispatches what is queued (and what that queues) until the thread is idle.
  void Drain(DWORD quietMs = 30) {
    uiframework_test::PumpMessages(quietMs);
  }

  // A report as the pipeline's workers make it, through the window's listener.
  void Post(int32_t code, double value = 0.0, const std::wstring& text = L"") {
    m_Window->PipelineListener()(code, value, text.c_str());
    Drain();
  }

  SkinUI::CControlUI* Find(const wchar_t* name) { return m_Window->FindControl(name); }
  template <typename T>
  T* Get(const wchar_t* name, const wchar_t* kind) {
    SkinUI::CControlUI* control = Find(name);
    return control ? static_cast<T*>(control->GetInterface(kind)) : nullptr;
  }
  void Click(const wchar_t* name) {
    ASSERT_NE(Find(name), nullptr) << Narrow(name);
    Get<SkinUI::CButtonUI>(name, L"Button")->Activate();
    Drain();
  }
  // A click notification however the button stands: what a second click
  // delivers before anything could disable it.
  void RawClick(const wchar_t* name) {
    ASSERT_NE(Find(name), nullptr) << Narrow(name);
    m_Window->Host().SendNotify(Find(name), SkinUI::kNotifyClick);
  }
  int Page() { return Get<SkinUI::CTabLayoutUI>(kMainTab, L"TabLayout")->GetCurSel(); }
  std::wstring ProgressText() { return Find(kProgressLb)->GetText(); }
  int Bar() { return Get<SkinUI::CProgressUI>(kInstallPrg, L"Progress")->GetValue(); }
  bool Closed() { return !::IsWindow(m_Hwnd); }
  int Count(const std::wstring& kind, const std::wstring& name) {
    int n = 0;
    for (const TrackedEvent& event : g_Tracked) n += event.Kind == kind && event.Name == name;
    return n;
  }
  const TrackedEvent* Last(const std::wstring& name) {
    for (auto it = g_Tracked.rbegin(); it != g_Tracked.rend(); ++it)
      if (it->Name == name) return &*it;
    return nullptr;
  }

  // From the custom page with the edited folder: the run is on page 2.
  void StartFromCustomPage() {
    Click(kCustomBtn);
    Find(kInstallDirEdit)->SetText(m_Edited);
    Click(kCustomInstallBtn);
    ASSERT_EQ(Page(), 2);
  }

  testing_support::ScratchDir m_Scratch;
  std::wstring m_Edited;
  std::unique_ptr<CMainWnd> m_Window;
  HWND m_Hwnd = nullptr;
  std::vector<std::wstring> m_Running;
  std::optional<std::uint64_t> m_FreeBytes = 100 * kGiB;
  std::vector<Opened> m_Opened;
  std::function<void()> m_OnOpen;
  std::uint32_t m_Now = 1000;
  std::vector<ShownDialog> m_Dialogs;
  std::deque<int> m_Answers;
  // Runs once, while the next dialog is open (in its message loop).
  std::function<void()> m_OnDialog;
  Utils::NetworkCheckResult m_Network = 0;
  std::atomic<int> m_NetworkChecks{0};
  int m_PipelineStarts = 0;
};

}  // namespace main_wnd_test
