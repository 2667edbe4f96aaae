/*
 * Builds the installer's settings in layers: the compiled profile (ProfileSettings), then the INI
 * file beside the running executable (LoadSettingsFile), then command-line options. The
 * command-line layer changes only the keys it names. The global InstallerConfig is built from the
 * first two layers at start-up. Download URLs, the name suffix, pins and the analytics URL pass
 * checks first, so a refused value leaves the earlier layer's value in place. Product name and
 * version always come from the profile.
 */
#include "settings/installer_config.h"

#include <windows.h>

#include <cwchar>

#include "settings/download_route.h"
#include "settings/number_text.h"
#include "settings/product_profile.h"
#include "settings/web_url.h"
#include "utils/path_probes.h"

namespace {

// A longer value comes back cut to fit this buffer, terminator included. A pin list cut mid-digest
// then loses its last entry, because the digest is shorter than 64 characters.
constexpr DWORD kValueCapacity = MAX_PATH;

// When the file lacks the key, the call copies `fallback` into the buffer, so callers see the
// default as if the file held it.
std::wstring ReadProfileString(const std::wstring& file, const wchar_t* key, const wchar_t* fallback) {
  wchar_t buffer[kValueCapacity] = {};
  ::GetPrivateProfileStringW(Profile::kSettingsSection, key, fallback, buffer, kValueCapacity, file.c_str());
  return buffer;
}

// Any other spelling, "True" or "1" included, reads as false.
bool IsExactlyTrue(const std::wstring& text) { return text == L"true"; }

// Empty returns to the tracker's default endpoint; anything but a clean
// HTTP(S) URL is ignored, so a planted value never sends events (or the
// text of the tracker's files) somewhere odd.
void SetAnalyticsUrl(InstallerSettings& settings, const std::wstring& url) {
  if (url.empty() || Settings::IsWebUrl(url)) settings.AnalyticsUrl = url;
}

// The package URL of the settings file or the command line: taken only when
// it is a clean HTTP(S) URL once its route is expanded; otherwise the
// earlier layer's stays.
void TakeDownloadUrl(InstallerSettings& settings, const std::wstring& url) {
  // The check runs after expansion, so it judges the URL that will actually be fetched.
  const std::wstring expanded = ExpandRoute(url);
  if (Settings::IsWebUrl(expanded)) settings.DownloadUrl = expanded;
}

// The same for the suffix of the downloader's name, which becomes part of
// the tracker's file names.
void TakeNameSuffix(InstallerSettings& settings, const std::wstring& suffix) {
  if (Settings::IsNameSuffix(suffix)) settings.DlAppNameSuffix = suffix;
}

std::wstring RunningExecutablePath() {
  wchar_t exePath[MAX_PATH] = {};
  // A longer path comes back cut at the buffer size; the settings file is
  // then looked for beside the cut path, which finds nothing.
  ::GetModuleFileNameW(nullptr, exePath, MAX_PATH);
  return exePath;
}

// A SHA-256 digest written as 64 hex digits in either case. With 63 digits, or with a 'g' in it,
// the text is refused.
bool IsPinDigest(const std::wstring& text) {
  return text.size() == 64 && text.find_first_not_of(L"0123456789abcdefABCDEF") == std::wstring::npos;
}

// Pins from the settings file or the command line: taken only while the
// profile names none, so that neither can widen a maker's list.
void AddPublisherPins(InstallerSettings& settings, const std::wstring& text) {
  // A non-empty profile list causes the whole text to be ignored, not just entries that overlap
  // it.
  if (Profile::kPublisherPins.size() != 0) return;
  for (TrustedPublisher& pin : ParsePublisherPins(text)) settings.PublisherPins.push_back(std::move(pin));
}

// Only the profile and file layers; no command-line option is applied here.
InstallerSettings InitialInstallerConfig() {
  InstallerSettings settings = ProfileSettings();
  LoadSettingsFile(settings, RunningExecutablePath());
  return settings;
}

}  // namespace

InstallerSettings InstallerConfig = InitialInstallerConfig();

// Unlike TakeDownloadUrl, this stores the expanded URL without the web-URL check.
void InstallerSettings::SetDownloadUrl(const std::wstring& url) { DownloadUrl = ExpandRoute(url); }

InstallerSettings ProfileSettings() {
  InstallerSettings settings;
  settings.ProductName = Profile::kProductName;
  settings.ProductVersion = Profile::kProductVersion;
  // A placeholder until LoadSettingsFile replaces it with the running file's name.
  settings.ExeName = Profile::kExeNamePlaceholder;
  settings.DlAppNameSuffix = Profile::kDlAppNameSuffix;
  settings.DlAppVersion.clear();
  settings.InstCmd.clear();
  settings.SetDownloadUrl(Profile::kDownloadUrl);
  settings.DownloadType = Profile::kDownloadType;
  settings.IsCheckNet = Profile::kIsCheckNet;
  settings.IsEnableAppBeacon = Profile::kIsEnableAppBeacon;
  settings.DownloadScale = Profile::kDownloadScale;
  settings.CurlReady = true;
  settings.AbValue = Profile::kAbValue;
  settings.LanguageIndex = Profile::kLanguageIndex;
  for (const Profile::PublisherPin& pin : Profile::kPublisherPins) {
    settings.PublisherPins.push_back({pin.SubjectName, pin.PublicKeySha256});
  }
  return settings;
}

