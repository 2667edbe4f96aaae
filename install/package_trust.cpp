/*
 * Decides whether a program may run elevated. It checks the Authenticode signature through
 * WinVerifyTrust on a handle that keeps writers out, matches the signer's common name and
 * public-key hash against the profile's pins, and can require a minimum file version from the
 * version resource. Verify drives it: it opens or reuses the lock, calls CheckSignature, hands the
 * plain result to JudgeSignature, applies the version rule, logs, and releases the lock on any
 * refusal. DescribeRefusal turns a verdict into the value and text a runner reports.
 */
#include "install/package_trust.h"

#include <windows.h>
#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>
#include <memory>
#include <utility>

#include "base/debug_log.h"
#include "base/product_identity.h"
#include "base/scoped_cng.h"
#include "base/scoped_handle.h"
#include "install/install_codes.h"

namespace {

// Statuses that leave no signature to judge, including a file WinVerifyTrust could not read;
// Verify also sets CRYPT_E_FILE_ERROR itself when the file cannot be opened.
bool IsUnsigned(long status) {
  return status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN ||
         status == TRUST_E_PROVIDER_UNKNOWN || status == CRYPT_E_FILE_ERROR;
}

bool IsAlteredAfterSigning(long status) {
  return status == TRUST_E_BAD_DIGEST || status == CRYPT_E_HASH_VALUE;
}

// Revocation servers that cannot be reached say nothing about the
// certificate; a revoked one answers CRYPT_E_REVOKED and stays refused.
bool IsRevocationUnknown(long status) {
  return status == CERT_E_REVOCATION_FAILURE || status == CRYPT_E_REVOCATION_OFFLINE ||
         status == CRYPT_E_NO_REVOCATION_CHECK;
}

// Folds only A to F to lower case, so a pin written in upper-case hex still matches; strings of
// different length never match.
bool SameHex(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Each verdict's texts: for the diagnostic log, and the reason the user reads
// after the refusal's text (kPackageSignatureRefused; none when it may run).
struct VerdictTexts {
  TrustFailure failure;
  const wchar_t* log;
  const wchar_t* reason;
};
// Looked up by TextsOf; OlderVersion has no reason here because DescribeRefusal gives it a text of
// its own.
constexpr VerdictTexts kVerdictTexts[] = {
    {TrustFailure::None, L"may run", L""},
    {TrustFailure::NoSignature, L"refused: no signature", L"没有数字签名"},
    {TrustFailure::BadDigest, L"refused: changed after signing", L"文件在签名后被改动"},
    {TrustFailure::UntrustedChain, L"refused: untrusted chain", L"签名证书不受信任"},
    {TrustFailure::PublisherMismatch, L"refused: publisher not pinned", L"发布者不符"},
    {TrustFailure::OlderVersion, L"refused: older than this installer's product, or without a version", L""},
};

const VerdictTexts& TextsOf(TrustFailure failure) {
  for (const VerdictTexts& texts : kVerdictTexts) {
    if (texts.failure == failure) return texts;
  }
  return kVerdictTexts[0];
}

// Returns an empty string when any CNG step fails, which JudgeSignature treats as a publisher
// mismatch.
std::string Sha256Hex(const BYTE* data, DWORD size) {
  Utils::ScopedCngAlgorithm algorithm;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(algorithm.Receive(), BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return {};
  Utils::ScopedCngHash hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm.Get(), hash.Receive(), nullptr, 0, nullptr, 0, 0))) return {};
  unsigned char digest[32];
  if (!BCRYPT_SUCCESS(BCryptHashData(hash.Get(), const_cast<BYTE*>(data), size, 0)) ||
      !BCRYPT_SUCCESS(BCryptFinishHash(hash.Get(), digest, sizeof(digest), 0))) {
    return {};
  }
  return Utils::DigestText(digest, sizeof(digest));
}

// The pin of a certificate: SHA-256 over its DER SubjectPublicKeyInfo, the
// form `openssl pkey -pubin -outform DER` gives.
std::string PublicKeySha256(PCCERT_CONTEXT certificate) {
  BYTE* encoded = nullptr;
  DWORD size = 0;
  // CRYPT_ENCODE_ALLOC_FLAG lets the API allocate the encoding, which ScopedLocalMemory frees
  // after hashing; a failed encoding yields an empty hash.
  if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &certificate->pCertInfo->SubjectPublicKeyInfo,
                           CRYPT_ENCODE_ALLOC_FLAG, nullptr, &encoded, &size)) {
    return {};
  }
  Utils::ScopedLocalMemory owned(encoded);
  return Sha256Hex(encoded, size);
}

std::wstring CommonName(PCCERT_CONTEXT certificate) {
  // A name longer than the buffer is cut to fit; a certificate without a common name leaves the
  // zeroed buffer, an empty name.
  wchar_t name[512] = {};
  CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name, 512);
  return name;
}

