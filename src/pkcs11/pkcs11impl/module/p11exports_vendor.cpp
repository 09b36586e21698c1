// The card line's exports beyond the standard set.

#include <cstring>

#include "app/pkcs11_format.h"
#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"
#include "src/pkcs11/pkcs11impl/module/exportcall.h"
#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"

namespace {

// The common wrapper: starting line, the member, completion line without text.
template <typename F>
CK_RV plainCall(ExportCall &call, const std::string &arguments, F &&member) {
    call.Line(Pkcs11Log::Starting, CKR_OK, "%s", arguments.c_str());
    const CK_RV rv = member(CPkcs11App::Instance());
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
        if (call.On())
            call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, pPinList: %s, pulCount: %s", hSession,
                      PointerText(pPinList).c_str(), CountText(pulCount, pPinList ? "max " : "").c_str());
        const CK_RV rv = CPkcs11App::Instance().KALVEX_PKCS11_GetPinList(hSession, pPinList, pulCount);
        if (!call.On()) return rv;
        if (rv != CKR_OK) {
            call.Line(Pkcs11Log::Error, rv, "Pin count: %s", CountText(pulCount).c_str());
            return rv;
        }
        std::string pins = pPinList ? "" : "<null>";
        for (CK_ULONG i = 0; pPinList && i < *pulCount; ++i)
            pins += LogPrintf(i ? ", %08lX" : "%08lX", pPinList[i]);
        call.Line(Pkcs11Log::Complete, rv, "Pin count: %s, pins: %s", CountText(pulCount).c_str(), pins.c_str());
        return rv;
    });
}

extern "C" CK_RV KALVEX_PKCS11_GetPinInfo(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_KALVEX_PIN_INFO_PTR pPinInfo) {
    ExportCall call("KALVEX_PKCS11_GetPinInfo");
    return call.Run([&]() -> CK_RV {
        const long structSize = pPinInfo ? static_cast<long>(pPinInfo->structSize) : -1;
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, hPin: %08lX, pPinInfo: %p, pinInfo.structSize=%ld",
                  hSession, hPin, static_cast<void *>(pPinInfo), structSize);
        const CK_RV rv = CPkcs11App::Instance().KALVEX_PKCS11_GetPinInfo(hSession, hPin, pPinInfo);
        if (rv != CKR_OK || !pPinInfo)
            call.Done(rv);
        else if (call.On())
            call.Line(Pkcs11Log::Complete, rv, "\n  Pin info:\n  ( %s\n  )",
                      InfoDump(FormatPinInfo, pPinInfo, 640).c_str());
        return rv;
    });
}

extern "C" CK_RV KALVEX_PKCS11_GetPinStatus(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_ULONG_PTR pPinStatus) {
    ExportCall call("KALVEX_PKCS11_GetPinStatus");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "Session: %08lX, hPin: %08lX, pPinStatus: %p", hSession, hPin,
                  static_cast<void *>(pPinStatus));
        const CK_RV rv = CPkcs11App::Instance().KALVEX_PKCS11_GetPinStatus(hSession, hPin, pPinStatus);
        if (rv != CKR_OK || !pPinStatus) {
            call.Done(rv);
        } else if (call.On()) {
            char name[64];
            call.Line(Pkcs11Log::Complete, rv, "Pin status: %s", PinStatusName(*pPinStatus, name, sizeof name));
        }
        return rv;
    });
}

