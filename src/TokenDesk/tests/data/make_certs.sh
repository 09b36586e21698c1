#!/bin/sh
# Makes the certificates the description tests read (keys made here, for the
# project). The kept row dumps beside them follow these files: after running
# this, regenerate the dumps (see README.md in the tests folder) and review them.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/ext.cnf" <<'CNF'
[ca]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[full]
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always, issuer:always
keyUsage = critical, digitalSignature, nonRepudiation
2.5.29.16 = ASN1:SEQUENCE:key_usage_period
subjectAltName = @alt_names
issuerAltName = email:ca@example.pl
basicConstraints = critical, CA:FALSE
nameConstraints = permitted;DNS:.example.pl, excluded;IP:192.168.0.0/255.255.0.0
certificatePolicies = 1.2.616.1.113527.2.4.1.1, @policy_notice, 2.5.29.32.0
policyMappings = 1.2.3.1:1.2.3.2, 1.2.3.3:1.2.3.4
policyConstraints = requireExplicitPolicy:0, inhibitPolicyMapping:1
extendedKeyUsage = serverAuth, clientAuth, codeSigning, emailProtection, timeStamping, OCSPSigning, 1.3.6.1.4.1.311.20.2.2, 1.2.3.99
inhibitAnyPolicy = 2
1.3.6.1.5.5.7.1.3 = ASN1:SEQUENCE:qc_statements
crlDistributionPoints = crl_point_full, crl_point_relative
freshestCRL = URI:http://example.pl/delta.crl
authorityInfoAccess = OCSP;URI:http://ocsp.example.pl/, caIssuers;URI:http://example.pl/ca.crt, 1.3.6.1.5.5.7.48.3;URI:http://tsa.example.pl/, 1.2.3.7;URI:http://other.example.pl/
1.3.6.1.4.1.311.20.2 = ASN1:FORMAT:UTF8,BMPSTRING:Użytkownik
2.5.29.9 = ASN1:SEQUENCE:directory_attributes
2.5.29.29 = ASN1:SEQUENCE:certificate_issuer
1.2.3.4 = critical, DER:0102

[key_usage_period]
notBefore = IMP:0,GENTIME:20240101080000Z
notAfter = IMP:1,GENTIME:20290630235959Z

[alt_names]
email.1 = jan.kowalski@example.pl
DNS.1 = www.example.pl
URI.1 = http://example.pl/jan
IP.1 = 192.168.1.2
IP.2 = 2001:db8::1
dirName.1 = alt_dir
otherName.1 = 1.3.6.1.4.1.311.20.2.3;UTF8:jan@corp.example.pl
otherName.2 = 1.3.6.1.4.1.311.25.1;FORMAT:HEX,OCTETSTRING:00112233445566778899AABBCCDDEEFF
otherName.3 = 1.2.3.4;FORMAT:HEX,OCTETSTRING:ABCD
RID.1 = 1.2.3.5

[alt_dir]
C = PL
O = Orvalis Alt
CN = Jan Alt

[policy_notice]
policyIdentifier = 1.2.616.1.113527.2.4.1.2
CPS.1 = "http://example.pl/cps"
userNotice.1 = @notice

[notice]
explicitText = UTF8:"Certyfikat testowy - zażółć gęślą jaźń"
organization = "Orvalis"
noticeNumbers = 1, 2, 3

[qc_statements]
compliance = SEQUENCE:qc_compliance
limit_alpha = SEQUENCE:qc_limit_alpha
limit_numeric = SEQUENCE:qc_limit_numeric
acts_as = SEQUENCE:qc_acts_as
sscd = SEQUENCE:qc_sscd

[qc_compliance]
id = OID:0.4.0.1862.1.1

[qc_limit_alpha]
id = OID:0.4.0.1862.1.2
value = SEQUENCE:money_pln

[money_pln]
currency = PRINTABLESTRING:PLN
amount = INTEGER:5
exponent = INTEGER:3

[qc_limit_numeric]
id = OID:0.4.0.1862.1.2
value = SEQUENCE:money_eur

[money_eur]
currency = INTEGER:978
amount = INTEGER:1500
exponent = INTEGER:0

[qc_acts_as]
id = OID:1.2.616.1.101.3.1.1.2
value = ENUMERATED:2

[qc_sscd]
id = OID:0.4.0.1862.1.4

[crl_point_full]
fullname = URI:http://example.pl/ca.crl
reasons = keyCompromise, CACompromise
CRLissuer = dirName:crl_issuer

[crl_issuer]
C = PL
CN = Orvalis CRL

[crl_point_relative]
relativename = crl_relative_name

[crl_relative_name]
CN = Partition 2

[directory_attributes]
date_of_birth = SEQUENCE:date_of_birth

