#include "install/install_progress.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "utils/path_probes.h"

namespace InstallProgress {

namespace {

constexpr double kPackageStep = 0.15;
constexpr double kPackageCeiling = 0.95;
constexpr size_t kMaxPathChars = 260;

constexpr wchar_t kShortFormat[] = L"正在安装中:%d%%，请稍候...";
constexpr wchar_t kPatientFormat[] = L"正在安装中:%d%%，请耐心等待...";

std::wstring Truncated(std::wstring text, size_t bufferSize) {
  if (text.size() >= bufferSize) text.resize(bufferSize - 1);
  return text;
}

std::wstring FormatInt(const std::wstring& format, int value) {
  wchar_t buffer[kProgressTextSize] = {};
  const int written = std::swprintf(buffer, kProgressTextSize, format.c_str(), value);
  // A longer text is cut rather than lost.
  if (written < 0) buffer[kProgressTextSize - 1] = L'\0';
  return buffer;
}

std::wstring Fixed2(double value) {
  wchar_t buffer[64] = {};
  std::swprintf(buffer, 64, L"%.2f", value);
  return buffer;
}

// Binary fractions land a hair below whole percents: (0.3 * 0.3 + 0.7) * 100
// is 78.999... in double arithmetic, and the 32-bit build, which keeps
// intermediates in the x87's wider format, also gets 34.999... for
// 0.5 * 0.7 * 100. A slack far below one percent shows the whole number in
// both builds.
constexpr double kRoundingSlack = 1e-9;

// The integer part of a percent, kept on the bar: a value that is not a
// number, or one past either end (a report or a scale out of range), must not
// reach an int conversion.
int WholePercent(double percent) {
  if (!(percent >= 0.0)) return 0;
  if (percent >= 100.0) return 100;
  return static_cast<int>(percent + kRoundingSlack);
}

}  // namespace

int DownloadPercent(double fraction, double scale) { return WholePercent(fraction * scale * 100.0); }

int PackageProgress::Advance(double reported, double scale) {
  m_Fraction = std::min(m_Fraction + kPackageStep, kPackageCeiling);
  if (reported > m_Fraction) m_Fraction = std::min(reported, 1.0);
  return WholePercent(((1.0 - scale) * m_Fraction + scale) * 100.0);
}

bool IsSingleIntFormat(const std::wstring& format) {
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') continue;
    ++i;
    if (i < format.size() && format[i] == L'%') continue;
    while (i < format.size() && std::wcschr(L"-+ #0", format[i])) ++i;
    while (i < format.size() && std::iswdigit(format[i])) ++i;
    if (i < format.size() && format[i] == L'.') {
      ++i;
      while (i < format.size() && std::iswdigit(format[i])) ++i;
    }
    if (i >= format.size() || (format[i] != L'd' && format[i] != L'i')) return false;
    ++conversions;
  }
  return conversions == 1;
}

std::wstring ProgressText(const std::wstring& userFormat, int percent, bool longDownload) {
  if (!userFormat.empty() && IsSingleIntFormat(userFormat)) return FormatInt(userFormat, percent);
  return FormatInt(longDownload ? kPatientFormat : kShortFormat, percent);
}

unsigned ElapsedSeconds(std::uint32_t start, std::uint32_t now) { return (now - start) / 1000u; }

std::wstring DownloadFailureReason(long code, const std::wstring& message, double freeGiB, bool writable,
                                   std::uint32_t networkResult, const std::wstring& proxy) {
  std::wstring reason = L"1.code=" + std::to_wstring(code) + L"；2.msg=" + message + L"；3.缓存磁盘容量=" +
                        Fixed2(freeGiB) + L"G；4.缓存读写权限=" + (writable ? L"可读" : L"无权限") +
                        L"；5.服务器连接状态code=" + std::to_wstring(static_cast<int>(networkResult));
  if (!proxy.empty()) reason += L"；6.代理=" + proxy;
  return Truncated(std::move(reason), kReasonSize);
}

std::wstring FailureReason(long code, const std::wstring& message) {
  return Truncated(L":1.code=" + std::to_wstring(code) + L"；2.msg=" + message, kReasonSize);
}

std::optional<std::wstring> UsableInstallFolder(const std::wstring& folder) {
  std::wstring result = folder;
  while (!result.empty() && (result.back() == L'\\' || result.back() == L'/')) result.pop_back();
  if (result.empty() || result.size() > kMaxPathChars) return std::nullopt;
  // A relative folder ("Apps", "D:Apps", "\\Apps") would be created wherever
  // the current folder happens to be, and recorded so.
  if (!Utils::IsAbsoluteFolder(result)) return std::nullopt;
  return result;
}

std::wstring ComposeChosenFolder(const std::wstring& text, const std::wstring& productFolder) {
  std::wstring folder = text;
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder + productFolder;
}

}  // namespace InstallProgress
