/*
 * Formats the length-probe status reason and hands it to one receiver, held atomically so worker
 * threads read it without a lock.
 */
#include "download/length_probe_report.h"

#include <atomic>
#include <cwchar>

namespace {

std::atomic<LengthProbeReporter> g_Reporter{nullptr};

}  // namespace

std::wstring LengthProbeReason(long status) {
  wchar_t reason[200] = {};
  // Longer text is cut to 199 characters.
  swprintf(reason, 200, L"1.获取文件大小的状态码为=%ld；", status);
  return reason;
}

void ReportLengthProbeStatus(long status) {
  if (const LengthProbeReporter reporter = g_Reporter.load()) reporter(LengthProbeReason(status));
}

void SetLengthProbeReporter(LengthProbeReporter reporter) { g_Reporter = reporter; }
