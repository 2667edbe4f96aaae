#pragma once

// The compiled-in product profile: the first layer of InstallerConfig.

#include <initializer_list>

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

// A publisher whose Authenticode signature the installer accepts on what it
// runs elevated (the package, the previous version's uninstaller). A maker
// rolling its certificate adds the new one before retiring the old.
struct PublisherPin {
  const wchar_t* SubjectName;   // the signing certificate's subject common name, exactly
  const char* PublicKeySha256;  // SHA-256 of its DER SubjectPublicKeyInfo, 64 hex digits
};

// With no pin, what runs is not held to its signature: the signer is only
// written to the diagnostic log. A non-empty list here is final: the settings
// file and the command line, which anyone can place beside the installer, may
// name pins only while this list is empty, which can only make the installer
// stricter (the demo pins its demo publisher that way). The build adds the pins it was configured with
// (TOVREL_PUBLISHER_PINS, tovrel_pin_publisher in cmake/Signing.cmake).
inline constexpr std::initializer_list<PublisherPin> kPublisherPins = {
    // The maker's own pins: {L"<subject common name>", "<64 hex digits>"},
#include "settings/configured_publisher_pins.inc"
};

}  // namespace Profile
