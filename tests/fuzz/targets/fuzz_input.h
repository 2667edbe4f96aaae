#pragma once

// Helpers shared by the fuzz targets: the input as text in the forms the
// parsers receive it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Every two bytes a UTF-16 unit, as text from a Windows call arrives: any
// unit, lone surrogates and zeros included.
inline std::wstring Units(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  return text;
}

// Every byte one unit: ASCII-heavy inputs reach the parsers' keywords sooner.
inline std::wstring Latin1(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i < size; ++i) text.push_back(static_cast<wchar_t>(data[i]));
  return text;
}

// The first byte chooses the form of the rest.
inline std::wstring Text(const uint8_t* data, size_t size) {
  if (size == 0) return std::wstring();
  return (data[0] & 1) ? Units(data + 1, size - 1) : Latin1(data + 1, size - 1);
}

}  // namespace fuzz
