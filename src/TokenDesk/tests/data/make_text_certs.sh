#!/bin/sh
# Makes the certificates of the text-description tests (run once; the
# outputs are kept). Keys are generated here for the project.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/ext.cnf" <<'CNF'
[none]
subjectKeyIdentifier = hash
CNF
subj_ca="/C=PL/O=Orvalis Test/CN=Test CA"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/ca.key" -subj "$subj_ca" -days 3650 \
  -set_serial 1 -addext "basicConstraints=critical,CA:TRUE" -outform DER -out ca_rsa.der
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/self.key" -subj "/O=Orvalis Test/CN=Self Signed" \
  -days 3650 -set_serial 0x0102030405060708090A -addext "basicConstraints=CA:FALSE" -outform DER \
  -out self_not_ca.der
openssl ecparam -name prime256v1 -genkey -noout -out "$tmp/user.key"
openssl req -new -key "$tmp/user.key" -subj "/C=PL/O=Orvalis Test/CN=Jan Kowalski" -out "$tmp/user.csr"
openssl x509 -req -in "$tmp/user.csr" -inform PEM -CA ca_rsa.der -CAform DER -CAkey "$tmp/ca.key" \
  -set_serial 65537 -days 3650 -extfile "$tmp/ext.cnf" -extensions none -outform DER -out user_ec.der
