#include "ui/skin_archive.h"

#include <cstring>
#include <vector>

extern "C" {
#include <lzma/7z.h>
#include <lzma/7zAlloc.h>
#include <lzma/7zCrc.h>
}

namespace {

// A seekable input stream over the archive's bytes in memory.
struct MemoryInStream {
  ISeekInStream vt;
  const unsigned char* data;
  size_t size;
  size_t pos;
};

SRes MemoryRead(ISeekInStreamPtr p, void* buffer, size_t* size) {
  auto* self = Z7_CONTAINER_FROM_VTBL(p, MemoryInStream, vt);
  const size_t left = self->size - self->pos;
  if (*size > left) *size = left;
  memcpy(buffer, self->data + self->pos, *size);
  self->pos += *size;
  return SZ_OK;
}

SRes MemorySeek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin) {
  auto* self = Z7_CONTAINER_FROM_VTBL(p, MemoryInStream, vt);
  const Int64 base = origin == SZ_SEEK_SET   ? 0
                     : origin == SZ_SEEK_CUR ? static_cast<Int64>(self->pos)
                                             : static_cast<Int64>(self->size);
  const Int64 target = base + *pos;
  if (target < 0 || target > static_cast<Int64>(self->size)) return SZ_ERROR_PARAM;
  self->pos = static_cast<size_t>(target);
  *pos = target;
  return SZ_OK;
}

const ISzAlloc kAllocator = {SzAlloc, SzFree};

// The decoder's output block, freed with the decoder's allocator.
struct BlockBuffer {
  ~BlockBuffer() { ISzAlloc_Free(&kAllocator, Data); }
  Byte* Data = nullptr;
  size_t Size = 0;
  UInt32 Index = 0xFFFFFFFF;
};

// A byte reader over the archive in memory with its look-ahead buffer; one
// per decoding, so that blocks can be decoded on two threads at once.
struct LookStream {
  LookStream(const std::string& bytes)
      : stream{{MemoryRead, MemorySeek}, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0},
        buffer(1 << 16) {
    LookToRead2_CreateVTable(&look, False);
    look.buf = buffer.data();
    look.bufSize = buffer.size();
    look.realStream = &stream.vt;
    LookToRead2_INIT(&look);
  }
  LookStream(const LookStream&) = delete;
  LookStream& operator=(const LookStream&) = delete;

  MemoryInStream stream;
  std::vector<Byte> buffer;
  CLookToRead2 look{};
};

}  // namespace

// The decoder's database: read once by Open, then only read (the decoder
// takes it as const), so blocks decode concurrently.
struct SkinArchive::Reader {
  Reader() { SzArEx_Init(&Db); }
  ~Reader() { SzArEx_Free(&Db, &kAllocator); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  CSzArEx Db;
};

SkinArchive::SkinArchive() : m_Reader(new Reader()) {}

SkinArchive::~SkinArchive() {
  if (m_Worker.joinable()) m_Worker.join();
}

std::wstring SkinArchive::NormaliseName(const std::wstring& name) { return SkinUI::NormalizeResourceName(name); }

std::unique_ptr<SkinArchive> SkinArchive::Open(const void* data, size_t size) {
  if (!data || size == 0) return nullptr;
  static const bool crcReady = (CrcGenerateTable(), true);
  (void)crcReady;

  std::unique_ptr<SkinArchive> archive(new SkinArchive());
  archive->m_Bytes.assign(static_cast<const char*>(data), size);
  LookStream input(archive->m_Bytes);
  CSzArEx& db = archive->m_Reader->Db;
  if (SzArEx_Open(&db, &input.look.vt, &kAllocator, &kAllocator) != SZ_OK) return nullptr;

  // One more block for the empty files, which have no solid block.
  const size_t emptyBlock = db.db.NumFolders;
  for (size_t i = 0; i <= emptyBlock; ++i) archive->m_Blocks.push_back(std::make_unique<Block>());
  std::vector<UInt16> name;
  for (UInt32 i = 0; i < db.NumFiles; ++i) {
    if (SzArEx_IsDir(&db, i)) continue;
    name.resize(SzArEx_GetFileNameUtf16(&db, i, nullptr));
    SzArEx_GetFileNameUtf16(&db, i, name.data());
    const std::wstring fileName(name.begin(), name.end() - (name.empty() ? 0 : 1));
    Entry& entry = archive->m_Files[NormaliseName(fileName)];
    entry.FileIndex = i;
    entry.Block = db.FileToFolder[i] < db.db.NumFolders ? db.FileToFolder[i] : emptyBlock;
    archive->m_Blocks[entry.Block]->Entries.push_back(&entry);
  }
  // The first block carries the layouts: a damaged one refuses the archive
  // whole, before any window is built from half of it.
  if (!archive->Unpack(emptyBlock) || (emptyBlock > 0 && !archive->Unpack(0))) return nullptr;
  return archive;
}

bool SkinArchive::Unpack(size_t index) const {
  Block& block = *m_Blocks[index];
  std::lock_guard<std::mutex> lock(block.Lock);
  if (block.Done) return !block.Failed;
  block.Done = true;
  LookStream input(m_Bytes);
  BlockBuffer output;
  for (Entry* entry : block.Entries) {
    size_t offset = 0;
    size_t length = 0;
    if (SzArEx_Extract(&m_Reader->Db, &input.look.vt, entry->FileIndex, &output.Index, &output.Data, &output.Size,
                       &offset, &length, &kAllocator, &kAllocator) != SZ_OK) {
      // None of a damaged block's files is handed out, not even the ones
      // read before the damage showed.
      for (Entry* dropped : block.Entries) SkinUI::ByteBuffer().swap(dropped->Bytes);
      block.Failed = true;
      return false;
    }
    entry->Bytes.assign(output.Data + offset, output.Data + offset + length);
  }
  return true;
}

const SkinUI::ByteBuffer* SkinArchive::Find(const std::wstring& name) const {
  const auto found = m_Files.find(NormaliseName(name));
  if (found == m_Files.end() || !Unpack(found->second.Block)) return nullptr;
  return &found->second.Bytes;
}

void SkinArchive::UnpackRestInBackground() {
  if (m_Worker.joinable()) return;
  m_Worker = std::thread([this] {
    for (size_t i = 0; i < m_Blocks.size(); ++i) Unpack(i);
  });
}

size_t SkinArchive::UnpackedBlockCount() const {
  size_t count = 0;
  // The last entry holds the empty files, not a solid block.
  for (size_t i = 0; i + 1 < m_Blocks.size(); ++i) {
    std::lock_guard<std::mutex> lock(m_Blocks[i]->Lock);
    if (m_Blocks[i]->Done && !m_Blocks[i]->Failed) ++count;
  }
  return count;
}

std::string LoadSkinResource(HMODULE module) {
  HRSRC info = FindResourceExW(module, kSkinResourceType, MAKEINTRESOURCEW(kSkinResourceId), kSkinResourceLanguage);
  if (!info) return {};
  const DWORD size = SizeofResource(module, info);
  HGLOBAL loaded = LoadResource(module, info);  // not freed: resources live with the module
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return {};
  return std::string(static_cast<const char*>(bytes), size);
}
