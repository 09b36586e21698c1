#!/usr/bin/env bash
# Writes the seed corpus of cms_decode_fuzz: signed data (DER, and BER with
# the indefinite lengths of -stream), enveloped data for the target's fixed
# recipient, signed then enveloped data, and S/MIME (opaque and clear-signed,
# enveloped). Each seed starts with the mode octet (0 verify, 1 decrypt,
# 2 decrypt and verify, 3 S/MIME), the count of piece sizes and the sizes.
# The recipient's key and certificate are those built into the target.
set -euo pipefail
cd "$(dirname "$0")"
OUT=cms_decode_fuzz
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
rm -rf "$OUT"
mkdir -p "$OUT"

cat > "$TMP/key.pem" <<'PEM'
-----BEGIN PRIVATE KEY-----
MIICdwIBADANBgkqhkiG9w0BAQEFAASCAmEwggJdAgEAAoGBANN7J2+zhvWY65R8
fGyu09Ayakcd3sBDxMR+DsY1AWZctojRWb3St9qS6n93CYiqOK7GNZll3/C2I9Qg
AA4cs24QR4HX6iQZewoNswfbfZm0xXL8igjHq6qdiJzkE3xc69edNymngJcw4O7w
uugefjge5M1rrKDxCMpgxprqycIfAgMBAAECgYEAqMuyhWigvuSom+LkmQbNz259
/3dq9MDijAclmbRzApXbp8aZP3ayAoajHswPUwKyrWVNILv8iy+F12kXQixMVYi+
LYTVf1G2S6wzfXDshKQR+wyHZBYNfFxXtsy2C11El9K8PuAlDVvjuQ1gbmj2bosa
j8BUnebwf0bbV1w6iekCQQDp914lCcP/Q8D2RwqqRfJM2oF3dngLHBF0BlB5uwGJ
KddScgxvO2sh2osZF9l2jfYtZ1uR3DXuRlNbFn2pbGlTAkEA52WyOzzfBHHIFBVV
Mu40/IBVAeLGLURP2xeVkFpoXFCvZIlZvzAvJuhCCf0oIJiI/yJLdn5b+APuTAQ7
MGmOhQJBAJsw4PqyapaUi5cQcmuVb+44de4W3/OGj7ElSxYjzBX+cfwW+FaD1EEl
ZGSlpDJ2YdemGmA68G73qOzfk0ThS08CQHE2ED1rSrGh+YHZ7hU89i+TmgOSL+N1
yJworcQyd1yzHRzTFlWz/V3LxIOemENaXax12vXeXKC7S5tldo/5FQECQH667Iof
hxYZ+ECBb1XudrA32SNxFIodJfYuIqbuGWC/WxSUmi/FG6QlZstGUSsbqqjn3zx7
RZoT6MMGE/Q4TGw=
-----END PRIVATE KEY-----
PEM
cat > "$TMP/cert.pem" <<'PEM'
-----BEGIN CERTIFICATE-----
MIIB/jCCAWegAwIBAgICRlUwDQYJKoZIhvcNAQELBQAwGTEXMBUGA1UEAwwORnV6
eiBSZWNpcGllbnQwIBcNMjYxMjI4MDQyMDAyWhgPMjEyNjEyMDQwNDIwMDJaMBkx
FzAVBgNVBAMMDkZ1enogUmVjaXBpZW50MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCB
iQKBgQDTeydvs4b1mOuUfHxsrtPQMmpHHd7AQ8TEfg7GNQFmXLaI0Vm90rfakup/
dwmIqjiuxjWZZd/wtiPUIAAOHLNuEEeB1+okGXsKDbMH232ZtMVy/IoIx6uqnYic
5BN8XOvXnTcpp4CXMODu8LroHn44HuTNa6yg8QjKYMaa6snCHwIDAQABo1MwUTAd
BgNVHQ4EFgQUryR/CL9l2PV+gHDhZHeFr64P3bkwHwYDVR0jBBgwFoAUryR/CL9l
2PV+gHDhZHeFr64P3bkwDwYDVR0TAQH/BAUwAwEB/zANBgkqhkiG9w0BAQsFAAOB
gQCqDX2xb9kQIYrz+OLUj8qMpwk6qUiJ874MAD4wZPaMM/XKkR7gRmPAF3Y+bsNC
rnR8eL6MPNxwyz5Iw9RG9x6fyyE1Vq+zFkIbrn+sB2nRuLpYJgzlMoLwuIYkG/2R
WvjM7o1Zx2BZYxsj53fzKNeGYA8N8Roka8wpQcDA7zKz7w==
-----END CERTIFICATE-----
PEM
head -c 700 /dev/urandom > "$TMP/content"
printf 'Content-Type: text/plain\r\n\r\nWiadomo\xc5\x9b\xc4\x87\r\n' > "$TMP/mime"

# seed NAME MODE FILE: the options (mode, three pieces of 1, 7 and 40 octets) before the message.
seed() {
  { printf "\\x$(printf %02x "$2")\\x03\\x01\\x07\\x28"; cat "$3"; } > "$OUT/$1"
}
sign() { openssl cms -sign -binary -md sha256 -signer "$TMP/cert.pem" -inkey "$TMP/key.pem" "$@"; }

sign -nodetach -in "$TMP/content" -outform DER -out "$TMP/signed.der"
seed signed-der 0 "$TMP/signed.der"
sign -nodetach -stream -in "$TMP/content" -outform DER -out "$TMP/signed.ber"
seed signed-ber 0 "$TMP/signed.ber"
openssl cms -encrypt -binary -aes256 -in "$TMP/content" -outform DER -out "$TMP/enveloped.der" "$TMP/cert.pem"
seed enveloped 1 "$TMP/enveloped.der"
openssl cms -encrypt -binary -aes128 -stream -in "$TMP/signed.ber" -outform DER -out "$TMP/both.der" "$TMP/cert.pem"
seed signed-enveloped 2 "$TMP/both.der"
sign -nodetach -in "$TMP/mime" -outform SMIME -out "$TMP/opaque.eml"
seed smime-opaque 3 "$TMP/opaque.eml"
sign -in "$TMP/mime" -outform SMIME -out "$TMP/clear.eml"
seed smime-clear 3 "$TMP/clear.eml"
openssl cms -encrypt -in "$TMP/mime" -aes256 -outform SMIME -out "$TMP/enveloped.eml" "$TMP/cert.pem"
seed smime-enveloped 3 "$TMP/enveloped.eml"
