// The 25 CP* exports of kalvexcsp-x64.so: each logs the call, makes sure the
// real provider is loaded and hands the call on to it unchanged, then logs
// the outcome. Also DllRegisterServer and DllUnregisterServer.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>

#include "cryptoapi/cspinterface.h"
#include "cspwrapper/cspconstants.h"
#include "cspwrapper/csplibrary.h"
#include "cspwrapper/lasterrors.h"
#include "cspwrapper/objmap.h"
#include "cspwrapper/paramdecode.h"
#include "cspwrapper/wrapperlog.h"
#include "cspwrapper/wrapperregistration.h"
#include "cspwrapper/wrappersettings.h"
#include "lasterror/lasterror.h"

using namespace orvalis::platform;
using namespace cspwrapper;

// The signature resource (id 666) when the module carries one.
extern "C" const unsigned char kalvexcspSignatureResource666[] __attribute__((weak));
extern "C" const std::size_t kalvexcspSignatureResource666Size __attribute__((weak));

namespace {

constexpr DWORD kNteBadSignature = 0x80090006;
constexpr DWORD kErrorMoreData = 234;
constexpr DWORD kErrorCallNotImplemented = 120;
constexpr BYTE kPublicKeyBlob = 6;

WrapperModule findThisModule() {
    WrapperModule module;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&findThisModule), &info) != 0 && info.dli_fname && *info.dli_fname) {
        module.handle = info.dli_fbase;
        module.path = info.dli_fname;
    }
    if (&kalvexcspSignatureResource666Size != nullptr) {
        module.signatureResource = kalvexcspSignatureResource666;
        module.signatureResourceSize = kalvexcspSignatureResource666Size;
    }
    return module;
}

__attribute__((constructor)) void attach() { setWrapperModuleFinder(findThisModule); }
// At unload only the log is closed: the real provider and the handle map stay
// for whatever still runs in the process.
__attribute__((destructor)) void detach() {
    WrapperLog::shutdown();
    releaseWrapperModuleFinder(findThisModule);
}

void *ptr(std::uintptr_t handle) { return reinterpret_cast<void *>(handle); }

std::string describeProvider(HCRYPTPROV hProv) {
    if (!hProv) return "<null>";
    ObjMap &map = theObjMap();
    if (!map.contains(hProv)) return "<invalid>";
    if (auto container = map.textProperty(hProv, "container")) return *container;
    if (static_cast<std::uint32_t>(map.intProperty(hProv, "flags")) & 0xF0000000u) return "<default verify>";
    return "<default>";
}

std::string describeKeyOrHash(std::uintptr_t handle) {
    if (!handle) return "<null>";
    ObjMap &map = theObjMap();
    if (!map.contains(handle)) return "<invalid>";
    const std::uint32_t alg = map.algIdOf(handle);
    return alg ? describeAlgId(alg) : "<unknown>";
}

// "%p (#%u, %s)" of a handle.
std::string prov(HCRYPTPROV h) {
    char text[512];
    std::snprintf(text, sizeof text, "%p (#%u, %s)", ptr(h), theObjMap().numberOf(h), describeProvider(h).c_str());
    return text;
}
std::string obj(std::uintptr_t h) {
    char text[512];
    std::snprintf(text, sizeof text, "%p (#%u, %s)", ptr(h), theObjMap().numberOf(h), describeKeyOrHash(h).c_str());
    return text;
}

long lengthOf(const DWORD *p) { return p ? static_cast<long>(static_cast<std::int32_t>(*p)) : -1L; }

const void *allOnes() { return reinterpret_cast<const void *>(~std::uintptr_t{0}); }

// After prepareCall failed.
BOOL notLoaded(const char *function) {
    const std::string name = cspLibraryDisplayName();
    std::string reason;
    {
        std::lock_guard<std::recursive_mutex> guard(theWrapperSettings.lock());
        reason = theCspLibrary().lastErrorText;
    }
    WrapperLog::message(LOG_FUNC_ERROR, function, "Library '%s' not loaded (%s), last error: 0x%08x", name.c_str(),
                        reason.c_str(), static_cast<unsigned>(GetLastError()));
    return FALSE;
}

