// The signer's certificate of a signature: found among the certificates the
// signature and the caller offer, its path taken from the cache or built.

#include <memory>

#include "libutils/src/vidid.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"
#include "src/validation/verdictstatus.h"

namespace {

// Settles who signed a signature before other checks rely on it. prepareSigner has
// findSignerCertificate fill the store and look for a certificate with its path, then checks the
// signature value with that certificate. A failure leaves its status and reason in info; success
// is latched in signerReady, so later calls return at once.
constexpr const char *kVididUnit = "src/api/signatureproperties";

void addAll(LCertificateStore &store, const CertificateSet *certificates) {
    if (!certificates) return;
    // Each certificate is copied, so the store does not depend on how long the caller's set lives.
    for (ListPosition pos = certificates->GetHeadPosition(); pos;)
        store.add(std::make_shared<SignedCertificate>(*certificates->GetNext(pos)));
}

void addAll(LCertificateStore &store, const SignatureCrtValues *values) {
    if (!values) return;
    for (const std::shared_ptr<SignedCertificate> &certificate : values->items)
        if (certificate) store.add(certificate);
}

}  // namespace

bool SignatureVerifier::prepareSigner(SigInfo *info, SignatureProperties *properties) {
    if (signerReady) return true;
    VIDID_UNIT_ASSERT(info != nullptr && properties != nullptr);
    const bool allowValueWithoutPath = ctx->cfgManager.getIntOption(ORVOPT_VALUE_WITHOUT_PATH) == 1;
    const bool found = findSignerCertificate(info, properties);
    if (!found) {
        if (!allowValueWithoutPath) return false;
        // With the option at 1 the value is still checked when no path was built, but that needs
        // at least a certificate in info->path.
        if (info->path.IsEmpty()) {
            info->status = SGN_NOT_VER;
            info->reason = 1;
            return false;
        }
    }
    if (!verifySignatureValue(info, properties)) return false;
    // A correct value does not make up for the missing path: the verdict is SGN_NOT_VER with
    // reason 24, and signerReady stays false.
    if (!found) {
        info->status = SGN_NOT_VER;
        info->reason = 24;
        return false;
    }
    signerReady = true;
    return true;
}

bool SignatureVerifier::findSignerCertificate(SigInfo *info, SignatureProperties *properties) {
    signerFromCache = false;
    addAll(store, properties->getCertificates());
    addAll(store, extraCertificates);
    addAll(store, properties->getCertificateValues());
    addAll(store, extraCertificateValues);

    IssuerAndSerialNumber *id = properties->getSignerIdentifier();
    if (!id) {
        info->status = SGN_NOT_VER;
        info->reason = 1;
        return false;
    }
    // A signer named by subject key identifier alone is the carried
    // certificate with that identifier.
    store.firstAccepted([&](SignedCertificate &certificate) {
        return properties->identifySignerByKeyIdentifier(certificate);
    });
    int qualification = 0;
    if (takeCachedPath(*id, info->path, qualification)) {
        info->pathFlags = qualification;
        info->status = SGN_OK;
        signerFromCache = true;
        return true;
    }
    // Drops anything the cache lookup left, so the search starts from an empty path.
    info->path.clear();
    bool foundButNoPath = false;
    if (searchSignerAndPath(id->issuer, id->serialNumber, properties->requireSigningCertificate, &info->path,
                            qualification, foundButNoPath)) {
        info->pathFlags = qualification;
        return true;
    }
    info->status = SGN_NOT_VER;
    // Reason 2 means a certificate was found without a path, reason 1 that none was found.
    info->reason = foundButNoPath ? 2 : 1;
    return false;
}
