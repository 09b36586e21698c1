// Reading what a verification found: messages, references, signatures,
// timestamps, certification paths and names. Pointers handed out point into
// the record they were read from; texts and certificates are new copies.

#include <cstring>
#include <memory>
#include <vector>

#include "libx509/attrvalue.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "src/base/api/apiguard.h"
#include "src/core/dnutils.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvrelease.h"
#include "src/engine/reference.h"
#include "src/engine/siginfo.h"

namespace {

bool inRange(int index, int count) { return index >= 0 && index < count; }

// Forms above SIGF_SIMPLE carry signed attributes and countersignatures.
bool hasSignedAttributes(const SigInfo &sig) { return sig.form > SIGF_SIMPLE; }

SignedAttributes *signedAttributesOf(const SigInfo &sig) {
    return hasSignedAttributes(sig) && sig.properties ? sig.properties->getSignedAttributes() : nullptr;
}

// The path length seen through the API: the last item is left out.
int apiPathLength(const CertificatePath &path) { return path.GetCount() > 1 ? path.GetCount() - 1 : 0; }

// The item at a checked index.
CertificateItem *pathItem(CertificatePath *path, int index) {
    if (!path || !inRange(index, apiPathLength(*path))) return nullptr;
    return path->GetAt(path->FindIndex(index));
}

// A path is handed out only for a verification that got as far as building it.
bool pathBuilt(int status) { return status >= 2 && status <= 4; }

// The certificate status of a path item's check result; -1 when it has none.
int certificateStatus(int wwc) {
    switch (wwc) {
    case 0: return 0;
    case WWC_OK: return 1;
    case 2: return 3;
    case 3:
    case 4: return 4;
    case 5: return 2;
    default: return -1;
    }
}

// The revocation state of a path item's check state; -1 when it has none.
int revocationState(int checkState) {
    if (checkState >= 0 && checkState <= 4) return checkState;
    if (checkState == 6) return 3;
    return -1;
}

template <class Time>
void timeFields(const Time &time, int *year, int *month, int *day, int *hour, int *minute, int *second) {
    *year = time.year;
    *month = time.month;
    *day = time.day;
    *hour = time.hour;
    *minute = time.minute;
    *second = time.second;
}

}  // namespace

int orvGetListCountAPI(PointerList *list, int *count) {
    return orvApiGuard(0, [&] {
        if (!list || !count) return EORV_API_INV_PAR;
        *count = list->GetCount();
        return ORV_OK;
    });
}

int orvGetMessageSignatureAPI(MsgInfo *msgInfo, int index, SigInfo **sigInfo) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (!msgInfo || !sigInfo || !inRange(index, msgInfo->GetCount())) return EORV_API_INV_PAR;
            *sigInfo = msgInfo->GetAt(msgInfo->FindIndex(index));
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("msgInfo", traceAsData(msgInfo)), traceArg("idx", index), traceArg("sigInfo", sigInfo));
}

int orvMsgStatusAPI(MsgInfo *msgInfo, int *status) {
    if (!msgInfo || !status) return EORV_API_INV_PAR;
    *status = msgInfo->status;
    return ORV_OK;
}

int orvMsgTypeAPI(MsgInfo *msgInfo, int *type) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        if (!msgInfo || !type) return EORV_API_INV_PAR;
        *type = msgInfo->type;
        return ORV_OK;
    };
    return orvApiTracer.call(body, traceArg("msgInfo", traceAsData(msgInfo)), traceArg("type", type));
}

int getMessageFormat(MsgInfo *msgInfo, int *format) {
    if (!msgInfo || !format) return EORV_API_INV_PAR;
    *format = msgInfo->format;
    return ORV_OK;
}

int orvGetReferenceAPI(ReferenceList *refs, int index, Reference **ref) {
    return orvApiGuard(0, [&] {
        if (!refs || !ref || !inRange(index, refs->GetCount())) return EORV_API_INV_PAR;
        *ref = refs->GetAt(refs->FindIndex(index));
        return ORV_OK;
    });
}

int orvGetReferenceTypeAPI(Reference *ref, int *type) {
    if (!ref || !type) return EORV_API_INV_PAR;
    *type = ref->type;
    return ORV_OK;
}

int orvGetReferenceUriTypeAPI(Reference *ref, int *uriType) {
    if (!ref || !uriType) return EORV_API_INV_PAR;
    *uriType = ref->uriType;
    return ORV_OK;
}

int orvGetReferenceUriAPI(Reference *ref, char **uri, int *length) {
    return orvApiGuard(0, [&] {
        if (!ref || !uri || !length) return EORV_API_INV_PAR;
        copyTextOut(uri, ref->uri);
        *length = static_cast<int>(ref->uri.size());
        return ORV_OK;
    });
}

