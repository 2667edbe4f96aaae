#!/usr/bin/env bash
# Throughput of Utils::GetFileMd5 (under Wine) against md5sum on the same
# file, 500 MiB by default, read from the page cache by both. Prints key=value
# lines, the ratio (ours / md5sum throughput) last.
#   bench/download/run-md5.sh [MIB]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_ROOT:-$root/build}/x86_64"
mib="${1:-500}"
"$root/tools/setup/all.sh" >/dev/null
work="$(mktemp -d /tmp/tovrel-md5.XXXXXX)"
trap 'rm -rf "$work"' EXIT
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/package"
cat "$work/package" >/dev/null

start=$(date +%s.%N)
theirs="$(md5sum "$work/package" | cut -d' ' -f1)"
md5sum_seconds=$(echo "$(date +%s.%N) - $start" | bc)
# GetFileMd5 is timed inside its process: Wine's start is not the digest's.
"$root/tools/wine/with-session.sh" "$build/wineprefix" 2>/dev/null \
  "$root/tools/wine/run.sh" --prefix "$build/wineprefix" "$build/bench/download/md5_bench.exe" \
  "Z:${work//\//\\}\\package" >"$work/ours"
[ "$(grep '^md5=' "$work/ours" | cut -d= -f2 | tr -d '\r')" = "$theirs" ] || { echo "digests differ"; cat "$work/ours"; exit 1; }
ours_seconds="$(grep '^seconds=' "$work/ours" | cut -d= -f2 | tr -d '\r')"

echo "file_mib=$mib"
echo "md5sum_seconds=$md5sum_seconds"
echo "md5sum_mib_per_s=$(echo "scale=1; $mib / $md5sum_seconds" | bc)"
echo "ours_seconds=$ours_seconds"
echo "ours_mib_per_s=$(echo "scale=1; $mib / $ours_seconds" | bc)"
echo "ratio=$(echo "scale=3; $md5sum_seconds / $ours_seconds" | bc)"
