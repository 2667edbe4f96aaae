#pragma once

// Runs the downloaded package silently and follows it through its output
// protocol (package_output_parser.h), reporting 2001, 2002, the information
// codes and finally 2003 or 2004 through the callback (2004 too for a package
// that ends with a non-zero exit code without a verdict, or whose end cannot
// be waited for). With publisher pins in the profile, a package whose
// signature is refused (package_trust.h) is not started: 2001 is followed by
// 2004 with the refusal.
//
// Threading: the constructor, the setters, Start and the destructor run on
// the owner's side (the pipeline calls Start from a downloader's worker);
// every report comes from the runner's own thread "ABDEF". The setters must
// not be called while a run is in progress. The runner never ends the
// package: it and its destructor wait for it without limit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/scoped_handle.h"
#include "base/thread.h"
#include "download/downloader.h"
#include "install/installation_options.h"
#include "install/package_output_parser.h"

class CInstaller {
 public:
  // `packageCommand` is the package path in double quotes. The code page
  // starts at 0.
  CInstaller(DownloadCallback callback, const std::wstring& packageCommand, const InstallationOptions& options);
  // Waits without limit for the run's thread.
  ~CInstaller();
  CInstaller(const CInstaller&) = delete;
  CInstaller& operator=(const CInstaller&) = delete;

  void SetOptions(const InstallationOptions& options) { m_Options = options; }
  // Called on the runner's thread at the very end of every run, after the
  // package process has ended (or failed to start) and after the last report.
  void SetRunEndedHandler(std::function<void()> handler) { m_OnRunEnded = std::move(handler); }
  // The package file, opened by the pipeline when its download ended so
  // that nobody could change it since; the next run checks and starts the
  // package through it. Without one, the run opens the file itself.
  void SetHeldPackage(Utils::ScopedHandle package) { m_HeldPackage = std::move(package); }

  // The package's command line for the current options.
  std::wstring BuildCommandLine() const;

  // Composes the command line, waits for the thread of an earlier run and
  // starts a new run; returns at once.
  void Start();

  // Handles the lines of `text`; returns the last verdict (kVerdictSuccess,
  // kVerdictFailure) or kVerdictNone. Reports as it goes.
  int32_t Parse(const std::wstring& text) { return m_Parser.Parse(text); }

  // The command line of the latest start.
  const std::wstring& CommandLine() const { return m_CommandLine; }
  uint32_t CodePage() const { return m_Parser.CodePage(); }

 private:
  void Run();
  void RunPackage();
  // The package command without its quotes: the file that runs.
  std::wstring PackagePath() const;
  void Report(int32_t code, double value, const wchar_t* text) const {
    if (m_Callback) m_Callback(code, value, text);
  }

  DownloadCallback m_Callback;
  std::wstring m_PackageCommand;
  InstallationOptions m_Options;
  std::wstring m_CommandLine;
  PackageOutputParser m_Parser;  // keeps the code page from run to run
  std::unique_ptr<Utils::Thread> m_Thread;
  std::function<void()> m_OnRunEnded;
  Utils::ScopedHandle m_HeldPackage;
};
