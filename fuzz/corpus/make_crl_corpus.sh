#!/usr/bin/env bash
# Writes the seed corpus of crl_fuzz from the revocation lists of the libx509
# tests: whole lists (DER and PEM), a to-be-signed part, one entry and an
# issuingDistributionPoint value cut out of them, each followed by the two
# option octets the target takes from the end of its input: the read mode
# (bits 0-1: no flags, CONST, CONST|COPY; bit 2: unsized stream; bit 3:
# length limit), then the kind (0 list, 1 to-be-signed part, 2 entry,
# 3 issuingDistributionPoint). The output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")"
CRLS=../../radodevov/libx509/tests/data/crls
OUT=crl_fuzz
rm -rf "$OUT"
mkdir -p "$OUT"

# seed NAME MODE KIND: stdin followed by the mode and kind octets (hex).
seed() { { cat; printf "\\x$2\\x$3"; } > "$OUT/$1"; }
# element FILE AFTER MATCH [content]: the first element of FILE whose
# `openssl asn1parse` line matches MATCH, on a line after one that matches
# AFTER; whole, or (content) its content octets only.
element() {
  local at
  at=$(openssl asn1parse -inform DER -in "$1" |
    awk -F'[:= ]+' -v after="$2" -v match_="$3" '
      after == "" || $0 ~ after { armed = 1; if (after != "") next }
      armed && $0 ~ match_ { print $2, $6, $8; exit }')
  set -- "$1" $at "${4:-}"
  if [ "$5" = content ]; then
    tail -c +$(($2 + $3 + 1)) "$1" | head -c "$4"
  else
    tail -c +$(($2 + 1)) "$1" | head -c $(($3 + $4))
  fi
}

FULL=$CRLS/rsa-full.crl
seed list-der 00 00 < "$FULL"
seed list-kept 02 00 < "$FULL"
seed list-pem 00 00 < "$CRLS/rsa-full.pem"
seed list-ec-delta-limited 08 00 < "$CRLS/ec-delta.crl"
seed list-v1-unsized 04 00 < "$CRLS/rsa-v1.crl"
seed list-empty 01 00 < "$CRLS/ec-empty.crl"
element "$FULL" "" 'd=1 .*SEQUENCE' | seed tbs 00 01
element "$FULL" "" 'd=1 .*SEQUENCE' | seed tbs-kept 01 01
element "$FULL" "" 'd=3 .*SEQUENCE' | seed entry 00 02
# The value of the extension (after its identifier and critical flag).
element "$FULL" 'Issuing Distribution Point' 'OCTET STRING' content | seed idp 00 03
# From a fuzz run: a distribution-point name that reads but that writing
# refuses (a URI octet outside IA5String).
printf '%s' '302fa026a0248622687474703a2f2f63726c2e6f72762e746573742f6973737565722e63726c8163726c8101ff83020560' | xxd -r -p | seed idp-name-not-ia5 00 03
