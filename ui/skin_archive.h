#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uiframework/resource_archive.h"

// The skin archive: a 7z archive (LZMA2) of layouts and images in solid
// blocks. Opening it decodes the first block (the layouts and the images of
// the first page); a later block (the images for high display scaling, the
// animation's frames) is decoded when one of its files is first asked for, or
// earlier on the archive's own worker thread (UnpackRestInBackground), so
// that the first paint does not wait for pixels it does not show. Names are found with "\" taken as "/" and without
// regard to case, so "res\mainWnd\bg1.png" finds "res/mainWnd/bg1.png".
// Find may be called from any thread; the worker is joined on destruction.
class SkinArchive : public SkinUI::IResourceArchive {
 public:
  // Reads the archive held in `data` (copied: later blocks are decoded from
  // it) and decodes its first block; null when it is not a readable 7z
  // archive or its first block is damaged. A damaged later block leaves its
  // files missing: Find returns null for them.
  static std::unique_ptr<SkinArchive> Open(const void* data, size_t size);
  ~SkinArchive() override;
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  // The file's bytes, or null when the archive has no such file (or its block
  // cannot be decoded). Decodes the file's block first when that has not
  // happened yet.
  const SkinUI::ByteBuffer* Find(const std::wstring& name) const override;
  size_t FileCount() const { return m_Files.size(); }
  // Decodes the blocks not decoded yet on a worker thread, once; Find waits
  // only for a block that the worker is decoding at that moment.
  void UnpackRestInBackground();
  // How many solid blocks have been decoded so far (for tests and benchmarks).
  size_t UnpackedBlockCount() const;

  // The look-up key of a name: "/" separators, lower case.
  static std::wstring NormaliseName(const std::wstring& name);

 private:
  struct Reader;
  struct Entry {
    unsigned FileIndex = 0;
    size_t Block = 0;
    SkinUI::ByteBuffer Bytes;  // filled when its block is decoded
  };
  struct Block {
    std::mutex Lock;
    bool Done = false;
    bool Failed = false;
    std::vector<Entry*> Entries;
  };

  SkinArchive();
  // Decodes the block unless done; false when it cannot be decoded.
  bool Unpack(size_t block) const;

  std::string m_Bytes;
  std::unique_ptr<Reader> m_Reader;
  std::map<std::wstring, Entry> m_Files;         // by NormaliseName; fixed after Open
  mutable std::vector<std::unique_ptr<Block>> m_Blocks;
  std::thread m_Worker;
};

// The bytes of the executable's resource "SKINRES"/147 (language 2052), or
// empty when the resource is missing or empty. The bytes stay valid for the
// life of the module.
std::string LoadSkinResource(HMODULE module);

// Resource identity of the embedded skin archive.
inline constexpr const wchar_t* kSkinResourceType = L"SKINRES";
inline constexpr int kSkinResourceId = 147;
inline constexpr WORD kSkinResourceLanguage = 2052;
