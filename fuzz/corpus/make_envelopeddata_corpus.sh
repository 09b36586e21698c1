#!/usr/bin/env bash
# Writes the seed corpus of envelopeddata_fuzz: messages of
# `openssl cms -encrypt` for every recipient kind (RSA key transport, ECDH
# key agreement, also to key identifiers, KEK, password, and all four in
# one message), in DER and with the indefinite lengths of -stream.
# envelopeddata_fuzz takes from the start of its input the read mode octet
# (bits 0-1: no flags, CONST, CONST|COPY; bit 2: unsized stream; bit 3:
# length limit), the kind octet (0 ContentInfo<EnvelopedData>, 1
# EnvelopedData, 2 RecipientInfo, taken in range), the count of piece sizes
# and one octet per size. Keys are fresh on every run.
set -euo pipefail
cd "$(dirname "$0")"
OUT=envelopeddata_fuzz
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf "$OUT"
mkdir -p "$OUT"

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TMP/rsa.key" -out "$TMP/rsa.pem" -subj /CN=rsa \
  -days 30 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$TMP/ec.key" -out "$TMP/ec.pem" \
  -subj /CN=ec -days 30 2>/dev/null
head -c 300 /dev/urandom > "$TMP/content"

# seed NAME OPTIONS...: the options octets (mode 0, kind 0, three pieces of
# 1, 7 and 40 octets) before the message.
seed() {
  local name=$1; shift
  openssl cms -encrypt -binary -in "$TMP/content" -aes-128-cbc -outform DER -out "$TMP/$name.der" "$@" 2>/dev/null
  { printf '\x00\x00\x03\x01\x07\x28'; cat "$TMP/$name.der"; } > "$OUT/$name"
}
for form in der stream; do
  extra=()
  [ "$form" = stream ] && extra=(-stream)
  seed "ktri-$form" "${extra[@]}" "$TMP/rsa.pem"
  seed "kari-$form" "${extra[@]}" "$TMP/ec.pem"
  seed "kekri-$form" "${extra[@]}" -secretkey 000102030405060708090a0b0c0d0e0f -secretkeyid 0a0b0c
  seed "pwri-$form" "${extra[@]}" -pwri_password secret
done
seed ktri-keyid -keyid "$TMP/rsa.pem"
seed kari-keyid -keyid "$TMP/ec.pem"
seed two-recipients "$TMP/rsa.pem" "$TMP/ec.pem"
seed mixed-keyid -keyid -secretkey 000102030405060708090a0b0c0d0e0f -secretkeyid 0a0b0c -pwri_password secret \
  "$TMP/rsa.pem" "$TMP/ec.pem"
