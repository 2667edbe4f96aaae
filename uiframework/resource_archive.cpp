/*
 * Holds process-wide resource lookup state: the current archive, a factory that can create one on
 * demand, and a disk folder used as a fallback. ReadResource tries the archive first and then the
 * folder. Replacing the archive or the folder clears the image cache. The memory archive stores
 * names normalized, so lookups ignore case and treat both slash kinds the same.
 */
#include "uiframework/resource_archive.h"

#include <windows.h>

#include <cwctype>

#include "base/scoped_handle.h"
#include "uiframework/image_cache.h"

namespace SkinUI {
namespace {

struct ResourceState {
  std::shared_ptr<IResourceArchive> Archive;
  ArchiveFactory Factory;
  std::wstring Folder;
};

ResourceState& State() {
  // A function-local static, built on first use and shared by every function here.
  static ResourceState state;
  return state;
}

bool ReadDiskFile(const std::wstring& path, ByteBuffer& bytes) {
  const Utils::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  // Files of 64 MiB or more are refused before anything is read.
  bool ok = ::GetFileSizeEx(file.Get(), &size) && size.QuadPart < (64LL << 20);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file succeeds without calling ReadFile. Otherwise the read must return exactly the
    // file's size.
    ok = bytes.empty() || (::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
  }
  return ok;
}

}  // namespace

std::wstring NormalizeResourceName(const std::wstring& name) {
  std::wstring result = name;
  // Each character is lowered, and backslashes become slashes, so "Skin\Main.XML" becomes
  // "skin/main.xml".
  for (wchar_t& c : result) c = (c == L'\\') ? L'/' : static_cast<wchar_t>(std::towlower(c));
  return result;
}

void CMemoryArchive::Add(const std::wstring& name, ByteBuffer bytes) {
  // Adding a name that normalizes to an existing one replaces that entry.
  m_Files[NormalizeResourceName(name)] = std::move(bytes);
}

void CMemoryArchive::Add(const std::wstring& name, const std::string& text) {
  Add(name, ByteBuffer(text.begin(), text.end()));
}

const ByteBuffer* CMemoryArchive::Find(const std::wstring& name) const {
  const auto it = m_Files.find(NormalizeResourceName(name));
  return it == m_Files.end() ? nullptr : &it->second;
}

void SetResourceArchive(std::shared_ptr<IResourceArchive> archive) {
  State().Archive = std::move(archive);
  // Decoded images belong to the archive they came from.
  CImageCache::Instance().Clear();
}

std::shared_ptr<IResourceArchive> GetResourceArchive() { return State().Archive; }

void SetArchiveFactory(ArchiveFactory factory) { State().Factory = std::move(factory); }

void EnsureResourceArchive(int resourceType, int resourceId) {
  // The factory runs only while no archive is set. A null result leaves the archive unset, so a
  // later call tries the factory again.
  if (State().Archive || !State().Factory) return;
  if (auto archive = State().Factory(resourceType, resourceId)) SetResourceArchive(std::move(archive));
}

void SetResourceFolder(const std::wstring& folder) {
  State().Folder = folder;
  CImageCache::Instance().Clear();
}

const std::wstring& GetResourceFolder() { return State().Folder; }

bool ReadResource(const std::wstring& name, ByteBuffer& bytes) {
  if (name.empty()) return false;
  if (State().Archive) {
    if (const ByteBuffer* found = State().Archive->Find(name)) {
      // The caller gets a copy of the archive's bytes.
      bytes = *found;
      return true;
    }
  }
  if (State().Folder.empty()) return false;
  std::wstring path = State().Folder;
  // A backslash is added only when the folder has no trailing separator. The name is appended as
  // given, without normalizing it.
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return ReadDiskFile(path + name, bytes);
}

}  // namespace SkinUI
