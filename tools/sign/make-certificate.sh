#!/usr/bin/env bash
# Makes a code-signing certificate with openssl, once:
#   make-certificate.sh DIR NAME "SUBJECT CN"            a self-signed root
#   make-certificate.sh DIR NAME "SUBJECT CN" ISSUER     a publisher issued by DIR/ISSUER
# Leaves DIR/NAME.key, DIR/NAME.crt and DIR/NAME.pin (the SHA-256 of the
# certificate's public key as the installer pins it: 64 lower-case hex digits
# of the DER SubjectPublicKeyInfo). An existing NAME.crt is kept as it is.
set -euo pipefail
dir="$1" name="$2" subject="$3" issuer="${4:-}"
mkdir -p "$dir"
key="$dir/$name.key" crt="$dir/$name.crt" pin="$dir/$name.pin"
if [ -s "$crt" ] && [ -s "$key" ] && [ -s "$pin" ]; then exit 0; fi

umask 077
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
if [ -z "$issuer" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -keyout "$tmp/key" -out "$tmp/crt" \
    -subj "/CN=$subject" -addext "basicConstraints=critical,CA:true" \
    -addext "keyUsage=critical,keyCertSign,cRLSign,digitalSignature" \
    -addext "extendedKeyUsage=codeSigning" 2>/dev/null
else
  openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$tmp/key" -out "$tmp/csr" -subj "/CN=$subject" 2>/dev/null
  printf 'basicConstraints=critical,CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
    >"$tmp/ext"
  openssl x509 -req -sha256 -days 3650 -in "$tmp/csr" -CA "$dir/$issuer.crt" -CAkey "$dir/$issuer.key" \
    -set_serial "0x$(openssl rand -hex 16)" -extfile "$tmp/ext" -out "$tmp/crt" 2>/dev/null
fi
openssl x509 -in "$tmp/crt" -pubkey -noout | openssl pkey -pubin -outform DER | sha256sum | cut -c1-64 >"$tmp/pin"
mv "$tmp/key" "$key"
mv "$tmp/crt" "$crt"
mv "$tmp/pin" "$pin"
chmod 644 "$crt" "$pin"