// An optional function the real provider does not have.
BOOL notImplemented(const char *function) {
    setWrapperLastError(kErrorCallNotImplemented);
    WrapperLog::message(LOG_FUNC_ERROR, function,
                        "Library '%s' does not contain %s() function, last error: ERROR_CALL_NOT_IMPLEMENTED",
                        cspLibraryDisplayName().c_str(), function);
    return FALSE;
}

BOOL failed(const char *function) {
    const DWORD code = GetLastError();
    WrapperLog::message(LOG_FUNC_ERROR, function, "last error: %s (0x%08x)", errorText(code).c_str(),
                        static_cast<unsigned>(code));
    return FALSE;
}

template <typename Fn>
Fn bound(CspFunction which) {
    std::lock_guard<std::recursive_mutex> guard(theWrapperSettings.lock());
    return theCspLibrary().function<Fn>(which);
}

template <typename Body>
BOOL guarded(const char *function, Body body) {
    try {
        return body();
    } catch (const std::runtime_error &e) {
        const DWORD code = GetLastError();
        try {
            WrapperLog::message(LOG_FUNC_FATAL, function, "!!! ERROR: Exception caught: %s, last error: %s (0x%08x)",
                                e.what(), errorText(code).c_str(), static_cast<unsigned>(code));
        } catch (...) {
        }
        setWrapperLastError(code);
    } catch (...) {
        const DWORD code = GetLastError();
        try {
            WrapperLog::message(LOG_FUNC_FATAL, function,
                                "!!! ERROR: Unknown exception caught: last error: %s (0x%08x)", errorText(code).c_str(),
                                static_cast<unsigned>(code));
        } catch (...) {
        }
        setWrapperLastError(code);
    }
    return FALSE;
}

// Key blobs: the header names, and the bytes only of a public-key blob.
std::string blobHeaderText(const BYTE *blob, long length, const char *format) {
    if (!blob || length <= 7) return "";
    BLOBHEADER header;
    std::memcpy(&header, blob, sizeof header);
    char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, describeAlgId(header.aiKeyAlg).c_str(),
                  describeBlobType(header.bType).c_str());
#pragma GCC diagnostic pop
    return text;
}

void blobDump(const char *function, const BYTE *blob, const DWORD *length, bool publicKeyBlob) {
    if (!WrapperLog::isEnabled(LOG_DEBUG)) return;
    if (publicKeyBlob && length && isPublicKeyBlob(blob, *length))
        WrapperLog::dataAt(LOG_DEBUG, function, "pbData", blob, length);
    else
        WrapperLog::lengthOnly(LOG_DEBUG, function, "pbData", lengthOf(length));
}

// Copies of the callers' tables whose FuncSetLastError sets the wrapper's
// last error as well as the caller's; kept for the life of the process, as
// a provider may keep the table it was handed.
void setBothLastErrors(DWORD code) { setWrapperLastError(code); }

VTableProvStruc *tableForProvider(VTableProvStruc *caller) {
    if (!caller || caller->Version < kVTableVersion || !caller->FuncSetLastError) return caller;
    static std::mutex mutex;
    static std::list<VTableProvStruc> copies;
    std::lock_guard<std::mutex> guard(mutex);
    rememberCallerSetLastError(caller->FuncSetLastError);
    VTableProvStruc copy = *caller;
    copy.FuncSetLastError = setBothLastErrors;
    for (VTableProvStruc &kept : copies)
        if (kept.Version == copy.Version && kept.FuncVerifyImage == copy.FuncVerifyImage &&
            kept.FuncReturnhWnd == copy.FuncReturnhWnd && kept.dwProvType == copy.dwProvType &&
            kept.pbContextInfo == copy.pbContextInfo && kept.cbContextInfo == copy.cbContextInfo &&
            kept.pszProvName == copy.pszProvName)
            return &kept;
    copies.push_back(copy);
    return &copies.back();
}

std::string vtableText(const VTableProvStruc *t) {
    if (!t) return "<null>";
    char text[512];
    std::snprintf(text, sizeof text,
                  "version: %d, FuncVerifyImage: %p, FuncReturnhWnd: %p, dwProvType: %s (%ld), contextInfo: %p "
                  "(len:%lu), pszProvName: ",
                  static_cast<int>(t->Version), reinterpret_cast<void *>(t->FuncVerifyImage),
                  reinterpret_cast<void *>(t->FuncReturnhWnd), describeProvType(t->dwProvType).c_str(),
                  static_cast<long>(t->dwProvType), static_cast<void *>(t->pbContextInfo),
                  static_cast<unsigned long>(t->cbContextInfo));
    return std::string(text) + (t->pszProvName ? t->pszProvName : "<null>");
}

