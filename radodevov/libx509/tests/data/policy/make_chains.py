#!/usr/bin/env python3
"""Builds the certificate chains of policy_test with openssl req/x509.

Every chain is a folder <name>/ holding root.pem (the trust anchor) and
1.pem .. n.pem from the certificate below the root to the target. Run from
this folder, naming the chains to build (all when none is named); the
generated files are committed, so the test needs no keys.
"""

import os
import shutil
import subprocess
import sys
import tempfile

ARC = "1.3.6.1.4.1.32473.99"
P1, P2, P3, P4 = (f"{ARC}.{n}" for n in range(1, 5))
ANY = "2.5.29.32.0"

CA = "basicConstraints=critical,CA:TRUE\n"


def ca(extra="", pathlen=None):
    basic = CA if pathlen is None else f"basicConstraints=critical,CA:TRUE,pathlen:{pathlen}\n"
    return basic + "keyUsage=critical,keyCertSign,cRLSign\n" + extra


def policies(*oids, critical=False):
    return "certificatePolicies=" + ("critical," if critical else "") + ",".join(oids) + "\n"


def maps(*pairs):
    return "policyMappings=" + ",".join(f"{a}:{b}" for a, b in pairs) + "\n"


LEAF = "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"

# name: list of (subject CN or None for the next CA name, extension text);
# the last entry is the target. A subject equal to its issuer's is self-issued.
CHAINS = {
    "simple": [("CA1", ca(policies(P1, P2))), ("CA2", ca(policies(P1, P2))), ("leaf", LEAF + policies(P1))],
    "anypolicy": [("CA1", ca(policies(ANY))), ("CA2", ca(policies(ANY))), ("leaf", LEAF + policies(P1))],
    "gap": [("CA1", ca(policies(P1))), ("CA2", ca()), ("leaf", LEAF + policies(P1))],
    "single": [("leaf", LEAF)],
    "map": [("CA1", ca(policies(P1) + maps((P1, P3)))), ("CA2", ca(policies(P3))), ("leaf", LEAF + policies(P3))],
    "maptwo": [("CA1", ca(policies(P1) + maps((P1, P3), (P1, P4)))), ("CA2", ca(policies(P3, P4))),
               ("leaf", LEAF + policies(P4))],
    "mapany": [("CA1", ca(policies(ANY) + maps((P1, P3), (P2, P4)))), ("CA2", ca(policies(P3, P4))),
               ("leaf", LEAF + policies(P4))],
    "inhibitmap0": [("CA1", ca(policies(P1) + "policyConstraints=inhibitPolicyMapping:0\n")),
                    ("CA2", ca(policies(P1) + maps((P1, P3)))), ("leaf", LEAF + policies(P3))],
    "inhibitmap1": [("CA1", ca(policies(P1) + "policyConstraints=inhibitPolicyMapping:1\n")),
                    ("CA2", ca(policies(P1) + maps((P1, P3)))), ("CA3", ca(policies(P3) + maps((P3, P4)))),
                    ("leaf", LEAF + policies(P4))],
    "inhibitmap2": [("CA1", ca(policies(P1) + "policyConstraints=inhibitPolicyMapping:2\n")),
                    ("CA2", ca(policies(P1) + maps((P1, P3)))), ("CA3", ca(policies(P3) + maps((P3, P4)))),
                    ("leaf", LEAF + policies(P4))],
    "explicit0": [("CA1", ca(policies(P1))), ("CA2", ca(policies(P1) + "policyConstraints=requireExplicitPolicy:0\n")),
                  ("leaf", LEAF)],
    "explicit2": [("CA1", ca(policies(P1) + "policyConstraints=requireExplicitPolicy:2\n")),
                  ("CA2", ca(policies(P1))), ("leaf", LEAF)],
    "explicit3": [("CA1", ca(policies(P1) + "policyConstraints=requireExplicitPolicy:3\n")),
                  ("CA2", ca(policies(P1))), ("leaf", LEAF)],
    "explicitselfissued": [("CA1", ca(policies(P1) + "policyConstraints=requireExplicitPolicy:3\n")),
                           ("CA1", ca(policies(P1))), ("CA2", ca(policies(P1))), ("leaf", LEAF)],
    "pathlen0top": [("CA1", ca(policies(P1), pathlen=0)), ("CA2", ca(policies(P1))), ("leaf", LEAF + policies(P1))],
    "pathlen0bottom": [("CA1", ca(policies(P1))), ("CA2", ca(policies(P1), pathlen=0)),
                       ("leaf", LEAF + policies(P1))],
    "pathlenselfissued": [("CA1", ca(policies(P1))), ("CA1", ca(policies(P1), pathlen=0)),
                          ("CA2", ca(policies(P1))), ("leaf", LEAF + policies(P1))],
    # A key rollover (self-issued) below a CA of path length 0, then a CA below it.
    "pathlen0rollover": [("CA1", ca(policies(P1), pathlen=0)), ("CA1", ca(policies(P1))),
                         ("leaf", LEAF + policies(P1))],
    "pathlen0rolloversub": [("CA1", ca(policies(P1), pathlen=0)), ("CA1", ca(policies(P1))),
                            ("CA2", ca(policies(P1))), ("leaf", LEAF + policies(P1))],
    "notca": [("CA1", "basicConstraints=critical,CA:FALSE\n" + policies(P1)), ("leaf", LEAF + policies(P1))],
    "qualifiers": [("CA1", ca("certificatePolicies=critical,@cps1\n")),
                   ("CA2", ca("certificatePolicies=critical,@anycps\n")),
                   ("leaf", LEAF + "certificatePolicies=critical,@cps2\n")],
    "emptypolicies": [("CA1", ca("2.5.29.32=DER:3000\n")), ("leaf", LEAF + policies(P1))],
    "anybeside": [("CA1", ca(policies(ANY, P1))), ("CA2", ca(policies(P2))), ("leaf", LEAF + policies(P1))],
    "emptymappings": [("CA1", ca(policies(ANY) + "2.5.29.33=DER:3000\n")), ("leaf", LEAF + policies(P1))],
    "badbasic": [("CA1", "basicConstraints=DER:0500\n" + policies(P1)), ("leaf", LEAF + policies(P1))],
    "badpolicies": [("CA1", ca("certificatePolicies=DER:3003020101\n")), ("leaf", LEAF + policies(P1))],
    "badmappings": [("CA1", ca(policies(P1) + "policyMappings=DER:30053003020101\n")),
                    ("leaf", LEAF + policies(P1))],
    "badconstraints": [("CA1", ca(policies(P1) + "policyConstraints=DER:3003020101\n")),
                       ("leaf", LEAF + policies(P1))],
    # requireExplicitPolicy 2^32 + 1 and 2^64
    "bigskip": [("CA1", ca(policies(P1) + "policyConstraints=DER:30078005" + "0100000001\n")),
                ("CA2", ca(policies(P1))), ("leaf", LEAF)],
    "hugeskip": [("CA1", ca(policies(P1) + "policyConstraints=DER:300B8009" + "010000000000000000\n")),
                 ("leaf", LEAF)],
    "anybesidemap": [("CA1", ca(policies(ANY, P1) + maps((P1, P3)))), ("CA2", ca(policies(P3))),
                     ("leaf", LEAF + policies(P3))],
    "inhibitany": [("CA1", ca(policies(P1) + "inhibitAnyPolicy=0\n")), ("CA2", ca(policies(ANY))),
                   ("leaf", LEAF + policies(P1))],
}

