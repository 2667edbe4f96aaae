// The signature check: the policy on data, and WinVerifyTrust on copies of
// the fake package that the build signed.
#include "install/package_trust.h"

#include <windows.h>
#include <wintrust.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fake_setup_support.h"
#include "log_capture.h"
#include "signed_fakes.h"

namespace {

// Two 64-character key strings; the rows show that keys are compared without regard to case, while
// publisher names are compared with case.
const std::string kKey(64, 'a');
const std::string kOtherKey(64, 'b');

// JudgeSignature decides on data alone: without pins everything passes; with pins, a missing
// signature or a non-program, a changed file, or a distrusted or revoked chain each fail on their
// status even when the key is pinned; with status 0, the name and the key must both match the same
// pin.
TEST(PackageTrust, JudgeSignature_RefusesAllButAPinnedPublisher) {
  // Two pins, so a certificate under either of them is accepted, as after a certificate change.
  const std::vector<TrustedPublisher> pins = {{L"Old Name", kOtherKey}, {L"Maker", kKey}};
  struct Row {
    const char* name;
    SignatureCheck check;
    std::vector<TrustedPublisher> pins;
    TrustFailure expected;
  };
  const Row rows[] = {
      {"no pins: an unsigned file runs", {TRUST_E_NOSIGNATURE, false, L"", ""}, {}, TrustFailure::None},
      {"no pins: anybody's signature runs", {0, true, L"Somebody", kOtherKey}, {}, TrustFailure::None},
      {"unsigned", {TRUST_E_NOSIGNATURE, false, L"", ""}, pins, TrustFailure::NoSignature},
      {"not a program", {TRUST_E_SUBJECT_FORM_UNKNOWN, false, L"", ""}, pins, TrustFailure::NoSignature},
      {"changed after signing, by the pinned key", {TRUST_E_BAD_DIGEST, true, L"Maker", kKey}, pins,
       TrustFailure::BadDigest},
      {"untrusted root, pinned key", {CERT_E_UNTRUSTEDROOT, true, L"Maker", kKey}, pins,
       TrustFailure::UntrustedChain},
      {"revoked", {CRYPT_E_REVOKED, true, L"Maker", kKey}, pins, TrustFailure::UntrustedChain},
      {"pinned publisher", {0, true, L"Maker", kKey}, pins, TrustFailure::None},
      {"pin written in capitals", {0, true, L"Maker", kKey}, {{L"Maker", std::string(64, 'A')}},
       TrustFailure::None},
      {"rolled certificate: the second pin", {0, true, L"Old Name", kOtherKey}, pins, TrustFailure::None},
      {"pinned name on another key", {0, true, L"Maker", kOtherKey}, pins, TrustFailure::PublisherMismatch},
      {"pinned key under another name", {0, true, L"Somebody", kKey}, pins, TrustFailure::PublisherMismatch},
      {"name differs in case", {0, true, L"maker", kKey}, pins, TrustFailure::PublisherMismatch},
      {"no signer certificate", {0, false, L"", ""}, pins, TrustFailure::PublisherMismatch},
  };
  for (const auto& row : rows) {
    // The enum values are compared as ints, so a mismatch prints readable numbers.
    EXPECT_EQ(static_cast<int>(JudgeSignature(row.check, row.pins)), static_cast<int>(row.expected)) << row.name;
  }
}

// One signed or unsigned copy of the package, with the verdict expected when pinned and the signer
// text expected in the log.
struct FileCase {
  const char* name;
  std::wstring path;
  TrustFailure pinned;      // with the test publisher pinned
  // Null for the tampered file, whose signer line is not checked.
  const wchar_t* signer;    // logged either way
};

std::vector<FileCase> SignedFiles() {
  return {
      {"unsigned", FakeSetupPath(), TrustFailure::NoSignature, L"signer=\"\""},
      {"changed after signing", signed_fakes::Tampered(), TrustFailure::BadDigest, nullptr},
      {"other publisher", signed_fakes::Other(), TrustFailure::PublisherMismatch, L"signer=\"Other Test Publisher\""},
      {"pinned name, other key", signed_fakes::Impostor(), TrustFailure::PublisherMismatch,
       L"signer=\"Tovrel Test Publisher\""},
      {"pinned publisher", signed_fakes::Pinned(), TrustFailure::None, L"signer=\"Tovrel Test Publisher\""},
  };
}

TEST(PackageTrust, Verify_SignedFilesAgainstThePinAndWithoutPins) {
  // Without pins every file is accepted, but it is still checked and logged.
  const CPackageTrust pinned({signed_fakes::TestPublisher()}, L"package");
  const CPackageTrust unpinned({}, L"package");
  for (const FileCase& file : SignedFiles()) {
    LogCapture log;
    // Verify puts an open handle into lock only when it accepts the file.
    Utils::ScopedHandle lock;
    EXPECT_EQ(static_cast<int>(pinned.Verify(file.path, lock)), static_cast<int>(file.pinned)) << file.name;
    EXPECT_EQ(lock.IsValid(), file.pinned == TrustFailure::None) << file.name << ": only an accepted file stays locked";
    // Releasing the handle before the unpinned check reuses lock.
    lock.Reset();

    EXPECT_EQ(static_cast<int>(unpinned.Verify(file.path, lock)), static_cast<int>(TrustFailure::None))
        << file.name << ": without pins everything runs";
    // Each Verify call logs one line tagged with its name, so two calls give two lines; the second
    // is the unpinned call, which names the signer as well.
    std::vector<std::wstring> verdicts;
    for (const auto& line : log.Captured()) {
      if (line.find(L"(CPackageTrust::Verify)") != std::wstring::npos) verdicts.push_back(line);
    }
    ASSERT_EQ(verdicts.size(), 2u) << file.name;
    if (file.signer) {
      EXPECT_NE(verdicts[1].find(file.signer), std::wstring::npos) << file.name << ": the signer is logged";
    }
  }

  testing_support::ScratchDir folder;
  const std::wstring notAProgram = folder.File("text.exe");
  // A file that begins like a program but holds nothing else counts as unsigned, as does a missing
  // one, and neither is left locked.
  std::ofstream(notAProgram.c_str()) << "MZ but nothing more";
  for (const std::wstring& path : {notAProgram, folder.File("missing.exe")}) {
    Utils::ScopedHandle lock;
    EXPECT_EQ(static_cast<int>(pinned.Verify(path, lock)), static_cast<int>(TrustFailure::NoSignature));
    EXPECT_FALSE(lock.IsValid());
  }
}

// With pins, a package must also be at least the product's version: the
// version resource is read as data, and its absence counts as too old.
// Without pins nothing is held to a version.
TEST(PackageTrust, Verify_OlderPackagesOfAPinnedPublisherAreRefused) {
  // ReadFileVersion reads the version resource, and Text prints it in four dotted parts.
  FileVersion version;
  ASSERT_TRUE(ReadFileVersion(signed_fakes::PinnedOld(), version));
  EXPECT_EQ(version.Text(), L"1.0.0.0");
  ASSERT_TRUE(ReadFileVersion(signed_fakes::Pinned(), version));
  EXPECT_FALSE(version < ProductFileVersion()) << std::string(version.Text().begin(), version.Text().end());
  EXPECT_TRUE((FileVersion{{1, 7, 8, 65535}}) < (FileVersion{{1, 7, 9, 0}}));
  EXPECT_FALSE((FileVersion{{1, 10, 0, 0}}) < (FileVersion{{1, 9, 9, 9}}));

  testing_support::ScratchDir folder;
  const std::wstring noVersion = folder.File("no-version.exe");
  std::ofstream(noVersion.c_str()) << "MZ but nothing more";
  // A file with no version resource reads as false, which the pinned check treats as too old.
  EXPECT_FALSE(ReadFileVersion(noVersion, version));

  CPackageTrust pinned({signed_fakes::TestPublisher()}, L"package");
  pinned.RequireVersion(ProductFileVersion());
  CPackageTrust unpinned({}, L"package");
  // The unpinned object is given the same requirement, yet accepts both rows.
  unpinned.RequireVersion(ProductFileVersion());
  struct Row {
    const char* name;
    std::wstring path;
    TrustFailure pinned;
  };
  const Row rows[] = {
      {"the product's version", signed_fakes::Pinned(), TrustFailure::None},
      {"older", signed_fakes::PinnedOld(), TrustFailure::OlderVersion},
  };
  LogCapture log;
  for (const Row& row : rows) {
    Utils::ScopedHandle lock;
    EXPECT_EQ(static_cast<int>(pinned.Verify(row.path, lock)), static_cast<int>(row.pinned)) << row.name;
    EXPECT_EQ(lock.IsValid(), row.pinned == TrustFailure::None) << row.name;
    lock.Reset();
    EXPECT_EQ(static_cast<int>(unpinned.Verify(row.path, lock)), static_cast<int>(TrustFailure::None)) << row.name;
  }
  // Only the pinned check asks for the version, and says what it found.
  EXPECT_EQ(LogCapture::Count(L"file version 1.7.9.0, at least 1.7.9.0 wanted"), 1u);
  EXPECT_EQ(LogCapture::Count(L"file version 1.0.0.0, at least 1.7.9.0 wanted"), 1u);
  EXPECT_EQ(LogCapture::Count(L"refused: older than this installer's product"), 1u);
  // The older-version refusal has value 12.0 and its own text, without the signature prefix passed
  // in.
  const TrustRefusal refusal = DescribeRefusal(TrustFailure::OlderVersion, L"安装包签名校验失败：");
  EXPECT_EQ(refusal.Value, 12.0);
  EXPECT_EQ(refusal.Text, L"安装包版本过旧，未运行");
}

// The handle returned by an accepted Verify keeps the file from being overwritten, renamed or
// deleted until it is released.
TEST(PackageTrust, Verify_AcceptedFileCannotBeReplacedUntilReleased) {
  testing_support::ScratchDir folder;
  const std::wstring package = folder.File("package.exe");
  ASSERT_TRUE(CopyFileW(signed_fakes::Pinned().c_str(), package.c_str(), FALSE));
  const CPackageTrust trust({signed_fakes::TestPublisher()}, L"package");
  Utils::ScopedHandle lock;
  ASSERT_EQ(static_cast<int>(trust.Verify(package, lock)), static_cast<int>(TrustFailure::None));

  EXPECT_FALSE(CopyFileW(signed_fakes::Other().c_str(), package.c_str(), FALSE)) << "overwritten while locked";
  EXPECT_FALSE(MoveFileW(package.c_str(), folder.File("moved.exe").c_str())) << "renamed while locked";
  EXPECT_FALSE(DeleteFileW(package.c_str())) << "deleted while locked";
  lock.Reset();
  EXPECT_TRUE(DeleteFileW(package.c_str()));
}

}  // namespace
