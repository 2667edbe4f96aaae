// The installation record in the registry (under a key of the tests' own)
// and in "set.ini".
#include "install/installation_record.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include <shlobj.h>

#include "install/install_codes.h"
#include "log_capture.h"
#include "stream_capture.h"
#include "test_paths.h"
#include "utils/registry_access.h"

namespace {

using testing_support::ScratchDir;

constexpr wchar_t kTestKey[] = L"Software\\VolenSoft\\TovrelInstallRecordTests";

std::string Ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring IniValue(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t value[512] = {};
  GetPrivateProfileStringW(section, key, L"<absent>", value, 512, file.c_str());
  return value;
}

class InstallationRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }

  void Store(const wchar_t* value, const std::wstring& text) {
    ASSERT_TRUE(Utils::WriteRegistryStringAt(HKEY_CURRENT_USER, kTestKey, value, text));
  }
  std::wstring Stored(const wchar_t* value) {
    std::wstring text = L"<absent>";
    Utils::ReadRegistryStringAt(HKEY_CURRENT_USER, kTestKey, value, text);
    return text;
  }

  ScratchDir m_Folder;
};

TEST_F(InstallationRecordTest, InstallationRecord_ReadFillsInTheDefaultEntry) {
  std::wstring path = L"stale", entry = L"stale";
  ReadInstallationRecord(path, entry, kTestKey);
  EXPECT_EQ(path, L"");
  EXPECT_EQ(entry, L"") << "no record";

  Store(InstallNames::kInstallPathValue, L"D:\\App");
  ReadInstallationRecord(path, entry, kTestKey);
  EXPECT_EQ(path, L"D:\\App");
  EXPECT_EQ(entry, L"D:\\App\\uninst.ep");

  Store(InstallNames::kUninstallEntryValue, L"E:\\Other\\u.ep");
  ReadInstallationRecord(path, entry, kTestKey);
  EXPECT_EQ(entry, L"E:\\Other\\u.ep");

  // An entry without its folder is what a write cut short leaves (the
  // folder is written last): no record.
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kTestKey, InstallNames::kInstallPathValue);
  ReadInstallationRecord(path, entry, kTestKey);
  EXPECT_EQ(path, L"");
  EXPECT_EQ(entry, L"") << "a lone entry";
}

// Both values of a record come from one run: an entry whose file does not
// exist is not stored, and an earlier run's entry is removed rather than
// paired with this folder. The folder is removed first and written last, so
// that a process ended between two writes leaves no half record (see
// ReadFillsInTheDefaultEntry for how a lone entry reads), and it alone is
// removed when the old version is.
TEST_F(InstallationRecordTest, InstallationRecord_EntryIsStoredOnlyWhenItsFileExists) {
  const std::wstring folder = m_Folder.WindowsPath();
  Store(InstallNames::kUninstallEntryValue, L"old entry");
  WriteInstallationRecord(folder, L"", kTestKey);
  EXPECT_EQ(Stored(InstallNames::kInstallPathValue), folder);
  EXPECT_EQ(Stored(InstallNames::kUninstallEntryValue), L"<absent>") << "uninst.ep does not exist";

  std::ofstream(m_Folder.File("uninst.ep").c_str()) << "x";
  WriteInstallationRecord(folder, L"", kTestKey);
  EXPECT_EQ(Stored(InstallNames::kUninstallEntryValue), folder + L"\\uninst.ep");

  WriteInstallationRecord(folder, m_Folder.File("missing.ep"), kTestKey);
  EXPECT_EQ(Stored(InstallNames::kUninstallEntryValue), L"<absent>") << "the reported entry does not exist";
  std::ofstream(m_Folder.File("reported.ep").c_str()) << "x";
  WriteInstallationRecord(folder, m_Folder.File("reported.ep"), kTestKey);
  EXPECT_EQ(Stored(InstallNames::kUninstallEntryValue), m_Folder.File("reported.ep"));

  ForgetInstallation(kTestKey);
  EXPECT_EQ(Stored(InstallNames::kInstallPathValue), L"<absent>");
  std::wstring path, entry;
  ReadInstallationRecord(path, entry, kTestKey);
  EXPECT_EQ(path + entry, L"") << "a forgotten installation is no record";
}

TEST_F(InstallationRecordTest, InstallationRecord_RemovalIsSkippedOnlyForTheSameFolderWithIsOverrideFalse) {
  ScratchDir other;
  const std::wstring recorded = m_Folder.WindowsPath();
  auto setIsOverride = [](const ScratchDir& folder, const wchar_t* value) {
    WritePrivateProfileStringW(L"Uninstall", L"IsOverride", value, folder.File("set.ini").c_str());
  };
  EXPECT_FALSE(SkipsRemoval(recorded, recorded)) << "no set.ini: IsOverride defaults to true";
  setIsOverride(m_Folder, L"false");
  setIsOverride(other, L"false");
  EXPECT_TRUE(SkipsRemoval(recorded, recorded));
  EXPECT_FALSE(SkipsRemoval(other.WindowsPath(), recorded)) << "another folder is always cleaned";
  EXPECT_FALSE(SkipsRemoval(recorded, L"")) << "nothing recorded";
  setIsOverride(m_Folder, L"False");
  EXPECT_FALSE(SkipsRemoval(recorded, recorded)) << "IsOverride=False is not false";
  setIsOverride(m_Folder, L"true");
  EXPECT_FALSE(SkipsRemoval(recorded, recorded));
}