SECTIONS = f"""
[cps1]
policyIdentifier={P1}
CPS.1=http://cps.example.pl/ca1
[anycps]
policyIdentifier={ANY}
userNotice.1=@notice
[notice]
explicitText=Polityka ogólna
[cps2]
policyIdentifier={P1}
CPS.1=http://cps.example.pl/leaf
"""


def run(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL)


def build(name, entries, work):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)

    def key(tag):
        path = os.path.join(work, f"{name}-{tag}.key")
        run("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", path)
        return path

    root_key = key("root")
    root = os.path.join(folder, "root.pem")
    config = os.path.join(work, "root.cnf")
    with open(config, "w") as f:
        f.write("[req]\ndistinguished_name=dn\n[dn]\n[ext]\n" + ca())
    run("req", "-x509", "-new", "-key", root_key, "-subj", f"/O=Orvalis test/CN={name} root", "-days", "36500",
        "-set_serial", "1", "-config", config, "-extensions", "ext", "-out", root)

    issuer, issuer_key = root, root_key
    for position, (cn, extensions) in enumerate(entries, start=1):
        subject_key = key(str(position))
        config = os.path.join(work, f"{name}-{position}.cnf")
        with open(config, "w") as f:
            f.write("[ext]\n" + extensions + SECTIONS)
        request = os.path.join(work, f"{name}-{position}.csr")
        run("req", "-new", "-key", subject_key, "-subj", f"/O=Orvalis test/CN={name} {cn}", "-out", request,
            "-config", "/dev/null")
        cert = os.path.join(folder, f"{position}.pem")
        run("x509", "-req", "-in", request, "-CA", issuer, "-CAkey", issuer_key, "-set_serial",
            str(position + 1), "-days", "36500", "-extfile", config, "-extensions", "ext", "-out", cert)
        issuer, issuer_key = cert, subject_key


def main(names):
    with tempfile.TemporaryDirectory() as work:
        for name, entries in CHAINS.items():
            if not names or name in names:
                build(name, entries, work)


if __name__ == "__main__":
    main(sys.argv[1:])
