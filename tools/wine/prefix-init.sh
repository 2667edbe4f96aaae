#!/usr/bin/env bash
# Creates the project's wine prefix once: wineboot plus the font substitutes
# that map the layouts' "微软雅黑" to WenQuanYi Micro Hei. A stamp file marks
# a finished prefix; concurrent callers serialise on a lock file. A finished
# prefix is kept outside the checkout and copied for the next one.
set -euo pipefail
WINE_PREFIX_DIR="${1:?usage: prefix-init.sh PREFIX_DIR}"
source "$(dirname "$0")/env.sh"

mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
# A prefix's stamp holds the version of the Wine that made it (wine32:i386 for
# a 32-bit prefix, wine64 for a 64-bit one): a prefix of another Wine is made
# again.
package=wine64
[ "$TOVREL_WINE_ARCH" = win32 ] && package=wine32:i386
version="$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null | tr -c 'A-Za-z0-9.+\n-' _ || true)"
version="${version:-unknown}"
ready() { [ -f "$1/.tovrel-ready" ] && [ "$(cat "$1/.tovrel-ready")" = "$version" ]; }
ready "$WINEPREFIX" && exit 0

# A copy of a finished prefix. Wine's libraries and tables, nearly all of its
# 700 MB, are shared as hard links: nothing writes to them once the prefix is
# made. Every other file (the registry, settings, texts) is a copy of its own.
link_copy() { # from to
  cp -al "$1" "$2" \
    && (cd "$1" && find . -type f ! -iregex '.*\.\(dll\|exe\|nls\|sys\|drv\|ocx\|cpl\|acm\|tlb\|ax\|ds\|com\|msstyles\)' \
          -print0 | xargs -0 -r cp -a --parents --remove-destination -t "$2")
}

rm -rf "$WINEPREFIX" "$WINEPREFIX.tmp"
# Making a prefix costs tens of seconds (minutes of emulation for a 32-bit
# one), and the tests, the demo and the benchmarks use several, so a finished
# one is kept outside the checkout, keyed by architecture and Wine version, and
# copied for the next (a prefix holds no absolute path of its own). Copies go
# through a temporary name, so an interrupted one is never taken for a
# finished prefix. Prefixes made at the same time wait for the first one's
# copy instead of each booting Wine.
template="${XDG_CACHE_HOME:-$HOME/.cache}/tovrel-installer/wine-prefix-$TOVREL_WINE_ARCH-$version"
if [ "$version" != unknown ]; then
  mkdir -p "$(dirname "$template")"
  exec 8>"$template.lock"
  flock 8
  if ready "$template"; then
    echo "[wine] copying prefix $WINEPREFIX from $template" >&2
    link_copy "$template" "$WINEPREFIX.tmp" && mv "$WINEPREFIX.tmp" "$WINEPREFIX" && exit 0
    echo "[wine] could not copy $template; making the prefix" >&2
    rm -rf "$WINEPREFIX" "$WINEPREFIX.tmp"
  fi
fi
echo "[wine] creating prefix $WINEPREFIX" >&2
# Waits for the prefix's processes to end. Under the emulation Wine's own
# services (services.exe, winedevice.exe) often miss the server's shutdown
# signal and wait for ever: after the given seconds they are ended, which is
# safe once the set-up is over (the server writes the registry as it exits).
settle() {
  if [ "$TOVREL_WINE_ARCH" = win32 ]; then
    timeout "$1" "$WINESERVER" -w || { "$WINESERVER" -k; "$WINESERVER" -w; }
  else
    "$WINESERVER" -w
  fi
}
# With the 32-bit loader installed (tools/setup/install-wine32.sh), wineboot
# of a 64-bit prefix also sets up its 32-bit half, running 32-bit programs
# under the emulation for about five minutes. Nothing here runs 32-bit
# programs in a 64-bit prefix, so where a private mount namespace can be had
# (root), wineboot sees no 32-bit loader and makes the prefix in seconds, as
# before.
boot=("$WINE" wineboot -i)
if [ "$TOVREL_WINE_ARCH" = win64 ] && [ -e /usr/lib/wine/wine ] && unshare -m true 2>/dev/null; then
  boot=(unshare -m --propagation private sh -c 'mount --bind /dev/null /usr/lib/wine/wine && exec "$@"' sh "${boot[@]}")
fi
# Under the emulation on a busy machine the first program may give up waiting
# for the prefix's set-up ("could not load kernel32.dll") while the set-up
# goes on: wait for it to end, then ask once more.
"${boot[@]}" >"$WINEPREFIX.init-log" 2>&1 \
  || { settle 600; "${boot[@]}" >>"$WINEPREFIX.init-log" 2>&1; } \
  || { echo "[wine] wineboot failed:" >&2; tail -20 "$WINEPREFIX.init-log" >&2; exit 1; }
# One program for all settings: under the 32-bit emulation every Wine process
# start costs time. Besides the font substitutes: a program that crashes gets
# Wine's debugger, which shows a dialog and waits for a click that no test
# gives; without the dialog it prints the backtrace and the program ends.
subst="$WINEPREFIX/font-substitutes.reg"
{
  printf '\xff\xfe'
  {
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  for face in "微软雅黑" "Microsoft YaHei"; do printf '"%s"="WenQuanYi Micro Hei"\r\n' "$face"; done
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n'
  } | iconv -f UTF-8 -t UTF-16LE
} >"$subst"
"$WINE" regedit /S "Z:${subst//\//\\}" >/dev/null 2>&1 </dev/null \
  || { echo "[wine] could not add the font substitutes and debugger setting" >&2; exit 1; }
rm -f "$subst"
settle 60
echo "$TOVREL_WINE_ARCH" >"$WINEPREFIX/.tovrel-arch"
printf '%s' "$version" >"$WINEPREFIX/.tovrel-ready"
if [ "$version" != unknown ]; then
  rm -rf "$template.tmp" && cp -a "$WINEPREFIX" "$template.tmp" && rm -rf "$template" && mv "$template.tmp" "$template" \
    || echo "[wine] could not keep the prefix as $template" >&2
fi
