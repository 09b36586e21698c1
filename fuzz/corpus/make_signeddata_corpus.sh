#!/usr/bin/env bash
# Writes the seed corpora of signeddata_fuzz and signeddata_stream_fuzz:
# messages of `openssl cms -sign` (attached, detached, streamed with
# indefinite lengths, signer by key identifier, RSA-PSS, CAdES, extra
# certificates, no certificates) and of `openssl crl2pkcs7` (certificates
# and CRLs), with hand-written content infos and set elements.
# signeddata_fuzz takes two option octets from the end of its input: the
# read mode (bits 0-1: no flags, CONST, CONST|COPY; bit 2: unsized stream;
# bit 3: length limit), then the kind (0 ContentInfo<SignedData>,
# 1 SignedData, 2 ContentInfo<OCTET STRING>, 3 CertificateChoices,
# 4 RevocationInfoChoice). signeddata_stream_fuzz takes from the end the
# count of piece sizes (1 + octet % 8), then two octets per size.
# Keys are fresh on every run.
set -euo pipefail
cd "$(dirname "$0")"
WHOLE=signeddata_fuzz
STREAM=signeddata_stream_fuzz
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf "$WHOLE" "$STREAM"
mkdir -p "$WHOLE" "$STREAM"

# whole NAME MODE KIND: stdin followed by the mode and kind octets (hex).
whole() { { cat; printf "\\x$2\\x$3"; } > "$WHOLE/$1"; }
# stream NAME: stdin followed by the octets of four piece sizes and their count.
stream() { { cat; printf '\x00\x00\x01\x2c\x00\x07\x00\x01\x03'; } > "$STREAM/$1"; }
hex() { printf '%s' "$1" | xxd -r -p; }
cut() { ./der_cut.py "$@"; }

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$TMP/rsa.key" -out "$TMP/rsa.pem" -subj /CN=rsa \
  -days 30 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$TMP/ec.key" -out "$TMP/ec.pem" \
  -subj /CN=ec -days 30 2>/dev/null
head -c 2000 /dev/urandom > "$TMP/content"
sign() {  # sign NAME KEY OPTIONS...
  local name=$1 key=$2; shift 2
  openssl cms -sign -binary -in "$TMP/content" -signer "$TMP/$key.pem" -inkey "$TMP/$key.key" \
    -outform DER -out "$TMP/$name.der" "$@" 2>/dev/null
}
sign attached rsa -nodetach
sign detached rsa
sign streamed ec -nodetach -stream
sign keyid rsa -nodetach -keyid
sign pss rsa -nodetach -keyopt rsa_padding_mode:pss
sign cades ec -cades
sign extra rsa -certfile "$TMP/ec.pem"
sign nocerts ec -nocerts
openssl crl2pkcs7 -inform DER -in ../../radodevov/libcms/tests/data/signeddata/rsa-full.crl \
  -certfile "$TMP/rsa.pem" -outform DER -out "$TMP/crls.der"

for name in attached detached streamed keyid pss cades extra nocerts crls; do
  whole "$name" 00 00 < "$TMP/$name.der"
  stream "$name" < "$TMP/$name.der"
done
whole attached-kept 01 00 < "$TMP/attached.der"
whole extra-copied-unsized 06 00 < "$TMP/extra.der"
whole crls-limited 08 00 < "$TMP/crls.der"
# ContentInfo / [0] / SignedData, and its encapsulated content info.
cut "$TMP/extra.der" 1 0 | whole signeddata 00 01
cut "$TMP/crls.der" 1 0 | whole signeddata-crls 02 01
cut "$TMP/attached.der" 1 0 2 | whole encapsulated 00 02
hex 300b06092a864886f70d010701 | whole encapsulated-no-content 00 02
hex 308006092a864886f70d0107010000 | whole encapsulated-indefinite-no-content 00 02
# A certificate and an attribute certificate as set elements; a CRL and another format.
cut "$TMP/extra.der" 1 0 3 0 | whole certificate-choice 00 03
hex a2053003020105 | whole attribute-certificate-choice 00 03
cut "$TMP/crls.der" 1 0 4 0 | whole crl-choice 00 04
hex a10b06032a0304300402020102 | whole other-revocation-choice 00 04
