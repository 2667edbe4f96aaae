#!/usr/bin/env bash
# Authenticode-signs a Windows executable with osslsigncode:
#   sign-file.sh IN OUT CERTS KEY [--pad BYTES] [--tamper]
# CERTS is the PEM chain put into the signature (signer first). --pad first
# extends the input with zero bytes to BYTES (the data is signed with it);
# --tamper changes one byte of the code after signing, so that the signature
# no longer matches the file. IN and OUT may be the same file.
set -euo pipefail
in="$1" out="$2" certs="$3" key="$4"; shift 4
pad="" tamper=0
while [ $# -gt 0 ]; do
  case "$1" in
    --pad) pad="$2"; shift 2 ;;
    --tamper) tamper=1; shift ;;
    *) echo "sign-file.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp "$in" "$tmp/in.exe"
if [ -n "$pad" ] && [ "$(stat -c %s "$tmp/in.exe")" -lt "$pad" ]; then truncate -s "$pad" "$tmp/in.exe"; fi
osslsigncode sign -h sha256 -n "拓芮电子书转换器" -certs "$certs" -key "$key" \
  -in "$tmp/in.exe" -out "$tmp/out.exe" >/dev/null
if [ "$tamper" -eq 1 ]; then
  offset=4096  # inside the first section's code of any of our programs
  byte="$(od -An -tu1 -j "$offset" -N 1 "$tmp/out.exe" | tr -d ' ')"
  printf "\\x$(printf %02x $(((byte + 1) % 256)))" | dd of="$tmp/out.exe" bs=1 seek="$offset" conv=notrunc status=none
fi
mv "$tmp/out.exe" "$out"
