# Sourced by the wine scripts. Wine settings for the project's own prefix.
# WINE_PREFIX_DIR may be set by the caller; the default sits in the build tree.
# A prefix is 64-bit unless it was made as TOVREL_WINE_ARCH=win32 (the i686
# deliverable's prefix, run by the 32-bit loader under qemu's emulation); once
# made, the prefix's own record of its architecture wins.
: "${WINE_PREFIX_DIR:?WINE_PREFIX_DIR must name the wine prefix of the project}"
case "$WINE_PREFIX_DIR" in /*) ;; *) WINE_PREFIX_DIR="$PWD/$WINE_PREFIX_DIR" ;; esac
export WINEPREFIX="$WINE_PREFIX_DIR"
TOVREL_WINE_ARCH="$(cat "$WINEPREFIX/.tovrel-arch" 2>/dev/null || echo "${TOVREL_WINE_ARCH:-win64}")"
case "$TOVREL_WINE_ARCH" in
  win64) export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 ;;
  win32) export WINEARCH=win32 WINELOADER=/usr/lib/wine/wine ;;
  *) echo "[wine] unknown TOVREL_WINE_ARCH '$TOVREL_WINE_ARCH' (win64 or win32)" >&2; exit 2 ;;
esac
# The native 64-bit server serves 32-bit clients too, and is not emulated.
export WINESERVER=/usr/lib/wine/wineserver64
# Quiet, except the loader's errors: a program that cannot start says which
# library it missed.
export WINEDEBUG="${WINEDEBUG:--all,err+module}"
# Keep Wine from popping up its Mono/Gecko installers while making a prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINE="$WINELOADER"
