# Sourced by the download benchmarks after they set root and build: the
# x86_64 build's Wine session, a scratch folder $work, a loopback server
# started with start_server, and on exit the server's shutdown, the session's
# stop and the folder's removal. run CMD... runs a Windows program in the
# session; wine_dest is $work/package.exe as the prefix sees it.
prefix="$build/x86_64/wineprefix"
"$root/tools/wine/session.sh" start "$prefix" 2>/dev/null
work="$(mktemp -d /tmp/tovrel-bench.XXXXXX)"
bench_cleanup() {
  curl -s "http://127.0.0.1:$(cat "$work/port" 2>/dev/null)/__control/shutdown" >/dev/null 2>&1 || true
  "$root/tools/wine/session.sh" stop "$prefix"
  rm -rf "$work"
}
trap bench_cleanup EXIT

run() { "$root/tools/wine/run.sh" --prefix "$prefix" "$@"; }
wine_dest="Z:${work//\//\\}\\package.exe"
curl_exe="$(ls -d "${DEPS_CACHE:-$HOME/.cache/tovrel-installer/deps}"/x86_64-w64-mingw32/curl-r*/bin/curl.exe | tail -1)"
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# start_server SCRIPT [ARGS...]: one of tests/servers/, its port in $work/port
# (30 s to start; its errors in $work/server.err).
start_server() {
  local script="$1"; shift
  /usr/bin/python3 "$root/tests/servers/$script" --port-file "$work/port" --idle-timeout 600 "$@" \
    2>"$work/server.err" &
  for _ in $(seq 300); do [ -s "$work/port" ] && return 0; sleep 0.1; done
  cat "$work/server.err" >&2
  return 1
}
