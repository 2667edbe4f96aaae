/*
 * Maps each line of the package's output protocol to a callback report. Progress and information
 * lines report their value, a State line of success or failure and any Error line give a verdict,
 * and an Encode line only changes the code page for later lines. A line with no known key, or a
 * State with another value, reports nothing.
 */
#include "install/package_output_parser.h"

#include "base/debug_log.h"
#include "install/install_codes.h"
#include "install/protocol_values.h"

using namespace InstallProtocol;

namespace {

// Auto and user startup become 1 and 2 as the report's value.
double StartupStyleNumber(const std::wstring& style) {
  if (style == ProtocolValue::kAutoStartup) return 1.0;
  if (style == ProtocolValue::kUserStartup) return 2.0;
  return 0.0;  // "NonStartup" and anything unknown
}

// Delays arrive as signed numbers and are used as unsigned milliseconds.
double DelayValue(int32_t number) { return static_cast<double>(static_cast<uint32_t>(number)); }

}  // namespace

int32_t PackageOutputParser::ParseLine(const std::wstring& line) {
  using namespace ProtocolKey;
  // Only the first key that matches is handled, so the order of these tests decides which report a
  // line gives.
  if (StartsWithKey(line, kProgress)) {
    Report(IST_CODE_PROGRESS, NumberValue(line, kProgress), L"");
  } else if (StartsWithKey(line, kInstPath)) {
    Report(IST_INFO_INST_PATH, 0.0, TextValue(line, kInstPath).c_str());
  } else if (StartsWithKey(line, kState)) {
    // A State value other than success or failure falls through and yields no verdict.
    const std::wstring state = TrimmedValue(line, kState);
    if (state == ProtocolValue::kSuccess) {
      Report(IST_CODE_SUCCESS, InstallValue::kVerdictLine, L"");
      return kVerdictSuccess;
    }
    if (state == ProtocolValue::kFail) {
      Report(IST_CODE_FAIL, InstallValue::kVerdictLine, InstallText::kPackageFailed);
      return kVerdictFailure;
    }
  } else if (StartsWithKey(line, kInstallVersion)) {
    // Recognised so that it is not mistaken for anything else; not used.
  } else if (StartsWithKey(line, kExePath)) {
    const std::wstring path = TextValue(line, kExePath);
    LOG_LINE(L"CInstaller::Parse", L"ExePath: %s", path.c_str());
    Report(IST_INFO_EXE_PATH, 0.0, path.c_str());
  } else if (StartsWithKey(line, kStartExe)) {
    Report(IST_INFO_EXE_PATH, 0.0, TextValue(line, kStartExe).c_str());
  } else if (StartsWithKey(line, kUninstExePath)) {
    Report(IST_INFO_UNINST_EXE, 0.0, TextValue(line, kUninstExePath).c_str());
  } else if (StartsWithKey(line, kUninstExe)) {
    Report(IST_INFO_UNINST_EXE, 0.0, TextValue(line, kUninstExe).c_str());
  } else if (StartsWithKey(line, kUninstEp)) {
    Report(IST_INFO_UNINST_EP, 0.0, TextValue(line, kUninstEp).c_str());
  } else if (StartsWithKey(line, kError)) {
    // An Error line is a failure verdict on its own, reported with its text; no State line is
    // needed.
    Report(IST_CODE_FAIL, InstallValue::kErrorLine, TextValue(line, kError).c_str());
    return kVerdictFailure;
  } else if (StartsWithKey(line, kTopShowDetention)) {
    // A negative number such as -1 arrives here as 4294967295 through DelayValue.
    Report(IST_INFO_TOP_DETENTION, DelayValue(IntegerValue(line, kTopShowDetention)), L"");
  } else if (StartsWithKey(line, kFinishCloseDetention)) {
    Report(IST_INFO_CLOSE_DETENTION, DelayValue(IntegerValue(line, kFinishCloseDetention)), L"");
  } else if (StartsWithKey(line, kStartUrl)) {
    Report(IST_INFO_START_URL, 0.0, TextValue(line, kStartUrl).c_str());
  } else if (StartsWithKey(line, kStartupStyle)) {
    Report(IST_INFO_STARTUP_STYLE, StartupStyleNumber(TrimmedValue(line, kStartupStyle)), L"");
  } else if (StartsWithKey(line, kEncode)) {
    // Reports nothing: the new code page applies to the lines decoded after this one.
    m_CodePage = PackageCodePage(TrimmedValue(line, kEncode));
  } else if (StartsWithKey(line, kMessage)) {
    Report(IST_INFO_MESSAGE, 0.0, TextValue(line, kMessage).c_str());
  }
  return kVerdictNone;
}
