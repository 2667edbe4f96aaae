#pragma once

// Status codes and fixed texts of the installation subsystem: the package
// runner (2xxx, 3xxx), the previous-version removal (5xxx), the line
// protocols both programs speak, and the names of the files and registry
// values the installation leaves. The 1xxx codes of the downloaders are in
// download/download_codes.h; all of them travel through DownloadCallback.

#include <cstdint>

#include "base/product_identity.h"

enum : int32_t {
  IST_CODE_START = 2001,
  IST_CODE_PROGRESS = 2002,
  IST_CODE_SUCCESS = 2003,
  IST_CODE_FAIL = 2004,

  IST_INFO_INST_PATH = 3000,
  IST_INFO_EXE_PATH = 3001,
  IST_INFO_UNINST_EXE = 3002,
  IST_INFO_UNINST_EP = 3003,
  IST_INFO_START_URL = 3004,
  IST_INFO_STARTUP_STYLE = 3005,
  // 3006 is not used.
  IST_INFO_TOP_DETENTION = 3007,
  IST_INFO_CLOSE_DETENTION = 3008,
  IST_INFO_MESSAGE = 3009,

  UNIST_CODE_START = 5001,  // reserved, never sent
  UNIST_CODE_PROGRESS = 5002,
  UNIST_CODE_SUCCESS = 5003,
  UNIST_CODE_FAIL = 5004,
  UNIST_CODE_ERROR = 5005,
};

// Values that go with some of the codes.
namespace InstallValue {
inline constexpr double kVerdictLine = 0.0;        // 2003/2004/5003 after a "State=" line
inline constexpr double kEndedWithoutVerdict = 1.0;  // 2003/5003 when the program just ended
inline constexpr double kErrorLine = 1000.0;       // 2004 after an "Error=" line
inline constexpr double kUninstallerMissing = 1.0;  // 5004
// 5003: the old version's uninstaller, which may only run with a standard
// user's rights (its folder is the user's to write), did not start so; the
// removal is skipped and the installation goes on.
inline constexpr double kRemovalSkipped = 2.0;
inline constexpr double kStartFailed = 2.0;         // 2004/5004: pipe or process not created
// 2004/5004: the program was not run because its signature was refused
// (TrustFailure: no signature, changed after signing, untrusted chain,
// publisher not pinned).
inline constexpr double kUnsigned = 3.0;
inline constexpr double kAlteredAfterSigning = 4.0;
inline constexpr double kUntrustedChain = 5.0;
inline constexpr double kPublisherNotPinned = 6.0;
// 2004/5005: the program ended with a non-zero exit code and no verdict line
// (the text carries the code).
inline constexpr double kExitedWithError = 7.0;
// 2004/5005: the program started, but its end could not be waited for.
inline constexpr double kWaitFailed = 8.0;
// 5004: the uninstaller could not be copied for its run (the text carries
// the system error number).
inline constexpr double kUninstallerCopyFailed = 9.0;
// 2004/5004: the process started from the program's path was not the
// checked file (a folder on the way was swapped); it was ended unrun.
inline constexpr double kImageReplaced = 10.0;
// 2004/5004 (and 1004 from the pipeline): the working folder could not be
// made safe (the text or value carries the system error number).
inline constexpr double kWorkingFolderFailed = 11.0;
// 2004: with publisher pins, a package signed by a pinned publisher but
// older than the product version this installer is for (or without a file
// version): not run, so that nobody can bring an old, faulty package back.
inline constexpr double kOlderPackage = 12.0;
// 2004: a killed run's package or uninstaller still ran after the wait for
// it (CDownloadInstaller::EarlierRunWaitMs); nothing of this run was
// started.
inline constexpr double kEarlierRunStillRunning = 13.0;
}  // namespace InstallValue

// Verdicts of one parse (CInstaller::Parse, UninstallRunner::Parse).
enum : int32_t {
  kVerdictNone = 0,
  kVerdictSuccess = 1,
  kVerdictFailure = 1000,
};

// Texts shown to the user with the failure codes.
namespace InstallText {
inline constexpr const wchar_t* kPackageFailed = L"安装包安装失败";
inline constexpr const wchar_t* kUninstallerMissing = L"可执行卸载文件不存在";
inline constexpr const wchar_t* kUninstallFailed = L"安装包卸载失败";
// Followed by the reason of the refusal ("安装包签名校验失败：发布者不符").
inline constexpr const wchar_t* kPackageSignatureRefused = L"安装包签名校验失败：";
inline constexpr const wchar_t* kUninstallerSignatureRefused = L"卸载程序签名校验失败：";
inline constexpr const wchar_t* kOlderPackage = L"安装包版本过旧，未运行";
inline constexpr const wchar_t* kEarlierRunStillRunning = L"上一次安装的程序仍在运行，请等它结束后再试";
// Followed by the exit code ("安装包安装失败，退出码：3", "…退出码：0xC0000005").
inline constexpr const wchar_t* kPackageExitCode = L"安装包安装失败，退出码：";
inline constexpr const wchar_t* kUninstallerExitCode = L"安装包卸载失败，退出码：";
inline constexpr const wchar_t* kPackageWaitFailed = L"安装包安装失败：无法等待安装包结束";
inline constexpr const wchar_t* kUninstallerWaitFailed = L"安装包卸载失败：无法等待卸载程序结束";
// Followed by the system error number of the failed copy.
inline constexpr const wchar_t* kUninstallerCopyFailed = L"卸载程序复制失败，错误码：";
inline constexpr const wchar_t* kPackageImageReplaced = L"安装包在校验后被替换，未运行";
inline constexpr const wchar_t* kUninstallerImageReplaced = L"卸载程序在校验后被替换，未运行";
// Followed by the system error number.
inline constexpr const wchar_t* kWorkingFolderFailed = L"无法创建安全的工作目录，错误码：";
}  // namespace InstallText

