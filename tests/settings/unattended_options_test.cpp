#include <gtest/gtest.h>

#include <string>

#include "base/text_convert.h"
#include "settings/installer_command_line.h"

namespace {

std::string Narrow(const std::wstring& text) { return Utils::WideToMultiByte(text, 65001); }

TEST(UnattendedOptions, CommandLines) {
  struct Row {
    const wchar_t* commandLine;
    bool silent;
    bool launch;
    const wchar_t* folder;
    const wchar_t* log;
    bool bad;
  };
  const Row rows[] = {
      {L"setup.exe", false, false, L"", L"", false},
      {L"\"C:\\dl dir\\setup.exe\" /S", true, false, L"", L"", false},
      {L"setup.exe -silent -launch", true, true, L"", L"", false},
      // "/D=" is taken whole to the end of the line, spaces and all.
      {L"setup.exe /S /D=C:\\Program Files\\Tovrel App", true, false, L"C:\\Program Files\\Tovrel App", L"", false},
      {L"setup.exe /S /D=D:\\x -launch", true, false, L"D:\\x -launch", L"", false},
      {L"setup.exe /S /D=\\\\server\\share\\app  ", true, false, L"\\\\server\\share\\app", L"", false},
      // Inside quotes or inside a word it is not the switch.
      {L"setup.exe \"-log=C:\\a /D=b.log\"", false, false, L"", L"C:\\a /D=b.log", false},
      {L"setup.exe -log=C:\\first.log -log=C:\\second.log", false, false, L"", L"C:\\first.log", false},
      {L"\"C:\\dl/D=x\\setup.exe\" /S", true, false, L"", L"", false},
      // Split as the system splits: "\\\"" is a quote inside the argument, so
      // the quoted text goes on and holds no switch; "\\\\\"" ends it.
      {L"setup.exe \"-log=C:\\a\\\" /D=C:\\evil\" /S", true, false, L"", L"C:\\a\" /D=C:\\evil", false},
      {L"setup.exe \"-log=C:\\a\\\\\" /S /D=C:\\Apps", true, false, L"C:\\Apps", L"C:\\a\\", false},
      // Other "-key=value" options are the settings' business.
      {L"setup.exe /S -downloadurl=http://h/p -ischecknet=false", true, false, L"", L"", false},
      // Refused: a folder that is not absolute, an unknown or lower-case switch.
      {L"setup.exe /S /D=", true, false, L"", L"", true},
      {L"setup.exe /S /D=Apps\\Tovrel", true, false, L"Apps\\Tovrel", L"", true},
      {L"setup.exe /S /D=C:relative", true, false, L"C:relative", L"", true},
      {L"setup.exe /SILENT", false, false, L"", L"", true},
      {L"setup.exe /s", false, false, L"", L"", true},
      {L"setup.exe /S /LOG=x.log", true, false, L"", L"", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.commandLine));
    const UnattendedOptions options = ParseInstallerCommandLine(row.commandLine).Unattended;
    EXPECT_EQ(options.Silent, row.silent);
    EXPECT_EQ(options.Launch, row.launch);
    EXPECT_EQ(Narrow(options.Folder), Narrow(row.folder));
    EXPECT_EQ(Narrow(options.LogPath), Narrow(row.log));
    EXPECT_EQ(!options.Error.empty(), row.bad) << Narrow(options.Error);
  }
}

}  // namespace
