#!/usr/bin/env bash
# Seeds of pkcs15_dirfile_fuzz (a file image, then the selector octet: bits
# 0-3 the record type 0 PIN, 1 certificate, 2 data, 3 private key, 4 public
# key, 5 secret key, 6 DIR record, 7 ODF record, 8 any; bits 4-5 the mode).
# The records were written by the Python writer of libpkcs15/tests; the
# output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf pkcs15_dirfile_fuzz
mkdir -p pkcs15_dirfile_fuzz

# put TARGET NAME HEX...: the seed from hexadecimal text.
put() {
  local target=$1 name=$2; shift 2
  printf '%s' "$*" | tr -d ' ' | xxd -r -p > "$target/$name"
}

PIN=302430090c0350494e030207803003040101a1123010030203480a0100020104020108800101
KEY=302a300a0c014b03020780040101300a04014503020520020105a110300e300804063f005015440102020800
DIR=61194f0ca000000063504b43532d3135500350313551043f005015
OTHER=3003020105

put pkcs15_dirfile_fuzz aodf-padded        $PIN FFFF $PIN 0000  30
put pkcs15_dirfile_fuzz aodf-other-method  $PIN $OTHER  30
put pkcs15_dirfile_fuzz aodf-tag-refused   A0${PIN:2} $PIN  10
put pkcs15_dirfile_fuzz prkdf              $KEY $KEY FF  33
put pkcs15_dirfile_fuzz prkdf-as-any       $KEY $OTHER  38
put pkcs15_dirfile_fuzz dir                $DIR 00 $DIR  36
put pkcs15_dirfile_fuzz odf-records        A0 06 30 04 04 02 44 01 A8 06 30 04 04 02 44 02  37
put pkcs15_dirfile_fuzz empty-ff           FF FF FF  34

