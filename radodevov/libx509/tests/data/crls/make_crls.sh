#!/usr/bin/env bash
# Writes the revocation lists of crl_test with `openssl ca -gencrl`: an RSA and
# an EC issuer (self-signed), revoked entries written straight into the CA
# database (reasons, invalidity and hold entries), CRL number, delta CRL
# indicator and issuing distribution point. Keys are made fresh on each run;
# the committed files are the output of one run.
set -euo pipefail
cd "$(dirname "$0")"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

cat > "$TMP/ca.cnf" <<'EOF'
[ca]
default_ca = ca_default
[ca_default]
dir = .
database = $dir/index.txt
crlnumber = $dir/crlnumber
default_md = sha256
default_crl_days = 30
[ca_v1]
dir = .
database = $dir/index.txt
default_md = sha256
[req]
distinguished_name = dn
prompt = no
[dn]
CN = placeholder
[ca_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[crl_full]
authorityKeyIdentifier = keyid:always
issuingDistributionPoint = critical, @idp
[idp]
fullname = URI:http://crl.orvalis.test/issuer.crl
onlyuser = TRUE
onlysomereasons = keyCompromise, CACompromise
[crl_delta]
authorityKeyIdentifier = keyid:always
deltaCRL = critical, ASN1:INTEGER:7
[crl_number]
EOF

# Database lines: status, expiry, revocation, serial, file, subject.
entries() {
  printf 'R\t301231235959Z\t250102030405Z,keyTime,20241224120000Z\t1001\tunknown\t/CN=Leaf One\n'
  printf 'R\t301231235959Z\t250203040506Z,superseded\t1002\tunknown\t/CN=Leaf Two\n'
  printf 'R\t301231235959Z\t250304050607Z\t0A1B2C3D4E5F60718293A4B5C6D7E8F9\tunknown\t/CN=Leaf Three\n'
  printf 'R\t301231235959Z\t250405060708Z,holdInstruction,holdInstructionReject\t1004\tunknown\t/CN=Leaf Four\n'
  printf 'V\t301231235959Z\t\t1005\tunknown\t/CN=Leaf Five\n'
}
plain_entries() {
  printf 'R\t301231235959Z\t250102030405Z\t2001\tunknown\t/CN=Old One\n'
  printf 'R\t301231235959Z\t250203040506Z\t2002\tunknown\t/CN=Old Two\n'
}

# issuer NAME KEYALGO...: a self-signed issuer NAME.key / NAME.pem in $TMP.
issuer() {
  local name=$1; shift
  openssl genpkey "$@" -out "$TMP/$name.key" 2>/dev/null
  openssl req -new -x509 -config "$TMP/ca.cnf" -key "$TMP/$name.key" -subj "/C=PL/O=Orvalis Test/CN=$name" \
    -days 3650 -extensions ca_ext -out "$TMP/$name.pem"
  cp "$TMP/$name.pem" "$name-issuer.pem"
}

# crl ISSUER OUT SECTION ENTRIES [more ca options]: a DER CRL in OUT.
crl() {
  local issuer=$1 out=$2 section=$3 list=$4; shift 4
  (cd "$TMP" && rm -f index.txt crlnumber && "$list" > index.txt && echo 10 > crlnumber &&
    openssl ca -config ca.cnf -gencrl -batch -keyfile "$issuer.key" -cert "$issuer.pem" \
      ${section:+-crlexts "$section"} -crl_lastupdate 251201000000Z \
      "$@" -out crl.pem > ca.log 2>&1 || { cat ca.log >&2; exit 1; })
  openssl crl -in "$TMP/crl.pem" -outform DER -out "$out"
}
none() { :; }

issuer rsa-ca -algorithm RSA -pkeyopt rsa_keygen_bits:2048
issuer ec-ca -algorithm EC -pkeyopt ec_paramgen_curve:P-256

crl rsa-ca rsa-full.crl crl_full entries -crl_nextupdate 260101000000Z
openssl crl -inform DER -in rsa-full.crl -out rsa-full.pem
crl rsa-ca rsa-v1.crl "" plain_entries -name ca_v1 -crl_nextupdate 260101000000Z
crl rsa-ca rsa-far-future.crl crl_number entries -crl_nextupdate 20510101000000Z
crl ec-ca ec-delta.crl crl_delta entries -crl_nextupdate 260101000000Z
crl ec-ca ec-empty.crl crl_number none -crl_nextupdate 260101000000Z
openssl crl -inform DER -in ec-empty.crl -out ec-empty.pem
