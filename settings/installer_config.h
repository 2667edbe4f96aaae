#pragma once

// The process-wide settings record. Three layers, each overriding the one
// before: the compiled-in product profile, the settings file
// "VolenInstallerConfig.ini" beside the executable (read during static
// initialisation, before the entry point), and the command line (parsed
// once by start-up and applied after the single-instance lock, the
// endpoint and the proxy before the tracker starts, the rest after).
//
// Threading: written only on the UI thread during start-up, before any
// worker exists (CurlReady included); afterwards every thread reads it
// without a lock. Readers copy the strings they keep. Do not read it from
// another file's static initialisation: it may not be filled yet.

#include <string>
#include <vector>

#include "settings/command_line_options.h"

// A publisher accepted as signer of the package and of the previous
// version's uninstaller (see Profile::PublisherPin).
struct TrustedPublisher {
  std::wstring SubjectName;
  std::string PublicKeySha256;  // hex, either case
};

struct InstallerSettings {
  std::wstring ProductName;
  std::wstring ProductVersion;
  std::wstring ExeName;          // the executable's file name, no folder
  std::wstring DlAppNameSuffix;
  std::wstring DlAppVersion;
  std::wstring InstCmd;          // appended to the package command line
  std::wstring DownloadUrl;      // route already expanded
  int DownloadType = 0;          // 2 system, 3 multi-part, else single-stream downloader
  bool IsCheckNet = false;
  bool IsEnableAppBeacon = false;
  double DownloadScale = 0.0;    // share of the progress bar for the download
  bool CurlReady = false;
  std::wstring AbValue;
  int LanguageIndex = 0;
  // Collection endpoint of the usage events; empty: the tracker's default.
  // Only clean "http://" and "https://" URLs are taken (Settings::IsWebUrl),
  // as for DownloadUrl; a DlAppNameSuffix that could leave its folder is
  // refused (Settings::IsNameSuffix). A refused value keeps the earlier
  // layer's.
  std::wstring AnalyticsUrl;
  // The profile's; when it has none, those of the settings file or the
  // command line. Empty: signatures are logged, not enforced.
  std::vector<TrustedPublisher> PublisherPins;
  // "-proxy=": "direct" or a proxy for every request of the run, in place of
  // the user's Internet settings; empty: those (or the environment's
  // override). Taken early, before the tracker's first upload.
  std::wstring ProxyOverride;

  // Stores ExpandRoute(url) in DownloadUrl.
  void SetDownloadUrl(const std::wstring& url);
};

// The one instance, filled from the profile and the settings file.
extern InstallerSettings InstallerConfig;

// The profile layer alone (the default URL already route-expanded).
InstallerSettings ProfileSettings();

// "<subject common name>=<64 hex digits>" entries separated by ";" (a
// subject may hold "="; the last one separates). Entries that are not of
// that form are skipped.
std::vector<TrustedPublisher> ParsePublisherPins(const std::wstring& text);

// The settings-file layer for an executable at `exePath`: ExeName becomes its
// file name; "VolenInstallerConfig.ini" in its folder, when present, sets the
// fields of section "Install". The product name and version always return to
// the profile's.
void LoadSettingsFile(InstallerSettings& settings, const std::wstring& exePath);
// The same for the running executable, into InstallerConfig.
void LoadSettingsFile();

// The command-line layer (the options of ParseInstallerCommandLine), in two
// steps at start-up. First the options that must be in place before the
// tracker starts: the analytics endpoint and the proxy override.
void ApplyEarlyCommandLineOptions(InstallerSettings& settings, const CommandLineOptions& options);
// Then, once it has started, the rest of the table, in order, only when
// present. "-downloadscale" without a number keeps the value of the earlier
// layers.
void ApplyCommandLineOptions(InstallerSettings& settings, const CommandLineOptions& options);
