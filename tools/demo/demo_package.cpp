// The demo package: behaves like the product's real full installer for the
// demo and the whole-run tests. Run with "/S" it installs the demo product
// into the folder of its last "/D=" argument (the installer's command line),
// telling its progress and results on standard output in the installer's
// line protocol; run with "_?=<folder>" last (as "uninst.ep" copied away by
// the installer) it removes what it installed. Never shipped.
//
// Environment, for tests and the demo:
//   TOVREL_DEMO_SECONDS   how long the installation takes (default 4, 0-60)
//   TOVREL_DEMO_STARTUP   the start-up style it reports (default UserStartup)
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/product_identity.h"

namespace {

using Product::kProductExe;
constexpr wchar_t kUninstallEntry[] = L"uninst.ep";
constexpr int kProductResource = 1;

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

// One protocol line per write, so the installer never sees half a line
// unless the pipe splits it.
void Say(const std::string& line) {
  const std::string bytes = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Environment(const wchar_t* name, const wchar_t* fallback) {
  wchar_t value[256] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, static_cast<DWORD>(sizeof(value) / sizeof(value[0])));
  return length > 0 && length < sizeof(value) / sizeof(value[0]) ? std::wstring(value, length) : fallback;
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(sizeof(path) / sizeof(path[0])));
  return std::wstring(path, length);
}

// The text after the last occurrence of marker, to the end of the line: the
// installer puts the folder last and unquoted, spaces included.
std::wstring After(const std::wstring& commandLine, const wchar_t* marker) {
  const size_t at = commandLine.rfind(marker);
  if (at == std::wstring::npos) return std::wstring();
  std::wstring folder = commandLine.substr(at + std::wcslen(marker));
  while (!folder.empty() && (folder.back() == L' ' || folder.back() == L'\\')) folder.pop_back();
  return folder;
}

// Creates the folder and every missing parent.
void CreateFolders(const std::wstring& folder) {
  for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
    CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(folder.c_str(), nullptr);
}

bool WriteProduct(const std::wstring& path) {
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kProductResource), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = resource ? LoadResource(nullptr, resource) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = resource ? SizeofResource(nullptr, resource) : 0;
  if (!bytes || size == 0) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok;
}

int Install(const std::wstring& folder) {
  Say("Encode=UTF8");
  if (folder.empty()) {
    Say("Error=安装目录为空");
    return 2;
  }
  const int seconds = std::min(60, std::max(0, _wtoi(Environment(L"TOVREL_DEMO_SECONDS", L"4").c_str())));
  const int steps = 20;
  CreateFolders(folder);
  const std::wstring product = folder + L"\\" + kProductExe;
  const std::wstring entry = folder + L"\\" + kUninstallEntry;
  for (int step = 1; step <= steps; ++step) {
    Sleep(static_cast<DWORD>(seconds * 1000 / steps));
    if (step == steps / 2) {
      if (!WriteProduct(product) || !CopyFileW(OwnPath().c_str(), entry.c_str(), FALSE)) {
        Say("Error=无法写入安装目录 " + Utf8(folder));
        return 3;
      }
    }
    Say("Progress=" + std::to_string(static_cast<double>(step) / steps));
  }
  Say("InstPath=" + Utf8(folder));
  Say("ExePath=" + Utf8(product));
  Say("UninstEp=" + Utf8(entry));
  Say("StartupStyle=" + Utf8(Environment(L"TOVREL_DEMO_STARTUP", L"UserStartup")));
  // At most 5 characters: no web page is opened with the product.
  Say("StartUrl=none");
  Say("State=Success");
  return 0;
}

int Uninstall(const std::wstring& folder) {
  Say("Encode=UTF8");
  Say("Progress=0.2");
  const std::wstring product = folder + L"\\" + kProductExe;
  if (GetFileAttributesW(product.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(product.c_str())) {
    Say("State=Fail");
    return 4;
  }
  Sleep(500);
  Say("Progress=0.6");
  DeleteFileW((folder + L"\\" + kUninstallEntry).c_str());
  Sleep(500);
  Say("Progress=1");
  Say("State=Success");
  return 0;
}

}  // namespace

int main() {
  const std::wstring commandLine = GetCommandLineW();
  const std::wstring uninstallFolder = After(commandLine, L" _?=");
  if (!uninstallFolder.empty()) return Uninstall(uninstallFolder);
  if (commandLine.find(L" /S") != std::wstring::npos) return Install(After(commandLine, L" /D="));
  Say("Error=demo package: run with /S /D=<folder> or _?=<folder>");
  return 1;
}
