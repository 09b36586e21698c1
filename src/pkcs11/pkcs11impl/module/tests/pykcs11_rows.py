"""Standard PKCS#11 rows driven through python3-pykcs11.

Usage: pykcs11_rows.py MODULE [--softhsm]

Runs every row against MODULE and prints "PASS <row>", "SKIP <row>: <why>" or
"FAIL <row>: <what>"; the exit status is 1 when a row failed. With --softhsm
MODULE is softhsm2, the reference: a token is initialised under a temporary
SOFTHSM2_CONF and given the two keys the test module holds, and the rows
marked as this module's own behaviour are skipped.

Both tokens: user PIN "1234", RSA-2048 key pair "01" (sign, decrypt), RSA-2048
key pair "02" whose private key needs its PIN before each use.
"""

import os
import secrets
import subprocess
import sys
import tempfile

import PyKCS11
from PyKCS11 import LowLevel

from rowrunner import Rows, expect

PIN = "1234"
ROWS = Rows()
row = ROWS.row


def expect_rv(rv, wanted, what):
    expect(rv == wanted, "%s: %s, expected %s" % (what, PyKCS11.CKR.get(rv, hex(rv)), PyKCS11.CKR[wanted]))


class Token:
    def __init__(self, module, reference):
        self.reference = reference
        self.lib = PyKCS11.PyKCS11Lib()
        self.lib.load(module)
        self.ll = self.lib.lib
        self.slot = self.lib.getSlotList(tokenPresent=True)[0]

    def open(self, rw=True):
        flags = PyKCS11.CKF_SERIAL_SESSION | (PyKCS11.CKF_RW_SESSION if rw else 0)
        return self.lib.openSession(self.slot, flags)

    def key(self, session, cls, key_id):
        found = session.findObjects([(PyKCS11.CKA_CLASS, cls), (PyKCS11.CKA_ID, tuple(key_id.encode()))])
        expect(len(found) == 1, "%d objects of class %d with id %s" % (len(found), cls, key_id))
        return found[0]

    def public_numbers(self, session, key_id):
        pub = self.key(session, PyKCS11.CKO_PUBLIC_KEY, key_id)
        n, e = session.getAttributeValue(pub, [PyKCS11.CKA_MODULUS, PyKCS11.CKA_PUBLIC_EXPONENT])
        return int.from_bytes(bytes(n), "big"), int.from_bytes(bytes(e), "big")


def setup_softhsm(folder):
    """A softhsm2 token with the test module's keys; returns the environment."""
    tokens = os.path.join(folder, "tokens")
    os.mkdir(tokens)
    conf = os.path.join(folder, "softhsm2.conf")
    with open(conf, "w") as out:
        out.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n" % tokens)
    os.environ["SOFTHSM2_CONF"] = conf
    subprocess.run(["softhsm2-util", "--init-token", "--free", "--label", "reference", "--so-pin", "87654321",
                    "--pin", PIN], check=True, stdout=subprocess.DEVNULL)


def generate_reference_keys(token):
    session = token.open()
    session.login(PIN)
    for key_id, always in (("01", False), ("02", True)):
        ident = tuple(key_id.encode())
        session.generateKeyPair(
            [(PyKCS11.CKA_TOKEN, True), (PyKCS11.CKA_MODULUS_BITS, 2048), (PyKCS11.CKA_PUBLIC_EXPONENT, (1, 0, 1)),
             (PyKCS11.CKA_ID, ident), (PyKCS11.CKA_VERIFY, True), (PyKCS11.CKA_ENCRYPT, True)],
            [(PyKCS11.CKA_TOKEN, True), (PyKCS11.CKA_PRIVATE, True), (PyKCS11.CKA_SENSITIVE, True),
             (PyKCS11.CKA_SIGN, True), (PyKCS11.CKA_DECRYPT, True), (PyKCS11.CKA_ID, ident),
             (PyKCS11.CKA_ALWAYS_AUTHENTICATE, always)],
            PyKCS11.MechanismRSAGENERATEKEYPAIR)
    session.logout()
    session.closeSession()


def pkcs1_unpad_signature(block, size):
    """The data of an EMSA-PKCS1-v1_5 block of type 1, or None."""
    raw = block.to_bytes(size, "big")
    if raw[:2] != b"\x00\x01":
        return None
    end = raw.find(b"\x00", 2)
    if end < 10 or set(raw[2:end]) != {0xFF}:
        return None
    return raw[end + 1:]


