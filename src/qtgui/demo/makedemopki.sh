#!/usr/bin/env bash
# The demonstration's PKI in FOLDER: a CA (ca.pem, its key and CRL settings
# in ca/), a time-stamping authority it certified (tsa.pem, tsa.key, tsa.cnf for
# `openssl ts -reply`), the user "Jan Demo" in demo.p12 (PIN 1234, with the
# CA) and a document przyklad.txt. The certificates name BASE_URL/ca.crl as
# their CRL and BASE_URL/ocsp as their OCSP responder, which demoservices.py
# serves.
#   makedemopki.sh FOLDER BASE_URL
set -euo pipefail
cd "$1"
base=$2
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
  -subj "/C=PL/O=Orvalis demo/CN=Orvalis Demo CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
issue() {  # name, subject, extensions
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
  printf '%s\ncrlDistributionPoints=URI:%s/ca.crl\nauthorityInfoAccess=OCSP;URI:%s/ocsp\n' "$3" "$base" "$base" \
    >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -extfile "$1.ext" \
    -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}
issue user "/C=PL/O=Orvalis demo/CN=Jan Demo" \
  "$(printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation')"
issue tsa "/C=PL/O=Orvalis demo/CN=Orvalis Demo TSA" \
  "$(printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\nextendedKeyUsage=critical,timeStamping')"
openssl pkcs12 -export -inkey user.key -in user.pem -certfile ca.pem -passout pass:1234 -out demo.p12

# The CA's files for its CRL (revoking nothing, valid for a day) and its
# OCSP answers (both certificates good), which demoservices.py issues for
# every request.
mkdir -p ca
mv ca.key ca/ca.key
: >ca/index.txt
for issued in user tsa; do
  printf 'V\t%s\t\t%s\tunknown\t%s\n' \
    "$(date -u -d "$(openssl x509 -in $issued.pem -noout -enddate | cut -d= -f2)" +%y%m%d%H%M%SZ)" \
    "$(openssl x509 -in $issued.pem -noout -serial | cut -d= -f2)" \
    "$(openssl x509 -in $issued.pem -noout -subject -nameopt compat | sed 's/^subject=//')" >>ca/index.txt
done
echo 01 >ca/crlnumber
cat >ca/ca.cnf <<CNF
[ ca ]
default_ca = demo
[ demo ]
database = $PWD/ca/index.txt
crlnumber = $PWD/ca/crlnumber
certificate = $PWD/ca.pem
private_key = $PWD/ca/ca.key
default_md = sha256
default_crl_days = 1
CNF
rm -f ca.srl user.key

echo 01 >tsaserial
cat >tsa.cnf <<CNF
[ tsa ]
default_tsa = demo
[ demo ]
serial = $PWD/tsaserial
signer_cert = $PWD/tsa.pem
signer_key = $PWD/tsa.key
certs = $PWD/ca.pem
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
ess_cert_id_alg = sha256
accuracy = secs:1
CNF
printf 'Dokument do podpisania.\n' >przyklad.txt
