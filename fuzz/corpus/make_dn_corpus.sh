#!/usr/bin/env bash
# Writes the seed corpus of dn_fuzz: subject names of certificates made by
# openssl (DER, with the read-mode octet of the target at the end) and name
# texts (with a mode octet choosing text parsing and its flag word).
set -euo pipefail
cd "$(dirname "$0")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
OUT=dn_fuzz
rm -rf "$OUT"
mkdir -p "$OUT"

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$TMP/key.pem" 2>/dev/null
# name NAME SUBJECT [-multivalue-rdn]: the DER of SUBJECT as a certificate subject.
name() {
  local out=$1 subject=$2
  shift 2
  openssl req -x509 -new -key "$TMP/key.pem" -utf8 "$@" -subj "$subject" -days 1 -outform DER -out "$TMP/$out.der"
  openssl x509 -inform DER -in "$TMP/$out.der" -noout -subject -nameopt RFC2253 >/dev/null
  # The subject is the sixth element of the to-be-signed part.
  local offset
  offset=$(openssl asn1parse -inform DER -in "$TMP/$out.der" | awk '/d=2/ {n++; if (n == 6) {split($1, at, ":"); print at[1]; exit}}')
  local header length
  header=$(openssl asn1parse -inform DER -in "$TMP/$out.der" | awk -v at="$offset" '{split($1, a, ":"); if (a[1] == at) {sub("hl=", "", $2); print $2; exit}}')
  length=$(openssl asn1parse -inform DER -in "$TMP/$out.der" | awk -v at="$offset" '{split($1, a, ":"); if (a[1] == at) {for (i = 3; i <= NF; i++) if ($i ~ /^l=/) {v = $i; sub("l=", "", v); if (v == "") v = $(i + 1); print v; exit}}}')
  dd if="$TMP/$out.der" of="$TMP/$out.name" bs=1 skip="$offset" count=$((header + length)) status=none
}
seed() { { cat "$3"; printf "\\x$2"; } > "$OUT/$1"; }
text() { { printf '%s' "$3"; printf "\\x$2"; } > "$OUT/$1"; }

name plain "/C=PL/O=Orvalis/CN=Jan Kowalski"
name polish "/C=PL/O=Zażółć gęślą jaźń/CN=Łukasz Żółw"
name escapes "/CN=a\\,b+c=d/OU=\"quoted\"/serialNumber=PNOPL-80010112345"
name multi "/C=PL/O=Orvalis+OU=Dział/CN=x" -multivalue-rdn

seed plain-der 00 "$TMP/plain.name"
seed polish-der-kept 01 "$TMP/polish.name"
seed escapes-der-copy 02 "$TMP/escapes.name"
seed multi-der-unsized-limited 0c "$TMP/multi.name"
text comma 10 "CN=Jan Kowalski,O=Firma,C=PL"
text comma-multi 30 "CN=a+SN=b,O=Firma\\, S.A.,C=PL"
text slash-multi 50 "/C=PL/O=Zażółć/CN=Jan+serialNumber=123"
text xml 70 "CN=Jan Kowalski, O=Firma, C=PL"
text hex 10 "CN=#0c03616263,O=#1302504c"
# A type identifier whose first subidentifier is not minimal (80 04 06).
printf '\x30\x0d\x31\x0b\x30\x09\x06\x03\x80\x04\x06\x13\x02PL\x00' > "$OUT/type-nonminimal-der"
