#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into this folder (one folder
# per target). Every seed is an encoding made by openssl or written by hand,
# followed by the option octets the target takes from the end of its input
# (see the target's LLVMFuzzerTestOneInput). The output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# put TARGET NAME: stdin becomes the seed.
put() {
  mkdir -p "$1"
  cat > "$1/$2"
}
# Octets from hexadecimal text.
hex() { printf '%s' "$1" | xxd -r -p; }
# HEX repeated N times, as hexadecimal text.
repeat() { printf "$1%.0s" $(seq "$2"); }
# DER of an openssl -genstr text, or (with -c) of a -genconf file.
der() {
  if [ "$1" = -c ]; then
    openssl asn1parse -genconf "$2" -noout -out "$TMP/der" >/dev/null
  else
    openssl asn1parse -genstr "$1" -noout -out "$TMP/der" >/dev/null
  fi
  cat "$TMP/der"
}
# The content octets of a -genstr element (short-form length).
contents() { der "$1" | tail -c +3; }

rm -rf oid_fuzz time_text_fuzz der_primitive_fuzz der_constructed_fuzz incremental_fuzz base64_fuzz

# oid_fuzz: last octet 0 dotted text, 1 own separators (a string ended by
# a backslash and one more character), 2 content octets.
{ printf '1.2.840.113549.1.1.11'; hex 00; } | put oid_fuzz rsa-sha256
{ printf '2.25.329800735698586629295641978511506172918'; hex 00; } | put oid_fuzz uuid-arc
{ printf '0 9 2342 19200300 100 1 1'; hex 00; } | put oid_fuzz blanks
{ printf -- '-\\!1-3-6-1-4-1-32473-1'; hex 01; } | put oid_fuzz hyphens
{ contents OID:1.2.840.10045.4.3.2; hex 02; } | put oid_fuzz octets-ecdsa
{ contents OID:2.999.1; hex 02; } | put oid_fuzz octets-arc2
{ hex 800102; } | put oid_fuzz octets-nonminimal
{ hex 800406; hex 02; } | put oid_fuzz octets-nonminimal-below-80

# time_text_fuzz: the last octet chooses GeneralizedTime (odd) or UTCTime,
# the one before a zero-terminated text (odd) or a counted one.
{ printf '491231235959Z'; hex 0000; } | put time_text_fuzz utc-2049
{ date -u -d @2147483647 +%y%m%d%H%M%SZ | tr -d '\n'; hex 0100; } | put time_text_fuzz utc-2038
{ printf '0001011200-0530'; hex 0000; } | put time_text_fuzz utc-offset
{ printf '20240229235959.5+0130'; hex 0001; } | put time_text_fuzz gen-fraction-offset
{ printf '20240101120000,0000000001Z'; hex 0001; } | put time_text_fuzz gen-ten-digits
{ date -u -d @-1 +%Y%m%d%H%M%SZ | tr -d '\n'; hex 0101; } | put time_text_fuzz gen-1969
{ printf '20240101120000'; hex 0001; } | put time_text_fuzz gen-local

