#pragma once

// Who this installer is: the names, version, keys and addresses that make it
// the installer of this one product, spelled once. The macros are what the
// resource compiler can read (app/resources/installer.rc); C++ code uses the
// constants of namespace Product built from them.

#define PRODUCT_NAME_TEXT "Tovrel Rezuv Ovozuzave"
// The name where spaces would get in the way: file and folder names.
#define PRODUCT_COMPACT_NAME_TEXT "TovrelRezuvOvozuzave"
#define PRODUCT_DISPLAY_NAME_TEXT "拓芮电子书转换器"
#define PRODUCT_PUBLISHER_TEXT "VolenSoft"
#define PRODUCT_VERSION_TEXT "1.7.9"
#define PRODUCT_VERSION_NUMBERS 1, 7, 9, 0
#define PRODUCT_FILE_VERSION_TEXT "1.7.9.0"
#define PRODUCT_SETUP_FILE_TEXT PRODUCT_COMPACT_NAME_TEXT "Setup.exe"
#define PRODUCT_SETUP_DESCRIPTION_TEXT PRODUCT_DISPLAY_NAME_TEXT " 安装程序"

#ifndef RC_INVOKED

namespace Product {

constexpr wchar_t kName[] = L"" PRODUCT_NAME_TEXT;
constexpr wchar_t kDisplayName[] = L"" PRODUCT_DISPLAY_NAME_TEXT;
constexpr wchar_t kVersion[] = L"" PRODUCT_VERSION_TEXT;

// The installation record, under HKEY_CURRENT_USER.
constexpr wchar_t kRegistryKey[] = L"Software\\" PRODUCT_PUBLISHER_TEXT "\\" PRODUCT_NAME_TEXT;

// Single-instance lock: kernel object name = prefix + base name, in the
// session namespace (no "Global\"), so it holds within one logon session.
constexpr wchar_t kNamedMutexPrefix[] = L"D1A547DB89C0BC61_";
constexpr wchar_t kSingleInstanceName[] = L"Installer_" PRODUCT_NAME_TEXT;

// Files named after the product: the copy of the previous version's
// uninstaller (its file name, and the same appended to the working folder)
// and the tracking layer's folder under the common application data folder.
constexpr wchar_t kUninstallerCopyExe[] = L"" PRODUCT_COMPACT_NAME_TEXT "_un_asa.exe";
constexpr wchar_t kUninstallerCopyName[] = L"\\" PRODUCT_COMPACT_NAME_TEXT "_un_asa.exe";
constexpr wchar_t kAnalyticsFolder[] = L"\\VolenData\\" PRODUCT_COMPACT_NAME_TEXT;

// The product's executable in its installation folder; while it runs, an
// installation does not start.
constexpr wchar_t kProductExe[] = L"RezuvOvozuzave.exe";
// The product's own subfolder under a chosen parent folder, and the parent of
// the default folder under %APPDATA% for an administrator running elevated.
constexpr wchar_t kProductFolder[] = L"" PRODUCT_COMPACT_NAME_TEXT;
constexpr wchar_t kAdminBaseFolder[] = L"\\volen";

// Where the package's address comes from, and where usage events go when the
// start-up record names no endpoint.
constexpr wchar_t kDownloadUrl[] = L"http://dlinfo.volensoft.com/software/340";
constexpr char kTrackingServerUrl[] = "https://beacon.volensoft.com/sa?project=pc";

// The product's web site: the licence terms, and the page opened with the
// product unless its package names another.
constexpr wchar_t kTermsUrl[] = L"https://www.volensoft.com/terms";
constexpr wchar_t kProductPageUrl[] = L"https://www.volensoft.com/converter";

}  // namespace Product

#endif  // RC_INVOKED
