"""The module's vendor exports on a card token, bound by name with ctypes.

Usage: card_vendor_ctypes.py MODULE MODULE_TESTS_DIR

The first slot holds an IAS-ECC card of the card line's own profile: an
activated card with the user PIN "1234" and its PUK. Prints a line per row
(see rowrunner); the exit status is 1 when one failed.
"""

import ctypes
import sys

sys.path.insert(0, sys.argv[2])

from rowrunner import Rows, expect  # noqa: E402
from vendor_ctypes import CK_ULONG, CKR_OK, Module, expect_rv  # noqa: E402

ROWS = Rows()
row = ROWS.row

CK_UNAVAILABLE_INFORMATION = ctypes.c_ulong(-1).value
CKR_ATTRIBUTE_SENSITIVE = 0x11
CKR_DATA_LEN_RANGE = 0x21
CKR_FUNCTION_NOT_SUPPORTED = 0x54
CKR_ATTRIBUTE_READ_ONLY = 0x10
CKR_ATTRIBUTE_TYPE_INVALID = 0x12
CKR_ATTRIBUTE_VALUE_INVALID = 0x13
CKR_BUFFER_TOO_SMALL = 0x150
CKA_KALVEX_NOT_ACTIVATED = 0xABEC1001
CKA_KALVEX_SYSAUTH_KEY = 0xABEC1002
CKA_KALVEX_SYSAUTH_KEY_DERIVATION_DATA = 0xABEC1003
CKA_KALVEX_AGENT_AUTHENTICATED = 0xABEC1005
CKA_KALVEX_QUENZEL_TOKEN = 0xABEC1006
CKA_KALVEX_SECURE_MESSAGING_ENABLED = 0xABEC1009


class CardModule(Module):
    def __init__(self, path):
        super().__init__(path)
        extra = {
            "KALVEX_PKCS11_GetQualifiedPartCharacteristics": (CK_ULONG, [CK_ULONG, ctypes.POINTER(CK_ULONG),
                                                                         ctypes.c_void_p]),
            "KALVEX_PKCS11_TerminateTokenUsage": (CK_ULONG, [CK_ULONG, ctypes.c_char_p, CK_ULONG]),
        }
        for name, (result, arguments) in extra.items():
            function = getattr(self.lib, name)
            function.restype, function.argtypes = result, arguments
            setattr(self, name.replace("KALVEX_PKCS11_", ""), function)

    def flag(self, session, kind):
        value = ctypes.create_string_buffer(1)
        length = CK_ULONG(1)
        rv = self.GetTokenData(session, kind, value, ctypes.byref(length))
        return rv, value.raw[0] if rv == CKR_OK else None


@row()
def initialize(module):
    expect_rv(module.C_Initialize(None), CKR_OK, "C_Initialize")
    count = CK_ULONG()
    expect_rv(module.C_GetSlotList(1, None, ctypes.byref(count)), CKR_OK, "C_GetSlotList")
    expect(count.value >= 1, "%d slots with a token" % count.value)


@row()
def boolean_items(module):
    session = module.session()
    # A boolean without buffer: success, its length unavailable.
    length = CK_ULONG(7)
    expect_rv(module.GetTokenData(session, CKA_KALVEX_NOT_ACTIVATED, None, ctypes.byref(length)), CKR_OK,
              "length query")
    expect(length.value == CK_UNAVAILABLE_INFORMATION, "length 0x%x" % length.value)
    length.value = 0
    value = ctypes.create_string_buffer(1)
    expect_rv(module.GetTokenData(session, CKA_KALVEX_NOT_ACTIVATED, value, ctypes.byref(length)),
              CKR_BUFFER_TOO_SMALL, "empty buffer")
    expect(length.value == 1, "needed length %d" % length.value)
    for kind, wanted in ((CKA_KALVEX_NOT_ACTIVATED, 0), (CKA_KALVEX_QUENZEL_TOKEN, 1),
                         (CKA_KALVEX_AGENT_AUTHENTICATED, 0), (CKA_KALVEX_SECURE_MESSAGING_ENABLED, 0)):
        expect(module.flag(session, kind) == (CKR_OK, wanted), "item 0x%x: %s" % (kind, module.flag(session, kind)))
    module.C_CloseAllSessions(0)


@row()
def agent_items(module):
    session = module.session()
    key = ctypes.create_string_buffer(48)
    length = CK_ULONG(48)
    expect_rv(module.GetTokenData(session, CKA_KALVEX_SYSAUTH_KEY, key, ctypes.byref(length)),
              CKR_ATTRIBUTE_SENSITIVE, "key material without agent session")
    length.value = 48
    expect_rv(module.GetTokenData(session, CKA_KALVEX_SYSAUTH_KEY_DERIVATION_DATA, key, ctypes.byref(length)),
              CKR_ATTRIBUTE_TYPE_INVALID, "derivation data")
    expect_rv(module.SetTokenData(session, CKA_KALVEX_SYSAUTH_KEY, b"\x11" * 32, 32), CKR_DATA_LEN_RANGE,
              "32 bytes of agent key")
    expect_rv(module.SetTokenData(session, CKA_KALVEX_NOT_ACTIVATED, b"\x00\x00", 2), CKR_ATTRIBUTE_VALUE_INVALID,
              "two bytes")
    expect_rv(module.SetTokenData(session, CKA_KALVEX_NOT_ACTIVATED, b"\x00", 1), CKR_ATTRIBUTE_READ_ONLY,
              "activated card")
    expect_rv(module.SetTokenData(session, CKA_KALVEX_QUENZEL_TOKEN, b"\x01", 1), CKR_ATTRIBUTE_READ_ONLY,
              "read-only item")
    module.C_CloseAllSessions(0)


@row()
def pins_of_the_card(module):
    session = module.session()
    pins = module.pins(session)
    expect(len(pins) >= 1, "PIN list %s" % pins)
    expect(module.status(session, pins[0]) == (CKR_OK, 3), "user PIN %s" % (module.status(session, pins[0]),))
    module.C_CloseAllSessions(0)


@row()
def qualified_part_and_termination(module):
    flags = CK_ULONG(0xFFFF)
    expect_rv(module.GetQualifiedPartCharacteristics(0, ctypes.byref(flags), None), CKR_OK, "characteristics")
    expect(flags.value == 0, "no qualified part on IAS-ECC: 0x%x" % flags.value)
    reserved = ctypes.c_ulong(0)
    expect_rv(module.GetQualifiedPartCharacteristics(0, ctypes.byref(flags), ctypes.byref(reserved)), CKR_OK,
              "characteristics, always")
    expect(flags.value == 0, "always: 0x%x" % flags.value)
    expect_rv(module.TerminateTokenUsage(0, None, 0), CKR_FUNCTION_NOT_SUPPORTED, "termination on IAS-ECC")


def main():
    module = CardModule(sys.argv[1])
    status = ROWS.run(module, errors=(OSError, UnicodeDecodeError))
    module.C_Finalize(None)
    return status


if __name__ == "__main__":
    sys.exit(main())
