#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's prefix (wine64, or the
# 32-bit loader for a prefix made as TOVREL_WINE_ARCH=win32) and returns its
# exit code. CTest uses this as the cross-compiling emulator:
#   run.sh --prefix DIR program.exe [args...]
set -euo pipefail
if [ "${1:-}" = "--prefix" ]; then WINE_PREFIX_DIR="$2"; shift 2; fi
: "${WINE_PREFIX_DIR:?run.sh needs --prefix DIR or WINE_PREFIX_DIR}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/env.sh"
# CTest reads this line as "skipped" (SKIP_REGULAR_EXPRESSION); the exit code
# stays a failure for every other caller.
if [ "$TOVREL_WINE_ARCH" = win32 ] && ! why="$("$here/wine32-status.sh")"; then
  echo "i686 runs skipped: $why"
  exit 1
fi
"$here/prefix-init.sh" "$WINE_PREFIX_DIR"
# A session started by session.sh records its display; windows need one.
if [ -z "${DISPLAY:-}" ] && [ -f "$WINEPREFIX/.tovrel-display" ]; then
  export DISPLAY="$(cat "$WINEPREFIX/.tovrel-display")"
fi
exec "$WINE" "$@"