// One WinVerifyTrust verification; its state is closed by the destructor,
// which also frees the signer certificate the check points into.
class TrustState {
 public:
  // Verifies at once and keeps the status; the state data stays open so that Signer can walk the
  // signer chain until destruction.
  TrustState(const std::wstring& file, HANDLE openFile, DWORD revocation) {
    m_File.cbStruct = sizeof(m_File);
    m_File.pcwszFilePath = file.c_str();
    // With the open handle set, WinVerifyTrust reads the held file rather than opening the path
    // again.
    m_File.hFile = openFile;
    m_Data.cbStruct = sizeof(m_Data);
    m_Data.dwUIChoice = WTD_UI_NONE;
    m_Data.fdwRevocationChecks = revocation;
    m_Data.dwUnionChoice = WTD_CHOICE_FILE;
    m_Data.pFile = &m_File;
    m_Data.dwStateAction = WTD_STATEACTION_VERIFY;
    m_Data.dwProvFlags = revocation == WTD_REVOKE_NONE ? 0 : WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    m_Status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &m_Data);
  }
  ~TrustState() {
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // Closing the state frees hWVTStateData, after which any certificate Signer returned is no
    // longer valid.
    m_Data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &m_Data);
  }
  TrustState(const TrustState&) = delete;
  TrustState& operator=(const TrustState&) = delete;

  long Status() const { return m_Status; }

  // The first signer's first certificate, the signing certificate itself; null when no state was
  // kept or any step of the chain is missing.
  PCCERT_CONTEXT Signer() const {
    if (!m_Data.hWVTStateData) return nullptr;
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(m_Data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    return certificate ? certificate->pCert : nullptr;
  }

 private:
  WINTRUST_FILE_INFO m_File{};
  WINTRUST_DATA m_Data{};
  long m_Status = 0;
};

}  // namespace

// Checks run from the most basic failure to the publisher: status TRUST_E_BAD_DIGEST gives
// BadDigest, while status 0 with a signer whose name and key both match one pin gives None.
TrustFailure JudgeSignature(const SignatureCheck& check, const std::vector<TrustedPublisher>& pins) {
  if (pins.empty()) return TrustFailure::None;
  if (IsUnsigned(check.Status)) return TrustFailure::NoSignature;
  if (IsAlteredAfterSigning(check.Status)) return TrustFailure::BadDigest;
  // Any other nonzero status, such as a revoked or expired certificate, counts as an untrusted
  // chain.
  if (check.Status != 0) return TrustFailure::UntrustedChain;
  if (!check.HasSigner || check.SignerKeySha256.empty()) return TrustFailure::PublisherMismatch;
  for (const TrustedPublisher& pin : pins) {
    // Name and key must match in the same pin; the name comparison is exact and case sensitive,
    // the key comparison is not.
    if (pin.SubjectName == check.SignerName && SameHex(pin.PublicKeySha256, check.SignerKeySha256)) {
      return TrustFailure::None;
    }
  }
  return TrustFailure::PublisherMismatch;
}

const wchar_t* TrustFailureReason(TrustFailure failure) { return TextsOf(failure).reason; }

// OlderVersion returns its own text without the prefix; every other refusal is the prefix followed
// by its reason, and None gives value 0 with the bare prefix.
TrustRefusal DescribeRefusal(TrustFailure failure, const wchar_t* textPrefix) {
  double value = 0.0;
  switch (failure) {
    case TrustFailure::None:
      break;
    case TrustFailure::NoSignature:
      value = InstallValue::kUnsigned;
      break;
    case TrustFailure::BadDigest:
      value = InstallValue::kAlteredAfterSigning;
      break;
    case TrustFailure::UntrustedChain:
      value = InstallValue::kUntrustedChain;
      break;
    case TrustFailure::PublisherMismatch:
      value = InstallValue::kPublisherNotPinned;
      break;
    case TrustFailure::OlderVersion:
      return {InstallValue::kOlderPackage, InstallText::kOlderPackage};
  }
  return {value, std::wstring(textPrefix) + TrustFailureReason(failure)};
}

bool FileVersion::operator<(const FileVersion& other) const {
  for (int i = 0; i < 4; ++i) {
    if (Parts[i] != other.Parts[i]) return Parts[i] < other.Parts[i];
  }
  return false;
}

std::wstring FileVersion::Text() const {
  return std::to_wstring(Parts[0]) + L"." + std::to_wstring(Parts[1]) + L"." + std::to_wstring(Parts[2]) + L"." +
         std::to_wstring(Parts[3]);
}

FileVersion ProductFileVersion() { return FileVersion{{PRODUCT_VERSION_NUMBERS}}; }

