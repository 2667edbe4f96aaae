#include "app/silent_install.h"

#include <utility>

#include "app/startup.h"
#include "base/debug_log.h"
#include "install/install_codes.h"

namespace {

constexpr int kGoingOn = -2;
constexpr wchar_t kTag[] = L"SilentInstallation::Run";

}  // namespace

int ExitCodeOf(StartRefusal refusal) {
  switch (refusal) {
    case StartRefusal::None:
      return App::kExitOk;
    case StartRefusal::UninstallerRunning:
    case StartRefusal::ProductRunning:
    case StartRefusal::Busy:
      return App::kExitProductRunning;
    case StartRefusal::InvalidFolder:
      return App::kExitInvalidFolder;
    case StartRefusal::LowSpace:
      return App::kExitLowSpace;
    case StartRefusal::NetworkUnusable:
      return App::kExitNetworkCheckFailed;
  }
  return App::kExitOk;
}

int ExitCodeOf(const RunStep& outcome) {
  if (outcome.What != RunStep::Kind::Failed) return App::kExitOk;
  if (outcome.Rejected) return App::kExitPackageRejected;
  switch (outcome.Phase) {
    case RunPhase::Removal:
      return App::kExitRemovalFailed;
    case RunPhase::Download:
      return App::kExitDownloadFailed;
    case RunPhase::Package:
      // Nothing of this run ran: a killed run's program was still running.
      if (outcome.Code == static_cast<int>(InstallValue::kEarlierRunStillRunning)) {
        return App::kExitEarlierRunStillRunning;
      }
      return App::kExitPackageFailed;
  }
  return App::kExitPackageFailed;
}

SilentInstallation::SilentInstallation(UnattendedOptions options, RunServices services)
    : m_Options(std::move(options)), m_Run(std::make_unique<InstallationRun>(std::move(services))) {}

SilentInstallation::~SilentInstallation() = default;

int SilentInstallation::Run() {
  int code = CheckAndStart();
  if (code == kGoingOn) code = FollowPipeline();
  // Joins the pipeline's workers: the package process has ended and the
  // downloaded package is deleted before the exit code is given.
  m_Run.reset();
  LOG_LINE(kTag, L"exit code %d\r\n", code);
  return code;
}

int SilentInstallation::CheckAndStart() {
  // A recorded installation is installed over, as the window's "安装最新版本"
  // does, unless "/D=" names another folder.
  InstallationOptions choice;
  choice.InstallFolder = m_Options.Folder;
  const std::wstring defaultFolder = m_Run->DefaultFolder();
  if (choice.InstallFolder.empty()) choice.InstallFolder = m_Run->InstalledBefore() ? m_Run->RecordedPath() : defaultFolder;
  StartRefusal refusal = m_Run->Prepare(choice);
  if (refusal == StartRefusal::None && m_Run->NetworkCheckWanted()) {
    const RunServices& services = m_Run->Services();
    refusal = m_Run->JudgeNetwork(services.CheckNetwork ? services.CheckNetwork() : 0);
  }
  if (refusal != StartRefusal::None) return ExitCodeOf(refusal);
  LOG_LINE(kTag, L"installing into \"%s\"\r\n", m_Run->InstallFolder().c_str());
  m_Run->Start();
  return kGoingOn;
}

int SilentInstallation::FollowPipeline() {
  for (;;) {
    const RunStep step = m_Run->Handle(*m_Run->Reports().WaitNext());
    if (step.What == RunStep::Kind::Failed) return ExitCodeOf(step);
    if (step.What == RunStep::Kind::Succeeded) {
      // "AutoStartup" starts the product only when the caller asked for it:
      // an unattended installation must not leave a program running unasked.
      if (m_Run->LaunchesNow() && m_Options.Launch) m_Run->LaunchProduct();
      return App::kExitOk;
    }
  }
}