BOOL endNewHandle(const char *function, const char *name, const std::uintptr_t *handle) {
    if (handle)
        WrapperLog::message(LOG_FUNC_END, function, "OK, new %s: %p (#%u)", name, ptr(*handle),
                            theObjMap().numberOf(*handle));
    else
        WrapperLog::message(LOG_FUNC_END, function, "OK, new %s: %p (#%u)", name, allOnes(), 0u);
    return TRUE;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t DllRegisterServer() { return registerWrapper(); }
__attribute__((visibility("default"))) std::int32_t DllUnregisterServer() { return unregisterWrapper(); }

__attribute__((visibility("default"))) BOOL CPAcquireContext(HCRYPTPROV *phProv, const char *szContainer,
                                                              DWORD dwFlags, VTableProvStruc *pVTable) {
    static constexpr const char *F = "CPAcquireContext";
    return guarded(F, [&]() -> BOOL {
        const std::string start = [&] {
            char text[256];
            std::snprintf(text, sizeof text, "phProv: %p, szContainer: %s, dwFlags: %s (0x%08lx), pVTable: %p (",
                          static_cast<void *>(phProv), szContainer ? szContainer : "<null>",
                          describeAcquireFlags(dwFlags).c_str(), static_cast<unsigned long>(dwFlags),
                          static_cast<void *>(pVTable));
            return std::string(text) + vtableText(pVTable) + ")";
        }();
        WrapperLog::message(LOG_FUNC_START, F, "%s", start.c_str());
        const std::int32_t levelBefore = WrapperLog::level() & 0xFF;
        VTableProvStruc *table = tableForProvider(pVTable);
        if (!prepareCall()) return notLoaded(F);
        if (levelBefore < static_cast<int>(LOG_INFO) && (WrapperLog::level() & 0xFF) >= static_cast<int>(LOG_INFO))
            WrapperLog::message(LOG_FUNC_START, F, "%s", start.c_str());
        if (!bound<CPAcquireContextFn>(FN_CPAcquireContext)(phProv, szContainer, dwFlags, table)) return failed(F);
        if (phProv && *phProv) theObjMap().addProvider(*phProv, szContainer, dwFlags);
        return endNewHandle(F, "*phProv", phProv);
    });
}

__attribute__((visibility("default"))) BOOL CPReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
    static constexpr const char *F = "CPReleaseContext";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, dwFlags: 0x%08lx", prov(hProv).c_str(),
                            static_cast<unsigned long>(dwFlags));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPReleaseContextFn>(FN_CPReleaseContext)(hProv, dwFlags)) return failed(F);
        theObjMap().removeProvider(hProv);
        WrapperLog::text(LOG_FUNC_END, F, "OK");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE *pbData,
                                                            DWORD *pcbDataLen, DWORD dwFlags) {
    static constexpr const char *F = "CPGetProvParam";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, dwParam: %s, pbData: %p, pcbDataLen: %p (max: %d), dwFlags: 0x%08lx",
                            prov(hProv).c_str(), describeProvParam(dwParam, false).c_str(), static_cast<void *>(pbData),
                            static_cast<void *>(pcbDataLen), static_cast<int>(lengthOf(pcbDataLen)),
                            static_cast<unsigned long>(dwFlags));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPGetProvParamFn>(FN_CPGetProvParam)(hProv, dwParam, pbData, pcbDataLen, dwFlags)) {
            const DWORD code = GetLastError();
            if (code != kErrorMoreData) return failed(F);
            WrapperLog::message(LOG_FUNC_ERROR, F, "ERROR_MORE_DATA: *pcbDataLen: %ld, last error: %s (0x%08lx)",
                                lengthOf(pcbDataLen), errorText(code).c_str(), static_cast<unsigned long>(code));
            return FALSE;
        }
        // A PIN a provider hands back is never shown.
        if (isPinProvParam(dwParam))
            WrapperLog::lengthOnly(LOG_DEBUG, F, "pbData", lengthOf(pcbDataLen));
        else
            WrapperLog::dataAt(LOG_DEBUG, F, "pbData", pbData, pcbDataLen);
        logGetProvParamEnd(F, dwParam, pbData, pcbDataLen, dwFlags);
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE *pbData,
                                                            DWORD dwFlags) {
    static constexpr const char *F = "CPSetProvParam";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, dwParam: %s, pbData: %p, dwFlags: 0x%08lx",
                            prov(hProv).c_str(), describeProvParam(dwParam, true).c_str(),
                            static_cast<const void *>(pbData), static_cast<unsigned long>(dwFlags));
        logSetProvParamDetails(F, dwParam, pbData);
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPSetProvParamFn>(FN_CPSetProvParam)(hProv, dwParam, pbData, dwFlags)) return failed(F);
        WrapperLog::message(LOG_FUNC_END, F, "%s", "");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY *phKey) {
    static constexpr const char *F = "CPGenKey";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, Algid: %s, dwFlags: 0x%08lx, phKey: %p", prov(hProv).c_str(),
                            describeAlgId(Algid).c_str(), static_cast<unsigned long>(dwFlags),
                            static_cast<void *>(phKey));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPGenKeyFn>(FN_CPGenKey)(hProv, Algid, dwFlags, phKey)) return failed(F);
        if (phKey) theObjMap().addKey(*phKey, Algid, static_cast<std::int32_t>(dwFlags >> 16), hProv);
        return endNewHandle(F, "*phKey", phKey);
    });
}

