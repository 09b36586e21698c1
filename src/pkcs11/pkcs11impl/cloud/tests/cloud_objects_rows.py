"""The objects of the module's remote tokens through python3-pykcs11.

Usage: cloud_objects_rows.py <module> <folder>. The folder is the current
directory and holds quenzelCloud.ini with a zVera account "dev-zvera" (RSA,
sign CA certificate ca.der) and a jPelt account "dev-jpelt" (EC, no seal CA
certificate), and the DER files rsa.der, ec.der and ca.der."""

import base64
import hashlib
import os
import sys
import tomllib

import PyKCS11
from cryptography import x509

sys.path.insert(0, os.environ["ROWRUNNER_DIR"])
from rowrunner import Rows, expect  # noqa: E402

CKA_KALVEX_CLOUD_OBJECT = 0xABEC100A
CKA_KALVEX_OBJECT_DESCRIPTION = 0xABEC100B

rows = Rows()


class Context:
    def __init__(self, module, folder):
        self.folder = folder
        self.lib = PyKCS11.PyKCS11Lib()
        self.lib.load(module)
        self.der = {name: open(os.path.join(folder, name + ".der"), "rb").read() for name in ("rsa", "ec", "ca")}

    def session(self, model):
        """A new read-write session on the remote slot whose token model is `model`."""
        for slot in self.lib.getSlotList(tokenPresent=True):
            if self.lib.getTokenInfo(slot).model.strip() == model:
                return self.lib.openSession(slot, PyKCS11.CKF_SERIAL_SESSION | PyKCS11.CKF_RW_SESSION)
        raise AssertionError("no %s slot" % model)

    def file(self):
        with open(os.path.join(self.folder, "quenzelCloud.ini"), "rb") as f:
            return tomllib.load(f)


def value(session, handle, attribute):
    return bytes(session.getAttributeValue(handle, [attribute], allAsBinary=True)[0])


def number(session, handle, attribute):
    return session.getAttributeValue(handle, [attribute])[0]


def rv_of(call):
    try:
        call()
    except PyKCS11.PyKCS11Error as error:
        return error.value
    return PyKCS11.CKR_OK


