// The card line's exports beyond the standard set.

#include <cstring>

#include "app/pkcs11_format.h"
#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"
#include "src/pkcs11/pkcs11impl/module/exportcall.h"
#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"

namespace {

CK_RV notSupported(ExportCall &call, const std::string &arguments) {
    call.Line(Pkcs11Log::Starting, CKR_OK, "%s", arguments.c_str());
    const CK_RV rv = CPkcs11App::NotSupported();
    call.Done(rv);
    return rv;
}

// "NULL," for a null buffer, else nothing (the PIN itself is never shown).
const char *nullMark(const void *buffer) { return buffer ? "" : "NULL,"; }

}  // namespace

extern "C" const char *KALVEX_PKCS11_GetVersionString() { return ModuleVersionString(); }

extern "C" CK_RV KALVEX_PKCS11_GetPinList(CK_SESSION_HANDLE hSession, CK_ULONG_PTR pPinList, CK_ULONG_PTR pulCount) {
    ExportCall call("KALVEX_PKCS11_GetPinList");
    return call.Run([&]() -> CK_RV {
        return notSupported(call, LogPrintf("Session: %08lX, pPinList: %s, pulCount: %s", hSession,
                                            PointerText(pPinList).c_str(),
                                            CountText(pulCount, pPinList ? "max " : "").c_str()));
    });
}

extern "C" CK_RV KALVEX_PKCS11_GetPinInfo(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_KALVEX_PIN_INFO_PTR pPinInfo) {
    ExportCall call("KALVEX_PKCS11_GetPinInfo");
    return call.Run([&]() -> CK_RV {
        const long structSize = pPinInfo ? static_cast<long>(pPinInfo->structSize) : -1;
        return notSupported(call, LogPrintf("Session: %08lX, hPin: %08lX, pPinInfo: %p, pinInfo.structSize=%ld",
                                            hSession, hPin, static_cast<void *>(pPinInfo), structSize));
    });
}

extern "C" CK_RV KALVEX_PKCS11_GetPinStatus(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_ULONG_PTR pPinStatus) {
    ExportCall call("KALVEX_PKCS11_GetPinStatus");
    return call.Run([&]() -> CK_RV {
        return notSupported(call, LogPrintf("Session: %08lX, hPin: %08lX, pPinStatus: %p", hSession, hPin,
                                            static_cast<void *>(pPinStatus)));
    });
}

extern "C" CK_RV KALVEX_PKCS11_InitPin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_BYTE_PTR pProtecting,
                                       CK_ULONG ulProtectingLen, CK_BYTE_PTR pNewPin, CK_ULONG ulNewPinLen,
                                       CK_BYTE_PTR pPuk, CK_ULONG ulPukLen) {
    ExportCall call("KALVEX_PKCS11_InitPin");
    return call.Run([&]() -> CK_RV {
        return notSupported(call, LogPrintf("Session: %08lx, hPin: %08lX, protecting: %slen=%ld, new: %slen=%ld, "
                                            "puk: %slen=%ld",
                                            hSession, hPin, nullMark(pProtecting), static_cast<long>(ulProtectingLen),
                                            nullMark(pNewPin), static_cast<long>(ulNewPinLen), nullMark(pPuk),
                                            static_cast<long>(ulPukLen)));
    });
}

extern "C" CK_RV KALVEX_PKCS11_ChangePin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_BYTE_PTR pOldPin,
                                         CK_ULONG ulOldLen, CK_BYTE_PTR pNewPin, CK_ULONG ulNewLen) {
    ExportCall call("KALVEX_PKCS11_ChangePin");
    return call.Run([&]() -> CK_RV {
        return notSupported(call, LogPrintf("Session: %08lX, hPin: %08lX, old: %slen=%ld, new: %slen=%ld", hSession,
                                            hPin, nullMark(pOldPin), static_cast<long>(ulOldLen), nullMark(pNewPin),
                                            static_cast<long>(ulNewLen)));
    });
}

extern "C" CK_RV KALVEX_PKCS11_UnblockPin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_BYTE_PTR pPuk,
                                          CK_ULONG ulPukLen, CK_BYTE_PTR pNewPin, CK_ULONG ulNewLen) {
    ExportCall call("KALVEX_PKCS11_UnblockPin");
    return call.Run([&]() -> CK_RV {
        return notSupported(call, LogPrintf("Session: %08lX, hPin=%08lX, puk: %slen=%ld, newpin: %slen=%ld", hSession,
                                            hPin, nullMark(pPuk), static_cast<long>(ulPukLen), nullMark(pNewPin),
                                            static_cast<long>(ulNewLen)));
    });
}

