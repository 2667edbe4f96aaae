#pragma once

// The compiled-in product profile: the first layer of InstallerConfig.

#include "base/product_identity.h"

namespace Profile {

constexpr const wchar_t* kProductName = Product::kName;
constexpr const wchar_t* kProductVersion = Product::kVersion;
constexpr wchar_t kExeNamePlaceholder[] = L"NULL";  // replaced while loading
constexpr wchar_t kDlAppNameSuffix[] = L".downloader";
constexpr const wchar_t* kDownloadUrl = Product::kDownloadUrl;
constexpr int kDownloadType = 1;
constexpr bool kIsCheckNet = false;
constexpr bool kIsEnableAppBeacon = true;
constexpr double kDownloadScale = 0.7;
constexpr wchar_t kAbValue[] = L"IN";
constexpr int kLanguageIndex = 0;

// Route choice for "${ROUTE}" in the package URL.
constexpr int kProductId = 549;
constexpr int k64BitProductIds[] = {267, 385, 257, 335, 318};

// The settings file beside the executable and its section.
constexpr wchar_t kSettingsFileName[] = L"VolenInstallerConfig.ini";
constexpr wchar_t kSettingsSection[] = L"Install";

}  // namespace Profile
