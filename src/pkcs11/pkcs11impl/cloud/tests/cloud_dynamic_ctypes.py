"""The module's remote-token vendor exports bound by name with ctypes.

Usage: cloud_dynamic_ctypes.py MODULE DEVICE_ID CERTIFICATE_DER

Runs in a folder whose quenzelCloud.ini offers only the dynamic account; its
sign-session service does not answer. module/tests is on PYTHONPATH
(rowrunner, vendor_ctypes). Prints a line per row (see rowrunner);
the exit status is 1 when one failed.
"""

import ctypes
import sys

from rowrunner import Rows, expect
from vendor_ctypes import (CK_ULONG, CKF_RW_SESSION, CKF_SERIAL_SESSION, CKR_ARGUMENTS_BAD, CKR_CRYPTOKI_NOT_INITIALIZED,
                           CKR_OK, CKU_USER, bind, expect_rv)

ROWS = Rows()
row = ROWS.row

CKR_ATTRIBUTE_VALUE_INVALID = 0x13
CKR_TOKEN_NOT_PRESENT = 0xE0
CKA_CLASS = 0x0
CKO_PRIVATE_KEY = 3
CKM_RSA_PKCS = 0x1
DUMMY_PIN = b"592730"
# quenzelcloud::CPkcs11ColudManager::SetRemoteProxy(const unsigned char*, unsigned long, unsigned long,
# const unsigned char*, unsigned long, const unsigned char*, unsigned long)
DECORATED_SET_REMOTE_PROXY = "_ZN12quenzelcloud19CPkcs11ColudManager14SetRemoteProxyEPKhmmS2_mS2_m"


class SlotInfo(ctypes.Structure):
    _fields_ = [("slotDescription", ctypes.c_char * 64), ("manufacturerID", ctypes.c_char * 32),
                ("flags", CK_ULONG), ("versions", ctypes.c_ubyte * 4)]


class Attribute(ctypes.Structure):
    _fields_ = [("type", CK_ULONG), ("pValue", ctypes.c_void_p), ("ulValueLen", CK_ULONG)]


class Mechanism(ctypes.Structure):
    _fields_ = [("mechanism", CK_ULONG), ("pParameter", ctypes.c_void_p), ("ulParameterLen", CK_ULONG)]


class Module:
    def __init__(self, path, device, certificate):
        self.lib = ctypes.CDLL(path)
        self.device, self.certificate = device, certificate
        p = ctypes.POINTER
        signatures = {
            "KALVEX_PKCS_CLOUD_SetZveraParams": (CK_ULONG, [ctypes.c_char_p, CK_ULONG, ctypes.c_char_p, CK_ULONG]),
            "KALVEX_PKCS_CLOUD_SetRemoteProxy": (CK_ULONG, [ctypes.c_char_p, CK_ULONG, CK_ULONG, ctypes.c_char_p,
                                                            CK_ULONG, ctypes.c_char_p, CK_ULONG]),
            "KALVEX_PKCS_CLOUD_GetLastError": (CK_ULONG, []),
            "C_Initialize": (CK_ULONG, [ctypes.c_void_p]),
            "C_Finalize": (CK_ULONG, [ctypes.c_void_p]),
            "C_GetSlotList": (CK_ULONG, [ctypes.c_ubyte, p(CK_ULONG), p(CK_ULONG)]),
            "C_GetSlotInfo": (CK_ULONG, [CK_ULONG, p(SlotInfo)]),
            "C_OpenSession": (CK_ULONG, [CK_ULONG, CK_ULONG, ctypes.c_void_p, ctypes.c_void_p, p(CK_ULONG)]),
            "C_CloseAllSessions": (CK_ULONG, [CK_ULONG]),
            "C_Login": (CK_ULONG, [CK_ULONG, CK_ULONG, ctypes.c_char_p, CK_ULONG]),
            "C_FindObjectsInit": (CK_ULONG, [CK_ULONG, p(Attribute), CK_ULONG]),
            "C_FindObjects": (CK_ULONG, [CK_ULONG, p(CK_ULONG), CK_ULONG, p(CK_ULONG)]),
            "C_FindObjectsFinal": (CK_ULONG, [CK_ULONG]),
            "C_SignInit": (CK_ULONG, [CK_ULONG, p(Mechanism), CK_ULONG]),
            "C_Sign": (CK_ULONG, [CK_ULONG, ctypes.c_char_p, CK_ULONG, ctypes.c_char_p, p(CK_ULONG)]),
        }
        bind(self, signatures, "KALVEX_PKCS_CLOUD_")

    def set_account(self, device, certificate):
        return self.SetZveraParams(device, len(device) if device else 0, certificate,
                                   len(certificate) if certificate else 0)

    def slots(self):
        count = CK_ULONG()
        expect_rv(self.C_GetSlotList(0, None, ctypes.byref(count)), CKR_OK, "C_GetSlotList count")
        ids = (CK_ULONG * max(count.value, 1))()
        expect_rv(self.C_GetSlotList(0, ids, ctypes.byref(count)), CKR_OK, "C_GetSlotList")
        return list(ids[:count.value])


