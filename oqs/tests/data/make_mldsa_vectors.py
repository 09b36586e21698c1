#!/usr/bin/env python3
"""ML-DSA keys and signatures from an independent implementation (the
`cryptography` package), as JSON for the verification tests.

    make_mldsa_vectors.py                 rewrite the committed files:
                                          mldsa_vectors.json beside this script
                                          and libalispp/laasym/tests/data/mldsa_vectors.json
    make_mldsa_vectors.py --out FILE      write the full set to FILE only

Layout: {"generator": ..., "keys": [{"alg", "pk", "sigs": [{"msg", "ctx", "sig"}]}]},
all octet strings as lower-case hex. Exits with 2 when the package has no ML-DSA.
"""

import argparse
import json
import os
import sys

try:
    import cryptography
    from cryptography.exceptions import UnsupportedAlgorithm
    from cryptography.hazmat.primitives.asymmetric import mldsa
except ImportError:
    sys.exit(2)

ALGORITHMS = {
    "ML-DSA-44": "MLDSA44PrivateKey",
    "ML-DSA-65": "MLDSA65PrivateKey",
    "ML-DSA-87": "MLDSA87PrivateKey",
}

# (message octets, context octets) signed with each key; the lengths cross
# the SHAKE256 rate of 136 octets and include the longest context.
CASES_PER_KEY = [
    [(0, 0), (1, 0), (70, 0), (1000, 0)],
    [(0, 1), (33, 8), (200, 255), (4096, 16)],
]


def make_key(alg, cases):
    key_class = getattr(mldsa, ALGORITHMS[alg])
    key = key_class.generate()
    public = key.public_key()
    sigs = []
    for msg_len, ctx_len in cases:
        msg = os.urandom(msg_len)
        ctx = os.urandom(ctx_len)
        sig = key.sign(msg, ctx if ctx else None)
        public.verify(sig, msg, ctx if ctx else None)
        sigs.append({"msg": msg.hex(), "ctx": ctx.hex(), "sig": sig.hex()})
    return {"alg": alg, "pk": public.public_bytes_raw().hex(), "sigs": sigs}


def make_set(cases_per_key):
    try:
        keys = [make_key(alg, cases) for alg in ALGORITHMS for cases in cases_per_key]
    except UnsupportedAlgorithm:  # the package is there, its backend lacks ML-DSA
        sys.exit(2)
    return {"generator": "python cryptography " + cryptography.__version__, "keys": keys}


def write(path, data):
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", help="write the full set to this file only")
    args = parser.parse_args()
    if args.out:
        write(args.out, make_set(CASES_PER_KEY))
        return
    here = os.path.dirname(os.path.abspath(__file__))
    write(os.path.join(here, "mldsa_vectors.json"), make_set(CASES_PER_KEY))
    laasym = os.path.join(here, "..", "..", "..", "libalispp", "laasym", "tests", "data")
    os.makedirs(laasym, exist_ok=True)
    write(os.path.join(laasym, "mldsa_vectors.json"), make_set([[(100, 0), (21, 9)]]))


if __name__ == "__main__":
    main()
