/*
 * Opens a file or URL as the logged-on user. When this process is elevated, it finds the desktop's
 * shell dispatch object through the shell windows list and calls its ShellExecute, so the shell's
 * process starts the program; otherwise it calls ShellExecuteW itself. ChooseLaunchRoute turns the
 * elevation state and the shell's answer into a route, which OpenAsLoggedOnUser logs and returns.
 */
#include "utils/user_launch.h"

#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "base/debug_log.h"
#include "base/scoped_com.h"
#include "base/scoped_handle.h"
#include "utils/privileges.h"

namespace Utils {

namespace {

// The shell's dispatch object of the desktop window, which lives in the
// shell's process: IShellWindows finds the desktop, its top-level browser
// has the active view, whose background object leads to the application.
bool DesktopShell(ScopedComPtr<IShellDispatch2>& shell, DWORD& shellProcess) {
  ScopedComPtr<IShellWindows> windows;
  // Only a local server is accepted, so the object comes from the running shell rather than being
  // created in this process.
  if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                reinterpret_cast<void**>(windows.Receive())))) {
    return false;
  }
  VARIANT location;
  ::VariantInit(&location);
  location.vt = VT_I4;
  location.lVal = CSIDL_DESKTOP;
  VARIANT root;
  ::VariantInit(&root);
  long window = 0;
  ScopedComPtr<IDispatch> desktop;
  // FindWindowSW reports S_FALSE when no desktop window is registered, so only S_OK counts; the
  // window it finds comes back as an HWND carried in a long.
  if (windows.Get()->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.Receive()) !=
          S_OK ||
      !desktop) {
    return false;
  }
  ScopedComPtr<IServiceProvider> services;
  ScopedComPtr<IShellBrowser> browser;
  ScopedComPtr<IShellView> view;
  ScopedComPtr<IDispatch> background;
  ScopedComPtr<IShellFolderViewDual> folderView;
  ScopedComPtr<IDispatch> application;
  // Each step needs the one before it, and the || chain stops at the first failure, so no later
  // pointer is used while it is still empty.
  if (FAILED(desktop.Get()->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(services.Receive()))) ||
      FAILED(services.Get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                          reinterpret_cast<void**>(browser.Receive()))) ||
      FAILED(browser.Get()->QueryActiveShellView(view.Receive())) ||
      FAILED(view.Get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch,
                                       reinterpret_cast<void**>(background.Receive()))) ||
      FAILED(background.Get()->QueryInterface(IID_IShellFolderViewDual,
                                              reinterpret_cast<void**>(folderView.Receive()))) ||
      FAILED(folderView.Get()->get_Application(application.Receive())) ||
      FAILED(application.Get()->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(shell.Receive())))) {
    return false;
  }
  // Zeroed first, so that when the handle yields no process the caller sees 0 and skips granting
  // the foreground.
  shellProcess = 0;
  ::GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<LONG_PTR>(window)), &shellProcess);
  return true;
}

// The VARIANT borrows the BSTR without copying it and is never cleared, so the ScopedBstr that
// owns the string must outlive every use of the result.
VARIANT Text(BSTR text) {
  VARIANT value;
  ::VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = text;
  return value;
}

}  // namespace

// An elevated process whose shell request failed gets NotOpened, never Direct, so it does not fall
// back to opening the file with its own rights.
LaunchRoute ChooseLaunchRoute(bool elevated, bool shellOpened) {
  if (!elevated) return LaunchRoute::Direct;
  return shellOpened ? LaunchRoute::ShellProcess : LaunchRoute::NotOpened;
}

const wchar_t* LaunchRouteName(LaunchRoute route) {
  switch (route) {
    case LaunchRoute::ShellProcess:
      return L"through the shell's process, unelevated";
    case LaunchRoute::Direct:
      return L"directly (the installer is not elevated)";
    case LaunchRoute::NotOpened:
      return L"not opened: elevated, and the shell's process could not be asked";
  }
  // Reached only for a value outside the three routes.
  return L"";
}

bool OpenThroughShellProcess(const std::wstring& file, const std::wstring& folder, int showCommand) {
  ScopedComPtr<IShellDispatch2> shell;
  DWORD shellProcess = 0;
  if (!DesktopShell(shell, shellProcess)) return false;
  // The program the shell starts may take the foreground from this window.
  if (shellProcess != 0) ::AllowSetForegroundWindow(shellProcess);
  const ScopedBstr fileText(file);
  // The shell's ShellExecute takes the arguments, folder and verb as VARIANTs; the empty string
  // passes no arguments.
  const ScopedBstr noArguments(L"");
  const ScopedBstr folderText(folder);
  const ScopedBstr verb(L"open");
  VARIANT show;
  ::VariantInit(&show);
  show.vt = VT_I4;
  show.lVal = showCommand;
  // Only the HRESULT of the call is reported; whether the started program actually ran is not
  // checked.
  return SUCCEEDED(shell.Get()->ShellExecute(fileText.Get(), Text(noArguments.Get()), Text(folderText.Get()),
                                             Text(verb.Get()), show));
}

LaunchRoute OpenAsLoggedOnUser(const std::wstring& file, const std::wstring& folder, int showCommand) {
  // Whatever apartment the calling thread has is kept.
  const ScopedComApartment com;
  const bool elevated = IsRunningAsAdmin();
  // Short-circuit: a process that is not elevated never asks the shell, so shellOpened stays
  // false.
  const bool shellOpened = elevated && OpenThroughShellProcess(file, folder, showCommand);
  const LaunchRoute route = ChooseLaunchRoute(elevated, shellOpened);
  // Only the Direct route opens the file from this process. An empty folder is passed as null,
  // which leaves ShellExecuteW to use the current directory.
  if (route == LaunchRoute::Direct) {
    ::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(), showCommand);
  }
  LOG_LINE(L"Utils::OpenAsLoggedOnUser", L"\"%s\": %s\r\n", file.c_str(), LaunchRouteName(route));
  return route;
}

}  // namespace Utils