def pkcs1_encrypt(n, e, message):
    size = (n.bit_length() + 7) // 8
    padding = bytes(secrets.randbelow(255) + 1 for _ in range(size - 3 - len(message)))
    block = b"\x00\x02" + padding + b"\x00" + message
    return pow(int.from_bytes(block, "big"), e, n).to_bytes(size, "big")


def mechanism(kind):
    return PyKCS11.Mechanism(kind).to_native()


@row(own="a second C_Initialize answers CKR_OK (the initialisation counter)")
def initialize_twice(token):
    expect_rv(token.ll.C_Initialize(), PyKCS11.CKR_OK, "second C_Initialize")


@row()
def session_states(token):
    ro, rw = token.open(rw=False), token.open()
    state = lambda s: s.getSessionInfo().state
    expect(state(ro) == PyKCS11.CKS_RO_PUBLIC_SESSION, "read-only session before login: %d" % state(ro))
    expect(state(rw) == PyKCS11.CKS_RW_PUBLIC_SESSION, "read-write session before login: %d" % state(rw))
    expect_rv(token.ll.C_Login(rw.session, PyKCS11.CKU_USER, PyKCS11.ckbytelist("9999")), PyKCS11.CKR_PIN_INCORRECT,
              "wrong PIN")
    expect(state(rw) == PyKCS11.CKS_RW_PUBLIC_SESSION, "state after a wrong PIN: %d" % state(rw))
    rw.login(PIN)
    # The login holds for every session of the token.
    expect(state(rw) == PyKCS11.CKS_RW_USER_FUNCTIONS, "read-write session after login: %d" % state(rw))
    expect(state(ro) == PyKCS11.CKS_RO_USER_FUNCTIONS, "read-only session after login: %d" % state(ro))
    expect_rv(token.ll.C_Login(ro.session, PyKCS11.CKU_USER, PyKCS11.ckbytelist(PIN)),
              PyKCS11.CKR_USER_ALREADY_LOGGED_IN, "second login")
    ro.logout()
    expect(state(rw) == PyKCS11.CKS_RW_PUBLIC_SESSION, "read-write session after logout: %d" % state(rw))
    handle = ro.session
    ro.closeSession()
    info = LowLevel.CK_SESSION_INFO()
    expect_rv(token.ll.C_GetSessionInfo(handle, info), PyKCS11.CKR_SESSION_HANDLE_INVALID, "closed session")
    rw.closeSession()


@row()
def sign_lengths(token):
    session = token.open()
    session.login(PIN)
    key = token.key(session, PyKCS11.CKO_PRIVATE_KEY, "01")
    n, e = token.public_numbers(session, "01")
    data = PyKCS11.ckbytelist(b"\x30\x21\x30\x09\x06\x05\x2b\x0e\x03\x02\x1a\x05\x00\x04\x14" + bytes(range(20)))
    expect_rv(token.ll.C_SignInit(session.session, mechanism(PyKCS11.CKM_RSA_PKCS), key), PyKCS11.CKR_OK, "init")
    signature = PyKCS11.ckbytelist()
    expect_rv(token.ll.C_Sign(session.session, data, signature), PyKCS11.CKR_OK, "length query")
    expect(len(signature) == 256, "length query gives %d" % len(signature))
    short = PyKCS11.ckbytelist([0] * 100)
    expect_rv(token.ll.C_Sign(session.session, data, short), PyKCS11.CKR_BUFFER_TOO_SMALL, "short buffer")
    # Neither call ended the operation.
    expect_rv(token.ll.C_Sign(session.session, data, signature), PyKCS11.CKR_OK, "sign")
    expect(pkcs1_unpad_signature(pow(int.from_bytes(bytes(signature), "big"), e, n), 256) == bytes(data),
           "the signature does not verify")
    expect_rv(token.ll.C_Sign(session.session, data, signature), PyKCS11.CKR_OPERATION_NOT_INITIALIZED,
              "sign after the operation ended")
    session.logout()
    session.closeSession()


@row()
def decrypt_lengths(token):
    session = token.open()
    session.login(PIN)
    key = token.key(session, PyKCS11.CKO_PRIVATE_KEY, "01")
    message = b"a session key \x00\x01\xfe"
    cryptogram = PyKCS11.ckbytelist(pkcs1_encrypt(*token.public_numbers(session, "01"), message))
    expect_rv(token.ll.C_DecryptInit(session.session, mechanism(PyKCS11.CKM_RSA_PKCS), key), PyKCS11.CKR_OK, "init")
    plain = PyKCS11.ckbytelist()
    expect_rv(token.ll.C_Decrypt(session.session, cryptogram, plain), PyKCS11.CKR_OK, "length query")
    expect(len(message) <= len(plain) <= 256, "length query gives %d" % len(plain))
    short = PyKCS11.ckbytelist([0] * 4)
    expect_rv(token.ll.C_Decrypt(session.session, cryptogram, short), PyKCS11.CKR_BUFFER_TOO_SMALL, "short buffer")
    expect_rv(token.ll.C_Decrypt(session.session, cryptogram, plain), PyKCS11.CKR_OK, "decrypt")
    expect(bytes(plain) == message, "decrypted %r" % bytes(plain))
    session.logout()
    session.closeSession()


