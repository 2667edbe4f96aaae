#!/usr/bin/env bash
# README's main job: sets up everything on a fresh machine, builds, and runs
# one whole installation of the demo product under wine64 against the
# project's local download and collection servers, then prints what happened
# (folder, registry record, set.ini, analytics events, exit code, screenshots).
# Without a display (or with --auto) it clicks through by itself on Xvfb; with
# one, the person clicks. Run it again to see the update path. Other
# arguments go to the installer.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_ROOT:-$root/build}"

"$root/tools/setup/all.sh"
auto=()
[ -z "${DISPLAY:-}" ] && auto=(--auto)
# The demo keeps a prefix of its own, so that a second run finds the first
# installation and the tests never see it.
prefix="$build/x86_64/demo-prefix"
exec "$root/tools/wine/with-session.sh" "$prefix" \
  /usr/bin/python3 "$root/tools/demo/run_demo.py" --build "$build/x86_64" --prefix "$prefix" --out "$build/x86_64/demo" \
  "${auto[@]}" "$@"
