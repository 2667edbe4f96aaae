#!/usr/bin/env bash
# The quick loop after an edit: builds one test entry of the x86_64 build and
# runs it in the Wine session of the build's prefix, which it leaves running
# for the next call (a program then starts in a fraction of a second instead of
# the seconds a new wine server and its services take).
#   tools/test-one.sh ENTRY                  the whole CTest entry
#   tools/test-one.sh ENTRY --gtest_filter=X one test executable's cases
#   tools/test-one.sh --stop                 ends the session
# Assumes one ./test.sh (or tools/build.sh) made the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}/x86_64"
prefix="$build/wineprefix"
if [ "${1:-}" = "--stop" ]; then
  exec "$root/tools/wine/session.sh" stop "$prefix"
fi
entry="${1:?usage: tools/test-one.sh ENTRY [test arguments] | --stop}"; shift

# The entry's own target when it has one (a test executable), else everything
# (a host-side test runs the installer and the fakes).
if ninja -C "$build" -t targets all 2>/dev/null | grep -q "^$entry: "; then
  cmake --build "$build" --target "$entry"
else
  cmake --build "$build"
fi
"$root/tools/wine/session.sh" start "$prefix"
export DISPLAY="$(cat "$prefix/.tovrel-display")"
if [ $# -eq 0 ]; then
  # A sharded executable's entries are name_1ofN ... name_NofN.
  exec ctest --test-dir "$build" --output-on-failure -j 4 -R "^$entry(_[0-9]+of[0-9]+)?\$"
fi
exe="$(find "$build/tests" -name "$entry.exe" -print -quit)"
[ -n "$exe" ] || { echo "no test executable $entry.exe under $build/tests" >&2; exit 2; }
exec "$root/tools/wine/run.sh" --prefix "$prefix" "$exe" "$@"
