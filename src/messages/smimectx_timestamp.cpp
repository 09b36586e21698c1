// Signature timestamps (RFC 3161 tokens over the signature value) of new
// signers, and of every signer and countersignature of a stored message.

#include <memory>
#include <new>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/tspresp.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/setplacement.h"
#include "src/messages/smimectx.h"
#include "src/messages/smimectx_signing.h"
#include "src/messages/timestamptokenlist.h"

namespace {
constexpr const char kVididUnit[] = "src/api/smimectx";

// Passed to checkNetworkEnabled as the service to look for before addTimestampsToAll touches a
// signer.
constexpr int kTimestampServers = 3;

// The digest of the signature value's contents octets.
std::vector<std::uint8_t> signatureValueDigest(SignerInfo &signerInfo, int hashId) {
    try {
        std::unique_ptr<LaHash> hash = ASNobject::createHash(hashId);
        hash->init();
        const std::uint8_t *value = signerInfo.signature.valueData();
        const int length = signerInfo.signature.length;
        // A missing or zero-length value is skipped, and the result is then the digest of empty
        // input.
        if (value && length > 0) ASNobject::hashBytes(value, length, hash.get());
        hash->finish();
        std::vector<std::uint8_t> out(hash->getHashOctets());
        hash->getHash(hash->getHashOctets(), out.data());
        return out;
    } catch (const VididException &) {
        throw;
    } catch (const std::exception &e) {
        // Any other standard exception, such as std::bad_alloc from the vector, leaves as a
        // VididException that keeps just its text.
        throw VididException(e.what());
    }
}

}  // namespace

// Requests tokens for the digest of the signature value and stores each one received as an
// unsigned attribute. A result of 0 means the request succeeded; responses without a token are
// skipped and add nothing.
int SMIMEctx::addSignatureTimestamp(SignerInfo &signerInfo) {
    ORVctx *ctx = orvCtx;
    const int hashId = ctx->cfgManager.getHashAlgo(false, true, false);
    int length = 0;
    VIDID_UNIT_ASSERT(digestToOidAndLen(hashId, nullptr, &length, nullptr));
    const std::vector<std::uint8_t> digest = signatureValueDigest(signerInfo, hashId);
    // The request is given the length from the algorithm lookup, so it has to match the digest
    // really computed.
    VIDID_UNIT_ASSERT(static_cast<int>(digest.size()) == length);

    TimeStampResponses responses;
    if (const int rc = requestTimeStampToken(ctx, tsaCtx, digest.data(), length, hashId, &responses)) return rc;
    for (ListPosition pos = responses.GetHeadPosition(); pos;) {
        TimeStampResponse *response = responses.GetNext(pos);
        if (!response->timeStampTokenPresent) continue;
        appendAttribute(signerInfo.unsignedAttrs, oids::id_aa_timeStampToken, response->timeStampToken);
        // timestampCountersignatures looks at the list only when this flag is set.
        signerInfo.unsignedAttrsPresent = true;
    }
    return 0;
}

// Checks for servers before changing any signer. A later failure stops the loop at once, and
// signers already handled keep their new tokens.
int SMIMEctx::addTimestampsToAll(SignedData &signedData) {
    if (!orvCtx->netManager.checkNetworkEnabled(kTimestampServers, nullptr)) {
        // Only the lead-in of the message: the result of this call is dropped, and the next entry
        // supplies the code.
        reportSigningFailure(orvCtx, "Błąd pobierania znacznika czasu: ", 0);
        return reportSigningFailure(orvCtx, "brak zdefiniowanych serwerów znakowania czasem.", EORV_TS_NO_SERVER_DEF);
    }
    for (ListPosition pos = signedData.signerInfos.GetHeadPosition(); pos;) {
        SignerInfo *signerInfo = signedData.signerInfos.GetNext(pos);
        if (const int rc = timestampCountersignatures(*signerInfo)) return rc;
        if (const int rc = addSignatureTimestamp(*signerInfo)) return rc;
    }
    return 0;
}

// Works depth first on decoded copies. If signer A holds countersignature B, which holds C, then C
// is stamped and put back into B before B is encoded and put back into A. The recursion ends at a
// signer without countersignatures.
int SMIMEctx::timestampCountersignatures(SignerInfo &signerInfo) {
    if (!signerInfo.unsignedAttrsPresent) return 0;
    // By position: two countersignatures that differ only in what this adds
    // (one deterministic key over one value) stay apart. By index, as a
    // replacement relists the set.
    ASNsetList<Attribute> &attributes = signerInfo.unsignedAttrs;
    for (std::int32_t i = 0; i < attributes.GetCount(); ++i) {
        Attribute *attribute = attributes.GetAt(attributes.FindIndex(i));
        if (attribute->attrType != oids::countersignature || attribute->attrValues.GetCount() != 1) continue;
        SignerInfo countersignature;
        // An attribute that does not decode as a SignerInfo stays in the set unchanged.
        if (countersignature.decodeFromAny(*attribute->attrValues.GetHead()) != 1) continue;
        // Returning here or from the recursion drops the decoded copy, so this attribute keeps its
        // old value while those replaced earlier keep their tokens.
        if (const int rc = addSignatureTimestamp(countersignature)) return rc;
        if (const int rc = timestampCountersignatures(countersignature)) return rc;
        auto updated = std::make_unique<Attribute>();
        updated->attrType = oids::countersignature;
        if (!updated->addValue(countersignature)) throw std::bad_alloc();
        replaceInSet(attributes, attributes.FindIndex(i), std::move(updated));
    }
    return 0;
}
