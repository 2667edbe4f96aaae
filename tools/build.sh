#!/usr/bin/env bash
# Configures and builds both targets from the same sources:
#   build/i686    the 32-bit deliverable and its tests, run under qemu's emulation
#   build/x86_64  the test build, with the tests (run under wine64)
# and, natively with clang, the fuzz targets of the parsers (build/fuzz).
# Warnings are errors. Assumes tools/setup/*.sh have run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}"

# Compilations go through ccache when it is there (TOVREL_NO_CCACHE=1 turns
# it off): a fresh clone on a machine that built before then compiles
# nothing again. Paths below the checkout count relative to it, so clones in
# other folders share the cache.
launcher=()
if [ -z "${TOVREL_NO_CCACHE:-}" ] && command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
fi

# Configures every time (quick when nothing changed), so that a subsystem
# folder added since the last run joins the build.
configure() { # arch dir extra-args...
  local arch="$1" dir="$2"; shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-mingw.cmake" \
    -DTOVREL_WERROR=ON "${launcher[@]}" "$@" >/dev/null
}

# The i686 build also has the runs of the deliverable under the 32-bit
# emulation (tests/i686) and the tests of the layers where 32-bit code differs
# most; TOVREL_I686_TEST_FOLDERS chooses others ("i686" alone: the runs only).
#
# A 32-bit build must name its maker's publisher pins (TOVREL_PUBLISHER_PINS
# in the environment, "<subject>=<sha256>;..."); without them this is a
# development build, said so explicitly: its runs install the unsigned test
# package.
if [[ -n "${TOVREL_PUBLISHER_PINS:-}" ]]; then
  i686_pins=(-DTOVREL_PUBLISHER_PINS="$TOVREL_PUBLISHER_PINS" -DTOVREL_UNPINNED_DEVELOPMENT_BUILD=OFF)
else
  i686_pins=(-DTOVREL_UNPINNED_DEVELOPMENT_BUILD=ON)
fi
echo "[build] i686 (deliverable)"
configure i686 "$build/i686" -DTOVREL_BUILD_TESTS=ON "${i686_pins[@]}" \
  -DTOVREL_TEST_FOLDERS="${TOVREL_I686_TEST_FOLDERS:-i686;download;install;collect;tracking}"
cmake --build "$build/i686"

echo "[build] x86_64 (tests)"
configure x86_64 "$build/x86_64" -DTOVREL_BUILD_TESTS=ON \
  -DTOVREL_I686_EXE="$build/i686/app/TovrelRezuvOvozuzaveSetup.exe" \
  -DTOVREL_I686_PINNED="$([[ -n "${TOVREL_PUBLISHER_PINS:-}" ]] && echo ON || echo OFF)" \
  -DTOVREL_I686_SIGNING_CA="$build/i686/signing/verify-ca.pem"
cmake --build "$build/x86_64"

echo "[build] fuzz targets (native, clang)"
cmake -S "$root/tests/fuzz/targets" -B "$build/fuzz" -G Ninja -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build/fuzz"