@rows.row()
def account_objects_before_login(c):
    s = c.session("zVera")
    found = s.findObjects([])
    classes = [number(s, h, PyKCS11.CKA_CLASS) for h in found]
    expect(classes == [PyKCS11.CKO_CERTIFICATE, PyKCS11.CKO_PUBLIC_KEY, PyKCS11.CKO_CERTIFICATE], classes)
    cert, key, ca = found
    certificate = x509.load_der_x509_certificate(c.der["rsa"])
    expect(value(s, cert, PyKCS11.CKA_VALUE) == c.der["rsa"], "certificate value")
    expect(value(s, cert, PyKCS11.CKA_SERIAL_NUMBER)[2:] == certificate.serial_number.to_bytes(2, "big"), "serial")
    expect(value(s, cert, PyKCS11.CKA_SUBJECT) == certificate.subject.public_bytes(), "subject")
    label = " ".join("%02X" % b for b in hashlib.sha1(b"dev-zvera").digest())
    expect(value(s, cert, PyKCS11.CKA_LABEL).decode() == label, "certificate label")
    ski = certificate.extensions.get_extension_for_class(x509.SubjectKeyIdentifier).value.digest
    expect(value(s, key, PyKCS11.CKA_ID) == ski == value(s, cert, PyKCS11.CKA_ID), "key identifier")
    n = certificate.public_key().public_numbers().n
    expect(value(s, key, PyKCS11.CKA_MODULUS) == n.to_bytes((n.bit_length() + 7) // 8, "big"), "modulus")
    expect(value(s, key, PyKCS11.CKA_LABEL) == b"dev-zvera", "key label")
    expect(value(s, key, CKA_KALVEX_CLOUD_OBJECT) == b"\x01", "cloud object")
    expect(value(s, ca, PyKCS11.CKA_VALUE) == c.der["ca"], "CA certificate value")
    expect(value(s, ca, PyKCS11.CKA_LABEL) == b"ca", "CA label")
    private = s.findObjects([(PyKCS11.CKA_CLASS, PyKCS11.CKO_PRIVATE_KEY)])
    expect(private == [], "private key before login: %s" % private)


@rows.row()
def ec_account_without_seal_ca(c):
    s = c.session("jPelt")
    found = s.findObjects([])
    expect(len(found) == 2, "objects: %d" % len(found))
    key = s.findObjects([(PyKCS11.CKA_CLASS, PyKCS11.CKO_PUBLIC_KEY)])[0]
    expect(number(s, key, PyKCS11.CKA_KEY_TYPE) == PyKCS11.CKK_EC, "key type")
    expect(value(s, key, PyKCS11.CKA_MODULUS) == b"", "an EC key has no modulus")
    expect(value(s, found[0], PyKCS11.CKA_VALUE) == c.der["ec"], "certificate value")


@rows.row()
def only_the_description_is_set_on_keys(c):
    s = c.session("zVera")
    key = s.findObjects([(PyKCS11.CKA_CLASS, PyKCS11.CKO_PUBLIC_KEY)])[0]
    rv = rv_of(lambda: s.setAttributeValue(key, [(PyKCS11.CKA_LABEL, "inna")]))
    expect(rv == PyKCS11.CKR_FUNCTION_NOT_SUPPORTED, PyKCS11.CKR[rv])
    rv = rv_of(lambda: s.setAttributeValue(key, [(CKA_KALVEX_OBJECT_DESCRIPTION, b"Faktura 7")]))
    expect(rv == PyKCS11.CKR_OK, PyKCS11.CKR[rv])
    expect(value(s, key, PyKCS11.CKA_LABEL) == b"dev-zvera", "key label kept")


@rows.row()
def created_data_object_is_stored_in_the_file(c):
    s = c.session("zVera")
    s.findObjects([])  # handles 1-3
    content = "treść notatki".encode()
    handle = s.createObject([(PyKCS11.CKA_CLASS, PyKCS11.CKO_DATA), (PyKCS11.CKA_TOKEN, PyKCS11.CK_TRUE),
                             (PyKCS11.CKA_LABEL, "notatka"), (PyKCS11.CKA_VALUE, content)])
    expect(handle.value() == 4, "handle %d" % handle.value())
    stored = c.file()["dev-zvera"]
    expect(stored["11"] == content.hex().upper(), stored)
    # The next slot list reads the object back from the file.
    s = c.session("zVera")
    found = s.findObjects([(PyKCS11.CKA_LABEL, "notatka")])
    expect(len(found) == 1, "found %d" % len(found))
    expect(value(s, found[0], PyKCS11.CKA_VALUE) == content, "value")
    expect(number(s, found[0], PyKCS11.CKA_CLASS) == PyKCS11.CKO_DATA, "class")
    expect(c.session("jPelt").findObjects([(PyKCS11.CKA_LABEL, "notatka")]) == [], "other account")


@rows.row()
def created_ca_certificate_is_shown_at_once(c):
    s = c.session("jPelt")
    s.findObjects([])
    subject = x509.load_der_x509_certificate(c.der["ca"]).subject.public_bytes()
    handle = s.createObject([(PyKCS11.CKA_CLASS, PyKCS11.CKO_CERTIFICATE), (PyKCS11.CKA_TOKEN, PyKCS11.CK_TRUE),
                             (PyKCS11.CKA_CERTIFICATE_TYPE, PyKCS11.CKC_X_509), (PyKCS11.CKA_SUBJECT, subject),
                             (PyKCS11.CKA_VALUE, c.der["ca"])])
    expect(handle.value() == 3, "handle %d" % handle.value())
    expect(value(s, handle, PyKCS11.CKA_LABEL) == b"ca", "CA label")
    expect(value(s, handle, PyKCS11.CKA_VALUE) == c.der["ca"], "CA value")
    # No [jPelt] table: the seal service's CA certificate goes to [KalvexCloud].
    expect(c.file()["KalvexCloud"]["CA_CRT"] == base64.b64encode(c.der["ca"]).decode(), "CA_CRT")
    s = c.session("jPelt")
    expect(len(s.findObjects([(PyKCS11.CKA_CLASS, PyKCS11.CKO_CERTIFICATE)])) == 2, "after the next slot list")


if __name__ == "__main__":
    context = Context(sys.argv[1], sys.argv[2])
    status = rows.run(context, errors=(PyKCS11.PyKCS11Error, AssertionError, KeyError, IndexError, ValueError, TypeError))
    sys.exit(status)
