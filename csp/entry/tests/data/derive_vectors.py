#!/usr/bin/env python3
"""Session keys derived from a hash value, counter-chained:
T(1) = H(0 || V), T(k+1) = H(k || T(k)) with a 4-byte big-endian counter,
the key being the leading bytes of T(1) || T(2) ...; DES-family keys get odd
parity in the low bit of every byte.

usage: derive_vectors.py HASH MESSAGE-HEX KEY-BYTES [des] [xor=HEX]
prints the key as hexadecimal; V is HASH(message). With xor= the derived
bytes are XORed into that key before the parity (an updated key)."""
import hashlib
import sys


def derive(name, value, length):
    out, previous, counter = b"", value, 0
    while len(out) < length:
        block = hashlib.new(name, counter.to_bytes(4, "big") + previous).digest()
        out += block[: length - len(out)]
        counter += 1
        previous = block
    return out


def odd_parity(key):
    return bytes((b & 0xFE) | (bin(b & 0xFE).count("1") % 2 == 0) for b in key)


def main():
    name, message, length = sys.argv[1], bytes.fromhex(sys.argv[2]), int(sys.argv[3])
    key = derive(name, hashlib.new(name, message).digest(), length)
    for option in sys.argv[4:]:
        if option.startswith("xor="):
            key = bytes(a ^ b for a, b in zip(key, bytes.fromhex(option[4:])))
    if "des" in sys.argv[4:]:
        key = odd_parity(key)
    print(key.hex())


if __name__ == "__main__":
    main()
