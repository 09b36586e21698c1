#!/usr/bin/env bash
# Seeds of the PKCS#15 fuzz targets: pkcs15_path_fuzz (DER, then the
# selector octet: 0 path, 1 path tagged [0], 2 object record; then the read
# mode octet) and pkcs15_attr_fuzz (the attribute-type selector octet, then
# the value bytes). Written by hand; the output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf pkcs15_path_fuzz pkcs15_attr_fuzz
mkdir -p pkcs15_path_fuzz pkcs15_attr_fuzz

# put TARGET NAME HEX...: the seed from hexadecimal text.
put() {
  local target=$1 name=$2; shift 2
  printf '%s' "$*" | tr -d ' ' | xxd -r -p > "$target/$name"
}

put pkcs15_path_fuzz path-bare          30 04 04 02 3F 00  00 00
put pkcs15_path_fuzz path-index-length  30 0A 04 02 3F 00 02 01 00 80 01 10  00 08
put pkcs15_path_fuzz path-explicit      30 0C 04 02 3F 00 02 01 00 A0 03 02 01 10  00 01
put pkcs15_path_fuzz path-long-form     30 07 04 81 04 50 15 50 31  00 05
put pkcs15_path_fuzz path-tagged        A0 07 04 02 3F 00 80 01 10  01 02
put pkcs15_path_fuzz record-explicit    30 14 30 00 30 04 04 02 3F 00 A0 02 05 00 A1 06 30 04 04 02 50 15  02 00
put pkcs15_path_fuzz record-implicit    30 10 30 00 30 04 04 02 3F 00 80 00 A1 04 04 02 50 15  02 01
put pkcs15_path_fuzz record-attributes  30 25 30 19 0C 03 4B 6C 75 03 02 06 C0 04 01 01 02 01 01 30 08 30 06 03 02 07 80 05 00 \
                                        30 02 04 00 A1 04 30 02 04 00  02 0A

put pkcs15_attr_fuzz string             02 61 62 63 00 78 61 62 63
put pkcs15_attr_fuzz flags              03 00 00 00 01 00 00 00 01 00 00 00 03 FF FF FF FF
put pkcs15_attr_fuzz class              04 01 01 01 00 00 00 01 00
put pkcs15_attr_fuzz bigint             05 00 00 C0 FF EE 00 01 00 01
put pkcs15_attr_fuzz date               08 32 30 32 34 30 32 32 39 32 30 32 34 30 32 32 39 31 32
put pkcs15_attr_fuzz der                07 30 04 04 02 3F 00 30 04 04 02 3F 00
put pkcs15_attr_fuzz indefinite         01 00 30 80 02 01 01 00 00