# der_primitive_fuzz: the last octet chooses the type (0 OCTET STRING,
# 1 INTEGER, 2 ENUMERATED, 3 BIT STRING, 4 BOOLEAN, 5 NULL, 6 GeneralizedTime,
# 7 UTF8String, 8 IA5String, 9 PrintableString, 10 OBJECT IDENTIFIER,
# 11 Time), the one before the read mode (bits 0-1 flags none, CONST,
# CONST|COPY; bit 2 unsized stream; bit 3 length limit) and tagging (bits
# 4-5 implicit, explicit, any; bits 6-7 the tag number).
{ der OCTETSTRING:hello; hex 0000; } | put der_primitive_fuzz octet-string
{ hex 2480040261620401630000; hex 0100; } | put der_primitive_fuzz octet-string-ber
{ hex 048103616263; hex 0100; } | put der_primitive_fuzz octet-string-long-length
{ der INTEGER:0x00FFEEDDCCBBAA99887766; hex 0201; } | put der_primitive_fuzz integer-big
{ der ENUMERATED:3; hex 0002; } | put der_primitive_fuzz enumerated
{ der FORMAT:HEX,BITSTRING:0A3B5F; hex 0803; } | put der_primitive_fuzz bit-string
{ der BOOLEAN:TRUE; hex 0004; } | put der_primitive_fuzz boolean
{ der NULL; hex 0405; } | put der_primitive_fuzz null-unsized
{ der GENTIME:20240229235959.5+0130; hex 0006; } | put der_primitive_fuzz generalized-time
{ der UTF8:zażółć; hex 0007; } | put der_primitive_fuzz utf8
{ der IMPLICIT:0,IA5STRING:a@b.example; hex 1008; } | put der_primitive_fuzz ia5-implicit
{ der "PRINTABLESTRING:Hello (1)"; hex 0009; } | put der_primitive_fuzz printable
{ der OID:1.2.840.113549.1.1.11; hex 020a; } | put der_primitive_fuzz oid
{ der UTCTIME:491231235959Z; hex 000b; } | put der_primitive_fuzz utc-time
{ der EXPLICIT:1,GENTIME:20500101000000Z; hex 600b; } | put der_primitive_fuzz time-explicit
# Robustness: a length of nearly 2 GiB from a stream of unknown size, and
# constructed strings nested deeper than the readers allow.
{ hex 04847ffffff0616263; hex 0400; } | put der_primitive_fuzz length-2gib-unsized
# Header and contents past 2^31 - 1 octets, kept and copied from a stream of
# unknown size.
{ hex 04847fffffff; hex 0600; } | put der_primitive_fuzz length-past-signed-copied-unsized
{ hex "$(repeat 2480 1500)"; hex 0000; } | put der_primitive_fuzz nested-too-deep

# der_constructed_fuzz: the last octet chooses the type (0 ANY, 1 ANY of a
# context tag, 2 SEQUENCE OF ANY, 3 SET OF INTEGER, 4 SET OF ANY, 5 [0]
# EXPLICIT INTEGER, 6 [3] EXPLICIT SEQUENCE OF OBJECT IDENTIFIER, 7 CHOICE,
# 8 [2] CHOICE, 9 Sample, 10 SEQUENCE OF Sample, 11 Node; see
# fuzz_types.h), the one before the read mode as above.
cat > "$TMP/record.cnf" <<'EOF'
asn1=SEQUENCE:record
[record]
a=INTEGER:5
b=OID:1.2.3
c=SET:numbers
[numbers]
x=INTEGER:7
y=INTEGER:1
EOF
cat > "$TMP/sample.cnf" <<'EOF'
asn1=SEQUENCE:sample
[sample]
id=OID:1.2.840.10045.2.1
version=INTEGER:2
when=EXPLICIT:0,GENTIME:20240229235959Z
bits=IMPLICIT:1,BITSTRING:ab
numbers=SET:numbers
serial=EXPLICIT:2,INTEGER:12345
choice=EXPLICIT:3,UTCTIME:491231235959Z
[numbers]
x=INTEGER:300
y=INTEGER:2
EOF
printf 'hello world' > "$TMP/content"
openssl cms -data_create -in "$TMP/content" -outform DER -stream -out "$TMP/cms-data"
{ der -c "$TMP/record.cnf"; hex 0000; } | put der_constructed_fuzz any-sequence
{ cat "$TMP/cms-data"; hex 0000; } | put der_constructed_fuzz any-cms-stream
{ der -c "$TMP/record.cnf"; hex 0102; } | put der_constructed_fuzz sequence-of-any-kept
{ hex 3106020107020101; hex 0003; } | put der_constructed_fuzz set-of-integer-unsorted
{ hex a003020105; hex 0005; } | put der_constructed_fuzz explicit-integer
{ hex a380308006012a00000000; hex 0006; } | put der_constructed_fuzz explicit-indefinite
{ hex 80026162; hex 0007; } | put der_constructed_fuzz choice-implicit
{ der UTCTIME:491231235959Z; hex 0007; } | put der_constructed_fuzz choice-time
{ hex a206a10430020500; hex 0008; } | put der_constructed_fuzz choice-tagged
{ hex a503020105; hex 0008; } | put der_constructed_fuzz choice-tagged-other-wrapper
{ hex a28106b10430020500; hex 3208; } | put der_constructed_fuzz choice-tagged-long-length-kept
{ der -c "$TMP/sample.cnf"; hex 0009; } | put der_constructed_fuzz sample
{ der -c "$TMP/sample.cnf"; hex 0209; } | put der_constructed_fuzz sample-copied
{ hex 3080308002010124800401610000000000000000; hex 000b; } | put der_constructed_fuzz node-indefinite
{ hex "$(repeat 3080 1500)"; hex 000b; } | put der_constructed_fuzz node-too-deep

