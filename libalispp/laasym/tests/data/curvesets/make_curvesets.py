#!/usr/bin/env python3
"""Writes libalispp/laasym/lacurvesets_<standard>.cpp from the explicit curve
parameters that `openssl ecparam -param_enc explicit` prints.

Usage: make_curvesets.py <laasym source folder>
(lacurvesets.h declares the same names.)
"""
import subprocess
import sys

# (variable, openssl curve name, compressed base point, lower-case digits)
# in the order in which the sets are built; one list per source file.
X962 = [(n, o, True, False) for n, o in [
    ("laE2nC2pnb163v1", "c2pnb163v1"), ("laE2nC2pnb163v2", "c2pnb163v2"), ("laE2nC2pnb163v3", "c2pnb163v3"),
    ("laE2nC2pnb176w1", "c2pnb176v1"), ("laE2nC2pnb208w1", "c2pnb208w1")]] + \
    [(n, o, False, False) for n, o in [
    ("laE2nC2pnb272w1", "c2pnb272w1"), ("laE2nC2pnb304w1", "c2pnb304w1"), ("laE2nC2pnb368w1", "c2pnb368w1")]] + \
    [(n, o, True, False) for n, o in [
    ("laE2nC2tnb191v1", "c2tnb191v1"), ("laE2nC2tnb191v2", "c2tnb191v2"), ("laE2nC2tnb191v3", "c2tnb191v3"),
    ("laE2nC2tnb239v1", "c2tnb239v1"), ("laE2nC2tnb239v2", "c2tnb239v2"), ("laE2nC2tnb239v3", "c2tnb239v3")]] + \
    [("laE2nC2pnb359v1", "c2tnb359v1", False, False), ("laE2nC2pnb431r1", "c2tnb431r1", False, False)] + \
    [(n, o, True, False) for n, o in [
    ("laEpPrime192v2", "prime192v2"), ("laEpPrime192v3", "prime192v3"), ("laEpPrime239v1", "prime239v1"),
    ("laEpPrime239v2", "prime239v2"), ("laEpPrime239v3", "prime239v3")]]
WTLS = [("laE2nWtls1", "wap-wsg-idm-ecid-wtls1", False, False), ("laEpWtls8", "wap-wsg-idm-ecid-wtls8", False, False),
        ("laEpWtls9", "wap-wsg-idm-ecid-wtls9", False, False)]
BRAINPOOL = [("laEpBrainpoolP%d%s" % (bits, v), "brainpoolP%d%s" % (bits, v), False, True)
             for bits in (160, 192, 224, 256, 320, 384, 512) for v in ("r1", "t1")]
FIPS = [("laE2nB%d" % m, "sect%dr%d" % (m, 2 if m == 163 else 1), False, True)
        for m in (163, 233, 283, 409, 571)] + \
       [("laE2nK%d" % m, "sect%dk1" % m, False, True) for m in (163, 233, 283, 409, 571)] + \
       [("laEpP%d" % b, "prime192v1" if b == 192 else "prime256v1" if b == 256 else "secp%dr1" % b, False, True)
        for b in (192, 224, 256, 384, 521)]
SEC2 = [("laEp" + n[0].upper() + n[1:], "prime192v1" if n == "secp192r1" else "prime256v1" if n == "secp256r1" else n,
         False, False) for n in ["secp112r1", "secp112r2", "secp128r1", "secp128r2", "secp160k1", "secp160r1",
                                 "secp160r2", "secp192k1", "secp192r1", "secp224k1", "secp224r1", "secp256k1",
                                 "secp256r1", "secp384r1", "secp521r1"]] + \
       [("laE2n" + n[0].upper() + n[1:], n, False, False) for n in [
           "sect113r1", "sect113r2", "sect131r1", "sect131r2", "sect163k1", "sect163r1", "sect163r2", "sect193r1",
           "sect193r2", "sect233k1", "sect233r1", "sect239k1", "sect283k1", "sect283r1", "sect409k1", "sect409r1",
           "sect571k1", "sect571r1"]]
FILES = [("x962", "ANSI X9.62", X962), ("wtls", "WAP WTLS", WTLS), ("brainpool", "RFC 5639", BRAINPOOL),
         ("fips", "FIPS 186", FIPS), ("sec2", "SEC 2", SEC2)]


def tlv(data, pos):
    tag = data[pos]
    length = data[pos + 1]
    pos += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    return tag, data[pos:pos + length], pos + length


def elements(body):
    pos, out = 0, []
    while pos < len(body):
        tag, value, pos = tlv(body, pos)
        out.append((tag, value))
    return out


def unsigned(value):
    return value[1:] if len(value) > 1 and value[0] == 0 else value


def curve_texts(name, compressed):
    der = subprocess.run(["openssl", "ecparam", "-name", name, "-param_enc", "explicit", "-outform", "DER",
                          "-conv_form", "compressed" if compressed else "uncompressed"],
                         check=True, capture_output=True).stdout
    _, body, _ = tlv(der, 0)
    _version, field, curve, base, order, cofactor = elements(body)[:6]
    field_type, field_params = elements(field[1])
    a, b = elements(curve[1])[:2]
    if field_type[1] == bytes.fromhex("2a8648ce3d0101"):  # prime field
        modulus, binary = unsigned(field_params[1]), False
    else:
        m, _basis, exps = elements(field_params[1])
        degree = int.from_bytes(m[1], "big")
        terms = [int.from_bytes(e[1], "big") for e in (elements(exps[1]) if exps[0] == 0x30 else [exps])]
        poly = (1 << degree) | 1
        for k in terms:
            poly |= 1 << k
        modulus, binary = poly.to_bytes(degree // 8 + 1, "big"), True
    return binary, [a[1], b[1], modulus, base[1], unsigned(order[1]), unsigned(cofactor[1])]


def wrapped(text, width=96):
    """A string literal, split into adjacent literals of at most `width` digits."""
    return "\n".join('    "%s"' % text[i:i + width] for i in range(0, len(text), width))


def definition(var, name, compressed, lower):
    binary, values = curve_texts(name, compressed)
    texts = [v.hex() if lower else v.hex().upper() for v in values]
    if var == "laE2nC2pnb359v1":
        texts[5] = texts[5].lower()
    cls = "LaE2nDsaKeyDomain" if binary else "LaEpDsaKeyDomain"
    tail = "VALID, nullptr" if binary else "VALID"
    lines = ",\n".join(wrapped(t) for t in texts)
    return "%s %s(\n%s,\n    %s);\n" % (cls, var, lines, tail)


def main():
    folder = sys.argv[1]
    for stem, standard, sets in FILES:
        with open("%s/lacurvesets_%s.cpp" % (folder, stem), "w") as out:
            out.write("// %s curve domains (generated by tests/data/curvesets/make_curvesets.py).\n\n" % standard)
            out.write('#include "laasym/lacurvesets.h"\n\n')
            out.write("\n".join(definition(*s) for s in sets))


if __name__ == "__main__":
    main()
