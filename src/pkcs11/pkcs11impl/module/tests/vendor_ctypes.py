"""The module's vendor exports bound by name with ctypes, as the card line's
programs bind them.

Usage: vendor_ctypes.py MODULE

MODULE holds a token with a user PIN "1234" and an SO PIN (three tries each).
Prints a line per row (see rowrunner); the exit status is 1 when one failed.
"""

import ctypes
import sys

from rowrunner import Rows, expect

ROWS = Rows()
row = ROWS.row

CK_ULONG = ctypes.c_ulong
CKR_OK = 0
CKR_ARGUMENTS_BAD = 0x7
CKR_PIN_INCORRECT = 0xA0
CKR_PIN_LOCKED = 0xA4
CKR_SESSION_HANDLE_INVALID = 0xB3
CKR_SESSION_READ_ONLY = 0xB5
CKR_BUFFER_TOO_SMALL = 0x150
CKR_CRYPTOKI_NOT_INITIALIZED = 0x190
CKF_RW_SESSION, CKF_SERIAL_SESSION = 0x2, 0x4
CKU_SO, CKU_USER = 0, 1
CKA_LABEL = 0x3
CKS_KALVEX_PIN_BLOCKED = 0xFFFFFFFD
CKF_KALVEX_PIN_CAN_BE_UNBLOCKED, CKF_KALVEX_PIN_IS_USER_PIN = 0x1, 0x10
CKF_KALVEX_PIN_IS_SO_PIN, CKF_KALVEX_PIN_USED_FOR_LOG_IN = 0x20, 0x80
CK_KALVEX_PIN_ID_NOT_PROTECTED = 0xFFFFFFFF


class PinInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("structSize", ctypes.c_uint32), ("pinId", ctypes.c_uint32), ("pinType", ctypes.c_uint32),
                ("label", ctypes.c_char * 64), ("minLen", ctypes.c_ubyte), ("maxLen", ctypes.c_ubyte),
                ("protectedBy", ctypes.c_uint32), ("flags", ctypes.c_uint32)]


class Module:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        signatures = {
            "KALVEX_PKCS11_GetVersionString": (ctypes.c_char_p, []),
            "KALVEX_PKCS11_GetPinList": (CK_ULONG, [CK_ULONG, ctypes.POINTER(CK_ULONG), ctypes.POINTER(CK_ULONG)]),
            "KALVEX_PKCS11_GetPinInfo": (CK_ULONG, [CK_ULONG, CK_ULONG, ctypes.POINTER(PinInfo)]),
            "KALVEX_PKCS11_GetPinStatus": (CK_ULONG, [CK_ULONG, CK_ULONG, ctypes.POINTER(CK_ULONG)]),
            "KALVEX_PKCS11_GetTokenData": (CK_ULONG, [CK_ULONG, CK_ULONG, ctypes.c_char_p, ctypes.POINTER(CK_ULONG)]),
            "KALVEX_PKCS11_SetTokenData": (CK_ULONG, [CK_ULONG, CK_ULONG, ctypes.c_char_p, CK_ULONG]),
            "InitializeCard": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_char_p]),
            "GetLastErrorString": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(CK_ULONG)]),
            "C_Initialize": (CK_ULONG, [ctypes.c_void_p]),
            "C_Finalize": (CK_ULONG, [ctypes.c_void_p]),
            "C_GetSlotList": (CK_ULONG, [ctypes.c_ubyte, ctypes.POINTER(CK_ULONG), ctypes.POINTER(CK_ULONG)]),
            "C_OpenSession": (CK_ULONG, [CK_ULONG, CK_ULONG, ctypes.c_void_p, ctypes.c_void_p,
                                         ctypes.POINTER(CK_ULONG)]),
            "C_CloseAllSessions": (CK_ULONG, [CK_ULONG]),
            "C_Login": (CK_ULONG, [CK_ULONG, CK_ULONG, ctypes.c_char_p, CK_ULONG]),
            "C_Logout": (CK_ULONG, [CK_ULONG]),
        }
        bind(self, signatures, "KALVEX_PKCS11_")

    def session(self, rw=True):
        handle = CK_ULONG()
        flags = CKF_SERIAL_SESSION | (CKF_RW_SESSION if rw else 0)
        expect_rv(self.C_OpenSession(0, flags, None, None, ctypes.byref(handle)), CKR_OK, "C_OpenSession")
        return handle.value

    def pins(self, session):
        count = CK_ULONG(4)
        pins = (CK_ULONG * 4)()
        expect_rv(self.GetPinList(session, pins, ctypes.byref(count)), CKR_OK, "GetPinList")
        return list(pins[:count.value])

    def status(self, session, pin):
        status = CK_ULONG()
        rv = self.GetPinStatus(session, pin, ctypes.byref(status))
        return rv, status.value

    def last_error(self):
        size = CK_ULONG(0)
        expect(self.GetLastErrorString(None, ctypes.byref(size)) == 1, "GetLastErrorString(NULL)")
        text = ctypes.create_string_buffer(size.value)
        expect(self.GetLastErrorString(text, ctypes.byref(size)) == 1, "GetLastErrorString")
        expect(len(text.value) + 1 == size.value, "length %d for %r" % (size.value, text.value))
        return text.value.decode("utf-8")


