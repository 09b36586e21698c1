#!/usr/bin/env python3
"""Writes an activation code from a JSON description read on stdin.

{"key": hex, "iv": hex, "fields": [field, ...]}; each field is one of
  {"text": s}                 the text as it stands
  {"b64": hex}                Base64 of the bytes
  {"cert": path}              Base64 of the DER file encrypted under key and iv
  {"cert": path, "pad": "bad"} the same with a broken PKCS#7 padding
  {"pin": s, "iv": hex}       Base64 of iv and the PIN encrypted under key and that iv
  {"pin": s, "iv": hex, "pad": "bad"}
  {"raw_b64_chars": n}        n Base64 characters of random bytes
The code is ";" followed by the fields joined by ";" (no line end).
"""
import base64
import json
import os
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def encrypt(key, iv, data, bad_padding=False):
    if bad_padding:
        # A last block naming 3 octets of padding that are not all 3.
        data = data + bytes(16 - len(data) % 16) + bytes(15) + b"\x03"
    else:
        padder = padding.PKCS7(128).padder()
        data = padder.update(data) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return encryptor.update(data) + encryptor.finalize()


def field_text(field, key, iv):
    if "text" in field:
        return field["text"]
    if "b64" in field:
        return base64.b64encode(bytes.fromhex(field["b64"])).decode()
    bad = field.get("pad") == "bad"
    if "cert" in field:
        with open(field["cert"], "rb") as f:
            return base64.b64encode(encrypt(key, iv, f.read(), bad)).decode()
    if "pin" in field:
        pin_iv = bytes.fromhex(field["iv"])
        return base64.b64encode(pin_iv + encrypt(key, pin_iv, field["pin"].encode("latin-1"), bad)).decode()
    if "raw_b64_chars" in field:
        n = field["raw_b64_chars"]
        return base64.b64encode(os.urandom(n))[:n].decode()
    raise ValueError("unknown field %r" % field)


def main():
    request = json.load(sys.stdin)
    key = bytes.fromhex(request["key"])
    iv = bytes.fromhex(request.get("iv", "00" * 16))
    sys.stdout.write(";" + ";".join(field_text(f, key, iv) for f in request["fields"]))


if __name__ == "__main__":
    main()
