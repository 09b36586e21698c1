#!/usr/bin/env bash
# Writes the seed corpus of pubkey_fuzz into pubkey_fuzz/: public keys made
# by openssl and python3 `cryptography` (SubjectPublicKeyInfo DER), each
# followed by a signature over "fuzz" and the two option octets the target
# takes from the end of its input (signature algorithm, read mode). Keys and
# signatures are random: the seeds differ from run to run.
set -euo pipefail
cd "$(dirname "$0")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
OUT=pubkey_fuzz
rm -rf "$OUT"
mkdir -p "$OUT"
printf 'fuzz' > "$TMP/msg"

# seed NAME KEY.pem SELECTOR MODE [dgst options...]: the key's SPKI, its
# signature of the message, the option octets.
seed() {
  local name=$1 key=$2 selector=$3 mode=$4
  shift 4
  openssl pkey -in "$key" -pubout -outform DER -out "$TMP/spki.der"
  openssl dgst "$@" -sign "$key" -out "$TMP/sig" "$TMP/msg"
  { cat "$TMP/spki.der" "$TMP/sig"; printf "\\x$(printf %02x "$selector")\\x$(printf %02x "$mode")"; } > "$OUT/$name"
}

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$TMP/rsa.pem" 2>/dev/null
seed rsa-pkcs1 "$TMP/rsa.pem" 0 0 -sha256
seed rsa-pss-const "$TMP/rsa.pem" 1 1 -sha1 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:20
openssl genpkey -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:1024 -pkeyopt rsa_pss_keygen_md:sha256 \
  -pkeyopt rsa_pss_keygen_mgf1_md:sha256 -pkeyopt rsa_pss_keygen_saltlen:32 -out "$TMP/pss.pem" 2>/dev/null
seed rsa-pss-restricted "$TMP/pss.pem" 2 2 -sha256 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$TMP/p256.pem"
seed ec-p256-named "$TMP/p256.pem" 3 0 -sha256
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -pkeyopt ec_param_enc:explicit \
  -out "$TMP/p256x.pem"
seed ec-p256-explicit-unsized "$TMP/p256x.pem" 3 4 -sha256
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:sect163k1 -pkeyopt ec_param_enc:explicit \
  -out "$TMP/k163.pem"
seed ec-sect163k1-explicit "$TMP/k163.pem" 3 8 -sha256
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out "$TMP/dsap.pem" 2>/dev/null
openssl genpkey -paramfile "$TMP/dsap.pem" -out "$TMP/dsa.pem"
seed dsa "$TMP/dsa.pem" 4 0 -sha1
openssl genpkey -algorithm DH -pkeyopt group:ffdhe2048 -out "$TMP/dh.pem"
openssl pkey -in "$TMP/dh.pem" -pubout -outform DER -out "$TMP/dh.der"
{ cat "$TMP/dh.der"; printf '\x00\x00'; } > "$OUT/dh-pkcs3"

# ML-DSA and a composite key (ML-DSA-44 with RSA-2048) with signatures of
# the message; the composite's parts are signed independently.
python3 - "$OUT" <<'PY'
import sys
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import mldsa, padding, rsa

out = sys.argv[1]
key = mldsa.MLDSA44PrivateKey.generate()
spki = key.public_key().public_bytes(serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
open(out + "/mldsa44", "wb").write(spki + key.sign(b"fuzz") + bytes([5, 0]))

raw = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
trad = rsa.generate_private_key(public_exponent=65537, key_size=2048)
pkcs1 = trad.public_key().public_bytes(serialization.Encoding.DER, serialization.PublicFormat.PKCS1)
bits = b"\x00" + raw + pkcs1
oid = bytes.fromhex("06082b06010505070625")  # 1.3.6.1.5.5.7.6.37
alg = b"\x30" + bytes([len(oid)]) + oid
bitstring = b"\x03\x82" + len(bits).to_bytes(2, "big") + bits
body = alg + bitstring
der = b"\x30\x82" + len(body).to_bytes(2, "big") + body
signature = key.sign(b"fuzz") + trad.sign(b"fuzz", padding.PSS(mgf=padding.MGF1(hashes.SHA256()), salt_length=32),
                                          hashes.SHA256())
open(out + "/composite-mldsa44-rsa", "wb").write(der + signature + bytes([6, 0]))
PY
