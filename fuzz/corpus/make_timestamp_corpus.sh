#!/usr/bin/env bash
# Writes the seed corpus of timestamp_fuzz: queries and replies of
# `openssl ts` (a CA and a time-stamping authority made for the run), the
# TSTInfo of a token and hand-written Accuracy, PKIStatusInfo and
# MessageImprint values, each followed by the two option octets the target
# takes from the end of its input: the read mode (bits 0-1: no flags, CONST,
# CONST|COPY; bit 2: unsized stream; bit 3: length limit), then the kind
# (0 request, 1 response, 2 TSTInfo, 3 Accuracy, 4 PKIStatusInfo,
# 5 MessageImprint). Keys and times are fresh on every run.
set -euo pipefail
cd "$(dirname "$0")"
OUT=timestamp_fuzz
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf "$OUT"
mkdir -p "$OUT"

# seed NAME MODE KIND: stdin followed by the mode and kind octets (hex).
seed() { { cat; printf "\\x$2\\x$3"; } > "$OUT/$1"; }
hex() { printf '%s' "$1" | xxd -r -p; }
cut() { ./der_cut.py "$@"; }

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$TMP/ca.key" 2>/dev/null
openssl req -x509 -new -key "$TMP/ca.key" -subj /CN=CA -days 30 -out "$TMP/ca.pem" \
  -addext basicConstraints=critical,CA:true 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$TMP/tsa.key" 2>/dev/null
openssl req -new -key "$TMP/tsa.key" -subj /CN=TSA -out "$TMP/tsa.csr" 2>/dev/null
printf 'extendedKeyUsage = critical,timeStamping\n' > "$TMP/tsa.ext"
openssl x509 -req -in "$TMP/tsa.csr" -CA "$TMP/ca.pem" -CAkey "$TMP/ca.key" -set_serial 2 -days 30 \
  -extfile "$TMP/tsa.ext" -out "$TMP/tsa.pem" 2>/dev/null
printf '01\n' > "$TMP/serial"
cat > "$TMP/ts.cnf" <<CNF
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = $TMP/serial
crypto_device = builtin
signer_cert = $TMP/tsa.pem
signer_key = $TMP/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1, millisecs:500, microsecs:100
ordering = yes
tsa_name = yes
CNF
printf 'message\n' > "$TMP/data"

openssl ts -query -data "$TMP/data" -sha256 -cert -out "$TMP/q.tsq" 2>/dev/null
openssl ts -query -data "$TMP/data" -sha256 -no_nonce -tspolicy 1.9.9 -out "$TMP/refused.tsq" 2>/dev/null
openssl ts -reply -config "$TMP/ts.cnf" -queryfile "$TMP/q.tsq" -out "$TMP/r.tsr" 2>/dev/null
openssl ts -reply -config "$TMP/ts.cnf" -queryfile "$TMP/refused.tsq" -out "$TMP/refused.tsr" 2>/dev/null

seed request 00 00 < "$TMP/q.tsq"
seed request-refused-policy-kept 02 00 < "$TMP/refused.tsq"
seed response 00 01 < "$TMP/r.tsr"
seed response-kept-unsized 06 01 < "$TMP/r.tsr"
seed response-rejection 00 01 < "$TMP/refused.tsr"
# TSTInfo: TimeStampResp / token / [0] / SignedData / encapContentInfo / [0] / OCTET STRING value.
cut "$TMP/r.tsr" 1 1 0 2 1 0 c | seed tstinfo 00 02
cut "$TMP/r.tsr" 1 1 0 2 1 0 c | seed tstinfo-limited 08 02
hex 3009020101800201f4810164 | seed accuracy 00 03
hex 300d02010230040c026e6f03020780 | seed status-info 00 04
hex 3031300d0609608648016503040201050004200102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20 |
  seed message-imprint 00 05
