#include "base/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Utils::IniText;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Read as GetPrivateProfileString reads: names without regard to case,
// blanks around names and values dropped, one pair of enclosing quotes
// removed, the first of two equal keys taken.
TEST(IniText, ValuesReadAsTheProfileFunctionsReadThem) {
  const IniText text(
      L"; a comment\r\n[Base]\r\nDistinctId = abc \r\nURL=\"http://h/sa?x=1\"\r\nq='one'\r\nEmpty=\r\n"
      L"dup=first\r\ndup=second\r\n[ Other ]\nDistinctId=other\n");
  struct Row {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  };
  const Row rows[] = {
      {L"Base", L"DistinctId", L"abc"},   {L"base", L"distinctid", L"abc"}, {L"Base", L"URL", L"http://h/sa?x=1"},
      {L"Base", L"q", L"one"},            {L"Base", L"Empty", L""},          {L"Base", L"dup", L"first"},
      {L"Other", L"DistinctId", L"other"}, {L"Base", L"Missing", L"<none>"}, {L"Nowhere", L"DistinctId", L"<none>"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(text.Get(row.section, row.key, L"<none>"), row.value) << Narrow(row.section) << "/" << Narrow(row.key);
  }
  EXPECT_TRUE(text.Has(L"Base", L"Empty"));
  EXPECT_FALSE(text.Has(L"Base", L"Missing"));
}

// Writing keeps every other line where it was: a key is rewritten in place,
// a new key goes after its section's last line (before blank lines), a new
// section at the end.
TEST(IniText, SettingKeepsTheRestOfTheFile) {
  IniText text(L"[Install]\r\nAPPStore=old.exe\r\n\r\n[Uninstall]\nIsOverride=false\n");
  text.Set(L"Install", L"APPStore", L"new.exe");
  text.Set(L"Install", L"DeviceID", L"1234");
  text.Set(L"Init", L"UpdateTime", L"2026-12-14 03:00:00");
  EXPECT_EQ(Narrow(text.Text()),
            "[Install]\r\nAPPStore=new.exe\r\nDeviceID=1234\r\n\r\n[Uninstall]\r\nIsOverride=false\r\n"
            "[Init]\r\nUpdateTime=2026-12-14 03:00:00\r\n");
  EXPECT_EQ(Narrow(IniText().Text()), "");
  IniText fresh;
  fresh.Set(L"Base", L"URL", L"x");
  EXPECT_EQ(Narrow(fresh.Text()), "[Base]\r\nURL=x\r\n");
}

// A file the profile functions keep in UTF-16 stays UTF-16; any other is
// text in the ANSI code page.
TEST(IniText, BytesKeepTheirEncoding) {
  bool utf16 = true;
  EXPECT_EQ(Utils::DecodeIniBytes("[A]\r\nk=v\r\n", utf16), L"[A]\r\nk=v\r\n");
  EXPECT_FALSE(utf16);
  const std::string wide = Utils::EncodeIniText(L"[A]\r\nk=\u62d3\r\n", true);
  EXPECT_EQ(wide.substr(0, 4), std::string("\xFF\xFE[\0", 4));
  EXPECT_EQ(Utils::DecodeIniBytes(wide, utf16), L"[A]\r\nk=\u62d3\r\n");
  EXPECT_TRUE(utf16);
  EXPECT_EQ(Utils::EncodeIniText(L"[A]\r\nk=v\r\n", false), "[A]\r\nk=v\r\n");
}

}  // namespace
