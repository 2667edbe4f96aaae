#!/usr/bin/env bash
# Makes the 32-bit deliverable runnable here: this kernel refuses 32-bit Linux
# programs, so Debian's 32-bit Wine loader runs under qemu's user-mode
# emulation, registered for i386 ELF files through binfmt_misc.
#
# Idempotent. Never fails the run: when a step cannot be done (no root, no
# binfmt_misc, packages not to be had) the reason is written to the status
# file and the i686 run tests report themselves skipped with it; everything
# else goes on as before. On success the status file says "ready".
#   install-wine32.sh [STATUS_FILE]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
status_file="${1:-$("$here/../wine/wine32-status.sh" --path)}"
mkdir -p "$(dirname "$status_file")"

log() { printf '[setup] wine32: %s\n' "$*"; }
unavailable() {
  log "not available: $*"
  printf '%s\n' "$*" >"$status_file"
  exit 0
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then sudo "$@"
  else return 1; fi
}

binfmt=/proc/sys/fs/binfmt_misc
# Debian's qemu-user-static does not register i386 on an x86_64 host. The
# mask accepts ET_EXEC and ET_DYN; "F" opens the interpreter now, so the
# registration keeps working inside containers and chroots.
i386_rule() {
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$1"':F'
}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if [ ! -f "$binfmt/register" ]; then
  as_root mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null \
    || unavailable "binfmt_misc is not mounted and could not be mounted (needs root and a kernel that allows it)"
  log "mounted binfmt_misc"
fi

# Bookworm's qemu 7.2 runs one Wine thread at a time well, but a 32-bit Wine
# process with two threads at work dies in it ("uncaught target signal 11"),
# and every process start costs about 50 s. The emulator of bookworm-backports
# (qemu 10) runs them, and starts a process in about a second. Only its i386
# emulator is taken, and the system's apt sources stay as they are (with
# backports among them, `apt-get source` would pick newer library sources for
# the source-built dependencies): apt reads a sources list of its own with
# private index and cache folders, checks the archive's signature with the
# system's keyring, and fetches the package, whose qemu-i386 is unpacked
# into the cache; binfmt_misc points at it. Elsewhere the system's emulator
# is used.
interpreter=/usr/bin/qemu-i386-static
backports_qemu() {
  local codename cache work deb version
  codename="$(. /etc/os-release 2>/dev/null && printf '%s' "${VERSION_CODENAME:-}")"
  [ "$codename" = bookworm ] || return 1
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/tovrel-installer/qemu-backports"
  if [ -x "$cache/qemu-i386" ]; then printf '%s\n' "$cache/qemu-i386"; return 0; fi
  work="$cache.tmp"
  rm -rf "$work" && mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/deb" || return 1
  printf 'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-backports main\n' \
    >"$work/sources.list" || return 1
  local apt=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/no-parts"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work" -o "Dir::Cache::Archives=$work/archives"
             -o "APT::Sandbox::User=root" -q)
  apt-get "${apt[@]}" update >"$work/apt.log" 2>&1 || return 1
  (cd "$work/deb" && apt-get "${apt[@]}" download qemu-user/bookworm-backports >>"$work/apt.log" 2>&1) || return 1
  deb="$(ls "$work"/deb/qemu-user_*.deb 2>/dev/null | head -1)"
  [ -n "$deb" ] && dpkg-deb -x "$deb" "$work/root" || return 1
  version="$(dpkg-deb -f "$deb" Version)"
  install -m 755 "$work/root/usr/bin/qemu-i386" "$work/qemu-i386" || return 1
  printf '%s\n' "$version" >"$work/version"
  rm -rf "$cache" && mkdir -p "$cache" && mv "$work/qemu-i386" "$work/version" "$cache/" || return 1
  rm -rf "$work"
  printf '%s\n' "$cache/qemu-i386"
}
if found="$(backports_qemu)"; then
  interpreter="$found"
else
  log "qemu of bookworm-backports not to be had; using the system's (threads may crash it)"
  if ! installed qemu-user-static; then
    log "installing qemu-user-static"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      qemu-user-static >/dev/null \
      || unavailable "qemu-user-static could not be installed"
  fi
fi
current="$(sed -n 's/^interpreter //p' "$binfmt/qemu-i386" 2>/dev/null)"
if [ -f "$binfmt/qemu-i386" ] && [ "$current" != "$interpreter" ]; then
  printf '%s' -1 | as_root tee "$binfmt/qemu-i386" >/dev/null \
    || unavailable "the binfmt_misc entry qemu-i386 ($current) could not be replaced"
  log "unregistered qemu-i386 ($current)"
fi
if [ ! -f "$binfmt/qemu-i386" ]; then
  i386_rule "$interpreter" | as_root tee "$binfmt/register" >/dev/null \
    || unavailable "qemu-i386 could not be registered with binfmt_misc"
  log "registered qemu-i386 ($interpreter)"
fi
grep -qx enabled "$binfmt/qemu-i386" 2>/dev/null \
  || unavailable "the binfmt_misc entry qemu-i386 is disabled"

if ! installed wine32:i386; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386 || unavailable "dpkg could not add the i386 architecture"
    log "added the i386 architecture"
  fi
  log "installing wine32:i386 (apt-get update first)"
  as_root apt-get update -q >/dev/null || unavailable "apt-get update failed after adding i386"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    wine32:i386 >/dev/null \
    || unavailable "wine32:i386 could not be installed"
fi

# The proof: the 32-bit loader itself, an i386 program, runs.
/usr/lib/wine/wine --version >/dev/null 2>&1 \
  || unavailable "the 32-bit Wine loader /usr/lib/wine/wine does not run under the emulation"
printf 'ready\n' >"$status_file"
log "ready ($(/usr/lib/wine/wine --version 2>/dev/null), under $("$interpreter" --version | head -1))"
