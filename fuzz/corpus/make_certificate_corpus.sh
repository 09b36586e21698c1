#!/usr/bin/env bash
# Writes the seed corpus of certificate_fuzz: certificates made by openssl
# (fresh keys, so the seeds differ from run to run), each followed by the
# read-mode octet the target takes from the end of its input (bits 0-1: no
# flags, CONST, CONST|COPY; bit 2: unsized stream; bit 3: length limit).
set -euo pipefail
cd "$(dirname "$0")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
OUT=certificate_fuzz
rm -rf "$OUT"
mkdir -p "$OUT"

cat > "$TMP/req.cnf" <<'CNF'
[req]
distinguished_name = dn
x509_extensions = ca
prompt = no
[dn]
CN = Orvalis Fuzz
O = Orvalis
[ca]
basicConstraints = critical,CA:true,pathlen:1
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
subjectAltName = DNS:fuzz.example,email:fuzz@example.org
certificatePolicies = 1.2.3.4
CNF

# seed NAME MODE FILE: FILE followed by the mode octet (hex).
seed() { { cat "$3"; printf "\\x$2"; } > "$OUT/$1"; }
# cert NAME DIGEST GENPKEY-ARGS...: a self-signed certificate as DER and PEM.
cert() {
  local name=$1 digest=$2
  shift 2
  openssl genpkey "$@" -out "$TMP/$name.key" 2>/dev/null
  openssl req -x509 -new -config "$TMP/req.cnf" -key "$TMP/$name.key" -days 30 $digest -out "$TMP/$name.pem"
  openssl x509 -in "$TMP/$name.pem" -outform DER -out "$TMP/$name.der"
}

cert rsa -sha256 -algorithm RSA -pkeyopt rsa_keygen_bits:1024
cert pss -sha256 -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_pss_keygen_md:sha256
cert p256 -sha256 -algorithm EC -pkeyopt ec_paramgen_curve:P-256
cert explicit -sha256 -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -pkeyopt ec_param_enc:explicit
cert sect163k1 -sha1 -algorithm EC -pkeyopt ec_paramgen_curve:sect163k1
cert ed25519 "" -algorithm ED25519
openssl req -new -config "$TMP/req.cnf" -key "$TMP/p256.key" -out "$TMP/v1.csr"
openssl x509 -req -in "$TMP/v1.csr" -signkey "$TMP/p256.key" -days 30 -outform DER -out "$TMP/v1.der" 2>/dev/null

seed rsa-der 00 "$TMP/rsa.der"
seed rsa-pem 00 "$TMP/rsa.pem"
seed pss-der-kept 01 "$TMP/pss.der"
seed p256-der-copy-limited 0a "$TMP/p256.der"
seed explicit-der-unsized 04 "$TMP/explicit.der"
seed sect163k1-der 00 "$TMP/sect163k1.der"
seed ed25519-pem-limited 08 "$TMP/ed25519.pem"
seed v1-der 00 "$TMP/v1.der"
{ printf 'Certificate:\n'; cat "$TMP/p256.pem"; printf '\x00'; } > "$OUT/p256-pem-with-header"
