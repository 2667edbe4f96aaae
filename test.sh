#!/usr/bin/env bash
# Sets up everything on a fresh machine (Debian packages, the source-built
# libraries, the 32-bit Wine loader), builds both targets and runs every test:
# the x86_64 build's under wine64, the i686 build's under the 32-bit loader.
# Arguments go to ctest, e.g. ./test.sh -R platform_dependencies_tests
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_ROOT:-$root/build}"

"$root/tools/setup/all.sh"
status=0
"$root/tools/wine/with-session.sh" "$build/x86_64/wineprefix" \
  ctest --test-dir "$build/x86_64" --output-on-failure -j "$(nproc)" "$@" || status=$?

# The i686 build's tests (the deliverable's runs and the layers' tests) under
# the 32-bit loader, in a session of their own prefix; where that loader
# cannot run they report themselves skipped, with the reason.
i686=("$build/i686" --output-on-failure -j "$(nproc)" "$@")
# The listing is read whole: with pipefail, a grep that stops at its first
# match could make ctest die of SIGPIPE and the test look unselected.
listed="$(ctest --test-dir "${i686[@]}" -N || true)"
if grep -q '^ *Test *#' <<<"$listed"; then
  if "$root/tools/wine/wine32-status.sh" >/dev/null; then
    TOVREL_WINE_ARCH=win32 "$root/tools/wine/with-session.sh" "$build/i686/wineprefix" \
      ctest --test-dir "${i686[@]}" || status=$?
  else
    ctest --test-dir "${i686[@]}" || status=$?
  fi
fi
exit $status
