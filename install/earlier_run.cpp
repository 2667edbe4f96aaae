/*
 * Keeps an INI note in a folder that names a started process by its id, creation time and image
 * path, so that a later run can tell whether that process still lives. NoteStarted writes the note
 * and NoteEnded removes it. StillRunning reads it back and returns an open handle only when all
 * three values still match a live process. Otherwise it clears the note.
 */
#include "install/earlier_run.h"

#include <cwchar>

#include "base/confined_files.h"
#include "base/debug_log.h"
#include "base/ini_text.h"

namespace EarlierRun {

namespace {

constexpr wchar_t kSection[] = L"Running";

// Returns the creation time as one 64-bit FILETIME count, or 0 when GetProcessTimes fails.
unsigned long long StartTime(HANDLE process) {
  FILETIME created = {};
  FILETIME exited = {};
  FILETIME kernel = {};
  FILETIME user = {};
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::wstring ImageOf(HANDLE process) {
  // 32768 characters covers the longest extended-length path. On return, length holds the
  // characters written without the terminator, hence the resize.
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (!::QueryFullProcessImageNameW(process, 0, &path[0], &length)) return {};
  path.resize(length);
  return path;
}

}  // namespace

void NoteStarted(const std::wstring& folder, HANDLE process, const std::wstring& image) {
  Utils::IniText note;
  note.Set(kSection, L"Process", std::to_wstring(::GetProcessId(process)));
  note.Set(kSection, L"Started", std::to_wstring(StartTime(process)));
  // As the system names it, so that a later run compares like with like.
  const std::wstring named = ImageOf(process);
  // Falls back to the caller's image when the system's name cannot be read.
  note.Set(kSection, L"Image", named.empty() ? image : named);
  std::wstring why;
  if (!Utils::ReplaceConfinedFile(folder + L"\\" + kNoteName, Utils::EncodeIniText(note.Text(), true), false, why)) {
    LOG_LINE(L"EarlierRun::NoteStarted", L"not noted (%s)\r\n", why.c_str());
  }
}

void NoteEnded(const std::wstring& folder) {
  std::wstring why;
  const Utils::ConfinedFolder confined = Utils::ConfinedFolder::Open(folder, false, why);
  if (confined.IsOpen()) confined.Remove(kNoteName, why);
}

Utils::ScopedHandle StillRunning(const std::wstring& folder, std::wstring& image) {
  image.clear();
  std::string bytes;
  std::wstring why;
  bool found = false;
  // A missing or unreadable note means no earlier program is running.
  if (!Utils::ReadConfinedFile(folder + L"\\" + kNoteName, bytes, why, &found) || !found) return {};
  bool utf16 = false;
  const Utils::IniText note(Utils::DecodeIniBytes(bytes, utf16));
  // A missing or non-numeric value reads as 0, and an id of 0 opens nothing.
  const unsigned long processId = std::wcstoul(note.Get(kSection, L"Process").c_str(), nullptr, 10);
  const unsigned long long started = std::wcstoull(note.Get(kSection, L"Started").c_str(), nullptr, 10);
  const std::wstring noted = note.Get(kSection, L"Image");
  // WaitForSingleObject with no wait returns WAIT_TIMEOUT only while the process still runs.
  Utils::ScopedHandle process(
      processId == 0 ? nullptr
                     : ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  // The id alone may have been given to another process since: the start
  // time and the image tell.
  if (process && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT && StartTime(process.Get()) == started &&
      !noted.empty() && ::_wcsicmp(ImageOf(process.Get()).c_str(), noted.c_str()) == 0) {
    image = noted;
    return process;
  }
  // A dead, unopenable or mismatched process clears the note, so a later run does not check it
  // again.
  NoteEnded(folder);
  return {};
}

}  // namespace EarlierRun