int orvSignatureStatusAPI(SigInfo *sigInfo, int *status, int *qual, int *reason) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        if (!sigInfo || !status || !qual || !reason) return EORV_API_INV_PAR;
        *status = sigInfo->status;
        *qual = sigInfo->pathFlags;
        *reason = sigInfo->reason;
        return ORV_OK;
    };
    return orvApiTracer.call(body, traceArg("sigInfo", traceAsData(sigInfo)), traceArg("status", status), traceArg("qual", qual), traceArg("reason", reason));
}

int orvGetSignatureFormAPI(SigInfo *sigInfo, int *form) {
    if (!sigInfo || !form) return EORV_API_INV_PAR;
    *form = sigInfo->form;
    return ORV_OK;
}

int orvGetSignaturePathAPI(SigInfo *sigInfo, CertificatePath **path) {
    if (!sigInfo || !path || !pathBuilt(sigInfo->status)) return EORV_API_INV_PAR;
    *path = &sigInfo->path;
    return ORV_OK;
}

int orvGetSignatureTimeAPI(SigInfo *sigInfo, int *year, int *month, int *day, int *hour, int *minute, int *second,
                           int *index) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !year || !month || !day || !hour || !minute || !second || !index) return EORV_API_INV_PAR;
        sigInfo->getSignatureTime(*year, *month, *day, *hour, *minute, *second, index);
        return ORV_OK;
    });
}

int orvGetSignatureTimeStampCountAPI(SigInfo *sigInfo, int *count) {
    if (!sigInfo || !count) return EORV_API_INV_PAR;
    *count = static_cast<int>(sigInfo->timestamps.size());
    return ORV_OK;
}

int orvGetSignatureTimeStampAPI(SigInfo *sigInfo, int index, TimeStampToken **ts) {
    if (!sigInfo || !ts || !inRange(index, static_cast<int>(sigInfo->timestamps.size())))
        return EORV_API_INV_PAR;
    *ts = sigInfo->timestamps[static_cast<std::size_t>(index)].get();
    return ORV_OK;
}

int orvGetSignatureArchiveTimeStampCountAPI(SigInfo *sigInfo, int *count) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !count) return EORV_API_INV_PAR;
        *count = sigInfo->getArchiveTimeStampCount();
        return ORV_OK;
    });
}

int orvGetSignatureArchiveTimeStampAPI(SigInfo *sigInfo, int index, TimeStampToken **ts) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !ts || !inRange(index, sigInfo->getArchiveTimeStampCount())) return EORV_API_INV_PAR;
        // The record stays owned by the signature properties.
        *ts = sigInfo->getArchiveTimeStamp(index).get();
        return ORV_OK;
    });
}

int orvGetSignatureSignedAttributesCountAPI(SigInfo *sigInfo, int *count) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !count) return EORV_API_INV_PAR;
        SignedAttributes *attributes = signedAttributesOf(*sigInfo);
        *count = attributes ? attributes->getCount() : 0;
        return ORV_OK;
    });
}

int orvGetSignatureSignedAttributeAPI(SigInfo *sigInfo, int index, int *type, int language, char **value,
                                      int *length) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !type || !value || !length || index < 0 || language < 0 || language > 3 ||
            !hasSignedAttributes(*sigInfo))
            return EORV_API_INV_PAR;
        SignedAttributes *attributes = signedAttributesOf(*sigInfo);
        return attributes ? attributes->getAttribute(index, *type, *value, *length, language) : EORV_API_INV_PAR;
    });
}

int orvGetSenderCertificateAPI(SigInfo *sigInfo, SignedCertificate **cert) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (!sigInfo || !cert) return EORV_API_INV_PAR;
            return sigInfo->getSignerCertificate(*cert) ? EORV_NO_SENDR_CRT : ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("sigInfo", traceAsData(sigInfo)), traceArg("cert", cert));
}

int orvGetSenderDNAPI(SigInfo *sigInfo, DistinguishedName **dn) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !dn) return EORV_API_INV_PAR;
        return sigInfo->getSignerSubject(*dn) ? EORV_DN_NOT_PRESENT : ORV_OK;
    });
}

int orvGetSigHashAlgoNameAPI(SigInfo *sigInfo, char **text) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !text) return EORV_API_INV_PAR;
        copyTextOut(text, sigInfo->getHashAlgorithmName());
        return ORV_OK;
    });
}

int orvGetDocHashAlgoNamesAPI(SigInfo *sigInfo, char **text) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !text) return EORV_API_INV_PAR;
        copyTextOut(text, sigInfo->properties ? sigInfo->properties->getDocumentDigestNames() : "nieznana");
        return ORV_OK;
    });
}

int orvGetTimeStampCertificateAPI(TimeStampToken *ts, SignedCertificate **cert) {
    if (!ts || !cert) return EORV_API_INV_PAR;
    const SignedCertificate *held = nullptr;
    ts->getCertificate(held);
    if (!held) return EORV_NO_SENDR_CRT;
    // The caller reads the token's certificate through the handle.
    *cert = const_cast<SignedCertificate *>(held);
    return ORV_OK;
}

