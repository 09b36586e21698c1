#!/usr/bin/env bash
# Seeds of sm_unprotect_fuzz: response data objects followed by the option
# octet (bits 0-1 the context, bit 2 a 4-byte output, bit 3 no output).
# MACs are placeholders: the seeds lead the fuzzer through the object reader.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p sm_unprotect_fuzz
put() { printf '%s' "$2" | xxd -r -p > "sm_unprotect_fuzz/$1"; }
put status_only      "990290008e08000102030405060700"
put encrypted        "8709011122334455667788990290008e08000102030405060700"
put odd_encrypted    "85081122334455667788990290008e08000102030405060700"
put plain_level1     "81050102030405990290008e08000102030405060701"
put aes_encrypted    "87110111223344556677889900112233445566990262828e08000102030405060702"
put long_length      "8182000401020304990290008e08000102030405060700"
put scp02_rmac       "6f0084088e0800010203040506070003"
put small_output     "81050102030405990290008e08000102030405060705"