__attribute__((visibility("default"))) BOOL CPDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hHash,
                                                         DWORD dwFlags, HCRYPTKEY *phKey) {
    static constexpr const char *F = "CPDeriveKey";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, Algid: %s, hHash: %s, dwFlags: 0x%08lx, phKey: %p",
                            prov(hProv).c_str(), describeAlgId(Algid).c_str(), obj(hHash).c_str(),
                            static_cast<unsigned long>(dwFlags), static_cast<void *>(phKey));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPDeriveKeyFn>(FN_CPDeriveKey)(hProv, Algid, hHash, dwFlags, phKey)) return failed(F);
        if (phKey) theObjMap().addKey(*phKey, Algid, static_cast<std::int32_t>(dwFlags >> 16), hProv);
        return endNewHandle(F, "*phKey", phKey);
    });
}

__attribute__((visibility("default"))) BOOL CPDestroyKey(HCRYPTPROV hProv, HCRYPTKEY hKey) {
    static constexpr const char *F = "CPDestroyKey";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, hKey: %s", prov(hProv).c_str(), obj(hKey).c_str());
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPDestroyKeyFn>(FN_CPDestroyKey)(hProv, hKey)) return failed(F);
        theObjMap().remove(hKey);
        WrapperLog::text(LOG_FUNC_END, F, "OK");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY *phUserKey) {
    static constexpr const char *F = "CPGetUserKey";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, dwKeySpec: %s, phUserKey: %p", prov(hProv).c_str(),
                            describeKeySpec(dwKeySpec).c_str(), static_cast<void *>(phUserKey));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPGetUserKeyFn>(FN_CPGetUserKey)(hProv, dwKeySpec, phUserKey)) return failed(F);
        if (phUserKey) theObjMap().addKey(*phUserKey, dwKeySpec, -1, hProv);
        return endNewHandle(F, "*phUserKey", phUserKey);
    });
}

