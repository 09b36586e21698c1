#!/usr/bin/env bash
# Writes the seed corpus of report_crl_fuzz from the revocation lists and CA
# certificates of the libx509 tests, each as DER. The output is the same on
# every run.
set -euo pipefail
cd "$(dirname "$0")"
CRLS=../../radodevov/libx509/tests/data/crls
OUT=report_crl_fuzz
rm -rf "$OUT"
mkdir -p "$OUT"
for crl in rsa-full ec-delta ec-empty rsa-v1; do cp "$CRLS/$crl.crl" "$OUT/crl-$crl"; done
for cert in ec-ca-issuer rsa-ca-issuer; do
  openssl x509 -in "$CRLS/$cert.pem" -outform DER -out "$OUT/cert-$cert"
done
