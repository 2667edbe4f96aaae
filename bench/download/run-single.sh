#!/usr/bin/env bash
# Single-stream download throughput: CCurlDownloader against curl.exe built
# from the same libcurl sources, both under Wine, from the same loopback
# server, in one run: the time to a verified package (download and digest
# check). Also the downloader's peak memory for a 50 MiB, a 200 MiB and a
# 500 MiB package (it must not grow with the package).
# Prints key=value lines, the ratio (ours / curl.exe throughput) last.
#   bench/download/run-single.sh [ROUNDS]   (default 5; the medians count)
set -euo pipefail
rounds="${1:-5}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_ROOT:-$root/build}"
"$root/tools/setup/all.sh" >/dev/null

source "$root/bench/download/bench_session.sh"
start_server download_server.py
url="http://127.0.0.1:$(cat "$work/port")/software/340"
configure() { curl -s -X POST -d "{\"size\": $1}" "http://127.0.0.1:$(cat "$work/port")/__control/configure" >/dev/null; }
mib=$((1024 * 1024))

configure $((50 * mib))
run "$build/x86_64/bench/download/download_bench.exe" 1 "$url" "$wine_dest" >"$work/ours50"
peak50="$(grep '^peak_private_mib=' "$work/ours50" | cut -d= -f2)"
working50="$(grep '^peak_working_set_mib=' "$work/ours50" | cut -d= -f2 | tr -d '\r')"
configure $((500 * mib))
run "$build/x86_64/bench/download/download_bench.exe" 1 "$url" "$wine_dest" >"$work/ours500"
peak500="$(grep '^peak_private_mib=' "$work/ours500" | cut -d= -f2)"
working500="$(grep '^peak_working_set_mib=' "$work/ours500" | cut -d= -f2 | tr -d '\r')"
grep -q '^outcome=1003' "$work/ours500" || { echo "download failed:"; cat "$work/ours500"; exit 1; }

configure $((200 * mib))
run "$curl_exe" -s -o NUL "$url" -L  # warm the server's cache of the content
# Both are timed the same way, from outside, Wine's process start included,
# alternately, $rounds times each; the medians count.
: >"$work/curl_times"
: >"$work/ours_times"
for _ in $(seq "$rounds"); do
  start=$(date +%s.%N)
  run "$curl_exe" -s -L -o "$wine_dest.curl" "$url"
  echo "$(date +%s.%N) - $start" | bc >>"$work/curl_times"
  rm -f "$work/package.exe.curl"
  start=$(date +%s.%N)
  run "$build/x86_64/bench/download/download_bench.exe" 1 "$url" "$wine_dest" >"$work/ours200"
  echo "$(date +%s.%N) - $start" | bc >>"$work/ours_times"
  grep -q '^outcome=1003' "$work/ours200" || { echo "download failed:"; cat "$work/ours200"; exit 1; }
  rm -f "$work/package.exe"
done
curl_seconds="$(median <"$work/curl_times")"
ours_seconds="$(median <"$work/ours_times")"
peak200="$(grep '^peak_private_mib=' "$work/ours200" | cut -d= -f2)"

echo "package_mib=200"
echo "rounds=$rounds"
echo "curl_exe_seconds=$curl_seconds"
echo "curl_exe_mib_per_s=$(echo "scale=1; 200 / $curl_seconds" | bc)"
echo "ours_seconds=$ours_seconds"
echo "ours_mib_per_s=$(echo "scale=1; 200 / $ours_seconds" | bc)"
echo "ours_peak_private_mib_50=$peak50"
echo "ours_peak_private_mib_200=$peak200"
echo "ours_peak_private_mib_500=$peak500"
echo "ours_peak_working_set_mib_50=$working50"
echo "ours_peak_working_set_mib_500=$working500"
echo "peak_working_set_growth_mib=$(echo "$working500 - $working50" | bc)"
echo "ratio=$(echo "scale=3; $curl_seconds / $ours_seconds" | bc)"
