#include "install/installation_record.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <clocale>
#include <cwchar>
#include <utility>
#include <vector>

#include "base/confined_files.h"
#include "base/debug_log.h"
#include "base/ini_text.h"

#include "install/install_codes.h"
#include "settings/installer_config.h"
#include "utils/directories.h"
#include "utils/guid_string.h"
#include "utils/path_probes.h"
#include "utils/registry_access.h"
#include "utils/user_folders.h"

namespace {

std::wstring LocalTimeText() {
  SYSTEMTIME now = {};
  ::GetLocalTime(&now);
  wchar_t text[64] = {};
  std::swprintf(text, 64, L"%d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond);
  return text;
}

}  // namespace

void ReadInstallationRecord(std::wstring& installPath, std::wstring& uninstallEntry, const std::wstring& productKey) {
  installPath.clear();
  uninstallEntry.clear();
  // "InstallPath" is written last and commits the record: without it, an
  // "UnInstallEp" is what a run killed while writing left, and counts for
  // nothing.
  if (!Utils::ReadRegistryStringAt(HKEY_CURRENT_USER, productKey, InstallNames::kInstallPathValue, installPath) ||
      installPath.empty()) {
    installPath.clear();
    return;
  }
  Utils::ReadRegistryStringAt(HKEY_CURRENT_USER, productKey, InstallNames::kUninstallEntryValue, uninstallEntry);
  if (uninstallEntry.empty() && !installPath.empty()) uninstallEntry = installPath + InstallNames::kDefaultUninstallEntry;
}

bool SkipsRemoval(const std::wstring& chosenFolder, const std::wstring& installPath) {
  wchar_t relative[MAX_PATH] = {};
  if (!::PathRelativePathToW(relative, installPath.c_str(), FILE_ATTRIBUTE_DIRECTORY, chosenFolder.c_str(),
                             FILE_ATTRIBUTE_DIRECTORY) ||
      std::wcscmp(relative, L".") != 0) {
    return false;
  }
  wchar_t isOverride[20] = {};
  const std::wstring setIni = chosenFolder + InstallNames::kSetIniName;
  ::GetPrivateProfileStringW(InstallNames::kUninstallSection, InstallNames::kIsOverrideKey, L"true", isOverride, 20,
                             setIni.c_str());
  return std::wcscmp(isOverride, L"false") == 0;
}

std::wstring AnalyticsSettingsFolder() {
  // The roaming application data as the shell knows it (the environment is
  // the user's to set), inside the user's profile.
  std::wstring why;
  std::wstring appData = Utils::UserShellFolder(CSIDL_APPDATA, why);
  if (appData.empty()) {
    LOG_LINE(L"AnalyticsSettingsFolder", L"no roaming application data: %s\r\n", why.c_str());
    wchar_t documents[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, documents, CSIDL_COMMON_DOCUMENTS, FALSE)) return std::wstring();
    appData = documents;
  }
  return appData + InstallNames::kAnalyticsFolder;
}

namespace {

void LogRefused(const std::wstring& path, const std::wstring& why) {
  LOG_LINE(L"WriteSetIni", L"not written (%s): %s\r\n", why.c_str(), path.c_str());
}

// Sets `values` in the initialisation file `name` of `folder`, keeping its
// other lines, encoded as the profile functions would (UTF-16 when the file
// is, the ANSI code page otherwise), the whole file replaced at once.
bool UpdateIniFile(const Utils::ConfinedFolder& folder, const std::wstring& name, const wchar_t* section,
                   const std::vector<std::pair<const wchar_t*, std::wstring>>& values) {
  std::string bytes;
  std::wstring why;
  if (!folder.ReadAll(name, bytes, why)) {
    LogRefused(folder.ResolvedPath() + L"\\" + name, why);
    return false;
  }
  bool utf16 = false;
  Utils::IniText text(Utils::DecodeIniBytes(bytes, utf16));
  for (const auto& value : values) text.Set(section, value.first, value.second);
  if (!folder.ReplaceWhole(name, Utils::EncodeIniText(text.Text(), utf16), why)) {
    LogRefused(folder.ResolvedPath() + L"\\" + name, why);
    return false;
  }
  return true;
}

}  // namespace

void WriteSetIni(const std::wstring& folder, const std::wstring& analyticsFolder) {
  std::setlocale(LC_ALL, InstallNames::kRecordLocale);

  // Both files lie where programs of the user may write (an installation
  // folder of the user's choice, the user's profile): they are reached
  // through the checked walk of base/confined_files.h, never through a link.
  using namespace InstallNames;
  std::wstring why;
  const Utils::ConfinedFolder installation = Utils::ConfinedFolder::Open(folder, false, why);
  if (!installation.IsOpen()) {
    LogRefused(folder + kSetIniName, why);
    return;
  }
  const std::wstring setIniName = std::wstring(kSetIniName).substr(1);  // without its "\"
  std::vector<std::pair<const wchar_t*, std::wstring>> install = {
      {kAppStoreKey, InstallerConfig.ExeName}, {kAppNameKey, kAppName}, {kDeviceIdKey, Utils::CreateGuidString()}};

  Utils::ConfinedFolder analytics;
  if (!analyticsFolder.empty()) {
    analytics = Utils::ConfinedFolder::Open(analyticsFolder, true, why);
    if (!analytics.IsOpen()) LogRefused(analyticsFolder + kAnalyticsIniName, why);
  }
  if (!analytics.IsOpen()) {
    UpdateIniFile(installation, setIniName, kInstallSection, install);
    return;
  }
  const std::wstring analyticsIni = analyticsFolder + kAnalyticsIniName;
  install.emplace_back(kAnalyticsIniKey, analyticsIni);
  UpdateIniFile(installation, setIniName, kInstallSection, install);
  UpdateIniFile(analytics, std::wstring(kAnalyticsIniName).substr(1), kInitSection, {{kUpdateTimeKey, LocalTimeText()}});
}

void WriteInstallationRecord(const std::wstring& folder, const std::wstring& reportedEntry,
                             const std::wstring& productKey) {
  // Ordered so that a process killed between any two writes leaves a
  // record that is whole or absent: "InstallPath" goes first and comes back
  // last, so both values a reader sees are of one run.
  ForgetInstallation(productKey);
  const std::wstring entry = reportedEntry.empty() ? folder + InstallNames::kDefaultUninstallEntry : reportedEntry;
  if (Utils::IsExistingFile(entry)) {
    Utils::WriteRegistryStringAt(HKEY_CURRENT_USER, productKey, InstallNames::kUninstallEntryValue, entry);
  } else {
    // An earlier installation's entry would be paired with this folder.
    Utils::DeleteRegistryValueAt(HKEY_CURRENT_USER, productKey, InstallNames::kUninstallEntryValue);
  }
  Utils::WriteRegistryStringAt(HKEY_CURRENT_USER, productKey, InstallNames::kInstallPathValue, folder);
}

void ForgetInstallation(const std::wstring& productKey) {
  Utils::DeleteRegistryValueAt(HKEY_CURRENT_USER, productKey, InstallNames::kInstallPathValue);
}