@row()
def before_initialize(module):
    expect_rv(module.set_account(module.device, module.certificate), CKR_CRYPTOKI_NOT_INITIALIZED, "SetZveraParams")
    expect_rv(module.SetRemoteProxy(b"proxy", 5, 3128, None, 0, None, 0), CKR_CRYPTOKI_NOT_INITIALIZED,
              "SetRemoteProxy")
    expect_rv(module.C_Initialize(None), CKR_OK, "C_Initialize")


@row()
def member_setter_exported_by_its_decorated_name(module):
    expect(hasattr(module.lib, DECORATED_SET_REMOTE_PROXY), "no symbol %s" % DECORATED_SET_REMOTE_PROXY)


@row()
def dynamic_account_is_the_one_remote_slot(module):
    cards = module.slots()
    expect_rv(module.set_account(module.device, module.certificate), CKR_OK, "SetZveraParams")
    listed = module.slots()
    expect(listed[:len(cards)] == cards and len(listed) == len(cards) + 1, "slots %s after %s" % (listed, cards))
    info = SlotInfo()
    expect_rv(module.C_GetSlotInfo(listed[-1], ctypes.byref(info)), CKR_OK, "C_GetSlotInfo")
    expect(info.slotDescription.rstrip() == b"zVera", "description %r" % info.slotDescription)
    expect_rv(module.set_account(None, None), CKR_OK, "SetZveraParams without an account")
    expect(module.slots() == cards, "slots %s" % module.slots())
    expect_rv(module.set_account(module.device, module.certificate[:-8]), CKR_ARGUMENTS_BAD, "SetZveraParams with a cut certificate")
    expect(module.slots() == cards, "slots after a refused certificate %s" % module.slots())


@row()
def proxy_needs_host_and_port(module):
    expect_rv(module.SetRemoteProxy(b"proxy", 5, 0, b"jan", 3, b"x", 1), CKR_ATTRIBUTE_VALUE_INVALID, "port 0")
    expect_rv(module.SetRemoteProxy(None, 0, 3128, None, 0, None, 0), CKR_ATTRIBUTE_VALUE_INVALID, "no host")
    expect_rv(module.SetRemoteProxy(b"proxy", 5, 3128, b"jan", 3, b"tajne", 5), CKR_OK, "full proxy")


# A login without sign rights has no server session: the signature fails as a
# token that is gone, the service's result readable as the last error.
@row()
def failed_remote_signature_sets_the_last_error(module):
    expect(module.GetLastError() == 0, "last error %d at start" % module.GetLastError())
    expect_rv(module.set_account(module.device, module.certificate), CKR_OK, "SetZveraParams")
    slot = module.slots()[-1]
    session = CK_ULONG()
    expect_rv(module.C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, None, None, ctypes.byref(session)),
              CKR_OK, "C_OpenSession")
    expect_rv(module.C_Login(session, CKU_USER, DUMMY_PIN, len(DUMMY_PIN)), CKR_OK, "C_Login")
    key_class = CK_ULONG(CKO_PRIVATE_KEY)
    search = Attribute(CKA_CLASS, ctypes.cast(ctypes.byref(key_class), ctypes.c_void_p), ctypes.sizeof(key_class))
    expect_rv(module.C_FindObjectsInit(session, ctypes.byref(search), 1), CKR_OK, "C_FindObjectsInit")
    key, found = CK_ULONG(), CK_ULONG()
    expect_rv(module.C_FindObjects(session, ctypes.byref(key), 1, ctypes.byref(found)), CKR_OK, "C_FindObjects")
    module.C_FindObjectsFinal(session)
    expect(found.value == 1, "%d private keys" % found.value)
    mechanism = Mechanism(CKM_RSA_PKCS, None, 0)
    expect_rv(module.C_SignInit(session, ctypes.byref(mechanism), key), CKR_OK, "C_SignInit")
    length = CK_ULONG(0)
    expect_rv(module.C_Sign(session, b"\x01\x02", 2, None, ctypes.byref(length)), CKR_TOKEN_NOT_PRESENT, "C_Sign")
    expect(module.GetLastError() == 5, "last error %d" % module.GetLastError())
    module.C_CloseAllSessions(slot)


def main():
    with open(sys.argv[3], "rb") as der:
        module = Module(sys.argv[1], sys.argv[2].encode(), der.read())
    status = ROWS.run(module, errors=(OSError,))
    module.C_Finalize(None)
    return status


if __name__ == "__main__":
    sys.exit(main())
