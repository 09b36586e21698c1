// Exports of sessions, login and PINs.

#include "app/pkcs11_format.h"
#include "app/pkcs11_names.h"
#include "src/pkcs11/pkcs11impl/module/exportcall.h"

namespace {

constexpr const char *kUnknownException = "Caugth unknown exception";

}  // namespace

extern "C" CK_RV C_InitPIN(CK_SESSION_HANDLE hSession, CK_UTF8CHAR_PTR pPin, CK_ULONG ulPinLen) {
    ExportCall call("C_InitPIN");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, pin: %p, pinLen: %lu", hSession,
                  static_cast<void *>(pPin), ulPinLen);
        const CK_RV rv = CPkcs11App::Instance().InitPIN(hSession, pPin, ulPinLen);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_SetPIN(CK_SESSION_HANDLE hSession, CK_UTF8CHAR_PTR pOldPin, CK_ULONG ulOldLen,
                          CK_UTF8CHAR_PTR pNewPin, CK_ULONG ulNewLen) {
    ExportCall call("C_SetPIN");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, oldpin: %p, oldLen: %lu, newpin: %p, newLen: %lu",
                  hSession, static_cast<void *>(pOldPin), ulOldLen, static_cast<void *>(pNewPin), ulNewLen);
        const CK_RV rv = CPkcs11App::Instance().SetPIN(hSession, pOldPin, ulOldLen, pNewPin, ulNewLen);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_OpenSession(CK_SLOT_ID slotID, CK_FLAGS flags, CK_VOID_PTR pApplication, CK_NOTIFY Notify,
                               CK_SESSION_HANDLE_PTR phSession) {
    ExportCall call("C_OpenSession");
    return call.Run([&]() -> CK_RV {
        if (call.On()) {
            char names[256] = "";
            FormatFlags(flags, kSessionFlagNames, names, sizeof names);
            call.Line(Pkcs11Log::Starting, CKR_OK, "slotID: %ld, flags: %s, app: %p, notify: %p, phSession: %p",
                      static_cast<long>(slotID), names, pApplication, reinterpret_cast<void *>(Notify),
                      static_cast<void *>(phSession));
        }
        const CK_RV rv = CPkcs11App::Instance().OpenSession(slotID, flags, pApplication, Notify, phSession);
        if (rv != CKR_OK)
            call.Line(Pkcs11Log::Error, rv);
        else if (phSession)
            call.Line(Pkcs11Log::Complete, rv, "New session handle: %08lX", *phSession);
        else
            call.Line(Pkcs11Log::Warning, rv, "phSession = <null> !!!");
        return rv;
    });
}

extern "C" CK_RV C_CloseSession(CK_SESSION_HANDLE hSession) {
    ExportCall call("C_CloseSession");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX", hSession);
        const CK_RV rv = CPkcs11App::Instance().CloseSession(hSession);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV C_CloseAllSessions(CK_SLOT_ID slotID) {
    ExportCall call("C_CloseAllSessions");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "slotId: %ld", static_cast<long>(slotID));
        const CK_RV rv = CPkcs11App::Instance().CloseAllSessions(slotID);
        call.Line(Pkcs11Log::Complete, rv);
        return rv;
    });
}

extern "C" CK_RV C_GetSessionInfo(CK_SESSION_HANDLE hSession, CK_SESSION_INFO_PTR pInfo) {
    ExportCall call("C_GetSessionInfo");
    return call.Run(
        [&]() -> CK_RV {
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX", hSession);
            const CK_RV rv = CPkcs11App::Instance().GetSessionInfo(hSession, pInfo);
            if (!call.On()) return rv;
            if (rv != CKR_OK || !pInfo)
                call.Line(Pkcs11Log::Error, rv);
            else
                call.Line(Pkcs11Log::Complete, rv, "Session %08lX:\n  Session info:\n  ( %s\n  )", hSession,
                          InfoDump<CK_SESSION_INFO>(FormatSessionInfo, pInfo, 1023).c_str());
            return rv;
        },
        kUnknownException);
}

extern "C" CK_RV C_GetOperationState(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pOperationState,
                                     CK_ULONG_PTR pulOperationStateLen) {
    ExportCall call("C_GetOperationState");
    return call.Run(
        [&]() -> CK_RV {
            if (call.On()) {
                const std::string third =
                    pulOperationStateLen
                        ? LogPrintf("%s: %ld", pOperationState ? "maxlen " : "len", static_cast<long>(*pulOperationStateLen))
                        : std::string("pulOperationStateLen: <null>");
                call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, state: %p, %s", hSession,
                          static_cast<void *>(pOperationState), third.c_str());
            }
            const CK_RV rv = CPkcs11App::NotSupported();
            call.Done(rv);
            return rv;
        },
        kUnknownException);
}

extern "C" CK_RV C_SetOperationState(CK_SESSION_HANDLE hSession, CK_BYTE_PTR pOperationState,
                                     CK_ULONG ulOperationStateLen, CK_OBJECT_HANDLE hEncryptionKey,
                                     CK_OBJECT_HANDLE hAuthenticationKey) {
    ExportCall call("C_SetOperationState");
    return call.Run(
        [&]() -> CK_RV {
            if (call.On())
                call.Line(Pkcs11Log::Starting, CKR_OK,
                          "Session: %08lX, encKey: %08lX, authKey: %08lX,\n  Operation state[len %ld]: %s", hSession,
                          hEncryptionKey, hAuthenticationKey, static_cast<long>(ulOperationStateLen),
                          HexText(pOperationState, ulOperationStateLen).c_str());
            const CK_RV rv = CPkcs11App::NotSupported();
            call.Done(rv);
            return rv;
        },
        kUnknownException);
}

extern "C" CK_RV C_Login(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, CK_UTF8CHAR_PTR pPin, CK_ULONG ulPinLen) {
    ExportCall call("C_Login");
    return call.Run(
        [&]() -> CK_RV {
            if (call.On()) {
                char name[64];
                call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, userType: %s, pin: %p, pinLen: %ld", hSession,
                          UserTypeName(userType, name, sizeof name), static_cast<void *>(pPin),
                          static_cast<long>(ulPinLen));
            }
            const CK_RV rv = CPkcs11App::Instance().Login(hSession, userType, pPin, ulPinLen);
            call.Done(rv);
            return rv;
        },
        kUnknownException);
}

extern "C" CK_RV C_Logout(CK_SESSION_HANDLE hSession) {
    ExportCall call("C_Logout");
    return call.Run(
        [&]() -> CK_RV {
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX", hSession);
            const CK_RV rv = CPkcs11App::Instance().Logout(hSession);
            call.Done(rv);
            return rv;
        },
        kUnknownException);
}
