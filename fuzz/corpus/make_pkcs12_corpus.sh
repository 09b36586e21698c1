#!/usr/bin/env bash
# Writes the seed corpora of pkcs12_fuzz and encrypteddata_fuzz. PKCS#12
# files by openssl pkcs12 -export under the target's password "fuzz" with
# one iteration (default PBES2 and -legacy), followed by the read-mode octet
# the target takes from the end of its input; EncryptedData values taken out
# of openssl cms -EncryptedData_encrypt (DER and -stream BER) and one BER
# value with a segmented [0], followed by the option octets. Keys are random:
# the seeds differ from run to run.
set -euo pipefail
cd "$(dirname "$0")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf pkcs12_fuzz encrypteddata_fuzz
mkdir -p pkcs12_fuzz encrypteddata_fuzz

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$TMP/k.pem" 2>/dev/null
openssl req -x509 -new -key "$TMP/k.pem" -subj /CN=fuzz -days 30 -out "$TMP/c.pem" 2>/dev/null
for form in default legacy; do
  extra=()
  [ "$form" = legacy ] && extra=(-legacy)
  openssl pkcs12 -export "${extra[@]}" -inkey "$TMP/k.pem" -in "$TMP/c.pem" -passout pass:fuzz \
    -noiter -nomaciter -out "$TMP/$form.p12"
  { cat "$TMP/$form.p12"; printf '\x00'; } > "pkcs12_fuzz/openssl-$form"
done

echo hello > "$TMP/m.txt"
openssl cms -EncryptedData_encrypt -in "$TMP/m.txt" -aes-128-cbc -secretkey 000102030405060708090a0b0c0d0e0f \
  -outform DER -out "$TMP/e.der"
openssl cms -EncryptedData_encrypt -in "$TMP/m.txt" -des3 \
  -secretkey 000102030405060708090a0b0c0d0e0f1011121314151617 -outform DER -stream -out "$TMP/es.der"
# The EncryptedData inside ContentInfo { type, [0] EXPLICIT content }.
python3 - "$TMP" <<'PY'
import sys
tmp = sys.argv[1]
def header(b, i):
    length = b[i + 1]
    i += 2
    if length == 0x80:
        return -1, i
    if length > 0x80:
        n = length & 0x7F
        length = int.from_bytes(b[i:i + n], 'big')
        i += n
    return length, i
for src, name, options in (('e.der', 'cms-aes128', b'\x00\x00'), ('es.der', 'cms-des3-stream', b'\x00\x03\x05\x01')):
    b = open(f'{tmp}/{src}', 'rb').read()
    _, i = header(b, 0)
    length, i = header(b, i)
    i += length
    length, i = header(b, i)
    inner = b[i:i + length] if length >= 0 else b[i:-4]
    open(f'encrypteddata_fuzz/{name}', 'wb').write(inner + options)
PY
printf '\x30\x80\x02\x01\x00\x30\x80\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01\x30\x0b\x06\x09\x60\x86\x48\x01\x65\x03\x04\x01\x02\xa0\x80\x04\x02\x01\x02\x04\x01\x03\x00\x00\x00\x00\x00\x00\x00\x01\x01' \
  > encrypteddata_fuzz/ber-segmented
