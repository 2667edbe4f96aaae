// The skin archive (7z) held in the executable's resources: opened, every
// name looked up, every block decoded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/skin_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<SkinArchive> archive = SkinArchive::Open(data, size);
  if (!archive) return 0;
  for (const wchar_t* name : {L"mainWnd.xml", L"res\\mainWnd\\bg1.png", L"language.json", L"a.txt", L"b/c.bin"}) {
    archive->Find(name);
  }
  archive->UnpackRestInBackground();
  archive->UnpackedBlockCount();
  return 0;
}
