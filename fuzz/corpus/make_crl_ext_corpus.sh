#!/usr/bin/env bash
# Writes the seed corpus of crl_ext_fuzz from the revocation lists of the
# libx509 tests: whole lists (kind octet 00 at the end) and the extension
# list of one of them on its own (kind 01). The output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")"
CRLS=../../radodevov/libx509/tests/data/crls
OUT=crl_ext_fuzz
rm -rf "$OUT"
mkdir -p "$OUT"

seed() { { cat; printf "\\x$2"; } > "$OUT/$1"; }

for name in rsa-full ec-delta ec-empty rsa-v1; do
  seed "$name" 00 < "$CRLS/$name.crl"
done
# The SEQUENCE OF Extension inside the [0] of the to-be-signed part.
at=$(openssl asn1parse -inform DER -in "$CRLS/rsa-full.crl" |
  awk -F'[:= ]+' '/cont \[ 0 \]/ { armed = 1; next } armed && /SEQUENCE/ { print $2, $6, $8; exit }')
set -- $at
tail -c +$(($1 + 1)) "$CRLS/rsa-full.crl" | head -c $(($2 + $3)) | seed extensions 01
# From a fuzz run: a critical extension whose identifier has no dotted form
# (its report text shows the octets).
printf '%s' '306a301f0603551d2304183080161f147a9f2d090975ec279396f070463538a76889da303b0603801d1c0101ff0431302fa026a024ac010000000000002f2e726c2e6f7276616c69732e746573742f6973737565722e63726c8101ff83020560300a0603551d14040302011001' | xxd -r -p > "$OUT/oid-cut-in-subidentifier"