bool ReadFileVersion(const std::wstring& file, FileVersion& version) {
  // Mapped as data: none of its code runs, no library of its imports loads.
  Utils::ScopedLibrary image(::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!image) return false;
  HRSRC resource = ::FindResourceW(image.Get(), MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));  // RT_VERSION
  HGLOBAL loaded = resource ? ::LoadResource(image.Get(), resource) : nullptr;
  const auto* bytes = loaded ? static_cast<const unsigned char*>(::LockResource(loaded)) : nullptr;
  const DWORD size = resource ? ::SizeofResource(image.Get(), resource) : 0;
  // A file that will not load, a missing resource, or one too small for the fixed part means no
  // version.
  if (!bytes || size < sizeof(VS_FIXEDFILEINFO)) return false;
  // The fixed part follows the "VS_VERSION_INFO" key, 32-bit aligned.
  for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, bytes + at, sizeof(fixed));
    // The first block carrying the fixed-info signature is taken and the scan stops there.
    if (fixed.dwSignature != 0xFEEF04BD) continue;
    // Each 32-bit half holds two parts, high word first: MS 0x00010007 and LS 0x00090000 give
    // 1.7.9.0.
    version.Parts[0] = HIWORD(fixed.dwFileVersionMS);
    version.Parts[1] = LOWORD(fixed.dwFileVersionMS);
    version.Parts[2] = HIWORD(fixed.dwFileVersionLS);
    version.Parts[3] = LOWORD(fixed.dwFileVersionLS);
    return true;
  }
  return false;
}

CPackageTrust::CPackageTrust(std::vector<TrustedPublisher> pins, const wchar_t* role)
    : m_Pins(std::move(pins)), m_Role(role) {}

SignatureCheck CPackageTrust::CheckSignature(const std::wstring& file, HANDLE openFile, bool checkRevocation) {
  SignatureCheck check;
  auto state =
      std::make_unique<TrustState>(file, openFile, checkRevocation ? WTD_REVOKE_WHOLECHAIN : WTD_REVOKE_NONE);
  // When revocation could not be determined, the check runs again without it, so an unreachable
  // server does not refuse a package; the old state is closed first.
  if (IsRevocationUnknown(state->Status())) {
    LOG_LINE(L"CPackageTrust::CheckSignature", L"revocation unknown (0x%08lX), checked without it\r\n",
             static_cast<unsigned long>(state->Status()));
    state.reset();
    state = std::make_unique<TrustState>(file, openFile, WTD_REVOKE_NONE);
  }
  // The signer is read while the state is still open, before its destructor frees the certificate.
  check.Status = state->Status();
  if (PCCERT_CONTEXT signer = state->Signer()) {
    check.HasSigner = true;
    check.SignerName = CommonName(signer);
    check.SignerKeySha256 = PublicKeySha256(signer);
  }
  return check;
}

TrustFailure CPackageTrust::Verify(const std::wstring& file, Utils::ScopedHandle& lock) const {
  // Readers may share the file; writers, renames and deletions must wait
  // until the lock is released. A caller that has held the file since it
  // was written hands that handle in.
  if (!lock) {
    // If another handle already has the file open for writing, this open fails and the file is
    // judged as unreadable.
    lock.Reset(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  SignatureCheck check;
  if (lock) {
    // Without pins the answer only goes to the log: no waiting on
    // revocation servers then.
    check = CheckSignature(file, lock.Get(), !m_Pins.empty());
  } else {
    // A file that cannot be opened is judged as unsigned, so with pins it is refused as
    // NoSignature.
    check.Status = CRYPT_E_FILE_ERROR;
  }
  TrustFailure failure = JudgeSignature(check, m_Pins);
  // The version rule applies only after the signature has passed, and only with pins; without pins
  // the file version is never read.
  if (failure == TrustFailure::None && m_ChecksVersion && !m_Pins.empty()) {
    FileVersion version;
    const bool hasVersion = ReadFileVersion(file, version);
    LOG_LINE(L"CPackageTrust::Verify", L"%s \"%s\": file version %s, at least %s wanted\r\n", m_Role, file.c_str(),
             hasVersion ? version.Text().c_str() : L"(none)", m_MinimumVersion.Text().c_str());
    // A program without a version resource is refused like an older one.
    if (!hasVersion || version < m_MinimumVersion) failure = TrustFailure::OlderVersion;
  }
  LOG_LINE(L"CPackageTrust::Verify",
           L"%s \"%s\": WinVerifyTrust=0x%08lX signer=\"%s\" key=%S pins=%u: %s\r\n", m_Role, file.c_str(),
           static_cast<unsigned long>(check.Status), check.SignerName.c_str(), check.SignerKeySha256.c_str(),
           static_cast<unsigned>(m_Pins.size()), TextsOf(failure).log);
  // On refusal the lock is closed, a handle the caller passed in included, so a caller that tests
  // the lock sees nothing open.
  if (failure != TrustFailure::None) lock.Reset();
  return failure;
}
