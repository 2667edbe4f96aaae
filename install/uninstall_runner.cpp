#include "install/uninstall_runner.h"

#include "install/child_environment.h"
#include "base/debug_log.h"
#include "install/command_lines.h"
#include "install/install_codes.h"
#include "install/package_trust.h"
#include "install/protocol_child_run.h"
#include "settings/installer_config.h"
#include "utils/path_probes.h"
#include "utils/privileges.h"

UninstallRunner::UninstallRunner(DownloadCallback callback, const std::wstring& uninstallerCopy,
                                 const std::wstring& installFolder, RemovalRights rights)
    : m_Callback(std::move(callback)),
      m_UninstallerCopy(uninstallerCopy),
      m_InstallFolder(installFolder),
      m_Rights(rights),
      m_Parser(m_Callback) {}

UninstallRunner::~UninstallRunner() { m_Thread.reset(); }

void UninstallRunner::Start() {
  std::wstring userName;
  const bool adminAccount = Utils::GetActiveSessionUserName(userName) && Utils::IsUserAccountAdmin(userName);
  // "-authorizationact=" tells the uninstaller whether it runs elevated.
  const bool elevated = m_Rights == RemovalRights::Elevated && Utils::IsRunningAsAdmin();
  m_CommandLine = ComposeUninstallCommandLine(m_UninstallerCopy, adminAccount, elevated, m_InstallFolder);
  m_Thread.reset();
  m_Thread = std::make_unique<Utils::Thread>(this, ThreadNames::kUninstaller, [](void* self) -> std::uint32_t {
    static_cast<UninstallRunner*>(self)->Run();
    return 0;
  });
  m_Thread->Start();
}

void UninstallRunner::Run() {
  if (!Utils::IsExistingFile(m_UninstallerCopy)) {
    Report(UNIST_CODE_FAIL, InstallValue::kUninstallerMissing, InstallText::kUninstallerMissing);
    return;
  }
  // The copy runs elevated: it is held to the package's publishers too, and
  // held open from its check until it has started.
  Utils::ScopedHandle uninstallerLock;
  const TrustFailure refused =
      CPackageTrust(InstallerConfig.PublisherPins, L"uninstaller").Verify(m_UninstallerCopy, uninstallerLock);
  if (refused != TrustFailure::None) {
    const TrustRefusal refusal = DescribeRefusal(refused, InstallText::kUninstallerSignatureRefused);
    Report(UNIST_CODE_FAIL, refusal.Value, refusal.Text.c_str());
    return;
  }
  Report(UNIST_CODE_PROGRESS, 0.0, L"");
  if (!uninstallerLock) {
    // Nothing that cannot be held against changes is started.
    Report(UNIST_CODE_FAIL, InstallValue::kStartFailed, L"");
    return;
  }

  // Reading goes on after a verdict until the uninstaller has ended; any
  // verdict means there is nothing left to report at the end. Without one,
  // only an exit code of 0 counts as a removal.
  Utils::ChildStartOptions start;
  Utils::ScopedHandle standardUser;
  if (m_Rights == RemovalRights::Elevated) {
    start = ElevatedChildOptions(m_UninstallerCopy);
  } else {
    std::wstring why;
    standardUser = MakeStandardUserToken(why);
    if (!standardUser) return SkipRemoval(why);
    start.Token = standardUser.Get();
    start.CurrentFolder = m_InstallFolder;
  }
  const ChildRunResult run = RunProtocolChild(m_CommandLine, uninstallerLock.Get(), m_Parser, ProtocolReading::ToTheEnd, start);
  if (run.end == ChildRunEnd::NotStarted) {
    if (m_Rights == RemovalRights::StandardUser) {
      return SkipRemoval(L"it did not start with a standard user's rights (error " + std::to_wstring(run.startError) +
                         L")");
    }
    Report(UNIST_CODE_FAIL, InstallValue::kStartFailed, L"");
    return;
  }
  if (run.end == ChildRunEnd::ImageReplaced) {
    Report(UNIST_CODE_FAIL, InstallValue::kImageReplaced, InstallText::kUninstallerImageReplaced);
    return;
  }
  if (run.verdict != kVerdictNone) return;
  const EndWithoutVerdict end =
      JudgeEndWithoutVerdict(run, InstallText::kUninstallerExitCode, InstallText::kUninstallerWaitFailed);
  Report(end.succeeded ? UNIST_CODE_SUCCESS : UNIST_CODE_ERROR, end.value, end.text.c_str());
}

void UninstallRunner::SkipRemoval(const std::wstring& why) const {
  LOG_LINE(L"UninstallRunner::Run", L"the old version is not removed, the installation goes on: %s\r\n", why.c_str());
  Report(UNIST_CODE_SUCCESS, InstallValue::kRemovalSkipped, L"");
}
