#!/usr/bin/env bash
# Every performance figure in one run, each next to its reference measured in
# the same run: the benchmark scripts beside this one, one after the other,
# their key=value lines prefixed with the figure's name (the ratio last in
# each), then the size of the i686 release executable and a short table.
# Builds nothing: run tools/build.sh first. The machine is shared, so the
# times are noisy; the ratios compare runs made side by side.
#   bench/run-all.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_ROOT:-$root/build}"
out="$(mktemp -d /tmp/tovrel-bench-all.XXXXXX)"
trap 'rm -rf "$out"' EXIT

# figure  script [args]
figures=(
  "single|$root/bench/download/run-single.sh"
  "multipart|$root/bench/download/run-multipart.sh --rounds 5"
  "latency|$root/bench/download/run-latency.sh 3"
  "md5|$root/bench/download/run-md5.sh 500"
  "startup|$root/bench/startup/run-startup.sh"
  "animation|$root/bench/uiframework/run-animation.sh 10"
)
for entry in "${figures[@]}"; do
  name="${entry%%|*}"
  # shellcheck disable=SC2086  # the script and its arguments
  if ! ${entry#*|} >"$out/$name.raw" 2>"$out/$name.err"; then
    echo "$name.failed=1"
    sed 's/^/# /' "$out/$name.err" | tail -5
  fi
  tr -d '\r' <"$out/$name.raw" | grep -E '^[a-z0-9_]+=' | sed "s/^/$name./" | tee "$out/$name"
done

# The release executable (signed, stripped), the embedded skin archive apart
# from the code; the limit is the release check's.
exe="$build/i686/app/TovrelRezuvOvozuzaveSetup.exe"
limit=2000000
exe_bytes="$(stat -c %s "$exe")"
skin_bytes="$(stat -c %s "$build/i686/ui/skin.7z")"
{
  echo "exe_bytes=$exe_bytes"
  echo "skin_archive_bytes=$skin_bytes"
  echo "code_bytes=$((exe_bytes - skin_bytes))"
  echo "limit_bytes=$limit"
  echo "ratio=$(echo "scale=3; $exe_bytes / $limit" | bc)"
} | sed 's/^/size./' | tee "$out/size"

value() { grep -m1 "^$1=" "$out"/* -h 2>/dev/null | cut -d= -f2; }
row() { printf '%-44s %12s %12s %8s  %s\n' "$@"; }
echo
row "figure" "ours" "reference" "ratio" "goal"
row "time to verified 200 MiB (s)" "$(value single.ours_seconds)" "$(value single.curl_exe_seconds)" \
  "$(value single.ratio)" "curl.exe/ours >= 0.95"
row "multi/single, throttled (s)" "$(value multipart.limited_multi_s)" "$(value multipart.limited_single_s)" \
  "$(value multipart.ratio)" "<= 0.55"
row "multi/single, unthrottled (s)" "$(value multipart.unlimited_multi_s)" "$(value multipart.unlimited_single_s)" \
  "$(value multipart.unlimited_ratio)" "(no goal)"
row "type 1 vs curl.exe -L, 150 ms round trip (s)" "$(value latency.rtt150_type1_seconds)" \
  "$(value latency.rtt150_curl_seconds)" "$(value latency.ratio)" "<= 1.10"
row "type 3 vs curl.exe -L, 150 ms round trip (s)" "$(value latency.rtt150_type3_seconds)" \
  "$(value latency.rtt150_curl_seconds)" "$(value latency.rtt150_type3_ratio)" "(no goal)"
row "type 3 connections / full TLS handshakes" "$(value latency.rtt150_type3_connections)" \
  "$(value latency.rtt150_type3_full_handshakes)" "" "<= 2 / 1"
row "peak working set 500 vs 50 MiB (MiB)" "$(value single.ours_peak_working_set_mib_500)" \
  "$(value single.ours_peak_working_set_mib_50)" "$(value single.peak_working_set_growth_mib)" "growth < 1 MiB"
row "GetFileMd5 vs md5sum, 500 MiB (MiB/s)" "$(value md5.ours_mib_per_s)" "$(value md5.md5sum_mib_per_s)" \
  "$(value md5.ratio)" ">= 0.9"
row "first paint vs bare GDI+ window (ms)" "$(value startup.startup_installer_ms)" \
  "$(value startup.startup_reference_ms)" "$(value startup.ratio)" "<= 1.3"
row "  of which library hardening + HTTP set-up (ms)" "$(value startup.startup_hardening_and_http_setup_ms)" \
  "" "$(value startup.startup_ratio_floor)" "(ratio floor)"
row "animation CPU over 10 s (ms)" "$(value animation.framework_cpu_ms)" "$(value animation.reference_cpu_ms)" \
  "$(value animation.ratio)" "(no goal)"
row "i686 release executable (bytes)" "$(value size.exe_bytes)" "$(value size.limit_bytes)" \
  "$(value size.ratio)" "<= 1.0"
