#!/usr/bin/env bash
# Downloads over a real-world link: time to a verified 25 MiB package over
# HTTPS at round trips of 0, 50 and 150 ms and 100 Mbit/s, for the
# single-stream (type 1) and the multi-part (type 3) downloader, beside
# curl.exe -L (the same libcurl, Schannel) on the same URL through the same
# link; and per download the connections and the full TLS handshakes that
# nginx's log shows ($connection, $ssl_session_reused).
# The link is tests/servers/latency_site.py: nginx behind a relay with a
# one-way delay of half the round trip per direction. Both clients verify
# the server's certificate against the site's test CA (under Wine, Schannel
# checks a chain only against a named CA file).
# Prints key=value lines (times are medians of ROUNDS alternating rounds,
# counts those of the last round), the ratio ours / curl.exe for type 1 at
# 150 ms last.
#   bench/download/run-latency.sh [ROUNDS]   (default 3)
set -euo pipefail
rounds="${1:-3}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_ROOT:-$root/build}"
[ -n "${TOVREL_BENCH_NO_SETUP:-}" ] || "$root/tools/setup/all.sh" >/dev/null

source "$root/bench/download/bench_session.sh"
start_server latency_site.py
control="http://127.0.0.1:$(cat "$work/port")/__control"
field() { /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }
configure() { curl -s -X POST -d "{\"delay_ms\": $1, \"rate\": 12500000}" "$control/configure"; }
info="$(configure 0)"
relay_port="$(field relay_port <<<"$info")"
md5="$(field md5 <<<"$info")"
ca="Z:$(field ca_file <<<"$info" | tr / '\\')"
url="https://localhost:$relay_port/software/340"

# connections and full handshakes of the last download, from nginx's log
counts() {
  curl -s "$control/log" | /usr/bin/python3 -c '
import json, sys
log = json.load(sys.stdin)
first = {}
for r in log["requests"]:
    first.setdefault(r["connection"], r["reused"])
print(len(first), sum(1 for v in first.values() if v != "r"))'
}
# seconds of one download by CLIENT (curl, 1 or 3); fails on a wrong package
one() {
  local seconds
  if [ "$1" = curl ]; then
    seconds="$(run "$curl_exe" -sS -L --cacert "$ca" -o "$wine_dest" -w '%{time_total}' "$url")"
  else
    run "$build/x86_64/bench/download/download_bench.exe" "$1" "$url" "$wine_dest" "$ca" >"$work/out"
    grep -q '^outcome=1003' "$work/out" || { echo "type $1 failed:" >&2; cat "$work/out" >&2; return 1; }
    seconds="$(grep '^seconds=' "$work/out" | cut -d= -f2 | tr -d '\r')"
  fi
  [ "$(md5sum <"$work/package.exe" | cut -d' ' -f1)" = "$md5" ] || { echo "$1: wrong package" >&2; head -c 300 "$work/package.exe" >&2; return 1; }
  rm -f "$work/package.exe"
  echo "$seconds"
}

echo "package_mib=25"
echo "link_mbit_per_s=100"
echo "rounds=$rounds"
for rtt in 0 50 150; do
  for client in curl 1 3; do : >"$work/times_$client"; done
  for _ in $(seq "$rounds"); do
    for client in curl 1 3; do
      configure $((rtt / 2)) >/dev/null
      one "$client" >>"$work/times_$client"
      read -r connections handshakes <<<"$(counts)"
      echo "$connections" >"$work/connections_$client"
      echo "$handshakes" >"$work/handshakes_$client"
    done
  done
  for client in curl 1 3; do
    name="$client"; [ "$client" = curl ] || name="type$client"
    echo "rtt${rtt}_${name}_seconds=$(median <"$work/times_$client")"
    echo "rtt${rtt}_${name}_connections=$(cat "$work/connections_$client")"
    echo "rtt${rtt}_${name}_full_handshakes=$(cat "$work/handshakes_$client")"
  done
  curl_s="$(median <"$work/times_curl")"
  echo "rtt${rtt}_type1_ratio=$(echo "scale=3; $(median <"$work/times_1") / $curl_s" | bc)"
  echo "rtt${rtt}_type3_ratio=$(echo "scale=3; $(median <"$work/times_3") / $curl_s" | bc)"
done
echo "ratio=$(echo "scale=3; $(median <"$work/times_1") / $(median <"$work/times_curl")" | bc)"
