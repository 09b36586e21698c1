#!/usr/bin/env bash
# Seeds of the smart-card fuzz targets: sc_tlv_fuzz and sc_filehdr_fuzz
# (data, then the tag octet and the option octet they take from the end),
# sc_atr_fuzz (answers to reset as cards send them). Written by hand; the
# output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf sc_tlv_fuzz sc_atr_fuzz sc_filehdr_fuzz
mkdir -p sc_tlv_fuzz sc_atr_fuzz sc_filehdr_fuzz

# put TARGET NAME HEX...: the seed from hexadecimal text.
put() {
  local target=$1 name=$2; shift 2
  printf '%s' "$*" | tr -d ' ' | xxd -r -p > "$target/$name"
}
# tlv TAG HEX...: a TLV object as hexadecimal text (short or 81/82 length).
tlv() {
  local tag=$1; shift
  local value; value=$(printf '%s' "$*" | tr -d ' ')
  local n=$(( ${#value} / 2 ))
  if [ "$n" -lt 128 ]; then printf '%s%02x%s' "$tag" "$n" "$value"
  elif [ "$n" -lt 256 ]; then printf '%s81%02x%s' "$tag" "$n" "$value"
  else printf '%s82%04x%s' "$tag" "$n" "$value"; fi
}
# repeat HEX N
repeat() { printf "$1%.0s" $(seq "$2"); }

FCP_MF=$(tlv 62 "$(tlv 82 38)$(tlv 83 3f00)$(tlv 84 a00000006350)$(tlv 8a 05)$(tlv 86 00ff00ff00ff00ff00)")
FCP_EF=$(tlv 62 "$(tlv 82 0221001c0a)$(tlv 83 ef05)$(tlv 80 0118)$(tlv 88 28)$(tlv 8a 05)")
FCI_INDEF="6f80$(tlv 84 a000000151000000)$(tlv a5 "$(tlv 73 "$(tlv 06 2a864886fc6b01)")")0000"
SDO=$(tlv bf8101 "$(tlv a0 "$(tlv 80 03)$(tlv a1 "$(tlv 8c 0300)")")")
BIG=$(tlv 62 "$(tlv c0 "$(repeat 5a 300)")")

# sc_tlv_fuzz: ... tag number octet, options (bits 0-4 depth, 5-7 class and form).
put sc_tlv_fuzz fcp            "$FCP_MF 03 82"
put sc_tlv_fuzz indefinite     "$FCI_INDEF 13 a4"
put sc_tlv_fuzz multibyte_tag  "$(tlv 5f2d 706c)$(tlv 7f49 "$(tlv 81 010001)") 2d 41"
put sc_tlv_fuzz long_length    "$(tlv a5 "$(repeat 00 200)") 05 a0"
put sc_tlv_fuzz integer        "$(tlv 02 00ff01) 02 00"
put sc_tlv_fuzz compact        "43010203 6105 04 00"
put sc_tlv_fuzz truncated      "840501 02 04 80"
put sc_tlv_fuzz empty_value    "0400 02 00"
put sc_tlv_fuzz deep           "$(repeat a180 25)8100$(repeat 0000 25) 01 9f"

# sc_filehdr_fuzz: ... tag octet (class, form, number), options (bits 0-4
# depth, 5 FCP, 6 edit, 7 short buffer).
put sc_filehdr_fuzz fcp_mf        "$FCP_MF 83 62"
put sc_filehdr_fuzz fcp_record    "$FCP_EF 82 c1"
put sc_filehdr_fuzz chain         "$(tlv 83 3f00)$(tlv 82 38) 8a 41"
put sc_filehdr_fuzz fci_indefinite "$FCI_INDEF 06 05"
put sc_filehdr_fuzz gp_status     "$(tlv e3 "$(tlv 4f a0000001510000)$(tlv 9f70 07)$(tlv c5 00)") 4f 43"
put sc_filehdr_fuzz gp_old_status "07a0000001510000 0700 84 00"
put sc_filehdr_fuzz sdo           "$SDO 8c 04"
put sc_filehdr_fuzz primitive     "$(tlv 83 3f00) 83 40"
put sc_filehdr_fuzz large         "$BIG 80 e0"
put sc_filehdr_fuzz truncated     "62058302 83 40"
put sc_filehdr_fuzz empty         "60 40"
put sc_filehdr_fuzz one_octet     "05 83 80"

# sc_atr_fuzz: answers to reset.
put sc_atr_fuzz direct_t0        "3b021450"
put sc_atr_fuzz inverse          "3f6525002c09699000"
put sc_atr_fuzz t0_t1            "3bdc18ff8191fe1fc38073c821136601061159000128"
put sc_atr_fuzz t1_historical    "3b888001e1f35e117783d70077"
put sc_atr_fuzz ta1_fast         "3bfa1800020c10a31fe584b53776973735369676e89"
put sc_atr_fuzz storage          "3b8f8001804f0ca000000306030001000000006a"
put sc_atr_fuzz truncated        "3bf0"
