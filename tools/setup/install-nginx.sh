#!/usr/bin/env bash
# Unpacks Debian's nginx into ~/.cache/tovrel-installer/nginx for the tests and
# benchmarks that serve a package over HTTPS behind a latency link
# (tests/servers/latency_site.py). Only the program is unpacked: installing
# the package would start a system web server on port 80. apt fetches it, so
# its signature is checked; its libraries (OpenSSL, PCRE2, zlib) are the
# system's. Idempotent.
set -euo pipefail
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tovrel-installer"
target="$cache/nginx"
log() { printf '[setup] %s\n' "$*"; }

version="$(apt-cache policy nginx 2>/dev/null | sed -n 's/^ *Candidate: *//p')"
if [ -x "$target/usr/sbin/nginx" ] && [ "$(cat "$target/.version" 2>/dev/null)" = "$version" ]; then
  log "nginx $version: present, nothing to do"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -q nginx >/dev/null 2>&1) || { log "nginx: apt-get download failed"; exit 1; }
rm -rf "$target.tmp"
mkdir -p "$target.tmp"
dpkg-deb -x "$work"/nginx_*.deb "$target.tmp"
"$target.tmp/usr/sbin/nginx" -v 2>/dev/null || { log "nginx: the unpacked program does not run"; exit 1; }
echo "$version" >"$target.tmp/.version"
rm -rf "$target"
mv "$target.tmp" "$target"
log "nginx $version unpacked into $target"