// Keys of the output protocols, matched at the start of a line, case-sensitively.
namespace ProtocolKey {
inline constexpr const wchar_t* kProgress = L"Progress=";
inline constexpr const wchar_t* kInstPath = L"InstPath=";
inline constexpr const wchar_t* kState = L"State=";
inline constexpr const wchar_t* kInstallVersion = L"InstallVersion=";
inline constexpr const wchar_t* kExePath = L"ExePath=";
inline constexpr const wchar_t* kStartExe = L"StartExe=";
inline constexpr const wchar_t* kUninstExePath = L"UninstExePath=";
inline constexpr const wchar_t* kUninstExe = L"UninstExe=";
inline constexpr const wchar_t* kUninstEp = L"UninstEp=";
inline constexpr const wchar_t* kError = L"Error=";
inline constexpr const wchar_t* kTopShowDetention = L"TopShowDetention=";
inline constexpr const wchar_t* kFinishCloseDetention = L"FinsihCloseDetention=";  // spelled so by the packages
inline constexpr const wchar_t* kStartUrl = L"StartUrl=";
inline constexpr const wchar_t* kStartupStyle = L"StartupStyle=";
inline constexpr const wchar_t* kEncode = L"Encode=";
inline constexpr const wchar_t* kMessage = L"Message=";
}  // namespace ProtocolKey

// Values of the protocol lines.
namespace ProtocolValue {
inline constexpr const wchar_t* kSuccess = L"Success";
inline constexpr const wchar_t* kFail = L"Fail";
inline constexpr const wchar_t* kUtf8 = L"UTF8";
inline constexpr const wchar_t* kAnsi = L"ACP";
inline constexpr const wchar_t* kNonStartup = L"NonStartup";
inline constexpr const wchar_t* kAutoStartup = L"AutoStartup";
inline constexpr const wchar_t* kUserStartup = L"UserStartup";
}  // namespace ProtocolValue

// Longest text value of a protocol line; a longer one is reported as empty.
inline constexpr size_t kMaxProtocolText = 771;

// Files and registry values of an installation.
namespace InstallNames {
// The product name as the pipeline spells it in the package file name.
inline constexpr const wchar_t* kPackageFilePrefix = L"\\__Package_";
inline constexpr const wchar_t* kPackageProductName = Product::kName;
inline constexpr const wchar_t* kPackageFileSuffix = L".exe";
// The uninstaller copy's file name, appended to the working folder.
inline constexpr const wchar_t* kUninstallerCopyName = Product::kUninstallerCopyName;
inline constexpr const wchar_t* kDefaultUninstallEntry = L"\\uninst.ep";

inline constexpr const wchar_t* kInstallPathValue = L"InstallPath";
inline constexpr const wchar_t* kUninstallEntryValue = L"UnInstallEp";

inline constexpr const wchar_t* kSetIniName = L"\\set.ini";
inline constexpr const wchar_t* kInstallSection = L"Install";
inline constexpr const wchar_t* kUninstallSection = L"Uninstall";
inline constexpr const wchar_t* kAppStoreKey = L"APPStore";
inline constexpr const wchar_t* kAppNameKey = L"AppName";
inline constexpr const wchar_t* kAppName = Product::kName;
inline constexpr const wchar_t* kDeviceIdKey = L"DeviceID";
inline constexpr const wchar_t* kAnalyticsIniKey = L"VLBeaconAnalyticsIni";
inline constexpr const wchar_t* kIsOverrideKey = L"IsOverride";

// The tracking layer's settings file, of which the record writes one key.
inline constexpr const wchar_t* kAnalyticsFolder = Product::kAnalyticsFolder;
inline constexpr const wchar_t* kAnalyticsIniName = L"\\VLBeaconAnalytics.ini";
inline constexpr const wchar_t* kInitSection = L"Init";
inline constexpr const wchar_t* kUpdateTimeKey = L"UpdateTime";

// Locale the record switches the run-time library to before writing.
inline constexpr const char* kRecordLocale = "en_GB.UTF-8";
}  // namespace InstallNames
