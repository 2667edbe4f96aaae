#pragma once

// Whether a program the installer is about to run elevated (the downloaded
// package, the previous version's uninstaller) comes from a publisher the
// product profile pins. The package's MD5 comes from the same redirect chain
// that delivers it, so only its Authenticode signature says who made it.
//
// The file is opened so that nobody can write, rename or delete it, checked
// through that handle, and kept locked by the returned lock until the caller
// has started it: what was checked is what runs.
//
// Threading: used on the runners' worker threads; no shared state.

#include <string>
#include <vector>

#include "settings/installer_config.h"
#include "base/scoped_handle.h"

enum class TrustFailure {
  None,               // may run
  NoSignature,        // unsigned, or not a signed program at all
  BadDigest,          // signed, but the file was changed after signing
  UntrustedChain,     // the signing certificate's chain is not trusted
  PublisherMismatch,  // validly signed by a publisher that is not pinned
  OlderVersion,       // a pinned publisher's program older than the one this installer is for
};

// A program's file version (FILEVERSION: major, minor, build, revision).
struct FileVersion {
  unsigned short Parts[4] = {};
  bool operator<(const FileVersion& other) const;
  std::wstring Text() const;  // "1.7.9.0"
};

// The product version this installer installs, as a file version.
FileVersion ProductFileVersion();

// The file version in the version resource of the program at `file`
// (read as data, never run); false when it has none.
bool ReadFileVersion(const std::wstring& file, FileVersion& version);

// What the system said about a file's signature.
struct SignatureCheck {
  long Status = 0;              // WinVerifyTrust's answer (an HRESULT)
  bool HasSigner = false;
  std::wstring SignerName;      // subject common name of the signing certificate
  std::string SignerKeySha256;  // SHA-256 of its SubjectPublicKeyInfo, lower-case hex
};

// The policy on plain data. Without pins nothing is refused.
TrustFailure JudgeSignature(const SignatureCheck& check, const std::vector<TrustedPublisher>& pins);

// Short Chinese reason for a refusal ("没有数字签名", ...), empty for None
// (and for OlderVersion, whose whole text is its own).
const wchar_t* TrustFailureReason(TrustFailure failure);

// How a runner reports a refusal: the value (InstallValue::kUnsigned ...)
// and `textPrefix` followed by the reason, which is also what the failure
// dialog shows and what tracking records as the failure reason.
struct TrustRefusal {
  double Value;
  std::wstring Text;
};
TrustRefusal DescribeRefusal(TrustFailure failure, const wchar_t* textPrefix);

class CPackageTrust {
 public:
  // `role` names the program in the diagnostic log ("package", "uninstaller").
  CPackageTrust(std::vector<TrustedPublisher> pins, const wchar_t* role);
  // With pins, any program the publisher ever signed passes its signature
  // check, an old one with known faults too: a package must also carry a
  // file version no older than `minimumVersion` (the product version this
  // installer installs). A file without one is refused as well.
  void RequireVersion(const FileVersion& minimumVersion) {
    m_MinimumVersion = minimumVersion;
    m_ChecksVersion = true;
  }

  // Checks `file` and logs its signer and the verdict. With None, `lock`
  // holds the file open against changes until the caller releases it. An
  // open `lock` (share mode: readers only) is checked as it is.
  TrustFailure Verify(const std::wstring& file, Utils::ScopedHandle& lock) const;

  // What WinVerifyTrust reports for an open file (whole chain, no UI). With
  // `checkRevocation`, revocation is checked where it can be reached.
  static SignatureCheck CheckSignature(const std::wstring& file, HANDLE openFile, bool checkRevocation);

 private:
  std::vector<TrustedPublisher> m_Pins;
  const wchar_t* m_Role;
  FileVersion m_MinimumVersion;
  bool m_ChecksVersion = false;
};