extern "C" CK_RV KALVEX_PKCS11_TerminateTokenUsage(CK_SLOT_ID slotId, CK_BYTE_PTR pPin, CK_ULONG ulPinLen) {
    ExportCall call("KALVEX_PKCS11_TerminateTokenUsage");
    return call.Run([&]() -> CK_RV {
        return notSupported(call, LogPrintf("slotId: %ld, pin: %slen=%ld", static_cast<long>(slotId),
                                            pPin ? "" : "NULL, ", static_cast<long>(ulPinLen)));
    });
}

extern "C" CK_RV KALVEX_PKCS11_ActivateTokenQualifiedPart(CK_SESSION_HANDLE hSession) {
    ExportCall call("KALVEX_PKCS11_ActivateTokenQualifiedPart");
    return call.Run([&]() -> CK_RV {
        std::int32_t flags = 0;
        CfgPkcs11ApiConfig::Instance().GetInt("SigGFlags", flags);
        return notSupported(call, LogPrintf("hSession: %08lX, Config[SigGFlags]: %lx", hSession,
                                            static_cast<unsigned long>(static_cast<std::uint32_t>(flags))));
    });
}

extern "C" CK_RV KALVEX_PKCS11_GetQualifiedPartCharacteristics(CK_SLOT_ID slotId, CK_ULONG_PTR pFlags,
                                                               CK_VOID_PTR pReserved) {
    ExportCall call("KALVEX_PKCS11_GetQualifiedPartCharacteristics");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "slotId: %ld, pFlags: %p, pReserved: %p", static_cast<long>(slotId),
                  static_cast<void *>(pFlags), pReserved);
        const CK_RV rv = pFlags ? CPkcs11App::NotSupported() : CKR_ARGUMENTS_BAD;
        call.Done(rv, "pFlags: %s", "<null>");
        return rv;
    });
}