__attribute__((visibility("default"))) BOOL CPExportKey(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY hPubKey,
                                                         DWORD dwBlobType, DWORD dwFlags, BYTE *pbData,
                                                         DWORD *pcbDataLen) {
    static constexpr const char *F = "CPExportKey";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F,
                            "hProv: %s, hKey: %s, hPubKey: %s, dwBlobType: %s, dwFlags: 0x%08lx, pbData: %p, "
                            "pcbDataLen: %p (max: %ld)",
                            prov(hProv).c_str(), obj(hKey).c_str(), obj(hPubKey).c_str(),
                            describeBlobType(dwBlobType).c_str(), static_cast<unsigned long>(dwFlags),
                            static_cast<void *>(pbData), static_cast<void *>(pcbDataLen), lengthOf(pcbDataLen));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPExportKeyFn>(FN_CPExportKey)(hProv, hKey, hPubKey, dwBlobType, dwFlags, pbData, pcbDataLen))
            return failed(F);
        blobDump(F, pbData, pcbDataLen, dwBlobType == kPublicKeyBlob);
        const std::string header =
            blobHeaderText(pbData, lengthOf(pcbDataLen), ", blob->algid: %s, blob->blobtype: %s");
        WrapperLog::message(LOG_FUNC_END, F, "OK%s, *pcbDataLen: %d", header.c_str(),
                            static_cast<int>(lengthOf(pcbDataLen)));
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPImportKey(HCRYPTPROV hProv, const BYTE *pbData, DWORD cbDataLen,
                                                         HCRYPTKEY hPubKey, DWORD dwFlags, HCRYPTKEY *phKey) {
    static constexpr const char *F = "CPImportKey";
    return guarded(F, [&]() -> BOOL {
        const std::string header =
            blobHeaderText(pbData, static_cast<long>(cbDataLen), " (blob->algid: %s, blob->blobtype: %s)");
        WrapperLog::message(LOG_FUNC_START, F,
                            "hProv: %s, pbData: %p, cbDataLen: %ld%s, hPubKey; %s, dwFlags: 0x%08lx, phKey: %p",
                            prov(hProv).c_str(), static_cast<const void *>(pbData), static_cast<long>(cbDataLen),
                            header.c_str(), obj(hPubKey).c_str(), static_cast<unsigned long>(dwFlags),
                            static_cast<void *>(phKey));
        blobDump(F, pbData, &cbDataLen, true);
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPImportKeyFn>(FN_CPImportKey)(hProv, pbData, cbDataLen, hPubKey, dwFlags, phKey)) return failed(F);
        if (phKey) {
            ALG_ID alg = 0;
            if (pbData && cbDataLen >= sizeof(BLOBHEADER)) std::memcpy(&alg, pbData + 4, sizeof alg);
            theObjMap().addKey(*phKey, alg, -1, hProv);
        }
        return endNewHandle(F, "*phKey", phKey);
    });
}

__attribute__((visibility("default"))) BOOL CPGetKeyParam(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam,
                                                           BYTE *pbData, DWORD *pcbDataLen, DWORD dwFlags) {
    static constexpr const char *F = "CPGetKeyParam";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F,
                            "hProv: %s, hKey: %s, dwParam: %s, pbData: %p, pcbDataLen: %p (max: %d), dwFlags: 0x%08lx",
                            prov(hProv).c_str(), obj(hKey).c_str(), describeKeyParam(dwParam).c_str(),
                            static_cast<void *>(pbData), static_cast<void *>(pcbDataLen),
                            static_cast<int>(lengthOf(pcbDataLen)), static_cast<unsigned long>(dwFlags));
        if (!prepareCall()) return notLoaded(F);
        const BOOL ok = bound<CPGetKeyParamFn>(FN_CPGetKeyParam)(hProv, hKey, dwParam, pbData, pcbDataLen, dwFlags);
        const DWORD code = GetLastError();
        logGetKeyParamEnd(F, hKey, dwParam, pbData, pcbDataLen, ok != FALSE, code);
        SetLastError(code);
        return ok ? TRUE : failed(F);
    });
}

__attribute__((visibility("default"))) BOOL CPSetKeyParam(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam,
                                                           const BYTE *pbData, DWORD dwFlags) {
    static constexpr const char *F = "CPSetKeyParam";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, hKey: %s, dwParam: %s, pbData: %p, dwFlags: 0x%08lx",
                            prov(hProv).c_str(), obj(hKey).c_str(), describeKeyParam(dwParam).c_str(),
                            static_cast<const void *>(pbData), static_cast<unsigned long>(dwFlags));
        logSetKeyParamDetails(F, hKey, dwParam, pbData);
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPSetKeyParamFn>(FN_CPSetKeyParam)(hProv, hKey, dwParam, pbData, dwFlags)) return failed(F);
        WrapperLog::message(LOG_FUNC_END, F, "%s", "");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags,
                                                          HCRYPTHASH *phHash) {
    static constexpr const char *F = "CPCreateHash";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, Algid: %s, hKey: %s, dwFlags: 0x%08lx, phHash: %p",
                            prov(hProv).c_str(), describeAlgId(Algid).c_str(), obj(hKey).c_str(),
                            static_cast<unsigned long>(dwFlags), static_cast<void *>(phHash));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPCreateHashFn>(FN_CPCreateHash)(hProv, Algid, hKey, dwFlags, phHash)) return failed(F);
        if (phHash) theObjMap().addHash(*phHash, Algid, hProv);
        return endNewHandle(F, "*phHash", phHash);
    });
}

