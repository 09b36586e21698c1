// The provider's CP* exports: acquisition (with new and deleted key
// containers) and release of provider contexts.

#include <cstdint>
#include <cstdio>

#include "cryptoapi/cspinterface.h"
#include "csp/device/ckrdescription.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspnames.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;

namespace {

constexpr DWORD kDefaultContainerOptional = 0x80;

const char *pkcsErrorText() { return csp::ckrDescription(csp::getPkcs11Device().getLastRv()); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char *GetQuenzelCSPVersionString() { return csp::cspVersionString(); }

__attribute__((visibility("default"))) const char *KALVEX_CSP_GetVersionString() {
    return GetQuenzelCSPVersionString();
}

__attribute__((visibility("default"))) BOOL CPAcquireContext(HCRYPTPROV *phProv, const char *szContainer,
                                                             DWORD dwFlags, VTableProvStruc *pVTable) {
    CspFrame frame("CPAcquireContext");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function, "phProv: %p, szContainer: %s, dwFlags: %s, %08lx, pVTable: %p",
                        static_cast<void *>(phProv), szContainer != nullptr ? szContainer : "<null>",
                        csp::acquireFlagsText(dwFlags).c_str(), static_cast<unsigned long>(dwFlags),
                        static_cast<void *>(pVTable));
        if (pVTable != nullptr) {
            csp::logMessage(csp::kLogDebug, frame.function, "*pVTable: Version: %ld, FuncVerifyImage: %p, FuncReturnhWnd: %p",
                            static_cast<long>(pVTable->Version), reinterpret_cast<void *>(pVTable->FuncVerifyImage),
                            reinterpret_cast<void *>(pVTable->FuncReturnhWnd));
            if (pVTable->Version > 1)
                csp::logMessage(csp::kLogDebug, frame.function,
                                "          dwProvType: %s (%ld), pbContextInfo: %p, cbContextInfo: %ld, pszProvName: %s",
                                csp::provTypeName(pVTable->dwProvType), static_cast<long>(pVTable->dwProvType),
                                static_cast<void *>(pVTable->pbContextInfo), static_cast<long>(pVTable->cbContextInfo),
                                pVTable->Version >= 3 && pVTable->pszProvName != nullptr ? pVTable->pszProvName
                                                                                          : "<null>");
            if (pVTable->Version >= 4) csp::rememberSetLastError(pVTable->FuncSetLastError);
        }
        if (phProv == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: phProv = <null>");
        *phProv = 0;
        if (dwFlags & 0x0FFFFF06u) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        const DWORD kind = dwFlags & ~(CRYPT_MACHINE_KEYSET | CRYPT_SILENT);
        if (kind != 0 && kind != 1 && kind != CRYPT_NEWKEYSET && kind != CRYPT_DELETEKEYSET &&
            kind != kDefaultContainerOptional && kind != CRYPT_VERIFYCONTEXT)
            return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS: NTE_BAD_FLAGS: invalid flag combination");
        const bool emptyName = szContainer == nullptr || *szContainer == 0;
        if ((dwFlags & CRYPT_DELETEKEYSET) && emptyName) {
            if (dwFlags & CRYPT_SILENT)
                return frame.fail(NTE_SILENT_CONTEXT, "NTE_SILENT_CONTEXT: szContainer must be specified for "
                                                      "CRYPT_DELETEKEYSET flag - but silent context is specified");
            return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS: szContainer must be specified for CRYPT_DELETEKEYSET flag");
        }
        const bool reload = (dwFlags & CRYPT_MACHINE_KEYSET) && csp::getCspSettings().reloadPkcs11ForMachineKeyset;
        if (!CSPcontext::initLibrary(reload)) {
            const DWORD e = csp::getCspLastError();
            return frame.failKept("PKCS#11 library init failed, lastError: %ld (%08lx), PKCS#11 error: %s",
                                  static_cast<long>(e), static_cast<unsigned long>(e), pkcsErrorText());
        }
        auto *context = new (std::nothrow) CSPcontext(dwFlags, szContainer);
        if (context == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
        context->setVTable(pVTable);
        if (!context->isDefaultVerifyContext()) {
            const bool create = (dwFlags & CRYPT_NEWKEYSET) != 0;
            if (!(create ? context->createContainer() : context->readContainer())) {
                context->logOut();
                delete context;
                const DWORD e = csp::getCspLastError();
                return frame.failKept(create ? "createContainer() failed, lastError: %ld (%08lx), PKCS#11 error: %s"
                                             : "readContainer() failed, lastError: %ld (%08lx), PKCS#11 error: %s",
                                      static_cast<long>(e), static_cast<unsigned long>(e), pkcsErrorText());
            }
        }
        if (dwFlags & CRYPT_DELETEKEYSET) {
            // No context is kept after a deletion, whatever its outcome.
            const bool deleted = context->deleteContainer();
            // Its address is written down while it still stands.
            char address[32];
            std::snprintf(address, sizeof address, "%p", static_cast<void *>(context));
            const unsigned number = context->number;
            const std::string name = context->getContainerName();
            context->logOut();
            delete context;
            if (!deleted) {
                const DWORD e = csp::getCspLastError();
                return frame.failKept("deleteContainer() failed, lastError: %ld (%08lx), PKCS#11 error: %s",
                                      static_cast<long>(e), static_cast<unsigned long>(e), pkcsErrorText());
            }
            return frame.ok("Container %s (#%u), name: %s successfully deleted", address, number, name.c_str());
        }
        *phProv = reinterpret_cast<HCRYPTPROV>(context);
        return frame.ok("Container successfully acquired: %p (#%u), name: %s%s%s", static_cast<void *>(context),
                        context->number, context->getContainerName(), context->isVerifyContext() ? ", VERIFY" : "",
                        context->isSilent() ? ", SILENT" : "");
    });
}

__attribute__((visibility("default"))) BOOL CPReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
    CspFrame frame("CPReleaseContext");
    return csp::runGuarded(frame, [&]() -> BOOL {
        const bool valid = CSPcontext::isValid(hProv);
        auto *context = valid ? reinterpret_cast<CSPcontext *>(hProv) : nullptr;
        const bool named = context != nullptr && !context->containerName.empty();
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u%s%s), dwFlags: 0x%08x",
                        reinterpret_cast<void *>(hProv), context != nullptr ? context->number : 0u, named ? ": " : "",
                        named ? context->containerName.c_str() : "", dwFlags);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID");
        csp::logMessage(csp::kLogDebug, frame.function, "Releasing container %s", context->getContainerName());
        if (dwFlags != 0) {
            delete context;
            return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        }
        context->logOut();
        const unsigned number = context->number;
        delete context;
        return frame.ok("OK, context %p (#%d) released", reinterpret_cast<void *>(hProv), static_cast<int>(number));
    });
}

}  // extern "C"
