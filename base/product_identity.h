#pragma once

// Who this installer is: the names, keys and addresses that make it the
// installer of this one product. Everything else spells the product through
// these constants; the executable's version resource (app/resources) repeats
// the names for Explorer, which cannot read them from here.

namespace Product {

constexpr wchar_t kName[] = L"Tovrel Rezuv Ovozuzave";
constexpr wchar_t kDisplayName[] = L"拓芮电子书转换器";
constexpr wchar_t kVersion[] = L"1.7.9";

// The installation record, under HKEY_CURRENT_USER.
constexpr wchar_t kRegistryKey[] = L"Software\\VolenSoft\\Tovrel Rezuv Ovozuzave";

// Single-instance lock: kernel object name = prefix + base name, in the
// session namespace (no "Global\"), so it holds within one logon session.
constexpr wchar_t kNamedMutexPrefix[] = L"D1A547DB89C0BC61_";
constexpr wchar_t kSingleInstanceName[] = L"Installer_Tovrel Rezuv Ovozuzave";

// Files named after the product: the copy of the previous version's
// uninstaller (appended to the temporary folder) and the tracking layer's
// folder under the common application data folder.
constexpr wchar_t kUninstallerCopyName[] = L"\\TovrelRezuvOvozuzave_un_asa.exe";
constexpr wchar_t kAnalyticsFolder[] = L"\\VolenData\\TovrelRezuvOvozuzave";

// Where the package's address comes from, and where usage events go when the
// start-up record names no endpoint.
constexpr wchar_t kDownloadUrl[] = L"http://dlinfo.volensoft.com/software/340";
constexpr char kTrackingServerUrl[] = "https://beacon.volensoft.com/sa?project=pc";

}  // namespace Product
