#include "tracking/tracker_environment.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "base/debug_log.h"
#include "base/scoped_com.h"
#include "base/text_convert.h"
#include "tracking/system_facts.h"
#include "tracking/tracking_constants.h"
#include "utils/system_proxy.h"
#include "utils/user_folders.h"

namespace volen {
namespace beacon {

namespace {

// Local application data from Windows 7 on, the common documents before;
// shortened to its 8.3 form. Empty on any failure, and when the user's
// shell folders put local application data outside the profile folder
// (the tracker then keeps no files).
std::string SystemBaseFolder() {
  const KernelVersion version = ReadKernelVersion();
  const bool sevenOrLater = version.major > 6 || (version.major == 6 && version.minor >= 1);
  if (sevenOrLater) {
    std::wstring why;
    if (Utils::UserShellFolder(CSIDL_LOCAL_APPDATA, why).empty()) {
      LOG_LINE(L"volen::beacon::SystemBaseFolder", L"no tracker files: %s\r\n", why.c_str());
      return std::string();
    }
  }
  Utils::ScopedCoTaskMemory<ITEMIDLIST> ids;
  if (FAILED(::SHGetSpecialFolderLocation(nullptr, sevenOrLater ? CSIDL_LOCAL_APPDATA : CSIDL_COMMON_DOCUMENTS,
                                          ids.Receive())) ||
      !ids)
    return std::string();
  char path[MAX_PATH] = {};
  if (!::SHGetPathFromIDListA(ids.Get(), path)) return std::string();
  char shortPath[MAX_PATH] = {};
  const DWORD length = ::GetShortPathNameA(path, shortPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  return shortPath;
}

std::string SystemExeFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string folder(path, length);
  const size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// On a delivery thread, before each upload: the same proxy answer as the
// downloads get for that host.
std::optional<beacon_analytics::UploadProxy> UploadProxy(const std::string& url) {
  Utils::ProxyChoice choice;
  try {
    choice = Utils::ProxyForUrl(url);
  } catch (...) {
    // Through no proxy rather than a wrong one; the upload fails or not.
    return beacon_analytics::UploadProxy();
  }
  LOG_LINE(L"volen::beacon::UploadProxy", L"proxy %s for %S\r\n",
           Utils::MultiByteToWide(choice.Describe(), CP_UTF8).c_str(), url.c_str());
  switch (choice.route) {
    case Utils::ProxyChoice::Route::Unconfigured:
      return std::nullopt;
    case Utils::ProxyChoice::Route::Direct:
      return beacon_analytics::UploadProxy();
    case Utils::ProxyChoice::Route::Proxy:
      break;
  }
  return beacon_analytics::UploadProxy{choice.proxyUrl, choice.integratedAuth};
}

std::vector<std::string> SystemUserDataFolders() {
  std::vector<std::string> folders;
  for (const int folder : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA}) {
    // The folders as the shell knows them, not as the environment says, and
    // only inside the user's profile.
    std::wstring why;
    const std::wstring path = Utils::UserShellFolder(folder, why);
    if (!path.empty()) folders.push_back(Utils::WideToMultiByte(path, CP_ACP));
  }
  return folders;
}

TrackerEnvironment& Current() {
  static TrackerEnvironment environment = SystemTrackerEnvironment();
  return environment;
}

}  // namespace

TrackerEnvironment SystemTrackerEnvironment() {
  TrackerEnvironment environment;
  environment.baseFolder = &SystemBaseFolder;
  environment.exeFolder = &SystemExeFolder;
  environment.userDataFolders = &SystemUserDataFolders;
  environment.createGuid = [](_GUID* guid) -> long { return ::CoCreateGuid(guid); };
  environment.defaultServerUrl = texts::kDefaultServerUrl;
  environment.sdkOptions.proxyForUrl = &UploadProxy;
  return environment;
}

const TrackerEnvironment& CurrentTrackerEnvironment() { return Current(); }

ScopedTrackerEnvironment::ScopedTrackerEnvironment(TrackerEnvironment environment) : m_Previous(Current()) {
  Current() = std::move(environment);
}

ScopedTrackerEnvironment::~ScopedTrackerEnvironment() { Current() = std::move(m_Previous); }

}  // namespace beacon
}  // namespace volen
