#!/usr/bin/python3
"""Writes an RFC 1421 text-form message from openssl's signature, cipher and
key transport: pemtext_make.py OUT PROC CIPHER SIGNER_KEY SIGNER_CERT
ORIGINATOR_FORM RECIPIENT_CERTS CONTENT

PROC: M (MIC-ONLY), E (ENCRYPTED, base64 body) or S (ENCRYPTED with a stated
length and a binary body); CIPHER: an openssl enc name (aes-128-cbc,
des-ede3-cbc); ORIGINATOR_FORM: cert (Originator-Certificate) or id
(Originator-ID-Asymmetric); RECIPIENT_CERTS: comma-separated PEM files.
Lines end with LF; folded values continue on lines that start with a space.
"""
import base64
import os
import subprocess
import sys

from asn1crypto import pem, x509

CIPHERS = {"aes-128-cbc": ("RIJNDAEL-128-CBC", 16, 16), "aes-256-cbc": ("RIJNDAEL-256-CBC", 16, 32),
           "des-ede3-cbc": ("DES3-EDE-CBC", 8, 24)}


def openssl(*args, data=None):
    return subprocess.run(["openssl", *args], input=data, check=True, capture_output=True).stdout


def certificate(path):
    with open(path, "rb") as f:
        data = f.read()
    if pem.detect(data):
        data = pem.unarmor(data)[2]
    return x509.Certificate.load(data)


def folded(data):
    text = base64.b64encode(data).decode()
    return "".join("\n " + text[i:i + 64] for i in range(0, len(text), 64))


def main():
    out, proc, cipher, key, signer, form, recipients, content_path = sys.argv[1:9]
    with open(content_path, "rb") as f:
        content = f.read()
    cert = certificate(signer)
    signature = openssl("dgst", "-sha256", "-sign", key, data=content)
    lines = ["Received: from mail.example (loopback)", "Subject: text form", "",
             "-----BEGIN PRIVACY-ENHANCED MESSAGE-----"]
    body = content
    if proc == "M":
        lines.append("Proc-Type: 4,MIC-ONLY")
    else:
        name, block, key_length = CIPHERS[cipher]
        dek = os.urandom(key_length)
        iv = os.urandom(block)
        body = openssl("enc", "-" + cipher, "-K", dek.hex(), "-iv", iv.hex(), data=content)
        lines.append("Proc-Type: 4,ENCRYPTED" + (",%d" % len(body) if proc == "S" else ""))
    lines.append("Content-Domain: RFC822")
    if proc != "M":
        lines.append("DEK-Info: %s,%s" % (name, iv.hex().upper()))
    if form == "cert":
        lines.append("Originator-Certificate:" + folded(cert.dump()))
    else:
        issuer = cert["tbs_certificate"]["issuer"].dump()
        lines.append("Originator-ID-Asymmetric:" + folded(issuer) + ",\n %d" % cert.serial_number)
    lines.append("MIC-Info: RSA-SHA256,RSA," + folded(signature))
    if proc != "M":
        for path in recipients.split(","):
            recipient = certificate(path)
            issuer = recipient["tbs_certificate"]["issuer"].dump()
            wrapped = openssl("pkeyutl", "-encrypt", "-certin", "-inkey", path, data=dek)
            lines.append("Recipient-ID-Asymmetric:" + folded(issuer) + ",\n %d" % recipient.serial_number)
            lines.append("Key-Info: RSA," + folded(wrapped))
    lines.append("")
    text = "\n".join(lines) + "\n"
    with open(out, "wb") as f:
        f.write(text.encode())
        if proc == "S":
            f.write(body)
        else:
            encoded = base64.b64encode(body).decode()
            f.write("".join(encoded[i:i + 64] + "\n" for i in range(0, len(encoded), 64)).encode())
        f.write(b"-----END PRIVACY-ENHANCED MESSAGE-----\n")


main()
