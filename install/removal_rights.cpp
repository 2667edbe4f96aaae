/*
 * Judges and lowers the rights that the uninstaller runs with. MakeStandardUserToken derives a
 * restricted, medium-integrity primary token from this process's own token. StandardUserCanWrite
 * runs an access check of a folder's access list against an impersonation copy of that token.
 * LetUserRun adds the current user to a file's access list so that such a token can start the
 * file. Failures come back as text built by Error, carrying the system's error number.
 */
#include "install/removal_rights.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace {

std::wstring Error(const wchar_t* what, DWORD error) {
  // Example: ("no restricted token", 5) gives "no restricted token (error 5)", and an empty `what`
  // gives " (error 5)".
  return std::wstring(what) + L" (error " + std::to_wstring(error) + L")";
}

// The Administrators group's SID, well known.
std::vector<BYTE> AdministratorsSid() {
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  // An empty vector tells the caller that the SID could not be made.
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid.data(), &size)) sid.clear();
  return sid;
}

Utils::ScopedHandle OwnToken() {
  HANDLE token = nullptr;
  ::OpenProcessToken(::GetCurrentProcess(),
                     TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, &token);
  return Utils::ScopedHandle(token);
}

}  // namespace

Utils::ScopedHandle MakeStandardUserToken(std::wstring& why) {
  why.clear();
  Utils::ScopedHandle own = OwnToken();
  if (!own) {
    why = Error(L"the installer's token cannot be opened", ::GetLastError());
    return {};
  }
  std::vector<BYTE> administrators = AdministratorsSid();
  if (administrators.empty()) {
    why = Error(L"no Administrators SID", ::GetLastError());
    return {};
  }
  SID_AND_ATTRIBUTES denyOnly = {reinterpret_cast<PSID>(administrators.data()), 0};
  HANDLE restricted = nullptr;
  // DISABLE_MAX_PRIVILEGE drops every privilege but change notification. The one SID in `denyOnly`
  // becomes deny-only, so Administrators can still deny access through an access list but never
  // grant it.
  if (!::CreateRestrictedToken(own.Get(), DISABLE_MAX_PRIVILEGE, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted)) {
    why = Error(L"no restricted token", ::GetLastError());
    return {};
  }
  Utils::ScopedHandle token(restricted);
  // Medium integrity, as a standard user's programs have; a token may always
  // be lowered. Where the system has no integrity levels this changes
  // nothing.
  PSID medium = nullptr;
  if (::ConvertStringSidToSidW(L"S-1-16-8192", &medium)) {
    Utils::ScopedLocalMemory owned(medium);
    TOKEN_MANDATORY_LABEL label = {};
    label.Label.Attributes = SE_GROUP_INTEGRITY;
    label.Label.Sid = medium;
    ::SetTokenInformation(token.Get(), TokenIntegrityLevel, &label,
                          static_cast<DWORD>(sizeof(label) + ::GetLengthSid(medium)));
  }
  return token;
}

bool StandardUserCanWrite(HANDLE folder, std::wstring& why) {
  why.clear();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = ::GetSecurityInfo(folder, SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                           DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, nullptr, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    why = Error(L"its access list cannot be read", read);
    // Any step that cannot be finished counts as writable, so the uninstaller then runs as a
    // standard user rather than elevated.
    return true;
  }
  Utils::ScopedLocalMemory owned(descriptor);
  std::wstring tokenWhy;
  Utils::ScopedHandle primary = MakeStandardUserToken(tokenWhy);
  HANDLE impersonation = nullptr;
  // AccessCheck needs an impersonation token, so the primary token is duplicated at impersonation
  // level.
  if (!primary || !::DuplicateToken(primary.Get(), SecurityImpersonation, &impersonation)) {
    why = L"no standard user's token to judge it with: " + (tokenWhy.empty() ? Error(L"", ::GetLastError()) : tokenWhy);
    return true;
  }
  Utils::ScopedHandle standardUser(impersonation);
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges = {};
  DWORD privilegesSize = sizeof(privileges);
  DWORD granted = 0;
  BOOL allowed = FALSE;
  // MAXIMUM_ALLOWED asks for every right the descriptor grants this token, so `granted` holds the
  // whole mask to test against kWriting.
  if (!::AccessCheck(descriptor, standardUser.Get(), MAXIMUM_ALLOWED, &mapping, &privileges, &privilegesSize,
                     &granted, &allowed)) {
    why = Error(L"its access cannot be judged", ::GetLastError());
    return true;
  }
  constexpr DWORD kWriting =
      FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | DELETE;
  // Any one writing right is enough: a mask that grants only FILE_ADD_FILE still counts as
  // writable.
  if (allowed && (granted & kWriting)) {
    wchar_t mask[16] = {};
    ::swprintf(mask, 16, L"0x%08lX", static_cast<unsigned long>(granted));
    why = std::wstring(L"a standard user may write it (access ") + mask + L")";
    return true;
  }
  why = L"only administrators may write it";
  return false;
}

bool LetUserRun(const std::wstring& file, std::wstring& why) {
  why.clear();
  Utils::ScopedHandle own = OwnToken();
  std::vector<BYTE> buffer(256);
  DWORD size = 0;
  // The 256-byte buffer is tried first. When it is too small, the first call reports the size
  // needed, the buffer is resized to that size and the call is repeated.
  if (!own || (!::GetTokenInformation(own.Get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size) &&
               (buffer.resize(size), !::GetTokenInformation(own.Get(), TokenUser, buffer.data(), size, &size)))) {
    why = Error(L"the user's SID cannot be read", ::GetLastError());
    return false;
  }
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_USER;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(user->User.Sid);
  PACL current = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = ::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &current, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    why = Error(L"its access list cannot be read", error);
    return false;
  }
  // `current` points into `descriptor`, which must stay alive until SetEntriesInAclW has copied
  // the list.
  Utils::ScopedLocalMemory ownedDescriptor(descriptor);
  PACL updated = nullptr;
  // GRANT_ACCESS merges read and execute rights for the user with the existing entries into a new
  // list; the file's own list is replaced only by the next call.
  error = ::SetEntriesInAclW(1, &access, current, &updated);
  if (error != ERROR_SUCCESS) {
    why = Error(L"no access list with the user in it", error);
    return false;
  }
  Utils::ScopedLocalMemory ownedAcl(updated);
  error = ::SetNamedSecurityInfoW(const_cast<LPWSTR>(file.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, updated, nullptr);
  if (error != ERROR_SUCCESS) {
    why = Error(L"its access list cannot be written", error);
    return false;
  }
  return true;
}
