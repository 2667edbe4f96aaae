// The working folder the package and the old uninstaller's copy run in, and
// the start of a program whose folder was swapped after its check.
#include "install/working_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fake_setup_support.h"
#include "install/install_codes.h"
#include "install/installer.h"
#include "report_recorder.h"
#include "test_paths.h"

namespace {

using testing_support::ScratchDir;

class WorkingFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { CWorkingFolder::SetLocationForTesting(m_Location.WindowsPath()); }
  void TearDown() override { CWorkingFolder::SetLocationForTesting(L""); }
  ScratchDir m_Location;
};

struct Security {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  PSECURITY_DESCRIPTOR memory = nullptr;
  ~Security() { LocalFree(memory); }
};

bool ReadSecurity(const std::wstring& path, Security& security) {
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &security.owner, nullptr, &security.dacl, nullptr, &security.memory) != ERROR_SUCCESS) {
    return false;
  }
  DWORD revision = 0;
  return GetSecurityDescriptorControl(security.memory, &security.control, &revision) != FALSE;
}

// Windows keeps the descriptor the folder is made with. Wine 8 keeps none on
// files: it turns the access list into Unix permission bits (our list
// leaves "others" nothing) and derives a descriptor from those bits again,
// owned by the user, with ACEs for SYSTEM and the user. So on Wine the test
// checks what survives there: nobody but those is let in at all.
TEST_F(WorkingFolderTest, WorkingFolder_OnlySystemAndAdministratorsMayWriteItAndItIsRemoved) {
  CWorkingFolder folder;
  ASSERT_EQ(folder.Prepare(), 0u);
  EXPECT_EQ(folder.Path(), CWorkingFolder::SharedPath());
  EXPECT_EQ(folder.Path(), m_Location.WindowsPath() + L"\\TovrelRezuvOvozuzave.Setup");

  Security security;
  ASSERT_TRUE(ReadSecurity(folder.Path(), security));
  ASSERT_NE(security.dacl, nullptr);
  const bool keepsDescriptors = IsWellKnownSid(security.owner, WinBuiltinAdministratorsSid);
  std::vector<WELL_KNOWN_SID_TYPE> allowed;
  for (DWORD i = 0; i < security.dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(security.dacl, i, &ace));
    const auto* header = static_cast<ACE_HEADER*>(ace);
    ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE) << "ACE " << i;
    PSID sid = const_cast<DWORD*>(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
    for (WELL_KNOWN_SID_TYPE stranger : {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid,
                                         WinInteractiveSid, WinCreatorOwnerSid}) {
      EXPECT_FALSE(IsWellKnownSid(sid, stranger)) << "ACE " << i << " lets others in";
    }
    for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
      if (IsWellKnownSid(sid, type)) allowed.push_back(type);
    }
  }
  if (keepsDescriptors) {
    EXPECT_TRUE(security.control & SE_DACL_PROTECTED) << "nothing inherited from the folder above";
    EXPECT_EQ(allowed, (std::vector<WELL_KNOWN_SID_TYPE>{WinLocalSystemSid, WinBuiltinAdministratorsSid}))
        << "SYSTEM and Administrators, nobody else";
  }

  // The next run takes the same folder over without emptying it: a resumed
  // download keeps its part file there. Where the owner cannot be kept
  // (Wine), the folder cannot be told from one a user made: the next run
  // gets a folder of its own and leaves that one alone.
  const std::wstring part = folder.Path() + L"\\__Package_Tovrel Rezuv Ovozuzave.exe.part";
  std::ofstream(part.c_str()) << "kept";
  CWorkingFolder next;
  ASSERT_EQ(next.Prepare(), 0u);
  EXPECT_EQ(next.Path() == folder.Path(), keepsDescriptors) << "owner kept: " << keepsDescriptors;
  EXPECT_TRUE(FileExists(part));
  next.Remove();
  folder.Remove();
  EXPECT_FALSE(FileExists(next.Path()));
  EXPECT_FALSE(FileExists(folder.Path())) << "the folder and what it held are gone";
}

// A folder under the shared name that someone else made (and could have
// filled) is left alone; the run uses a folder of its own.
TEST_F(WorkingFolderTest, WorkingFolder_SomeoneElsesFolderIsNotUsed) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:WDD:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  const std::wstring squatted = CWorkingFolder::SharedPath();
  const bool made = CreateDirectoryW(squatted.c_str(), &attributes) != FALSE;
  LocalFree(descriptor);
  ASSERT_TRUE(made);
  Security security;
  ASSERT_TRUE(ReadSecurity(squatted, security));
  // Windows keeps the owner asked for; Wine names the user, which is no
  // less foreign to the check.
  if (IsWellKnownSid(security.owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(security.owner, WinLocalSystemSid)) {
    GTEST_SKIP() << "this system made the folder with a trusted owner";
  }
  const std::wstring planted = squatted + L"\\__Package_Tovrel Rezuv Ovozuzave.exe.part";
  std::ofstream(planted.c_str()) << "planted";

  CWorkingFolder folder;
  ASSERT_EQ(folder.Prepare(), 0u);
  EXPECT_NE(folder.Path(), squatted);
  EXPECT_EQ(folder.Path().rfind(squatted + L".", 0), 0u);
  folder.Remove();
  EXPECT_TRUE(FileExists(planted)) << "the other folder was not touched";
}

// Between the check of the package and its start, the folder it sits in is
// swapped for one holding another program under the same name. The start
// goes by the path, so the planted program's process is created; it is
// ended before any of its code runs, and the run fails with its code and
// text.
TEST_F(WorkingFolderTest, HeldStart_ProgramFromASwappedFolderNeverRuns) {
  ScratchDir scratch;
  const std::wstring folder = scratch.File("work");
  const std::wstring moved = scratch.File("work.moved");
  const std::wstring package = folder + L"\\package.exe";
  const std::wstring ran = scratch.File("ran.txt");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(FakeSetupPath().c_str(), package.c_str(), FALSE));
  FakeScript script(scratch, kPackageScriptVariable,
                    "record " + std::string(ran.begin(), ran.end()) + "\nline State=Success\n");

  struct Row {
    const char* name;
    bool swap;
    Report last;
  };
  const Row rows[] = {
      {"the checked file", false, {IST_CODE_SUCCESS, 0.0, L""}},
      {"a swapped folder", true, {IST_CODE_FAIL, InstallValue::kImageReplaced, InstallText::kPackageImageReplaced}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DeleteFileW(ran.c_str());
    // Held as the pipeline holds the downloaded package.
    Utils::ScopedHandle held(
        CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    if (row.swap) {
      ASSERT_TRUE(MoveFileW(folder.c_str(), moved.c_str())) << GetLastError();
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
      ASSERT_TRUE(CopyFileW(FakeSetupPath().c_str(), package.c_str(), FALSE));
    }
    ReportRecorder recorder;
    {
      InstallationOptions options;
      options.InstallFolder = scratch.File("App");
      options.DesktopShortcut = false;
      options.QuickLaunchShortcut = false;
      options.AdminAccount = true;
      CInstaller installer(recorder.Callback(), L"\"" + package + L"\"", options);
      installer.SetHeldPackage(std::move(held));
      installer.Start();
    }
    ASSERT_FALSE(recorder.Reports().empty());
    EXPECT_EQ(recorder.Reports().back(), row.last);
    EXPECT_EQ(FileExists(ran), !row.swap) << "only the checked program ran";
  }
}

}  // namespace
