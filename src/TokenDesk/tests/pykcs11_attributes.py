#!/usr/bin/python3
"""Prints the class and usage attributes of the token objects with the given
labels, one line per object: <label> <class> name=0|1 ... (PyKCS11).

usage: pykcs11_attributes.py MODULE TOKEN_LABEL PIN LABEL...
"""
import sys

import PyKCS11
from PyKCS11 import LowLevel as L

module, token, pin = sys.argv[1:4]
lib = PyKCS11.PyKCS11Lib()
lib.load(module)
slot = next(s for s in lib.getSlotList(tokenPresent=True) if lib.getTokenInfo(s).label.strip() == token)
session = lib.openSession(slot, PyKCS11.CKF_SERIAL_SESSION)
session.login(pin)

BOOLEANS = {
    L.CKO_PRIVATE_KEY: [("token", L.CKA_TOKEN), ("private", L.CKA_PRIVATE), ("modifiable", L.CKA_MODIFIABLE),
                        ("sensitive", L.CKA_SENSITIVE), ("extractable", L.CKA_EXTRACTABLE), ("sign", L.CKA_SIGN),
                        ("decrypt", L.CKA_DECRYPT)],
    L.CKO_PUBLIC_KEY: [("token", L.CKA_TOKEN), ("private", L.CKA_PRIVATE), ("modifiable", L.CKA_MODIFIABLE),
                       ("verify", L.CKA_VERIFY)],
}
CLASSES = {L.CKO_PRIVATE_KEY: "private", L.CKO_PUBLIC_KEY: "public"}
KEYS = {L.CKK_RSA: "rsa", L.CKK_EC: "ec", L.CKK_DSA: "dsa", L.CKK_DH: "dh"}

for label in sys.argv[4:]:
    for obj in session.findObjects([(L.CKA_LABEL, label)]):
        cls, key = session.getAttributeValue(obj, [L.CKA_CLASS, L.CKA_KEY_TYPE])
        fields = []
        for name, attribute in BOOLEANS.get(cls, []):
            value = session.getAttributeValue(obj, [attribute])[0]
            fields.append("%s=%d" % (name, 1 if value else 0))
        print(label, CLASSES.get(cls, str(cls)), KEYS.get(key, str(key)), " ".join(fields))
session.logout()
session.closeSession()
