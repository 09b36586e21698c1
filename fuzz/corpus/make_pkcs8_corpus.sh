#!/usr/bin/env bash
# Writes the seed corpus of pkcs8_fuzz into pkcs8_fuzz/: PKCS#8 containers
# (plain and encrypted), traditional RSA, DSA and EC keys and DH parameters
# made by openssl, each followed by the two option octets the target takes
# from the end of its input (read mode, then kind). Keys are random: the
# seeds differ from run to run.
set -euo pipefail
cd "$(dirname "$0")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
OUT=pkcs8_fuzz
rm -rf "$OUT"
mkdir -p "$OUT"

# seed NAME FILE.der KIND MODE
seed() {
  { cat "$2"; printf "\\x$(printf %02x "$4")\\x$(printf %02x "$3")"; } > "$OUT/$1"
}
# Kinds: 0 PrivateKeyInfo, 1 EncryptedPrivateKeyInfo, 2 RSAPrivateKey,
# 3 DSAPrivateKey, 4 ECPrivateKey, 5 PKCS #3 DH, 6 X9.42 DH, 7 DigestInfo.
p8() { openssl pkcs8 -topk8 -nocrypt -in "$1" -outform DER -out "$2"; }

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$TMP/rsa.pem" 2>/dev/null
p8 "$TMP/rsa.pem" "$TMP/rsa.p8"
seed rsa-pkcs8 "$TMP/rsa.p8" 0 0
openssl rsa -in "$TMP/rsa.pem" -traditional -outform DER -out "$TMP/rsa.der" 2>/dev/null
seed rsa-traditional "$TMP/rsa.der" 2 1
openssl pkcs8 -topk8 -in "$TMP/rsa.pem" -v2 aes-256-cbc -passout pass:fuzz -outform DER -out "$TMP/rsa.p8e"
seed rsa-pbes2 "$TMP/rsa.p8e" 1 0
openssl pkcs8 -topk8 -in "$TMP/rsa.pem" -v1 PBE-SHA1-3DES -passout pass:fuzz -outform DER -out "$TMP/rsa.p8v1"
seed rsa-pbe-sha1-3des "$TMP/rsa.p8v1" 1 8

openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out "$TMP/dsap.pem" 2>/dev/null
openssl genpkey -paramfile "$TMP/dsap.pem" -out "$TMP/dsa.pem"
p8 "$TMP/dsa.pem" "$TMP/dsa.p8"
seed dsa-pkcs8 "$TMP/dsa.p8" 0 2
openssl dsa -in "$TMP/dsa.pem" -outform DER -out "$TMP/dsa.der" 2>/dev/null
seed dsa-traditional "$TMP/dsa.der" 3 0

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$TMP/ec.pem"
p8 "$TMP/ec.pem" "$TMP/ec.p8"
seed ec-pkcs8 "$TMP/ec.p8" 0 4
openssl ec -in "$TMP/ec.pem" -outform DER -out "$TMP/ec.der" 2>/dev/null
seed ec-named "$TMP/ec.der" 4 0
openssl ec -in "$TMP/ec.pem" -param_enc explicit -outform DER -out "$TMP/ecx.der" 2>/dev/null
seed ec-explicit "$TMP/ecx.der" 4 2
openssl ec -in "$TMP/ec.pem" -no_public -outform DER -out "$TMP/ecnp.der" 2>/dev/null
seed ec-no-public "$TMP/ecnp.der" 4 4

openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out "$TMP/dh.pem"
openssl dhparam -in "$TMP/dh.pem" -outform DER -out "$TMP/dh.der"
seed dh-pkcs3 "$TMP/dh.der" 5 0
openssl genpkey -genparam -algorithm DHX -pkeyopt dh_paramgen_prime_len:1024 \
  -pkeyopt dh_paramgen_subprime_len:160 -out "$TMP/dhx.pem" 2>/dev/null
openssl asn1parse -in "$TMP/dhx.pem" -noout -out "$TMP/dhx.der"
seed dh-x942 "$TMP/dhx.der" 6 0

printf '3031300d060960864801650304020105000420%s' "$(printf 'ab%.0s' $(seq 32))" | xxd -r -p > "$TMP/di.der"
seed digestinfo-sha256 "$TMP/di.der" 7 0