int orvGetTimeStampSubjectDNAPI(TimeStampToken *ts, DistinguishedName **dn) {
    if (!ts || !dn) return EORV_API_INV_PAR;
    const DistinguishedName *held = nullptr;
    ts->getSubjectName(held);
    if (!held) return EORV_DN_NOT_PRESENT;
    *dn = const_cast<DistinguishedName *>(held);
    return ORV_OK;
}

int orvGetCounterSignatureCountAPI(SigInfo *sigInfo, int *count) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !count) return EORV_API_INV_PAR;
        *count = hasSignedAttributes(*sigInfo) && sigInfo->properties
                     ? sigInfo->properties->getCounterSigCount()
                     : 0;
        return ORV_OK;
    });
}

int orvGetCounterSignatureAPI(SigInfo *sigInfo, int index, SigInfo **counterSignature) {
    return orvApiGuard(0, [&] {
        if (!sigInfo || !counterSignature || !hasSignedAttributes(*sigInfo) || !sigInfo->properties)
            return EORV_API_INV_PAR;
        SigInfo *found = index >= 0 ? sigInfo->properties->getCounterSigInfo(static_cast<unsigned>(index)) : nullptr;
        if (!found) return EORV_API_INV_PAR;
        *counterSignature = found;
        return ORV_OK;
    });
}

int orvGetCertificatePathAPI(CertInfo *certInfo, CertificatePath **path) {
    if (!certInfo || !path || !pathBuilt(certInfo->status)) return EORV_API_INV_PAR;
    *path = &certInfo->path;
    return ORV_OK;
}

int orvGetPathLenAPI(CertificatePath *path, int *length) {
    if (!path || !length) return EORV_API_INV_PAR;
    *length = apiPathLength(*path);
    return ORV_OK;
}

int orvGetPathItemAPI(CertificatePath *path, int index, SignedCertificate **cert, int *status, int *revocation,
                      int *source) {
    return orvApiGuard(0, [&] {
        if (!cert || !status || !revocation || !source) return EORV_API_INV_PAR;
        CertificateItem *item = pathItem(path, index);
        if (!item) return EORV_API_INV_PAR;
        const int certStatus = certificateStatus(item->status);
        if (certStatus < 0) return EORV_API_INV_PAR;
        *status = certStatus;
        const int revState = revocationState(item->revocationCheck);
        if (revState < 0) return EORV_API_INV_PAR;
        *revocation = revState;
        *source = item->revocationSource;
        *cert = new SignedCertificate(item->certificate);
        return ORV_OK;
    });
}

int orvGetPathCrlLastUpdateAPI(CertificatePath *path, int index, int *year, int *month, int *day, int *hour,
                               int *minute, int *second) {
    return orvApiGuard(0, [&] {
        if (!year || !month || !day || !hour || !minute || !second) return EORV_API_INV_PAR;
        CertificateItem *item = pathItem(path, index);
        if (!item) return EORV_API_INV_PAR;
        timeFields(item->revocationDataTime, year, month, day, hour, minute, second);
        return ORV_OK;
    });
}

int orvGetCrtMemAPI(SignedCertificate *cert, std::uint8_t **bytes, int *length) {
    return orvApiGuard(0, [&] {
        if (!cert || !bytes || !length) return EORV_API_INV_PAR;
        std::vector<std::uint8_t> der;
        if (cert->encode(der) <= 0 || der.empty()) return EORV_MEM;
        auto out = std::make_unique<std::uint8_t[]>(der.size());
        std::memcpy(out.get(), der.data(), der.size());
        *length = static_cast<int>(der.size());
        *bytes = out.release();
        return ORV_OK;
    });
}

int orvGetDNItemCountAPI(DistinguishedName *dn, int *count) {
    return orvApiGuard(0, [&] {
        if (!dn || !count) return EORV_API_INV_PAR;
        *count = dn->getAttributeCount();
        return ORV_OK;
    });
}

int orvGetDNItemAPI(ORVctx *context, DistinguishedName *dn, int index, int *type, char *buffer, int *length) {
    return orvApiGuard(0, [&] {
        if (!context || !dn || !type || !length) return EORV_API_INV_PAR;
        context->warnings = 0;
        AttributeValue *value = index >= 0 ? dn->getAttribute(index) : nullptr;
        if (!value) return EORV_API_INV_PAR;
        int flags = 0;
        const int result = avaValueToText(*value, type, buffer, length, &flags);
        context->warnings |= static_cast<std::uint32_t>(flags);
        switch (result) {
        case DN_OK:
        case DN_HEX_USED:
        case DN_UNKNOWN_TYPE: break;
        case DN_ERROR: return EORV_API_INV_PAR;
        case DN_BUFFER_SMALL: return EORV_BUFF_TO_SHORT;
        default: vididAssertFailed("known attribute text result", __FILE__, __LINE__);
        }
        return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
    });
}
