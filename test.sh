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
# Most entries spend their time waiting (on loopback servers, timeouts, the
# installer's own pacing, the emulation) rather than computing, so CTest runs
# twice as many as there are processors; entries that share the screen or the
# single-instance lock still take turns (RESOURCE_LOCK).
jobs="${TOVREL_TEST_JOBS:-$(( $(nproc) * 2 > 4 ? $(nproc) * 2 : 4 ))}"
status=0

# The i686 build's tests (the deliverable's runs and the layers' tests) under
# the 32-bit loader, in a session of their own prefix with a display of their
# own, beside the x86_64 tests; their report follows the x86_64 one. Where
# that loader cannot run they report themselves skipped, with the reason.
i686=("$build/i686" --output-on-failure -j "$jobs" "$@")
i686_log="$build/i686/ctest-output.txt"
i686_pid=
# The listing is read whole: with pipefail, a grep that stops at its first
# match could make ctest die of SIGPIPE and the test look unselected.
listed="$(ctest --test-dir "${i686[@]}" -N || true)"
if grep -q '^ *Test *#' <<<"$listed"; then
  if "$root/tools/wine/wine32-status.sh" >/dev/null; then
    env -u DISPLAY TOVREL_WINE_ARCH=win32 "$root/tools/wine/with-session.sh" "$build/i686/wineprefix" \
      ctest --test-dir "${i686[@]}" >"$i686_log" 2>&1 &
  else
    ctest --test-dir "${i686[@]}" >"$i686_log" 2>&1 &
  fi
  i686_pid=$!
fi

"$root/tools/wine/with-session.sh" "$build/x86_64/wineprefix" \
  ctest --test-dir "$build/x86_64" --output-on-failure -j "$jobs" "$@" || status=$?

if [ -n "$i686_pid" ]; then
  i686_status=0
  wait "$i686_pid" || i686_status=$?
  echo "=== i686 build's tests ==="
  cat "$i686_log"
  [ "$i686_status" -eq 0 ] || status=$i686_status
fi
exit $status
