#!/usr/bin/env bash
# Writes the seed corpus of ocsp_fuzz: requests and responses of
# `openssl ocsp` (a CA, a responder, a good and a revoked certificate made
# for the run) and parts cut out of them, each followed by the two option
# octets the target takes from the end of its input: the read mode (bits
# 0-1: no flags, CONST, CONST|COPY; bit 2: unsized stream; bit 3: length
# limit), then the kind (0 OCSPRequest, 1 TBSRequest, 2 OCSPResponse,
# 3 BasicOCSPResponse, 4 ResponseData, 5 SingleResponse). Keys and times are
# fresh on every run.
set -euo pipefail
cd "$(dirname "$0")"
OUT=ocsp_fuzz
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf "$OUT"
mkdir -p "$OUT"

seed() { { cat; printf "\\x$2\\x$3"; } > "$OUT/$1"; }
cut() { ./der_cut.py "$@"; }
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$TMP/$1.key" 2>/dev/null; }
# issue NAME CN SERIAL EXTENSION: a certificate signed by the CA.
issue() {
  key "$1"
  openssl req -new -key "$TMP/$1.key" -subj "/CN=$2" -out "$TMP/$1.csr" 2>/dev/null
  printf '%s\n' "$4" > "$TMP/$1.ext"
  openssl x509 -req -in "$TMP/$1.csr" -CA "$TMP/ca.pem" -CAkey "$TMP/ca.key" -set_serial "$3" -days 30 \
    -extfile "$TMP/$1.ext" -out "$TMP/$1.pem" 2>/dev/null
}

key ca
openssl req -x509 -new -key "$TMP/ca.key" -subj /CN=CA -days 30 -out "$TMP/ca.pem" \
  -addext basicConstraints=critical,CA:true 2>/dev/null
issue responder Responder 16 'extendedKeyUsage = critical,OCSPSigning'
issue good Good 257 'basicConstraints = CA:false'
issue revoked Revoked 258 'basicConstraints = CA:false'
printf 'V\t351231235959Z\t\t0101\tunknown\t/CN=Good\nR\t351231235959Z\t250101000000Z,keyCompromise\t0102\tunknown\t/CN=Revoked\n' \
  > "$TMP/index.txt"

ocsp() { openssl ocsp "$@" 2>/dev/null >/dev/null; }
ocsp -issuer "$TMP/ca.pem" -cert "$TMP/good.pem" -cert "$TMP/revoked.pem" -reqout "$TMP/req.der"
ocsp -issuer "$TMP/ca.pem" -cert "$TMP/good.pem" -signer "$TMP/responder.pem" -signkey "$TMP/responder.key" \
  -reqout "$TMP/signed.der"
ocsp -index "$TMP/index.txt" -rsigner "$TMP/responder.pem" -rkey "$TMP/responder.key" -CA "$TMP/ca.pem" \
  -reqin "$TMP/req.der" -respout "$TMP/resp.der" -ndays 1
ocsp -index "$TMP/index.txt" -rsigner "$TMP/responder.pem" -rkey "$TMP/responder.key" -CA "$TMP/ca.pem" \
  -reqin "$TMP/req.der" -respout "$TMP/bykey.der" -resp_key_id -resp_no_certs

seed request 00 00 < "$TMP/req.der"
seed request-signed-kept 02 00 < "$TMP/signed.der"
cut "$TMP/req.der" 0 | seed tbs-request 00 01
seed response 00 02 < "$TMP/resp.der"
seed response-bykey-unsized 04 02 < "$TMP/bykey.der"
# BasicOCSPResponse: OCSPResponse / [0] / ResponseBytes / response OCTET STRING value.
cut "$TMP/resp.der" 1 0 1 c > "$TMP/basic.der"
seed basic 00 03 < "$TMP/basic.der"
seed basic-limited 0a 03 < "$TMP/basic.der"
cut "$TMP/basic.der" 0 > "$TMP/data.der"
seed response-data 00 04 < "$TMP/data.der"
# The revoked certificate's SingleResponse: ResponseData / responses / second.
cut "$TMP/data.der" 2 1 | seed single-revoked 00 05
printf '\x30\x03\x0a\x01\x06' | seed unauthorized 00 02
# Inputs the fuzzer found: a status with tag [5] (no CertStatus), and a kept
# single response whose next update is no DER time.
printf '%s' 'MHkwOzAJBgUrDgMCGgUABBRxHTl2jzD6zyJCCVkll5oGmORrEQQUB2azCsR1HS6QFivzsBlbIoODeksCAgECpRYYDzIwMjUwMTAxMDAwMDAwWqADCgEBGA8yMDI2MTIyMTE2MjA0MVqgERgPMjAyNjEyMjIxNjI3NDFaAAU=' |
  base64 -d > "$OUT/found-status-tag-5"
printf '%s' 'MHkwOzAJBgUrDgMCGgUABBRxHTl2ccn6zyJCCVkll5oGmORrEQQUB2azCsR1HS6QFhmwK/NbIoODeksCAgECoRYYDzIwMjUwMTAxMDAwMDAwWqADCgEBGA8yMTI2MTIyMTE2Mjc0MVqgERgPMjAyNjEyMjIxNjI3NDEyWrMFNjI3NDFasw==' |
  base64 -d > "$OUT/found-kept-time-not-der"
