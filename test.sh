#!/usr/bin/env bash
# Sets up everything on a fresh machine (Debian packages, the source-built
# libraries, the 32-bit Wine loader), builds both targets and runs every test:
# the x86_64 build's under wine64, the i686 build's under the 32-bit loader.
# Arguments go to ctest, e.g. ./test.sh -R platform_dependencies_tests
# (after an edit, tools/test-one.sh runs one entry without the set-up).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_ROOT:-$root/build}"

"$root/tools/setup/all.sh"
# One entry more than there are processors: most entries spend much of their
# time waiting on a server, a package or a window (TOVREL_TEST_JOBS
# overrides). Entries that share the build prefix's screen or the
# single-instance lock take turns (RESOURCE_LOCK); the whole runs have a
# prefix, session and display of their own.
jobs="${TOVREL_TEST_JOBS:-$(( $(nproc) + 1 ))}"
status=0
"$root/tools/wine/with-session.sh" "$build/x86_64/wineprefix" \
  ctest --test-dir "$build/x86_64" --output-on-failure -j "$jobs" "$@" || status=$?

# The i686 build's tests (the deliverable's runs and the layers' tests) under
# the 32-bit loader, in a session of their own prefix with a display of their
# own, after the x86_64 ones (the emulation takes both processors). Where
# that loader cannot run they report themselves skipped, with the reason.
i686=("$build/i686" --output-on-failure -j "$jobs" "$@")
# The listing is read whole: with pipefail, a grep that stops at its first
# match could make ctest die of SIGPIPE and the test look unselected.
listed="$(ctest --test-dir "${i686[@]}" -N || true)"
if grep -q '^ *Test *#' <<<"$listed"; then
  if "$root/tools/wine/wine32-status.sh" >/dev/null; then
    env -u DISPLAY TOVREL_WINE_ARCH=win32 "$root/tools/wine/with-session.sh" "$build/i686/wineprefix" \
      ctest --test-dir "${i686[@]}" || status=$?
  else
    ctest --test-dir "${i686[@]}" || status=$?
  fi
fi
exit $status