__attribute__((visibility("default"))) BOOL CPHashData(HCRYPTPROV hProv, HCRYPTHASH hHash, const BYTE *pbData,
                                                        DWORD cbDataLen, DWORD dwFlags) {
    static constexpr const char *F = "CPHashData";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, hHash: %s, pbData: %p, cbDataLen: %ld, dwFlags: 0x%08lx",
                            prov(hProv).c_str(), obj(hHash).c_str(), static_cast<const void *>(pbData),
                            static_cast<long>(cbDataLen), static_cast<unsigned long>(dwFlags));
        WrapperLog::data(LOG_DEBUG, F, "pbData", pbData, cbDataLen);
        if (!prepareCall()) return notLoaded(F);
        auto fn = bound<CPHashDataFn>(FN_CPHashData);
        if (!fn) return notImplemented(F);
        if (!fn(hProv, hHash, pbData, cbDataLen, dwFlags)) return failed(F);
        WrapperLog::text(LOG_FUNC_END, F, "OK");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPHashSessionKey(HCRYPTPROV hProv, HCRYPTHASH hHash, HCRYPTKEY hKey,
                                                              DWORD dwFlags) {
    static constexpr const char *F = "CPHashSessionKey";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, hHash: %s, hKey: %s, dwFlags: 0x%08lx", prov(hProv).c_str(),
                            obj(hHash).c_str(), obj(hKey).c_str(), static_cast<unsigned long>(dwFlags));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPHashSessionKeyFn>(FN_CPHashSessionKey)(hProv, hHash, hKey, dwFlags)) return failed(F);
        WrapperLog::text(LOG_FUNC_END, F, "OK");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPSignHash(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwKeySpec,
                                                        const char16_t *szDescription, DWORD dwFlags,
                                                        BYTE *pbSignature, DWORD *pcbSigLen) {
    static constexpr const char *F = "CPSignHash";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F,
                            "hProv: %s, hHash: %s, dwKeySpec: %s, szDescription: %p, dwFlags: 0x%08lx, "
                            "pbSignature: %p, pcbSigLen: %p (max: %ld)",
                            prov(hProv).c_str(), obj(hHash).c_str(), describeKeySpec(dwKeySpec).c_str(),
                            static_cast<const void *>(szDescription), static_cast<unsigned long>(dwFlags),
                            static_cast<void *>(pbSignature), static_cast<void *>(pcbSigLen), lengthOf(pcbSigLen));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPSignHashFn>(FN_CPSignHash)(hProv, hHash, dwKeySpec, szDescription, dwFlags, pbSignature,
                                                pcbSigLen))
            return failed(F);
        WrapperLog::dataAt(LOG_DEBUG, F, "pbSignature", pbSignature, pcbSigLen);
        WrapperLog::message(LOG_FUNC_END, F, "OK, *pcbSigLen: %ld", lengthOf(pcbSigLen));
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPDestroyHash(HCRYPTPROV hProv, HCRYPTHASH hHash) {
    static constexpr const char *F = "CPDestroyHash";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, hHash: %s", prov(hProv).c_str(), obj(hHash).c_str());
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPDestroyHashFn>(FN_CPDestroyHash)(hProv, hHash)) return failed(F);
        theObjMap().remove(hHash);
        WrapperLog::text(LOG_FUNC_END, F, "OK");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPGetHashParam(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwParam,
                                                            BYTE *pbData, DWORD *pcbDataLen, DWORD dwFlags) {
    static constexpr const char *F = "CPGetHashParam";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F,
                            "hProv: %s, hHash: %s, dwParam: %s, pbData: %p, pcbDataLen: %p (max: %d), dwFlags: 0x%08lx",
                            prov(hProv).c_str(), obj(hHash).c_str(), describeHashParam(dwParam).c_str(),
                            static_cast<void *>(pbData), static_cast<void *>(pcbDataLen),
                            static_cast<int>(lengthOf(pcbDataLen)), static_cast<unsigned long>(dwFlags));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPGetHashParamFn>(FN_CPGetHashParam)(hProv, hHash, dwParam, pbData, pcbDataLen, dwFlags))
            return failed(F);
        WrapperLog::dataAt(LOG_DEBUG, F, "pbData", pbData, pcbDataLen);
        logGetHashParamEnd(F, hHash, dwParam, pbData, pcbDataLen);
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPSetHashParam(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD dwParam,
                                                            const BYTE *pbData, DWORD dwFlags) {
    static constexpr const char *F = "CPSetHashParam";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, hHash: %s, dwParam: %s, pbData: %p, dwFlags: 0x%08lx",
                            prov(hProv).c_str(), obj(hHash).c_str(), describeHashParam(dwParam).c_str(),
                            static_cast<const void *>(pbData), static_cast<unsigned long>(dwFlags));
        logSetHashParamDetails(F, hHash, dwParam, pbData);
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPSetHashParamFn>(FN_CPSetHashParam)(hProv, hHash, dwParam, pbData, dwFlags)) return failed(F);
        WrapperLog::message(LOG_FUNC_END, F, "%s", "");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPEncrypt(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL fFinal,
                                                       DWORD dwFlags, BYTE *pbData, DWORD *pcbDataLen,
                                                       DWORD cbBufLen) {
    static constexpr const char *F = "CPEncrypt";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F,
                            "hProv: %s, hKey: %s, hHash: %s, fFinal: %s, dwFlags: 0x%08lx, pbData: %p, pcbDataLen: %p "
                            "(inlen: %ld), cbBufLen: %lu",
                            prov(hProv).c_str(), obj(hKey).c_str(), obj(hHash).c_str(), fFinal ? "TRUE" : "FALSE",
                            static_cast<unsigned long>(dwFlags), static_cast<void *>(pbData),
                            static_cast<void *>(pcbDataLen), lengthOf(pcbDataLen), static_cast<unsigned long>(cbBufLen));
        WrapperLog::lengthOnly(LOG_DEBUG, F, "pbData (plain)", lengthOf(pcbDataLen));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPEncryptFn>(FN_CPEncrypt)(hProv, hKey, hHash, fFinal, dwFlags, pbData, pcbDataLen, cbBufLen))
            return failed(F);
        WrapperLog::dataAt(LOG_DEBUG, F, "pbData (encrypted)", pbData, pcbDataLen);
        WrapperLog::message(LOG_FUNC_END, F, "OK, *pcbDataLen: %ld", lengthOf(pcbDataLen));
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPDecrypt(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL fFinal,
                                                       DWORD dwFlags, BYTE *pbData, DWORD *pcbDataLen) {
    static constexpr const char *F = "CPDecrypt";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F,
                            "hProv: %s, hKey: %s, hHash: %s, fFinal: %s, dwFlags: 0x%08lx, pbData: %p, pcbDataLen: %p "
                            "(inlen: %ld)",
                            prov(hProv).c_str(), obj(hKey).c_str(), obj(hHash).c_str(), fFinal ? "TRUE" : "FALSE",
                            static_cast<unsigned long>(dwFlags), static_cast<void *>(pbData),
                            static_cast<void *>(pcbDataLen), lengthOf(pcbDataLen));
        WrapperLog::dataAt(LOG_DEBUG, F, "pbData (encrypted)", pbData, pcbDataLen);
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPDecryptFn>(FN_CPDecrypt)(hProv, hKey, hHash, fFinal, dwFlags, pbData, pcbDataLen))
            return failed(F);
        WrapperLog::lengthOnly(LOG_DEBUG, F, "pbData (decrypted)", lengthOf(pcbDataLen));
        WrapperLog::message(LOG_FUNC_END, F, "OK, *pcbDataLen: %ld", lengthOf(pcbDataLen));
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPVerifySignature(HCRYPTPROV hProv, HCRYPTHASH hHash,
                                                               const BYTE *pbSignature, DWORD cbSigLen,
                                                               HCRYPTKEY hPubKey, const char16_t *szDescription,
                                                               DWORD dwFlags) {
    static constexpr const char *F = "CPVerifySignature";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F,
                            "hProv: %s, hHash: %s, pbSignature: %p, cbSigLen: %ld, hPubKey: %s, szDescription: %p, "
                            "dwFlags: 0x%08lx",
                            prov(hProv).c_str(), obj(hHash).c_str(), static_cast<const void *>(pbSignature),
                            static_cast<long>(cbSigLen), obj(hPubKey).c_str(),
                            static_cast<const void *>(szDescription), static_cast<unsigned long>(dwFlags));
        WrapperLog::data(LOG_DEBUG, F, "pbSignature", pbSignature, cbSigLen);
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPVerifySignatureFn>(FN_CPVerifySignature)(hProv, hHash, pbSignature, cbSigLen, hPubKey,
                                                              szDescription, dwFlags)) {
            if (GetLastError() != kNteBadSignature) return failed(F);
            WrapperLog::message(LOG_FUNC_END, F, "ERROR: NTE_BAD_SIGNATURE");
            return FALSE;
        }
        WrapperLog::text(LOG_FUNC_END, F, "OK");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPGenRandom(HCRYPTPROV hProv, DWORD cbLen, BYTE *pbBuffer) {
    static constexpr const char *F = "CPGenRandom";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, cbLen: %ld, pbBuffer: %p", prov(hProv).c_str(),
                            static_cast<long>(cbLen), static_cast<void *>(pbBuffer));
        if (!prepareCall()) return notLoaded(F);
        if (!bound<CPGenRandomFn>(FN_CPGenRandom)(hProv, cbLen, pbBuffer)) return failed(F);
        WrapperLog::lengthOnly(LOG_DEBUG, F, "pbBuffer", cbLen);
        WrapperLog::text(LOG_FUNC_END, F, "OK");
        return TRUE;
    });
}

