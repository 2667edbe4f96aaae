#include "base/confined_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "test_paths.h"

namespace {

using testing_support::MakeUnixHardLink;
using testing_support::MakeUnixLink;
using testing_support::ScratchDir;
using Utils::ConfinedFolder;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string ReadPlain(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(4096, '\0');
  DWORD got = 0;
  ::ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr);
  ::CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

void WritePlain(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(ConfinedFiles, FoldersAreMadeAndFilesReplacedAppendedReadAndRemoved) {
  ScratchDir scratch;
  std::wstring why;
  const ConfinedFolder folder = ConfinedFolder::Open(scratch.File("a/b/c"), true, why);
  ASSERT_TRUE(folder.IsOpen()) << Narrow(why);
  EXPECT_TRUE(Exists(scratch.File("a/b/c")));

  ASSERT_TRUE(folder.ReplaceWhole(L"state.ini", "[Base]\r\nA=1\r\n", why)) << Narrow(why);
  ASSERT_TRUE(folder.ReplaceWhole(L"state.ini", "[Base]\r\nA=2\r\n", why)) << Narrow(why);
  EXPECT_EQ(ReadPlain(scratch.File("a/b/c/state.ini")), "[Base]\r\nA=2\r\n");
  ASSERT_TRUE(folder.Append(L"lines.txt", "one\n", why)) << Narrow(why);
  ASSERT_TRUE(folder.Append(L"lines.txt", "two\n", why)) << Narrow(why);
  std::string bytes;
  bool found = false;
  ASSERT_TRUE(folder.ReadAll(L"lines.txt", bytes, why, &found)) << Narrow(why);
  EXPECT_TRUE(found);
  EXPECT_EQ(bytes, "one\ntwo\n");

  // Nothing there is no refusal: a missing file, or a missing folder on the
  // way, reads as empty.
  EXPECT_TRUE(folder.ReadAll(L"none.txt", bytes, why, &found));
  EXPECT_FALSE(found);
  EXPECT_TRUE(Utils::ReadConfinedFile(scratch.File("x/y/none.txt"), bytes, why, &found)) << Narrow(why);
  EXPECT_FALSE(found);

  ASSERT_TRUE(folder.Remove(L"lines.txt", why)) << Narrow(why);
  EXPECT_FALSE(Exists(scratch.File("a/b/c/lines.txt")));
  EXPECT_TRUE(folder.Remove(L"lines.txt", why));
  // No temporary file of a replacement stays behind.
  WIN32_FIND_DATAW entry = {};
  HANDLE search = ::FindFirstFileW(scratch.File("a/b/c/*.new").c_str(), &entry);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
}

// A user-level program plants links where the elevated writes go: a linked
// folder anywhere on the way, a linked file, a second name of another file,
// a link to a file that does not exist yet. Nothing is written, truncated or
// created through any of them, and the reason names what was found.
TEST(ConfinedFiles, NothingIsWrittenThroughALink) {
  ScratchDir scratch;
  const std::string root = scratch.UnixPath();
  // What the links point at: a folder and a file the writes must not reach.
  ::CreateDirectoryW(scratch.File("protected").c_str(), nullptr);
  WritePlain(scratch.File("protected/victim.txt"), "original");
  WritePlain(scratch.File("protected/linked-victim.txt"), "original");
  ::CreateDirectoryW(scratch.File("user").c_str(), nullptr);
  ASSERT_TRUE(MakeUnixLink(root + "/protected", root + "/user/linked-folder"));
  ::CreateDirectoryW(scratch.File("user/plain").c_str(), nullptr);
  ASSERT_TRUE(MakeUnixLink(root + "/protected/linked-victim.txt", root + "/user/plain/linked.txt"));
  ASSERT_TRUE(MakeUnixHardLink(root + "/protected/victim.txt", root + "/user/plain/second-name.txt"));
  // A link to a file not there yet: made while it is (Wine shows no
  // dangling link, so only then can the test see the link arrive).
  WritePlain(scratch.File("protected/planted.txt"), "");
  ASSERT_TRUE(MakeUnixLink(root + "/protected/planted.txt", root + "/user/plain/dangling.txt"));
  ASSERT_TRUE(::DeleteFileW(scratch.File("protected/planted.txt").c_str()));

  std::wstring why;
  // A linked folder on the way, with and without creating below it.
  for (const char* path : {"user/linked-folder", "user/linked-folder/deeper/still"}) {
    const ConfinedFolder refused = ConfinedFolder::Open(scratch.File(path), true, why);
    EXPECT_FALSE(refused.IsOpen()) << path;
    EXPECT_NE(why.find(L"linked-folder"), std::wstring::npos) << path << ": " << Narrow(why);
  }
  EXPECT_FALSE(Exists(scratch.File("protected/deeper")));
  EXPECT_FALSE(Utils::AppendToConfinedFile(scratch.File("user/linked-folder/victim.txt"), "x", false, why));
  EXPECT_FALSE(Utils::ReplaceConfinedFile(scratch.File("user/linked-folder/new.txt"), "x", true, why));
  EXPECT_FALSE(Exists(scratch.File("protected/new.txt")));

  const ConfinedFolder plain = ConfinedFolder::Open(scratch.File("user/plain"), false, why);
  ASSERT_TRUE(plain.IsOpen()) << Narrow(why);
  struct Case {
    const wchar_t* name;
    const wchar_t* reason;
  };
  const Case cases[] = {
      {L"linked.txt", L"resolves to"},
      {L"second-name.txt", L"another name"},
      {L"dangling.txt", L"dangling.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(plain.Append(c.name, "appended", why)) << Narrow(c.name);
    EXPECT_NE(why.find(c.reason), std::wstring::npos) << Narrow(c.name) << ": " << Narrow(why);
    EXPECT_FALSE(plain.CreateIfMissing(c.name, why)) << Narrow(c.name);
    std::string bytes;
    EXPECT_FALSE(plain.ReadAll(c.name, bytes, why)) << Narrow(c.name);
    EXPECT_EQ(bytes, "") << Narrow(c.name);
  }
  EXPECT_EQ(ReadPlain(scratch.File("protected/victim.txt")), "original");
  EXPECT_EQ(ReadPlain(scratch.File("protected/linked-victim.txt")), "original");
  EXPECT_FALSE(Exists(scratch.File("protected/planted.txt")));

  // A whole-file replacement puts a file of its own in the link's place; the
  // file the link named keeps its content.
  ASSERT_TRUE(plain.ReplaceWhole(L"linked.txt", "replaced", why)) << Narrow(why);
  ASSERT_TRUE(plain.ReplaceWhole(L"second-name.txt", "replaced", why)) << Narrow(why);
  EXPECT_EQ(ReadPlain(scratch.File("protected/victim.txt")), "original");
  EXPECT_EQ(ReadPlain(scratch.File("protected/linked-victim.txt")), "original");
  EXPECT_EQ(ReadPlain(scratch.File("user/plain/linked.txt")), "replaced");
  EXPECT_EQ(::GetFileAttributesW(scratch.File("user/plain/linked.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

TEST(ConfinedFiles, PathsThatNameNoPlainFolderAreRefused) {
  const wchar_t* paths[] = {L"\\\\.\\PhysicalDrive0", L"C:\\Windows\\file.txt:stream", L"C:\\a*b"};
  for (const wchar_t* path : paths) {
    std::wstring why;
    EXPECT_FALSE(ConfinedFolder::Open(path, false, why).IsOpen()) << Narrow(path);
    EXPECT_FALSE(why.empty()) << Narrow(path);
  }
}

}  // namespace