[date_of_birth]
type = OID:1.3.6.1.5.5.7.9.1
values = SET:date_of_birth_value

[date_of_birth_value]
value = GENTIME:19800101120000Z

[certificate_issuer]
uri = IMP:6,IA5STRING:http://issuer.example.pl/

[leaf]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment, dataEncipherment, keyAgreement
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

# A CA database for `openssl ca`, which sets fixed validity dates (from
# 2024 to 2124), so that the rows do not depend on when this ran.
mkdir "$work/db"
: > "$work/db/index.txt"
cat > "$work/ca.cnf" <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
database = $ENV::WORK/db/index.txt
new_certs_dir = $ENV::WORK/db
serial = $ENV::WORK/db/serial
policy = any
email_in_dn = no
unique_subject = no
copy_extensions = none
utf8 = yes
[any]
countryName = optional
localityName = optional
organizationName = optional
organizationalUnitName = optional
commonName = optional
serialNumber = optional
CNF
export WORK="$work"

sign() { # csr out serial section extfile ca-options...
  csr=$1 out=$2 serial=$3 section=$4 extfile=$5
  shift 5
  echo "$serial" > "$work/db/serial"
  : > "$work/db/index.txt"
  openssl ca -batch -config "$work/ca.cnf" -in "$csr" -out "$work/signed.pem" -notext -md sha256 \
    -startdate 20240101000000Z -enddate 21241231235959Z -extfile "$extfile" -extensions "$section" "$@" 2>/dev/null
  openssl x509 -in "$work/signed.pem" -outform DER -out "$out"
}

# The issuing CA (RSA 2048), self-signed.
openssl req -new -newkey rsa:2048 -nodes -keyout "$work/ca.key" -utf8 \
  -subj "/C=PL/O=Orvalis/CN=Orvalis Test CA" -out "$work/ca.csr" 2>/dev/null
sign "$work/ca.csr" ca.der 01 ca "$work/ext.cnf" -selfsign -keyfile "$work/ca.key"
openssl x509 -inform DER -in ca.der -out "$work/ca.pem"

issue() { # name key subject extensions [options...]
  name=$1 key=$2 subject=$3 section=$4
  shift 4
  openssl req -new -key "$key" -utf8 -subj "$subject" -out "$work/$name.csr" 2>/dev/null
  sign "$work/$name.csr" "$name.der" 7B2C3D4E5F60718293A4B5C6D7E8F901 "$section" "$work/ext.cnf" \
    -cert "$work/ca.pem" -keyfile "$work/ca.key" "$@"
}

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/rsa.key" 2>/dev/null
issue full_rsa "$work/rsa.key" "/C=PL/L=Łódź/O=Orvalis Test/OU=Dział testów/CN=Jan Kowalski/serialNumber=PNOPL-80010112345" full

openssl ecparam -name prime256v1 -genkey -noout -out "$work/p256.key"
issue ec_p256 "$work/p256.key" "/C=PL/O=Orvalis Test/CN=EC P-256" leaf

openssl ecparam -name prime256v1 -param_enc explicit -genkey -noout -out "$work/p256x.key"
issue ec_explicit "$work/p256x.key" "/C=PL/O=Orvalis Test/CN=EC explicit P-256" leaf -md sha384

openssl ecparam -name sect163k1 -genkey -noout -out "$work/b163.key"
issue ec_sect163k1 "$work/b163.key" "/C=PL/O=Orvalis Test/CN=EC sect163k1" leaf

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/pss.key" 2>/dev/null
issue rsa_pss "$work/pss.key" "/C=PL/CN=RSA-PSS" leaf -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32 -sigopt rsa_mgf1_md:sha256
issue rsa_pss_salt20 "$work/pss.key" "/C=PL/CN=RSA-PSS salt 20" leaf -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:20 -sigopt rsa_mgf1_md:sha256

openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -pkeyopt dsa_paramgen_q_bits:256 -out "$work/dsa.param" 2>/dev/null
openssl genpkey -paramfile "$work/dsa.param" -out "$work/dsa.key" 2>/dev/null
issue dsa "$work/dsa.key" "/C=PL/CN=DSA 2048" leaf

# Version 1 (no extensions), serial 255, self-signed.
openssl req -new -key "$work/rsa.key" -subj "/C=PL/CN=Version 1" -out "$work/v1.csr" 2>/dev/null
echo FF > "$work/db/serial"
: > "$work/db/index.txt"
openssl ca -batch -config "$work/ca.cnf" -selfsign -keyfile "$work/rsa.key" -in "$work/v1.csr" -notext -md sha256 \
  -startdate 20240101000000Z -enddate 20341231235959Z -out "$work/v1.pem" 2>/dev/null
openssl x509 -in "$work/v1.pem" -outform DER -out v1.der