@row()
def attribute_lengths(token):
    session = token.open()
    session.login(PIN)
    key = token.key(session, PyKCS11.CKO_PRIVATE_KEY, "01")
    template = LowLevel.ckattrlist(2)
    template[0].SetType(PyKCS11.CKA_MODULUS)
    template[1].SetType(PyKCS11.CKA_ID)
    expect_rv(token.ll.C_GetAttributeValue(session.session, key, template), PyKCS11.CKR_OK, "length query")
    expect((template[0].GetLen(), template[1].GetLen()) == (256, 2),
           "lengths %d, %d" % (template[0].GetLen(), template[1].GetLen()))
    expect_rv(token.ll.C_GetAttributeValue(session.session, key, template), PyKCS11.CKR_OK, "values")
    expect(bytes(template[1].GetBin()) == b"01", "id %r" % bytes(template[1].GetBin()))
    short = LowLevel.ckattrlist(1)
    short[0].SetType(PyKCS11.CKA_MODULUS)
    short[0].Reserve(16)
    expect_rv(token.ll.C_GetAttributeValue(session.session, key, short), PyKCS11.CKR_BUFFER_TOO_SMALL, "short buffer")
    secret = LowLevel.ckattrlist(1)
    secret[0].SetType(PyKCS11.CKA_PRIVATE_EXPONENT)
    expect_rv(token.ll.C_GetAttributeValue(session.session, key, secret), PyKCS11.CKR_ATTRIBUTE_SENSITIVE,
              "sensitive component")
    session.logout()
    session.closeSession()


@row()
def find_batching(token):
    session = token.open()
    session.login(PIN)
    everything = session.findObjects()
    expect(len(everything) >= 4, "%d objects" % len(everything))
    for batch in (1, 3, len(everything) + 5):
        expect_rv(token.ll.C_FindObjectsInit(session.session, LowLevel.ckattrlist(0)), PyKCS11.CKR_OK, "init")
        expect_rv(token.ll.C_FindObjectsInit(session.session, LowLevel.ckattrlist(0)), PyKCS11.CKR_OPERATION_ACTIVE,
                  "second init")
        seen, sizes = [], []
        while True:
            found = LowLevel.ckobjlist(batch)
            expect_rv(token.ll.C_FindObjects(session.session, found), PyKCS11.CKR_OK, "batch of %d" % batch)
            sizes.append(len(found))
            if not len(found):
                break
            seen += [x.value() for x in found]
        expect_rv(token.ll.C_FindObjectsFinal(session.session), PyKCS11.CKR_OK, "final")
        expect(sorted(seen) == sorted(x.value() for x in everything), "batches of %d: %s" % (batch, sizes))
        expect(all(size == batch for size in sizes[:-2]), "batches of %d: %s" % (batch, sizes))
    expect_rv(token.ll.C_FindObjects(session.session, LowLevel.ckobjlist(1)), PyKCS11.CKR_OPERATION_NOT_INITIALIZED,
              "after final")
    # Private keys are found only while the user is logged in.
    private = [(PyKCS11.CKA_CLASS, PyKCS11.CKO_PRIVATE_KEY)]
    expect(len(session.findObjects(private)) == 2, "private keys while logged in")
    session.logout()
    expect(len(session.findObjects(private)) == 0, "private keys after logout")
    expect(len(session.findObjects([(PyKCS11.CKA_CLASS, PyKCS11.CKO_PUBLIC_KEY)])) == 2, "public keys after logout")
    session.closeSession()


@row()
def context_specific_login(token):
    session = token.open()
    session.login(PIN)
    key = token.key(session, PyKCS11.CKO_PRIVATE_KEY, "02")
    data = PyKCS11.ckbytelist(bytes(35))
    expect_rv(token.ll.C_SignInit(session.session, mechanism(PyKCS11.CKM_RSA_PKCS), key), PyKCS11.CKR_OK, "init")
    # A wrong PIN leaves the operation waiting for the right one.
    for pin, rv in (("9999", PyKCS11.CKR_PIN_INCORRECT), (PIN, PyKCS11.CKR_OK)):
        expect_rv(token.ll.C_Login(session.session, PyKCS11.CKU_CONTEXT_SPECIFIC, PyKCS11.ckbytelist(pin)), rv,
                  "context-specific login with %s" % pin)
    signature = PyKCS11.ckbytelist([0] * 256)
    expect_rv(token.ll.C_Sign(session.session, data, signature), PyKCS11.CKR_OK, "sign after the login")
    session.logout()
    session.closeSession()


