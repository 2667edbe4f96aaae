#pragma once
// The arithmetic and texts around one installation run, shared by the main
// window and the unattended run: the shared progress bar (download first, then the
// package), the progress text, the failure diagnoses sent to tracking and the
// check of a folder before it goes to the pipeline. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace InstallProgress {

// Percent shown for a download fraction when the download fills the first
// `scale` of the bar; always within 0 to 100.
int DownloadPercent(double fraction, double scale);

// The package's share of the bar. Every report advances the shown fraction by
// 0.15 up to 0.95 of the share (a package that reports more moves it further);
// it never goes back, also across retries.
class PackageProgress {
 public:
  // Takes one package report and returns the percent to show.
  int Advance(double reported, double scale);
  double Fraction() const { return m_Fraction; }

 private:
  double m_Fraction = 0.0;
};

// Seconds of download after which the text asks for patience.
inline constexpr unsigned kPatienceSeconds = 60;
inline constexpr size_t kProgressTextSize = 250;

// True when `format` holds exactly one conversion, an int one (%d or %i with
// optional flags, width and precision), besides any number of "%%".
bool IsSingleIntFormat(const std::wstring& format);

// The progress text: `userFormat` (the layout's own) when it is a single-int
// format, otherwise the built-in short form, or the patient form once the
// download has run longer than kPatienceSeconds.
std::wstring ProgressText(const std::wstring& userFormat, int percent, bool longDownload);

// Whole seconds from `start` to `now` of a wrapping millisecond tick count.
unsigned ElapsedSeconds(std::uint32_t start, std::uint32_t now);

// Diagnosis texts, cut to the 199 characters the tracking buffer holds.
inline constexpr size_t kReasonSize = 200;
// `proxy` names the proxy of the failed download's requests; empty (nothing
// configured) adds nothing to the text.
std::wstring DownloadFailureReason(long code, const std::wstring& message, double freeGiB, bool writable,
                                   std::uint32_t networkResult, const std::wstring& proxy = std::wstring());
std::wstring FailureReason(long code, const std::wstring& message);

// The folder handed to the pipeline: without trailing backslashes, and null
// when nothing is left of it but a drive ("D:\"), it is empty, not absolute
// (relative to the current folder or drive), or longer than a Windows path
// may be. The package gets it as -instdir="...", where a
// trailing backslash would escape the closing quote.
std::optional<std::wstring> UsableInstallFolder(const std::wstring& folder);

// The folder for an edited path: "/" becomes "\" and the product's own
// subfolder is appended (with one separator).
std::wstring ComposeChosenFolder(const std::wstring& text, const std::wstring& productFolder);

}  // namespace InstallProgress
