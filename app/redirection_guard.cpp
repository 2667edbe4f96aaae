#include "app/redirection_guard.h"

#include <windows.h>

namespace {

// PROCESS_MITIGATION_POLICY's ProcessRedirectionTrustPolicy and the bit of
// PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY that enforces it; older SDK
// headers know neither.
constexpr int kRedirectionTrustPolicy = 16;
constexpr DWORD kEnforceRedirectionTrust = 0x1;

using SetPolicyFunction = BOOL(WINAPI*)(int, PVOID, SIZE_T);
using GetPolicyFunction = BOOL(WINAPI*)(HANDLE, int, PVOID, SIZE_T);

template <typename Function>
Function Kernel32Function(const char* name) {
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  return kernel ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, name))) : nullptr;
}

}  // namespace

std::wstring EnableRedirectionGuard() {
  // Looked up, not linked: Windows 7 has neither function.
  const auto setPolicy = Kernel32Function<SetPolicyFunction>("SetProcessMitigationPolicy");
  const auto getPolicy = Kernel32Function<GetPolicyFunction>("GetProcessMitigationPolicy");
  if (!setPolicy || !getPolicy) return L"not available on this system";
  DWORD flags = kEnforceRedirectionTrust;
  if (!setPolicy(kRedirectionTrustPolicy, &flags, sizeof(flags))) {
    const DWORD error = ::GetLastError();
    // Systems before Windows 10 21H2 do not know the policy.
    if (error == ERROR_INVALID_PARAMETER) return L"not available on this system";
    return L"refused (error " + std::to_wstring(error) + L")";
  }
  // Asked back: only what the system reports in force counts.
  DWORD inForce = 0;
  if (!getPolicy(::GetCurrentProcess(), kRedirectionTrustPolicy, &inForce, sizeof(inForce))) {
    return L"set, but the system does not report it (error " + std::to_wstring(::GetLastError()) + L")";
  }
  return (inForce & kEnforceRedirectionTrust) ? L"on" : L"set, but the system does not report it in force";
}
