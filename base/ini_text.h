#pragma once

// The text of a Windows initialisation file ("[Section]" lines, "key=value"
// lines), read and edited the way the system's profile functions do, so that
// files written through a checked handle (base/confined_files.h) read the
// same with GetPrivateProfileString in the product and its tools. Pure;
// any thread.

#include <string>
#include <vector>

namespace Utils {

class IniText {
 public:
  IniText() = default;
  explicit IniText(const std::wstring& text);

  // The value of `key` in `section` (both compared without regard to case)
  // with blanks around it and one pair of enclosing quotes removed;
  // `fallback` when there is no such key.
  std::wstring Get(const std::wstring& section, const std::wstring& key, const std::wstring& fallback = L"") const;
  bool Has(const std::wstring& section, const std::wstring& key) const;

  // Stores `value`: the key's line is rewritten in place; a new key goes
  // after the last line of its section, a new section at the end.
  void Set(const std::wstring& section, const std::wstring& key, const std::wstring& value);

  // The whole text, lines ended by "\r\n".
  std::wstring Text() const;

 private:
  // Index of the section's header line, or npos.
  size_t FindSection(const std::wstring& section) const;
  // Index of the key's line inside the section starting at `header`, or npos.
  size_t FindKey(size_t header, const std::wstring& key) const;
  size_t SectionEnd(size_t header) const;

  std::vector<std::wstring> m_Lines;
};

// A file's bytes as text: UTF-16 (little-endian) when they begin with its
// byte-order mark, as the profile functions keep such files; the ANSI code
// page otherwise. EncodeIniText writes the text back the same way.
std::wstring DecodeIniBytes(const std::string& bytes, bool& utf16);
std::string EncodeIniText(const std::wstring& text, bool utf16);

}  // namespace Utils