def bind(module, signatures, prefix):
    """Binds the exports of module.lib named in `signatures` (name: (result
    type, argument types)) as attributes of `module`, without `prefix`."""
    for name, (result, arguments) in signatures.items():
        function = getattr(module.lib, name)
        function.restype, function.argtypes = result, arguments
        setattr(module, name.replace(prefix, ""), function)


def expect_rv(rv, wanted, what):
    expect(rv == wanted, "%s: 0x%x, expected 0x%x" % (what, rv, wanted))


@row()
def before_initialize(module):
    version = module.GetVersionString().decode("utf-8")
    expect(version.startswith("KALVEX PKCS#11/cloud (x64), ") and version.endswith("\nwersja 4.99.5.32 (2026051501)"),
           "version %r" % version)
    count = CK_ULONG()
    expect_rv(module.GetPinList(1, None, ctypes.byref(count)), CKR_CRYPTOKI_NOT_INITIALIZED, "GetPinList")
    expect_rv(module.GetTokenData(1, CKA_LABEL, None, None), CKR_ARGUMENTS_BAD, "GetTokenData without a length")
    expect(module.GetLastErrorString(None, None) == 0, "GetLastErrorString without a length")


@row()
def initialize_card_keeps_the_module_state(module):
    # A reader name beyond the text's bound is cut in the reason.
    for reader in ("Reader B", "R" * 300):
        expect(module.InitializeCard(reader.encode(), b"profile") == 0, "InitializeCard(%s...)" % reader[:10])
        expect(module.last_error() == "Reader named '%s' not found" % reader[:100], "reason %r" % module.last_error())
    count = CK_ULONG()
    expect_rv(module.C_GetSlotList(0, None, ctypes.byref(count)), CKR_CRYPTOKI_NOT_INITIALIZED,
              "still not initialised")
    expect_rv(module.C_Initialize(None), CKR_OK, "C_Initialize")
    expect(module.InitializeCard(b"Reader B", None) == 0, "InitializeCard on the initialised module")
    expect_rv(module.C_GetSlotList(0, None, ctypes.byref(count)), CKR_OK, "still initialised")