extern "C" CK_RV KALVEX_PKCS11_GetTokenData(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_TYPE dataType, CK_BYTE_PTR pData,
                                            CK_ULONG_PTR pulDataLen) {
    ExportCall call("KALVEX_PKCS11_GetTokenData");
    return call.Run([&]() -> CK_RV {
        if (call.On()) {
            char name[64];
            call.Line(Pkcs11Log::Starting, CKR_OK, "hSession: %08lX, dataType: %s, pData: %p, *pulDataLen: %s",
                      hSession, AttributeTypeName(dataType, name, sizeof name), static_cast<void *>(pData),
                      pulDataLen ? LogPrintf("max %lu", *pulDataLen).c_str() : "<null>");
        }
        const CK_RV rv = pulDataLen ? CPkcs11App::NotSupported() : CKR_ARGUMENTS_BAD;
        if (pulDataLen)
            call.Line(Pkcs11Log::Error, rv);
        else
            call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV KALVEX_PKCS11_SetTokenData(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_TYPE dataType, CK_BYTE_PTR pData,
                                            CK_ULONG ulDataLen) {
    ExportCall call("KALVEX_PKCS11_SetTokenData");
    return call.Run([&]() -> CK_RV {
        (void)hSession;
        CK_ATTRIBUTE item{dataType, pData, ulDataLen};
        LogText text(call.On() ? Pkcs11Log::FormatTemplate(&item, 1, true, ", ") : nullptr);
        return notSupported(call, LogPrintf("Token data to set: %s", text.c_str()));
    });
}

extern "C" CK_RV KALVEX_PKCS_CLOUD_SetZveraParams(CK_BYTE_PTR pDeviceId, CK_ULONG ulDeviceIdLen,
                                                  CK_BYTE_PTR pCertificate, CK_ULONG ulCertificateLen) {
    ExportCall call("KALVEX_PKCS_CLOUD_SetZveraParams");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Set dynamic zVera\ncertificate [len=%lu]: %s\ndevice id [len=%lu]: %s\n",
                      ulCertificateLen, HexText(pCertificate, ulCertificateLen).c_str(), ulDeviceIdLen,
                      HexText(pDeviceId, ulDeviceIdLen).c_str());
        CPkcs11App &app = CPkcs11App::Instance();
        CK_RV rv = CKR_CRYPTOKI_NOT_INITIALIZED;
        if (app.IsInitialized()) {
            LockGuard guard(&app.Lock());
            rv = app.CloudManager().SetZveraParams(pDeviceId, ulDeviceIdLen, pCertificate, ulCertificateLen);
        }
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_RV KALVEX_PKCS_CLOUD_SetRemoteProxy(CK_BYTE_PTR pUrl, CK_ULONG ulUrlLen, CK_ULONG ulPort,
                                                  CK_BYTE_PTR pUser, CK_ULONG ulUserLen, CK_BYTE_PTR pPassword,
                                                  CK_ULONG ulPasswordLen) {
    ExportCall call("KALVEX_PKCS_CLOUD_SetRemoteProxy");
    return call.Run([&]() -> CK_RV {
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Set Remote Proxy\nurl : %s,  port : %lu\nuser : %s, paswordLen %lu\n",
                      HexText(pUrl, ulUrlLen).c_str(), ulPort, HexText(pUser, ulUserLen).c_str(), ulPasswordLen);
        CPkcs11App &app = CPkcs11App::Instance();
        CK_RV rv = CKR_CRYPTOKI_NOT_INITIALIZED;
        if (app.IsInitialized()) {
            LockGuard guard(&app.Lock());
            rv = app.CloudManager().SetRemoteProxy(pUrl, ulUrlLen, ulPort, pUser, ulUserLen, pPassword, ulPasswordLen);
        }
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_ULONG KALVEX_PKCS_CLOUD_GetLastError() {
    ExportCall call("KALVEX_PKCS_CLOUD_GetLastError");
    return call.Run([&]() -> CK_RV {
        const CK_ULONG code = CPkcs11App::Instance().CloudManager().getLastError();
        call.Line(code == 0 ? Pkcs11Log::Complete : Pkcs11Log::Error, code);
        return code;
    });
}

extern "C" std::int32_t InitializeCard(const char *readerName, const char *profileName) {
    ExportCall call("InitializeCard");
    CPkcs11App &app = CPkcs11App::Instance();
    try {
        call.Line(Pkcs11Log::Starting, CKR_OK, "readerName: %s, profileName: %s", readerName ? readerName : "<null>",
                  profileName ? profileName : "<null>");
        const bool wasInitialized = app.IsInitialized();
        CK_RV rv = CKR_OK;
        if (!wasInitialized) rv = app.Initialize(nullptr);
        if (rv != CKR_OK) {
            app.SetLastErrorText(LogPrintf("Error initializing library: %s", CkRvName(rv)).c_str());
        } else {
            // Card initialisation by profile is not built yet: the result's text.
            rv = CPkcs11App::NotSupported();
            app.SetLastErrorText(CPkcs11App::StatusText(rv));
        }
        if (rv != CKR_OK)
            call.Line(Pkcs11Log::Error, rv, "Cause: %s", app.GetLastErrorText());
        else
            call.Line(Pkcs11Log::Complete, rv);
        if (!wasInitialized && app.IsInitialized()) app.Finalize(nullptr);
        return rv == CKR_OK ? 1 : 0;
    } catch (...) {
        call.Line(Pkcs11Log::Error, CKR_GENERAL_ERROR, "Exception caught!!");
        app.SetLastErrorText("Error initializing card: Exception caught!!");
        return 0;
    }
}

extern "C" std::int32_t GetLastErrorString(char *pszStringBuf, CK_ULONG_PTR pcbBuflen) {
    ExportCall call("GetLastErrorString");
    try {
        call.Line(Pkcs11Log::Starting, CKR_OK, "pszStringBuf: %p, pcbBuflen: %p (%s)", static_cast<void *>(pszStringBuf),
                  static_cast<void *>(pcbBuflen), pcbBuflen ? LogPrintf("max: %lu", *pcbBuflen).c_str() : "<null>");
        const std::string text = CPkcs11App::Instance().GetLastErrorText();
        const CK_ULONG length = text.size();
        bool result;
        if (!pcbBuflen) {
            result = false;
        } else if (!pszStringBuf) {
            *pcbBuflen = length + 1;
            result = true;
        } else if (length < *pcbBuflen) {
            std::memcpy(pszStringBuf, text.c_str(), length + 1);
            *pcbBuflen = length + 1;
            result = true;
        } else {
            if (*pcbBuflen > 0) {
                std::memcpy(pszStringBuf, text.data(), *pcbBuflen - 1);
                pszStringBuf[*pcbBuflen - 1] = '\0';
            }
            *pcbBuflen = length + 1;
            result = false;
        }
        call.Line(Pkcs11Log::Complete, CKR_OK, "Return value: %s, pcbBuffLen: %s, ErrorDescription: %s",
                  result ? "TRUE" : "FALSE", pcbBuflen ? LogPrintf("%lu", *pcbBuflen).c_str() : "<null>", text.c_str());
        return result ? 1 : 0;
    } catch (...) {
        call.Line(Pkcs11Log::Error, CKR_GENERAL_ERROR, "Exception caught!!");
        return 0;
    }
}
