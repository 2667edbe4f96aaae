#!/usr/bin/env bash
# Tells whether 32-bit Windows programs can run here (the 32-bit Wine loader
# under qemu's user-mode emulation, set up by tools/setup/install-wine32.sh).
#   wine32-status.sh          exit 0 when they can; otherwise exit 1 and print why
#   wine32-status.sh --path   print where the set-up writes its verdict
set -uo pipefail
status_file="${TOVREL_WINE32_STATUS:-${XDG_CACHE_HOME:-$HOME/.cache}/tovrel-installer/wine32-status}"
if [ "${1:-}" = "--path" ]; then printf '%s\n' "$status_file"; exit 0; fi

if [ ! -f "$status_file" ]; then
  echo "the 32-bit set-up has not run here (tools/setup/install-wine32.sh)"; exit 1
fi
verdict="$(cat "$status_file")"
if [ "$verdict" != ready ]; then echo "$verdict"; exit 1; fi
# The registration does not survive a reboot; the set-up's verdict may be older.
if ! grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null; then
  echo "qemu-i386 is no longer registered with binfmt_misc (run tools/setup/install-wine32.sh)"; exit 1
fi
if [ ! -x /usr/lib/wine/wine ]; then
  echo "the 32-bit Wine loader /usr/lib/wine/wine is missing"; exit 1
fi
exit 0
