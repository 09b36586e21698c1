#!/usr/bin/env bash
# Writes the seed corpus of timestamp_resp_fuzz: replies of `openssl ts`
# (a time-stamping authority made for the run: SHA-256 and SHA-1 tokens and
# a refusal of an unaccepted policy) and hand-written refusals, each
# followed by the option octet the target takes from the end of its input
# (odd: the digest checked is the token's own imprint). Keys and times are
# fresh on every run.
set -euo pipefail
cd "$(dirname "$0")"
OUT=timestamp_resp_fuzz
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf "$OUT"
mkdir -p "$OUT"

# seed NAME OPTION: stdin followed by the option octet (hex).
seed() { { cat; printf "\\x$2"; } > "$OUT/$1"; }
hex() { printf '%s' "$1" | xxd -r -p; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TMP/tsa.key" -out "$TMP/tsa.pem" -subj /CN=TSA -days 30 \
  -addext extendedKeyUsage=critical,timeStamping 2>/dev/null
printf '01\n' > "$TMP/serial"
cat > "$TMP/ts.cnf" <<CNF
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = $TMP/serial
signer_cert = $TMP/tsa.pem
signer_key = $TMP/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256
ess_cert_id_alg = sha1
CNF
printf 'document\n' > "$TMP/data"
for digest in sha256 sha1; do
  openssl ts -query -data "$TMP/data" -$digest -cert -out "$TMP/$digest.tsq" 2>/dev/null
  openssl ts -reply -config "$TMP/ts.cnf" -queryfile "$TMP/$digest.tsq" -out "$TMP/$digest.tsr" 2>/dev/null
  seed "token-$digest" 01 < "$TMP/$digest.tsr"
done
seed token-other-digest 00 < "$TMP/sha256.tsr"
openssl ts -query -data "$TMP/data" -sha256 -tspolicy 1.9.9 -out "$TMP/policy.tsq" 2>/dev/null
openssl ts -reply -config "$TMP/ts.cnf" -queryfile "$TMP/policy.tsq" -out "$TMP/policy.tsr" 2>/dev/null
seed refused-policy 00 < "$TMP/policy.tsr"
hex 30153013020102300a0c036162630c0364656603020284 | seed rejection-texts-bits 00
hex 30053003020107 | seed status-7 00
hex 3011300f020103300a0c083c453e783c2f453e | seed waiting-markup 00
hex 300c300a02010203050600000040 | seed system-failure 00
hex 30053003020100 | seed granted-no-token 00