# incremental_fuzz: the last octet chooses the type (0 OCTET STRING, 1 the
# same delivering to a sink, 2 [0] IMPLICIT OCTET STRING delivering, 3
# INTEGER, 4 SET OF OCTET STRING, 5 SET OF INTEGER, 6 [0] EXPLICIT OCTET
# STRING, 7 [1] EXPLICIT SET OF OCTET STRING, 8 ANY, 9 SEQUENCE OF ANY,
# 10 CHOICE, 11 Sample, 12 Node, 13 Time), the four before seed the sizes
# of the pieces.
{ hex 04056162636465; hex 0102030400; } | put incremental_fuzz octet-string
{ hex 2480040261620401630000; hex 0506070801; } | put incremental_fuzz octet-string-ber-delivered
{ hex 80820100; head -c 256 /dev/zero | tr '\0' 'x'; hex 0a0b0c0d02; } | put incremental_fuzz long-length-delivered
{ hex 31800401620401610000; hex 0101010104; } | put incremental_fuzz set-indefinite
{ hex a180318004016200000000; hex 0909090907; } | put incremental_fuzz explicit-set
{ cat "$TMP/cms-data"; hex 1111111108; } | put incremental_fuzz any-cms-stream
{ der -c "$TMP/sample.cnf"; hex 010101010b; } | put incremental_fuzz sample
{ der UTCTIME:491231235959Z; hex 030303030d; } | put incremental_fuzz utc-time
{ hex 30847ffffff00601; hex 040404040b; } | put incremental_fuzz length-2gib-collected
{ hex "$(repeat 2480 1500)"; hex 0505050500; } | put incremental_fuzz nested-too-deep

# base64_fuzz: the last octet chooses encoding (odd) or decoding, the four
# before seed the sizes of the pieces, the one before is the line length
# (encoding, modulo 101) or the output limit (decoding, 16 times it modulo 4096).
{ printf 'YWJj\r\nYWI=\r\n'; hex 000102030400; } | put base64_fuzz decode-crlf
{ printf 'QUJD RA==\tYQ=='; hex 100102030400; } | put base64_fuzz decode-blanks-limit
{ der -c "$TMP/sample.cnf" | openssl base64 | sed 's/$/\r/'; hex 000504030200; } | put base64_fuzz decode-pem-body
# About 5 KB of text, so that the fuzzer tries inputs beyond one read chunk.
head -c 4000 /dev/zero | openssl enc -aes-128-ctr -K 000102030405060708090a0b0c0d0e0f -iv 00000000000000000000000000000000 \
  > "$TMP/stream"
{ openssl base64 < "$TMP/stream" | sed 's/$/\r/'; hex 000908070600; } | put base64_fuzz decode-long
{ head -c 48 "$TMP/stream"; hex 400102030401; } | put base64_fuzz encode-48-line-64
{ head -c 49 "$TMP/stream"; hex 400102030401; } | put base64_fuzz encode-49-line-64
{ head -c 100 "$TMP/stream"; hex 4c0a0b0c0d01; } | put base64_fuzz encode-100-line-76
{ head -c 300 "$TMP/stream"; hex 000102030401; } | put base64_fuzz encode-one-line