__attribute__((visibility("default"))) BOOL CPDuplicateKey(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD *pdwReserved,
                                                            DWORD dwFlags, HCRYPTKEY *phKey) {
    static constexpr const char *F = "CPDuplicateKey";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %s, hKey: %s, pdwReserved: %p, dwFlags: 0x%08lx, phKey: %p",
                            prov(hProv).c_str(), obj(hKey).c_str(), static_cast<void *>(pdwReserved),
                            static_cast<unsigned long>(dwFlags), static_cast<void *>(phKey));
        if (!prepareCall()) return notLoaded(F);
        auto fn = bound<CPDuplicateKeyFn>(FN_CPDuplicateKey);
        if (!fn) return notImplemented(F);
        if (!fn(hProv, hKey, pdwReserved, dwFlags, phKey)) return failed(F);
        if (phKey) {
            ObjMap &map = theObjMap();
            map.addKey(*phKey, map.algIdOf(hKey), map.intProperty(hKey, "keylen"), hProv);
        }
        return endNewHandle(F, "*phKey", phKey);
    });
}

__attribute__((visibility("default"))) BOOL CPDuplicateHash(HCRYPTPROV hProv, HCRYPTHASH hHash, DWORD *pdwReserved,
                                                             DWORD dwFlags, HCRYPTHASH *phHash) {
    static constexpr const char *F = "CPDuplicateHash";
    return guarded(F, [&]() -> BOOL {
        WrapperLog::message(LOG_FUNC_START, F, "hProv: %p(#%u, %s), hHash: %s, pdwReserved: %p, dwFlags: 0x%08lx, phHash: %p",
                            ptr(hProv), theObjMap().numberOf(hProv), describeProvider(hProv).c_str(),
                            obj(hHash).c_str(), static_cast<void *>(pdwReserved), static_cast<unsigned long>(dwFlags),
                            static_cast<void *>(phHash));
        if (!prepareCall()) return notLoaded(F);
        auto fn = bound<CPDuplicateHashFn>(FN_CPDuplicateHash);
        if (!fn) return notImplemented(F);
        if (!fn(hProv, hHash, pdwReserved, dwFlags, phHash)) return failed(F);
        if (phHash) theObjMap().addHash(*phHash, theObjMap().algIdOf(hHash), hProv);
        return endNewHandle(F, "*phHash", phHash);
    });
}

}  // extern "C"
