#!/usr/bin/env python3
"""Writes spki_vectors.json: public keys (SubjectPublicKeyInfo DER), signature
algorithm identifiers, messages and signatures for ML-DSA and composite
ML-DSA, made with python3 `cryptography` (48 or later).

A composite signature is the ML-DSA signature followed by the traditional
one, both over M' = prefix || label || len(ctx) || ctx || H(message) with an
empty ctx; the ML-DSA part uses the label as its context. A composite key is
the raw ML-DSA key followed by the RSAPublicKey DER or the EC point.

Run: python3 make_spki_vectors.py > spki_vectors.json
"""
import hashlib
import json

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, mldsa, padding, rsa

PREFIX = b"CompositeAlgorithmSignatures2025"
MESSAGE = b"Orvalis composite and ML-DSA test message\n"


def der_len(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def tlv(tag, content):
    return bytes([tag]) + der_len(len(content)) + content


def oid(text):
    arcs = [int(a) for a in text.split(".")]
    out = bytes([40 * arcs[0] + arcs[1]])
    for a in arcs[2:]:
        chunk = [a & 0x7F]
        a >>= 7
        while a:
            chunk.append(0x80 | (a & 0x7F))
            a >>= 7
        out += bytes(reversed(chunk))
    return tlv(0x06, out)


def algid(text):
    return tlv(0x30, oid(text))


def spki(alg_text, key_octets):
    return tlv(0x30, algid(alg_text) + tlv(0x03, b"\x00" + key_octets))


MLDSA = {
    44: (mldsa.MLDSA44PrivateKey, "2.16.840.1.101.3.4.3.17"),
    65: (mldsa.MLDSA65PrivateKey, "2.16.840.1.101.3.4.3.18"),
    87: (mldsa.MLDSA87PrivateKey, "2.16.840.1.101.3.4.3.19"),
}

HASHES = {"SHA256": (hashes.SHA256(), hashlib.sha256), "SHA384": (hashes.SHA384(), hashlib.sha384),
          "SHA512": (hashes.SHA512(), hashlib.sha512)}

# label, OID arc, ML-DSA level, traditional kind, traditional parameter,
# digest of the message, digest of the traditional signature
COMPOSITES = [
    ("COMPSIG-MLDSA44-RSA2048-PSS-SHA256", 37, 44, "pss", 2048, "SHA256", "SHA256"),
    ("COMPSIG-MLDSA44-RSA2048-PKCS15-SHA256", 38, 44, "pkcs15", 2048, "SHA256", "SHA256"),
    ("COMPSIG-MLDSA44-ECDSA-P256-SHA256", 40, 44, "ecdsa", ec.SECP256R1(), "SHA256", "SHA256"),
    ("COMPSIG-MLDSA65-RSA3072-PKCS15-SHA512", 42, 65, "pkcs15", 3072, "SHA512", "SHA256"),
    ("COMPSIG-MLDSA65-ECDSA-P384-SHA512", 46, 65, "ecdsa", ec.SECP384R1(), "SHA512", "SHA384"),
    ("COMPSIG-MLDSA65-ECDSA-BP256-SHA512", 47, 65, "ecdsa", ec.BrainpoolP256R1(), "SHA512", "SHA256"),
    ("COMPSIG-MLDSA87-RSA3072-PSS-SHA512", 52, 87, "pss", 3072, "SHA512", "SHA256"),
    ("COMPSIG-MLDSA87-ECDSA-P521-SHA512", 54, 87, "ecdsa", ec.SECP521R1(), "SHA512", "SHA512"),
]


def raw_public(key):
    return key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def vector(name, spki_der, alg_der, signature, traditional_offset=None):
    v = {"name": name, "spki": spki_der.hex(), "algorithm": alg_der.hex(), "message": MESSAGE.hex(),
         "signature": signature.hex()}
    if traditional_offset is not None:
        v["traditionalOffset"] = traditional_offset
    return v


def mldsa_vectors():
    out = []
    for level, (cls, arc) in MLDSA.items():
        key = cls.generate()
        out.append(vector("ML-DSA-%d" % level, spki(arc, raw_public(key)), algid(arc), key.sign(MESSAGE)))
    return out


def composite_vectors():
    out = []
    for label, arc, level, kind, param, digest_name, trad_name in COMPOSITES:
        oid_text = "1.3.6.1.5.5.7.6.%d" % arc
        ml_key = MLDSA[level][0].generate()
        m_prime = PREFIX + label.encode() + b"\x00" + HASHES[digest_name][1](MESSAGE).digest()
        ml_sig = ml_key.sign(m_prime, label.encode())
        trad_hash = HASHES[trad_name][0]
        if kind in ("pss", "pkcs15"):
            trad = rsa.generate_private_key(public_exponent=65537, key_size=param)
            trad_public = trad.public_key().public_bytes(serialization.Encoding.DER,
                                                         serialization.PublicFormat.PKCS1)
            pad = (padding.PSS(mgf=padding.MGF1(trad_hash), salt_length=trad_hash.digest_size)
                   if kind == "pss" else padding.PKCS1v15())
            trad_sig = trad.sign(m_prime, pad, trad_hash)
        else:
            trad = ec.generate_private_key(param)
            trad_public = trad.public_key().public_bytes(serialization.Encoding.X962,
                                                         serialization.PublicFormat.UncompressedPoint)
            trad_sig = trad.sign(m_prime, ec.ECDSA(trad_hash))
        out.append(vector(label, spki(oid_text, raw_public(ml_key) + trad_public), algid(oid_text),
                          ml_sig + trad_sig, len(ml_sig)))
    return out


if __name__ == "__main__":
    print(json.dumps({"vectors": mldsa_vectors() + composite_vectors()}, indent=1))