TEST_F(InstallationRecordTest, InstallationRecord_SetIniNamesTheInstallerAndTheTrackingFile) {
  ScratchDir appData;
  const std::wstring analyticsFolder = appData.WindowsPath() + L"\\VolenData\\TovrelRezuvOvozuzave";
  const std::wstring setIni = m_Folder.File("set.ini");
  // The package's own lines stay as they are.
  WritePrivateProfileStringW(L"Uninstall", L"IsOverride", L"false", setIni.c_str());
  WriteSetIni(m_Folder.WindowsPath(), analyticsFolder);
  const std::wstring firstDevice = IniValue(setIni, L"Install", L"DeviceID");
  WriteSetIni(m_Folder.WindowsPath(), analyticsFolder);

  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring selfPath = self;
  EXPECT_EQ(IniValue(setIni, L"Install", L"APPStore"), selfPath.substr(selfPath.find_last_of(L'\\') + 1));
  EXPECT_EQ(IniValue(setIni, L"Install", L"AppName"), L"Tovrel Rezuv Ovozuzave");
  const std::wstring device = IniValue(setIni, L"Install", L"DeviceID");
  EXPECT_EQ(device.size(), 32u);
  EXPECT_NE(device, firstDevice) << "a new identifier at every write";
  EXPECT_EQ(IniValue(setIni, L"Uninstall", L"IsOverride"), L"false");
  const std::wstring analyticsIni = analyticsFolder + L"\\VLBeaconAnalytics.ini";
  EXPECT_EQ(IniValue(setIni, L"Install", L"VLBeaconAnalyticsIni"), analyticsIni);
  EXPECT_TRUE(std::regex_match(Ascii(IniValue(analyticsIni, L"Init", L"UpdateTime")),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

// The tracking file's folder is the roaming application data as the shell
// knows it, inside the user's profile: the environment, which any program
// of the user may set for the elevated installer, does not move it.
TEST_F(InstallationRecordTest, InstallationRecord_TrackingFolderIsTheShellsNotTheEnvironments) {
  wchar_t saved[1024] = {};
  const bool hadAppData = GetEnvironmentVariableW(L"APPDATA", saved, 1024) > 0;
  const std::wstring before = AnalyticsSettingsFolder();
  SetEnvironmentVariableW(L"APPDATA", m_Folder.WindowsPath().c_str());
  const std::wstring after = AnalyticsSettingsFolder();
  SetEnvironmentVariableW(L"APPDATA", hadAppData ? saved : nullptr);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after.find(m_Folder.WindowsPath()), std::wstring::npos) << Ascii(after);
  wchar_t profile[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, profile, CSIDL_PROFILE, FALSE));
  EXPECT_EQ(_wcsnicmp(after.c_str(), profile, wcslen(profile)), 0) << Ascii(after);
}

// A user-level program links the installation folder's "set.ini" or the
// tracking folder somewhere the user may not write: nothing is written
// through the link, the link itself is left as it was, and the log says why.
TEST_F(InstallationRecordTest, InstallationRecord_NothingIsWrittenThroughALink) {
  ScratchDir protectedFolder;
  const std::wstring victim = protectedFolder.File("system.ini");
  std::ofstream(victim.c_str(), std::ios::binary) << "[Boot]\r\nshell=explorer.exe\r\n";
  ScratchDir appData;
  // The tracking folder is a link to the protected folder.
  ASSERT_TRUE(CreateDirectoryW(appData.File("VolenData").c_str(), nullptr));
  ASSERT_TRUE(testing_support::MakeUnixLink(protectedFolder.UnixPath(), appData.UnixPath() + "/VolenData/TovrelRezuvOvozuzave"));
  // The installation folder's "set.ini" is a second name of the protected file.
  ASSERT_TRUE(testing_support::MakeUnixHardLink(protectedFolder.UnixPath() + "/system.ini", m_Folder.UnixPath() + "/set.ini"));

  LogCapture log;
  WriteSetIni(m_Folder.WindowsPath(), appData.WindowsPath() + L"\\VolenData\\TovrelRezuvOvozuzave");
  EXPECT_EQ(testing_support::ReadAll(Ascii(victim)), "[Boot]\r\nshell=explorer.exe\r\n");
  EXPECT_FALSE(std::ifstream(protectedFolder.File("VLBeaconAnalytics.ini").c_str()).good());
  EXPECT_EQ(LogCapture::Count(L"resolves to"), 1u) << "the linked tracking folder";
  EXPECT_EQ(LogCapture::Count(L"another name (a hard link)"), 1u) << "the linked set.ini";
}

}  // namespace
