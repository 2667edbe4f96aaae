#!/usr/bin/env bash
# Everything a fresh machine needs before a run: Debian packages, the
# source-built libraries, the 32-bit Wine loader under qemu's emulation, and
# both builds.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/install-packages.sh"
"$here/install-deps.sh"
"$here/install-nginx.sh"
# Never fails: where the 32-bit loader cannot run, the i686 runs are skipped.
"$here/install-wine32.sh"
"$here/../build.sh"
