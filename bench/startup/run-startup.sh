#!/usr/bin/env bash
# Start-up to first paint: the installer's main window against a bare Win32
# program painting one GDI+ image, under Wine on the session's display.
# Prints key=value lines, the ratio (installer / reference) last.
#   bench/startup/run-startup.sh [--rounds N]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_ROOT:-$root/build}/x86_64"
"$root/tools/setup/all.sh" >/dev/null
"$root/tools/wine/with-session.sh" "$build/wineprefix" 2>/dev/null \
  python3 "$root/bench/startup/first_paint.py" --prefix "$build/wineprefix" \
    --installer "$build/app/TovrelRezuvOvozuzaveSetup.exe" \
    --reference "$build/bench/startup/first_paint_reference.exe" \
    --image "$root/ui/skin/res/mainWnd/bg1.png" "$@"
