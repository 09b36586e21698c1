#!/usr/bin/env bash
# Writes the seed corpus of cms_verify_fuzz: detached (and attached)
# signatures of `openssl cms -sign` over the target's fixed content, by
# RSA, RSA-PSS, ECDSA and DSA signers under a test CA (CAdES, no
# attributes, key identifier, SHA-1, two signers, with the CA certificate),
# in DER and PEM, and one with a signature timestamp of `openssl ts -reply`
# added by python3-asn1crypto. Keys are fresh on every run.
set -euo pipefail
cd "$(dirname "$0")"
OUT=cms_verify_fuzz
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf "$OUT"
mkdir -p "$OUT"

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TMP/ca.key" -out "$TMP/ca.pem" -subj /CN=ca -days 30 \
  -addext "basicConstraints=critical,CA:true" 2>/dev/null
# issue NAME GENPKEY-OPTIONS...: a key and a certificate of the CA, with the
# extension line $EXT.
issue() {
  local name=$1
  shift
  openssl genpkey "$@" -out "$TMP/$name.key" 2>/dev/null
  openssl req -new -key "$TMP/$name.key" -subj "/CN=$name" -out "$TMP/$name.csr"
  printf 'subjectKeyIdentifier = hash\n%s\n' "${EXT:-}" > "$TMP/$name.ext"
  openssl x509 -req -in "$TMP/$name.csr" -CA "$TMP/ca.pem" -CAkey "$TMP/ca.key" -set_serial "0x$RANDOM" \
    -days 30 -extfile "$TMP/$name.ext" -out "$TMP/$name.pem" 2>/dev/null
}
issue rsa -algorithm RSA -pkeyopt rsa_keygen_bits:2048
issue ec -algorithm EC -pkeyopt ec_paramgen_curve:P-256
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out "$TMP/dsa.param" 2>/dev/null
issue dsa -paramfile "$TMP/dsa.param"
EXT="extendedKeyUsage = critical,timeStamping" issue tsa -algorithm RSA -pkeyopt rsa_keygen_bits:2048
printf 'Podpisana tresc' > "$TMP/content"

# sign NAME SIGNER OPTIONS...
sign() {
  local name=$1 key=$2
  shift 2
  openssl cms -sign -binary -md sha256 -in "$TMP/content" -signer "$TMP/$key.pem" -inkey "$TMP/$key.key" \
    -outform DER -out "$OUT/$name" "$@"
}
sign detached rsa
sign attached rsa -nodetach
sign cades rsa -cades -certfile "$TMP/ca.pem"
sign noattr rsa -noattr
sign keyid ec -cades -keyid
sign pss rsa -cades -keyopt rsa_padding_mode:pss
sign ecdsa ec -cades
sign dsa_sha1 dsa -md sha1
sign two_signers rsa -signer "$TMP/ec.pem" -inkey "$TMP/ec.key"
openssl cms -sign -binary -in "$TMP/content" -signer "$TMP/rsa.pem" -inkey "$TMP/rsa.key" -outform PEM \
  -out "$OUT/pem"

# A signature timestamp over the CAdES signature value.
/usr/bin/python3 -c "import sys
from asn1crypto import cms
ci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())
open(sys.argv[2], 'wb').write(ci['content']['signer_infos'][0]['signature'].native)" "$OUT/cades" "$TMP/value"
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
/usr/bin/python3 -c "import sys
from asn1crypto import cms
ci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())
signer = ci['content']['signer_infos'][0]
token = cms.ContentInfo.load(open(sys.argv[2], 'rb').read())
signer['unsigned_attrs'] = cms.CMSAttributes([cms.CMSAttribute({'type': 'signature_time_stamp_token', 'values': [token]})])
open(sys.argv[3], 'wb').write(ci.dump())" "$OUT/cades" "$TMP/ts.der" "$OUT/timestamped"