std::vector<TrustedPublisher> ParsePublisherPins(const std::wstring& text) {
  std::vector<TrustedPublisher> pins;
  size_t start = 0;
  // `<=` makes the text after the last ';' count as an entry even when it is empty. For example,
  // "a=<64 hex>;" yields "a=<64 hex>" and then "", which is dropped. Empty text gives no pins.
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring entry = text.substr(start, end - start);
    // Split at the last '=', so a subject such as "CN=Maker" keeps its own '='. An entry with no
    // '=' or an empty name is dropped.
    const size_t equals = entry.rfind(L'=');
    if (equals != std::wstring::npos && equals > 0) {
      const std::wstring digest = entry.substr(equals + 1);
      // By this point the digest holds only ASCII hex digits, so copying it character by character
      // into a narrow string keeps each digit.
      if (IsPinDigest(digest)) pins.push_back({entry.substr(0, equals), std::string(digest.begin(), digest.end())});
    }
    start = end + 1;
  }
  return pins;
}

// With no backslash in `exePath`, the whole path becomes ExeName and the folder is empty, so the
// file is looked for as "\" plus its name at the current drive's root.
void LoadSettingsFile(InstallerSettings& settings, const std::wstring& exePath) {
  const size_t slash = exePath.find_last_of(L'\\');
  settings.ExeName = slash == std::wstring::npos ? exePath : exePath.substr(slash + 1);
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : exePath.substr(0, slash);
  const std::wstring file = folder + L"\\" + Profile::kSettingsFileName;

  // With no file, only ExeName, ProductName and ProductVersion change.
  if (Utils::IsExistingFile(file)) {
    TakeDownloadUrl(settings, ReadProfileString(file, L"DownloadUrl", Profile::kDownloadUrl));
    int downloadType = 0;
    // An absent key gives 1, not the profile's type. A present but unparsable value gives 0.
    settings.DownloadType = Settings::ParseLeadingInt(ReadProfileString(file, L"DownloadType", L"1"), downloadType)
                                ? downloadType
                                : 0;
    // An absent key gives true. A present key gives true only when it reads exactly "true".
    settings.IsCheckNet = IsExactlyTrue(ReadProfileString(file, L"IsCheckNet", L"true"));
    settings.IsEnableAppBeacon = IsExactlyTrue(ReadProfileString(file, L"IsEnableAppBeacon", L"true"));
    TakeNameSuffix(settings, ReadProfileString(file, L"DlAppNameSuffix", Profile::kDlAppNameSuffix));
    settings.DlAppVersion = ReadProfileString(file, L"m_DlAppVersion", L"");
    double scale = 0.0;
    // An absent key gives 0.7 and an unparsable value gives 0.0. The profile's scale is never the
    // fallback here.
    settings.DownloadScale =
        Settings::ParseLeadingDouble(ReadProfileString(file, L"DownloadScale", L"0.7"), scale) ? scale : 0.0;
    settings.InstCmd = ReadProfileString(file, L"InstCmd", L"");
    AddPublisherPins(settings, ReadProfileString(file, L"PublisherPins", L""));
    SetAnalyticsUrl(settings, ReadProfileString(file, L"AnalyticsUrl", L""));
  }

  // Set after the file is read, so nothing in the file can change them.
  settings.ProductName = Profile::kProductName;
  settings.ProductVersion = Profile::kProductVersion;
}

// Applies the file layer again over InstallerConfig as it stands. When the file exists, keys
// absent from it reset to their fallbacks, overwriting whatever earlier command-line options had
// set.
void LoadSettingsFile() { LoadSettingsFile(InstallerConfig, RunningExecutablePath()); }

void ApplyEarlyCommandLineOptions(InstallerSettings& settings, const CommandLineOptions& options) {
  // Has is tested rather than the value, so "-analyticsurl=" or a bare "-analyticsurl" returns the
  // tracker to its default endpoint.
  if (options.Has(L"-analyticsurl")) SetAnalyticsUrl(settings, options.GetString(L"-analyticsurl"));
  if (options.Has(L"-proxy")) settings.ProxyOverride = options.GetString(L"-proxy");
}

void ApplyCommandLineOptions(InstallerSettings& settings, const CommandLineOptions& options) {
  if (options.Has(L"-downloadurl")) TakeDownloadUrl(settings, options.GetString(L"-downloadurl"));
  // "-downloadtype=abc" gives 0 and "-downloadtype=3x" gives 3, the leading integer.
  if (options.Has(L"-downloadtype")) settings.DownloadType = options.GetInt(L"-downloadtype");
  if (options.Has(L"-downloadscale")) {
    // The current scale is the fallback, so an unparsable value leaves it unchanged.
    settings.DownloadScale = options.GetDouble(L"-downloadscale", settings.DownloadScale);
  }
  // "-ischecknet=TRUE" sets false, because only the exact text "true" counts.
  if (options.Has(L"-ischecknet")) settings.IsCheckNet = options.GetBool(L"-ischecknet");
  if (options.Has(L"-isenableappbeacon")) settings.IsEnableAppBeacon = options.GetBool(L"-isenableappbeacon");
  if (options.Has(L"-dlappnamesuffix")) TakeNameSuffix(settings, options.GetString(L"-dlappnamesuffix"));
  if (options.Has(L"-dlappversion")) settings.DlAppVersion = options.GetString(L"-dlappversion");
  if (options.Has(L"-instcmd")) settings.InstCmd = options.GetString(L"-instcmd");
  if (options.Has(L"-language")) settings.LanguageIndex = options.GetInt(L"-language");
  // Added only while the profile names no pins, as with pins from the settings file.
  if (options.Has(L"-publisherpins")) AddPublisherPins(settings, options.GetString(L"-publisherpins"));
}