extern "C" CK_RV KALVEX_PKCS11_InitPin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_BYTE_PTR pProtecting,
                                       CK_ULONG ulProtectingLen, CK_BYTE_PTR pNewPin, CK_ULONG ulNewPinLen,
                                       CK_BYTE_PTR pPuk, CK_ULONG ulPukLen) {
    ExportCall call("KALVEX_PKCS11_InitPin");
    return call.Run([&]() -> CK_RV {
        return plainCall(call,
                         LogPrintf("Session: %08lx, hPin: %08lX, protecting: %slen=%ld, new: %slen=%ld, "
                                   "puk: %slen=%ld",
                                   hSession, hPin, nullMark(pProtecting), static_cast<long>(ulProtectingLen),
                                   nullMark(pNewPin), static_cast<long>(ulNewPinLen), nullMark(pPuk),
                                   static_cast<long>(ulPukLen)),
                         [&](CPkcs11App &app) {
                             return app.KALVEX_PKCS11_InitPin(hSession, hPin, pProtecting, ulProtectingLen, pNewPin,
                                                              ulNewPinLen, pPuk, ulPukLen);
                         });
    });
}

extern "C" CK_RV KALVEX_PKCS11_ChangePin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_BYTE_PTR pOldPin,
                                         CK_ULONG ulOldLen, CK_BYTE_PTR pNewPin, CK_ULONG ulNewLen) {
    ExportCall call("KALVEX_PKCS11_ChangePin");
    return call.Run([&]() -> CK_RV {
        return plainCall(call,
                         LogPrintf("Session: %08lX, hPin: %08lX, old: %slen=%ld, new: %slen=%ld", hSession, hPin,
                                   nullMark(pOldPin), static_cast<long>(ulOldLen), nullMark(pNewPin),
                                   static_cast<long>(ulNewLen)),
                         [&](CPkcs11App &app) {
                             return app.KALVEX_PKCS11_ChangePin(hSession, hPin, pOldPin, ulOldLen, pNewPin, ulNewLen);
                         });
    });
}

extern "C" CK_RV KALVEX_PKCS11_UnblockPin(CK_SESSION_HANDLE hSession, CK_ULONG hPin, CK_BYTE_PTR pPuk,
                                          CK_ULONG ulPukLen, CK_BYTE_PTR pNewPin, CK_ULONG ulNewLen) {
    ExportCall call("KALVEX_PKCS11_UnblockPin");
    return call.Run([&]() -> CK_RV {
        return plainCall(call,
                         LogPrintf("Session: %08lX, hPin=%08lX, puk: %slen=%ld, newpin: %slen=%ld", hSession, hPin,
                                   nullMark(pPuk), static_cast<long>(ulPukLen), nullMark(pNewPin),
                                   static_cast<long>(ulNewLen)),
                         [&](CPkcs11App &app) {
                             return app.KALVEX_PKCS11_UnblockPin(hSession, hPin, pPuk, ulPukLen, pNewPin, ulNewLen);
                         });
    });
}

extern "C" CK_RV KALVEX_PKCS11_TerminateTokenUsage(CK_SLOT_ID slotId, CK_BYTE_PTR pPin, CK_ULONG ulPinLen) {
    ExportCall call("KALVEX_PKCS11_TerminateTokenUsage");
    return call.Run([&]() -> CK_RV {
        return plainCall(call,
                         LogPrintf("slotId: %ld, pin: %slen=%ld", static_cast<long>(slotId), pPin ? "" : "NULL, ",
                                   static_cast<long>(ulPinLen)),
                         [&](CPkcs11App &app) { return app.KALVEX_PKCS11_TerminateTokenUsage(slotId, pPin, ulPinLen); });
    });
}

extern "C" CK_RV KALVEX_PKCS11_ActivateTokenQualifiedPart(CK_SESSION_HANDLE hSession) {
    ExportCall call("KALVEX_PKCS11_ActivateTokenQualifiedPart");
    return call.Run([&]() -> CK_RV {
        std::int32_t flags = 0;
        CfgPkcs11ApiConfig::Instance().GetInt("SigGFlags", flags);
        const CK_FLAGS sigGFlags = static_cast<std::uint32_t>(flags);
        return plainCall(call, LogPrintf("hSession: %08lX, Config[SigGFlags]: %lx", hSession, sigGFlags),
                         [&](CPkcs11App &app) {
                             return app.KALVEX_PKCS11_ActivateTokenQualifiedPart(hSession, sigGFlags);
                         });
    });
}

