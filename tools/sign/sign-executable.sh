#!/usr/bin/env bash
# Signs a built installer executable in place (run by the build after the link):
#   sign-executable.sh EXE WORKDIR
# With TOVREL_SIGNING_PFX set, that PKCS#12 file signs, unlocked with
# TOVREL_SIGNING_PASSWORD (may be empty); TOVREL_SIGNING_CA optionally names
# the CA file the release check verifies against (default: the system's).
# Without it, a certificate made once in WORKDIR signs (an unofficial build).
# WORKDIR/verify-ca.pem is then the CA file for the release check.
set -euo pipefail
exe="$1" work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work"
rm -f "$work/verify-ca.pem"

if [ -n "${TOVREL_SIGNING_PFX:-}" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  # The password goes through a private file, never the command line.
  (umask 077; printf '%s' "${TOVREL_SIGNING_PASSWORD:-}" >"$tmp/pass")
  osslsigncode sign -h sha256 -n "拓芮电子书转换器" -pkcs12 "$TOVREL_SIGNING_PFX" -readpass "$tmp/pass" \
    -in "$exe" -out "$tmp/signed.exe" >/dev/null
  mv "$tmp/signed.exe" "$exe"
  if [ -n "${TOVREL_SIGNING_CA:-}" ]; then cp "$TOVREL_SIGNING_CA" "$work/verify-ca.pem"; fi
  exit 0
fi

"$here/make-certificate.sh" "$work" build-root "Tovrel Rezuv Ovozuzave Build Root"
"$here/make-certificate.sh" "$work" build-publisher "Tovrel Rezuv Ovozuzave (unofficial build)" build-root
cat "$work/build-publisher.crt" "$work/build-root.crt" >"$work/build-chain.pem"
"$here/sign-file.sh" "$exe" "$exe" "$work/build-chain.pem" "$work/build-publisher.key"
cp "$work/build-root.crt" "$work/verify-ca.pem"
