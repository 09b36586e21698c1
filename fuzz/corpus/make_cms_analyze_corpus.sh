#!/usr/bin/env bash
# Writes the seed corpus of cms_analyze_fuzz: the SignerInfo of signatures
# by `openssl cms -sign` (plain, CAdES, no attributes, key identifier,
# RSA-PSS, ECDSA), one with a signature timestamp of `openssl ts -reply`
# and one countersigned, the unsigned attributes added by python3-asn1crypto.
# Keys are fresh on every run.
set -euo pipefail
cd "$(dirname "$0")"
OUT=cms_analyze_fuzz
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf "$OUT"
mkdir -p "$OUT"

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TMP/rsa.key" -out "$TMP/rsa.pem" -subj /CN=rsa \
  -days 30 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$TMP/ec.key" -out "$TMP/ec.pem" \
  -subj /CN=ec -days 30 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TMP/tsa.key" -out "$TMP/tsa.pem" -subj /CN=tsa -days 30 \
  -addext "extendedKeyUsage=critical,timeStamping" 2>/dev/null
printf 'Podpisana tresc' > "$TMP/content"

# signer NAME KEY OPTIONS...: the first SignerInfo of the signature.
signer() {
  local name=$1 key=$2
  shift 2
  openssl cms -sign -binary -nodetach -in "$TMP/content" -signer "$TMP/$key.pem" -inkey "$TMP/$key.key" \
    -outform DER -out "$TMP/$name.p7" "$@"
  /usr/bin/python3 -c "import sys
from asn1crypto import cms
ci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())
open(sys.argv[2], 'wb').write(ci['content']['signer_infos'][0].dump())" "$TMP/$name.p7" "$OUT/$name"
}
signer plain rsa
signer cades rsa -cades
signer noattr rsa -noattr
signer keyid rsa -cades -keyid
signer pss rsa -cades -keyopt rsa_padding_mode:pss
signer ecdsa ec -cades

# A signature timestamp over the CAdES signature value, and a countersignature.
/usr/bin/python3 -c "import sys
from asn1crypto import cms
si = cms.SignerInfo.load(open(sys.argv[1], 'rb').read())
open(sys.argv[2], 'wb').write(si['signature'].native)" "$OUT/cades" "$TMP/value"
printf '01\n' > "$TMP/serial"
cat > "$TMP/tsa.cnf" <<CNF
[ tsa ]
default_tsa = tsa1
[ tsa1 ]
serial = $TMP/serial
signer_cert = $TMP/tsa.pem
signer_key = $TMP/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
ess_cert_id_alg = sha256
CNF
openssl ts -query -data "$TMP/value" -sha256 -cert -no_nonce -out "$TMP/ts.tsq"
openssl ts -reply -config "$TMP/tsa.cnf" -queryfile "$TMP/ts.tsq" -token_out -out "$TMP/ts.der" 2>/dev/null
openssl cms -sign -binary -in "$TMP/value" -signer "$TMP/ec.pem" -inkey "$TMP/ec.key" -cades -outform DER \
  -out "$TMP/counter.p7"
/usr/bin/python3 -c "import sys
from asn1crypto import cms, core
si = cms.SignerInfo.load(open(sys.argv[1], 'rb').read())
token = open(sys.argv[2], 'rb').read()
counter = cms.ContentInfo.load(open(sys.argv[3], 'rb').read())['content']['signer_infos'][0]
def der(tag, body):
    n = len(body)
    head = bytes([n]) if n < 0x80 else (b'\x81' + bytes([n]) if n < 0x100 else b'\x82' + n.to_bytes(2, 'big'))
    return bytes([tag]) + head + body
def attr(oid, value):
    return der(0x30, core.ObjectIdentifier(oid).dump() + der(0x31, value))
base = si.dump()
ts = attr('1.2.840.113549.1.9.16.2.14', token)
cs = attr('1.2.840.113549.1.9.6', counter.dump())
for name, attrs in ((sys.argv[4], ts), (sys.argv[5], cs), (sys.argv[6], ts + cs)):
    body = si.contents + der(0xA1, attrs)
    open(name, 'wb').write(der(0x30, body))" "$OUT/cades" "$TMP/ts.der" "$TMP/counter.p7" \
  "$OUT/timestamped" "$OUT/countersigned" "$OUT/timestamped_countersigned"
