#include "install/installer.h"

#include "install/child_environment.h"
#include "install/command_lines.h"
#include "install/install_codes.h"
#include "install/package_trust.h"
#include "install/protocol_child_run.h"
#include "settings/installer_config.h"

CInstaller::CInstaller(DownloadCallback callback, const std::wstring& packageCommand,
                       const InstallationOptions& options)
    : m_Callback(std::move(callback)), m_PackageCommand(packageCommand), m_Options(options), m_Parser(m_Callback) {}

CInstaller::~CInstaller() { m_Thread.reset(); }

std::wstring CInstaller::BuildCommandLine() const { return ComposePackageCommandLine(m_PackageCommand, m_Options); }

void CInstaller::Start() {
  m_CommandLine = BuildCommandLine();
  m_Thread.reset();  // an earlier run has reported its end; wait for its thread to finish
  m_Thread = std::make_unique<Utils::Thread>(this, ThreadNames::kWorker, [](void* self) -> std::uint32_t {
    static_cast<CInstaller*>(self)->Run();
    return 0;
  });
  m_Thread->Start();
}

std::wstring CInstaller::PackagePath() const {
  const std::wstring& command = m_PackageCommand;
  if (command.size() >= 2 && command.front() == L'"' && command.back() == L'"') {
    return command.substr(1, command.size() - 2);
  }
  return command;
}

void CInstaller::Run() {
  RunPackage();
  if (m_OnRunEnded) m_OnRunEnded();
}

void CInstaller::RunPackage() {
  Report(IST_CODE_START, 0.0, L"");

  // The package runs elevated; its digest only shows that the download
  // arrived whole. The lock keeps the checked file as it is until it has run.
  Utils::ScopedHandle packageLock = std::move(m_HeldPackage);
  CPackageTrust trust(InstallerConfig.PublisherPins, L"package");
  trust.RequireVersion(ProductFileVersion());
  const TrustFailure refused = trust.Verify(PackagePath(), packageLock);
  if (refused != TrustFailure::None) {
    const TrustRefusal refusal = DescribeRefusal(refused, InstallText::kPackageSignatureRefused);
    Report(IST_CODE_FAIL, refusal.Value, refusal.Text.c_str());
    return;
  }
  Report(IST_CODE_PROGRESS, 0.0, L"");
  if (!packageLock) {
    // Nothing that cannot be held against changes is started.
    Report(IST_CODE_FAIL, InstallValue::kStartFailed, L"");
    return;
  }

  // A verdict ends the reading; without one the output is read to its end.
  // A package that does not speak the protocol and ends with 0 has
  // succeeded; any other end without a verdict is a failure.
  const ChildRunResult run =
      RunProtocolChild(m_CommandLine, packageLock.Get(), m_Parser, ProtocolReading::UntilVerdict,
                       ElevatedChildOptions(PackagePath()));
  if (run.end == ChildRunEnd::NotStarted) {
    Report(IST_CODE_FAIL, InstallValue::kStartFailed, L"");
    return;
  }
  if (run.end == ChildRunEnd::ImageReplaced) {
    Report(IST_CODE_FAIL, InstallValue::kImageReplaced, InstallText::kPackageImageReplaced);
    return;
  }
  if (run.verdict != kVerdictNone) return;
  const EndWithoutVerdict end =
      JudgeEndWithoutVerdict(run, InstallText::kPackageExitCode, InstallText::kPackageWaitFailed);
  Report(end.succeeded ? IST_CODE_SUCCESS : IST_CODE_FAIL, end.value, end.text.c_str());
}
