#!/usr/bin/python3
# Seeds of p11_template_fuzz: creation templates of each object class in the
# target's input form (see the comment at the top of p11_template_fuzz.cpp).
import os

TYPES = """CLASS TOKEN PRIVATE LABEL MODIFIABLE COPYABLE KEY_TYPE ID START_DATE END_DATE DERIVE LOCAL
KEY_GEN_MECHANISM ALLOWED_MECHANISMS SUBJECT SENSITIVE DECRYPT SIGN EXTRACTABLE ALWAYS_SENSITIVE
NEVER_EXTRACTABLE SECONDARY_AUTH AUTH_PIN_FLAGS ALWAYS_AUTHENTICATE WRAP_WITH_TRUSTED UNWRAP_TEMPLATE
ENCRYPT VERIFY WRAP TRUSTED WRAP_TEMPLATE VALUE VALUE_LEN CHECK_VALUE MODULUS MODULUS_BITS
PUBLIC_EXPONENT PRIVATE_EXPONENT PRIME_1 PRIME SUBPRIME BASE PRIME_BITS SUBPRIME_BITS VALUE_BITS
EC_PARAMS EC_POINT APPLICATION OBJECT_ID CERTIFICATE_TYPE CERTIFICATE_CATEGORY ISSUER SERIAL_NUMBER
URL HASH_OF_SUBJECT_PUBLIC_KEY HASH_OF_ISSUER_PUBLIC_KEY NAME_HASH_ALGORITHM HW_FEATURE_TYPE
HAS_RESET PIXEL_X MECHANISM_TYPE SYSAUTH_KEY SYSAUTH_KEY_DERIVATION_TYPE NOT_ACTIVATED
QUALIFIED_OBJECT""".split()
T = {name: i for i, name in enumerate(TYPES)}
VERSION = {0x20C: 4, 0x214: 5, 0x21E: 6}


def number(name, value):
    return bytes([T[name], 0xFD, value])


def data(name, value):
    return bytes([T[name], len(value)]) + value


def boolean(name, value):
    return data(name, bytes([value]))


def seed(op, cls, version, entries):
    return bytes([op | cls << 2, VERSION[version], 0]) + b"".join(entries)


SEEDS = {
    "rsa_private": seed(2, 3, 0x20C, [number("CLASS", 3), number("KEY_TYPE", 0), data("MODULUS", b"\xC1" * 16),
                                      data("PUBLIC_EXPONENT", b"\x01\x00\x01"), data("PRIME_1", b"\x0B" * 8),
                                      boolean("SENSITIVE", 1), data("LABEL", b"key")]),
    "aes_secret": seed(2, 4, 0x20C, [number("CLASS", 4), number("KEY_TYPE", 0x1F), number("VALUE_LEN", 16),
                                     data("VALUE", bytes(range(16))), boolean("EXTRACTABLE", 1)]),
    "ec_public_generate": seed(3, 2, 0x21E, [number("CLASS", 2), number("KEY_TYPE", 3),
                                             data("EC_PARAMS", b"\x06\x08\x2A\x86\x48\xCE\x3D\x03\x01\x07")]),
    "certificate": seed(2, 1, 0x20C, [number("CLASS", 1), number("CERTIFICATE_TYPE", 0), data("SUBJECT", b"\x30\x00"),
                                      data("VALUE", b"\x30\x03\x02\x01\x00"), data("ID", b"\x01")]),
    "certificate_url": seed(2, 1, 0x21E, [number("CLASS", 1), number("CERTIFICATE_TYPE", 0),
                                          data("SUBJECT", b"\x30\x00"), data("URL", b"http://x"),
                                          data("HASH_OF_SUBJECT_PUBLIC_KEY", b"h" * 20),
                                          data("HASH_OF_ISSUER_PUBLIC_KEY", b"i" * 20)]),
    "data": seed(2, 0, 0x20C, [number("CLASS", 0), data("APPLICATION", b"app"), data("VALUE", b"payload"),
                               bytes([T["LABEL"], 0xFF])]),
    "dsa_domain": seed(2, 6, 0x20C, [number("CLASS", 6), number("KEY_TYPE", 1), data("PRIME", b"p" * 8),
                                     data("SUBPRIME", b"q" * 4), data("BASE", b"g" * 8)]),
    "token_info": seed(2, 5, 0x20C, [number("CLASS", 5), number("HW_FEATURE_TYPE", 0),
                                     bytes([0xFF, 0xAB, 0xEC, 0x10, 0x01, 1, 1])]),
    "mechanism": seed(2, 7, 0x214, [number("CLASS", 7), bytes([T["MECHANISM_TYPE"], 0xFD, 0x40])]),
    "modify_label": seed(1, 8, 0x20C, [data("LABEL", b"x" * 5), data("LABEL", b"y" * 3), bytes([T["TOKEN"], 4, 0, 0, 1, 0])]),
}

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "p11_template_fuzz")
os.makedirs(out, exist_ok=True)
for name, content in SEEDS.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(content)