@row(own="signing with the always-authenticate key without a context-specific login asks the PIN prompt, "
         "which answers CKR_FUNCTION_CANCELED where it cannot be shown")
def prompt_without_display(token):
    session = token.open()
    session.login(PIN)
    key = token.key(session, PyKCS11.CKO_PRIVATE_KEY, "02")
    expect_rv(token.ll.C_SignInit(session.session, mechanism(PyKCS11.CKM_RSA_PKCS), key), PyKCS11.CKR_OK, "init")
    signature = PyKCS11.ckbytelist([0] * 256)
    expect_rv(token.ll.C_Sign(session.session, PyKCS11.ckbytelist(bytes(35)), signature),
              PyKCS11.CKR_FUNCTION_CANCELED, "sign without a PIN")
    # The cancelled prompt ended the operation.
    expect_rv(token.ll.C_Sign(session.session, PyKCS11.ckbytelist(bytes(35)), signature),
              PyKCS11.CKR_OPERATION_NOT_INITIALIZED, "sign again")
    session.logout()
    session.closeSession()


@row(own="signing and decryption in one part only; no verification")
def single_part_only(token):
    session = token.open()
    session.login(PIN)
    key = token.key(session, PyKCS11.CKO_PRIVATE_KEY, "01")
    pub = token.key(session, PyKCS11.CKO_PUBLIC_KEY, "01")
    sha = mechanism(PyKCS11.CKM_SHA256_RSA_PKCS)
    expect_rv(token.ll.C_SignInit(session.session, sha, key), PyKCS11.CKR_OK, "init")
    expect_rv(token.ll.C_SignUpdate(session.session, PyKCS11.ckbytelist(b"part")), PyKCS11.CKR_FUNCTION_NOT_SUPPORTED,
              "C_SignUpdate")
    expect_rv(token.ll.C_VerifyInit(session.session, sha, pub), PyKCS11.CKR_FUNCTION_NOT_SUPPORTED, "C_VerifyInit")
    expect_rv(token.ll.C_DecryptUpdate(session.session, PyKCS11.ckbytelist(bytes(256)), PyKCS11.ckbytelist()),
              PyKCS11.CKR_FUNCTION_NOT_SUPPORTED, "C_DecryptUpdate")
    session.logout()
    session.closeSession()


@row()
def pin_change(token):
    session = token.open()
    session.login(PIN)
    for old, new, rv in (("9999", "5678", PyKCS11.CKR_PIN_INCORRECT), (PIN, "5678", PyKCS11.CKR_OK),
                         ("5678", PIN, PyKCS11.CKR_OK)):
        expect_rv(token.ll.C_SetPIN(session.session, PyKCS11.ckbytelist(old), PyKCS11.ckbytelist(new)), rv,
                  "%s -> %s" % (old, new))
        if rv == PyKCS11.CKR_OK:
            session.logout()
            expect_rv(token.ll.C_Login(session.session, PyKCS11.CKU_USER, PyKCS11.ckbytelist(old)),
                      PyKCS11.CKR_PIN_INCORRECT, "old PIN %s" % old)
            session.login(new)
    session.logout()
    session.closeSession()


@row()
def random_bytes(token):
    session = token.open()
    first, second = PyKCS11.ckbytelist([0] * 32), PyKCS11.ckbytelist([0] * 32)
    expect_rv(token.ll.C_GenerateRandom(session.session, first), PyKCS11.CKR_OK, "first")
    expect_rv(token.ll.C_GenerateRandom(session.session, second), PyKCS11.CKR_OK, "second")
    expect(bytes(first) != bytes(second) and bytes(first) != bytes(32), "random bytes repeat")
    session.closeSession()


def main():
    module = sys.argv[1]
    reference = "--softhsm" in sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        if reference:
            setup_softhsm(folder)
        token = Token(module, reference)
        if reference:
            generate_reference_keys(token)
        # A failed row leaves no session or login behind.
        return ROWS.run(token, reference, (PyKCS11.PyKCS11Error,),
                        lambda t: t.lib.closeAllSessions(t.slot))


if __name__ == "__main__":
    sys.exit(main())
