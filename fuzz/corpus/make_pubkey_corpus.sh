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

# Explicit curves whose checks cost time before any signature: prime256v1
# with its order raised to the 160th power, and y^2 = x^3 + 3 over
# p = 2^9689 - 1 with G = (1, 2) and order p (no signatures follow).
openssl ecparam -name prime256v1 -param_enc explicit -outform DER -out "$TMP/p256x.der"
python3 - "$OUT" "$TMP/p256x.der" <<'PY'
import sys

def tlv(tag, body):
    n = len(body)
    length = bytes([n]) if n < 0x80 else bytes([0x80 | ((n.bit_length() + 7) // 8)]) + n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag]) + length + body

def elements(der):
    out, i = [], 0
    while i < len(der):
        tag, n = der[i], der[i + 1]
        i += 2
        if n & 0x80:
            k = n & 0x7F
            n, i = int.from_bytes(der[i:i + k], "big"), i + k
        out.append((tag, der[i:i + n]))
        i += n
    return out

def integer(v):
    return tlv(0x02, v.to_bytes(v.bit_length() // 8 + 1, "big"))

def spki(params, point):
    algorithm = tlv(0x30, bytes.fromhex("06072a8648ce3d0201") + params)  # id-ecPublicKey
    return tlv(0x30, algorithm + tlv(0x03, b"\x00" + point))

out = sys.argv[1]
(_, body), = elements(open(sys.argv[2], "rb").read())
members = elements(body)  # version, fieldID, curve, base, order, cofactor
n = int.from_bytes(members[4][1], "big")
params = tlv(0x30, b"".join(tlv(t, v) for t, v in members[:4]) + integer(n ** 160))
open(out + "/ec-p256-order-power", "wb").write(spki(params, members[3][1]) + bytes([3, 0]))

bits = 9689
p = (1 << bits) - 1
size = (bits + 7) // 8
field = tlv(0x30, bytes.fromhex("06072a8648ce3d0101") + integer(p))  # prime-field
curve = tlv(0x30, tlv(0x04, b"\x00") + tlv(0x04, b"\x03"))
g = b"\x04" + (1).to_bytes(size, "big") + (2).to_bytes(size, "big")
params = tlv(0x30, integer(1) + field + curve + tlv(0x04, g) + integer(p))
open(out + "/ec-prime-9689-explicit", "wb").write(spki(params, g) + bytes([3, 0]))
PY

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
