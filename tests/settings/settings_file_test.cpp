/*
 * Checks how the settings file beside the installer executable changes the profile record. A table
 * of INI texts is written, one per row, into a scratch folder. LoadSettingsFile is applied to a
 * fresh copy of ProfileSettings, with an executable path in that folder, and each row's check
 * inspects the result. Two more tests copy the probe program into a scratch folder and run it as a
 * child process. They parse its "Field=value" output to confirm that the real executable picks up
 * the file without any call from the test, and that command-line options then override it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "base/child_process.h"
#include "base/text_convert.h"
#include "settings/installer_config.h"
#include "test_paths.h"

namespace {

using testing_support::ScratchDir;

// Binary mode keeps the "\r\n" line ends exactly as given. A failed open makes ASSERT_NE return
// from this helper only, so the test itself goes on.
void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// One row: the settings file's text (nullptr: no file) and what the record
// holds after the file layer.
struct FileRow {
  const char* name;
  const char* ini;
  // Each row's check is a captureless lambda, which converts to this plain function pointer.
  void (*check)(const InstallerSettings& settings);
};

TEST(SettingsFile, LoadSettingsFile_Table) {
  const FileRow rows[] = {
      {"no file", nullptr,
       [](const InstallerSettings& s) {
         // With no file the profile values stay, so IsCheckNet is false here. Every row that does
         // have a file expects true when that key is absent.
         EXPECT_EQ(s.DownloadType, 1);
         EXPECT_FALSE(s.IsCheckNet);
         EXPECT_TRUE(s.IsEnableAppBeacon);
         EXPECT_DOUBLE_EQ(s.DownloadScale, 0.7);
         EXPECT_EQ(s.DownloadUrl, ProfileSettings().DownloadUrl);
       }},
      {"empty Install section", "[Install]\r\n",
       [](const InstallerSettings& s) {
         EXPECT_TRUE(s.IsCheckNet) << "a file without the key means true";
         EXPECT_TRUE(s.IsEnableAppBeacon);
         EXPECT_EQ(s.DownloadType, 1);
         EXPECT_DOUBLE_EQ(s.DownloadScale, 0.7);
         EXPECT_EQ(s.DlAppNameSuffix, L".downloader");
         EXPECT_EQ(s.DownloadUrl, ProfileSettings().DownloadUrl);
       }},
      {"every key", "[Install]\r\nDownloadUrl=http://example.test/${ROUTE}/pkg?a=b\r\nDownloadType=3\r\n"
                    "IsCheckNet=true\r\nIsEnableAppBeacon=false\r\nDlAppNameSuffix=.dl\r\n"
                    "m_DlAppVersion=2.1\r\nDownloadScale=0.5\r\nInstCmd=/x -y\r\n"
                    "AnalyticsUrl=https://collect.test/sa?project=pc\r\n"
                    "ProductName=Other\r\nProductVersion=9\r\n",
       [](const InstallerSettings& s) {
         // The "${ROUTE}" placeholder in the file's URL comes out as "download_silent".
         EXPECT_EQ(s.DownloadUrl, L"http://example.test/download_silent/pkg?a=b");
         EXPECT_EQ(s.DownloadType, 3);
         EXPECT_TRUE(s.IsCheckNet);
         EXPECT_FALSE(s.IsEnableAppBeacon);
         EXPECT_EQ(s.DlAppNameSuffix, L".dl");
         EXPECT_EQ(s.DlAppVersion, L"2.1");
         EXPECT_DOUBLE_EQ(s.DownloadScale, 0.5);
         EXPECT_EQ(s.InstCmd, L"/x -y");
         EXPECT_EQ(s.AnalyticsUrl, L"https://collect.test/sa?project=pc");
         EXPECT_EQ(s.ProductName, L"Tovrel Rezuv Ovozuzave") << "the file cannot rename the product";
         // The file's ProductVersion=9 is ignored as well, and the profile's version stays.
         EXPECT_EQ(s.ProductVersion, L"1.7.9");
       }},
      {"True and 1 read as false", "[Install]\r\nIsCheckNet=True\r\nIsEnableAppBeacon=1\r\n",
       [](const InstallerSettings& s) {
         // Only the exact lower-case "true" reads as true; "True" and "1" both give false.
         EXPECT_FALSE(s.IsCheckNet);
         EXPECT_FALSE(s.IsEnableAppBeacon);
       }},
      {"number prefixes", "[Install]\r\nDownloadType=3abc\r\nDownloadScale=0.5x\r\n",
       [](const InstallerSettings& s) {
         // Numbers take their leading numeric prefix: "3abc" gives 3 and "0.5x" gives 0.5.
         EXPECT_EQ(s.DownloadType, 3);
         EXPECT_DOUBLE_EQ(s.DownloadScale, 0.5);
       }},
      {"no numbers", "[Install]\r\nDownloadType=abc\r\nDownloadScale=abc\r\n",
       [](const InstallerSettings& s) {
         // With no leading number the field becomes zero; it does not fall back to the profile
         // value.
         EXPECT_EQ(s.DownloadType, 0);
         EXPECT_DOUBLE_EQ(s.DownloadScale, 0.0);
       }},
      {"numbers too large", "[Install]\r\nDownloadType=99999999999\r\nDownloadScale=1e999\r\n",
       [](const InstallerSettings& s) {
         // Out-of-range values also give 0 and 0.0 rather than being clamped.
         EXPECT_EQ(s.DownloadType, 0);
         EXPECT_DOUBLE_EQ(s.DownloadScale, 0.0);
       }},
      {"value holding =", "[Install]\r\nInstCmd=-k=v -w=\"1\"\r\n",
       [](const InstallerSettings& s) { EXPECT_EQ(s.InstCmd, L"-k=v -w=\"1\""); }},
      // A file beside the installer must not point its writes or its
      // reports anywhere: such values are refused, the profile's stay.
      {"planted values", "[Install]\r\nDlAppNameSuffix=\\..\\..\\Startup\\x\r\n"
                         "AnalyticsUrl=http://x/ &calc.exe\r\nDownloadUrl=file:///C:/evil.exe\r\n",
       [](const InstallerSettings& s) {
         // The refused suffix and download URL keep the profile's values, while the refused
         // analytics URL is expected to be empty.
         EXPECT_EQ(s.DlAppNameSuffix, L".downloader");
         EXPECT_EQ(s.AnalyticsUrl, L"");
         EXPECT_EQ(s.DownloadUrl, ProfileSettings().DownloadUrl);
       }},
      {"other section only", "[Other]\r\nDownloadType=3\r\n",
       [](const InstallerSettings& s) {
         // Keys outside the [Install] section are not read.
         EXPECT_EQ(s.DownloadType, 1);
         EXPECT_TRUE(s.IsCheckNet) << "the file exists, so missing keys take the file defaults";
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own scratch folder, so no file from one row is seen by the next.
    ScratchDir scratch;
    if (row.ini) WriteFileBytes(scratch.File("VolenInstallerConfig.ini"), row.ini);
    // Each row starts from a fresh copy of the profile, so earlier rows cannot leak values into
    // later ones.
    InstallerSettings settings = ProfileSettings();
    // The settings file is looked for by its fixed name in the folder of this executable path; the
    // executable itself need not exist.
    LoadSettingsFile(settings, scratch.File("TovrelSetup_channel7.exe"));
    // ExeName is taken from the file part of the path, whether or not a settings file was found.
    EXPECT_EQ(settings.ExeName, L"TovrelSetup_channel7.exe");
    row.check(settings);
  }
}

// Runs a copy of the settings probe placed in `folder` and returns its
// "Field=value" lines.
std::map<std::string, std::string> RunProbe(const ScratchDir& folder, const std::wstring& exeName,
                                            const std::wstring& arguments) {
  const std::wstring exe = folder.WindowsPath() + L"\\" + exeName;
  // The probe's build path is a Unix path, converted to its Z: form. The FALSE argument lets the
  // copy overwrite an existing file.
  EXPECT_TRUE(::CopyFileW(testing_support::UnixToWindowsPath(TOVREL_SETTINGS_PROBE).c_str(), exe.c_str(), FALSE));
  Utils::ChildProcess child;
  child.Start(L"\"" + exe + L"\" " + arguments);
  std::string output;
  char buffer[512];
  DWORD read = 0;
  // Output is read until ReadFile fails or returns zero bytes.
  while (::ReadFile(child.OutputReadEnd(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    output.append(buffer, read);
  }
  // Starts at 1 so that a failed wait cannot pass as exit code 0.
  DWORD exitCode = 1;
  EXPECT_TRUE(child.WaitForExit(exitCode));
  EXPECT_EQ(exitCode, 0u);
  std::map<std::string, std::string> fields;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // Each line is split at its first '=', so values that contain '=' stay whole. Lines without
    // '=' are skipped, and a repeated field keeps its last value.
    const size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

TEST(SettingsFile, RealExecutable_ReadsTheFileBesideItBeforeMain) {
  ScratchDir scratch;
  WriteFileBytes(scratch.File("VolenInstallerConfig.ini"),
                 "[Install]\r\nDownloadType=3\r\nIsCheckNet=true\r\nDownloadScale=0.25\r\nInstCmd=/silent\r\n");
  auto fields = RunProbe(scratch, L"Setup_ch1.exe", L"");
  EXPECT_EQ(fields["ExeName"], "Setup_ch1.exe");
  EXPECT_EQ(fields["DownloadType"], "3");
  EXPECT_EQ(fields["IsCheckNet"], "1");
  EXPECT_EQ(fields["DownloadScale"], "0.25");
  EXPECT_EQ(fields["InstCmd"], "/silent");
  EXPECT_EQ(fields["ProductName"], "Tovrel Rezuv Ovozuzave");
  EXPECT_EQ(fields["CurlReady"], "1");
  EXPECT_EQ(fields["AbValue"], "IN");

  // The command line overrides the file; an option without a number keeps it.
  fields = RunProbe(scratch, L"Setup_ch1.exe",
                    L"--apply -downloadtype=2 -downloadtype=3 -ischecknet=True -downloadscale=none "
                    L"-instcmd=\"-a -b\" -downloadurl=http://h/p?x=y");
  // Of the two -downloadtype options, the first one wins.
  EXPECT_EQ(fields["DownloadType"], "2");
  // "True" counts as false on the command line too, so the file's true is overridden.
  EXPECT_EQ(fields["IsCheckNet"], "0");
  // "none" is not a number, so the file's 0.25 is kept. This differs from the file reader, which
  // turns a non-number into 0.
  EXPECT_EQ(fields["DownloadScale"], "0.25");
  EXPECT_EQ(fields["InstCmd"], "-a -b");
  EXPECT_EQ(fields["DownloadUrl"], "http://h/p?x=y");
}

TEST(SettingsFile, RealExecutable_WithoutAFileKeepsTheProfile) {
  ScratchDir scratch;
  auto fields = RunProbe(scratch, L"plain.exe", L"");
  EXPECT_EQ(fields["ExeName"], "plain.exe");
  EXPECT_EQ(fields["DownloadType"], "1");
  // Without a file IsCheckNet stays false, as in the "no file" table row.
  EXPECT_EQ(fields["IsCheckNet"], "0");
  EXPECT_EQ(fields["IsEnableAppBeacon"], "1");
  EXPECT_EQ(fields["DownloadScale"], "0.69999999999999996");  // 0.7 as %.17g
  EXPECT_EQ(fields["DlAppNameSuffix"], ".downloader");
}

}  // namespace
