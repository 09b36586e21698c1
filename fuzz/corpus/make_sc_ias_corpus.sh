#!/usr/bin/env bash
# Seeds of sc_filehdr_ias_fuzz: IAS-ECC headers as cards answer them (FCPs,
# SDOs, GET DATA wrappers), then the value octet and the option octet the
# target takes from the end. Written by hand; the output is the same on
# every run.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf sc_filehdr_ias_fuzz
mkdir -p sc_filehdr_ias_fuzz

put() {
  local name=$1; shift
  printf '%s' "$*" | tr -d ' ' | xxd -r -p > "sc_filehdr_ias_fuzz/$name"
}
tlv() {
  local tag=$1; shift
  local value; value=$(printf '%s' "$*" | tr -d ' ')
  local n=$(( ${#value} / 2 ))
  if [ "$n" -lt 128 ]; then printf '%s%02x%s' "$tag" "$n" "$value"
  elif [ "$n" -lt 256 ]; then printf '%s81%02x%s' "$tag" "$n" "$value"
  else printf '%s82%04x%s' "$tag" "$n" "$value"; fi
}

RULES=$(tlv a1 "$(tlv 8c 0300 12)$(tlv 9c 0100)")
put fcp_file      "$(tlv 62 "$(tlv 82 01)$(tlv 80 012c)$(tlv 83 5001)$RULES") 12 41"
put fcp_directory "$(tlv 62 "$(tlv 82 ff)$(tlv 83 3f00)$(tlv 84 a000000077010800)$(tlv a1 "$(tlv 8c 5e0000000000)")") 10 47"
put getdata_pin   "$(tlv 4d "$(tlv 70 "$(tlv bf8101 "$(tlv a0 "$(tlv 80 00)")")")") 03 20"
put pin_sdo       "$(tlv bf8102 "$(tlv a0 "$(tlv 9a 03)$(tlv 9b 03)$(tlv a1 "$(tlv 8c f3010002)")")$(tlv 7f41 "$(tlv 80 0c)$(tlv 81 04)")") 05 61"
put environment   "$(tlv bffb02 "$(tlv a0 "$(tlv 80 0001)$(tlv a1 "$(tlv 8c 851200)")")$(tlv 7b "$(tlv a4 "$(tlv 80 00)$(tlv 83 01)$(tlv 95 08)")")") 12 10"
put private_key   "$(tlv bf9001 "$(tlv a0 "$(tlv 80 0100)$(tlv a1 "$(tlv 8c 501112)")")$(tlv 7f48 "$(tlv 92 aabbcc)")") 01 2f"
put indefinite    "bf900180 a0 80 8000 0000 0000 00 60"
put skipped_first "$(tlv 62 "$(tlv 82 01)$(tlv a1 "$(tlv 9c 0100)$(tlv 8c 011000)")") 00 00"
