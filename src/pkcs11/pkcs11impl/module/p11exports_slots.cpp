// Exports of slots, tokens and mechanisms.

#include "app/pkcs11_format.h"
#include "src/pkcs11/pkcs11impl/module/exportcall.h"

extern "C" CK_RV C_GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR pSlotList, CK_ULONG_PTR pulCount) {
    ExportCall call("C_GetSlotList");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Token present: %d, pSlotList: %s, pulCount: %s", tokenPresent,
                      PointerText(pSlotList).c_str(), CountText(pulCount).c_str());
        const CK_RV rv = CPkcs11App::Instance().GetSlotList(tokenPresent, pSlotList, pulCount);
        if (!call.On()) return rv;
        if (rv != CKR_OK) {
            call.Line(Pkcs11Log::Error, rv, "Slot count: %s", CountText(pulCount).c_str());
        } else {
            LogText slots(pSlotList ? Pkcs11Log::FormatUlongArray(pSlotList, pulCount, false, true, false) : nullptr);
            call.Line(Pkcs11Log::Complete, rv, "Slot count: %s, slots: (%s)", CountText(pulCount).c_str(),
                      pSlotList ? slots.c_str() : "<null>");
        }
        return rv;
    });
}

extern "C" CK_RV C_GetSlotInfo(CK_SLOT_ID slotID, CK_SLOT_INFO_PTR pInfo) {
    ExportCall call("C_GetSlotInfo");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "SlotId: %ld, info %p", static_cast<long>(slotID),
                  static_cast<void *>(pInfo));
        const CK_RV rv = CPkcs11App::Instance().GetSlotInfo(slotID, pInfo);
        if (!call.On()) return rv;
        if (rv != CKR_OK || !pInfo)
            call.Done(rv);
        else
            call.Line(Pkcs11Log::Complete, rv, "\n  Slot info:\n  ( %s\n  )",
                      InfoDump<CK_SLOT_INFO>(FormatSlotInfo, pInfo, 2048).c_str());
        return rv;
    });
}

extern "C" CK_RV C_GetTokenInfo(CK_SLOT_ID slotID, CK_TOKEN_INFO_PTR pInfo) {
    ExportCall call("C_GetTokenInfo");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "SlotId: %ld, info: %p", static_cast<long>(slotID),
                  static_cast<void *>(pInfo));
        const CK_RV rv = CPkcs11App::Instance().GetTokenInfo(slotID, pInfo);
        if (!call.On()) return rv;
        if ((rv != CKR_OK && rv != CKR_TOKEN_NOT_RECOGNIZED) || !pInfo)
            call.Done(rv);
        else
            call.Done(rv, "\n  Token info:\n  ( %s\n  )", InfoDump<CK_TOKEN_INFO>(FormatTokenInfo, pInfo, 2048).c_str());
        return rv;
    });
}

extern "C" CK_RV C_GetMechanismList(CK_SLOT_ID slotID, CK_MECHANISM_TYPE_PTR pMechanismList, CK_ULONG_PTR pulCount) {
    ExportCall call("C_GetMechanismList");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "SlotId: %ld, pMechanismList: %p, pulCount: %s",
                      static_cast<long>(slotID), static_cast<void *>(pMechanismList),
                      CountText(pulCount, pMechanismList ? "max " : "").c_str());
        const CK_RV rv = CPkcs11App::Instance().GetMechanismList(slotID, pMechanismList, pulCount);
        if (!call.On()) return rv;
        if (rv != CKR_OK || !pulCount) {
            call.Done(rv, "%s",
                      pulCount ? LogPrintf("*pulCount = %lu", static_cast<unsigned long>(*pulCount)).c_str()
                               : "pulCount = <null>");
        } else {
            LogText names(pMechanismList ? Pkcs11Log::FormatMechanismNames(pMechanismList, *pulCount) : nullptr);
            call.Line(Pkcs11Log::Complete, rv, "OK, %ld mechanims: (%s)", static_cast<long>(*pulCount),
                      pMechanismList ? (names.c_str()[0] || *pulCount == 0 ? names.c_str() : "<alloc error>") : "");
        }
        return rv;
    });
}

extern "C" CK_RV C_GetMechanismInfo(CK_SLOT_ID slotID, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO_PTR pInfo) {
    ExportCall call("C_GetMechanismInfo");
    return call.Run([&]() -> CK_RV {
        if (call.On()) {
            char name[64];
            call.Line(Pkcs11Log::Starting, CKR_OK, "SlotId: %ld, type: %s, info: %p", static_cast<long>(slotID),
                      MechanismName(type, name, sizeof name), static_cast<void *>(pInfo));
        }
        const CK_RV rv = CPkcs11App::Instance().GetMechanismInfo(slotID, type, pInfo);
        if (!call.On()) return rv;
        if (rv != CKR_OK) {
            call.Line(Pkcs11Log::Error, rv);
        } else {
            const std::string dump = RenderedDump(512, [&](const char *separator, char *buffer, std::size_t n) {
                return FormatMechanismInfo(type, pInfo, true, separator, buffer, n);
            });
            call.Line(Pkcs11Log::Complete, rv, "\n  Mechanism info:\n  ( %s\n  )", dump.c_str());
        }
        return rv;
    });
}

extern "C" CK_RV C_InitToken(CK_SLOT_ID slotID, CK_UTF8CHAR_PTR pPin, CK_ULONG ulPinLen, CK_UTF8CHAR_PTR pLabel) {
    ExportCall call("C_InitToken");
    return call.Run([&]() -> CK_RV {
        if (call.On()) {
            const std::string label =
                pLabel ? "'" + std::string(reinterpret_cast<const char *>(pLabel), 32) + "'" : std::string("<null>");
            call.Line(Pkcs11Log::Starting, CKR_OK, "slotId: %ld, pin: %p, pinLen: %ld, label: %s",
                      static_cast<long>(slotID), static_cast<void *>(pPin), static_cast<long>(ulPinLen),
                      label.c_str());
        }
        const CK_RV rv = CPkcs11App::Instance().InitToken(slotID, pPin, ulPinLen, pLabel);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_WaitForSlotEvent(CK_FLAGS flags, CK_SLOT_ID_PTR pSlot, CK_VOID_PTR pReserved) {
    ExportCall call("C_WaitForSlotEvent");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Flags: %08lx, pSlot: %p, pReserved: %p",
                  static_cast<unsigned long>(flags), static_cast<void *>(pSlot), pReserved);
        const CK_RV rv = CPkcs11App::NotSupported();
        call.Done(rv, "slot: %s", CountText(pSlot).c_str());
        return rv;
    });
}