extern "C" CK_RV KALVEX_PKCS11_GetQualifiedPartCharacteristics(CK_SLOT_ID slotId, CK_ULONG_PTR pFlags,
                                                               CK_VOID_PTR pReserved) {
    ExportCall call("KALVEX_PKCS11_GetQualifiedPartCharacteristics");
    return call.Run([&]() -> CK_RV {
        call.Line(Pkcs11Log::Starting, CKR_OK, "slotId: %ld, pFlags: %p, pReserved: %p", static_cast<long>(slotId),
                  static_cast<void *>(pFlags), pReserved);
        const CK_RV rv =
            CPkcs11App::Instance().KALVEX_PKCS11_GetQualifiedPartCharacteristics(slotId, pFlags, pReserved);
        if (call.On()) {
            char text[640] = "<null>";
            if (pFlags) FormatQualifiedPart(*pFlags, text, sizeof text);
            call.Done(rv, "pFlags: %s", text);
        }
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
        const CK_RV rv = CPkcs11App::Instance().KALVEX_PKCS11_GetTokenData(hSession, dataType, pData, pulDataLen);
        if (!pulDataLen) {
            call.Done(rv);
        } else if (rv == CKR_BUFFER_TOO_SMALL) {
            call.Line(Pkcs11Log::Error, rv, "Required length: %ld", static_cast<long>(*pulDataLen));
        } else if (rv != CKR_OK) {
            call.Line(Pkcs11Log::Error, rv);
        } else if (call.On()) {
            CK_ATTRIBUTE item{dataType, pData, *pulDataLen};
            LogText text(Pkcs11Log::FormatTemplate(&item, 1, pData != nullptr, ", "));
            call.Line(Pkcs11Log::Complete, rv, "Returned data: %s", text.c_str());
        }
        return rv;
    });
}

extern "C" CK_RV KALVEX_PKCS11_SetTokenData(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE_TYPE dataType, CK_BYTE_PTR pData,
                                            CK_ULONG ulDataLen) {
    ExportCall call("KALVEX_PKCS11_SetTokenData");
    return call.Run([&]() -> CK_RV {
        CK_ATTRIBUTE item{dataType, pData, ulDataLen};
        LogText text(call.On() ? Pkcs11Log::FormatTemplate(&item, 1, true, ", ") : nullptr);
        return plainCall(call, LogPrintf("Token data to set: %s", text.c_str()), [&](CPkcs11App &app) {
            return app.KALVEX_PKCS11_SetTokenData(hSession, dataType, pData, ulDataLen);
        });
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
        const CK_RV rv =
            CPkcs11App::Instance().SetZveraParams(pDeviceId, ulDeviceIdLen, pCertificate, ulCertificateLen);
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
        const CK_RV rv = CPkcs11App::Instance().SetRemoteProxy(pUrl, ulUrlLen, ulPort, pUser, ulUserLen, pPassword,
                                                               ulPasswordLen);
        call.Done(rv);
        return rv;
    });
}

extern "C" CK_ULONG KALVEX_PKCS_CLOUD_GetLastError() {
    ExportCall call("KALVEX_PKCS_CLOUD_GetLastError");
    return call.Run([&]() -> CK_RV {
        const CK_ULONG code = CPkcs11App::Instance().KALVEX_PKCS_CLOUD_GetLastError();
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
            rv = app.InitializeCard(readerName, nullptr, 0, profileName);
        }
        if (rv != CKR_OK)
            call.Line(Pkcs11Log::Error, rv, "Cause: %s", app.GetLastErrorText());
        else
            call.Line(Pkcs11Log::Complete, rv);
        if (!wasInitialized && app.IsInitialized()) {
            // Finalising clears the last error text; the caller still needs the reason.
            const std::string reason = app.GetLastErrorText();
            app.Finalize(nullptr);
            app.SetLastErrorText(reason.c_str());
        }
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
