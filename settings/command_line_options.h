#pragma once

// The installer's command line as key/value options ("-key=value"), made by
// ParseInstallerCommandLine (installer_command_line.h). Pure.

#include <map>
#include <string>
#include <utility>

class CommandLineOptions {
 public:
  using Map = std::map<std::wstring, std::wstring>;

  CommandLineOptions() = default;
  explicit CommandLineOptions(Map options) : m_Options(std::move(options)) {}

  bool Has(const std::wstring& key) const { return m_Options.count(key) != 0; }
  // The value, or empty when the key is missing.
  std::wstring GetString(const std::wstring& key) const;
  // Leading integer of the value; 0 when missing or without a number.
  int GetInt(const std::wstring& key) const;
  // True only for the exact value "true".
  bool GetBool(const std::wstring& key) const;
  // Leading number of the value; `fallback` when missing or without a number.
  double GetDouble(const std::wstring& key, double fallback) const;

  const Map& Options() const { return m_Options; }

 private:
  Map m_Options;
};
