#!/usr/bin/env bash
# Seeds of pkcs15_efdir_fuzz: EF(DIR) images with PKCS#15 records, bare AID
# and path elements, a SigG template, a swapped-tag record, a foreign
# template, filler bytes. The output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf pkcs15_efdir_fuzz
mkdir -p pkcs15_efdir_fuzz

put() {
  local name=$1; shift
  printf '%s' "$*" | tr -d ' ' | xxd -r -p > "pkcs15_efdir_fuzz/$name"
}

AID=a000000063504b43532d3135
put two_records 61194f0c${AID}500350313551043f005015 61144f0c${AID}51043f005016
put bare_aid_path 4f0c${AID} 51043f005015
put sigg_swapped_foreign 610e4f06d2760000660151043f00df01 6114500c${AID}51043f005015 610d4f07a000000003000050024142
put filler 61144f0c${AID}51043f0050150000ff
put ddo 611e4f0c${AID}51043f0050157308060604000000000000