@row()
def pin_list_and_info(module):
    session = module.session()
    pins = module.pins(session)
    expect(len(pins) == 2 and pins[0] != pins[1], "PIN list %s" % pins)
    wanted = [(CKU_USER, b"User PIN", CKF_KALVEX_PIN_IS_USER_PIN | CKF_KALVEX_PIN_CAN_BE_UNBLOCKED, pins[1]),
              (CKU_SO, b"SO PIN", CKF_KALVEX_PIN_IS_SO_PIN, CK_KALVEX_PIN_ID_NOT_PROTECTED)]
    for pin, (kind, label, flags, protected) in zip(pins, wanted):
        info = PinInfo()
        expect_rv(module.GetPinInfo(session, pin, ctypes.byref(info)), CKR_OK, "GetPinInfo")
        expect(ctypes.sizeof(info) == 86 and info.structSize == 86, "size %d" % info.structSize)
        expect(info.pinType == kind, "type %d" % info.pinType)
        expect(info.label == label.ljust(64), "label %r" % info.label)
        expect((info.minLen, info.maxLen) == (4, 8), "lengths %d, %d" % (info.minLen, info.maxLen))
        expect(info.flags == flags | CKF_KALVEX_PIN_USED_FOR_LOG_IN, "flags 0x%x" % info.flags)
        # The user PIN is protected by the SO PIN's id.
        if protected != CK_KALVEX_PIN_ID_NOT_PROTECTED:
            other = PinInfo()
            module.GetPinInfo(session, protected, ctypes.byref(other))
            protected = other.pinId
        expect(info.protectedBy == protected, "protected by 0x%x" % info.protectedBy)
    expect_rv(module.GetPinInfo(session, pins[0], None), CKR_ARGUMENTS_BAD, "GetPinInfo without a record")
    expect_rv(module.GetPinInfo(session + 100, pins[0], ctypes.byref(PinInfo())), CKR_SESSION_HANDLE_INVALID,
              "GetPinInfo on no session")
    module.C_CloseAllSessions(0)


@row()
def token_data(module):
    reader, writer = module.session(rw=False), module.session()
    expect_rv(module.SetTokenData(reader, CKA_LABEL, b"nowa", 4), CKR_SESSION_READ_ONLY, "read-only session")
    label = "karta Łódź".encode()
    expect_rv(module.SetTokenData(writer, CKA_LABEL, label, len(label)), CKR_OK, "SetTokenData")
    length = CK_ULONG(0)
    expect_rv(module.GetTokenData(reader, CKA_LABEL, None, ctypes.byref(length)), CKR_OK, "length query")
    expect(length.value == len(label), "length %d" % length.value)
    short = ctypes.create_string_buffer(4)
    length.value = 4
    expect_rv(module.GetTokenData(reader, CKA_LABEL, short, ctypes.byref(length)), CKR_BUFFER_TOO_SMALL, "short")
    data = ctypes.create_string_buffer(32)
    length.value = 32
    expect_rv(module.GetTokenData(reader, CKA_LABEL, data, ctypes.byref(length)), CKR_OK, "GetTokenData")
    expect(data.raw[:length.value] == label, "data %r" % data.raw[:length.value])
    module.C_CloseAllSessions(0)


@row()
def pin_status_follows_the_tries(module):
    session = module.session()
    user, so = module.pins(session)
    expect(module.status(session, user) == (CKR_OK, 3), "fresh %s" % (module.status(session, user),))
    expect_rv(module.C_Login(session, CKU_USER, b"9999", 4), CKR_PIN_INCORRECT, "wrong PIN")
    expect(module.status(session, user) == (CKR_OK, 2), "after a wrong PIN %s" % (module.status(session, user),))
    expect_rv(module.C_Login(session, CKU_USER, b"1234", 4), CKR_OK, "right PIN")
    expect(module.status(session, user) == (CKR_OK, 3), "after the right PIN %s" % (module.status(session, user),))
    module.C_Logout(session)
    for rv in (CKR_PIN_INCORRECT, CKR_PIN_INCORRECT, CKR_PIN_LOCKED):
        expect_rv(module.C_Login(session, CKU_USER, b"0000", 4), rv, "wrong PIN")
    expect(module.status(session, user) == (CKR_OK, CKS_KALVEX_PIN_BLOCKED),
           "locked %s" % (module.status(session, user),))
    expect(module.status(session, so) == (CKR_OK, 3), "SO PIN %s" % (module.status(session, so),))
    expect_rv(module.GetPinStatus(session, user, None), CKR_ARGUMENTS_BAD, "GetPinStatus without a status")
    module.C_CloseAllSessions(0)


def main():
    module = Module(sys.argv[1])
    status = ROWS.run(module, errors=(OSError, UnicodeDecodeError))
    module.C_Finalize(None)
    return status


if __name__ == "__main__":
    sys.exit(main())
