#!/usr/bin/env bash
# Writes the seed corpus of cades_attrs_fuzz: the values python3-asn1crypto
# makes for the CAdES tests (well-formed and refused ones), each followed by
# the two option octets the target takes from the end of its input: the read
# mode (bits 0-1: no flags, CONST, CONST|COPY; bit 2: unsized stream; bit 3:
# length limit), then the kind (the order of kKinds in cades_attrs_fuzz.cpp).
set -euo pipefail
cd "$(dirname "$0")"
OUT=cades_attrs_fuzz
rm -rf "$OUT"
mkdir -p "$OUT"
declare -A KIND=(
  [OtherHashAlgAndValue]=00 [OtherCertID]=01 [SigPolicyQualifierInfo]=02 [SignaturePolicyId]=03
  [CommitmentTypeQualifier]=04 [CommitmentTypeIndication]=05 [RC2CBCParameter]=06 [CrlIdentifier]=07
  [CrlValidatedID]=08 [CRLListID]=09 [OcspIdentifier]=0a [OcspResponsesID]=0b [OcspListID]=0c
  [CrlOcspRef]=0d [CompleteRevocationRefs]=0e [CompleteCertificateRefs]=0f
)
mode=0
/usr/bin/python3 ../../radodevov/libcms/tests/cades_asn1.py samples | while read -r type name hex; do
  kind=${KIND[$type]:-}
  [ -n "$kind" ] || continue
  # The modes in turn, so that kept and unsized reads are seeded too.
  printf '%s%02x%s' "$hex" $((mode % 16)) "$kind" | xxd -r -p > "$OUT/$name"
  mode=$((mode + 1))
done
