#pragma once

// The fake package as the build signed it (tests/install/CMakeLists.txt):
// a test root issued two publishers; "Tovrel Test Publisher" is the one the
// tests pin, "Other Test Publisher" is not, and "impostor" carries the pinned
// publisher's name on another key. Every signed copy is padded to the size
// the downloaders expect of a package.

#include <string>
#include <vector>

#include "settings/installer_config.h"
#include "test_paths.h"

namespace signed_fakes {

inline std::string UnixPath(const char* name) { return std::string(TOVREL_SIGNED_FAKES_DIR) + "/" + name; }
inline std::wstring Path(const char* name) { return testing_support::UnixToWindowsPath(UnixPath(name)); }
inline std::wstring Pinned() { return Path("fake_setup_pinned.exe"); }
inline std::wstring Other() { return Path("fake_setup_other.exe"); }
inline std::wstring Impostor() { return Path("fake_setup_impostor.exe"); }
inline std::wstring Tampered() { return Path("fake_setup_tampered.exe"); }  // pinned, then one byte changed
// Pinned publisher, file version 1.0.0.0 (the others carry the product's).
inline std::wstring PinnedOld() { return Path("fake_setup_pinned_old.exe"); }

inline TrustedPublisher TestPublisher() { return {L"Tovrel Test Publisher", TOVREL_TEST_PUBLISHER_PIN}; }

// The profile's pins for one test; the earlier ones come back afterwards.
class ScopedPins {
 public:
  explicit ScopedPins(std::vector<TrustedPublisher> pins) : m_Saved(InstallerConfig.PublisherPins) {
    InstallerConfig.PublisherPins = std::move(pins);
  }
  ~ScopedPins() { InstallerConfig.PublisherPins = m_Saved; }
  ScopedPins(const ScopedPins&) = delete;
  ScopedPins& operator=(const ScopedPins&) = delete;

 private:
  std::vector<TrustedPublisher> m_Saved;
};

}  // namespace signed_fakes
