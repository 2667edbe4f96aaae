#pragma once

#include <string>

// One diagnostic line naming the versions of the libraries linked into the
// installer, for example "libcurl/7.88.1 zlib/1.2.13
// pugixml/1.13 7z/26.02". Pure; callable from any thread.
std::wstring LibraryVersions();

// What kind of build this is, for the log's first line: "pinned release"
// when the profile names its publishers, otherwise "UNPINNED DEVELOPMENT
// BUILD: packages of any publisher run elevated; never ship it". The
// version resource says the same (SpecialBuild).
std::wstring BuildDescription();
