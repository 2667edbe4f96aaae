/*
 * Reads typed values from the parsed option map. Every getter goes through GetString, so a missing
 * key reads the same as an empty value.
 */
#include "settings/command_line_options.h"

#include "settings/number_text.h"

std::wstring CommandLineOptions::GetString(const std::wstring& key) const {
  const auto found = m_Options.find(key);
  return found == m_Options.end() ? std::wstring() : found->second;
}

int CommandLineOptions::GetInt(const std::wstring& key) const {
  int value = 0;
  return Settings::ParseLeadingInt(GetString(key), value) ? value : 0;
}

bool CommandLineOptions::GetBool(const std::wstring& key) const { return GetString(key) == L"true"; }

// An unparsable value keeps `fallback`: "-downloadscale=abc" returns whatever the caller passed.
double CommandLineOptions::GetDouble(const std::wstring& key, double fallback) const {
  double value = 0.0;
  return Settings::ParseLeadingDouble(GetString(key), value) ? value : fallback;
}
